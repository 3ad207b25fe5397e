// What the services collection works with besides its own document: the channel store, the
// message component and the clock by which the synchronisation pass keeps its store transactions
// inside the store's limit. All are held by reference and must outlive every collection given
// them; the production set is shared by the whole process.
#pragma once

#include "channelstore/ChannelStore.h"
#include "channelstore/ChannelStoreTransaction.h"
#include "services/MessageComponent.h"

namespace rlu {

struct ServicesDependencies {
  ChannelStore& channelStore;
  MessageComponent& messageComponent;
  TransactionClock& clock = SteadyTransactionClock();
};

inline ServicesDependencies ProductionServicesDependencies() {
  return {.channelStore = ProductionChannelStore(),
          .messageComponent = ProductionMessageComponent()};
}

}  // namespace rlu
