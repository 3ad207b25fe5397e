// GetAgentVer: the version resource of the program the agent's class registration names.
#include <gtest/gtest.h>

#include <optional>

#include "ServiceManagerFixture.h"

namespace rlu::test {
namespace {

class AgentServerVersionTest : public ServiceManagerFixture {
 protected:
  // The key in which COM looks up the program of an out-of-process server, under the machine-wide
  // classes. A class id in braces takes 38 characters and a null, so 40 are enough.
  std::string ServerKey() const {
    wchar_t clsid[40];
    ::StringFromGUID2(agent_.agentClass, clsid, 40);
    return "Software\\Classes\\CLSID\\" + Narrow(Bstr(clsid).get()) + "\\LocalServer32";
  }
};

TEST_F(AgentServerVersionTest, TheRegisteredProgramsVersionOrWhyNot) {
  // The test needs an RLDAgent.exe beside its own module, with the version 12.0.3004.7 in its
  // resource.
  const std::string agent = ThisModuleFolder() + "RLDAgent.exe";
  const std::string plain = data_.file("plain.txt");
  ASSERT_TRUE(WriteFileText(plain, "no version here"));
  struct Case {
    std::optional<std::string> value;  // none: no registration
    HRESULT expected;
  };
  // The registered value is the path, with or without quotes around it. Arguments behind it, an
  // empty path and a file without a version all give 0x80043B00; a missing registration has its
  // own code, 0x80043AFF.
  const Case cases[] = {
      {"\"" + agent + "\"", S_OK},
      {agent, S_OK},
      {"\"" + agent + "\" /Embedding", static_cast<HRESULT>(0x80043B00)},
      {"\"\"", static_cast<HRESULT>(0x80043B00)},
      {plain, static_cast<HRESULT>(0x80043B00)},
      {std::nullopt, static_cast<HRESULT>(0x80043AFF)},
  };
  ComPtr<IServiceManager2> manager = Create();
  for (const Case& c : cases) {
    // Lives for one round, so that no registration is carried over into the next case.
    std::optional<ScratchKey> key;
    if (c.value) {
      key.emplace(HKEY_LOCAL_MACHINE, ServerKey());
      key->SetString(nullptr, *c.value);
    }
    // Starts as a pointer that is not null, so a failing call has to set it to null itself. Left
    // alone, it would be read and freed as a string below.
    BSTR version = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(manager->GetAgentVer(&version), c.expected) << c.value.value_or("(none)");
    const Bstr owned = Bstr::Attach(version);
    EXPECT_EQ(Narrow(version), c.expected == S_OK ? "12.0.3004.7" : "(null)");
  }
  EXPECT_EQ(manager->GetAgentVer(nullptr), E_POINTER);
}

}  // namespace
}  // namespace rlu::test
