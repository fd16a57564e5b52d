// SPDX-License-Identifier: GPL-3.0-or-later
// Goes through the pages of an installer or uninstaller as a user would and
// prints what each page shows, for check_installer.sh: one line a page with
// its title, the text of its forward button and, where the page has them,
// the folder it proposes and its check boxes ("[x] Run md2conv"). A message
// box on the way is printed as "message: TEXT" and answered with its first
// button. On the last page every check box is cleared before the button is
// pressed, so nothing is started.
// Usage: installer_pages PROGRAM [ARGUMENTS...]
// Exit status: that of PROGRAM, or 3 when it does not end within a minute.
//
// Usage: installer_pages --wait-for-window TITLE
// Waits until a window titled TITLE is shown (for a test that needs the
// window program running); exit status 0, or 3 after a minute without.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "documents/code_page.h"
#include "testing/windows_dialogs.h"

namespace {

using md2conv::testing::ClassName;
using md2conv::testing::DialogOf;

// The control ids of the installer's dialogs.
constexpr int kForwardButton = 1;  // "Next >", "Install", "Finish"
constexpr int kPagePlace = 1018;   // where the pages go: only the installer's window has it
constexpr int kHeaderTitle = 1037;
constexpr int kFolderField = 1019;

std::string Utf8(const std::wstring& wide) { return md2conv::ToUtf8(wide); }

std::wstring Text(HWND window) {
  wchar_t text[1024] = {};
  ::SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  return text;
}

// The text of a button without its mnemonic marks ("&Run" is "Run").
std::string Label(HWND window) {
  std::wstring text = Text(window);
  std::wstring label;
  for (wchar_t c : text) {
    if (c != L'&') label.push_back(c);
  }
  return Utf8(label);
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM context) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

// The current page: the dialog's visible inner dialog; none in a message box.
HWND PageOf(HWND dialog) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (ClassName(child) == L"#32770" && ::IsWindowVisible(child)) return child;
  }
  return nullptr;
}

bool IsCheckBox(HWND window) {
  const LONG type = ::GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
  return ClassName(window) == L"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
}

// The page's title: the header's on an inner page; on a welcome or finish
// page, which has no header, its first line of text.
std::string Title(HWND dialog, HWND page) {
  HWND header = ::GetDlgItem(dialog, kHeaderTitle);
  if (header && ::IsWindowVisible(header) && !Text(header).empty()) return Utf8(Text(header));
  for (HWND child : Children(page)) {
    if (ClassName(child) == L"Static" && ::IsWindowVisible(child) && !Text(child).empty())
      return Utf8(Text(child));
  }
  return "(no title)";
}

void Describe(HWND dialog, HWND page, bool last) {
  std::string line = Title(dialog, page) + " | " + Label(::GetDlgItem(dialog, kForwardButton));
  if (HWND folder = ::GetDlgItem(page, kFolderField); folder && ::IsWindowVisible(folder))
    line += " | folder " + Utf8(Text(folder));
  for (HWND child : Children(page)) {
    if (!IsCheckBox(child) || !::IsWindowVisible(child)) continue;
    const bool checked = ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
    line += std::string(" | [") + (checked ? "x" : " ") + "] " + Label(child);
    if (last && checked) ::SendMessageW(child, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += L' ';
    const std::wstring arg = argv[i];
    // The installer's own options (/S, /D=..., _?=...) are never quoted.
    const bool quote = i == 1 && arg.find(L' ') != std::wstring::npos;
    line += quote ? L"\"" + arg + L"\"" : arg;
  }
  return line;
}

int WaitForWindow(const std::wstring& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    HWND window = ::FindWindowW(nullptr, title.c_str());
    if (window && ::IsWindowVisible(window)) return 0;
    ::Sleep(100);
  }
  std::fprintf(stderr, "installer_pages: no window \"%s\" within a minute\n", Utf8(title).c_str());
  return 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: installer_pages PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  if (argc == 3 && std::wstring(argv[1]) == L"--wait-for-window") return WaitForWindow(argv[2]);
  std::wstring command = CommandLine(argc, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "installer_pages: cannot start the program (error %lu)\n",
                 ::GetLastError());
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  HWND last_page = nullptr;
  while (::WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "installer_pages: the program did not end within a minute\n");
      ::TerminateProcess(process.hProcess, 3);
      return 3;
    }
    HWND dialog = DialogOf(process.dwProcessId);
    if (!dialog) continue;
    HWND forward = ::GetDlgItem(dialog, kForwardButton);
    if (!::GetDlgItem(dialog, kPagePlace)) {  // a message box
      std::string text;
      HWND first_button = nullptr;
      for (HWND child : Children(dialog)) {
        if (ClassName(child) == L"Static" && !Text(child).empty()) text = Utf8(Text(child));
        if (ClassName(child) == L"Button" && !first_button) first_button = child;
      }
      std::printf("message: %s\n", text.c_str());
      std::fflush(stdout);
      if (first_button) ::PostMessageW(first_button, BM_CLICK, 0, 0);
      ::Sleep(500);
      continue;
    }
    // A page is answered once it is shown and its button can be pressed; a
    // progress page moves on by itself.
    HWND page = PageOf(dialog);
    if (!page || page == last_page || !forward || !::IsWindowEnabled(forward)) continue;
    ::Sleep(300);  // let the page finish drawing its controls
    if (PageOf(dialog) != page) continue;
    const bool last = Label(forward) == "Finish" || Label(forward) == "Close";
    Describe(dialog, page, last);
    last_page = page;
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kForwardButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(forward));
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
