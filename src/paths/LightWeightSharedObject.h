// Base of the small objects the service manager and the services collection hold by value. It
// adds no behaviour; it only keeps them from being copied, since they own Windows handles.
#pragma once

namespace rlu {

class LightWeightSharedObject {
 public:
  LightWeightSharedObject(const LightWeightSharedObject&) = delete;
  LightWeightSharedObject& operator=(const LightWeightSharedObject&) = delete;

 protected:
  LightWeightSharedObject() = default;
  ~LightWeightSharedObject() = default;
};

}  // namespace rlu
