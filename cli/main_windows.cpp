// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv-cli's entry on Windows: converts Gp3 2000 magic data files to
// Gp3 1.13 magic data files from the command line. The work is done by
// RunCli; this entry hands it the arguments, which Windows gives as UTF-16,
// as UTF-8, and writes its messages to a console as UTF-16.

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "documents/code_page.h"
#include "documents/utf8.h"

namespace {

// Writes UTF-8 text to a console as UTF-16, so that file names in messages
// show their own letters whatever code page the console has. Into a file or
// pipe, messages go as UTF-8 bytes.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pending_.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    // A character whose bytes have not all come yet waits for the next write.
    const std::size_t complete = pending_.size() - md2conv::Utf8IncompleteTail(pending_);
    if (complete == 0) return 0;
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(complete), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(complete), wide.data(),
                          size);
    pending_.erase(0, complete);
    DWORD written = 0;
    return ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr)
               ? 0
               : -1;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Nothing here writes through C's streams, so the C++ ones need not keep
  // in step with them. (Standard input and output are read and written past
  // the C runtime, whose text or binary mode does not matter.)
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    args.push_back(md2conv::ToUtf8(std::wstring_view(argv[i])));
    // "/?" asks a Windows program for its help.
    if (args.back() == "/?" && !options_ended) args.back() = "--help";
    options_ended = options_ended || args.back() == "--";
  }

  const HANDLE error_handle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error_handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(error_handle, &mode)) {
    return md2conv::cli::RunCli(args, [](std::string_view lines) { std::cerr << lines; });
  }
  ConsoleBuffer console(error_handle);
  std::ostream err(&console);
  err.setf(std::ios::unitbuf);
  return md2conv::cli::RunCli(args, [&err](std::string_view lines) { err << lines; });
}
