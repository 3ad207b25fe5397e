/*
 * Finds installations of the product in the registry and opens one through the service manager.
 * LocateInstallation reads one version and flavor into an Installation and notes what is missing
 * without reporting it; FindInstallations does this for each one registered, and InstallationJson
 * describes the result. Open starts from the same lookup but turns the problems into messages and
 * exit codes. It checks registry, files and channel arguments before it creates and initialises
 * the manager, because initialising can write the channel file.
 */
#include "Product.h"

#include <objbase.h>

#include <algorithm>
#include <cstdlib>

#include "ChannelNames.h"
#include "Commands.h"
#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Handles.h"
#include "paths/PathText.h"

namespace rlsvc {
namespace {

constexpr char kProductKey[] = "Software\\Brenik\\Ravenledge";
// Only for the key shown to the user; RegOpenKeyEx gets the path without it.
constexpr char kHiveName[] = "HKEY_LOCAL_MACHINE\\";
// Appended directly to the data path, which therefore has to end in a backslash.
constexpr char kComponentFolder[] = "Components\\RLUpdate\\";
// Versions up to 16 name only the executable ("Path"); later ones may name "DataPath".
constexpr long kLastVersionWithoutDataPath = 16;

// Version 17 is stored under the key "17.0".
std::string VersionKey(long version) { return std::to_string(version) + ".0"; }

// A REG_EXPAND_SZ value is read expanded; `expanded` tells of it (the service manager reads only
// REG_SZ values, so such an installation is listed but cannot be opened).
bool ReadString(HKEY key, const char* name, std::string* value,
                std::vector<std::string>* expanded) {
  // The array is zeroed and one byte larger than the size given to the registry, so a value stored
  // without its terminator still ends properly. A value longer than MAX_PATH bytes fails the query
  // and is treated like an absent one.
  char text[MAX_PATH + 1] = {};
  DWORD size = sizeof(text) - 1;
  DWORD type = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  *value = text;
  if (type == REG_EXPAND_SZ) {
    // "%ProgramData%\\Ravenledge\\" and the like name the folder once expanded.
    char expansion[MAX_PATH + 1] = {};
    const DWORD length = ::ExpandEnvironmentStringsA(text, expansion, sizeof(expansion));
    // The length includes the terminator; a length above the buffer's size means that the
    // expansion did not fit.
    if (length == 0 || length > sizeof(expansion)) return false;
    expanded->push_back(std::string(name) + " is REG_EXPAND_SZ (" + text +
                        "), which the service manager does not read: store it as REG_SZ");
    *value = expansion;
  }
  // An empty value counts as absent, so callers need to test only the result.
  return !value->empty();
}

// Paths step by character: under a double-byte code page a trail byte can be 0x5C.
std::string WithBackslash(std::string folder) {
  // An empty folder stays empty, because an empty path means "not found" and must not turn into
  // the root "\".
  if (!folder.empty() && !rlu::EndsWithBackslash(folder.c_str())) folder += '\\';
  return folder;
}

// The result has no trailing backslash: "C:\RL\rl.exe" gives "C:\RL". A name without any backslash
// gives an empty text.
std::string FolderOf(const std::string& file) {
  const char* slash = rlu::LastBackslash(file.c_str());
  return slash == nullptr ? std::string() : file.substr(0, static_cast<size_t>(slash - file.c_str()));
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // The call overwrites the length with that of the name found, so it must be set anew in each
    // round. Key names have at most 255 characters, which leaves room for the terminator.
    DWORD length = sizeof(name);
    if (::RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      // The end of the list and an error both stop here; the names read so far are kept.
      break;
    }
    names.emplace_back(name, length);
  }
  return names;
}

// A path whose attributes cannot be read, for lack of access for instance, counts as not there.
// FolderExists does the same, so both can be false for one path.
bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text) {
  // Sharing read, write and delete lets the file be opened while another process has it open for
  // writing.
  const rlu::UniqueFileHandle file(::CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  text->clear();
  char buffer[16384];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return false;
    // A successful read of 0 bytes is the end of the file. After a failed read the text may hold a
    // part of the file, so it must not be used when the result is false.
    if (read == 0) return true;
    text->append(buffer, read);
  }
}

// The section names of the channel file: the channels it holds, and the store's own sections.
std::vector<std::string> ChannelFileSections(const std::string& path) {
  std::vector<char> names(65536);
  // The path must be a full one, since the profile functions look for a bare file name in the
  // Windows folder.
  const DWORD length = ::GetPrivateProfileSectionNamesA(
      names.data(), static_cast<DWORD>(names.size()), path.c_str());
  std::vector<std::string> sections;
  // The names follow one another, each with its terminator, and an empty name ends the list. For
  // "ChannelList" and "News" the position goes from 0 to 12 to 17 and stops there.
  for (size_t at = 0; at < length && names[at];) {
    sections.emplace_back(names.data() + at);
    at += sections.back().size() + 1;
  }
  return sections;
}

// Refuses a channel file that is there but cannot be what the store reads, before the service
// manager would read defaults from it and write them over it.
int CheckChannelFile(const Installation& installation, const Output& output) {
  const std::string& path = installation.channelFile;
  // Tested first, since a folder also has attributes and would otherwise be taken for a file that
  // cannot be read.
  if (FolderExists(path)) {
    return output.Fail(kExitFailed,
                       "the channel file " + path + " is a folder, not a channel file");
  }
  // A channel file that does not exist yet is accepted, and so is an empty one further down;
  // neither holds anything that could be overwritten.
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return kExitOk;
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    return output.Fail(kExitFailed, "the channel file " + path + " cannot be read",
                       HRESULT_FROM_WIN32(::GetLastError()));
  }
  // Content without a single section is what marks a foreign file.
  if (!text.empty() && ChannelFileSections(path).empty()) {
    return output.Fail(
        kExitFailed, "the channel file " + path + " is not a channel file (it holds no sections)");
  }
  return kExitOk;
}

// The channel arguments of the command, checked against the names the product knows, so that a
// name it does not know is refused before opening it writes the channel file.
int CheckChannelArguments(const Options& options, const Installation& installation,
                          const Output& output) {
  const std::string command = options.command->name;
  // Without arguments there is no name to check, so the guide is not even read.
  if (options.arguments.empty()) return kExitOk;
  std::string guide;
  if (!ReadWholeFile(installation.serviceGuide, &guide)) {
    return output.Fail(kExitFailed,
                       "the service guide " + installation.serviceGuide + " cannot be read",
                       HRESULT_FROM_WIN32(::GetLastError()));
  }
  // The known names come from two sources: the service guide and the sections of the channel file.
  // A channel that only one of them names is accepted too.
  std::vector<std::string> known = GuideChannelNames(guide);
  // Every section but the store's own two is named after a channel.
  for (const std::string& section : ChannelFileSections(installation.channelFile)) {
    // Compared without regard to case, as the profile functions treat section names.
    if (_stricmp(section.c_str(), "ChannelList") != 0 &&
        _stricmp(section.c_str(), "ChannelInfo") != 0) {
      known.push_back(section);
    }
  }
  // For "set" only the first argument is a channel, the others are not checked here; for other
  // commands each argument is one. A new command with arguments of another kind needs its own case
  // here.
  const size_t channels = command == "set" ? 1 : options.arguments.size();
  for (size_t i = 0; i < channels; ++i) {
    const std::string& channel = options.arguments[i];
    // A guide whose services cannot be made out here leaves the check to the service manager.
    if (known.empty() || IsKnownName(channel, known)) continue;
    // The first unknown name ends the command as a usage error. The suggestion is left out when no
    // near name is found.
    const std::string nearest = NearestName(channel, known);
    return output.Fail(kExitUsage, "the product has no channel \"" + channel + "\"" +
                                       (nearest.empty() ? "" : " (did you mean " + nearest + "?)") +
                                       "; `rlsvc channels` lists them");
  }
  return kExitOk;
}

}  // namespace

// Gives back whatever could be found. If the key cannot be opened, keyFound stays false and the
// paths and the missing list stay empty, so keyFound has to be looked at before an empty list is
// taken for a complete installation.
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
  const bool hasExecutable = ReadString(key.get(), "Path", &executable, &found.unreadable);
  if (hasExecutable) found.appPath = FolderOf(executable);
  // From version 17 on DataPath comes first, and the program's folder serves if it is absent. For
  // version 16 DataPath is not read at all. With Path "C:\RL\rl.exe" and no DataPath, appPath is
  // "C:\RL", dataPath "C:\RL\" and the channel file "C:\RL\Components\RLUpdate\RLChan.dat".
  if (version > kLastVersionWithoutDataPath &&
      ReadString(key.get(), "DataPath", &dataPath, &found.unreadable)) {
    found.dataPath = WithBackslash(dataPath);
  } else if (hasExecutable) {
    found.dataPath = WithBackslash(found.appPath);
  }
  if (!found.dataPath.empty()) {
    found.channelFile = found.dataPath + kComponentFolder + "RLChan.dat";
    found.serviceGuide = found.dataPath + kComponentFolder + "ServiceGuide.xml";
  }
  // Only the first gap of this chain is noted, because each one makes the next certain: without a
  // data path there is no folder, and without the folder no guide.
  if (found.dataPath.empty()) {
    found.missing.push_back(version > kLastVersionWithoutDataPath
                                ? "the registry key names neither DataPath nor Path"
                                : "the registry key names no Path");
  } else if (!FolderExists(found.dataPath)) {
    found.missing.push_back("the data path " + found.dataPath + " does not exist");
  } else if (!FileExists(found.serviceGuide)) {
    found.missing.push_back("no service guide " + found.serviceGuide);
  }
  // A channel file that is absent is not noted as missing; only a folder in its place is.
  if (!found.dataPath.empty() && FolderExists(found.channelFile)) {
    found.missing.push_back("the channel file " + found.channelFile + " is a folder");
  }
  if (!hasExecutable) {
    found.missing.push_back("no Path value: no application folder (commands need --app)");
  }
  // These notes are kept in both lists: the missing list shows them to the user, while Open
  // refuses the installation by the separate one.
  found.missing.insert(found.missing.end(), found.unreadable.begin(), found.unreadable.end());
  return found;
}

// An unreadable product key gives an empty list, and a version key that cannot be opened is passed
// over, so one bad entry does not hide the others.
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
    // The name is rebuilt from the number and must match exactly. "17.0" passes, "17.1" fails at
    // its ending, and "017.0" is refused because 17 gives "17.0"; LocateInstallation would
    // otherwise look under a different key.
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
      installations.push_back(LocateInstallation(version, flavor));
    }
  }
  // Versions are compared as numbers, since as text "10.0" would come before "9.0". Flavors within
  // a version are ordered by their bytes.
  std::sort(installations.begin(), installations.end(), [](const auto& a, const auto& b) {
    return a.version != b.version ? a.version < b.version : a.flavor < b.flavor;
  });
  return installations;
}

// A missing application folder is written as null, whereas the other paths that were not found are
// empty texts. The "complete" value follows from the missing list alone.
Json InstallationJson(const Installation& installation) {
  Json missing = Json::array();
  for (const std::string& what : installation.missing) missing.push_back(Utf8(what));
  return {
      {"product", Utf8(std::to_string(installation.version) + "/" + installation.flavor)},
      {"version", installation.version},
      {"flavor", Utf8(installation.flavor)},
      {"registryKey", Utf8(installation.key)},
      {"dataPath", Utf8(installation.dataPath)},
      {"appPath", installation.appPath.empty() ? Json(nullptr) : Utf8(installation.appPath)},
      {"channelFile", Utf8(installation.channelFile)},
      {"serviceGuide", Utf8(installation.serviceGuide)},
      {"complete", installation.missing.empty()},
      {"missing", missing},
  };
}

// Fills the caller's product step by step: the installation is set even when opening fails, the
// manager is usable only after kExitOk. The first problem found is reported and decides the exit
// code.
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
  // The expanded values were enough to list this installation, but the service manager would not
  // read them, so it stops here with the first note as the reason.
  if (!installation.unreadable.empty()) {
    return output.Fail(kExitNotFound, "the service manager cannot read the installation of " +
                                          name + ": " + installation.unreadable.front() +
                                          " under " + installation.key);
  }
  if (!FileExists(installation.serviceGuide)) {
    return output.Fail(kExitNotFound, "no service guide for " + name + ": " +
                                          installation.serviceGuide + " not found (data path " +
                                          installation.dataPath + " from registry key " +
                                          installation.key + ")");
  }
  // A usage error rather than "not found", because the user can supply the folder with --app. When
  // given, that folder also takes precedence over the registry's.
  if (!options.app && installation.appPath.empty()) {
    return output.Fail(kExitUsage, "the registry names no application folder for " + name +
                                       " (no Path value under " + installation.key +
                                       "): give it with --app PATH");
  }
  product->appPath = options.app ? *options.app : installation.appPath;
  // Comes after the check of the service guide, which it reads when there are arguments, and
  // before Initialize, so that a mistyped channel changes nothing.
  if (const int code = CheckChannelArguments(options, installation, output); code != kExitOk) {
    return code;
  }
  if (const int code = CheckChannelFile(installation, output); code != kExitOk) return code;

  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(kProgId, &clsid);
  // An unregistered ProgID and a failed creation share the message below; the HRESULT tells them
  // apart.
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
  // The manager gets the version, flavor and application folder, not the data path found here;
  // that path appears only in the message if this fails.
  hr = product->manager->Initialize(options.version, rlu::BstrFromAnsi(options.flavor).get(),
                                    rlu::BstrFromAnsi(product->appPath).get());
  if (FAILED(hr)) {
    // Lets go of the half-initialised manager, so that a failed Open does not leave one in the
    // product.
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
