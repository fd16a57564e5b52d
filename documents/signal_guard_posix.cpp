// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/signal_guard_posix.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

namespace md2conv::posix {
namespace {

// The temporary file a signal must remove, for the handler below.
char g_temporary_name[PATH_MAX];
volatile std::sig_atomic_t g_temporary_named = 0;

extern "C" void RemoveTemporaryFileAndEnd(int signal) {
  if (g_temporary_named != 0) ::unlink(g_temporary_name);
  // The handler was for one time only (SA_RESETHAND): the signal now ends
  // the process as it would have without the handler.
  ::raise(signal);
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void RemoveOnSignal::Watch(const std::filesystem::path& path) {
  const std::string name = std::filesystem::absolute(path).string();
  if (name.size() >= sizeof g_temporary_name) return;
  lock_.lock();
  std::memcpy(g_temporary_name, name.c_str(), name.size() + 1);
  // The name is complete before a handler may read it.
  std::atomic_signal_fence(std::memory_order_release);
  g_temporary_named = 1;
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFileAndEnd;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  ::sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction before {};
    if (::sigaction(kEndingSignals[i], nullptr, &before) != 0 || before.sa_handler != SIG_DFL ||
        (before.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    if (::sigaction(kEndingSignals[i], &action, nullptr) == 0) installed_[i] = true;
  }
}

void RemoveOnSignal::Stop() {
  if (!lock_.owns_lock()) return;
  const SignalsHeld held;
  g_temporary_named = 0;
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (installed_[i]) ::sigaction(kEndingSignals[i], &by_default, nullptr);
    installed_[i] = false;
  }
  lock_.unlock();
}

}  // namespace md2conv::posix
