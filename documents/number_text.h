// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_NUMBER_TEXT_H_
#define MD2CONV_DOCUMENTS_NUMBER_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace md2conv {

// True for a character that can serve as the decimal separator of numbers:
// not a digit, a sign or a blank, which would make numbers ambiguous, nor
// ";", which starts a row's description, nor a control character (such as
// CR or LF, which end a line).
bool UsableDecimalSeparator(char16_t c);

// The decimal point of the user's locale as the locale gives it, usable or
// not, or '.' when none can be had.
char16_t LocaleDecimalPoint();

// The decimal separator of the user's locale, or '.' when none can be had
// or the locale's fails UsableDecimalSeparator.
char16_t SystemDecimalSeparator();

// Reads `field` as a plain decimal number: blanks around it are ignored, then
// an optional sign and digits with at most one `decimal_separator` (".5" is a
// number). Nothing else is accepted: no exponent, group separators or
// hexadecimal prefix. Gives nothing for an empty or blank field or any other
// character.
std::optional<double> ReadNumber(std::u16string_view field, char16_t decimal_separator);

// For a `field` that ReadNumber refuses with `decimal_separator`: the other
// usual decimal separator ("." or ",") when the field holds it and reads as a
// number with it instead, which is what a file written where that one is the
// system's looks like ("4.5" where the separator is ","). Nothing when the
// field is a number, or fails for another reason too.
std::optional<char16_t> OtherDecimalSeparator(std::u16string_view field,
                                              char16_t decimal_separator);

// Writes `value` without exponent: a whole value as its digits ("-" when
// negative, negative zero as "0"); a value with a fraction rounded to 15
// significant digits with trailing zeros dropped, using `decimal_separator`.
// A value that is whole after that rounding is written as a whole value.
std::u16string WriteNumber(double value, char16_t decimal_separator);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_NUMBER_TEXT_H_
