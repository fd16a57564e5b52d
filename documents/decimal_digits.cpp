// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/decimal_digits.h"

#include <charconv>
#include <system_error>

namespace md2conv {

std::optional<double> DoubleFromDigits(std::string_view plain) {
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Parsing may stop early without an error: "1.5x" gives 1.5 with end at the x, so leftovers are
  // refused here.
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::string DigitsOfDouble(double value, bool whole) {
  // Room for the digits of the largest double written out in full.
  char buffer[400];
  const auto result =
      whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

}  // namespace md2conv
