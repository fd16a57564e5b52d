// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/run_program.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

namespace md2conv::testing {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // Asks for the length first, then converts into a buffer of that size. The byte count is passed
  // explicitly, so no terminating zero is counted. An empty string has to return earlier because
  // MultiByteToWideChar rejects a length of 0.
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// Quotes one argument so that the C runtime of the program splits it back
// out of the command line unchanged.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  // Backslashes alone need none: they are special only before a quote.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      // Doubled backslashes plus one that escapes the quote itself: one backslash before a quote
      // becomes three.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(*it);
  }
  quoted.push_back(L'"');
  return quoted;
}

// A pipe whose parent end is not inherited by the program.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  explicit Pipe(bool parent_writes) {
    // Both ends are created inheritable, then the flag is taken off the parent's end.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(parent_writes ? write : read, HANDLE_FLAG_INHERIT, 0);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    Close(read);
    Close(write);
  }
  // Resets the caller's handle, so the destructor skips an end that was closed early.
  static void Close(HANDLE& handle) {
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }
};

void ReadAll(HANDLE from, std::string& into) {
  char buffer[1 << 14];
  DWORD got = 0;
  // ReadFile fails once the last write end is closed and the pipe is drained, which is the normal
  // way out.
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
    into.append(buffer, got);
}

// Reads what the program `process` writes into `from` until it has ended and
// the pipe holds nothing more. The end of the pipe is not waited for: a
// process the program starts can hold the program's standard streams long
// after the program has ended. Under Wine the first program of a session
// that makes a window starts the desktop's process (explorer.exe) with the
// program's standard error, and that process lasts as long as any other in
// the session, the test's own among them: a read to the pipe's end would
// wait for ever.
void ReadUntilEnd(HANDLE from, HANDLE process, std::string& into) {
  char buffer[1 << 14];
  for (;;) {
    // Whatever the program wrote is in the pipe by the time it has ended.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    DWORD available = 0;
    if (!::PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr)) {
      ReadAll(from, into);  // every writer has closed it: the rest, if any
      return;
    }
    if (available == 0) {
      if (ended) return;
      ::WaitForSingleObject(process, 5);
      continue;
    }
    DWORD got = 0;
    if (!::ReadFile(from, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) ||
        got == 0) {
      return;
    }
    into.append(buffer, got);
  }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& command,
                         const std::filesystem::path& working_folder, std::string_view input) {
  std::wstring command_line;
  for (const std::string& word : command) {
    if (!command_line.empty()) command_line += L' ';
    command_line += Quoted(Wide(word));
  }

  Pipe to_child(true), from_out(false), from_err(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = to_child.read;
  startup.hStdOutput = from_out.write;
  startup.hStdError = from_err.write;
  PROCESS_INFORMATION process{};
  const std::wstring folder = working_folder.wstring();
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + command.front() + ": CreateProcessW failed, error " +
                             std::to_string(::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  Pipe::Close(to_child.read);
  Pipe::Close(from_out.write);
  Pipe::Close(from_err.write);

  // Input and the two outputs flow at once, so that no full pipe stops the program.
  ProgramResult result;
  std::thread writer([&] {
    std::string_view left = input;
    DWORD written = 0;
    while (!left.empty() &&
           ::WriteFile(to_child.write, left.data(),
                       static_cast<DWORD>(std::min<std::size_t>(left.size(), 1 << 16)), &written,
                       nullptr)) {
      left.remove_prefix(written);
    }
    Pipe::Close(to_child.write);
  });
  std::thread err_reader([&] { ReadUntilEnd(from_err.read, process.hProcess, result.err); });
  ReadUntilEnd(from_out.read, process.hProcess, result.out);
  err_reader.join();
  writer.join();

  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  if (::GetExitCodeProcess(process.hProcess, &exit_code)) {
    result.exit_status = static_cast<int>(exit_code);
  }
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace md2conv::testing

namespace md2conv::testing {

// The reader threads keep a reference to this object, so it must stay in place until Wait has
// joined them.
struct ProgramWithOpenInput::State {
  Pipe to_child{true}, from_out{false}, from_err{false};
  PROCESS_INFORMATION process{};
  std::thread out_reader, err_reader;
  ProgramResult result;
  bool waited = false;
};

namespace {

// The test process takes no Ctrl+C of its own: the events it sends are for
// the program it started.
BOOL WINAPI IgnoreConsoleEvent(DWORD) { return TRUE; }

// A console of the test process's own, which the programs it starts share,
// for Interrupt. (Under Wine a process started without a terminal has none.)
// Made before any pipe of a program, so that the console's own process does
// not inherit the pipes' ends and keep them open.
void HaveConsole() {
  if (::GetConsoleWindow() == nullptr) {
    ::FreeConsole();
    ::AllocConsole();
  }
  ::SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);
}

}  // namespace

ProgramWithOpenInput::ProgramWithOpenInput(const std::vector<std::string>& command,
                                           const std::filesystem::path& working_folder,
                                           std::string_view first_input)
    : state_((HaveConsole(), new State)) {
  std::wstring command_line;
  for (const std::string& word : command) {
    if (!command_line.empty()) command_line += L' ';
    command_line += Quoted(Wide(word));
  }
  State& s = *state_;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = s.to_child.read;
  startup.hStdOutput = s.from_out.write;
  startup.hStdError = s.from_err.write;
  const std::wstring folder = working_folder.wstring();
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &s.process)) {
    throw std::runtime_error("cannot start " + command.front() + ": CreateProcessW failed, error " +
                             std::to_string(::GetLastError()));
  }
  ::CloseHandle(s.process.hThread);
  Pipe::Close(s.to_child.read);
  Pipe::Close(s.from_out.write);
  Pipe::Close(s.from_err.write);
  s.out_reader =
      std::thread([&s] { ReadUntilEnd(s.from_out.read, s.process.hProcess, s.result.out); });
  s.err_reader =
      std::thread([&s] { ReadUntilEnd(s.from_err.read, s.process.hProcess, s.result.err); });
  DWORD written = 0;
  ::WriteFile(s.to_child.write, first_input.data(), static_cast<DWORD>(first_input.size()),
              &written, nullptr);
}

// A zero timeout ends a program that is still running, and Wait joins the readers; destroying a
// joinable std::thread would terminate the test process.
ProgramWithOpenInput::~ProgramWithOpenInput() {
  if (!state_->waited) static_cast<void>(Wait(0));
  ::CloseHandle(state_->process.hProcess);
  delete state_;
}

ProgramResult ProgramWithOpenInput::Wait(int seconds) {
  State& s = *state_;
  // Later calls return the stored result, since the threads can be joined only once.
  if (s.waited) return s.result;
  const bool ended = ::WaitForSingleObject(s.process.hProcess,
                                           static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
  if (!ended) {
    ::TerminateProcess(s.process.hProcess, 1);
    ::WaitForSingleObject(s.process.hProcess, INFINITE);
    s.result.err += "[still running after " + std::to_string(seconds) + " s: ended]";
  }
  // The input stays open during the whole wait, so the program never ends merely because its input
  // did.
  Pipe::Close(s.to_child.write);
  s.out_reader.join();
  s.err_reader.join();
  DWORD exit_code = 0;
  // After a forced end the status keeps its initial value; the 1 given to TerminateProcess is not
  // reported.
  if (ended && ::GetExitCodeProcess(s.process.hProcess, &exit_code)) {
    s.result.exit_status = static_cast<int>(exit_code);
  }
  s.waited = true;
  return s.result;
}

// Group 0 addresses every process on the shared console, including the test process, whose handler
// swallows the event.
void ProgramWithOpenInput::Interrupt() { ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }

}  // namespace md2conv::testing
