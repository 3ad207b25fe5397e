#include "Product.h"

#include <objbase.h>

#include <algorithm>
#include <cstdlib>

#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Handles.h"

namespace rlsvc {
namespace {

constexpr char kProductKey[] = "Software\\Brenik\\Ravenledge";
constexpr char kHiveName[] = "HKEY_LOCAL_MACHINE\\";
constexpr char kComponentFolder[] = "Components\\RLUpdate\\";
// Versions up to 16 name only the executable ("Path"); later ones may name "DataPath".
constexpr long kLastVersionWithoutDataPath = 16;

std::string VersionKey(long version) { return std::to_string(version) + ".0"; }

bool ReadString(HKEY key, const char* name, std::string* value) {
  char text[MAX_PATH + 1] = {};
  DWORD size = sizeof(text) - 1;
  DWORD type = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  *value = text;
  return !value->empty();
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('\\');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof(name);
    if (::RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, length);
  }
  return names;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Installation LocateInstallation(long version, const std::string& flavor) {
  Installation found;
  found.version = version;
  found.flavor = flavor;
  const std::string path = std::string(kProductKey) + "\\" + VersionKey(version) + "\\" + flavor;
  found.key = kHiveName + path;
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return found;
  }
  const rlu::UniqueRegKey key(opened);
  found.keyFound = true;
  std::string executable, dataPath;
  const bool hasExecutable = ReadString(key.get(), "Path", &executable);
  if (hasExecutable) found.appPath = FolderOf(executable);
  if (version > kLastVersionWithoutDataPath && ReadString(key.get(), "DataPath", &dataPath)) {
    found.dataPath = WithBackslash(dataPath);
  } else if (hasExecutable) {
    found.dataPath = WithBackslash(found.appPath);
  }
  if (!found.dataPath.empty()) {
    found.channelFile = found.dataPath + kComponentFolder + "RLChan.dat";
    found.serviceGuide = found.dataPath + kComponentFolder + "ServiceGuide.xml";
  }
  return found;
}

std::vector<Installation> FindInstallations() {
  std::vector<Installation> installations;
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return installations;
  }
  const rlu::UniqueRegKey product(opened);
  for (const std::string& versionName : SubkeyNames(product.get())) {
    // Only "<number>.0" names a version.
    char* end = nullptr;
    const long version = std::strtol(versionName.c_str(), &end, 10);
    if (end == versionName.c_str() || std::string(end) != ".0" ||
        VersionKey(version) != versionName) {
      continue;
    }
    HKEY versionOpened = nullptr;
    if (::RegOpenKeyExA(product.get(), versionName.c_str(), 0, KEY_READ, &versionOpened) !=
        ERROR_SUCCESS) {
      continue;
    }
    const rlu::UniqueRegKey versionKey(versionOpened);
    for (const std::string& flavor : SubkeyNames(versionKey.get())) {
      Installation installation = LocateInstallation(version, flavor);
      if (!installation.dataPath.empty()) installations.push_back(std::move(installation));
    }
  }
  std::sort(installations.begin(), installations.end(), [](const auto& a, const auto& b) {
    return a.version != b.version ? a.version < b.version : a.flavor < b.flavor;
  });
  return installations;
}

Json InstallationJson(const Installation& installation) {
  return {
      {"product", Utf8(std::to_string(installation.version) + "/" + installation.flavor)},
      {"version", installation.version},
      {"flavor", Utf8(installation.flavor)},
      {"registryKey", Utf8(installation.key)},
      {"dataPath", Utf8(installation.dataPath)},
      {"appPath", installation.appPath.empty() ? Json(nullptr) : Utf8(installation.appPath)},
      {"channelFile", Utf8(installation.channelFile)},
      {"serviceGuide", Utf8(installation.serviceGuide)},
  };
}

int Open(const Options& options, const Output& output, OpenProduct* product) {
  Installation& installation = product->installation;
  installation = LocateInstallation(options.version, options.flavor);
  const std::string name =
      "Ravenledge " + std::to_string(options.version) + " (" + options.flavor + ")";
  if (!installation.keyFound) {
    return output.Fail(kExitNotFound, "no installation of " + name + ": registry key " +
                                          installation.key + " not found");
  }
  if (installation.dataPath.empty()) {
    return output.Fail(kExitNotFound, "no data path for " + name + ": registry key " +
                                          installation.key + " names neither DataPath nor Path");
  }
  if (!FileExists(installation.serviceGuide)) {
    return output.Fail(kExitNotFound, "no service guide for " + name + ": " +
                                          installation.serviceGuide + " not found (data path " +
                                          installation.dataPath + " from registry key " +
                                          installation.key + ")");
  }
  product->appPath = options.app ? *options.app : installation.appPath;

  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(kProgId, &clsid);
  if (SUCCEEDED(hr)) {
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IServiceManager,
                            product->manager.put_void());
  }
  if (FAILED(hr)) {
    return output.Fail(kExitFailed,
                       "cannot create the service manager (is RLUServiceMgr.dll "
                       "registered?)",
                       hr);
  }
  hr = product->manager->Initialize(options.version, rlu::BstrFromAnsi(options.flavor).get(),
                                    rlu::BstrFromAnsi(product->appPath).get());
  if (FAILED(hr)) {
    product->manager = nullptr;
    return output.Fail(kExitFailed,
                       "cannot initialise the service manager for " + name + " (data path " +
                           installation.dataPath + ", channel file " + installation.channelFile +
                           ")",
                       hr);
  }
  return kExitOk;
}

}  // namespace rlsvc
