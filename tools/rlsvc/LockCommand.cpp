/*
 * Looks up the channel, takes the service manager's lock on it and keeps the thread waiting until
 * Ctrl+C or the end of the time, then unlocks. FindChannel supplies the spelling of the name that
 * the folder, the lock and the messages use. The order matters: folder check, Ctrl+C handler,
 * lock, wait, unlock.
 */
#include "LockCommand.h"

#include <cstdio>

#include "ChannelCommands.h"
#include "CtrlC.h"
#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"

namespace rlsvc {
namespace {

bool FolderExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int HoldChannelLock(const OpenProduct& product, const Output& output, const std::string& channel,
                    unsigned long holdSeconds) {
  std::string listed;
  if (const int code = FindChannel(product, output, channel, &listed, nullptr); code != kExitOk) {
    return code;
  }
  IServiceManager* manager = product.manager.get();
  // The lock is taken in the download folder in use, shared or local.
  rlu::Bstr base;
  VARIANT_BOOL shared = VARIANT_FALSE;
  manager->GetSharedDownloadDir(base.put(), &shared);
  const std::string folder = rlu::AnsiFromBstr(base.get()).str() + listed + "\\";
  // Checked before locking, because a lock number of 0 is reported below as another holder's lock,
  // which would mislead when there is just no folder.
  if (!FolderExists(folder)) {
    return output.Fail(kExitFailed,
                       listed + " has no download folder to lock: " + folder + " does not exist");
  }
  // In place before the lock is taken, so that Ctrl+C cannot end the process between locking and
  // unlocking. The event stays set once signalled: a press during LockChannel makes the wait below
  // return at once.
  const CtrlCSignal ctrlC;
  long number = 0;
  manager->LockChannel(rlu::BstrFromAnsi(listed).get(), &number);
  if (number == 0) {
    return output.Fail(kExitBusy, "cannot lock " + folder + ": another holder has it");
  }
  if (output.json()) {
    output.Write({{"channel", Utf8(listed)},
                  {"folder", Utf8(folder)},
                  {"lock", number},
                  {"seconds", holdSeconds}});
  } else {
    Print("%s locked (%s) for %lu s; Ctrl+C releases it\n", listed.c_str(), folder.c_str(),
          holdSeconds);
  }
  const HANDLE pressed = ctrlC.event();
  if (pressed) {
    ::WaitForSingleObject(pressed, holdSeconds * 1000);
  } else {
    ::Sleep(holdSeconds * 1000);
  }
  manager->UnlockChannel(number);
  output.Text("%s released\n", listed.c_str());
  return kExitOk;
}

}  // namespace rlsvc
