// The product as users in Japan, China and Taiwan run it, and in a Western installation with
// folder names beyond its code page: each run of this program is one Wine prefix whose process
// code page is RLU_LOCALE_ACP (run-in-locale makes it). The service manager is registered from a
// folder whose name no ANSI code page can carry, with the channel store and the internet client
// beside it, so every case below also goes through a module that found its libraries by wide
// path. Text is handled as wide text here; only the product sees ANSI.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "PkLockDirectory.h"
#include "RLUServiceMgr_h.h"

namespace {

// Upper limit for each wait in Run, in milliseconds. A child process still running after it is
// terminated and Run answers -1.
constexpr DWORD kDeadlineMs = 60000;
// At or above 17, so Installation writes "DataPath" for it. The cases also expect it in folder
// names such as DownloadRL26, so a new number here needs those texts changed too.
constexpr long kVersion = 26;

// ---- small owners and helpers ------------------------------------------------------------------

class BstrText {
 public:
  BstrText() = default;
  // The length is passed explicitly, so an empty text becomes an empty BSTR that is not null and
  // an embedded null character survives.
  explicit BstrText(const std::wstring& text)
      : value_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~BstrText() { ::SysFreeString(value_); }
  // Two copies would free the same string twice.
  BstrText(const BstrText&) = delete;
  BstrText& operator=(const BstrText&) = delete;
  BSTR get() const noexcept { return value_; }
  // For out-parameters: the old string is freed first, so one object can be filled repeatedly
  // without a leak. If the call then stores nothing, the value stays null.
  BSTR* put() noexcept {
    ::SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }
  // Null and empty both read as an empty text here. A caller that must tell them apart looks at
  // get(), as ChannelNames does.
  std::wstring text() const { return value_ ? std::wstring(value_, ::SysStringLen(value_)) : L""; }

 private:
  BSTR value_ = nullptr;
};

// Owns one COM reference. It never calls AddRef: the reference an out-parameter hands over through
// put or put_void is the one that reset releases.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  // Setting the pointer to null makes a second reset harmless. The fixture relies on it: TearDown
  // resets the manager and the member's destructor does so again.
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* operator->() const noexcept { return p_; }
  T* get() const noexcept { return p_; }
  // For calls that return an interface as void**, such as CoCreateInstance. What was held before
  // is released first.
  void** put_void() noexcept {
    reset();
    return reinterpret_cast<void**>(&p_);
  }
  T** put() noexcept {
    reset();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

// Keeps the trailing backslash, so a file name can be appended directly: "C:\t\a.exe" gives
// "C:\t\".
std::wstring ExeFolder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The text in the process's code page, as the product stores it.
std::string Ansi(const std::wstring& text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (text.empty()) return {};
  // The first call, without a buffer, returns the byte count and the second fills it. With an
  // explicit length no terminator is counted: one Japanese character may give 2. A character the
  // code page lacks is replaced without an error, so this suits only text known to fit.
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// Works like Ansi but can carry any character, which the guide file and the failure messages need
// whatever the code page of the run.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// For failure messages.
std::string Shown(const std::wstring& text) { return Utf8(text); }

// True for files and folders alike.
bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces an existing file, so no old content remains behind shorter new content.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure too. The result is kept in a variable so that the handle is
  // closed on either outcome.
  const bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

void MakeFolders(const std::wstring& folder) {
  // Starts at index 3, behind the "C:\" of a drive path. For "C:\a\b" the loop creates "C:\a" and
  // the last call creates "C:\a\b". Results are ignored because a folder that already exists is
  // fine; a real failure shows when a case uses the folder.
  for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos;
       at = folder.find(L'\\', at + 1)) {
    ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

void RemoveTree(const std::wstring& folder) {
  // SHFileOperationW takes a list of names, each ended by a null and the list by one more. The
  // pushed null ends the name and the one from c_str() ends the list. Without the second the call
  // would read on past the text.
  std::wstring from = folder;
  while (!from.empty() && from.back() == L'\\') from.pop_back();
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // No progress window, question or error box, any of which would hold up an unattended run.
  operation.fFlags = FOF_NO_UI;
  ::SHFileOperationW(&operation);
}

// The program's exit code, or -1 when it did not start or did not end in time.
long Run(const std::wstring& commandLine) {
  // CreateProcessW may write into its command line, so it gets a copy of its own. The program name
  // is taken from this line too, which is why callers put quotes round paths with spaces.
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  // Keeps -1 when the wait runs out, so callers that compare with 0 see a failure.
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, kDeadlineMs) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
  } else {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

std::wstring RegistryText(HKEY root, const std::wstring& key, const wchar_t* value) {
  wchar_t text[1024] = {};
  // RegGetValueW counts in bytes, not characters.
  DWORD size = sizeof(text);
  if (::RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS) {
    return L"<none>";
  }
  return text;
}

std::wstring GuidText(REFGUID guid) {
  // A GUID in text form has 38 characters with its braces, and the terminator makes 39.
  wchar_t text[40];
  ::StringFromGUID2(guid, text, 40);
  return text;
}

// A folder of its own under the temporary folder, named in ASCII (the cases add the rest).
class ScratchFolder {
 public:
  ScratchFolder() {
    // Counts the folders of this process. Together with the process id it keeps apart the folders
    // of several fixtures and of runs going on at the same time.
    static unsigned next = 0;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"rlu-locale-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(++next) + L"\\";
    MakeFolders(path_);
  }
  // Removes whatever the cases put below the folder, so they need not clean up at their end.
  // Anything that holds files there open has to be released first.
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const noexcept { return path_; }

 private:
  std::wstring path_;
};

// ---- the registered module
// -----------------------------------------------------------------------

// Holds no character any ANSI code page of these runs carries (Hebrew shin), and one that only
// some carry.
const std::wstring kOutsideAnsi = L"Rl \u8868 \u05E9";

// Copies the service manager, its libraries and the update agent into a folder named beyond the
// code page and registers them from there, as an installer in such a folder would.
class ModuleOutsideAnsiFolder : public testing::Environment {
 public:
  // Ends with a backslash. It is static so that a case can name the same folder without having the
  // environment object.
  static std::wstring Bin() { return root_.path() + kOutsideAnsi + L"\\bin\\"; }

  void SetUp() override {
    // A fatal failure in this SetUp keeps GoogleTest from running the cases at all, which is right
    // for a wrong code page or a module that did not register.
    const char* expected = std::getenv("RLU_LOCALE_ACP");
    ASSERT_NE(expected, nullptr) << "run through run-in-locale";
    // The whole run means nothing in another code page: check it first.
    ASSERT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
    MakeFolders(Bin());
    // The sources are taken from beside the test program, so these four files must lie there.
    for (const wchar_t* file :
         {L"RLUServiceMgr.dll", L"RLUChannel.dll", L"Vollink.dll", L"RLDAgent.exe"}) {
      ASSERT_TRUE(::CopyFileW((ExeFolder() + file).c_str(), (Bin() + file).c_str(), FALSE))
          << Shown(file);
    }
    // The quotes are needed because the folder name contains spaces. /s suppresses the message
    // boxes, so the exit code is the sole sign of failure.
    ASSERT_EQ(Run(L"regsvr32.exe /s \"" + Bin() + L"RLUServiceMgr.dll\""), 0);
    ASSERT_EQ(Run(L"\"" + Bin() + L"RLDAgent.exe\" /RegServer"), 0);
  }
  void TearDown() override {
    // Exit codes are not checked here: the cases have already run, and the second call should be
    // made even when the first fails.
    Run(L"regsvr32.exe /s /u \"" + Bin() + L"RLUServiceMgr.dll\"");
    Run(L"\"" + Bin() + L"RLDAgent.exe\" /UnregServer");
  }

 private:
  static ScratchFolder root_;
};
// Created before main and destroyed after it returns, so the folder outlives both SetUp and
// TearDown of the environment.
ScratchFolder ModuleOutsideAnsiFolder::root_;

// A Ravenledge installation under `data`, with this guide, for a service manager of its own.
class Installation {
 public:
  // The version decides how the data folder is recorded. From 17 on "DataPath" holds the folder
  // itself, for example "...\data". Below that "Path" holds a program file in it, for example
  // "...\RL13\RLApp.exe", and the folder has to be derived from that.
  Installation(long version, const std::wstring& data, const std::wstring& services)
      : key_(L"Software\\Brenik\\Ravenledge\\" + std::to_wstring(version) + L".0\\" + Flavor()) {
    // Must come before the guide is written, since WriteBytes creates no folders.
    MakeFolders(data + L"\\Components\\RLUpdate");
    HKEY key = nullptr;
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring dataValue = version >= 17 ? data : data + L"\\RLApp.exe";
    const wchar_t* name = version >= 17 ? L"DataPath" : L"Path";
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(dataValue.c_str()),
                     static_cast<DWORD>((dataValue.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    updateFolder_ = data + L"\\Components\\RLUpdate\\";
    EXPECT_TRUE(WriteBytes(updateFolder_ + L"ServiceGuide.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICEGUIDE>\n" +
                               Utf8(services) + "</SERVICEGUIDE>\n"));
  }
  // Deletes just the key of this flavor. The files under `data` stay, so cases that build several
  // installations in one folder remove it themselves.
  ~Installation() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // A fresh name with every call, such as "loc312_1" and then "loc312_2" in process 312, so no two
  // installations share a registry key.
  static std::wstring Flavor() {
    static unsigned next = 0;
    return L"loc" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++next);
  }
  // Reads the name back from the key. Calling Flavor() again would give the next name, under which
  // nothing is registered.
  std::wstring flavor() const { return key_.substr(key_.find_last_of(L'\\') + 1); }
  std::wstring ChannelFile() const { return updateFolder_ + L"RLChan.dat"; }
  // Channel file text in the process's code page, in place before the first service manager.
  void WriteChannelFile(const std::wstring& text) const {
    EXPECT_TRUE(WriteBytes(ChannelFile(), Ansi(text)));
  }

 private:
  std::wstring key_;
  std::wstring updateFolder_;
};

// One guide entry. `name` and `extra` go in unescaped, so they must already be valid XML; `extra`
// holds further attributes.
std::wstring Service(const std::wstring& name, const std::wstring& extra = L"") {
  return L"<SERVICE NAME=\"" + name + L"\" TARGET=\"t\" SOURCE_FG=\"http://updates.example/\" " +
         extra + L"/>\n";
}

class LocaleTest : public testing::Test {
 protected:
  // The shipped headers have no apartment owner, so the fixture keeps its own count: a failed
  // join is not balanced.
  void SetUp() override {
    // The result is kept because only a successful call may be matched by CoUninitialize.
    joined_ = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(joined_, S_OK);
  }
  void TearDown() override {
    // The manager has to go before CoUninitialize, after which its module may no longer be loaded.
    manager_.reset();
    if (SUCCEEDED(joined_)) ::CoUninitialize();
  }

  // A service manager of the registered module, initialised for `product`.
  HRESULT Start(const Installation& product, long version, const std::wstring& appPath) {
    // EXPECT does not leave the function, hence the null check below. The HRESULT of Initialize is
    // passed on, so each case decides whether it demands S_OK or is content with any success code.
    EXPECT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IServiceManager2, manager_.put_void()),
              S_OK);
    if (!manager_.get()) return E_FAIL;
    return manager_->Initialize(version, BstrText(product.flavor()).get(), BstrText(appPath).get());
  }
  std::wstring ComponentDir() {
    BstrText dir;
    EXPECT_EQ(manager_->ComponentDir(dir.put()), S_OK);
    return dir.text();
  }
  // Folds a failed call and an empty answer into one text. "<" is not allowed in Windows file
  // names, so the marker cannot be mistaken for a folder.
  std::wstring DownloadDir(const std::wstring& channel) {
    BstrText dir;
    if (FAILED(manager_->ChannelDownloadDir(BstrText(channel).get(), dir.put())) ||
        dir.text().empty()) {
      return L"<refused>";
    }
    return dir.text();
  }
  // Expects S_OK in every case but leaves judging the number to the caller. The cases take 0 as
  // "not locked".
  long Lock(const std::wstring& channel) {
    long number = 0;
    EXPECT_EQ(manager_->LockChannel(BstrText(channel).get(), &number), S_OK) << Shown(channel);
    return number;
  }
  std::vector<std::wstring> ChannelNames() {
    std::vector<std::wstring> names;
    // The number of channels is not asked for: the first index without S_OK or without a name ends
    // the list.
    for (long index = 0;; ++index) {
      BstrText name;
      if (manager_->GetChannelNameByIndex(index, name.put()) != S_OK || !name.get()) break;
      names.push_back(name.text());
    }
    return names;
  }

  // Starts as a failure code, so TearDown does not leave an apartment that was never joined.
  HRESULT joined_ = E_UNEXPECTED;
  Com<IServiceManager2> manager_;
  // Declared after manager_ and therefore destroyed before it. That is one more reason why
  // TearDown releases the manager: the folder is deleted while the fixture is being destroyed.
  ScratchFolder scratch_;
};

// ---- double-byte code pages --------------------------------------------------------------------

// For each double-byte code page: characters whose second byte is "\", "|" and "]".
struct DoubleByteCase {
  UINT codePage;
  std::wstring backslash, pipe, bracket;
};

// An example: U+8868 is the bytes 95 5C in code page 932, and 5C alone is the backslash. Code that
// looks at single bytes finds a separator where there is none.
const DoubleByteCase kDoubleByteCases[] = {
    {932, L"\u8868", L"\u30DD", L"\u30BE"},  // 表 ポ ゾ
    {936, L"\u4E57", L"\u5104", L"\u4E5A"},  // 乗 億 乚
    {950, L"\u529F", L"\u54BD", L"\u4E5F"},  // 功 咽 也
};

class DoubleByteTest : public LocaleTest {
 protected:
  void SetUp() override {
    LocaleTest::SetUp();
    for (const DoubleByteCase& c : kDoubleByteCases) {
      // Stays null in a run with another code page. The skip below then returns before anything
      // reads through the pointer.
      if (c.codePage == ::GetACP()) case_ = &c;
    }
    if (!case_) GTEST_SKIP() << "not a double-byte run";
    // The fixture shows the fault only when the code page really ends them in these bytes.
    const std::pair<const std::wstring*, char> expected[] = {
        {&case_->backslash, '\\'}, {&case_->pipe, '|'}, {&case_->bracket, ']'}};
    for (const auto& [text, second] : expected) {
      const std::string bytes = Ansi(*text);
      // Fatal, because the next line reads the second byte.
      ASSERT_EQ(bytes.size(), 2u);
      ASSERT_EQ(bytes[1], second);
    }
  }
  const DoubleByteCase* case_ = nullptr;
};

TEST_F(DoubleByteTest, DataPathEndingInSuchACharacter) {
  // The folder's last byte equals a backslash although its last character is none. A join that
  // looks at the last byte would leave out the separator before "Components", which the expected
  // paths contain.
  const std::wstring data = scratch_.path() + L"Brenik\\" + case_->backslash;
  Installation product(kVersion, data, Service(L"RLTax"));
  ASSERT_TRUE(SUCCEEDED(Start(product, kVersion, scratch_.path() + L"RLApp")));
  EXPECT_EQ(Shown(ComponentDir()), Shown(data + L"\\Components\\"));
  EXPECT_EQ(Shown(DownloadDir(L"RLTax")), Shown(data + L"\\Components\\DownloadRL26\\RLTax\\"));
}

TEST_F(DoubleByteTest, ProgramPathOfAnOlderVersion) {
  // Up to version 16 the data folder is the folder of "Path"; here its file name holds the
  // character, so a byte search for the last backslash stops inside it.
  const std::wstring data = scratch_.path() + L"RL13";
  Installation product(13, data, Service(L"RLTax"));
  HKEY key = nullptr;
  // Replaces the "Path" the constructor wrote. The last real backslash stands before the special
  // character, so `data` is the right folder; cutting at the last 5C byte would leave half a
  // character at the end.
  const std::wstring path = data + L"\\" + case_->backslash + L"App.exe";
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            (L"Software\\Brenik\\Ravenledge\\13.0\\" + product.flavor()).c_str(), 0,
                            KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  ::RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  ASSERT_TRUE(SUCCEEDED(Start(product, 13, scratch_.path() + L"RLApp")));
  EXPECT_EQ(Shown(ComponentDir()), Shown(data + L"\\Components\\"));
}

TEST_F(DoubleByteTest, ApplicationFolderOfTheHtmlDescription) {
  // The same ending as in the data path case, this time on the application folder passed to
  // Initialize, from which the description's path is built.
  const std::wstring app = scratch_.path() + L"RLApp\\" + case_->backslash;
  Installation product(
      kVersion, scratch_.path() + L"data",
      Service(L"RLTax", L"HTMLPATH=\"DIR_PATH_CHANNEL_0\" HTMLDESCRIPTIONFILE=\"tax.htm\""));
  ASSERT_TRUE(SUCCEEDED(Start(product, kVersion, app)));
  BstrText description;
  ASSERT_EQ(manager_->GetHTMLDescriptionFile(BstrText(L"RLTax").get(), description.put()), S_OK);
  EXPECT_EQ(Shown(description.text()), Shown(app + L"\\Components\\RLUpdate\\tax.htm"));
}

TEST_F(DoubleByteTest, SharedFolderWithAndWithoutItsBackslash) {
  // Both spellings must lead to the same folder. The one without the backslash already ends in
  // that byte, so this is where a separator could go missing.
  for (const wchar_t* end : {L"", L"\\"}) {
    const std::wstring shared = scratch_.path() + L"Shared\\" + case_->backslash;
    MakeFolders(shared + L"\\RLTax\\.update");
    // The marker is in place before the manager starts, and only in the shared folder, so a
    // non-empty NewData shows that the shared folder was searched.
    ASSERT_TRUE(WriteBytes(shared + L"\\RLTax\\.update\\.NewData", "x"));
    Installation product(kVersion, scratch_.path() + L"data", Service(L"RLTax"));
    ASSERT_TRUE(SUCCEEDED(Start(product, kVersion, scratch_.path() + L"RLApp")));
    ASSERT_EQ(manager_->SetSharedDownloadDir(BstrText(shared + end).get(), VARIANT_TRUE), S_OK)
        << Shown(end);
    const long lock = Lock(L"RLTax");
    EXPECT_NE(lock, 0);
    EXPECT_TRUE(Exists(shared + L"\\RLTax\\.RLLock.lck"));
    EXPECT_EQ(manager_->UnlockChannel(lock), S_OK);
    BstrText newData;
    EXPECT_EQ(manager_->NewData(BstrText(L"RLTax").get(), newData.put()), S_OK);
    EXPECT_NE(newData.text(), L"") << "the marker in the shared update folder is not seen";
    // Released before the tree is removed, so that the second pass starts with a new manager and
    // an empty folder.
    manager_.reset();
    RemoveTree(shared);
  }
}

TEST_F(DoubleByteTest, DirectoryLockOfBothSpellingsThroughTheExportedClasses) {
  const std::wstring folder = scratch_.path() + L"Locks\\" + case_->backslash;
  MakeFolders(folder);
  const std::string ansi = Ansi(folder);
  PkLockDirectory a;
  PkLockDirectory b;
  // 1 means the lock was taken and 0 that it was refused. The second object gets the same folder
  // with a backslash added and must be refused, which shows that both spellings reach one lock
  // file.
  ASSERT_EQ(a.LockDirectory(ansi.c_str()), 1);
  EXPECT_TRUE(Exists(folder + L"\\.RLLock.lck"));
  EXPECT_EQ(b.LockDirectory((ansi + "\\").c_str()), 0) << "two holders of one folder";
  a.UnlockDirectory();
}

TEST_F(DoubleByteTest, ChannelNamesWhoseSecondBytesLookLikeSeparators) {
  // The added letter puts the separator byte in the middle of the name, where splitting at it
  // would cut the name in two.
  const std::wstring names[] = {case_->backslash + L"A", case_->pipe + L"B", case_->bracket + L"C"};
  std::wstring services;
  for (const std::wstring& name : names) services += Service(name);
  const std::wstring data = scratch_.path() + L"data";
  Installation product(kVersion, data, services);
  ASSERT_EQ(Start(product, kVersion, scratch_.path() + L"RLApp"), S_OK);
  const std::vector<std::wstring> listed = ChannelNames();
  for (const std::wstring& name : names) {
    SCOPED_TRACE(Shown(name));
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << "not in the store";
    const std::wstring folder = data + L"\\Components\\DownloadRL26\\" + name + L"\\";
    EXPECT_EQ(Shown(DownloadDir(name)), Shown(folder));
    // The folder is created before locking, since the lock file is expected inside it.
    MakeFolders(folder);
    const long lock = Lock(name);
    EXPECT_NE(lock, 0);
    EXPECT_TRUE(Exists(folder + L".RLLock.lck"));
    // The check above is not fatal so that the remaining names are still tried, and a lock number
    // of 0 must not be handed to UnlockChannel.
    if (lock) {
      EXPECT_EQ(manager_->UnlockChannel(lock), S_OK);
    }
  }
}

// ---- every code page
// -----------------------------------------------------------------------------

TEST_F(LocaleTest, ModuleAndAgentWorkFromAFolderBeyondTheCodePage) {
  const std::wstring bin = ModuleOutsideAnsiFolder::Bin();
  EXPECT_EQ(Shown(RegistryText(HKEY_CLASSES_ROOT,
                               L"CLSID\\" + GuidText(CLSID_CServiceManager) + L"\\InprocServer32",
                               nullptr)),
            Shown(bin + L"RLUServiceMgr.dll"));
  Installation product(kVersion, scratch_.path() + L"data", Service(L"RLTax"));
  // The channel store comes from beside the module: without it there is no channel list.
  ASSERT_EQ(Start(product, kVersion, scratch_.path() + L"RLApp"), S_OK);
  // GetModuleHandleW finds only modules already loaded. With the full path, a library of the same
  // name loaded from elsewhere does not count.
  EXPECT_NE(::GetModuleHandleW((bin + L"RLUServiceMgr.dll").c_str()), nullptr);
  EXPECT_NE(::GetModuleHandleW((bin + L"RLUChannel.dll").c_str()), nullptr);
  EXPECT_EQ(ChannelNames(), std::vector<std::wstring>{L"RLTax"});

  CLSID agent{};
  ASSERT_EQ(::CLSIDFromProgID(L"RLDAgent2003.RLDAgent", &agent), S_OK);
  // The command is expected in quotes because the folder name contains spaces.
  EXPECT_EQ(Shown(RegistryText(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(agent) + L"\\LocalServer32",
                               nullptr)),
            Shown(L"\"" + bin + L"RLDAgent.exe\""));
  // COM starts the program from there.
  Com<IUnknown> server;
  // The reference is released at the end of the case, before TearDown leaves the apartment.
  EXPECT_EQ(
      ::CoCreateInstance(agent, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, server.put_void()),
      S_OK);
}

// ---- the Western code page
// -----------------------------------------------------------------------

class WesternTest : public LocaleTest {
 protected:
  void SetUp() override {
    LocaleTest::SetUp();
    if (::GetACP() != 1252) GTEST_SKIP() << "a Western run only";
  }
  // The same folder throughout one case, which is why the loops below delete it after each pass.
  std::wstring data() const { return scratch_.path() + L"data"; }
  std::wstring LocalFolder(const std::wstring& channel) const {
    return data() + L"\\Components\\DownloadRL26\\" + channel + L"\\";
  }
};

TEST_F(WesternTest, ThreadLocaleOfAnotherCodePageStoresNoOtherText) {
  Installation product(kVersion, data(), Service(L"RLTax"));
  ASSERT_EQ(Start(product, kVersion, scratch_.path() + L"RLApp"), S_OK);
  // The locale is changed after Start and put back before the checks, so just the two calls
  // between run under it.
  const LCID before = ::GetThreadLocale();
  ASSERT_TRUE(::SetThreadLocale(0x411));
  // 日本: the thread's code page carries it, the process's (which the file calls read) does not.
  const HRESULT set = manager_->SetSharedDownloadDir(
      BstrText(scratch_.path() + L"Shared\\\u65E5\u672C").get(), VARIANT_TRUE);
  const HRESULT ascii = manager_->SetSharedDownloadDir(
      BstrText(scratch_.path() + L"Shared\\Plain").get(), VARIANT_TRUE);
  ::SetThreadLocale(before);
  EXPECT_EQ(set, E_INVALIDARG);
  EXPECT_EQ(ascii, S_OK) << "plain ASCII works in every code page";
  BstrText folder;
  VARIANT_BOOL shared = VARIANT_FALSE;
  EXPECT_EQ(manager_->GetSharedDownloadDir(folder.put(), &shared), S_OK);
  // The second call's folder is what is stored, with a backslash added. Nothing of the refused
  // first call is left.
  EXPECT_EQ(Shown(folder.text()), Shown(scratch_.path() + L"Shared\\Plain\\"));
}

TEST_F(WesternTest, StoredSharedFolderThatIsNoAbsoluteFolderIsNotUsed) {
  // Two relative paths, a drive root, a share root and an absolute path with ".." in it. For each
  // the channel must fall back to its local download folder.
  for (const wchar_t* stored :
       {L"..\\..\\..\\evil", L"evil", L"C:\\", L"\\\\server\\share", L"C:\\a\\..\\b"}) {
    SCOPED_TRACE(Shown(stored));
    Installation product(kVersion, data(), Service(L"RLTax"));
    // Written before Start because the manager reads the stored setting from this file.
    product.WriteChannelFile(std::wstring(L"[ChannelInfo]\r\nDownloadDirectory=") + stored +
                             L"\r\nDownloadDirectoryShared=1\r\n");
    ASSERT_TRUE(SUCCEEDED(Start(product, kVersion, scratch_.path() + L"RLApp")));
    EXPECT_EQ(Shown(DownloadDir(L"RLTax")), Shown(LocalFolder(L"RLTax")));
    MakeFolders(LocalFolder(L"RLTax"));
    const long lock = Lock(L"RLTax");
    EXPECT_NE(lock, 0);
    EXPECT_TRUE(Exists(LocalFolder(L"RLTax") + L".RLLock.lck"));
    if (lock) manager_->UnlockChannel(lock);
    manager_.reset();
    RemoveTree(data());
  }
}

TEST_F(WesternTest, DriveOrShareRootIsNoSharedFolder) {
  Installation product(kVersion, data(), Service(L"RLTax"));
  ASSERT_EQ(Start(product, kVersion, scratch_.path() + L"RLApp"), S_OK);
  // Each root is tried with and without its final backslash. The call after the loop shows the
  // limit: one folder below the share is accepted.
  for (const wchar_t* root : {L"C:\\", L"C:", L"\\\\server\\share", L"\\\\server\\share\\"}) {
    EXPECT_EQ(manager_->SetSharedDownloadDir(BstrText(root).get(), VARIANT_TRUE), E_INVALIDARG)
        << Shown(root);
  }
  EXPECT_EQ(manager_->SetSharedDownloadDir(BstrText(L"\\\\server\\share\\rl").get(), VARIANT_TRUE),
            S_OK);
}

TEST_F(WesternTest, SuperscriptDeviceNamesGetNoFolder) {
  const std::wstring devices[] = {L"COM\u00B9", L"COM\u00B2",     L"COM\u00B3",
                                  L"LPT\u00B9", L"lpt\u00B2.txt", L"LPT\u00B3"};
  std::wstring services = Service(L"RLTax");
  for (const std::wstring& device : devices) services += Service(device);
  Installation product(kVersion, data(), services);
  ASSERT_TRUE(SUCCEEDED(Start(product, kVersion, scratch_.path() + L"RLApp")));
  for (const std::wstring& device : devices) {
    EXPECT_EQ(Shown(DownloadDir(device)), "<refused>") << Shown(device);
  }
  // The ordinary channel from the same guide still gets its folder, so the refusals are not a
  // general failure.
  EXPECT_EQ(Shown(DownloadDir(L"RLTax")), Shown(LocalFolder(L"RLTax")));
}

TEST_F(WesternTest, GuideChannelsNamedLikeTheStoresSectionsAreRefused) {
  Installation product(kVersion, data(),
                       Service(L"channelinfo", L"BACKGROUNDENABLED=\"1\"") +
                           Service(L"ChannelList") + Service(L"CHANNELINFO") + Service(L"RLTax"));
  // The result is not checked: what counts is the content of the channel file and the list
  // afterwards.
  Start(product, kVersion, scratch_.path() + L"RLApp");
  const std::string file = Ansi(product.ChannelFile());
  char value[64];
  // Section names in such files ignore case, so a channel called "channelinfo" would write its
  // keys into the store's own section.
  for (const char* section : {"ChannelInfo", "ChannelList"}) {
    for (const char* key : {"Status", "UDDir", "BackgroundEnabled", "Frequency"}) {
      ::GetPrivateProfileStringA(section, key, "<none>", value, sizeof(value), file.c_str());
      EXPECT_STREQ(value, "<none>") << section << " " << key;
    }
  }
  // The channel list names only the real channel.
  char list[4096] = {};
  ::GetPrivateProfileSectionA("ChannelList", list, sizeof(list), file.c_str());
  // The section comes back as strings each ended by a null, with an empty one at the end. From
  // "1=RLTax" the part behind "=" is compared. An empty list would pass this loop, so the
  // ChannelNames check below is needed as well.
  for (const char* entry = list; *entry; entry += std::strlen(entry) + 1) {
    EXPECT_EQ(std::string(entry).substr(std::string(entry).find('=') + 1), "RLTax") << entry;
  }
  EXPECT_EQ(ChannelNames(), std::vector<std::wstring>{L"RLTax"});
}

TEST_F(WesternTest, RelativeDescriptionNamesStayInTheirFolder) {
  const std::wstring app = scratch_.path() + L"RLApp";
  struct {
    const wchar_t* name;
    // Whether the name stays inside its folder. "sub\..\..\evil.htm" goes down one level and up
    // two, so it ends outside; "sub\tax.htm" stays within.
    bool kept;
  } const cases[] = {
      {L"..\\..\\evil.htm", false},   {L"sub\\..\\..\\evil.htm", false},
      {L"sub/../../evil.htm", false}, {L"\\evil.htm", false},
      {L"C:evil.htm", false},         {L"sub\\tax.htm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.name));
    Installation product(
        kVersion, data(),
        Service(L"RLTax", std::wstring(L"HTMLPATH=\"DIR_PATH_CHANNEL_0\" HTMLDESCRIPTIONFILE=\"") +
                              c.name + L"\""));
    ASSERT_TRUE(SUCCEEDED(Start(product, kVersion, app)));
    Com<IServices> services;
    ASSERT_EQ(manager_->Services(services.put()), S_OK);
    Com<IService> service;
    ASSERT_EQ(services->GetService(BstrText(L"RLTax").get(), service.put()), S_OK);
    BstrText kind;
    ASSERT_EQ(service->GetHTMLPath(kind.put()), S_OK);
    BstrText description;
    ASSERT_EQ(manager_->GetHTMLDescriptionFile(BstrText(L"RLTax").get(), description.put()), S_OK);
    if (c.kept) {
      EXPECT_EQ(kind.text(), L"DIR_PATH_CHANNEL_0");
      EXPECT_EQ(Shown(description.text()), Shown(app + L"\\Components\\RLUpdate\\" + c.name));
    } else {
      // A refused name resets the path kind as well. The call for the description still succeeds,
      // so its text is searched for the application folder.
      EXPECT_EQ(kind.text(), L"NOTSET");
      EXPECT_EQ(description.text().find(app), std::wstring::npos) << Shown(description.text());
    }
    // The next pass uses the same data folder, which therefore has to be emptied between the
    // names.
    manager_.reset();
    RemoveTree(data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest takes ownership of the environment and deletes it. It must be added before
  // RUN_ALL_TESTS, which runs its SetUp once ahead of all cases.
  testing::AddGlobalTestEnvironment(new ModuleOutsideAnsiFolder);
  return RUN_ALL_TESTS();
}
