// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_CODE_PAGE_H_
#define MD2CONV_DOCUMENTS_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace md2conv {

// Magic data files are 8-bit text in Windows-1252 on every platform, so a file
// converts the same everywhere. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code points of the
// same number, so every byte sequence decodes and encodes back unchanged.

// Each byte becomes one UTF-16 character.
std::u16string DecodeWindows1252(std::string_view bytes);

// The same at `out`, which has room for bytes.size() characters: a reader
// decodes a line straight into the place its row is kept.
void DecodeWindows1252(std::string_view bytes, char16_t* out);

// Each character becomes one byte; a character that Windows-1252 cannot
// represent becomes '?'.
std::string EncodeWindows1252(std::u16string_view text);

// The same, for one character.
char EncodeWindows1252(char16_t c);

// UTF-8 for messages meant for a person (file names, field texts).
std::string ToUtf8(std::u16string_view text);

// The same for the system's wide text: UTF-16 where wchar_t has 16 bits
// (Windows), UTF-32 elsewhere. A lone surrogate, or a value that is no
// character, becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_CODE_PAGE_H_
