// What a test under Wine does to its files from the Linux side: links that Windows calls cannot
// make here and the immutable flag, which binds even root. Wine starts a Linux program without a
// process handle to wait on, so each command writes its exit status to a file that is awaited.
#pragma once

#include <windows.h>

#include <string>

#include "TempDir.h"

namespace rlu::test {

using Folder = TempDir;

class LinuxSide {
 public:
  // False when this is not Wine (no Linux side).
  bool available() const noexcept { return unixName_ != nullptr; }

  // The Linux path of a Windows path; empty when there is none.
  std::string UnixPath(const std::string& path) const {
    if (!available()) return std::string();
    wchar_t wide[MAX_PATH];
    if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0) return {};
    char* name = unixName_(wide);
    if (name == nullptr) return std::string();
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
  }

  // Runs a shell command on the Linux side; true when it ran and exited with 0 in time.
  bool Run(const std::string& command) {
    if (!available()) return false;
    const std::string status = work_.file("status" + std::to_string(++runs_));
    const std::string unixStatus = UnixPath(status);
    if (unixStatus.empty()) return false;
    // Written under another name and renamed, so the file is never seen half written.
    std::string commandLine = "/bin/sh -c \"PATH=/usr/sbin:/usr/bin:/sbin:/bin; " + command +
                              "; echo $? >" + Quoted(unixStatus + ".part") + " && mv " +
                              Quoted(unixStatus + ".part") + " " + Quoted(unixStatus) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info)) {
      return false;
    }
    if (info.hThread) ::CloseHandle(info.hThread);
    if (info.hProcess) ::CloseHandle(info.hProcess);
    // Nothing to wait on but the status file: polled briefly, with a deadline.
    const ULONGLONG deadline = ::GetTickCount64() + kDeadlineMs;
    while (::GetFileAttributesA(status.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (::GetTickCount64() >= deadline) return false;
      ::Sleep(kPollMs);
    }
    return ReadFileText(status).rfind("0", 0) == 0;
  }

  bool Symlink(const std::string& target, const std::string& link) {
    return Run("ln -s " + Quoted(UnixPath(target)) + " " + Quoted(UnixPath(link)));
  }
  // Removes a name, never what a link points to (Windows' delete follows a Linux link).
  bool Remove(const std::string& path) { return Run("rm -f " + Quoted(UnixPath(path))); }

  // The immutable flag on a file while the object lives (where this machine allows it).
  class Immutable {
   public:
    Immutable(LinuxSide& side, const std::string& path)
        : side_(side), path_(path), set_(side.Run("chattr +i " + Quoted(side.UnixPath(path)))) {}
    ~Immutable() {
      if (set_) side_.Run("chattr -i " + Quoted(side_.UnixPath(path_)));
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

   private:
    LinuxSide& side_;
    std::string path_;
    bool set_;
  };

 private:
  using UnixName = char*(CDECL*)(const wchar_t*);
  static constexpr DWORD kDeadlineMs = 30000;
  static constexpr DWORD kPollMs = 5;

  static std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  UnixName unixName_ = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  TempDir work_;
  unsigned runs_ = 0;
};

}  // namespace rlu::test
