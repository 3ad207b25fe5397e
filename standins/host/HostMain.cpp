// rlw.exe stand-in: one instance of the host application, a top-level "KestrelFrame" window that
// answers the update system's two messages as its command line says.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "com/AnsiText.h"
#include "com/ModulePath.h"

namespace {

constexpr char kHostClass[] = "KestrelFrame";
constexpr UINT kAskVersion = WM_USER + 161;  // 0x4A1
constexpr UINT kAskToClose = WM_USER + 190;  // 0x4BE
constexpr UINT kBadArguments = 2;
constexpr UINT kDeadlineExit = 0x7D;

rlw::HostOptions g_options;
LRESULT g_version = 0;

// The major part of this program's own file version: what the instance answers when asked.
LRESULT OwnMajorVersion() {
  const std::wstring path = rlu::ThisModulePathW();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return 0;
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
      !::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) {
    return 0;
  }
  return HIWORD(fixed->dwFileVersionMS);
}

// One line per message, opened each time so a test reads what has arrived at any moment.
void Log(UINT message) {
  if (g_options.log.empty()) return;
  FILE* file = std::fopen(g_options.log.c_str(), "ab");
  if (!file) return;
  std::fprintf(file, "0x%X\n", message);
  std::fclose(file);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // What others send: the application's own range, and a plain close.
  if (message >= WM_USER || message == WM_CLOSE) Log(message);
  switch (message) {
    case kAskVersion:
      return g_version;
    case kAskToClose:
      if (g_options.onClose == rlw::OnClose::Exit) {
        ::DestroyWindow(window);
      } else if (g_options.onClose == rlw::OnClose::Hang) {
        // Busy for good, as a stuck instance is; the deadline still ends the process.
        for (;;) ::Sleep(INFINITE);
      }
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

DWORD WINAPI EndAtDeadline(void*) {
  ::Sleep(g_options.deadlineMs);
  ::ExitProcess(kDeadlineExit);
}

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!list) return arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(rlu::AnsiFromWide(list[i], ::wcslen(list[i])).str());
  }
  ::LocalFree(list);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!rlw::ParseHostOptions(Arguments(), &g_options)) return kBadArguments;
  g_version = OwnMajorVersion();
  // Nothing outlives its test: a deadline ends the process whatever it is doing.
  HANDLE deadline = ::CreateThread(nullptr, 0, EndAtDeadline, nullptr, 0, nullptr);
  if (!deadline) return 1;
  ::CloseHandle(deadline);

  WNDCLASSA frame = {};
  frame.lpfnWndProc = HostWindowProc;
  frame.hInstance = instance;
  frame.lpszClassName = kHostClass;
  if (!::RegisterClassA(&frame)) return 1;
  const DWORD style = WS_OVERLAPPEDWINDOW | (g_options.visible ? WS_VISIBLE : 0);
  HWND window = ::CreateWindowA(kHostClass, g_options.title.c_str(), style, 0, 0, 200, 100, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}
