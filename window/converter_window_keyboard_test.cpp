// SPDX-License-Identifier: GPL-3.0-or-later
// The window used from the keyboard alone: real key presses in the active
// window, and after each step the control that has the focus.

#include <QLineEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QtTest>

#include "testing/test_support.h"
#include "testing/window/scripted_window.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"
#include "window/list_box.h"

using md2conv::ConverterWindow;
using md2conv::ListIndex;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::Q;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::TempFolder;

namespace {

QString NameOf(const QWidget* widget) { return widget ? widget->objectName() : QString("none"); }

// The active window, its file dialogs answering from a script.
struct KeyboardWindow : md2conv::testing::ScriptedWindow {
  KeyboardWindow() { form.activateWindow(); }
  QString Focus() const { return NameOf(QApplication::focusWidget()); }
  // Space on the control that has the focus: a push button clicks.
  void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // The focus moved to `control` from elsewhere, as by Tab.
  void TabTo(QWidget* control) { control->setFocus(Qt::TabFocusReason); }
  // The expanded view with the fixture's MD2 rows, clicked there.
  void ExpandAndLoad() {
    Expand();
    Load(Fixture("track.md2"));
  }
};

}  // namespace

class ConverterWindowKeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void ViewSwitchesLeaveTheFocusOnTheViewButton();
  void EnterInTheValueBoxRunsEdit();
  void SaveHandsTheFocusToLoad();
  void FirstDownInAListWithNoRowSelected();
  void EnterAndSpaceClickAButton_data();
  void EnterAndSpaceClickAButton();
  void FocusMarkShowsFromTheStart();
};

void ConverterWindowKeyboardTest::EnterAndSpaceClickAButton_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
  QTest::newRow("Space") << int(Qt::Key_Space);
}

void ConverterWindowKeyboardTest::EnterAndSpaceClickAButton() {
  QFETCH(int, key);
  const auto press = [key](QWidget* control) {
    QTest::keyClick(control, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  };
  TempFolder folder;
  KeyboardWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.TabTo(form.expand_button);
  press(form.expand_button);
  QVERIFY(!form.reduce_button->isHidden());
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.TabTo(form.load_button);
  press(form.load_button);
  QCOMPARE(form.Md2Rows().Count(), 140);
  window.TabTo(form.convert_button);
  press(form.convert_button);
  QCOMPARE(form.MdRows().Count(), 101);
  QCOMPARE(window.Focus(), QString("Command3"));
  window.dialogs.QueueSave(Q(folder / "out.md"));
  press(form.save_button);
  QCOMPARE(FileBytes(folder / "out.md"), FileBytes(Fixture("track.md")));
  // A disabled button takes no key.
  window.TabTo(form.load_button);
  QVERIFY(!form.save_button->isEnabled());
  press(form.save_button);
  QCOMPARE(window.dialogs.shown().size(), size_t{2});
}

void ConverterWindowKeyboardTest::FocusMarkShowsFromTheStart() {
  KeyboardWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(window.Focus(), QString("Command1"));
  // The style draws the focus mark for a control that has the focus once
  // the window says the keyboard moved it; from the start, not only after
  // the first Tab.
  QStyleOptionButton option;
  option.initFrom(form.load_button);
  QVERIFY(option.state & QStyle::State_HasFocus);
  QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
}

void ConverterWindowKeyboardTest::ViewSwitchesLeaveTheFocusOnTheViewButton() {
  KeyboardWindow window;
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  window.TabTo(window.form.expand_button);
  QCOMPARE(window.Focus(), QString("Command7"));

  window.Press(Qt::Key_Space);  // Expand
  QVERIFY(!window.form.reduce_button->isHidden());
  QCOMPARE(window.Focus(), QString("Command6"));

  window.Press(Qt::Key_Space);  // Reduce
  QVERIFY(!window.form.expand_button->isHidden());
  QCOMPARE(window.Focus(), QString("Command7"));

  window.Press(Qt::Key_Space);  // Expand again
  QCOMPARE(window.Focus(), QString("Command6"));
  // The arrow keys reach no list: List1 covers List2, and neither has the
  // focus to select its rows unseen.
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(window.form.md2_list), -1);
  QCOMPARE(ListIndex(window.form.md_list), -1);
}

void ConverterWindowKeyboardTest::EnterInTheValueBoxRunsEdit() {
  KeyboardWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.ExpandAndLoad();
  form.convert_button->click();
  window.TabTo(form.md_list);
  for (int down = 0; down < 3; ++down) window.Press(Qt::Key_Down);  // position 2, "fw"
  QCOMPARE(form.value_box->text(), QString("196"));

  window.TabTo(form.value_box);
  form.value_box->selectAll();
  QTest::keyClicks(form.value_box, "200");
  window.Press(Qt::Key_Return);

  QCOMPARE(QString::fromStdU16String(std::u16string(*form.MdRows().RowAt(2))),
           QString("200       ; fw"));
  // As after a click on Edit: the edited row stays selected and shown.
  QCOMPARE(form.value_box->text(), QString("200"));
  QCOMPARE(form.description_box->text(), QString("fw"));
  QCOMPARE(ListIndex(form.md_list), 2);
}

void ConverterWindowKeyboardTest::SaveHandsTheFocusToLoad() {
  TempFolder folder;
  KeyboardWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.expand_button->click();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.TabTo(form.load_button);
  window.Press(Qt::Key_Space);  // Load
  // Convert is next.
  QCOMPARE(window.Focus(), QString("Command2"));
  window.Press(Qt::Key_Space);  // Convert, which disables itself
  QCOMPARE(window.Focus(), QString("Command3"));

  window.dialogs.QueueSave(Q(folder / "out.md"));
  window.Press(Qt::Key_Space);  // Save, which disables itself too
  QCOMPARE(FileBytes(folder / "out.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(window.Focus(), QString("Command1"));

  // In the reduced view Load's one click ends where it started.
  form.reduce_button->click();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.dialogs.QueueSave(Q(folder / "again.md"));
  window.TabTo(form.load_button);
  window.Press(Qt::Key_Space);
  QCOMPARE(FileBytes(folder / "again.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(window.Focus(), QString("Command1"));
}

void ConverterWindowKeyboardTest::FirstDownInAListWithNoRowSelected() {
  KeyboardWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.ExpandAndLoad();

  window.TabTo(form.md2_list);
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(form.md2_list), 0);
  QCOMPARE(form.md2_row_number_box->text(), QString("-1"));

  form.convert_button->click();  // Convert: the MD rows are shown, none selected
  window.TabTo(form.md_list);
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(form.md_list), 0);
  QCOMPARE(form.md_row_number_box->text(), QString("0"));  // the header: not editable
  window.Press(Qt::Key_Down);
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(form.md_list), 2);
  QCOMPARE(form.md_row_number_box->text(), QString("1"));
  QCOMPARE(form.value_box->text(), QString("196"));
}

QTEST_MAIN(ConverterWindowKeyboardTest)
#include "converter_window_keyboard_test.moc"
