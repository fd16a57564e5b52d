// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_PRINTABLE_TEXT_H_
#define MD2CONV_DOCUMENTS_PRINTABLE_TEXT_H_

#include <string>
#include <string_view>

namespace md2conv {

// `text` as it may reach a terminal or a message box: UTF-8 characters as
// they are, control characters (an escape, a line end, U+0080 to U+009F) and
// bytes that are no UTF-8 as \xNN, with NN the byte's or the control
// character's value in hexadecimal. So one message is one line, and a file
// name or a field read from a file cannot forge another or act on a terminal.
std::string PrintableText(std::string_view text);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_PRINTABLE_TEXT_H_
