/*
 * Takes a message instance through creation and then initialisation, so that callers only ever
 * receive one that passed both.
 */
#include "services/MessageComponent.h"

namespace rlu {

std::unique_ptr<MessageInstance> OpenMessageInstance(MessageComponent& component,
                                                     std::uint32_t version, BSTR flavor,
                                                     BSTR appPath) {
  std::unique_ptr<MessageInstance> instance;
  if (FAILED(component.Create(&instance)) || !instance) return nullptr;
  // Returning here destroys the instance just created.
  if (FAILED(instance->Initialize(version, flavor, appPath))) return nullptr;
  return instance;
}

}  // namespace rlu
