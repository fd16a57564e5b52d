#include "documents/number_text.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#elif defined(__GLIBC__)
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#endif

namespace md2conv {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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

#ifdef _WIN32
// Windows keeps the user's choice in the regional settings; the C++ locale
// of MinGW and MSVC programs does not follow it.
char16_t SystemDecimalSeparator() {
  wchar_t separator[8] = {};
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  // The length counts the terminating zero. Numbers are read and written
  // with a one-character separator, so a longer setting falls back to '.'.
  if (length == 2 && separator[0] != L'\0') return static_cast<char16_t>(separator[0]);
  return u'.';
}
#elif defined(__GLIBC__)
// Only the numeric category of the user's locale is loaded: std::locale("")
// would read and set up every category (collation, dates, money, messages)
// to give one character.
char16_t SystemDecimalSeparator() {
  const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  // No usable locale in the environment: the default.
  if (numeric == static_cast<locale_t>(0)) return u'.';
  // glibc also keeps the decimal point as one wide character, which
  // nl_langinfo_l gives back in the place of the string pointer it gives for
  // other items: the whole character even where it takes more than one byte,
  // with no need of LC_CTYPE to decode it. The C++ library's wide numpunct
  // facet reads the same item.
  const char* const item = ::nl_langinfo_l(_NL_NUMERIC_DECIMAL_POINT_WC, numeric);
  wchar_t point = L'\0';
  std::memcpy(&point, &item, sizeof point);
  ::freelocale(numeric);
  if (point != L'\0' && static_cast<unsigned long>(point) <= 0xFFFF) {
    return static_cast<char16_t>(point);
  }
  return u'.';
}
#else
char16_t SystemDecimalSeparator() {
  try {
    // The wide facet gives the whole character where a locale's decimal
    // point takes more than one byte.
    const wchar_t point = std::use_facet<std::numpunct<wchar_t> >(std::locale("")).decimal_point();
    if (point != L'\0' && static_cast<unsigned long>(point) <= 0xFFFF) {
      return static_cast<char16_t>(point);
    }
  } catch (const std::exception&) {
    // No usable locale in the environment: fall through to the default.
  }
  return u'.';
}
#endif

std::optional<double> ReadNumber(std::u16string_view field, char16_t decimal_separator) {
  while (!field.empty() && field.front() == u' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == u' ') field.remove_suffix(1);

  std::string plain;  // the number in the form std::from_chars reads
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

  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::u16string WriteNumber(double value, char16_t decimal_separator) {
  if (value == 0) value = 0;  // negative zero is written as "0"
  // Room for the digits of the largest double written out in full.
  char buffer[400];
  // A whole value keeps all its digits; only fractions are rounded.
  const bool whole = std::isfinite(value) && std::trunc(value) == value;
  const auto result =
      whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  if (text.find('e') != std::string::npos) text = PlainFromScientific(text);
  if (text == "-0") text = "0";

  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(c == '.' ? decimal_separator : static_cast<char16_t>(c));
  return out;
}

}  // namespace md2conv
