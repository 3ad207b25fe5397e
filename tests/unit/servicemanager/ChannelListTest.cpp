// The channel list of a large installation over the real channel store: every position from the
// first to the last names its channel, and a position past either end names none.
#include <gtest/gtest.h>

#include <string>

#include "ServiceManagerFixture.h"

namespace rlu::test {
namespace {

class ChannelListTest : public ServiceManagerFixture {};

TEST_F(ChannelListTest, ChannelNameByIndexAtBothEndsAndPastThemOfALargeList) {
  // Past 1,000 the list's keys have four digits.
  constexpr long kChannels = 1500;
  std::string services;
  for (long i = 0; i < kChannels; ++i) {
    services += "<SERVICE NAME=\"C" + std::to_string(i) + "\" TARGET=\"t\"/>";
  }
  WriteGuide(services);
  ChannelStore& real = ProductionChannelStore();
  ComPtr<IServiceManager2> manager;
  ASSERT_EQ(CServiceManager::CreateWithDependencies(DependenciesWith(real), nullptr,
                                                    IID_IServiceManager2, manager.put_void()),
            S_OK);
  const Bstr flavor = BstrFromAnsi(flavor_);
  const Bstr app = BstrFromAnsi(kAppPath);
  ASSERT_EQ(manager->Initialize(kVersion, flavor.get(), app.get()), S_OK);

  struct Case {
    long index;
    HRESULT result;
    const wchar_t* name;
  };
  const Case cases[] = {{0, S_OK, L"C0"},       {999, S_OK, L"C999"},
                        {1000, S_OK, L"C1000"}, {kChannels - 1, S_OK, L"C1499"},
                        {kChannels, E_FAIL, nullptr}, {-1, E_FAIL, nullptr}};
  for (const Case& c : cases) {
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(manager->GetChannelNameByIndex(c.index, &name), c.result) << c.index;
    if (c.name) {
      EXPECT_EQ(std::wstring(name ? name : L"(null)"), c.name) << c.index;
    } else {
      EXPECT_EQ(name, nullptr) << c.index;
    }
    ::SysFreeString(name);
  }
}

}  // namespace
}  // namespace rlu::test
