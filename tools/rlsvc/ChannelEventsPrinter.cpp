/*
 * Decodes the events that reach Invoke and prints each with the elapsed time and the progress of
 * the run. The channel lists are updated before printing, so the counts on a line already include
 * the event it reports. Names in those lists are compared without case and entered once by Join
 * and Finish. The completion event changes no list; it prints its text and then signals the handle
 * given to the constructor.
 */
#include "ChannelEventsPrinter.h"

#include <oleauto.h>

#include <cstdio>
#include <exception>

#include "com/Variant.h"

namespace rlsvc {
namespace {

// Argument `position` (0 is the first declared) of an event, converted to `type`. The arguments
// of Invoke come last first; one passed by reference is read through.
bool Argument(const DISPPARAMS& parameters, UINT position, VARTYPE type, rlu::Variant* value) {
  // An event with too few arguments is still printed: the callers turn this false into "(missing)"
  // or a JSON null.
  if (position >= parameters.cArgs) return false;
  // With two arguments, position 0 reads rgvarg[1] and position 1 reads rgvarg[0].
  VARIANT* argument = &parameters.rgvarg[parameters.cArgs - 1 - position];
  rlu::Variant plain;
  // Makes a copy that `plain` owns, so the caller's argument is neither changed nor freed here.
  if (FAILED(::VariantCopyInd(plain.get(), argument))) return false;
  if (plain.type() == type) return SUCCEEDED(::VariantCopy(value->put(), plain.get()));
  return SUCCEEDED(::VariantChangeType(value->put(), plain.get(), 0, type));
}

std::string TextArgument(const DISPPARAMS& parameters, UINT position) {
  rlu::Variant value;
  if (!Argument(parameters, position, VT_BSTR, &value)) return "(missing)";
  // In Automation a null BSTR is an empty string, so it is not treated as missing.
  return value.value().bstrVal ? Ansi(value.value().bstrVal) : std::string();
}

// Null stands for a missing or unconvertible number, which keeps it apart from a real 0.
Json NumberArgument(const DISPPARAMS& parameters, UINT position) {
  rlu::Variant value;
  if (!Argument(parameters, position, VT_I4, &value)) return nullptr;
  return value.value().lVal;
}

bool Contains(const std::vector<std::string>& list, const std::string& channel) {
  for (const std::string& entry : list) {
    // Channel names are registry names: their case does not count.
    if (::lstrcmpiA(entry.c_str(), channel.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

STDMETHODIMP ChannelEventsPrinter::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                          VARIANT*, EXCEPINFO*, UINT*) noexcept {
  // A null argument array is accepted when the count is 0, since nothing will be read from it.
  if (!parameters || (parameters->cArgs && !parameters->rgvarg)) return E_POINTER;
  if (parameters->cNamedArgs) return DISP_E_NONAMEDARGS;
  // The method is noexcept, so an exception that escaped would end the process; building the
  // strings and JSON can throw.
  try {
    const DISPPARAMS& arguments = *parameters;
    switch (id) {
      case 1:
        // Joins without finishing: a status for a new channel moves the progress from [0/1] to
        // [0/2].
        Join(TextArgument(arguments, 0));
        Print("ChannelStatus", TextArgument(arguments, 0), TextArgument(arguments, 1));
        break;
      case 2:
        Finish(TextArgument(arguments, 0));
        Print("ChannelUpToDate", TextArgument(arguments, 0), "up to date");
        break;
      case 3:
        Finish(TextArgument(arguments, 0));
        Print("ChannelDownloadComplete", TextArgument(arguments, 0), "downloaded");
        break;
      case 4:
        Finish(TextArgument(arguments, 0));
        Print("ChannelInstallComplete", TextArgument(arguments, 0), "installed");
        break;
      case 5: {
        const std::string channel = TextArgument(arguments, 0);
        const Json code = NumberArgument(arguments, 1);
        // A failed channel is finished too, so the count can still reach its total; repeated
        // errors list it in failed_ once.
        Finish(channel);
        if (!Contains(failed_, channel)) failed_.push_back(channel);
        Print("ChannelError", channel, "error " + (code.is_null() ? "(missing)" : code.dump()),
              code);
        break;
      }
      case 6:
        Print("ChannelUpdatesComplete", "", TextArgument(arguments, 0));
        // Signalled after the line is printed, so a waiter wakes with the completion already
        // shown.
        if (complete_) ::SetEvent(complete_);
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void ChannelEventsPrinter::Join(const std::string& channel) {
  if (!channel.empty() && !Contains(channels_, channel)) channels_.push_back(channel);
}

void ChannelEventsPrinter::Finish(const std::string& channel) {
  // Joining first keeps a finished channel from being absent in channels_.
  Join(channel);
  if (!channel.empty() && !Contains(finished_, channel)) finished_.push_back(channel);
}

void ChannelEventsPrinter::Print(const char* event, const std::string& channel,
                                 const std::string& what, const Json& code) const {
  // The tick count is in milliseconds: 1500 after start_ prints as 1.500.
  const double seconds = static_cast<double>(::GetTickCount64() - start_) / 1000.0;
  if (output_->json()) {
    Json line = {{"event", event},
                 {"channel", channel.empty() ? Json(nullptr) : Utf8(channel)},
                 {"text", Utf8(what)},
                 {"seconds", seconds},
                 {"finished", finished_.size()},
                 {"channels", channels_.size()}};
    if (!code.is_null()) line["error"] = code;
    output_->Write(line);
    return;
  }
  const std::string text = channel.empty() ? what : channel + ": " + what;
  // Qualified, because inside the class the member Print hides the namespace's function.
  rlsvc::Print("  %6.3f s  %-24s [%zu/%zu] %s\n", seconds, event, finished_.size(),
               channels_.size(), text.c_str());
}

}  // namespace rlsvc
