// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/utf8.h"

namespace md2conv {
namespace {

// The length of the character `lead` starts, or 0 for a byte that starts
// none (a continuation byte, or a lead that could only start an overlong form
// or a value past U+10FFFF).
std::size_t LengthFromLead(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF5) return 4;
  return 0;
}

}  // namespace

Utf8Character DecodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = LengthFromLead(lead);
  if (length == 0 || text.size() - at < length) return {};
  if (length == 1) return {lead, 1};

  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = lead & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsUtf8Continuation(static_cast<char>(byte(k)))) return {};
    c = c << 6 | (byte(k) & 0x3F);
  }
  // The lead bytes left out above rule out the overlong forms of two bytes;
  // these are the others, the surrogate halves and the values too large.
  if ((length == 3 && c < 0x800) || (c >= 0xD800 && c <= 0xDFFF) ||
      (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
    return {};
  }
  return {c, length};
}

std::size_t Utf8IncompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const char byte = text[text.size() - back];
    if (IsUtf8Continuation(byte)) continue;
    const std::size_t length = LengthFromLead(static_cast<unsigned char>(byte));
    return length > back ? back : 0;
  }
  return 0;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace md2conv
