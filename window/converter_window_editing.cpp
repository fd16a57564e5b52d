// SPDX-License-Identifier: GPL-3.0-or-later
// Selecting rows and editing the value of one MD row, handed to the session.

#include <QLineEdit>

#include "window/converter_window.h"
#include "window/list_box.h"

namespace md2conv {

void ConverterWindow::OnMd2RowSelected() {
  if (rendering_) return;
  session_.SelectMd2Row(ListIndex(md2_list));
  Update();
}

void ConverterWindow::OnMdRowSelected() {
  if (rendering_) return;
  session_.SelectMdRow(ListIndex(md_list));
  Update();
}

void ConverterWindow::OnMdListKeyUp(bool pressed_in_list) {
  session_.MdListKeyUp(pressed_in_list);
  Update();
}

void ConverterWindow::OnValueTyped() {
  session_.TypeValue(value_box->text().toStdU16String());
  Update();
}

void ConverterWindow::OnEdit() {
  session_.Edit();
  Update();
}

}  // namespace md2conv
