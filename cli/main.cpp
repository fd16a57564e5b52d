// md2conv-cli: converts Gp3 2000 magic data files to Gp3 1.13 magic data
// files from the command line. The work is done by RunCli; this entry only
// hands it the arguments as UTF-8 and the standard streams in binary mode.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the terminating zero
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Rows end with CR LF on standard output too; text mode would double the CR.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  return md2conv::cli::RunCli(args, std::cin, std::cout, std::cerr);
}

#else

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return md2conv::cli::RunCli(args, std::cin, std::cout, std::cerr);
}

#endif
