// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_SIGNAL_GUARD_POSIX_H_
#define MD2CONV_DOCUMENTS_SIGNAL_GUARD_POSIX_H_

// How the safe replace on POSIX systems (file_replace_posix.cpp) keeps a
// signal from leaving a temporary file behind or cutting its last steps
// apart. Not part of the core's interface.

#include <signal.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <mutex>

namespace md2conv::posix {

// Holds back every signal while it lives, so that the steps between naming
// the temporary file and renaming it over the old one are not cut apart: a
// signal that comes meanwhile is handled after them.
class SignalsHeld {
 public:
  SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld();

 private:
  sigset_t before_;
};

// The signals that end a process by default and that a handler may catch.
inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// Between Watch and Stop (or its end), a signal that would end the process
// first removes the named temporary file, then ends the process as it would
// have. Signals the process ignores or handles itself are left as they are.
// One such file at a time: writes that need one wait for each other.
class RemoveOnSignal {
 public:
  RemoveOnSignal() : lock_(mutex_, std::defer_lock) {}
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  ~RemoveOnSignal() { Stop(); }

  // To be called with signals held, right after `path` was created.
  void Watch(const std::filesystem::path& path);

  // The file is gone or has become the target: a signal no longer touches it.
  void Stop();

 private:
  static inline std::mutex mutex_;
  std::unique_lock<std::mutex> lock_;
  bool installed_[std::size(kEndingSignals)] = {};
};

}  // namespace md2conv::posix

#endif  // MD2CONV_DOCUMENTS_SIGNAL_GUARD_POSIX_H_
