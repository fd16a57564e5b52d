// Elsewhere than on Windows a program always has its standard streams.

#include <cstdio>

#include "app/command_line_output.h"

namespace md2conv {

void ShowCommandLineText(const QString& text, bool usage_error) {
  std::fputs(qPrintable(text), usage_error ? stderr : stdout);
}

}  // namespace md2conv
