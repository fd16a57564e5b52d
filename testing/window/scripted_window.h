// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_WINDOW_SCRIPTED_WINDOW_H_
#define MD2CONV_TESTING_WINDOW_SCRIPTED_WINDOW_H_

#include <filesystem>
#include <optional>
#include <utility>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "documents/row_list.h"
#include "testing/test_support.h"
#include "testing/window/converter_window_test_access.h"
#include "testing/window/scripted_dialogs.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"
#include "window/list_box.h"

namespace md2conv::testing {

// The window on screen, its file dialogs answering from a script, with the
// steps the window's tests take again and again.
struct ScriptedWindow {
  ScriptedWindow() {
    form.SetDialogBackend(&dialogs);
    form.show();
  }

  void Expand() { form.expand_button->click(); }
  // A click on Load, the open dialog answered with `path`.
  void Load(const std::filesystem::path& path) {
    dialogs.QueueOpen(Q(path));
    form.load_button->click();
  }
  // The expanded view with the fixture loaded and converted, ready to be
  // edited and saved; `md` replaces the converted rows when given.
  void LoadAndConvertExpanded(std::optional<RowList> md = std::nullopt) {
    Expand();
    Load(Fixture("track.md2"));
    form.convert_button->click();
    if (md) ConverterWindowTestAccess::SetMdRows(form, *std::move(md));
  }

  // A click with the pointer on the row at `position` of `list`.
  void Click(ListBox* list, int position) {
    const QModelIndex index = list->model()->index(position, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }
  void ClickMd(int position) { Click(form.md_list, position); }
  // `value` typed into the value box in place of its text.
  void TypeValue(const QString& value) {
    form.value_box->selectAll();
    QTest::keyClick(form.value_box, Qt::Key_Delete);
    QTest::keyClicks(form.value_box, value);
  }
  void PressEdit() { QTest::mouseClick(form.edit_button, Qt::LeftButton); }

  ScriptedDialogs dialogs;
  ConverterWindow form;
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_SCRIPTED_WINDOW_H_
