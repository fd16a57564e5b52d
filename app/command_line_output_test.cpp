// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv.exe's --help, --version and wrong usage on Windows: started as
// Explorer, a shortcut or cmd start a window program, with no standard
// streams, it shows the text in a message box and ends with its exit status
// once the box is closed; started with its output redirected, it writes there
// and shows no box.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "documents/code_page.h"
#include "md2conv_version.h"
#include "testing/run_program.h"
#include "testing/windows_dialogs.h"

namespace {

using md2conv::testing::ClassName;
using md2conv::testing::DialogOf;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string Narrow(const std::wstring& text) { return md2conv::ToUtf8(text); }

std::wstring WindowText(HWND window) {
  wchar_t text[4096] = {};
  ::GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return text;
}

struct MessageBoxSeen {
  bool shown = false;
  std::string title;
  std::string text;
  int exit_status = -1;
};

// Starts md2conv.exe with `arguments` and no standard streams, reads the
// message box it shows, presses its button and waits for the program's end.
MessageBoxSeen RunWithoutStreams(const std::string& arguments) {
  MessageBoxSeen seen;
  std::wstring command = L"\"" + Wide(MD2CONV_WINDOW_PROGRAM) + L"\" " + Wide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // all three handles null
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start md2conv.exe, error " << ::GetLastError();
    return seen;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "md2conv.exe " << arguments << " did not end within 30 s";
      ::TerminateProcess(process.hProcess, 99);
      break;
    }
    HWND box = DialogOf(process.dwProcessId);
    if (!box || seen.shown) continue;
    ::Sleep(200);  // let the box finish drawing its controls
    seen.shown = true;
    seen.title = Narrow(WindowText(box));
    HWND button = nullptr;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      const std::wstring kind = ClassName(child);
      if (kind == L"Static" && !WindowText(child).empty()) {
        seen.text = Narrow(WindowText(child));
      } else if (kind == L"Button" && !button) {
        button = child;
      }
    }
    if (button) ::PostMessageW(button, BM_CLICK, 0, 0);
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  seen.exit_status = static_cast<int>(status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return seen;
}

struct Case {
  const char* arguments;
  const char* first_line;  // of the text shown
  bool error;
  int exit_status;
};

const Case kCases[] = {
    {"--help", "Usage: md2conv [OPTIONS] [FILE]", false, 0},
    {"--version", "md2conv " MD2CONV_VERSION, false, 0},
    {"--frobnicate", "md2conv: unknown option --frobnicate", true, 2},
    {"-platform", "md2conv: -platform needs a value", true, 2},
    {"one.md2 two.md2", "md2conv: one FILE at most", true, 2},
};

std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

TEST(CommandLineOutput, WithoutStreamsAMessageBoxShowsIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const MessageBoxSeen seen = RunWithoutStreams(c.arguments);
    ASSERT_TRUE(seen.shown) << "no message box";
    EXPECT_EQ(seen.title, "md2conv");
    EXPECT_EQ(FirstLine(seen.text), c.first_line);
    EXPECT_EQ(seen.exit_status, c.exit_status);
  }
}

TEST(CommandLineOutput, WithStreamsTheTextGoesThere) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    std::vector<std::string> command = {MD2CONV_WINDOW_PROGRAM};
    std::string arguments = c.arguments;
    for (std::size_t at = 0; at <= arguments.size();) {
      const std::size_t blank = std::min(arguments.find(' ', at), arguments.size());
      command.push_back(arguments.substr(at, blank - at));
      at = blank + 1;
    }
    const md2conv::testing::ProgramResult result = md2conv::testing::RunProgram(command, ".", "");
    // Whole lines; Qt may write a warning of its own to standard error first.
    const std::string line = std::string(c.first_line) + "\n";
    const auto without_returns = [](std::string text) {  // written in text mode: "\r\n"
      text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
      return text;
    };
    const std::string meant = without_returns(c.error ? result.err : result.out);
    const std::string other = without_returns(c.error ? result.out : result.err);
    EXPECT_TRUE(meant.rfind(line, 0) == 0 || meant.find("\n" + line) != std::string::npos) << meant;
    EXPECT_EQ(other.find(c.first_line), std::string::npos) << other;
    EXPECT_EQ(result.exit_status, c.exit_status);
  }
}

}  // namespace
