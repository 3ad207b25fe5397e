// The installed product rlsvc works on: where the registry says it lives, and its service
// manager, created through the registered class and initialised for it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "Output.h"
#include "RLUServiceMgr_h.h"
#include "com/ComPtr.h"

namespace rlsvc {

inline constexpr wchar_t kProgId[] = L"RLDServiceMgr2003.ServiceManager2003";

// One installation as the registry describes it.
struct Installation {
  long version = 0;
  std::string flavor;
  std::string key;  // HKEY_LOCAL_MACHINE\Software\Brenik\Ravenledge\<version>.0\<flavor>
  bool keyFound = false;
  std::string dataPath;      // with a trailing backslash; empty when the key names none
  std::string appPath;       // the folder of the product's executable ("Path"), when named
  std::string channelFile;   // <data>Components\RLUpdate\RLChan.dat
  std::string serviceGuide;  // <data>Components\RLUpdate\ServiceGuide.xml
  // What keeps it from being opened, for a half-installed product; empty for a complete one.
  std::vector<std::string> missing;
  // Values the service manager cannot read as they are (REG_EXPAND_SZ); also in `missing`.
  std::vector<std::string> unreadable;
};

// What the registry says about one version and flavor.
Installation LocateInstallation(long version, const std::string& flavor);
// Every installation under the product's registry key, by version, then flavor, half-installed
// ones too.
std::vector<Installation> FindInstallations();
Json InstallationJson(const Installation& installation);

// A service manager initialised for the product the options name.
struct OpenProduct {
  Installation installation;
  std::string appPath;
  rlu::ComPtr<IServiceManager> manager;
};

// Opens the product; kExitOk, or the exit code after the reason has been reported (kExitNotFound
// names the registry key and the data path looked at).
int Open(const Options& options, const Output& output, OpenProduct* product);

}  // namespace rlsvc
