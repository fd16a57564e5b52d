// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_CLI_WILDCARDS_H_
#define MD2CONV_CLI_WILDCARDS_H_

#include <string>
#include <vector>

namespace md2conv::cli {

// The INPUTs as the user meant them. On Windows, whose shells leave
// wildcards to the program, an INPUT with "*" or "?" in its file name part
// stands for the files in its folder whose names match it (letter case aside;
// folders do not count), in name order, with the folder written as typed
// ("in\*.md2" gives "in\a.md2", "in\b.md2"). An INPUT that matches nothing
// stays as it is, so that it fails naming it, as does a wildcard in a folder
// name. Elsewhere the shell has expanded wildcards already: every INPUT stays
// as it is (wildcards_posix.cpp).
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& inputs);

}  // namespace md2conv::cli

#endif  // MD2CONV_CLI_WILDCARDS_H_
