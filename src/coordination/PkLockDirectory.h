// A directory lock shared by every process on the machine: the lock file ".RLLock.lck" in the
// directory, held open without sharing while the lock lasts. Results are 1 and 0. One thread at
// a time per object.
#pragma once

#include <windows.h>

#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API PkLockDirectory {
 public:
  PkLockDirectory();
  // Unlocks, then frees the path.
  virtual ~PkLockDirectory();
  PkLockDirectory(const PkLockDirectory&) = delete;
  PkLockDirectory& operator=(const PkLockDirectory&) = delete;

  // 1 when the lock file path was set. 0, leaving no path, for a null or empty directory or one
  // whose lock file path would not fit MAX_PATH; 0, changing nothing, while this object is locked.
  int SetLockDirectory(const char* directory);
  int LockDirectory(const char* directory);
  // 1 when the lock was taken; 0 when anyone (this object included) holds it or the file cannot
  // be opened. A stale file left by another user is taken over with whatever rights it grants.
  // After a 0, GetLastError says why: ERROR_SHARING_VIOLATION when the lock is held,
  // ERROR_ACCESS_DENIED for a stale file that grants this user no right to open it,
  // ERROR_CANT_ACCESS_FILE for a lock file that is a link, has several names or lies outside the
  // directory (never followed), else what Windows answered (a missing directory, for instance).
  int LockDirectory();
  // Always 0. With delete after unlock the file held is removed, through its handle.
  int UnlockDirectory();
  // 1 while some holder has the directory locked; a lock file nobody holds open is stale, and so
  // is one that this user may not open at all.
  int IsLocked();

  int GetDeleteAfterUnlock();
  // The flag now in force.
  int SetDeleteAfterUnlock(int deleteAfterUnlock);

 private:
  static const char* const LockFileName;
  static const char* const LockFileMessage;
  static const char* const LockFileAttrib;

  void FreePath();

  char* lockFilePath_;
  int locked_;
  HANDLE fileHandle_;
  int deleteAfterUnlock_;
};
