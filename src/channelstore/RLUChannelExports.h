// The functions exported by the channel store library, RLUChannel.dll. The library itself
// defines them; the service manager reaches them only through ChannelStore (ChannelStore.h).
// Every result is 0 for success; a missing key or section answers kChannelNotFound.
#pragma once

#ifdef RLUCHANNEL_BUILD
#define RLUCHANNEL_API extern "C" __declspec(dllexport)
#else
#define RLUCHANNEL_API extern "C" __declspec(dllimport)
#endif

// Size of the buffer CHANNEL_Time_t_ToINIStr writes into.
#define RLUCHANNEL_TIME_TEXT_SIZE 272

RLUCHANNEL_API void CHANNEL_Initialize(void);
RLUCHANNEL_API void CHANNEL_Clean(void);
RLUCHANNEL_API void SetUseWindowsProfileFunctions(int use);
RLUCHANNEL_API int CHANNEL_GetPrivateProfileString(const char* section, const char* key,
                                                   const char* defaultValue, char* buffer,
                                                   unsigned int size, const char* file);
RLUCHANNEL_API int CHANNEL_WritePrivateProfileString(const char* section, const char* key,
                                                     const char* value, const char* file);
RLUCHANNEL_API int CHANNEL_GetInfo(const char* file, int number, char* buffer, unsigned int size);
RLUCHANNEL_API int CHANNEL_SetInfo(const char* file, int number, const char* value);
RLUCHANNEL_API int CHANNEL_GetChannelAttribute(const char* file, const char* channel, int number,
                                               char* buffer, unsigned int size);
RLUCHANNEL_API int CHANNEL_SetChannelAttribute(const char* file, const char* channel, int number,
                                               const char* value);
RLUCHANNEL_API int CHANNEL_IsDownloadShared(const char* file, const char* channel, char* buffer,
                                            unsigned int size);
RLUCHANNEL_API void CHANNEL_Time_t_ToINIStr(char* buffer, long long time);
RLUCHANNEL_API int CHANNEL_Bool_String(const char* text);
