/*
 * Hands out one process-wide finder that passes class name and title straight to FindWindowA,
 * where a null argument matches any window.
 */
#include "servicemanager/agent/AgentWindowFinder.h"

namespace rlu {
namespace {

class TopLevelWindows final : public AgentWindowFinder {
 public:
  HWND Find(const char* className, const char* title) noexcept override {
    return ::FindWindowA(className, title);
  }
};

}  // namespace

AgentWindowFinder& ProductionAgentWindowFinder() {
  static TopLevelWindows finder;
  return finder;
}

}  // namespace rlu
