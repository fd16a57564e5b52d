#ifndef MD2CONV_TESTING_WINDOW_WINDOW_TEST_SUPPORT_H_
#define MD2CONV_TESTING_WINDOW_WINDOW_TEST_SUPPORT_H_

// Helpers shared by the window's tests.

#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>

#include "documents/code_page.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "window/converter_window.h"
#include "window/list_box.h"

namespace md2conv::testing {

// A path as Qt writes it: with "/" between the names also on Windows, where
// the dialogs and the window give file names so.
inline QString Q(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdU16String(path.generic_u16string());
#else
  return QString::fromStdString(path.string());
#endif
}

inline RowList RowsOfFile(const std::filesystem::path& path) {
  RowList rows;
  ReadTextRows(path, rows);
  return rows;
}

// Everything the user can see of the window's controls and rows, one line a
// control, so that "nothing changed" is one comparison that shows what did.
inline QStringList Snapshot(const ConverterWindow& form) {
  static const QRegularExpression control_name("^(Command|Text|Label|Frame|Option|List)\\d$");
  QStringList lines;
  for (const QWidget* control : form.findChildren<QWidget*>()) {
    if (!control->objectName().contains(control_name)) continue;
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
    if (auto* box = qobject_cast<const QLineEdit*>(control)) text = box->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
      text = button->isChecked() ? "chosen" : "";
    }
    if (auto* list = qobject_cast<const ListBox*>(control)) {
      text = QString("rows=%1 selected=%2").arg(list->model()->rowCount()).arg(ListIndex(list));
    }
    const QRect g = control->geometry();
    lines << QString("%1 %2 %3 %4,%5 %6x%7 tip=\"%8\" \"%9\"")
                 .arg(control->objectName(), control->isHidden() ? "hidden" : "shown",
                      control->isEnabled() ? "enabled" : "disabled")
                 .arg(g.x())
                 .arg(g.y())
                 .arg(g.width())
                 .arg(g.height())
                 .arg(control->toolTip(), text);
  }
  lines.sort();
  for (int p = 0; p < form.Md2Rows().Count(); ++p) {
    lines << "md2 " + QString::fromStdString(ToUtf8(*form.Md2Rows().RowAt(p)));
  }
  for (int p = 0; p < form.MdRows().Count(); ++p) {
    lines << "md " + QString::fromStdString(ToUtf8(*form.MdRows().RowAt(p)));
  }
  return lines;
}

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_WINDOW_TEST_SUPPORT_H_
