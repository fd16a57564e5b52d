// SPDX-License-Identifier: GPL-3.0-or-later
// The C library's forms of the two steps, for the WebAssembly build: its C++
// library has no floating-point std::to_chars or std::from_chars. The page's
// C library runs in the C locale, so its point is '.', as those two write it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "documents/decimal_digits.h"

namespace md2conv {

std::optional<double> DoubleFromDigits(std::string_view plain) {
  // strtod needs the text ended by a zero.
  const std::string text(plain);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // from_chars gives no value for a number too large or too small for a
  // double; strtod says so with ERANGE.
  if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string DigitsOfDouble(double value, bool whole) {
  // Room for the digits of the largest double written out in full.
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.15g", value);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace md2conv
