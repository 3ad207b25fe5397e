// The synchronisation pass as the channel store sees it. A pass reads and compares without the
// file's writer lock, so that the steady starts of many clients run side by side; only when a
// channel has to be written does it take the lock (begin a transaction) and run that channel
// again under it. It then writes in parts, each one transaction of whole channels that commits
// well inside the store's limit on holding the file: a pass of any size keeps what it wrote,
// and one stopped between parts leaves the file after its last whole part for the next start
// to complete.
#pragma once

#include <string>

#include "services/ServicesDependencies.h"
#include "services/ServicesState.h"

namespace rlu {

// The result of the last service processed, as a pass has always answered (0, or the positive
// store result that ended that channel's work), or the negative result that stopped the pass
// (after the part in hand was committed). When the store refused to give the file or did not
// write a part (the end of its transaction failed), the store's answer as a failure:
// 0x80040000 | result (0x80040007: the file was held by another writer too long, or the part
// outlived the store's limit; 0x80040006: the file could not be written; 0x80040008: no memory
// or system object), E_FAIL for an answer outside the store's range.
long RunSyncPass(ServicesState& state, const ServicesDependencies& dependencies,
                 const std::string& hostingProvider);

}  // namespace rlu
