/*
 * Registers and removes the class of each channel by running one registry script filled with names
 * derived from the channel. The lookup goes the other way, from a class identifier to its key and
 * the channel stored there, and derives the identifier again to compare. Channels are handled one
 * at a time with no rollback, so those registered before a failure stay registered.
 */
#include "InstallInfoRegistration.h"

#include "InstallInfoIds.h"
#include "com/AnsiText.h"
#include "com/HResult.h"
#include "com/RegistryScript.h"

namespace rld {
namespace {

// Channel names are plain words (InstallInfoIds.h), so they can stand in a script as they are.
const char kScript[] = R"(HKLM
{
  NoRemove Software
  {
    NoRemove Classes
    {
      %PROGID% = s 'RLDInstallInfo %CHANNEL% Class'
      {
        CLSID = s '%CLSID%'
      }
      %VIPROGID% = s 'RLDInstallInfo %CHANNEL% Class'
      {
        CLSID = s '%CLSID%'
        CurVer = s '%PROGID%'
      }
      NoRemove CLSID
      {
        ForceRemove %CLSID% = s 'RLDInstallInfo %CHANNEL% Class'
        {
          val Channel = s '%CHANNEL%'
          ProgID = s '%PROGID%'
          VersionIndependentProgID = s '%VIPROGID%'
          InprocServer32 = s '%MODULE%'
          {
            val ThreadingModel = s 'Both'
          }
        }
      }
    }
  }
})";

std::wstring ClsidText(REFCLSID clsid) {
  // A GUID in braces takes 38 characters and the terminator one more, so 40 is enough.
  wchar_t text[40];
  ::StringFromGUID2(clsid, text, 40);
  return text;
}

HRESULT RunScript(const std::string& channel, const std::wstring& module, rlu::ScriptMode mode) {
  // The name is pasted into the script between quotes, so it must be checked before anything is
  // filled in.
  if (!IsInstallInfoChannel(channel)) return E_INVALIDARG;
  return rlu::RunRegistryScript(
      kScript, mode,
      {{"CHANNEL", rlu::WideFromAnsi(channel)},
       {"PROGID", rlu::WideFromAnsi(InstallInfoProgId(channel))},
       {"VIPROGID", rlu::WideFromAnsi(InstallInfoVersionIndependentProgId(channel))},
       {"CLSID", ClsidText(InstallInfoClsid(channel))},
       {"MODULE", module}});
}

}  // namespace

const std::vector<std::string>& DefaultInstallInfoChannels() {
  static const std::vector<std::string> kChannels = {"Tarn0", "RLTax", "RLPayroll"};
  return kChannels;
}

HRESULT RegisterInstallInfo(const std::vector<std::string>& channels, const std::wstring& module) {
  for (const std::string& channel : channels) {
    RLU_RETURN_IF_FAILED(RunScript(channel, module, rlu::ScriptMode::Register));
  }
  return S_OK;
}

HRESULT UnregisterInstallInfo(const std::vector<std::string>& channels) {
  HRESULT first = S_OK;
  for (const std::string& channel : channels) {
    const HRESULT hr = RunScript(channel, std::wstring(), rlu::ScriptMode::Unregister);
    // Keeps the earliest error but goes on: if the second of three channels fails, the third is
    // still tried and the second's error is returned.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

HRESULT RegisteredInstallInfoChannel(REFCLSID clsid, std::string* channel) {
  const std::wstring clsidText = ClsidText(clsid);
  const std::string key =
      "Software\\Classes\\CLSID\\" + rlu::AnsiFromWide(clsidText.data(), clsidText.size()).str();
  // Room for the longest valid name, 110 characters, and its terminator. A value that does not fit
  // makes the read fail, and the class counts as not available.
  char text[128] = {};
  DWORD size = sizeof(text);
  const LONG result = ::RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Channel", RRF_RT_REG_SZ,
                                     nullptr, text, &size);
  if (result != ERROR_SUCCESS || !IsInstallInfoChannel(text) || InstallInfoClsid(text) != clsid) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  *channel = text;
  return S_OK;
}

}  // namespace rld
