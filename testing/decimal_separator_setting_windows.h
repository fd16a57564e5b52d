// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_DECIMAL_SEPARATOR_SETTING_WINDOWS_H_
#define MD2CONV_TESTING_DECIMAL_SEPARATOR_SETTING_WINDOWS_H_

// The decimal separator of the user's regional settings, changed for a test
// as the control panel changes it, and put back as it was when the test ends.

#include <windows.h>

namespace md2conv::testing {

class DecimalSeparatorSetting {
 public:
  DecimalSeparatorSetting()
      : saved_(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, old_, 8) > 0) {}
  DecimalSeparatorSetting(const DecimalSeparatorSetting&) = delete;
  DecimalSeparatorSetting& operator=(const DecimalSeparatorSetting&) = delete;
  ~DecimalSeparatorSetting() {
    if (saved_) ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old_);
  }

  // Whether the setting as it was could be read, and so will be put back.
  bool saved() const { return saved_; }

  // Sets the separator to `separator`; gives whether the system took it.
  bool Set(const wchar_t* separator) {
    return ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != 0;
  }

 private:
  wchar_t old_[8] = {};
  bool saved_;
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_DECIMAL_SEPARATOR_SETTING_WINDOWS_H_
