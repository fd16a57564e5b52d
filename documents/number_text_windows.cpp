// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal point of the user's regional settings on Windows; the rest of number_text.h is
// the same on every system (number_text.cpp).

#include <windows.h>

#include "documents/number_text.h"

namespace md2conv {

// Windows keeps the user's choice in the regional settings; the C++ locale
// of MinGW and MSVC programs does not follow it.
char16_t LocaleDecimalPoint() {
  wchar_t separator[8] = {};
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  // The length counts the terminating zero. Numbers are read and written
  // with a one-character separator, so a longer setting falls back to '.'.
  if (length == 2 && separator[0] != L'\0') return static_cast<char16_t>(separator[0]);
  return u'.';
}

}  // namespace md2conv
