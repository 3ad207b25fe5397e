// Answers a real message box as a user would, from a second thread: the box of the asking thread
// is found whatever its caption (so a wrong caption fails the test rather than leaving the box
// unanswered), read, and closed with a button. Whenever a step misses its deadline, WM_QUIT ends
// the box's modal loop, so the asking thread never waits longer than this.
//
//   auto answerer = std::async(std::launch::async, AnswerMessageBox, ::GetCurrentThreadId(), IDNO);
//   const int answer = ShowTheBox();
//   const SeenMessageBox seen = answerer.get();
//   DropLeftoverQuit();
#pragma once

#include <windows.h>

#include <string>

namespace rlu::test {

struct SeenMessageBox {
  std::string caption;
  std::string text;  // line breaks as the box shows them
  bool ok = false;
  bool yes = false;
  bool no = false;
  bool found = false;
  bool closed = false;
};

namespace message_box_detail {

inline bool WaitUntil(ULONGLONG deadline, auto done) {
  while (!done()) {
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(20);
  }
  return true;
}

inline HWND FindBoxOf(DWORD thread) {
  HWND box = nullptr;
  ::EnumThreadWindows(
      thread,
      [](HWND window, LPARAM found) -> BOOL {
        char name[16] = {};
        ::GetClassNameA(window, name, sizeof(name));
        // Visible only once its texts and buttons are in place.
        if (std::string(name) != "#32770" || !::IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&box));
  return box;
}

inline std::string BoxText(HWND box) {
  char text[1024] = {};
  // 0xFFFF is the message box's text control; fall back to the first static child.
  if (::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text)) > 0) return text;
  HWND child = nullptr;
  while ((child = ::FindWindowExA(box, child, "Static", nullptr)) != nullptr) {
    if (::GetWindowTextA(child, text, sizeof(text)) > 0) return text;
  }
  return {};
}

}  // namespace message_box_detail

inline SeenMessageBox AnswerMessageBox(DWORD askingThread, int button) {
  using namespace message_box_detail;
  SeenMessageBox seen;
  HWND box = nullptr;
  seen.found =
      WaitUntil(::GetTickCount64() + 10000, [&] { return (box = FindBoxOf(askingThread)); });
  if (seen.found) {
    char caption[1024] = {};
    ::GetWindowTextA(box, caption, sizeof(caption));
    seen.caption = caption;
    seen.text = BoxText(box);
    seen.ok = ::GetDlgItem(box, IDOK) != nullptr;
    seen.yes = ::GetDlgItem(box, IDYES) != nullptr;
    seen.no = ::GetDlgItem(box, IDNO) != nullptr;
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    seen.closed = WaitUntil(::GetTickCount64() + 5000, [&] { return !::IsWindow(box); });
  }
  if (!seen.closed) ::PostThreadMessageA(askingThread, WM_QUIT, 0, 0);
  return seen;
}

// A box ended by WM_QUIT posts it again; it must not end the next box of the test.
inline void DropLeftoverQuit() {
  MSG quit;
  ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace rlu::test
