// SPDX-License-Identifier: GPL-3.0-or-later
// On POSIX systems the shell expands wildcards before the program starts; a
// "*" that reaches the program was quoted on purpose.

#include "cli/wildcards.h"

namespace md2conv::cli {

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& inputs) { return inputs; }

}  // namespace md2conv::cli
