// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_DECIMAL_DIGITS_H_
#define MD2CONV_DOCUMENTS_DECIMAL_DIGITS_H_

#include <optional>
#include <string>
#include <string_view>

// The two steps between a double and its decimal digits that number_text.cpp
// builds on, in the C locale's form ('.' as the point). Each C++ library is
// asked for them in its own file, chosen by the build: decimal_digits.cpp uses
// std::to_chars and std::from_chars; decimal_digits_web.cpp uses the C
// library's printf and strtod, for a C++ library without the floating-point
// forms of those two. Both give the same bytes: the standard defines to_chars
// with a precision as printf with the matching format.

namespace md2conv {

// The double nearest to `plain`, which is an optional '-' and digits with at
// most one '.' among them (at least one digit). Nothing when the value lies
// outside the range of a double.
std::optional<double> DoubleFromDigits(std::string_view plain);

// `value` (finite) as digits: a whole value with all its digits and no point
// (as "%.0f"), any other with 15 significant digits, trailing zeros dropped
// and an exponent where printf's "%.15g" gives one ("1.5e-07").
std::string DigitsOfDouble(double value, bool whole);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_DECIMAL_DIGITS_H_
