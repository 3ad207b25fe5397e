// The channel store as the service manager sees it: the per-channel settings kept in the channel
// file by RLUChannel.dll. Each operation is one CHANNEL_* function of that library; results are
// the library's own (0 for success, kNotFound for a missing key or section).
#pragma once

namespace rlu {

class ChannelStore {
 public:
  // Answer of a read whose key or section is not recorded; callers read it as "no value".
  static constexpr int kNotFound = 12;
  // Size of the buffer timeToText writes into.
  static constexpr unsigned kTimeTextSize = 272;
  // The time text that means "never".
  static constexpr const char* kNeverText = "2000_01_01_01_01_01";

  virtual ~ChannelStore() = default;

  // CHANNEL_Initialize / CHANNEL_Clean: paired, and they nest.
  virtual void initialize() = 0;
  virtual void clean() = 0;
  // SetUseWindowsProfileFunctions: 1 while a missing channel file is created, 0 after.
  virtual void setUseWindowsProfileFunctions(int use) = 0;

  // CHANNEL_GetPrivateProfileString / CHANNEL_WritePrivateProfileString; a null value deletes.
  virtual int getString(const char* section, const char* key, const char* defaultValue,
                        char* buffer, unsigned size, const char* file) = 0;
  virtual int writeString(const char* section, const char* key, const char* value,
                          const char* file) = 0;

  // CHANNEL_GetInfo / CHANNEL_SetInfo: numbered values of the channel file as a whole.
  virtual int getInfo(const char* file, int number, char* buffer, unsigned size) = 0;
  virtual int setInfo(const char* file, int number, const char* value) = 0;

  // CHANNEL_GetChannelAttribute / CHANNEL_SetChannelAttribute: numbered values of one channel.
  virtual int getChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                                  unsigned size) = 0;
  virtual int setChannelAttribute(const char* file, const char* channel, int number,
                                  const char* value) = 0;

  // CHANNEL_IsDownloadShared: 1 when the download folder is shared (a given buffer receives it).
  virtual int isDownloadShared(const char* file, const char* channel, char* buffer,
                               unsigned size) = 0;

  // CHANNEL_BeginUpdate / CHANNEL_EndUpdate, which older libraries lack: between them the
  // calling thread holds the file, its calls go to one copy in memory, and the end writes the
  // file once (or, without `commit`, not at all). 0 when begun (or ended); kNoTransactions
  // when the store has none, and then every call goes to the file by itself.
  static constexpr int kNoTransactions = -1;
  virtual int beginUpdate(const char* /*file*/) { return kNoTransactions; }
  virtual int endUpdate(const char* /*file*/, int /*commit*/) { return kNoTransactions; }
  // How long the store lets one transaction hold the file before it gives the lock to other
  // writers and the transaction's later calls answer busy; a holder keeps its parts well inside.
  static constexpr unsigned kDefaultTransactionLimitMs = 5000;
  virtual unsigned transactionLimitMs() { return kDefaultTransactionLimitMs; }

  // CHANNEL_Time_t_ToINIStr: the store's text for a time, into kTimeTextSize bytes.
  virtual void timeToText(char* buffer, long long time) = 0;
  // CHANNEL_Bool_String: a stored boolean read back.
  virtual bool boolString(const char* text) = 0;
};

// The production store: RLUChannel.dll, loaded by full path from the folder of this module.
// Shared by the whole process; when the library cannot be loaded every call fails (non-zero).
ChannelStore& ProductionChannelStore();

}  // namespace rlu
