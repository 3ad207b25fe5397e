// A numbered set of directory locks owned by one user: numbers 1 to 127, handed out in rotation,
// 0 meaning none. Destroying the list unlocks everything it holds. One thread at a time.
#pragma once

#include <windows.h>

#include "RLUServiceMgrApi.h"

class PkLockDirectory;

class RLUSERVICEMGR_API PkLockDirectoryList {
 public:
  PkLockDirectoryList();
  virtual ~PkLockDirectoryList();
  PkLockDirectoryList(const PkLockDirectoryList&) = delete;
  PkLockDirectoryList& operator=(const PkLockDirectoryList&) = delete;

  // Takes over a lock the caller has locked and answers its number. 0 for a null lock, or when
  // no number is free (the caller keeps the lock then). A lock already held keeps its number.
  int Add(PkLockDirectory* lock);
  // Locks the directory and answers the lock's number; 0 when it cannot be locked or no number is
  // free.
  int Add(const char* directory);
  // Unlocks and forgets the lock with that number; other numbers change nothing.
  void Remove(int lockNo);

  int GetDeleteAfterUnlock();
  // Given to the locks that Add(directory) creates from then on; answers the flag now in force.
  int SetDeleteAfterUnlock(int deleteAfterUnlock);

 private:
  static const int kLockSlots = 128;

  int GetNextFreeLockNo();

  int lastLockNo_;
  PkLockDirectory* locks_[kLockSlots];
  int deleteAfterUnlock_;
};
