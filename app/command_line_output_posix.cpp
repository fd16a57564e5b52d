// SPDX-License-Identifier: GPL-3.0-or-later
// Elsewhere than on Windows a program always has its standard streams.

#include <cstdio>

#include "app/command_line.h"
#include "app/command_line_output.h"

namespace md2conv {

int ShowCommandLineText(const QString& text, bool usage_error) {
  return PrintText(usage_error ? stderr : stdout, text);
}

}  // namespace md2conv
