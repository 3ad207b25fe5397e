// The check over the real Vollink.dll stand-in beside this program: the whole road of a probe,
// with files really stored and deleted and threads really waited for.
#include <gtest/gtest.h>

#include <windows.h>

#include "FakeInternetClient.h"
#include "FakeServices.h"
#include "TempDir.h"
#include "ScopedEnvironment.h"
#include "com/Handles.h"
#include "servicemanager/internet/InternetCheck.h"

namespace rlu::test {
namespace {

// The folder must end in a backslash, since "*" is appended directly. The "." and ".." entries do
// not count as content, and a search that cannot start is taken as empty.
bool FolderIsEmpty(const std::string& folder) {
  WIN32_FIND_DATAA found;
  UniqueFindHandle search(::FindFirstFileA((folder + "*").c_str(), &found));
  if (!search) return true;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") return false;
  } while (::FindNextFileA(search.get(), &found));
  return true;
}

class VollinkStandInTest : public ::testing::Test {
 protected:
  VollinkStandInTest() {
    host.collection().channels = {"Payroll"};
    host.errors = {{"Payroll", 407}};
    // The probe's temporary folder is this test's own store, so a file left behind can be seen by
    // FolderIsEmpty.
    temp.path = store.path();
  }

  // Real threads complete the requests here, so the default wait is generous; it is used up only
  // when a completion fails to come.
  long Run(DWORD waitMs = 5000) {
    InternetCheck check(InternetCheckDependencies{.openClient = &LoadVollinkBesideThisModule,
                                                  .userMessage = &prompt,
                                                  .tempFolder = &temp,
                                                  .requestWaitMs = waitMs});
    return check.Run(host);
  }
  std::string Log() const { return ReadFileText(logs.file("vollink.log")); }

  TempDir store;
  TempDir logs;
  // Declared after logs, whose path it needs, and so destroyed before that folder.
  ScopedEnvironment logSetting{"VOLLINK_LOG", logs.file("vollink.log")};
  FakePrompt prompt;
  FakeTempFolder temp;
  FakeHost host;
};

// An empty folder alone would also fit a probe that stored nothing. The log line with result 0 and
// a path under the store shows that there was a file to delete.
TEST_F(VollinkStandInTest, CompletedRequestsAreStoredThenDeleted) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.connectedCalls, 1);
  const std::string log = Log();
  EXPECT_NE(log.find("request http://probe.example/ " + store.path() + "\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("request https://secure.example/ " + store.path() + "\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("complete https://secure.example/ 0 " + store.path()), std::string::npos)
      << log;
  EXPECT_EQ(log.find("cancel"), std::string::npos) << log;
  EXPECT_TRUE(FolderIsEmpty(store.path()));
}

// The short wait of 50 ms runs out for each URL. The log must then show both the cancel and the
// stop of each request, and the close of the client.
TEST_F(VollinkStandInTest, RequestsThatNeverCompleteAreCancelledAndStopped) {
  ScopedEnvironment never("VOLLINK_REQUEST", "never");
  EXPECT_EQ(Run(50), 0);
  const std::string log = Log();
  for (const char* url : {"http://probe.example/", "https://secure.example/"}) {
    EXPECT_NE(log.find(std::string("cancel ") + url + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("stopped ") + url + "\r\n"), std::string::npos) << log;
  }
  EXPECT_NE(log.find("close\r\n"), std::string::npos) << log;
}

// The first run is answered IDNO and returns 4711 without probing. The second is answered IDYES
// and returns 0, with both requests failing.
TEST_F(VollinkStandInTest, FailedConnectIsAskedAboutAndFailedRequestsLeaveNothing) {
  ScopedEnvironment connect("VOLLINK_CONNECT_STATUS", "4711");
  ScopedEnvironment fail("VOLLINK_REQUEST", "fail:12002");
  EXPECT_EQ(Run(), 4711);
  ASSERT_EQ(prompt.questions.size(), 1u);
  EXPECT_NE(prompt.questions[0].find("[Error code 4711]"), std::string::npos);

  prompt.answer = IDYES;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.connectedCalls, 0);
  // The blank after 12002 is followed by the line end: a failed request reports an empty path.
  EXPECT_NE(Log().find("complete http://probe.example/ 12002 \r\n"), std::string::npos) << Log();
  EXPECT_TRUE(FolderIsEmpty(store.path()));
}

// A callback that closes its own client, so its thread runs on past ICCloseInet, and then stays
// inside the client until the test has let the library go.
struct SelfClosingRequest {
  // Borrowed from the test's shared pointer. The callback uses it only before setting closed, so
  // the test may drop its reference after that.
  InternetClient* client = nullptr;
  void* session = nullptr;
  UniqueHandle thread;
  UniqueHandle closed{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle libraryFreed{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

// Runs on the library's request thread. GetCurrentThread would give only a pseudo handle, so a
// real one is opened, with the rights to wait for the thread and to terminate it. It is stored
// before closed is set, so the test can read it once its wait returns.
int32_t __stdcall CloseOwnClient(int32_t, VollinkCompletion* completion) {
  auto* self = reinterpret_cast<SelfClosingRequest*>(static_cast<uintptr_t>(completion->userValue));
  self->thread.reset(::OpenThread(SYNCHRONIZE | THREAD_TERMINATE, FALSE, ::GetCurrentThreadId()));
  self->client->CloseInet(self->session);
  ::SetEvent(self->closed.get());
  ::WaitForSingleObject(self->libraryFreed.get(), 5000);
  return 0;
}

TEST_F(VollinkStandInTest, ARequestThreadLeftRunningKeepsTheLibraryLoadedUntilItEnds) {
  std::shared_ptr<InternetClient> client = LoadVollinkBesideThisModule();
  // Lives on the test's stack while the request thread uses it, so the thread must have ended or
  // been terminated before the test returns.
  SelfClosingRequest self;
  self.client = client.get();
  int32_t status = -1;
  self.session = client->OpenInet(&status);
  ASSERT_EQ(status, 0);
  // The user value is the address of self here, not an event handle as in the probe.
  void* request =
      client->GetFileRequest(&status, self.session, "http://probe.example/", store.path().c_str(),
                             &CloseOwnClient, reinterpret_cast<uintptr_t>(&self));
  ASSERT_EQ(client->Initiate(self.session, request), 0);
  ASSERT_EQ(::WaitForSingleObject(self.closed.get(), 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(self.thread);

  // Drops the test's own hold on the library. From here the module can stay loaded only through a
  // reference that belongs to the running thread.
  client.reset();
  if (!::GetModuleHandleA("Vollink.dll")) {
    // Its code is gone: letting the thread return would crash or hang the whole program.
    ::TerminateThread(self.thread.get(), 1);
    FAIL() << "the library was unloaded under a running request thread";
  }
  ::SetEvent(self.libraryFreed.get());
  // The thread must be gone before the module is looked up, as its reference lasts until its end;
  // looking earlier would be a race.
  ASSERT_EQ(::WaitForSingleObject(self.thread.get(), 5000), WAIT_OBJECT_0);
  // The thread's reference went with it.
  EXPECT_EQ(::GetModuleHandleA("Vollink.dll"), nullptr);
}

}  // namespace
}  // namespace rlu::test
