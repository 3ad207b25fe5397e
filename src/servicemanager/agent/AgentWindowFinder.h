// Whether the agent's process is alive, judged by its top-level window.
#pragma once

#include <windows.h>

namespace rlu {

class AgentWindowFinder {
 public:
  virtual ~AgentWindowFinder() = default;
  // The top-level window of the class and title, or null.
  virtual HWND Find(const char* className, const char* title) noexcept = 0;
};

// FindWindowA.
AgentWindowFinder& ProductionAgentWindowFinder();

}  // namespace rlu
