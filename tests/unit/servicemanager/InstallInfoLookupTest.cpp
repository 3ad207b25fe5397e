// The production install-info lookup: by ProgID, the running object first.
#include <gtest/gtest.h>
#include <windows.h>

#include <oleauto.h>

#include "RLDAgent_h.h"
#include "ServiceManagerFixture.h"
#include "com/ComObject.h"

namespace rlu::test {
namespace {

// Stands in for a running install-info object, so that the production lookup can be tested against
// real COM registration. The test takes one ProgID through three states: unknown, mapped to a
// class that nobody serves, and mapped to a class with an active object. Find must fail in the
// first two and reach this object in the third, where its fixed answer of 1 comes back through the
// InstallInfo wrapper.
class RunningInstallInfo final : public ComObject<RunningInstallInfo, IRLDInstallInfo> {
 public:
  STDMETHODIMP GetChannel(BSTR*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetProgID(BSTR*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP SetInstallPending(long) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ClearInstallPending() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP IsInstallPending(long* pending) noexcept override {
    *pending = 1;
    return S_OK;
  }
};

using InstallInfoLookupTest = ServiceManagerFixture;

TEST_F(InstallInfoLookupTest, FindsTheRunningObjectOfTheProgIdsClass) {
  InstallInfoLookup& lookup = ProductionInstallInfoLookup();
  const std::string progId = "RLDInstallInfo" + flavor_ + ".RLDInstallPending" + flavor_ + ".1";
  std::unique_ptr<InstallInfo> info;
  EXPECT_TRUE(FAILED(lookup.Find(progId.c_str(), &info)));
  EXPECT_FALSE(info);

  // A fresh class id has no registered server, so an object found later can come only from the
  // running object table.
  GUID clsid;
  ASSERT_EQ(::CoCreateGuid(&clsid), S_OK);
  // The text form takes 38 characters with its braces, plus the terminating null.
  wchar_t clsidText[40];
  ::StringFromGUID2(clsid, clsidText, 40);
  ScratchKey key(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + progId + "\\CLSID");
  key.SetString(nullptr, AnsiFromWide(clsidText, ::wcslen(clsidText)).str());
  // Known by name but neither running nor registered as a class: no object.
  EXPECT_TRUE(FAILED(lookup.Find(progId.c_str(), &info)));

  ComPtr<IRLDInstallInfo> running;
  using RunningBase = ComObject<RunningInstallInfo, IRLDInstallInfo>;
  ASSERT_EQ(RunningBase::CreateInstance(nullptr, __uuidof(IRLDInstallInfo), running.put_void()),
            S_OK);
  DWORD registration = 0;
  // A strong registration holds its own reference, so the object lives until it is revoked.
  ASSERT_EQ(::RegisterActiveObject(running.get(), clsid, ACTIVEOBJECT_STRONG, &registration), S_OK);
  EXPECT_EQ(lookup.Find(progId.c_str(), &info), S_OK);
  ASSERT_TRUE(info);
  // Starts at 0 so that the 1 must have come from the object.
  long pending = 0;
  EXPECT_EQ(info->IsInstallPending(&pending), S_OK);
  EXPECT_EQ(pending, 1);
  // Drops the lookup's result before the registration it was found through is revoked.
  info.reset();
  EXPECT_EQ(::RevokeActiveObject(registration, nullptr), S_OK);
}

}  // namespace
}  // namespace rlu::test
