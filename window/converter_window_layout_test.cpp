// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls, its two views and the "Show" choice.

#include <cstdlib>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include "documents/row_list.h"
#include "testing/window/converter_window_test_access.h"
#include "window/converter_window.h"
#include "window/list_box.h"
#include "window/twips.h"

using md2conv::Control;
using md2conv::ConverterWindow;
using md2conv::ListIndex;
using md2conv::RectOfTwips;
using md2conv::RowList;
using md2conv::TwipsSize;
using md2conv::testing::ConverterWindowTestAccess;

namespace {

// Rows "md2 0", "md2 1", ... so a test can tell which row it sees.
RowList NumberedRows(const QString& prefix, int count) {
  // Numbering starts at 0, so a count of 140 ends with "md2 139" and a count of 0 gives an empty
  // list. Tests call this once to fill the window and again to build the expected value, and
  // compare the two lists by content.
  RowList rows;
  for (int i = 0; i < count; ++i) rows.Append((prefix + QString::number(i)).toStdU16String());
  return rows;
}

// A null widget gives "none", so a lookup that finds nothing shows up as a failed comparison of
// names instead of a crash.
QString NameOf(const QWidget* widget) { return widget ? widget->objectName() : QString("none"); }

// The control seen at the middle of `control`, looking from the window.
QWidget* SeenAt(ConverterWindow& form, const QWidget* control) {
  // childAt takes a point in the window's own coordinates, while a control's rect starts at 0,0,
  // so the middle has to be mapped first. This also works for a control inside a frame.
  const QPoint middle = control->mapTo(&form, control->rect().center());
  // childAt passes over hidden widgets and returns the frontmost visible one, or null where there
  // is none. So the answer may be a different control that covers `control`, which is what the
  // callers want to find out.
  QWidget* seen = form.childAt(middle);
  // A list is seen through its viewport.
  while (seen && seen->parentWidget() != control->parentWidget()) seen = seen->parentWidget();
  // The climb ends at a widget with the same parent as `control`, that is, `control` itself or a
  // sibling. If no ancestor of the widget seen has that parent, the climb runs off the top and the
  // result is null, which NameOf turns into "none".
  return seen;
}

// Notes where the window's frame stands when the window is first shown.
class PlaceAtShow : public QObject {
 public:
  // Has a meaning only once `seen` is true; a test must check `seen` before it uses the place.
  QPoint place;
  bool seen = false;

 protected:
  // An event filter runs before the watched object handles the event, so the position read here is
  // the one the window had going into its first show.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The `seen` check keeps the first place: a later Show event, such as after a hide, must not
    // overwrite it.
    if (event->type() == QEvent::Show && !seen) {
      seen = true;
      // The cast is unchecked, so this filter may be installed on widgets only. For a top-level
      // widget, pos() is the corner of the frame, not of the client area.
      place = static_cast<QWidget*>(watched)->pos();
    }
    // False lets the event go on to the window; true would swallow it and the window would miss
    // its own Show event.
    return false;
  }
};

}  // namespace

// Each test builds its own ConverterWindow, so none depends on the state another leaves behind. Qt
// Test runs the private slots as tests, except that a slot ending in _data supplies the rows for
// the slot of the same name without that ending, which then runs once per row.
class ConverterWindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsAtCreation_data();
  void ControlsAtCreation();
  void StartsReducedAndCentred();
  void AppearsWhereItIsCentred();
  void StartsOnAnyScreen();
  void OnlyTheActionsFrameInTheReducedView();
  void ExpandedView();
  void ViewSwitchesKeepRowsSelectionsAndTexts();
  void ShowChoice_data();
  void ShowChoice();
  void BothSurvivesReduceAndExpand();
  void DoneIsHiddenByReduceAndStaysHidden();
  void StackingOfOverlappingControls();
  void TabOrder();
  void TabKeyInTheReducedView();
  void LooksOfTheControls();
  void ShowsTheLargestList();
};

void ConverterWindowLayoutTest::ControlsAtCreation_data() {
  // The columns must be added before any row, and each row must stream its values in this same
  // order and with these types. QFETCH finds a column by its name.
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("container");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("enabled");
  // The lists are left out: start-up moves them at once.
  struct Row {
    const char* name;
    // Empty for a control that sits directly in the window; otherwise the object name of its
    // frame.
    const char* container;
    // In twips, measured from the corner of the container and not of the window.
    int left, top, width, height;
    // What this means depends on the class of the control: a label's or box's text, a frame's
    // title, or a button's tool tip.
    const char* text;
    bool enabled;
  };
  const Row rows[] = {
      {"Command5", "", 7920, 8595, 375, 375, "Edit", false},
      {"Text4", "", 1080, 8640, 6735, 285, "", true},
      {"Text3", "", 120, 8640, 855, 285, "", false},
      {"Frame1", "", 7920, 120, 1455, 1455, "Show ", true},
      {"Option1", "Frame1", 120, 720, 1095, 255, "Gp3 1.13", true},
      {"Option2", "Frame1", 120, 360, 1095, 255, "Gp3 2000", true},
      {"Option3", "Frame1", 120, 1080, 735, 255, "Both", true},
      {"Frame2", "", 7920, 1680, 1455, 1335, "Desc nr. ", true},
      {"Text1", "Frame2", 120, 360, 375, 285, "", true},
      {"Text2", "Frame2", 120, 840, 375, 285, "", true},
      {"Label1", "Frame2", 600, 405, 855, 255, "Gp3 2k", true},
      {"Label2", "Frame2", 600, 885, 855, 255, "Gp3 1.13", true},
      {"Frame3", "", 120, 120, 1455, 2775, "Actions ", true},
      {"Command4", "Frame3", 120, 2160, 375, 375, "Exit (Ctrl+Q)", true},
      {"Command6", "Frame3", 120, 1800, 375, 375, "Reduce", true},
      {"Command7", "Frame3", 120, 1800, 375, 375, "Expand", true},
      {"Command3", "Frame3", 120, 1080, 375, 375, "Save MD file (Ctrl+S)", false},
      {"Command2", "Frame3", 120, 720, 375, 375, "Convert MD2 to MD", false},
      {"Command1", "Frame3", 120, 360, 375, 375, "Load MD2 file (Ctrl+O)", true},
      {"Label8", "Frame3", 600, 1860, 615, 255, "Expand", true},
      {"Label6", "Frame3", 600, 2235, 615, 255, "Exit", true},
      {"Label5", "Frame3", 600, 1155, 615, 255, "Saved!", true},
      {"Label4", "Frame3", 600, 420, 615, 255, "Loaded!", true},
      {"Label3", "Frame3", 600, 790, 495, 255, "Done!", true},
      {"Label9", "Frame3", 600, 420, 615, 255, "Load", true},
      {"Text5", "", 7320, 7800, 375, 285, "", true},
      {"Label7", "", 120, 8400, 2775, 495, "Edit values (Bump table excluded)", false},
  };
  for (const Row& row : rows) {
    // The empty container becomes "ConverterWindow" here: Command5 is expected in
    // "ConverterWindow", Option1 in "Frame1". The plain C strings are stored as QString, which is
    // the type the columns declare.
    QTest::newRow(row.name) << row.name << (*row.container ? row.container : "ConverterWindow")
                            << RectOfTwips(row.left, row.top, row.width, row.height) << row.text
                            << row.enabled;
  }
}

void ConverterWindowLayoutTest::ControlsAtCreation() {
  QFETCH(QString, name);
  QFETCH(QString, container);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, enabled);
  ConverterWindow form;
  // The search goes down through all levels, so it also finds controls inside frames. That is why
  // the parent has to be compared separately below.
  const QWidget* control = form.findChild<QWidget*>(name);
  // QVERIFY returns from the test when it fails, so the lines below can use the pointer without a
  // null check.
  QVERIFY(control);
  // The window is recognised by its address, so the result does not depend on the object name the
  // window itself has.
  QCOMPARE(control->parentWidget() == &form ? QString("ConverterWindow")
                                            : NameOf(control->parentWidget()),
           container);
  QCOMPARE(control->geometry(), geometry);
  // isEnabled also takes the parents into account: a control in a disabled frame would count as
  // disabled.
  QCOMPARE(control->isEnabled(), enabled);
  QString shown;
  // Each cast gives null unless the control is of that class, and the classes exclude one another,
  // so at most one of these lines sets `shown`. A control of another class would leave it empty.
  if (auto* label = qobject_cast<const QLabel*>(control)) shown = label->text();
  if (auto* frame = qobject_cast<const QGroupBox*>(control)) shown = frame->title();
  if (auto* option = qobject_cast<const QRadioButton*>(control)) shown = option->text();
  if (auto* box = qobject_cast<const QLineEdit*>(control)) shown = box->text();
  // The buttons carry a picture and no text of their own; their wording is in the tool tip, so
  // that is what gets compared.
  if (auto* button = qobject_cast<const QPushButton*>(control)) {
    QVERIFY(button->text().isEmpty());
    shown = button->toolTip();
  }
  QCOMPARE(shown, text);
}

// The window must already stand in the middle when it appears. A window
// moved there only afterwards is placed by its client area, and a window
// manager that adds the frame later then puts the title bar above the middle.
void ConverterWindowLayoutTest::AppearsWhereItIsCentred() {
  ConverterWindow form;
  PlaceAtShow watch;
  // Must come before show(), or the first Show event is gone before the filter can note it.
  form.installEventFilter(&watch);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QVERIFY(watch.seen);
  const QRect screen = form.screen()->availableGeometry();
  // The reduced window's outer size, frame included, because the place compared below is that of
  // the frame's corner.
  const QSize outer = TwipsSize(1820, 3380);
  // Half of the free room goes on each side: on a screen area 1000 wide starting at 0, a window
  // 120 wide stands at 440. The area's own left and top are added because it need not start at
  // 0,0, for example beside a panel or on a second screen.
  const QPoint middle(screen.left() + (screen.width() - outer.width()) / 2,
                      screen.top() + (screen.height() - outer.height()) / 2);
  // manhattanLength adds the distances across and down, so one pixel off in both directions still
  // passes and two pixels off in both does not.
  QVERIFY2((watch.place - middle).manhattanLength() <= 2,
           qPrintable(QString("frame at %1,%2 when shown, middle place %3,%4")
                          .arg(watch.place.x())
                          .arg(watch.place.y())
                          .arg(middle.x())
                          .arg(middle.y())));
  // Nothing may move the window between its first show and the moment it is exposed.
  QCOMPARE(form.pos(), watch.place);
}

// Also run alone with absurd scale factors (see CMakeLists.txt), which give
// a screen that spans all of int: the window still starts, in the reduced
// view, at a place a widget can have.
void ConverterWindowLayoutTest::StartsOnAnyScreen() {
  ConverterWindow form;
  form.show();
  // A window of almost no pixels is never exposed; its events still run.
  QTest::qWait(50);
  // isVisible only says that the window was shown, so it holds even for a window too small to be
  // exposed.
  QVERIFY(form.isVisible());
  // QWIDGETSIZE_MAX is the largest size Qt lets a widget have; it serves here as the bound for a
  // sensible position on either side of 0.
  QVERIFY2(std::abs(form.x()) <= QWIDGETSIZE_MAX && std::abs(form.y()) <= QWIDGETSIZE_MAX,
           qPrintable(QString("window at %1,%2").arg(form.x()).arg(form.y())));
  QVERIFY(!form.expand_button->isHidden());
  // Expanded, the window is kept on that screen, which is reckoned the same way.
  form.expand_button->click();
  // Gives the events caused by the switch time to run before the position is read again.
  QTest::qWait(50);
  QVERIFY(!form.reduce_button->isHidden());
  QVERIFY2(std::abs(form.x()) <= QWIDGETSIZE_MAX && std::abs(form.y()) <= QWIDGETSIZE_MAX,
           qPrintable(QString("expanded window at %1,%2").arg(form.x()).arg(form.y())));
}

void ConverterWindowLayoutTest::StartsReducedAndCentred() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // frameGeometry includes the title bar and borders, so the given size is that of the whole
  // window and not of its client area.
  QCOMPARE(form.frameGeometry().size(), TwipsSize(1820, 3380));
  const QPoint screen_middle = form.screen()->availableGeometry().center();
  QVERIFY2((form.frameGeometry().center() - screen_middle).manhattanLength() <= 2,
           qPrintable(QString("window middle %1,%2, screen middle %3,%4")
                          .arg(form.frameGeometry().center().x())
                          .arg(form.frameGeometry().center().y())
                          .arg(screen_middle.x())
                          .arg(screen_middle.y())));

  QVERIFY(!form.expand_button->isHidden());
  QVERIFY(form.reduce_button->isHidden());
  // Only the corner is wanted, so the width and height passed for the conversion are 0 and play no
  // part.
  QCOMPARE(form.actions_frame->pos(), RectOfTwips(120, 120, 0, 0).topLeft());
  QVERIFY(form.load_button->isEnabled());
  QVERIFY(!form.save_button->isEnabled());
  QCOMPARE(form.load_label->text(), QString("Load"));
  QCOMPARE(form.view_label->text(), QString("Expand"));
  QCOMPARE(form.exit_label->text(), QString("Exit"));
  // isHidden reports whether the control itself is hidden, whatever the state of its parents. So a
  // control that is merely inside a hidden parent would fail here.
  for (const QWidget* hidden :
       QList<QWidget*>{form.convert_button, form.reduce_button, form.done_label, form.loaded_label,
                       form.saved_label}) {
    QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
  }
  QVERIFY(form.show_md2_option->isChecked());
  QVERIFY(!form.show_md_option->isChecked());
  QVERIFY(!form.show_both_option->isChecked());
  QCOMPARE(form.Md2Rows().Count(), 0);
  QCOMPARE(form.MdRows().Count(), 0);
  QCOMPARE(QApplication::focusWidget(), form.load_button);

  // Start-up left the lists in the full-height layout, the MD2 rows in front.
  QCOMPARE(form.md2_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  // The lists are out of sight in the reduced view, but a hidden widget keeps its geometry, so the
  // layout can be checked before the first Expand.
  QCOMPARE(form.md_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
}

void ConverterWindowLayoutTest::OnlyTheActionsFrameInTheReducedView() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Dragging the border larger shows nothing new.
  form.resize(TwipsSize(9590, 9450));
  // Only direct children are listed here. What sits inside the other frames cannot be visible
  // while its frame is hidden, and the contents of Frame3 are checked by the second loop.
  QStringList seen;
  for (const QWidget* control :
       form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (control->isVisible()) seen << control->objectName();
  }
  QCOMPARE(seen, QStringList{"Frame3"});
  QStringList seen_in_frame;
  for (const QWidget* control : form.actions_frame->findChildren<QWidget*>()) {
    if (control->isVisible()) seen_in_frame << control->objectName();
  }
  // findChildren returns the children in stacking and creation order, which is of no interest
  // here; sorting makes the comparison depend on the names alone.
  seen_in_frame.sort();
  QCOMPARE(seen_in_frame, (QStringList{"Command1", "Command3", "Command4", "Command7", "Label6",
                                       "Label8", "Label9"}));
  QVERIFY(form.position_box->isHidden());
}

void ConverterWindowLayoutTest::ExpandedView() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Where the expanded window fits the screen, so it keeps its corner
  // (converter_window_screen_test has the places where it does not).
  const QPoint top_left = form.screen()->availableGeometry().topLeft() + QPoint(20, 10);
  form.move(top_left);
  // A window manager may carry out the move later, so this comparison is retried until it holds or
  // times out. Without the wait, the checks of the corner below could see the old place.
  QTRY_COMPARE(form.frameGeometry().topLeft(), top_left);
  ConverterWindowTestAccess::SetMd2Rows(form, NumberedRows("md2 ", 140));
  form.expand_button->click();

  QCOMPARE(form.frameGeometry().size(), TwipsSize(9590, 9450));
  QCOMPARE(form.frameGeometry().topLeft(), top_left);
  // Below the other two frames: Frame2 ends at 1680 + 1335 = 3015, which leaves 105 twips, the
  // same gap as between Frame1, ending at 1575, and Frame2 at 1680.
  QCOMPARE(form.actions_frame->pos(), RectOfTwips(7920, 3120, 0, 0).topLeft());
  QCOMPARE(form.view_label->text(), QString("Reduce"));
  QVERIFY(!form.reduce_button->isHidden());
  QVERIFY(form.expand_button->isHidden());
  for (const QWidget* shown : QList<QWidget*>{form.md2_list, form.value_box, form.description_box,
                                              form.edit_label, form.edit_button, form.show_frame,
                                              form.row_number_frame, form.convert_button}) {
    QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
  }
  // The list "Gp3 2000" names, alone.
  QVERIFY(form.md_list->isHidden());
  QVERIFY(form.done_label->isHidden());
  QVERIFY(form.position_box->isHidden());
  // Both lists fill the same rectangle.
  QCOMPARE(form.md2_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  QCOMPARE(form.md_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  // Geometry alone cannot tell which of two lists in one rectangle is in view, so this asks what
  // is found at its middle.
  QCOMPARE(NameOf(SeenAt(form, form.md2_list)), QString("List1"));
  // Enabled states are the ones of creation.
  QVERIFY(!form.convert_button->isEnabled());
  QVERIFY(!form.edit_button->isEnabled());

  form.reduce_button->click();
  QCOMPARE(form.frameGeometry().size(), TwipsSize(1820, 3380));
  // Both switches change the size and leave the top left corner where it was.
  QCOMPARE(form.frameGeometry().topLeft(), top_left);
  QCOMPARE(form.actions_frame->pos(), RectOfTwips(120, 120, 0, 0).topLeft());
  QCOMPARE(form.view_label->text(), QString("Expand"));
}

void ConverterWindowLayoutTest::ViewSwitchesKeepRowsSelectionsAndTexts() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ConverterWindowTestAccess::SetMd2Rows(form, NumberedRows("md2 ", 140));
  ConverterWindowTestAccess::SetMdRows(form, NumberedRows("md ", 101));
  form.expand_button->click();
  form.show_both_option->click();
  // The two lists get different rows, 5 and 7, so that a mix-up between them would show.
  form.md2_list->setCurrentIndex(form.md2_list->model()->index(5, 0));
  form.md_list->setCurrentIndex(form.md_list->model()->index(7, 0));
  // The boxes are filled after the rows are selected, since selecting a row can write into the
  // boxes itself and would replace these texts.
  ConverterWindowTestAccess::SetText(form, Control::kMd2RowNumberBox, "4");
  ConverterWindowTestAccess::SetText(form, Control::kMdRowNumberBox, "6");
  form.value_box->setText("abc");
  ConverterWindowTestAccess::SetText(form, Control::kDescriptionBox, "fw");

  form.reduce_button->click();
  form.expand_button->click();

  // The rows held by the window are compared by content, then the row counts of the list models,
  // so that both what is stored and what is displayed must survive.
  QCOMPARE(form.Md2Rows(), NumberedRows("md2 ", 140));
  QCOMPARE(form.MdRows(), NumberedRows("md ", 101));
  QCOMPARE(form.md2_list->model()->rowCount(), 140);
  QCOMPARE(form.md_list->model()->rowCount(), 101);
  QCOMPARE(ListIndex(form.md2_list), 5);
  QCOMPARE(ListIndex(form.md_list), 7);
  QCOMPARE(form.md2_row_number_box->text(), QString("4"));
  QCOMPARE(form.md_row_number_box->text(), QString("6"));
  QCOMPARE(form.value_box->text(), QString("abc"));
  QCOMPARE(form.description_box->text(), QString("fw"));
  QVERIFY(form.show_both_option->isChecked());
}

void ConverterWindowLayoutTest::ShowChoice_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<bool>("list1_shown");
  QTest::addColumn<QRect>("list1");
  QTest::addColumn<bool>("list2_shown");
  QTest::addColumn<QRect>("list2");
  // A single choice gives this rectangle to both lists, including the hidden one, so ShowChoice
  // checks the geometry of both in every row.
  const QRect full = RectOfTwips(120, 120, 7695, 8025);
  QTest::newRow("Gp3 1.13") << "Option1" << false << full << true << full;
  QTest::newRow("Gp3 2000") << "Option2" << true << full << false << full;
  // The upper list runs from 120 to 4140 and the lower from 4200 to 8220, a gap of 60 twips. The
  // lower end lies 75 below that of the full list, 8145, and still above Label7 at 8400.
  QTest::newRow("Both") << "Option3" << true << RectOfTwips(120, 120, 7695, 4020) << true
                        << RectOfTwips(120, 4200, 7695, 4020);
}

void ConverterWindowLayoutTest::ShowChoice() {
  QFETCH(QString, option);
  QFETCH(bool, list1_shown);
  QFETCH(QRect, list1);
  QFETCH(bool, list2_shown);
  QFETCH(QRect, list2);
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.expand_button->click();
  // Start from another choice, so the option is a change whichever it is.
  (option == "Option3" ? form.show_md_option : form.show_both_option)->click();

  // A real mouse press and release in the middle of the option, so the option must be visible and
  // reachable, which click() would not require.
  QTest::mouseClick(form.findChild<QRadioButton*>(option), Qt::LeftButton);

  QVERIFY(form.findChild<QRadioButton*>(option)->isChecked());
  QCOMPARE(form.md2_list->isVisible(), list1_shown);
  QCOMPARE(form.md2_list->geometry(), list1);
  QCOMPARE(form.md_list->isVisible(), list2_shown);
  QCOMPARE(form.md_list->geometry(), list2);
  // Each checked option counts as 1, so a sum of 1 means that one is checked and the other two are
  // not.
  const int chosen = int(form.show_md_option->isChecked()) +
                     int(form.show_md2_option->isChecked()) +
                     int(form.show_both_option->isChecked());
  QCOMPARE(chosen, 1);
}

void ConverterWindowLayoutTest::BothSurvivesReduceAndExpand() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.expand_button->click();
  form.show_both_option->click();
  form.reduce_button->click();
  form.expand_button->click();
  QVERIFY(form.md2_list->isVisible());
  QVERIFY(form.md_list->isVisible());
  QCOMPARE(form.md2_list->geometry(), RectOfTwips(120, 120, 7695, 4020));
  QCOMPARE(form.md_list->geometry(), RectOfTwips(120, 4200, 7695, 4020));
  // The middle of List2 lies at 4200 + 2010 = 6210, below the end of List1 at 4140, so List1
  // cannot cover it in this layout.
  QCOMPARE(NameOf(SeenAt(form, form.md_list)), QString("List2"));

  // "Gp3 1.13" shows the MD rows alone, also after a switch back and forth.
  form.show_md_option->click();
  QCOMPARE(NameOf(SeenAt(form, form.md_list)), QString("List2"));
  form.reduce_button->click();
  form.expand_button->click();
  QCOMPARE(NameOf(SeenAt(form, form.md_list)), QString("List2"));
  // The hidden List1 has to stay hidden after Expand: both lists share one rectangle here, and
  // showing it again could cover the MD rows.
  QVERIFY(form.md2_list->isHidden());
  QVERIFY(form.show_md_option->isChecked());
}

void ConverterWindowLayoutTest::DoneIsHiddenByReduceAndStaysHidden() {
  ConverterWindow form;
  // The window is not shown in this test, so the handlers are called directly and the checks use
  // isHidden; isVisible would be false for every control.
  form.OnExpand();
  ConverterWindowTestAccess::ShowStatus(form, Control::kDoneLabel, true);
  ConverterWindowTestAccess::ShowStatus(form, Control::kLoadedLabel, true);
  form.OnReduce();
  QVERIFY(form.done_label->isHidden());
  // Reduce hides "Done!" alone of the two marks. Without this check, hiding every status label
  // would pass as well.
  QVERIFY(!form.loaded_label->isHidden());
  form.OnExpand();
  QVERIFY(form.done_label->isHidden());
  QVERIFY(!form.loaded_label->isHidden());
}

void ConverterWindowLayoutTest::StackingOfOverlappingControls() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.expand_button->click();
  form.loaded_label->show();
  form.expand_button->show();  // both view buttons at once, only for this check
  // Label4 and Label9 have the same rectangle, 600, 420, 615, 255, so with both shown only the
  // stacking decides which one is seen.
  QCOMPARE(NameOf(SeenAt(form, form.load_label)), QString("Label4"));
  // Command6 and Command7 share a rectangle too, and Command6 must be in front.
  QCOMPARE(NameOf(SeenAt(form, form.expand_button)), QString("Command6"));
  // Text3 covers the lower part of Label7.
  const QPoint lower_part = form.value_box->geometry().center();
  // childAt returns the innermost widget. If that is a part inside a control and not a direct
  // child of the window, one step up gives the control.
  QCOMPARE(NameOf(form.childAt(lower_part)->parentWidget() == &form
                      ? form.childAt(lower_part)
                      : form.childAt(lower_part)->parentWidget()),
           QString("Text3"));
  // Text3's middle is at about 547, 8782, and Label7 reaches from 8400 to 8895. This makes sure
  // the point lies in both, so that the check above really is about stacking.
  QVERIFY(form.edit_label->geometry().contains(lower_part));
  // With Label4 hidden, "Load" is seen again.
  form.loaded_label->hide();
  QCOMPARE(NameOf(SeenAt(form, form.load_label)), QString("Label9"));
}

void ConverterWindowLayoutTest::TabOrder() {
  ConverterWindow form;
  // Every control that takes the focus, in the order the Tab key visits
  // them: as drawn, the lists, then the right-hand column from top to
  // bottom, then the edit row from left to right. Tab skips what is hidden
  // or disabled.
  const QList<QWidget*> order = {
      form.md2_list,          form.md_list,          form.show_md2_option,
      form.show_md_option,    form.show_both_option, form.md2_row_number_box,
      form.md_row_number_box, form.load_button,      form.convert_button,
      form.save_button,       form.expand_button,    form.reduce_button,
      form.exit_button,       form.value_box,        form.description_box,
      form.edit_button,       form.position_box};  // never shown, so never visited
  QList<QWidget*> visited;
  QWidget* widget = form.md2_list;
  // The focus chain is a ring, and the walk ends where it began, so the test has to come after the
  // first step.
  do {
    // The chain also holds widgets that take no focus, and these are left out. Being hidden or
    // disabled does not change the policy, so such controls stay in the list, unlike in a walk
    // with the Tab key.
    if (widget->focusPolicy() != Qt::NoFocus) visited << widget;
    widget = widget->nextInFocusChain();
  } while (widget != form.md2_list);
  QCOMPARE(visited, order);
  // Labels and frames never take the focus.
  for (QWidget* control : form.findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(control) || qobject_cast<QGroupBox*>(control)) {
      QVERIFY2(control->focusPolicy() == Qt::NoFocus, qPrintable(control->objectName()));
    }
  }
}

void ConverterWindowLayoutTest::TabKeyInTheReducedView() {
  ConverterWindow form;
  form.show();
  // Waits for the active window and not just an exposed one: focusWidget is null while no window
  // of the application is active, and the key presses below would have no target.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), form.load_button);
  QList<QWidget*> visited;
  for (int i = 0; i < 3; ++i) {
    // Each press goes to whatever has the focus at that moment, so the walk follows the real Tab
    // handling, unlike TabOrder, which reads the chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget();
  }
  // Convert is hidden and Save disabled; Expand is above Exit; Tab wraps
  // round to Load.
  QCOMPARE(visited, (QList<QWidget*>{form.expand_button, form.exit_button, form.load_button}));
}

void ConverterWindowLayoutTest::LooksOfTheControls() {
  ConverterWindow form;
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  // An image drawn for each size a title bar or task bar may ask for.
  QCOMPARE(
      form.windowIcon().availableSizes(),
      (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  const QImage large = form.windowIcon().pixmap(QSize(256, 256)).toImage();
  const QImage small = form.windowIcon().pixmap(QSize(16, 16)).toImage();
  // One pixel of the small image fills 16 by 16 in the large one: 255 / 16 gives 15, and 128 / 16
  // gives 8 for the next check. Smooth scaling would blend neighbouring colours.
  QCOMPARE(large.pixelColor(255, 255), small.pixelColor(15, 15));  // pixels repeated, not blurred
  QCOMPARE(large.pixelColor(128, 128), small.pixelColor(8, 8));

  for (QLabel* label : form.findChildren<QLabel*>()) {
    // A red: readable on its background, which the accessibility test checks.
    const QColor text = label->palette().color(QPalette::Active, QPalette::WindowText);
    // Red must be more than twice green, with green equal to blue: 200, 0, 0 passes, while 200,
    // 100, 100 does not, since 200 is not more than 200.
    QVERIFY2(text.red() > 2 * text.green() && text.green() == text.blue(),
             qPrintable(label->objectName() + " " + text.name()));
    // These three labels let what is behind them show through; every other label must paint its
    // own background.
    const bool transparent = label == form.md2_row_number_label ||
                             label == form.md_row_number_label || label == form.load_label;
    QCOMPARE(label->autoFillBackground(), !transparent);
  }
  // The lists get their font when they are first shown.
  form.OnExpand();
  form.show_both_option->click();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  for (md2conv::ListBox* list : {form.md2_list, form.md_list}) {
    // Every character takes the same width, so the columns of the rows line up.
    const QFontMetrics metrics(list->font());
    for (QChar c : QString(" ;iW.m")) {
      // Each character is measured against "0". The sample mixes narrow and wide characters, whose
      // widths differ in a proportional font.
      QCOMPARE(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('0')));
    }
    QCOMPARE(list->font().pointSize(), 9);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  }
  // Read-only is not the same as disabled: these boxes still take the focus and have their place
  // in the Tab order.
  for (QLineEdit* box : {form.md2_row_number_box, form.md_row_number_box, form.description_box})
    QVERIFY(box->isReadOnly());
  QVERIFY(!form.value_box->isReadOnly());

  const struct {
    QPushButton* button;
    QSize picture;
  } buttons[] = {{form.load_button, {16, 16}},  {form.convert_button, {16, 16}},
                 {form.save_button, {16, 16}},  {form.exit_button, {16, 16}},
                 {form.edit_button, {16, 16}},  {form.reduce_button, {18, 18}},
                 {form.expand_button, {18, 18}}};
  for (const auto& [button, picture] : buttons) {
    QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
    // value(0) gives an invalid size when an icon offers none, so the comparison fails in that
    // case instead of reading past the end of the list.
    QCOMPARE(button->icon().availableSizes().value(0), picture);
    QVERIFY(button->text().isEmpty());
  }
  // The arrows differ: down to reduce, up to expand.
  QVERIFY(form.reduce_button->icon().pixmap(18, 18).toImage() !=
          form.expand_button->icon().pixmap(18, 18).toImage());
  // A point near the top in the middle of the picture, which must have the arrow colour. It ties
  // the picture to the right button, where the inequality above would also accept the two swapped.
  QCOMPARE(form.reduce_button->icon().pixmap(18, 18).toImage().pixelColor(9, 1),
           QColor(0, 128, 255));
}

void ConverterWindowLayoutTest::ShowsTheLargestList() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.expand_button->click();
  ConverterWindowTestAccess::SetMd2Rows(form, NumberedRows("row ", RowList::kMaxRows));
  QCOMPARE(form.md2_list->model()->rowCount(), RowList::kMaxRows);
  form.md2_list->scrollToBottom();
  // Rows count from 0, so the last one is kMaxRows - 1. It reads "row 32766", which puts the limit
  // at 32767 rows.
  const QModelIndex last = form.md2_list->model()->index(RowList::kMaxRows - 1, 0);
  // Overlapping the viewport is enough; the last row need not be completely inside it.
  QVERIFY(form.md2_list->viewport()->rect().intersects(form.md2_list->visualRect(last)));
  QCOMPARE(last.data().toString(), QString("row 32766"));
}

// Supplies main with the application object that widgets need. The .moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ConverterWindowLayoutTest)
#include "converter_window_layout_test.moc"
