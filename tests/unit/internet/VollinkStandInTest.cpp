// The check over the real Vollink.dll stand-in beside this program: the whole road of a probe,
// with files really stored and deleted and threads really waited for.
#include <gtest/gtest.h>

#include <windows.h>

#include "FakeInternetClient.h"
#include "FakeServices.h"
#include "TempDir.h"
#include "com/Handles.h"
#include "servicemanager/internet/InternetCheck.h"

namespace rlu::test {
namespace {

// An environment variable of this process for the time of one test.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const std::string& value) : name_(name) {
    ::SetEnvironmentVariableA(name, value.c_str());
  }
  ~EnvironmentValue() { ::SetEnvironmentVariableA(name_, nullptr); }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  const char* name_;
};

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
    temp.path = store.path();
  }

  long Run(DWORD waitMs = 5000) {
    InternetCheck check(
        InternetCheckDependencies{&LoadVollinkBesideThisModule, &prompt, &temp, waitMs});
    return check.Run(host);
  }
  std::string Log() const { return ReadFileText(logs.file("vollink.log")); }

  TempDir store;
  TempDir logs;
  EnvironmentValue logSetting{"VOLLINK_LOG", logs.file("vollink.log")};
  FakePrompt prompt;
  FakeTempFolder temp;
  FakeHost host;
};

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

TEST_F(VollinkStandInTest, RequestsThatNeverCompleteAreCancelledAndStopped) {
  EnvironmentValue never("VOLLINK_REQUEST", "never");
  EXPECT_EQ(Run(50), 0);
  const std::string log = Log();
  for (const char* url : {"http://probe.example/", "https://secure.example/"}) {
    EXPECT_NE(log.find(std::string("cancel ") + url + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("stopped ") + url + "\r\n"), std::string::npos) << log;
  }
  EXPECT_NE(log.find("close\r\n"), std::string::npos) << log;
}

TEST_F(VollinkStandInTest, FailedConnectIsAskedAboutAndFailedRequestsLeaveNothing) {
  EnvironmentValue connect("VOLLINK_CONNECT_STATUS", "4711");
  EnvironmentValue fail("VOLLINK_REQUEST", "fail:12002");
  EXPECT_EQ(Run(), 4711);
  ASSERT_EQ(prompt.questions.size(), 1u);
  EXPECT_NE(prompt.questions[0].find("[Error code 4711]"), std::string::npos);

  prompt.answer = IDYES;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.connectedCalls, 0);
  EXPECT_NE(Log().find("complete http://probe.example/ 12002 \r\n"), std::string::npos) << Log();
  EXPECT_TRUE(FolderIsEmpty(store.path()));
}

}  // namespace
}  // namespace rlu::test
