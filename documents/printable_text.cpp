// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/printable_text.h"

#include "documents/utf8.h"

namespace md2conv {

// Walks the text one decoded character at a time, copying or escaping each. A decoded length of 0
// marks an invalid byte, which is escaped alone so that decoding resumes at the very next byte.
std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  const auto escape = [&](char32_t value) {
    // Two digits suffice, as no value passed here exceeds 0xFF.
    shown += "\\x";
    shown += kHex[value >> 4];
    shown += kHex[value & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character c = DecodeUtf8(text, i);
    if (c.length == 0) {
      escape(static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    if (c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F)) {
      escape(c.code_point);
    } else {
      shown.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return shown;
}

}  // namespace md2conv
