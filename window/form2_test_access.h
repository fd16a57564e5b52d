#ifndef MD2CONV_WINDOW_FORM2_TEST_ACCESS_H_
#define MD2CONV_WINDOW_FORM2_TEST_ACCESS_H_

#include <utility>

#include "documents/row_list.h"
#include "window/form2.h"
#include "window/list_box.h"

namespace md2conv::testing {

// Lets tests put rows into the window's lists directly, as the program would
// after reading or converting them, without going through a file.
struct Form2TestAccess {
  static void SetMd2Rows(Form2& form, RowList rows) {
    form.md2_rows_ = std::move(rows);
    form.ShowNewRows(form.List1);
  }
  static void SetMdRows(Form2& form, RowList rows) {
    form.md_rows_ = std::move(rows);
    form.ShowNewRows(form.List2);
  }
};

}  // namespace md2conv::testing

#endif  // MD2CONV_WINDOW_FORM2_TEST_ACCESS_H_
