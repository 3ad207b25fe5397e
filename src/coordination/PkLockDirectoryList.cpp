/*
 * Keeps lock objects in a table indexed by their number, and both Add overloads draw that number
 * from one rotating search. Add(directory) creates, configures and locks an object itself, while
 * Add(lock) stores one made by the caller. Remove and the destructor end a lock by deleting its
 * object, so a pointer handed over must come from new and must not be deleted elsewhere.
 */
#include "coordination/PkLockDirectoryList.h"

#include <new>

#include "coordination/PkLockDirectory.h"

PkLockDirectoryList::PkLockDirectoryList() : lastLockNo_(0), locks_{}, deleteAfterUnlock_(0) {}

PkLockDirectoryList::~PkLockDirectoryList() {
  for (PkLockDirectory*& lock : locks_) {
    delete lock;
    lock = nullptr;
  }
}

int PkLockDirectoryList::GetNextFreeLockNo() {
  for (int tries = 0; tries < kLockSlots; ++tries) {
    // After 127 comes 1, so slot 0 stays empty. With 1 and 2 handed out and 1 removed, the next
    // number is still 3, which keeps a number just given up from being reused at once.
    lastLockNo_ = lastLockNo_ >= kLockSlots - 1 ? 1 : lastLockNo_ + 1;
    if (locks_[lastLockNo_] == nullptr) return lastLockNo_;
  }
  lastLockNo_ = 0;
  return 0;
}

int PkLockDirectoryList::Add(PkLockDirectory* lock) {
  // Any number answered here would be another lock's, and its owner would later remove that.
  if (lock == nullptr) return 0;
  // Stored twice, the lock would be destroyed twice.
  for (int lockNo = 1; lockNo < kLockSlots; ++lockNo) {
    if (locks_[lockNo] == lock) return lockNo;
  }
  const int lockNo = GetNextFreeLockNo();
  if (lockNo != 0) locks_[lockNo] = lock;
  return lockNo;
}

int PkLockDirectoryList::Add(const char* directory) {
  const int lockNo = GetNextFreeLockNo();
  if (lockNo == 0) return 0;
  PkLockDirectory* lock = new (std::nothrow) PkLockDirectory;
  if (lock == nullptr) return 0;
  // Stored before locking, so that a failed LockDirectory can be undone through Remove, which
  // deletes the object and frees the slot.
  locks_[lockNo] = lock;
  lock->SetDeleteAfterUnlock(deleteAfterUnlock_);
  if (lock->LockDirectory(directory)) return lockNo;
  Remove(lockNo);
  return 0;
}

void PkLockDirectoryList::Remove(int lockNo) {
  if (lockNo < 1 || lockNo >= kLockSlots) return;
  delete locks_[lockNo];
  locks_[lockNo] = nullptr;
}

int PkLockDirectoryList::GetDeleteAfterUnlock() { return deleteAfterUnlock_; }

int PkLockDirectoryList::SetDeleteAfterUnlock(int deleteAfterUnlock) {
  deleteAfterUnlock_ = deleteAfterUnlock;
  return deleteAfterUnlock_;
}
