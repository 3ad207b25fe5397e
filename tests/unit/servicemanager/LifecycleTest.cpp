// Creation, initialisation, the services collection and the process's service-manager mutex.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include "ServiceManagerFixture.h"
#include "coordination/StatusObjectNames.h"
#include "servicemanager/ServiceManagerMutex.h"

namespace rlu::test {
namespace {

using LifecycleTest = ServiceManagerFixture;

constexpr char kWeather[] = "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\"/>\n";

TEST_F(LifecycleTest, VersionFifteenKnowsTilkAsTilkfenn) {
  struct Case {
    long version;
    const wchar_t* flavor;
    const wchar_t* stored;
  };
  const Case cases[] = {
      {15, L"TILK", L"tilkfenn"},     {15, L"tilk", L"tilkfenn"}, {14, L"tilk", L"tilk"},
      {15, L"tilkfenn", L"tilkfenn"}, {15, L"tilkx", L"tilkx"},   {16, L"Tilk", L"Tilk"},
  };
  store_.sections["Weather"]["Message"] = "1";
  for (const Case& c : cases) {
    ComPtr<IServiceManager2> manager = Create();
    const Bstr flavor(c.flavor);
    const Bstr app(L"C:\\App");
    manager->InitializeVFP(c.version, flavor.get(), app.get());
    // The message component is initialised with the flavor as stored.
    int error = 0;
    const Bstr channel(L"Weather");
    EXPECT_EQ(manager->Error(channel.get(), &error), S_OK);
    EXPECT_EQ(messages_.flavor, c.stored) << c.version << " " << c.flavor;
    EXPECT_EQ(messages_.version, static_cast<std::uint32_t>(c.version));
    EXPECT_EQ(messages_.appPath, L"C:\\App");
  }
}

TEST_F(LifecycleTest, AMissingChannelFileThatCannotBeCreatedFailsEveryInitialisation) {
  // The fake store writes no file, so the channel file stays missing.
  ComPtr<IServiceManager2> manager = Create();
  EXPECT_EQ(InitializeVFP(manager.get()), E_FAIL);
  using Write = FakeChannelStore::Write;
  const std::vector<Write> expected = {
      {"(profile functions)", "1", std::nullopt},
      {"(info)", "34", "0"},
      {"(info)", "50", "1"},
      {"ChannelInfo", "DownloadDirectoryShared", "0"},
      {"(profile functions)", "0", std::nullopt},
  };
  ASSERT_EQ(store_.writes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(store_.writes[i].section, expected[i].section) << i;
    EXPECT_EQ(store_.writes[i].key, expected[i].key) << i;
    EXPECT_EQ(store_.writes[i].value, expected[i].value) << i;
  }
  for (const std::string& file : store_.files) EXPECT_EQ(file, ChannelFile());

  // Initialize ignores InitializeVFP's answer: its own second step fails again.
  store_.writes.clear();
  const Bstr flavor = BstrFromAnsi(flavor_);
  const Bstr app = BstrFromAnsi(kAppPath);
  EXPECT_EQ(manager->Initialize(kVersion, flavor.get(), app.get()), E_FAIL);
  EXPECT_EQ(store_.writes.size(), 2 * expected.size());
  ComPtr<IServices> services;
  EXPECT_EQ(manager->Services(services.put()), E_FAIL);
  EXPECT_FALSE(services);
}

TEST_F(LifecycleTest, AReadOnlyChannelFileIsMadeWritable) {
  ASSERT_TRUE(WriteFileText(ChannelFile(), "[ChannelList]\r\n"));
  ASSERT_TRUE(::SetFileAttributesA(ChannelFile().c_str(), FILE_ATTRIBUTE_READONLY));
  ComPtr<IServiceManager2> manager = Create();
  EXPECT_EQ(InitializeVFP(manager.get()), S_OK);
  const DWORD attributes = ::GetFileAttributesA(ChannelFile().c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ReadFileText(ChannelFile()), "[ChannelList]\r\n");
  // An existing file is not written to.
  EXPECT_TRUE(store_.writes.empty());
}

TEST_F(LifecycleTest, TooLongAFlavorOrFolderIsRefusedAndChangesNothing) {
  ComPtr<IServiceManager2> manager = Initialized();
  const Bstr longText = BstrFromAnsi(std::string(260, 'a'));
  const Bstr flavor = BstrFromAnsi(flavor_);
  EXPECT_EQ(manager->InitializeVFP(kVersion, flavor.get(), longText.get()), E_INVALIDARG);
  EXPECT_EQ(manager->Initialize(kVersion, longText.get(), flavor.get()), E_INVALIDARG);
  Bstr folder;
  EXPECT_EQ(manager->ComponentDir(folder.put()), S_OK);
  EXPECT_EQ(Text(folder), Wide(data_.file("Components\\")));
}

TEST_F(LifecycleTest, ServicesExistOnlyAfterInitializeChannels) {
  WriteGuide(kWeather);
  ComPtr<IServiceManager2> manager = Initialized();
  ComPtr<IServices> first;
  EXPECT_EQ(manager->Services(first.put()), E_FAIL);
  EXPECT_FALSE(first);
  EXPECT_EQ(manager->Services(nullptr), E_POINTER);

  ASSERT_TRUE(SUCCEEDED(manager->InitializeChannels()));
  ComPtr<IServices> second;
  ASSERT_EQ(manager->Services(first.put()), S_OK);
  ASSERT_EQ(manager->Services(second.put()), S_OK);
  EXPECT_EQ(first.get(), second.get());
  long count = 0;
  EXPECT_EQ(first->Count(&count), S_OK);
  EXPECT_EQ(count, 1);

  // Called again, the same collection is initialised again.
  ASSERT_TRUE(SUCCEEDED(manager->InitializeChannels()));
  ComPtr<IServices> third;
  ASSERT_EQ(manager->Services(third.put()), S_OK);
  EXPECT_EQ(third.get(), first.get());
}

TEST_F(LifecycleTest, InitializeChannelsPassesTheCollectionsSuccessCodeOnAndLoadsTheCache) {
  WriteGuide(kWeather);
  store_.sections["ChannelInfo"]["BackgroundEnabled"] = "1";
  // The collection reports a store write it could not make as a success code of its own.
  store_.failing["Weather"] = 6;
  ComPtr<IServiceManager2> manager = Initialized();
  const HRESULT initialized = manager->InitializeChannels();
  EXPECT_EQ(initialized, 6);

  store_.reads.clear();
  VARIANT_BOOL permitted = 1;
  VARIANT_BOOL enabled = 0;
  EXPECT_EQ(manager->IsBackgroundDownloadPermitted(&permitted), S_OK);
  EXPECT_EQ(manager->get_BackgroundDownloadEnabled(&enabled), S_OK);
  // "BackgroundPermitted" is absent: false, and the cache counts as loaded all the same.
  EXPECT_EQ(permitted, VARIANT_FALSE);
  EXPECT_EQ(enabled, VARIANT_TRUE);
  EXPECT_TRUE(store_.reads.empty());
}

TEST_F(LifecycleTest, AFailingCollectionIsReportedAndKept) {
  // No service guide: the collection cannot load.
  ComPtr<IServiceManager2> manager = Initialized();
  EXPECT_EQ(manager->InitializeChannels(), E_FAIL);
  ComPtr<IServices> services;
  EXPECT_EQ(manager->Services(services.put()), S_OK);
}

TEST_F(LifecycleTest, ManagersShareOneMutexHandleThatTheLastCloses) {
  ASSERT_EQ(service_manager_mutex::InstanceCount(), 0u);
  ComPtr<IServiceManager2> first = Create();
  const HANDLE handle = service_manager_mutex::Handle();
  ASSERT_NE(handle, nullptr);
  ComPtr<IServiceManager2> second = Create();
  EXPECT_EQ(service_manager_mutex::Handle(), handle);
  EXPECT_EQ(service_manager_mutex::InstanceCount(), 2u);

  first = nullptr;
  EXPECT_EQ(service_manager_mutex::Handle(), handle);
  DWORD flags = 0;
  EXPECT_TRUE(::GetHandleInformation(handle, &flags));
  second = nullptr;
  EXPECT_EQ(service_manager_mutex::Handle(), nullptr);
  EXPECT_EQ(service_manager_mutex::InstanceCount(), 0u);
  // Every manager and path calculator pairs its start of the store with a clean-up.
  EXPECT_EQ(store_.initialized, 4);
  EXPECT_EQ(store_.cleaned, 4);
}

TEST_F(LifecycleTest, MutexesMadeFirstWithTighterRightsStillServeTheCommands) {
  // Made first by another owner whose descriptor grants waiting and releasing only, as an
  // elevated installer's default rights leave a standard process of the same user. (Under Wine
  // every process is an administrator, so the descriptor names no group it belongs to.)
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "O:SYD:(A;;0x00100001;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  const UniqueHandle managerMutex(::CreateMutexA(&attributes, FALSE, managerMutex_.c_str()));
  const UniqueHandle statusMutex(::CreateMutexA(&attributes, FALSE, statusMutex_.c_str()));
  ::LocalFree(descriptor);
  ASSERT_TRUE(managerMutex && statusMutex);
  // Full access is refused to this process now.
  EXPECT_EQ(UniqueHandle(::CreateMutexA(nullptr, FALSE, managerMutex_.c_str())).get(), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ComPtr<IServiceManager2> manager = Create();
  const UniqueHandle status = OpenStatusMutex(statusMutex_.c_str());
  for (const HANDLE handle : {service_manager_mutex::Handle(), status.get()}) {
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(::ReleaseMutex(handle));
  }
  // A command takes the one and reads the status under the other: nothing runs, so S_OK
  // rather than 0x8004F103.
  EXPECT_EQ(manager->CancelUpdates(), S_OK);
}

TEST_F(LifecycleTest, ApplicationStartClearsItsInformationNumber) {
  ComPtr<IServiceManager2> manager = Initialized();
  store_.info[70] = "x";
  EXPECT_EQ(manager->ApplicationStart(), S_OK);
  EXPECT_EQ(store_.info[70], "");
  store_.setInfoResult = 6;
  EXPECT_EQ(manager->ApplicationStart(), E_FAIL);
}

}  // namespace
}  // namespace rlu::test
