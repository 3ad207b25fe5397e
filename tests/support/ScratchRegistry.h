// Registry keys written by a test and removed with everything below them when the test ends,
// and per-test flavor codes, so that test processes running side by side never share a key.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace rlu::test {

class ScratchKey {
 public:
  // Creates hive\path (and the keys above it); `view` is 0 or KEY_WOW64_32KEY.
  ScratchKey(HKEY hive, std::string path, REGSAM view = 0)
      : hive_(hive), path_(std::move(path)), view_(view) {
    const LONG result = ::RegCreateKeyExA(hive_, path_.c_str(), 0, nullptr, 0,
                                          KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr);
    EXPECT_EQ(result, ERROR_SUCCESS) << path_;
  }
  ~ScratchKey() { Remove(); }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  void Remove() {
    if (!key_) return;
    ::RegDeleteTreeA(key_, nullptr);
    ::RegCloseKey(key_);
    key_ = nullptr;
    ::RegDeleteKeyExA(hive_, path_.c_str(), view_, 0);
  }

  // A string value with its NUL, as every writer of these keys stores it.
  void SetString(const char* name, const std::string& value, DWORD type = REG_SZ) {
    SetRaw(name, type, value.c_str(), static_cast<DWORD>(value.size() + 1));
  }
  void SetDword(const char* name, DWORD value) { SetRaw(name, REG_DWORD, &value, sizeof(value)); }
  void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(::RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS)
        << path_ << " " << (name ? name : "(default)");
  }
  void DeleteValue(const char* name) { ::RegDeleteValueA(key_, name); }

  const std::string& path() const noexcept { return path_; }

 private:
  HKEY hive_;
  std::string path_;
  REGSAM view_;
  HKEY key_ = nullptr;
};

// A flavor code no other test (or test process) uses: made from the running test's name, the
// process and `index` (for tables of cases), short enough for the 31 characters a flavor has.
inline std::string UniqueFlavor(unsigned index = 0) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("none");
  char text[32];
  std::snprintf(text, sizeof(text), "t%08x%lx_%u",
                static_cast<unsigned>(std::hash<std::string>{}(name)),
                static_cast<unsigned long>(::GetCurrentProcessId()), index);
  return text;
}

// Software\Brenik\Ravenledge\<version>.0\<flavor>
inline std::string ProductKeyPath(std::uint32_t version, const std::string& flavor) {
  return "Software\\Brenik\\Ravenledge\\" + std::to_string(version) + ".0\\" + flavor;
}

}  // namespace rlu::test

namespace rlu::test {

// One value of a key that tests share (the common files tree): whatever was there is put back
// when the object goes, and a key created only for the test is removed again.
class SavedValue {
 public:
  SavedValue(HKEY hive, std::string path, std::string name)
      : hive_(hive), path_(std::move(path)), name_(std::move(name)) {
    DWORD disposition = 0;
    EXPECT_EQ(::RegCreateKeyExA(hive_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                &disposition),
              ERROR_SUCCESS)
        << path_;
    createdKey_ = disposition == REG_CREATED_NEW_KEY;
    DWORD size = 0;
    if (key_ &&
        ::RegQueryValueExA(key_, name_.c_str(), nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
      saved_.resize(size);
      hadValue_ =
          ::RegQueryValueExA(key_, name_.c_str(), nullptr, &type_,
                             reinterpret_cast<BYTE*>(saved_.data()), &size) == ERROR_SUCCESS;
      saved_.resize(size);
    }
  }
  ~SavedValue() {
    if (!key_) return;
    if (hadValue_) {
      ::RegSetValueExA(key_, name_.c_str(), 0, type_, reinterpret_cast<const BYTE*>(saved_.data()),
                       static_cast<DWORD>(saved_.size()));
    } else {
      ::RegDeleteValueA(key_, name_.c_str());
    }
    ::RegCloseKey(key_);
    // Fails, as it should, when anything else lives in the key by now.
    if (createdKey_) ::RegDeleteKeyA(hive_, path_.c_str());
  }
  SavedValue(const SavedValue&) = delete;
  SavedValue& operator=(const SavedValue&) = delete;

  void SetString(const std::string& value) {
    ASSERT_EQ(::RegSetValueExA(key_, name_.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }
  void SetDword(DWORD value) {
    ASSERT_EQ(::RegSetValueExA(key_, name_.c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&value), sizeof(value)),
              ERROR_SUCCESS);
  }
  void Delete() { ::RegDeleteValueA(key_, name_.c_str()); }

 private:
  HKEY hive_;
  std::string path_;
  std::string name_;
  HKEY key_ = nullptr;
  bool createdKey_ = false;
  bool hadValue_ = false;
  DWORD type_ = REG_NONE;
  std::string saved_;
};

}  // namespace rlu::test
