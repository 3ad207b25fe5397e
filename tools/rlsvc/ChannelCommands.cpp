/*
 * Reads and changes channel settings through two COM objects: the service manager, which is asked
 * by channel name, and the channel's own service object. Each command shows a channel by gathering
 * a ChannelView in ReadChannel and passing it to ChannelJson or PrintChannel. A change resolves
 * the name with FindChannel, stores the value, and then reads the channel afresh to report it.
 * Failures are reported through Output, whose exit code the command returns.
 */
#include "ChannelCommands.h"

#include "ChannelSetting.h"
#include "CommandLine.h"
#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"

namespace rlsvc {
namespace {

using rlu::Bstr;
using rlu::ComPtr;

// Every setting of one channel, as the service manager and the channel's service object say.
struct ChannelView {
  Bstr name, displayName, lastUpdate, newData, downloadDir, htmlDescription;
  // The initial values matter: ReadChannel does not look at the getters' results, so a value that
  // was not written stays FALSE or 0.
  BOOL active = FALSE, hidden = FALSE, foreground = FALSE, background = FALSE;
  long alwaysUpdate = 0, installPending = 0;
  int error = 0;
};

// One getter that fails does not stop the others; its field keeps the initial value unless the
// getter wrote to it.
ChannelView ReadChannel(IServiceManager* manager, IService* service) {
  ChannelView view;
  // Has to come first, because the manager's calls further down are keyed by this name.
  service->get_Name(view.name.put());
  service->get_Active(&view.active);
  service->get_Hidden(&view.hidden);
  service->get_ForegroundDownloadEnabled(&view.foreground);
  service->get_BackgroundDownloadEnabled(&view.background);
  // Borrowed from view.name, which must therefore stay unchanged until the last manager call.
  const BSTR name = view.name.get();
  manager->get_DisplayName(name, view.displayName.put());
  manager->get_AlwaysUpdate(name, &view.alwaysUpdate);
  manager->GetLastUpdate(name, view.lastUpdate.put());
  manager->NewData(name, view.newData.put());
  manager->InstallPending(name, &view.installPending);
  manager->Error(name, &view.error);
  manager->ChannelDownloadDir(name, view.downloadDir.put());
  manager->GetHTMLDescriptionFile(name, view.htmlDescription.put());
  return view;
}

// An empty date text means "never".
Json DateJson(const Bstr& date) { return date.empty() ? Json(nullptr) : Utf8(date.get()); }

// SetChannel looks up a changed value here by ChannelSetting::key, so a key renamed in this list
// must be renamed in the settings as well.
Json ChannelJson(const ChannelView& view) {
  return {
      {"name", Utf8(view.name.get())},
      {"displayName", Utf8(view.displayName.get())},
      {"active", view.active != 0},
      {"hidden", view.hidden != 0},
      {"background", view.background != 0},
      {"foreground", view.foreground != 0},
      {"alwaysUpdate", view.alwaysUpdate != 0},
      {"lastUpdate", DateJson(view.lastUpdate)},
      {"newData", DateJson(view.newData)},
      {"installPending", view.installPending != 0},
      {"error", view.error},
      {"downloadDir", Utf8(view.downloadDir.get())},
      {"htmlDescription", Utf8(view.htmlDescription.get())},
  };
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The console counterpart of DateJson: where that gives null, this gives the word.
std::string DateText(const Bstr& date) { return date.empty() ? "never" : Ansi(date.get()); }

// The HTML description is left out of the text form; only the JSON form carries it.
void PrintChannel(const ChannelView& view) {
  // The name is padded to 10 columns and the following lines print an empty string at that width,
  // so their text lines up under the display name for names of up to 10 characters.
  Print("  %-10s %s\n", Ansi(view.name.get()).c_str(), Ansi(view.displayName.get()).c_str());
  Print("  %-10s active=%s hidden=%s background=%s foreground=%s always-update=%s\n", "",
        YesNo(view.active), YesNo(view.hidden), YesNo(view.background), YesNo(view.foreground),
        YesNo(view.alwaysUpdate));
  Print("  %-10s last update: %s, new data: %s, install pending: %s, error: %d\n", "",
        DateText(view.lastUpdate).c_str(), DateText(view.newData).c_str(),
        YesNo(view.installPending), view.error);
  Print("  %-10s downloads to %s\n", "", Ansi(view.downloadDir.get()).c_str());
}

// The service object's code of a description given as a full path or URL.
constexpr int kFullPath = 2;

int NoCollection(const Output& output, HRESULT hr) {
  return output.Fail(kExitFailed, "the service manager has no channel collection", hr);
}

// Stores a flag of the service object, then the channel's flags in the channel file.
HRESULT StoreServiceFlag(IServiceManager* manager, IService* service, BSTR channel,
                         SettingTarget target, BOOL value) {
  // Stays in place for a target that is not one of the four flags, so nothing is committed and the
  // caller sees a failure.
  HRESULT hr = E_UNEXPECTED;
  switch (target) {
    case SettingTarget::Active:
      hr = service->put_Active(value);
      break;
    case SettingTarget::Hidden:
      hr = service->put_Hidden(value);
      break;
    case SettingTarget::Foreground:
      hr = service->put_ForegroundDownloadEnabled(value);
      break;
    case SettingTarget::Background:
      hr = service->put_BackgroundDownloadEnabled(value);
      break;
    default:
      break;
  }
  // The commit runs only after the setter succeeded; otherwise the setter's own error goes back to
  // the caller.
  return SUCCEEDED(hr) ? manager->CommitService(channel) : hr;
}

}  // namespace

// On failure neither *listed nor *service is written, so callers must check the code before using
// them.
int FindChannel(const OpenProduct& product, const Output& output, const std::string& channel,
                std::string* listed, ComPtr<IService>* service) {
  ComPtr<IServices> services;
  HRESULT hr = product.manager->Services(services.put());
  if (FAILED(hr)) return NoCollection(output, hr);
  ComPtr<IService> found;
  // A success code without an object also counts as not found, so the pointer moved out below is
  // never null.
  if (FAILED(services->GetService(rlu::BstrFromAnsi(channel).get(), found.put())) || !found) {
    return output.Fail(
        kExitUsage, "the product has no channel \"" + channel + "\" (`rlsvc channels` lists them)");
  }
  // If the name comes back null, the spelling the caller gave is used, so *listed is filled on
  // each successful return.
  Bstr name;
  found->get_Name(name.put());
  *listed = name.null() ? channel : rlu::AnsiFromBstr(name.get()).str();
  // Optional: a caller that wants only the listed name passes null, and the object is released
  // here.
  if (service) *service = std::move(found);
  return kExitOk;
}

int ListChannels(const OpenProduct& product, const Output& output) {
  ComPtr<IServices> services;
  long count = 0;
  HRESULT hr = product.manager->Services(services.put());
  // Asked only once there is a collection; `hr` then holds whichever of the two calls failed
  // first.
  if (SUCCEEDED(hr)) hr = services->Count(&count);
  if (FAILED(hr)) return NoCollection(output, hr);
  Bstr componentDir;
  product.manager->ComponentDir(componentDir.put());
  // Filled in JSON mode only. In text mode each channel is printed as soon as it is read.
  Json channels = Json::array();
  output.Text("%ld channels, components in %s\n", count, Ansi(componentDir.get()).c_str());
  for (long index = 0; index < count; ++index) {
    ComPtr<IService> service;
    // A channel that cannot be read ends the command. In text mode the channels before it are
    // already printed, while the JSON list is written only after the loop and so does not appear.
    hr = services->GetServiceByIndex(index, service.put());
    if (FAILED(hr))
      return output.Fail(kExitFailed, "cannot read channel " + std::to_string(index), hr);
    const ChannelView view = ReadChannel(product.manager.get(), service.get());
    if (output.json()) {
      channels.push_back(ChannelJson(view));
    } else {
      PrintChannel(view);
    }
  }
  if (output.json()) {
    output.Write({{"product", InstallationJson(product.installation)},
                  {"componentDir", Utf8(componentDir.get())},
                  {"channels", channels}});
  }
  return kExitOk;
}

int ShowChannel(const OpenProduct& product, const Output& output, const std::string& channel) {
  std::string listed;
  ComPtr<IService> service;
  if (const int code = FindChannel(product, output, channel, &listed, &service); code != kExitOk) {
    return code;
  }
  const ChannelView view = ReadChannel(product.manager.get(), service.get());
  if (output.json()) {
    output.Write(ChannelJson(view));
  } else {
    PrintChannel(view);
  }
  return kExitOk;
}

// `settingName` must be one that FindChannelSetting knows, because its entry steers the rest:
// target picks the setter, key picks the value to read back, and guideOwned decides about the
// closing note.
int SetChannel(const OpenProduct& product, const Output& output, const std::string& channel,
               const std::string& settingName, const std::string& value) {
  const ChannelSetting* setting = FindChannelSetting(settingName);
  // Messages use the setting's own name, whatever spelling was given.
  const std::string canonical = setting->name;
  std::string listed;
  ComPtr<IService> service;
  if (const int code = FindChannel(product, output, channel, &listed, &service); code != kExitOk) {
    return code;
  }
  const Bstr name = rlu::BstrFromAnsi(listed);
  IServiceManager* manager = product.manager.get();
  // Only the flag targets read this; for DisplayName and HtmlDescription the value is plain text
  // and the parsed result goes unused.
  bool flag = false;
  ParseBoolean(value, &flag);
  HRESULT hr = E_UNEXPECTED;
  // Three targets go to the manager by name. The others live in the service object and go through
  // StoreServiceFlag, which also commits them.
  switch (setting->target) {
    case SettingTarget::AlwaysUpdate:
      hr = manager->put_AlwaysUpdate(name.get(), flag ? 1 : 0);
      break;
    case SettingTarget::DisplayName:
      hr = manager->put_DisplayName(name.get(), rlu::BstrFromAnsi(value).get());
      break;
    case SettingTarget::HtmlDescription: {
      // A full path or URL: its readers take it as it stands. The channel's service object is
      // told as well, so that it shows what the store now holds.
      const Bstr path = rlu::BstrFromAnsi(value);
      // The store comes first: the service object is told only after the manager has accepted the
      // path.
      hr = manager->SetHTMLDescriptionFile(name.get(), path.get(), Bstr(L"DIR_PATH_FULL").get());
      if (SUCCEEDED(hr)) hr = service->put_HTMLDescriptionFile(kFullPath, path.get());
      break;
    }
    default:
      hr = StoreServiceFlag(manager, service.get(), name.get(), setting->target,
                            flag ? TRUE : FALSE);
      break;
  }
  if (FAILED(hr)) {
    return output.Fail(ExitCodeFor(hr), "cannot change " + canonical + " of " + listed, hr);
  }
  // What the service manager reads now, not what was asked for.
  const ChannelView view = ReadChannel(manager, service.get());
  // Picks the value out of the same JSON that `show` writes. With the key "hidden" and a stored
  // TRUE, `stored` is true and the text line ends in "is now yes".
  const Json stored = ChannelJson(view)[setting->key];
  if (output.json()) {
    output.Write({{"channel", Utf8(listed)},
                  {"setting", canonical},
                  {"value", stored},
                  {"guideOwned", setting->guideOwned}});
  } else {
    // A value that is not boolean belongs to DisplayName or HtmlDescription. Those are taken from
    // the view through Ansi for the console, and the temporaries last until this statement ends,
    // so their c_str pointers hold during the call.
    Print("%s: %s is now %s\n", listed.c_str(), canonical.c_str(),
          stored.is_boolean() ? YesNo(stored.get<bool>())
          : setting->target == SettingTarget::DisplayName
              ? Ansi(view.displayName.get()).c_str()
              : Ansi(view.htmlDescription.get()).c_str());
    // JSON output carries the same fact in its guideOwned field.
    if (setting->guideOwned) {
      Print("(the service guide owns %s: the next start puts the guide's value back)\n",
            canonical.c_str());
    }
  }
  return kExitOk;
}

}  // namespace rlsvc
