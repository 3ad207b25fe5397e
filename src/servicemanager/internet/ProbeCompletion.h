// The completion callback the proxy probe hands the internet client with each request.
#pragma once

#include "servicemanager/internet/VollinkExports.h"

namespace rlu {

// Code 1 (the request has finished): deletes the stored file when the request succeeded, and
// signals the event whose handle is the record's user value, whatever the result. Other codes
// are ignored. Always answers 0. May run on a thread of the client.
int32_t __stdcall ProbeCompletion(int32_t code, VollinkCompletion* completion);

}  // namespace rlu
