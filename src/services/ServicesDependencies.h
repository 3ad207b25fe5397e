// What the services collection works with besides its own document: the channel store and the
// message component. Both are held by reference and must outlive every collection given them;
// the production set is shared by the whole process.
#pragma once

#include "channelstore/ChannelStore.h"
#include "services/MessageComponent.h"

namespace rlu {

struct ServicesDependencies {
  ChannelStore& channelStore;
  MessageComponent& messageComponent;
};

inline ServicesDependencies ProductionServicesDependencies() {
  return {.channelStore = ProductionChannelStore(),
          .messageComponent = ProductionMessageComponent()};
}

}  // namespace rlu
