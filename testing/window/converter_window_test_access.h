// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_WINDOW_CONVERTER_WINDOW_TEST_ACCESS_H_
#define MD2CONV_TESTING_WINDOW_CONVERTER_WINDOW_TEST_ACCESS_H_

#include <string>
#include <utility>

#include <QString>

#include "documents/row_list.h"
#include "testing/converter_session_test_access.h"
#include "window/converter_window.h"

namespace md2conv::testing {

// Puts the window's session into a state directly, as the program would have
// left it, and shows it: rows without going through a file, texts in the
// boxes the user cannot type into, statuses.
struct ConverterWindowTestAccess {
  static void SetMd2Rows(ConverterWindow& window, RowList rows) {
    ConverterSessionTestAccess::SetMd2Rows(window.session_, std::move(rows));
    window.Render(window.session_.View());
  }
  static void SetMdRows(ConverterWindow& window, RowList rows) {
    ConverterSessionTestAccess::SetMdRows(window.session_, std::move(rows));
    window.Render(window.session_.View());
  }
  static void SetText(ConverterWindow& window, Control box, const QString& text) {
    ConverterSessionTestAccess::SetText(window.session_, box, text.toStdU16String());
    window.Render(window.session_.View());
  }
  static void ShowStatus(ConverterWindow& window, Control label, bool shown) {
    ConverterSessionTestAccess::ShowStatus(window.session_, label, shown);
    window.Render(window.session_.View());
  }
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_CONVERTER_WINDOW_TEST_ACCESS_H_
