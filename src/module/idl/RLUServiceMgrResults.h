// The result codes of RLUServiceMgr.dll that clients test for, besides the standard ones
// (S_OK, S_FALSE, E_FAIL, E_OUTOFMEMORY, ...). Their values are fixed for good.
//
// One list for every reader: C and C++ clients include this header (it needs nothing but
// <windows.h>); the interface header generated from RLUServiceMgr.idl includes it; and the IDL
// compiles the same text into the type library as the enum RLUServiceMgrResult, so a client of
// the registered library finds the codes by name.
//
// Besides these, UpdateNow answers 0x80040000 combined (bitwise or) with the internet check's
// status, and GetAgentStatus 0x80040000 combined with the result of reading the agent's status.
#ifndef RLUSERVICEMGR_RESULTS_H
#define RLUSERVICEMGR_RESULTS_H

#ifndef __WIDL__
#include <windows.h>
#endif

// The type library's entry carries an identifier and a help string; C and C++ see no attributes.
// clang-format off
#ifdef __WIDL__
#define RLU_RESULT_ATTRIBUTES [uuid(5B0C9D3E-7A41-4F6B-9E12-C8D4A7F30E61), \
                               helpstring("Brenik ServiceMgr result codes")]
#else
#define RLU_RESULT_ATTRIBUTES
#endif
// clang-format on

typedef RLU_RESULT_ATTRIBUTES enum RLUServiceMgrResult {
  // UpdateNow, ResetChannel: an update runs (update mode 1), or after update state 5 the agent
  // did not become idle within the wait.
  RLU_E_REFUSED_UPDATING = (HRESULT)0x8004F100,
  // UpdateNow, ResetChannel: the agent is busy (update state 3).
  RLU_E_REFUSED_BUSY = (HRESULT)0x8004F101,
  // UpdateNow, ResetChannel: the running update was cancelled, but the agent did not become idle
  // within the wait.
  RLU_E_CANCELLED_NOT_IDLE = (HRESULT)0x8004F102,
  // Every command to the agent: another service manager held the update lock for 5000 ms.
  RLU_E_MUTEX_NOT_ACQUIRED = (HRESULT)0x8004F103,
  // Edition, GetSharedDownloadDir: the channel file could not be read.
  RLU_E_STORE_READ_FAILED = (HRESULT)0x800400E8,
  // GetAgentVer: the update agent's registration cannot be read.
  RLU_E_AGENT_NOT_REGISTERED = (HRESULT)0x80043AFF,
  // GetAgentVer: the update agent's program has no version information.
  RLU_E_AGENT_NO_VERSION_INFO = (HRESULT)0x80043B00,
  // GetAgentVer: the update agent's version information cannot be read.
  RLU_E_AGENT_VERSION_UNREADABLE = (HRESULT)0x80043B01,
  // ChannelDownloadDir: the channel has no download folder. The value is
  // HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND).
  RLU_E_NO_CHANNEL_DOWNLOAD_DIR = (HRESULT)0x80070003
} RLUServiceMgrResult;

#undef RLU_RESULT_ATTRIBUTES

#endif
