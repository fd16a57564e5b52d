// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_WINDOW_WINDOW_TEST_SUPPORT_H_
#define MD2CONV_TESTING_WINDOW_WINDOW_TEST_SUPPORT_H_

// Helpers shared by the window's tests.

#include <filesystem>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>

#include "documents/code_page.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "session/control_table.h"
#include "session/session_view.h"
#include "window/converter_window.h"
#include "window/list_box.h"
#include "window/row_list_model.h"
#include "window/twips.h"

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
  // A fixture that cannot be read is a fault of the test's set-up, not of
  // the window: the test stops there with the reason.
  const Status read = ReadTextRows(path, rows);
  if (!read.ok()) qFatal("cannot read the test file: %s", read.ToString().c_str());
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

// The first way in which the window's widgets do not show exactly what the
// session's view says, or nothing: every control's visibility, enabled
// state, place, size, text, tooltip and choice, each list's rows and
// selected row, and the window's title and outer size.
inline std::optional<QString> DiffersFromTheView(const ConverterWindow& window) {
  const SessionView view = window.session().View();
  const auto differs = [](const QWidget* control, const char* what, const QString& shown,
                          const QString& wanted) -> std::optional<QString> {
    if (shown == wanted) return std::nullopt;
    return control->objectName() + " " + what + " \"" + shown + "\", the session says \"" + wanted +
           "\"";
  };
  const auto yes = [](bool b) { return QString(b ? "yes" : "no"); };
  for (const ControlRow& row : kControlTable) {
    if (row.kind == ControlKind::kFileDialog) continue;
    const QString name =
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
    const QWidget* control = window.findChild<QWidget*>(name);
    if (!control) return name + " is missing";
    const ControlView& wanted = view[row.control];
    const QRect g = control->geometry();
    const QRect w = RectOfTwips(wanted.geometry);
    const auto rect = [](const QRect& r) {
      return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    std::optional<QString> found =
        differs(control, "visible", yes(!control->isHidden()), yes(wanted.visible));
    if (!found) found = differs(control, "enabled", yes(control->isEnabled()), yes(wanted.enabled));
    if (!found) found = differs(control, "geometry", rect(g), rect(w));
    if (found) return found;
    const QString text = QString::fromStdU16String(wanted.text);
    const QString tooltip = QString::fromStdU16String(wanted.tooltip);
    if (auto* label = qobject_cast<const QLabel*>(control)) {
      found = differs(control, "text", label->text(), text);
    } else if (auto* box = qobject_cast<const QLineEdit*>(control)) {
      found = differs(control, "text", box->text(), text);
    } else if (auto* option = qobject_cast<const QRadioButton*>(control)) {
      found = differs(control, "text", option->text(), text);
      if (!found) found = differs(control, "chosen", yes(option->isChecked()), yes(wanted.checked));
    } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
      found = differs(control, "tooltip", button->toolTip(), tooltip);
    } else if (auto* frame = qobject_cast<const QGroupBox*>(control)) {
      found = differs(control, "caption", frame->title(), text);
    } else if (auto* list = qobject_cast<const ListBox*>(control)) {
      found = differs(control, "tooltip", list->toolTip(), ShownRowText(wanted.tooltip));
      const ListView& rows = row.control == Control::kMd2List ? view.md2_list : view.md_list;
      const RowList& held = row.control == Control::kMd2List ? window.Md2Rows() : window.MdRows();
      if (!found) {
        found = differs(control, "rows", QString::number(list->model()->rowCount()),
                        QString::number(held.Count()));
      }
      if (!found) {
        found = differs(control, "selected row", QString::number(ListIndex(list)),
                        QString::number(rows.selected));
      }
    }
    if (found) return found;
  }
  if (window.windowTitle() != QString::fromStdU16String(view.title)) {
    return "the title is \"" + window.windowTitle() + "\"";
  }
  const QSize outer = window.frameGeometry().size();
  const QSize wanted = TwipsSize(view.window_width, view.window_height);
  if (outer != wanted) {
    return QString("the window is %1x%2, the session says %3x%4")
        .arg(outer.width())
        .arg(outer.height())
        .arg(wanted.width())
        .arg(wanted.height());
  }
  return std::nullopt;
}

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_WINDOW_TEST_SUPPORT_H_
