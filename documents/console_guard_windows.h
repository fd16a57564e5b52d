// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_CONSOLE_GUARD_WINDOWS_H_
#define MD2CONV_DOCUMENTS_CONSOLE_GUARD_WINDOWS_H_

// How the file writes on Windows (file_io_windows.cpp) keep Ctrl+C,
// Ctrl+Break and the closing of the console from leaving a temporary file
// behind or cutting a write in place apart: the Windows counterpart of
// signal_guard_posix.h. A process ended so ends with STATUS_CONTROL_C_EXIT.
// Not part of the core's interface.

#include <filesystem>
#include <mutex>

namespace md2conv::windows {

// Between Watch and Stop (or its end), Ctrl+C, Ctrl+Break and the closing
// of the console first remove the temporary file named in Watch, then end
// the process. One such file at a time: writes that need one wait for each
// other. The file must be open with FILE_SHARE_DELETE, so that it can go
// while it is open.
class RemoveOnConsoleEvent {
 public:
  RemoveOnConsoleEvent() : lock_(Mutex(), std::defer_lock) {}
  RemoveOnConsoleEvent(const RemoveOnConsoleEvent&) = delete;
  RemoveOnConsoleEvent& operator=(const RemoveOnConsoleEvent&) = delete;
  ~RemoveOnConsoleEvent() { Stop(); }

  // To be called right after `path` was created.
  void Watch(const std::filesystem::path& path);

  // The file is gone or has become the target: an event no longer touches it.
  void Stop();

 private:
  static std::mutex& Mutex();
  std::unique_lock<std::mutex> lock_;
};

// While it lives, Ctrl+C, Ctrl+Break and the closing of the console wait;
// once it goes, one that came ends the process. For a write in place, which
// must not be cut apart.
class ConsoleEventsHeld {
 public:
  ConsoleEventsHeld();
  ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
  ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;
  ~ConsoleEventsHeld();

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace md2conv::windows

#endif  // MD2CONV_DOCUMENTS_CONSOLE_GUARD_WINDOWS_H_
