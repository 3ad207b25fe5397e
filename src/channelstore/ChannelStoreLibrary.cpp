// The production channel store: calls into RLUChannel.dll, which sits beside this module.
#include <cstdlib>
#include <cstring>

#include "channelstore/ChannelStore.h"
#include "channelstore/RLUChannelExports.h"
#include "com/LibraryBinder.h"
#include "com/ModulePath.h"

namespace rlu {
namespace {

// Answer of every call when the library or one of its functions is missing.
constexpr int kUnavailable = -1;

// The library's results reach callers untranslated, so the interface's own constants must equal
// the library's numbers; a mismatch stops the build here.
static_assert(kChannelNotFound == ChannelStore::kNotFound);
static_assert(kUnavailable == ChannelStore::kNoTransactions);
// The time function is given no buffer size, so callers can rely only on this constant to make
// their buffer large enough.
static_assert(RLUCHANNEL_TIME_TEXT_SIZE == ChannelStore::kTimeTextSize);

// The constructor looks up each function once, and each override then tests its own pointer and
// passes arguments and result through unchanged. One missing function therefore disables only its
// own operation, except for the two transaction functions, which are used together or not at all.
class ChannelStoreLibrary final : public ChannelStore {
 public:
  // Without our own folder the bare name would go through the search path: no library then.
  ChannelStoreLibrary() : library_(LibraryBeside(ThisModuleFolderW())) {
    library_.Bind(initialize_);
    library_.Bind(clean_);
    library_.Bind(useProfile_);
    library_.Bind(getString_);
    library_.Bind(writeString_);
    library_.Bind(getInfo_);
    library_.Bind(setInfo_);
    library_.Bind(getAttribute_);
    library_.Bind(setAttribute_);
    library_.Bind(isShared_);
    library_.Bind(timeToText_);
    library_.Bind(boolString_);
    // Optional: a library without them works call by call.
    library_.Bind(beginUpdate_);
    library_.Bind(endUpdate_);
  }

  // There is no result to report a missing function with, so the call is silently skipped; later
  // reads and writes report their own failure.
  void initialize() override {
    if (initialize_) initialize_();
  }
  void clean() override {
    if (clean_) clean_();
  }
  void setUseWindowsProfileFunctions(int use) override {
    if (useProfile_) useProfile_(use);
  }
  int getString(const char* section, const char* key, const char* defaultValue, char* buffer,
                unsigned size, const char* file) override {
    // The default value is not copied on this path: the caller gets an empty text and -1.
    if (!getString_) return clearAndFail(buffer, size);
    return getString_(section, key, defaultValue, buffer, size, file);
  }
  int writeString(const char* section, const char* key, const char* value,
                  const char* file) override {
    // Being negative, -1 cannot be mistaken for a library result, and HResultFromStoreResult turns
    // it into E_FAIL.
    return writeString_ ? writeString_(section, key, value, file) : kUnavailable;
  }
  int getInfo(const char* file, int number, char* buffer, unsigned size) override {
    if (!getInfo_) return clearAndFail(buffer, size);
    return getInfo_(file, number, buffer, size);
  }
  int setInfo(const char* file, int number, const char* value) override {
    return setInfo_ ? setInfo_(file, number, value) : kUnavailable;
  }
  int getChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                          unsigned size) override {
    if (!getAttribute_) return clearAndFail(buffer, size);
    return getAttribute_(file, channel, number, buffer, size);
  }
  int setChannelAttribute(const char* file, const char* channel, int number,
                          const char* value) override {
    return setAttribute_ ? setAttribute_(file, channel, number, value) : kUnavailable;
  }
  int isDownloadShared(const char* file, const char* channel, char* buffer,
                       unsigned size) override {
    // The answer is yes or no rather than a result code, so a missing function reads as "not
    // shared"; -1 would pass for true in a plain test.
    return isShared_ ? isShared_(file, channel, buffer, size) : 0;
  }
  int beginUpdate(const char* file) override {
    // Both pointers are tested because a begin without an end would hold the writer lock with no
    // call to release it. ChannelStoreTransaction stays closed on this answer, and its calls go to
    // the file singly.
    return beginUpdate_ && endUpdate_ ? beginUpdate_(file) : kNoTransactions;
  }
  int endUpdate(const char* file, int commit) override {
    return beginUpdate_ && endUpdate_ ? endUpdate_(file, commit) : kNoTransactions;
  }
  // The library reads its limit from the environment of the process; so do we.
  unsigned transactionLimitMs() override {
    char text[16] = {};
    const DWORD length =
        ::GetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", text, sizeof(text));
    // Windows returns 0 for an unset variable and, when the buffer is too small, the size needed
    // including the NUL. A text of 16 characters gives 17, and the buffer cannot be used.
    if (length == 0 || length >= sizeof(text)) return kDefaultTransactionLimitMs;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The whole text must be a number above zero: "250" gives 250, while "250ms" and "0" give
    // 5000.
    return *end == '\0' && value > 0 && value <= 0xFFFFFFFFul ? static_cast<unsigned>(value)
                                                             : kDefaultTransactionLimitMs;
  }
  void timeToText(char* buffer, long long time) override {
    if (timeToText_) {
      timeToText_(buffer, time);
    } else if (buffer) {
      // An empty text stands in for the failure this void method cannot return.
      buffer[0] = '\0';
    }
  }
  bool boolString(const char* text) override { return boolString_ && boolString_(text) != 0; }

 private:
  // The folder must already end in its separator, since the file name is appended directly.
  static std::wstring LibraryBeside(const std::wstring& folder) {
    return folder.empty() ? std::wstring() : folder + L"RLUChannel.dll";
  }
  // Clearing keeps a caller that ignores the result from reading uninitialised memory; a null or
  // zero-sized buffer is left alone.
  static int clearAndFail(char* buffer, unsigned size) {
    if (buffer && size) buffer[0] = '\0';
    return kUnavailable;
  }

  LibraryBinder library_;
  RLU_LIBRARY_EXPORT(CHANNEL_Initialize) initialize_;
  RLU_LIBRARY_EXPORT(CHANNEL_Clean) clean_;
  RLU_LIBRARY_EXPORT(SetUseWindowsProfileFunctions) useProfile_;
  RLU_LIBRARY_EXPORT(CHANNEL_GetPrivateProfileString) getString_;
  RLU_LIBRARY_EXPORT(CHANNEL_WritePrivateProfileString) writeString_;
  RLU_LIBRARY_EXPORT(CHANNEL_GetInfo) getInfo_;
  RLU_LIBRARY_EXPORT(CHANNEL_SetInfo) setInfo_;
  RLU_LIBRARY_EXPORT(CHANNEL_GetChannelAttribute) getAttribute_;
  RLU_LIBRARY_EXPORT(CHANNEL_SetChannelAttribute) setAttribute_;
  RLU_LIBRARY_EXPORT(CHANNEL_IsDownloadShared) isShared_;
  RLU_LIBRARY_EXPORT(CHANNEL_Time_t_ToINIStr) timeToText_;
  RLU_LIBRARY_EXPORT(CHANNEL_Bool_String) boolString_;
  RLU_LIBRARY_EXPORT(CHANNEL_BeginUpdate) beginUpdate_;
  RLU_LIBRARY_EXPORT(CHANNEL_EndUpdate) endUpdate_;
};

}  // namespace

ChannelStore& ProductionChannelStore() {
  // Loaded once per process and kept until the process ends.
  static ChannelStoreLibrary* store = new ChannelStoreLibrary();
  // The object is never deleted, so code running during process exit can still call it. A failed
  // load is kept too and is not tried again.
  return *store;
}

}  // namespace rlu
