// Base of the path calculator, which the service manager holds by value. It adds no behaviour;
// it only keeps it from being copied: its results point into its own buffers, under its own lock.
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
