// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/number_text.h"

#include <cmath>
#include <cstdint>
#include <system_error>

#include "documents/decimal_digits.h"

namespace md2conv {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether `value` is a finite whole number. Every double of 2^52 or more is
// whole; below that a conversion to an integer and back keeps exactly the
// whole ones. (std::trunc would say the same, but is a call into the maths
// library, which the command line program would then load for it alone.)
bool IsWhole(double value) {
  if (!std::isfinite(value)) return false;
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52
  if (value >= kAllWhole || value <= -kAllWhole) return true;
  return static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

// Turns scientific notation ("d.ddde-7") into plain digits.
std::string PlainFromScientific(const std::string& text) {
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  std::string sign;
  if (!mantissa.empty() && mantissa[0] == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // The mantissa has one digit before its point, so the point of the plain
  // number stands after exponent + 1 digits.
  const int point = exponent + 1;
  std::string plain;
  if (point <= 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    plain = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  return sign + plain;
}

}  // namespace

bool UsableDecimalSeparator(char16_t c) {
  return !IsDigit(c) && c != u'+' && c != u'-' && c != u' ' && c != u';' && c >= 0x20 && c != 0x7F;
}

char16_t SystemDecimalSeparator() {
  const char16_t point = LocaleDecimalPoint();
  return UsableDecimalSeparator(point) ? point : u'.';
}

std::optional<double> ReadNumber(std::u16string_view field, char16_t decimal_separator) {
  while (!field.empty() && field.front() == u' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == u' ') field.remove_suffix(1);

  std::string plain;  // the number in the form DoubleFromDigits reads
  std::size_t i = 0;
  if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) {
    if (field[i] == u'-') plain.push_back('-');
    ++i;
  }
  bool any_digit = false;
  bool any_separator = false;
  for (; i < field.size(); ++i) {
    const char16_t c = field[i];
    if (IsDigit(c)) {
      plain.push_back(static_cast<char>(c));
      any_digit = true;
    } else if (c == decimal_separator && !any_separator) {
      plain.push_back('.');
      any_separator = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;

  return DoubleFromDigits(plain);
}

std::optional<char16_t> OtherDecimalSeparator(std::u16string_view field,
                                              char16_t decimal_separator) {
  if (ReadNumber(field, decimal_separator)) return std::nullopt;
  for (const char16_t other : {u'.', u','}) {
    if (other != decimal_separator && field.find(other) != field.npos && ReadNumber(field, other)) {
      return other;
    }
  }
  return std::nullopt;
}

std::u16string WriteNumber(double value, char16_t decimal_separator) {
  if (value == 0) value = 0;  // negative zero is written as "0"
  // A whole value keeps all its digits; only fractions are rounded.
  const bool whole = IsWhole(value);
  std::string text = DigitsOfDouble(value, whole);
  if (text.find('e') != std::string::npos) text = PlainFromScientific(text);
  if (text == "-0") text = "0";

  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(c == '.' ? decimal_separator : static_cast<char16_t>(c));
  return out;
}

}  // namespace md2conv
