// The window used from the keyboard alone: real key presses in the active
// window, and after each step the control that has the focus.

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "testing/test_support.h"
#include "window/form2.h"
#include "window/list_box.h"
#include "window/scripted_dialogs.h"
#include "window/window_test_support.h"

using md2conv::Form2;
using md2conv::ListIndex;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::Q;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::TempFolder;

namespace {

QString NameOf(const QWidget* widget) { return widget ? widget->objectName() : QString("none"); }

// The active window, its file dialogs answering from a script.
struct KeyboardWindow {
  KeyboardWindow() {
    form.SetDialogBackend(&dialogs);
    form.show();
    form.activateWindow();
  }
  QString Focus() const { return NameOf(QApplication::focusWidget()); }
  // Space on the control that has the focus: a push button clicks.
  void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // The focus moved to `control` from elsewhere, as by Tab.
  void TabTo(QWidget* control) { control->setFocus(Qt::TabFocusReason); }
  // The expanded view with the fixture's MD2 rows, clicked there.
  void ExpandAndLoad() {
    form.Command7->click();
    dialogs.QueueOpen(Q(Fixture("track.md2")));
    form.Command1->click();
  }

  ScriptedDialogs dialogs;
  Form2 form;
};

}  // namespace

class Form2KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void ViewSwitchesLeaveTheFocusOnTheViewButton();
  void EnterInTheValueBoxRunsEdit();
  void SaveHandsTheFocusToLoad();
  void FirstDownInAListWithNoRowSelected();
};

void Form2KeyboardTest::ViewSwitchesLeaveTheFocusOnTheViewButton() {
  KeyboardWindow window;
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  window.TabTo(window.form.Command7);
  QCOMPARE(window.Focus(), QString("Command7"));

  window.Press(Qt::Key_Space);  // Expand
  QVERIFY(!window.form.Command6->isHidden());
  QCOMPARE(window.Focus(), QString("Command6"));

  window.Press(Qt::Key_Space);  // Reduce
  QVERIFY(!window.form.Command7->isHidden());
  QCOMPARE(window.Focus(), QString("Command7"));

  window.Press(Qt::Key_Space);  // Expand again
  QCOMPARE(window.Focus(), QString("Command6"));
  // The arrow keys reach no list: List1 covers List2, and neither has the
  // focus to select its rows unseen.
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(window.form.List1), -1);
  QCOMPARE(ListIndex(window.form.List2), -1);
}

void Form2KeyboardTest::EnterInTheValueBoxRunsEdit() {
  KeyboardWindow window;
  Form2& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.ExpandAndLoad();
  form.Command2->click();
  window.TabTo(form.List2);
  for (int down = 0; down < 3; ++down) window.Press(Qt::Key_Down);  // position 2, "fw"
  QCOMPARE(form.Text3->text(), QString("196"));

  window.TabTo(form.Text3);
  form.Text3->selectAll();
  QTest::keyClicks(form.Text3, "200");
  window.Press(Qt::Key_Return);

  QCOMPARE(QString::fromStdU16String(std::u16string(*form.MdRows().RowAt(2))),
           QString("200       ; fw"));
  QCOMPARE(form.Text3->text(), QString());  // as after a click on Edit
  QCOMPARE(form.Text4->text(), QString());
}

void Form2KeyboardTest::SaveHandsTheFocusToLoad() {
  TempFolder folder;
  KeyboardWindow window;
  Form2& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Command7->click();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.TabTo(form.Command1);
  window.Press(Qt::Key_Space);  // Load
  QCOMPARE(window.Focus(), QString("Command1"));
  window.TabTo(form.Command2);
  window.Press(Qt::Key_Space);  // Convert, which disables itself
  QCOMPARE(window.Focus(), QString("Command3"));

  window.dialogs.QueueSave(Q(folder / "out.md"));
  window.Press(Qt::Key_Space);  // Save, which disables itself too
  QCOMPARE(FileBytes(folder / "out.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(window.Focus(), QString("Command1"));

  // In the reduced view Load's one click ends where it started.
  form.Command6->click();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.dialogs.QueueSave(Q(folder / "again.md"));
  window.TabTo(form.Command1);
  window.Press(Qt::Key_Space);
  QCOMPARE(FileBytes(folder / "again.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(window.Focus(), QString("Command1"));
}

void Form2KeyboardTest::FirstDownInAListWithNoRowSelected() {
  KeyboardWindow window;
  Form2& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.ExpandAndLoad();

  window.TabTo(form.List1);
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(form.List1), 0);
  QCOMPARE(form.Text1->text(), QString("-1"));

  form.Command2->click();  // Convert: the MD rows are shown, none selected
  window.TabTo(form.List2);
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(form.List2), 0);
  QCOMPARE(form.Text2->text(), QString("0"));  // the header: not editable
  window.Press(Qt::Key_Down);
  window.Press(Qt::Key_Down);
  QCOMPARE(ListIndex(form.List2), 2);
  QCOMPARE(form.Text2->text(), QString("1"));
  QCOMPARE(form.Text3->text(), QString("196"));
}

QTEST_MAIN(Form2KeyboardTest)
#include "form2_keyboard_test.moc"
