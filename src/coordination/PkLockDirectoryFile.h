// How a directory lock opens, checks and removes its lock file. The lock lives in folders that
// several users share (a shared download folder), so the file is never reached through a link,
// must be the one in the folder that was asked for, and is made so that every user of the machine
// can take it over once it is stale.
#pragma once

#include <windows.h>

#include "com/Handles.h"

namespace rlu::lockfile {

struct Opened {
  UniqueFileHandle file;
  // True when this open made the file, so the caller writes its text.
  bool created = false;
  // Why nothing was opened (file is empty):
  //   ERROR_SHARING_VIOLATION a holder has it open;
  //   ERROR_ACCESS_DENIED     a stale file that grants this user no right to open it;
  //   ERROR_CANT_ACCESS_FILE  a link, a file with several names or one outside the folder;
  //   anything else           what Windows answered (a missing folder, for instance).
  DWORD error = ERROR_SUCCESS;
};

// Opens the lock file at `path` (a folder, a backslash, then `fileName`) without sharing, creating
// it when missing. A stale file that this user may not write is held with the rights it does
// grant: the lock is the exclusive handle, not the right to write.
Opened OpenExclusive(const char* path, const char* fileName);

// True when another handle holds the file without sharing. A file that cannot be opened for
// another reason (rights, a directory of that name) is not held by anyone we can see.
bool IsHeld(const char* path);

// Removes the file when `file` closes, through the handle, whatever now has its old path. False
// when the handle lacks the right to delete (the file then stays behind, stale).
bool DeleteOnClose(HANDLE file);

}  // namespace rlu::lockfile
