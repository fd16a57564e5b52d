// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_CONVERTER_SESSION_TEST_ACCESS_H_
#define MD2CONV_TESTING_CONVERTER_SESSION_TEST_ACCESS_H_

#include <string>
#include <utility>

#include "documents/row_list.h"
#include "session/control_table.h"
#include "session/converter_session.h"

namespace md2conv::testing {

// Puts a session into states the user reaches only by long ways (or not at
// all), as the program would have left them: rows that come from no file,
// texts in the row number and edit boxes, statuses shown.
struct ConverterSessionTestAccess {
  static void SetMd2Rows(ConverterSession& session, RowList rows) {
    session.md2_rows_ = std::move(rows);
    session.NewRows(session.md2_list_);
  }
  static void SetMdRows(ConverterSession& session, RowList rows) {
    session.md_rows_ = std::move(rows);
    session.NewRows(session.md_list_);
  }
  // The text of a row number box or an edit box.
  static void SetText(ConverterSession& session, Control box, std::u16string text) {
    switch (box) {
      case Control::kMd2RowNumberBox:
        session.md2_row_number_ = std::move(text);
        break;
      case Control::kMdRowNumberBox:
        session.md_row_number_ = std::move(text);
        break;
      case Control::kValueBox:
        session.value_ = std::move(text);
        break;
      case Control::kDescriptionBox:
        session.description_ = std::move(text);
        break;
      default:
        break;
    }
  }
  // Shows or hides one of the status labels, also beside another one.
  static void ShowStatus(ConverterSession& session, Control label, bool shown) {
    unsigned status = ConverterSession::kNoneShown;
    switch (label) {
      case Control::kLoadedLabel:
        status = ConverterSession::kLoadedShown;
        break;
      case Control::kDoneLabel:
        status = ConverterSession::kDoneShown;
        break;
      case Control::kSavedLabel:
        status = ConverterSession::kSavedShown;
        break;
      default:
        return;
    }
    session.shown_ = shown ? session.shown_ | status : session.shown_ & ~status;
  }
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_CONVERTER_SESSION_TEST_ACCESS_H_
