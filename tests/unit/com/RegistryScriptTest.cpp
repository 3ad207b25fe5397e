/*
 * Runs registry scripts in register and unregister mode and reads back what they left in the
 * registry. The fixture makes a uniquely named key and passes it to the script runner as the HKCR
 * root, so a script's keys land below it instead of in the real class registrations. Most tests
 * share one sample script and look at the result through the fixture's helpers, while the last one
 * feeds in broken scripts and expects no key from them.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "com/Handles.h"
#include "com/RegistryScript.h"

namespace rlu {
namespace {

// Scripts run against a scratch key of their own under HKCU, removed afterwards.
class RegistryScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    name_ = "Software\\" + test::UniqueObjectName("regscript");
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, root_.put(), nullptr),
              ERROR_SUCCESS);
    roots_ = {{"HKCR", root_.get()}};
  }
  void TearDown() override {
    root_.reset();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, name_.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, name_.c_str());
  }

  // The replacement values hold characters that mean something in a script: a quote in MODULE,
  // braces in CLSID. They must go in as plain text, after the script's own quotes and braces have
  // been recognised.
  HRESULT run(const std::string& script, ScriptMode mode) {
    return RunRegistryScript(script, mode, {{"MODULE", L"C:\\Dir\\It's.dll"}, {"CLSID", L"{1-2}"}},
                             roots_);
  }
  // Any failure to open counts as absent, not just a missing key.
  bool exists(const char* path) {
    UniqueRegKey key;
    return ::RegOpenKeyExA(root_.get(), path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  }
  // A null value name reads the key's default value. A value of another type, or one too long for
  // the buffer, also comes back as "<missing>".
  std::string text(const char* path, const char* value) {
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    if (::RegGetValueA(root_.get(), path, value, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
      return "<missing>";
    }
    return buffer;
  }

  std::string name_;
  UniqueRegKey root_;
  ScriptRoots roots_;
};

// A doubled quote stands for one quote inside a string. CLSID is a plain key name, while %CLSID%
// is replaced, in key names as well as in values.
constexpr const char* kScript = R"(
HKCR
{
  Sample.Class.1 = s 'Sample ''quoted'' Class'
  {
    CLSID = s '%CLSID%'
  }
  NoRemove CLSID
  {
    ForceRemove %CLSID% = s 'Sample Class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'both'
      }
      Empty
    }
  }
}
)";

TEST_F(RegistryScriptTest, RegistersKeysValuesAndReplacements) {
  ASSERT_EQ(run(kScript, ScriptMode::Register), S_OK);
  EXPECT_EQ(text("Sample.Class.1", nullptr), "Sample 'quoted' Class");
  EXPECT_EQ(text("Sample.Class.1\\CLSID", nullptr), "{1-2}");
  EXPECT_EQ(text("CLSID\\{1-2}", nullptr), "Sample Class");
  EXPECT_EQ(text("CLSID\\{1-2}\\InprocServer32", nullptr), "C:\\Dir\\It's.dll");
  EXPECT_EQ(text("CLSID\\{1-2}\\InprocServer32", "ThreadingModel"), "both");
  EXPECT_TRUE(exists("CLSID\\{1-2}\\Empty"));
}

// Stale lies below the key marked ForceRemove, so registering has to delete that whole key before
// writing it anew; merely opening the existing key would leave Stale behind.
TEST_F(RegistryScriptTest, ForceRemoveReplacesWhatWasThere) {
  UniqueRegKey stale;
  ASSERT_EQ(::RegCreateKeyExA(root_.get(), "CLSID\\{1-2}\\Stale", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, stale.put(), nullptr),
            ERROR_SUCCESS);
  stale.reset();
  ASSERT_EQ(run(kScript, ScriptMode::Register), S_OK);
  EXPECT_FALSE(exists("CLSID\\{1-2}\\Stale"));
}

// CLSID is marked NoRemove: it stays, but unregistering still goes down into it and removes {1-2}.
// The sibling {other}, which the script does not name, must survive.
TEST_F(RegistryScriptTest, UnregisterKeepsNoRemoveKeysAndTheirOtherChildren) {
  UniqueRegKey other;
  ASSERT_EQ(::RegCreateKeyExA(root_.get(), "CLSID\\{other}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              other.put(), nullptr),
            ERROR_SUCCESS);
  other.reset();
  ASSERT_EQ(run(kScript, ScriptMode::Register), S_OK);
  ASSERT_EQ(run(kScript, ScriptMode::Unregister), S_OK);
  EXPECT_FALSE(exists("Sample.Class.1"));
  EXPECT_FALSE(exists("CLSID\\{1-2}"));
  EXPECT_TRUE(exists("CLSID"));
  EXPECT_TRUE(exists("CLSID\\{other}"));
  // Unregistering what is not there is no error.
  EXPECT_EQ(run(kScript, ScriptMode::Unregister), S_OK);
}

// The whole script must be checked before the first write. In the second one, A and its value are
// complete before the missing brace shows, yet A must not exist.
TEST_F(RegistryScriptTest, MalformedScriptsWriteNothing) {
  for (const char* script : {
           "HKCR { A = s 'unterminated }",
           "HKCR { A = s 'x' ",
           "HKCR { A = d '1' }",
           "HKCR { A = s '%UNKNOWN%' }",
           "HKXX { A }",
           "HKCR { val V = s 'x' }",
           "HKCR { A { val = s 'x' } }",
       }) {
    EXPECT_EQ(run(script, ScriptMode::Register), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << script;
    EXPECT_FALSE(exists("A")) << script;
  }
}

}  // namespace
}  // namespace rlu
