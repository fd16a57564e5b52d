// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal point of the user's locale on POSIX systems;
// the rest of number_text.h is the same on every system (number_text.cpp).

#include "documents/number_text.h"

#if defined(__GLIBC__)
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#else
#include <exception>
#include <locale>
#endif

namespace md2conv {

#if defined(__GLIBC__)
// Only the numeric category of the user's locale is loaded: std::locale("")
// would read and set up every category (collation, dates, money, messages)
// to give one character.
char16_t LocaleDecimalPoint() {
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
char16_t LocaleDecimalPoint() {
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

}  // namespace md2conv
