// The service manager over the real channel store, RLUChannel.dll, and a real channel file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ServiceManagerFixture.h"

namespace rlu::test {
namespace {

// Runs the service manager against the production channel store and a channel file on disk, while
// the agent, clock, host and other collaborators stay the fakes of the base fixture. Tests that
// need channels write the guide first, then create the manager and initialize it for the fixture's
// flavor before calling anything else. Results are checked from two sides: through the manager's
// own getters, and by reading the file without the store. The refusal tests store a valid value
// first, so that both a changed and a cleared value would show against the snapshot.
class RealStoreTest : public ServiceManagerFixture {
 protected:
  // DependenciesWith passes this one store both to the manager and to its services, so both work
  // on the same file.
  ServiceManagerDependencies RealDependencies() { return DependenciesWith(real_); }
  ComPtr<IServiceManager2> CreateReal() {
    ComPtr<IServiceManager2> manager;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(CServiceManager::CreateWithDependencies(RealDependencies(), nullptr,
                                                      IID_IServiceManager2, manager.put_void()),
              S_OK);
    return manager;
  }
  // Reads the file through the Windows profile API, independently of the store. A missing section
  // or key gives "(none)", which tells it apart from an empty value; text beyond 259 characters is
  // cut.
  std::string Profile(const char* section, const char* key) {
    char text[260];
    ::GetPrivateProfileStringA(section, key, "(none)", text, sizeof(text), ChannelFile().c_str());
    return text;
  }

  HRESULT Initialize(IServiceManager2* manager) {
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(kAppPath);
    return manager->Initialize(kVersion, flavor.get(), app.get());
  }
  // A null pointer must not reach std::wstring, and PrintToString escapes control characters, so
  // the row with a line break stays readable in a failure message.
  static std::string Shown(const wchar_t* text) {
    return text ? testing::PrintToString(std::wstring(text)) : "(null)";
  }
  // Binary mode keeps line endings untranslated, so a changed CR or LF also counts as a
  // difference. A file that cannot be opened gives an empty string.
  std::string FileBytes() {
    std::ifstream file(ChannelFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  ChannelStore& real_ = ProductionChannelStore();
};

TEST_F(RealStoreTest, AMissingChannelFileIsCreatedWithItsFirstValues) {
  // Without this precondition a file left in place would make the creation check below pass for
  // nothing.
  ASSERT_EQ(::GetFileAttributesA(ChannelFile().c_str()), INVALID_FILE_ATTRIBUTES);
  ComPtr<IServiceManager2> manager = CreateReal();
  ASSERT_EQ(InitializeVFP(manager.get()), S_OK);
  EXPECT_NE(::GetFileAttributesA(ChannelFile().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Profile("ChannelInfo", "DownloadDirectoryShared"), "0");
  char value[16];
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, value, sizeof(value)), 0);
  EXPECT_STREQ(value, "0");
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 50, value, sizeof(value)), 0);
  EXPECT_STREQ(value, "1");
}

TEST_F(RealStoreTest, ASessionReadsAndWritesTheChannelFile) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n"
      "<SERVICE NAME=\"Traffic\" FREQUENCY=\"6\" TARGET=\"tr\" SOURCE=\"http://bg/tr\"/>\n");
  ComPtr<IServiceManager2> manager = CreateReal();
  const Bstr flavor = BstrFromAnsi(flavor_);
  const Bstr app = BstrFromAnsi(kAppPath);
  // A fresh installation: no channel has been updated yet, which is no failure.
  ASSERT_EQ(manager->Initialize(kVersion, flavor.get(), app.get()), S_OK);

  Bstr name;
  // Traffic is second in the guide and answers to index 1, so indexes count from 0.
  EXPECT_EQ(manager->GetChannelNameByIndex(1, name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Traffic");
  const Bstr traffic(L"Traffic");
  const Bstr shown(L"Road traffic");
  EXPECT_EQ(manager->put_DisplayName(traffic.get(), shown.get()), S_OK);
  EXPECT_EQ(manager->get_DisplayName(traffic.get(), name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Road traffic");
  EXPECT_EQ(manager->put_AlwaysUpdate(traffic.get(), 1), S_OK);
  long always = 0;
  EXPECT_EQ(manager->get_AlwaysUpdate(traffic.get(), &always), S_OK);
  // The flag has two forms: 1 goes in and stands as "1" in the file, but the getter answers -1,
  // the value of VARIANT_TRUE.
  EXPECT_EQ(always, -1);
  EXPECT_EQ(Profile("Traffic", "AlwaysUpdate"), "1");

  const Bstr shared = BstrFromAnsi(data_.file("Shared"));
  ASSERT_EQ(manager->SetSharedDownloadDir(shared.get(), VARIANT_TRUE), S_OK);
  Bstr folder;
  VARIANT_BOOL isShared = VARIANT_FALSE;
  EXPECT_EQ(manager->GetSharedDownloadDir(folder.put(), &isShared), S_OK);
  EXPECT_EQ(isShared, VARIANT_TRUE);
  // The folder went in as "Shared" and comes back with a closing backslash.
  EXPECT_EQ(Text(folder), Wide(data_.file("Shared\\")));
  EXPECT_EQ(manager->SetSharedDownloadDir(shared.get(), VARIANT_FALSE), S_OK);
  EXPECT_EQ(manager->GetSharedDownloadDir(folder.put(), &isShared), S_OK);
  EXPECT_EQ(isShared, VARIANT_FALSE);
  // With sharing off, the folder passed in is not the one reported; the answer is the local base
  // under the data folder.
  EXPECT_EQ(Text(folder), Wide(LocalDownloadBase()));

  EXPECT_EQ(manager->BackgroundDownloadPermitted(), S_OK);
  EXPECT_EQ(manager->CommitBackgroundState(), S_OK);
  EXPECT_EQ(Profile("ChannelInfo", "BackgroundPermitted"), "1");
  EXPECT_EQ(manager->ApplicationStart(), S_OK);
}

// A name or folder that the thread's code page cannot carry exactly would reach another
// channel; the method refuses it and the channel file stays as it was, byte for byte.
TEST_F(RealStoreTest, TextWithoutAnExactAnsiFormIsRefusedAndWritesNothing) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n");
  ComPtr<IServiceManager2> manager = CreateReal();
  ASSERT_TRUE(SUCCEEDED(Initialize(manager.get())));
  const Bstr weather(L"Weather");
  ASSERT_EQ(manager->put_DisplayName(weather.get(), Bstr(L"Sky").get()), S_OK);
  const std::string before = FileBytes();

  // The explicit length of 12 keeps the NUL and "Evil" in the string. Read only up to the NUL, it
  // would name the existing channel Weather.
  const Bstr embeddedNul = Bstr::Attach(::SysAllocStringLen(L"Weather\0Evil", 12));
  // U+FF37 is a fullwidth W, which a best-fit conversion can turn into a plain W and so into
  // "Weather". Its literal is split because the "ea" that follows would otherwise be read as more
  // hex digits. The last entry ends in a lone surrogate, which is no valid character.
  for (const Bstr& bad : {Bstr(embeddedNul),
                          Bstr(L"\xff37"
                               L"eather"),
                          Bstr(L"\x041f\x043e\x0433"), Bstr(L"Weather\xd800")}) {
    EXPECT_EQ(manager->put_DisplayName(bad.get(), Bstr(L"Evil").get()), E_INVALIDARG);
    EXPECT_EQ(manager->put_DisplayName(weather.get(), bad.get()), E_INVALIDARG);
    EXPECT_EQ(manager->put_AlwaysUpdate(bad.get(), 1), E_INVALIDARG);
    EXPECT_EQ(manager->SetSharedDownloadDir(bad.get(), VARIANT_TRUE), E_INVALIDARG);
    // Starting from -1 shows that a refused call still sets its output to 0.
    long lock = -1;
    EXPECT_EQ(manager->LockChannel(bad.get(), &lock), E_INVALIDARG);
    EXPECT_EQ(lock, 0);
  }
  EXPECT_EQ(FileBytes(), before);
  Bstr shown;
  EXPECT_EQ(manager->get_DisplayName(weather.get(), shown.put()), S_OK);
  EXPECT_EQ(Text(shown), L"Sky");
}

TEST_F(RealStoreTest, TheSharedDownloadFolderIsCheckedBeforeAnythingIsWritten) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n");
  ComPtr<IServiceManager2> manager = CreateReal();
  ASSERT_TRUE(SUCCEEDED(Initialize(manager.get())));
  ASSERT_EQ(manager->SetSharedDownloadDir(Bstr(L"D:\\Earlier").get(), VARIANT_TRUE), S_OK);
  const std::string before = FileBytes();

  // With its backslash, "Weather\.update\" must still fit the 259 characters.
  const std::wstring roomy = L"D:\\" + std::wstring(259 - 3 - 1 - 16, L'r');
  // The longest accepted folder has 3 + 239 = 242 characters; its backslash and the 16 of
  // "Weather\.update\" bring it to exactly 259. One more letter makes 260 and is refused.
  const std::wstring tooLong = roomy + L"r";
  // The rows cover missing text, paths that are not fully qualified, parent steps and doubled
  // separators, names Windows treats specially, a line break that would add a line to the file,
  // roots without a folder below them, the "\\?\" prefix and excess length.
  const struct {
    const wchar_t* folder;
  } refused[] = {{nullptr},
                 {L""},
                 {L"relshared"},
                 {L"..\\..\\x"},
                 {L"\\rooted"},
                 {L"C:"},
                 {L"C:drive-relative"},
                 {L"C:\\a\\..\\b"},
                 {L"C:\\a\\\\b"},
                 {L"C:\\dot.\\b"},
                 {L"C:\\CON\\b"},
                 {L"C:\\a/b"},
                 {L"C:\\a\r\nInjected=1"},
                 {L"\\\\server"},
                 {L"C:\\"},
                 {L"\\\\server\\share"},
                 {L"\\\\?\\C:\\x"},
                 {tooLong.c_str()}};
  for (const auto& row : refused) {
    const Bstr folder(row.folder);
    EXPECT_EQ(manager->SetSharedDownloadDir(folder.get(), VARIANT_TRUE), E_INVALIDARG)
        << Shown(row.folder);
    EXPECT_EQ(FileBytes(), before) << Shown(row.folder);
  }

  for (const wchar_t* folder : {L"C:\\Shared", L"c:\\Shared\\RL\\", L"\\\\server\\share\\dl",
                                L"\\\\server\\share\\dl\\", roomy.c_str()}) {
    // ASSERT ends the test here, since after a failed call the getter could only report an earlier
    // folder.
    ASSERT_EQ(manager->SetSharedDownloadDir(Bstr(folder).get(), VARIANT_TRUE), S_OK)
        << Shown(folder);
    Bstr path;
    VARIANT_BOOL shared = VARIANT_FALSE;
    EXPECT_EQ(manager->GetSharedDownloadDir(path.put(), &shared), S_OK);
    EXPECT_EQ(shared, VARIANT_TRUE);
    std::wstring expected = folder;
    // Exactly one closing backslash is expected: "C:\Shared" gains one, while "c:\Shared\RL\"
    // comes back unchanged, its lower-case drive letter included.
    if (expected.back() != L'\\') expected += L'\\';
    EXPECT_EQ(Text(path), expected);
  }
}

}  // namespace
}  // namespace rlu::test
