// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_WINDOWS_DIALOGS_H_
#define MD2CONV_TESTING_WINDOWS_DIALOGS_H_

// Finding the dialogs another process shows on Windows, for the tests and
// test tools that answer them as a user would. Header only.

#include <windows.h>

#include <iterator>
#include <string>

namespace md2conv::testing {

// The window class of `window` ("#32770" for a dialog, "Button", "Static").
inline std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return name;
}

// The visible dialog of the process `process`, if it shows one; nullptr
// otherwise.
inline HWND DialogOf(DWORD process) {
  struct Search {
    DWORD process;
    HWND found;
  } search{process, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != s->process || !::IsWindowVisible(window) || ClassName(window) != L"#32770")
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOWS_DIALOGS_H_
