// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows a window program gets standard streams only when whoever
// starts it hands them over (a redirection, a pipe); started from Explorer,
// a shortcut or cmd, it has none, and what it writes goes nowhere.

#include <windows.h>

#include <cstdio>

#include "app/command_line.h"
#include "app/command_line_output.h"

namespace md2conv {
namespace {

bool HasStream(DWORD which) {
  const HANDLE stream = ::GetStdHandle(which);
  return stream != nullptr && stream != INVALID_HANDLE_VALUE &&
         ::GetFileType(stream) != FILE_TYPE_UNKNOWN;
}

}  // namespace

int ShowCommandLineText(const QString& text, bool usage_error) {
  if (HasStream(usage_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)) {
    return PrintText(usage_error ? stderr : stdout, text);
  }
  const QString shown = text.trimmed();
  ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(shown.utf16()), L"md2conv",
                MB_OK | (usage_error ? MB_ICONERROR : MB_ICONINFORMATION));
  return 0;
}

}  // namespace md2conv
