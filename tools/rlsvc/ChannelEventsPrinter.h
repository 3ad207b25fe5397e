// The IChannelEvents sink of `rlsvc update`: prints each event of the service manager as it
// arrives (a line of text, or with --json one JSON object per line), with the time since the
// request was answered and the run's progress (channels finished of the channels in the run), and
// signals an event once ChannelUpdatesComplete has arrived.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Output.h"
#include "RLUServiceMgr_h.h"
#include "com/EventSink.h"

namespace rlsvc {

class ChannelEventsPrinter final
    : public rlu::EventSink<ChannelEventsPrinter, DIID_IChannelEvents> {
 public:
  // `channels` are those asked for; a channel the events name besides joins the run.
  ChannelEventsPrinter(std::vector<std::string> channels, HANDLE complete, const Output* output)
      : channels_(std::move(channels)),
        complete_(complete),
        output_(output),
        start_(::GetTickCount64()) {}

  // Times are printed from here on.
  void Start() noexcept { start_ = ::GetTickCount64(); }

  // Channels that reported ChannelError during the run.
  const std::vector<std::string>& failed() const noexcept { return failed_; }

  // IDispatch:
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) noexcept override;

 private:
  // A channel named by an event joins the run; Finish also counts it as finished, once.
  void Join(const std::string& channel);
  void Finish(const std::string& channel);
  // `code` is the error of ChannelError, else absent.
  void Print(const char* event, const std::string& channel, const std::string& what,
             const Json& code = nullptr) const;

  std::vector<std::string> channels_;
  std::vector<std::string> finished_;
  std::vector<std::string> failed_;
  HANDLE complete_;
  const Output* output_;
  ULONGLONG start_;
};

}  // namespace rlsvc
