// The functions exported by the channel store library, RLUChannel.dll. The library itself
// defines them; the service manager reaches them only through ChannelStore (ChannelStore.h).
#pragma once

#ifdef RLUCHANNEL_BUILD
#define RLUCHANNEL_API extern "C" __declspec(dllexport)
#else
#define RLUCHANNEL_API extern "C" __declspec(dllimport)
#endif

// Results of the CHANNEL_* functions (CHANNEL_IsDownloadShared answers 1 or 0 instead).
enum RLUChannelResult : int {
  kChannelOk = 0,
  // The channel file is missing or cannot be read; a read still copies its default.
  kChannelFileError = 2,
  // The value did not fit: the buffer holds as much of it as fits, NUL-terminated.
  kChannelBufferTooSmall = 3,
  // A null pointer, an empty name, a name with "]", "=", CR, LF or surrounding white space, a
  // value with CR or LF, or a section name the store keeps for itself.
  kChannelInvalidArgument = 4,
  // A path, name or value longer than the store accepts; nothing is cut and stored.
  kChannelTooLong = 5,
  // The new file could not be written or could not replace the old one, which is unchanged.
  kChannelWriteFailed = 6,
  // Another writer held the file for longer than the store waits, or a transaction outlived
  // its time limit (CHANNEL_BeginUpdate).
  kChannelBusy = 7,
  // Out of memory, or a system object the store needs could not be made.
  kChannelInternalError = 8,
  // A transaction ended with a commit after an inner level of it had given up; nothing was
  // written.
  kChannelAborted = 9,
  // No such key or section; the default was copied. Callers read it as "no value recorded".
  kChannelNotFound = 12,
};

// Longest section or key name and longest value the store accepts, in bytes without the NUL.
#define RLUCHANNEL_MAX_NAME_LENGTH 255
#define RLUCHANNEL_MAX_VALUE_LENGTH 4095
// Size of the buffer CHANNEL_Time_t_ToINIStr writes into.
#define RLUCHANNEL_TIME_TEXT_SIZE 272

RLUCHANNEL_API void CHANNEL_Initialize(void);
RLUCHANNEL_API void CHANNEL_Clean(void);
RLUCHANNEL_API void SetUseWindowsProfileFunctions(int use);
RLUCHANNEL_API int CHANNEL_GetPrivateProfileString(const char* section, const char* key,
                                                   const char* defaultValue, char* buffer,
                                                   unsigned int size, const char* file);
// A null value deletes the key.
RLUCHANNEL_API int CHANNEL_WritePrivateProfileString(const char* section, const char* key,
                                                     const char* value, const char* file);
// Information numbers and channel attributes that were never set read as 0 with "".
RLUCHANNEL_API int CHANNEL_GetInfo(const char* file, int number, char* buffer, unsigned int size);
RLUCHANNEL_API int CHANNEL_SetInfo(const char* file, int number, const char* value);
RLUCHANNEL_API int CHANNEL_GetChannelAttribute(const char* file, const char* channel, int number,
                                               char* buffer, unsigned int size);
RLUCHANNEL_API int CHANNEL_SetChannelAttribute(const char* file, const char* channel, int number,
                                               const char* value);
RLUCHANNEL_API int CHANNEL_IsDownloadShared(const char* file, const char* channel, char* buffer,
                                            unsigned int size);
// A transaction on one file: from CHANNEL_BeginUpdate until CHANNEL_EndUpdate the calling
// thread holds the file's writer lock, its reads and writes of the file go to one copy in
// memory, and the end replaces the file once (a `commit` of 0 leaves the file as it was). Other
// threads and processes see the file as it was until the end; other writers wait for it.
// Transactions nest; only the outermost end writes. A transaction held longer than five
// seconds gives the lock up: its further calls and its end answer kChannelBusy and nothing of
// it is written. Older libraries lack both functions.
RLUCHANNEL_API int CHANNEL_BeginUpdate(const char* file);
RLUCHANNEL_API int CHANNEL_EndUpdate(const char* file, int commit);
RLUCHANNEL_API void CHANNEL_Time_t_ToINIStr(char* buffer, long long time);
RLUCHANNEL_API int CHANNEL_Bool_String(const char* text);
