// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_UTF8_H_
#define MD2CONV_DOCUMENTS_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace md2conv {

// UTF-8, read and written in one place for every part of the program: the
// text of messages, command line arguments, file names.

// One character of UTF-8 text as found at a place in it.
struct Utf8Character {
  char32_t code_point = 0;  // meaningful only when length > 0
  std::size_t length = 0;   // its bytes; 0 when the bytes there are no UTF-8
};

// The character that starts at `text[at]` (at < text.size()). Gives length 0
// for a byte that starts no character, a character cut short by the end of
// `text`, an overlong form, a UTF-16 surrogate half, or a value past U+10FFFF.
Utf8Character DecodeUtf8(std::string_view text, std::size_t at);

// True for a byte that continues a character rather than starting one.
inline bool IsUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes at the end of `text` that start a character whose other bytes
// have not come yet: 0 to 3. For a writer that passes on only whole
// characters and keeps the rest for its next piece.
std::size_t Utf8IncompleteTail(std::string_view text);

// Appends `c` (at most U+10FFFF, no surrogate half) to `out` as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_UTF8_H_
