// Vollink.dll as a caller sees it: configured answers, requests that store a file and call back
// from a thread of their own, cancelling, closing with requests pending, and bad handles.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "TempDir.h"
#include "com/Handles.h"
#include "ScopedEnvironment.h"
#include "servicemanager/internet/VollinkExports.h"

namespace {

using rlu::UniqueHandle;
using rlu::test::ScopedEnvironment;
using rlu::test::TempDir;

// What one request's callback saw; the request's user value points here.
struct Seen {
  // Manual reset: once set it stays set, so a wait that starts after the callback still succeeds.
  UniqueHandle done{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  // Atomic because the test thread may read it while a callback could still run. The plain fields
  // are read after waiting for `done`.
  std::atomic<int> calls{0};
  int32_t code = 0;
  // Not 0, so a callback that never stored a result cannot look like success.
  int32_t result = -1;
  std::string path;
  DWORD thread = 0;
};

// Runs on the request's thread. It copies the path, since the completion record lives on that
// thread's stack and is gone after the return.
int32_t __stdcall Record(int32_t code, VollinkCompletion* completion) {
  Seen* seen = reinterpret_cast<Seen*>(static_cast<uintptr_t>(completion->userValue));
  seen->code = code;
  seen->result = completion->result;
  seen->path = completion->path;
  seen->thread = ::GetCurrentThreadId();
  // Every field is written before the event is set, so whoever waits for `done` sees them
  // complete.
  ++seen->calls;
  ::SetEvent(seen->done.get());
  return 0;
}

class VollinkExportsTest : public ::testing::Test {
 protected:
  void* Open() {
    int32_t status = -1;
    void* client = ICOpenInet(&status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(client, nullptr);
    return client;
  }
  void* Request(void* client, Seen& seen, const char* url = "http://host.example/") {
    // Starts at a value other than 0, so the check below proves that the call wrote the status.
    int32_t status = -1;
    // The callback gets the address of `seen` back as its user value, so `seen` must outlive the
    // request: close the client before it goes out of scope.
    void* request = ICGetFileRequest(&status, client, url, folder.path().c_str(), &Record,
                                     reinterpret_cast<uintptr_t>(&seen));
    EXPECT_EQ(status, 0);
    return request;
  }

  TempDir folder;
};

TEST_F(VollinkExportsTest, ConnectAndOpenAnswerTheConfiguredStatus) {
  const struct {
    const char* connect;
    const char* open;
    int32_t connectStatus;
    int32_t openStatus;
  } cases[] = {
      {nullptr, nullptr, 0, 0},
      {"12029", "5", 12029, 5},
      {"-7", "0", -7, 0},
      {"12x", "", 0, 0},  // not a number: as if unset
  };
  for (const auto& c : cases) {
    ScopedEnvironment connect("VOLLINK_CONNECT_STATUS", c.connect);
    ScopedEnvironment open("VOLLINK_OPEN_STATUS", c.open);
    EXPECT_EQ(ICConnect(0), c.connectStatus) << c.connect;
    int32_t status = -1;
    void* client = ICOpenInet(&status);
    EXPECT_EQ(status, c.openStatus) << c.open;
    EXPECT_EQ(client != nullptr, c.openStatus == 0) << c.open;
    // After a refused open the client is null, which no session matches, so closing it does
    // nothing.
    ICCloseInet(client);
  }
}

TEST_F(VollinkExportsTest, ACompletedRequestStoresAFileAndCallsBackFromItsOwnThread) {
  void* client = Open();
  Seen seen;
  void* request = Request(client, seen);
  ASSERT_EQ(ICInitiate(client, request, 0, 0), 0);
  ASSERT_EQ(::WaitForSingleObject(seen.done.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(seen.code, 1);
  EXPECT_EQ(seen.result, 0);
  EXPECT_NE(seen.thread, ::GetCurrentThreadId());
  // rfind from position 0 tests for a prefix: the stored file lies in the folder that was passed
  // in.
  EXPECT_EQ(seen.path.rfind(folder.path(), 0), 0u) << seen.path;
  EXPECT_NE(rlu::test::ReadFileText(seen.path).find("Vollink"), std::string::npos);
  // Cancelling what has finished is no error, and nothing is called again.
  EXPECT_EQ(ICCancel(client, request), 0);
  ICCloseInet(client);
  // Read after the close, which has waited for the thread, so no late callback could still raise
  // the count.
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(VollinkExportsTest, AFailingRequestReportsItsResultAndStoresNothing) {
  // 12007 differs from the default failure 12002, so the result must have come from the variable.
  ScopedEnvironment fail("VOLLINK_REQUEST", "fail:12007");
  void* client = Open();
  Seen seen;
  ASSERT_EQ(ICInitiate(client, Request(client, seen), 0, 0), 0);
  ASSERT_EQ(::WaitForSingleObject(seen.done.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(seen.result, 12007);
  // A configured failure skips storing the file, so the path in the record stays empty.
  EXPECT_EQ(seen.path, "");
  ICCloseInet(client);
  WIN32_FIND_DATAA found;
  // Stored files get their names from GetTempFileNameA, which ends them in .tmp.
  rlu::UniqueFindHandle search(::FindFirstFileA(folder.file("*.tmp").c_str(), &found));
  EXPECT_FALSE(search.valid());
}

TEST_F(VollinkExportsTest, PendingRequestsEndByCancelOrCloseWithoutACallback) {
  ScopedEnvironment never("VOLLINK_REQUEST", "never");
  // With true, the first request ends by the cancel and the second by the close; with false, the
  // close ends both.
  for (const bool cancel : {true, false}) {
    void* client = Open();
    Seen first;
    Seen second;
    void* request = Request(client, first);
    ASSERT_EQ(ICInitiate(client, request, 0, 0), 0);
    ASSERT_EQ(ICInitiate(client, Request(client, second), 0, 0), 0);
    // A timeout is the expected answer: after 50 ms the started request is still pending.
    EXPECT_EQ(::WaitForSingleObject(first.done.get(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
    const ULONGLONG start = ::GetTickCount64();
    if (cancel) {
      EXPECT_EQ(ICCancel(client, request), 0);
    }
    ICCloseInet(client);
    // Well under the 5000 ms stop deadline, so the threads ended because they were signalled and
    // not because the wait ran out.
    EXPECT_LT(::GetTickCount64() - start, 2000u) << cancel;
    EXPECT_EQ(first.calls + second.calls, 0) << cancel;
  }
}

TEST_F(VollinkExportsTest, BadArgumentsAndStaleHandlesAreRefused) {
  void* client = Open();
  Seen seen;
  void* request = Request(client, seen);
  int32_t status = 0;
  EXPECT_EQ(ICGetFileRequest(&status, client, nullptr, "C:\\", &Record, 0), nullptr);
  EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ICGetFileRequest(&status, client, "http://x/", "C:\\", nullptr, 0), nullptr);
  EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ICGetFileRequest(nullptr, client, "http://x/", "C:\\", &Record, 0), nullptr);
  // A valid address that is not a request of this client: it is compared with the known ones and
  // never followed.
  EXPECT_EQ(ICInitiate(client, &seen, 0, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ICInitiate(&seen, request, 0, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ICCancel(nullptr, request), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ICInitiate(client, request, 0, 0), 0);
  // Busy whatever the timing: the request keeps its thread handle after the thread ends, so it can
  // be started only once.
  EXPECT_EQ(ICInitiate(client, request, 0, 0), ERROR_BUSY);
  ASSERT_EQ(::WaitForSingleObject(seen.done.get(), 5000), WAIT_OBJECT_0);
  ICCloseInet(client);

  // The client is closed by now, so its old address is no longer among the live sessions and is
  // refused without being read.
  EXPECT_EQ(ICGetFileRequest(&status, client, "http://x/", "C:\\", &Record, 0), nullptr);
  EXPECT_EQ(status, ERROR_INVALID_HANDLE);
  EXPECT_EQ(ICCancel(client, request), ERROR_INVALID_HANDLE);
  ICCloseInet(client);
  ICCloseInet(nullptr);
  EXPECT_EQ(ICOpenInet(nullptr), nullptr);
}

}  // namespace
