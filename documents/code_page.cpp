// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/code_page.h"

#include <array>

#include "documents/utf8.h"

namespace md2conv {
namespace {

// The characters of bytes 0x80 to 0x9F; every other byte is its own code point.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

char16_t DecodeByte(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

}  // namespace

std::u16string DecodeWindows1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  DecodeWindows1252(bytes, text.data());
  return text;
}

void DecodeWindows1252(std::string_view bytes, char16_t* out) {
  // Widening every byte and looking for high bytes are both loops the
  // compiler turns into vector code; only text with a byte from 0x80 up pays
  // for the table.
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  unsigned char high = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[i] = in[i];
    high |= in[i];
  }
  if (high < 0x80) return;
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = DecodeByte(in[i]);
}

char EncodeWindows1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string EncodeWindows1252(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = EncodeWindows1252(text[i]);
  return bytes;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(c, out);
  }
  return out;
}

std::string ToUtf8(std::wstring_view text) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    return ToUtf8(std::u16string(text.begin(), text.end()));
  } else {
    std::string out;
    for (const wchar_t c : text) {
      const auto code = static_cast<char32_t>(c);
      AppendUtf8(code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code, out);
    }
    return out;
  }
}

}  // namespace md2conv
