// The service guide loader: reads ServiceGuide.xml into the services document of a collection
// and synchronises every channel it lists with the channel store (guide to store for the
// guide-owned values, store to document for the user's settings).
//
// Only running out of memory throws (std::bad_alloc); the collection's COM methods turn it into
// E_OUTOFMEMORY, and a load interrupted that way leaves the collection empty.
#pragma once

#include <windows.h>

#include "channelstore/ChannelStore.h"
#include "services/ServicesDependencies.h"
#include "services/ServicesState.h"

namespace rlu {

// The guide's name in the update component folder.
inline constexpr char kServiceGuideFile[] = "ServiceGuide.xml";

// Loads the guide unless a document is held already, then runs SyncServices. E_FAIL when the
// guide cannot be found, read or holds no SERVICE element; a negative result of the pass is
// returned as well. Either way the collection is left empty. Otherwise the pass's result.
HRESULT LoadServices(ServicesState& state, const ServicesDependencies& dependencies);

// The synchronisation pass over the service list: E_FAIL without a list, else the result of the
// last service processed (0 for success, a channel-store result otherwise). A negative result
// stops the pass at that service; a store that did not write what the pass gave it makes the
// pass fail (RunSyncPass says with which codes).
long SyncServices(ServicesState& state, const ServicesDependencies& dependencies);

// Writes `value` (null: no value) into the channel's `key` unless the store holds that text
// already, or holds nothing and there is nothing to write; 0 then, else the write's result.
int WriteIfChanged(ChannelStore& store, const char* file, const char* channel, const char* key,
                   const char* value);

}  // namespace rlu
