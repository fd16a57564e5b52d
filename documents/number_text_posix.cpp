// The system's decimal separator on POSIX systems, from the user's locale;
// the rest of number_text.h is the same on every system (number_text.cpp).

#include <exception>
#include <locale>

#include "documents/number_text.h"

namespace md2conv {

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

}  // namespace md2conv
