// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/console_guard_windows.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace md2conv::windows {
namespace {

// What a console event does while a write needs it: nothing of ours, remove
// the temporary file and end, or wait for the write and then end.
enum Guard : int { kNone, kRemove, kHold };

std::atomic<int> g_guard = kNone;
// The temporary file to remove, for the handler below, which runs on a
// thread of its own.
wchar_t g_temporary_name[32768];
// Set once a write held in place is whole, for a handler that waits for it.
HANDLE g_released = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  switch (g_guard.load()) {
    case kRemove:
      ::DeleteFileW(g_temporary_name);
      ::ExitProcess(STATUS_CONTROL_C_EXIT);
    case kHold:
      // The system gives a closing console a few seconds: a write in place
      // of magic data ends well within them.
      ::WaitForSingleObject(g_released, INFINITE);
      ::ExitProcess(STATUS_CONTROL_C_EXIT);
    default:
      return FALSE;  // the process's own handling, or the system's
  }
}

std::mutex& GuardMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::mutex& RemoveOnConsoleEvent::Mutex() { return GuardMutex(); }

void RemoveOnConsoleEvent::Watch(const std::filesystem::path& path) {
  const std::wstring name = std::filesystem::absolute(path).wstring();
  if (name.size() >= std::size(g_temporary_name)) return;
  lock_.lock();
  name.copy(g_temporary_name, name.size());
  g_temporary_name[name.size()] = L'\0';
  g_guard = kRemove;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RemoveOnConsoleEvent::Stop() {
  if (!lock_.owns_lock()) return;
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  g_guard = kNone;
  lock_.unlock();
}

ConsoleEventsHeld::ConsoleEventsHeld() : lock_(GuardMutex()) {
  if (g_released == nullptr) g_released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(g_released);
  g_guard = kHold;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

ConsoleEventsHeld::~ConsoleEventsHeld() {
  // A handler that waits ends the process now; without one, the guard goes.
  ::SetEvent(g_released);
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  g_guard = kNone;
}

}  // namespace md2conv::windows
