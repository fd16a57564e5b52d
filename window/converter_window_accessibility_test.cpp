// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader and a keyboard-only user meet it: what
// assistive technology is told of each control, the row lists as lists, the
// events when the arrows move and when a status appears, the Tab order, the
// shortcuts, and captions readable on the background drawn behind them.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "testing/test_support.h"
#include "testing/window/accessibility_on.h"
#include "testing/window/converter_window_test_access.h"
#include "testing/window/scripted_window.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"
#include "window/list_box.h"

using md2conv::ConverterWindow;
using md2conv::ListIndex;
using md2conv::testing::ConverterWindowTestAccess;
using md2conv::testing::Fixture;
using md2conv::testing::Q;
using md2conv::testing::TempFolder;

namespace {

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

QString NameOf(const QWidget* widget) { return widget ? widget->objectName() : QString("none"); }

// The contrast of two colours as text is reckoned (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window on screen and active, as the keys reach it.
struct ActiveWindow : md2conv::testing::ScriptedWindow {
  ActiveWindow() { form.activateWindow(); }
  QString Focus() const { return NameOf(QApplication::focusWidget()); }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
};

// The events recorded for `object` of `type`.
std::vector<md2conv::testing::RecordedEvent> EventsOf(QObject* object, QAccessible::Event type) {
  std::vector<md2conv::testing::RecordedEvent> found;
  for (const auto& event : md2conv::testing::RecordedEvents()) {
    if (event.object == object && event.type == type) found.push_back(event);
  }
  return found;
}

}  // namespace

class ConverterWindowAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { md2conv::testing::RecordedEvents().clear(); }
  void RolesAndNames_data();
  void RolesAndNames();
  void EveryVisibleControlIsNamed();
  void CaptionsLabelTheirBoxes();
  void RowListsAreLists();
  void ArrowsTellTheRowTheyLandOn();
  void StatusesAreAnnounced_data();
  void StatusesAreAnnounced();
  void TabOrderAsDrawn();
  void FocusMarkIsWhollyVisible();
  void KeyUpRuleOnlyForKeysPressedInTheList();
  void Shortcuts();
  void CaptionsAreReadable_data();
  void CaptionsAreReadable();
};

void ConverterWindowAccessibilityTest::initTestCase() {
  if (!md2conv::testing::TurnOnAccessibility()) QSKIP("this platform has no accessibility");
}

void ConverterWindowAccessibilityTest::RolesAndNames_data() {
  QTest::addColumn<bool>("expanded");
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("role");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("description");
  struct Row {
    bool expanded;
    const char* control;
    QAccessible::Role role;
    const char* name;
    const char* description;
  };
  const Row rows[] = {
      // The reduced view.
      {false, "Command1", QAccessible::Button, "Load", "Load MD2 file (Ctrl+O)"},
      {false, "Command3", QAccessible::Button, "Save", "Save MD file (Ctrl+S)"},
      {false, "Command7", QAccessible::Button, "Expand", "Expand"},
      {false, "Command4", QAccessible::Button, "Exit", "Exit (Ctrl+Q)"},
      {false, "Label9", QAccessible::StaticText, "Load", ""},
      {false, "Label8", QAccessible::StaticText, "Expand", ""},
      {false, "Label6", QAccessible::StaticText, "Exit", ""},
      {false, "Label4", QAccessible::Notification, "Loaded!", ""},
      {false, "Label3", QAccessible::Notification, "Done!", ""},
      {false, "Label5", QAccessible::Notification, "Saved!", ""},
      // The expanded view.
      {true, "List1", QAccessible::List, "Gp3 2000 rows", ""},
      {true, "List2", QAccessible::List, "Gp3 1.13 rows", ""},
      {true, "Option2", QAccessible::RadioButton, "Gp3 2000", ""},
      {true, "Option1", QAccessible::RadioButton, "Gp3 1.13", ""},
      {true, "Option3", QAccessible::RadioButton, "Both", ""},
      {true, "Text1", QAccessible::EditableText, "Gp3 2000 row number", ""},
      {true, "Text2", QAccessible::EditableText, "Gp3 1.13 row number", ""},
      {true, "Label1", QAccessible::StaticText, "Gp3 2k", ""},
      {true, "Label2", QAccessible::StaticText, "Gp3 1.13", ""},
      {true, "Command1", QAccessible::Button, "Load", "Load MD2 file (Ctrl+O)"},
      {true, "Command2", QAccessible::Button, "Convert", "Convert MD2 to MD"},
      {true, "Command3", QAccessible::Button, "Save", "Save MD file (Ctrl+S)"},
      {true, "Command6", QAccessible::Button, "Reduce", "Reduce"},
      {true, "Command4", QAccessible::Button, "Exit", "Exit (Ctrl+Q)"},
      {true, "Label8", QAccessible::StaticText, "Reduce", ""},
      {true, "Text3", QAccessible::EditableText, "Value", ""},
      {true, "Text4", QAccessible::EditableText, "Description", ""},
      {true, "Command5", QAccessible::Button, "Edit", "Edit"},
      {true, "Label7", QAccessible::StaticText, "Edit values (Bump table excluded)", ""},
  };
  for (const Row& row : rows) {
    QTest::addRow("%s %s", row.expanded ? "expanded" : "reduced", row.control)
        << row.expanded << row.control << static_cast<int>(row.role) << row.name << row.description;
  }
}

void ConverterWindowAccessibilityTest::RolesAndNames() {
  QFETCH(bool, expanded);
  QFETCH(QString, control);
  QFETCH(int, role);
  QFETCH(QString, name);
  QFETCH(QString, description);
  md2conv::testing::ScriptedWindow window;
  if (expanded) window.Expand();
  QAccessibleInterface* accessible = Accessible(window.form.findChild<QWidget*>(control));
  QVERIFY(accessible);
  QCOMPARE(static_cast<int>(accessible->role()), role);
  QCOMPARE(accessible->text(QAccessible::Name), name);
  if (!description.isEmpty()) QCOMPARE(accessible->text(QAccessible::Description), description);
}

// No control that can be seen is left without a name of its own, and none
// takes its frame's.
void ConverterWindowAccessibilityTest::EveryVisibleControlIsNamed() {
  md2conv::testing::ScriptedWindow window;
  for (bool expanded : {false, true}) {
    if (expanded) window.Expand();
    for (QWidget* control : window.form.findChildren<QWidget*>()) {
      if (!control->isVisible() || control->objectName().isEmpty()) continue;
      if (control->objectName().startsWith("qt_")) continue;  // the lists' own parts
      QAccessibleInterface* accessible = Accessible(control);
      QVERIFY(accessible);
      const QString name = accessible->text(QAccessible::Name).trimmed();
      QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
      if (!qobject_cast<QGroupBox*>(control) && control->parentWidget() != &window.form) {
        QVERIFY2(name != qobject_cast<QGroupBox*>(control->parentWidget())->title().trimmed(),
                 qPrintable(control->objectName() + " is called " + name));
      }
    }
  }
}

void ConverterWindowAccessibilityTest::CaptionsLabelTheirBoxes() {
  ConverterWindow form;
  const struct {
    QLabel* caption;
    QWidget* box;
  } pairs[] = {{form.md2_row_number_label, form.md2_row_number_box},
               {form.md_row_number_label, form.md_row_number_box}};
  // The edit row's caption is no box's label: the value box keeps its name.
  QVERIFY(Accessible(form.value_box)->relations(QAccessible::Label).isEmpty());
  for (const auto& [caption, box] : pairs) {
    QCOMPARE(caption->buddy(), box);
    const auto relations = Accessible(box)->relations(QAccessible::Label);
    QVERIFY2(!relations.isEmpty() && relations.front().first->object() == caption,
             qPrintable(box->objectName()));
  }
}

void ConverterWindowAccessibilityTest::RowListsAreLists() {
  md2conv::testing::ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));
  QAccessibleInterface* md2 = Accessible(form.md2_list);
  QAccessibleInterface* md = Accessible(form.md_list);
  QCOMPARE(md2->role(), QAccessible::List);
  QCOMPARE(md2->childCount(), 140);
  QCOMPARE(md->childCount(), 0);
  QCOMPARE(md2->child(0)->role(), QAccessible::ListItem);
  QCOMPARE(md2->child(0)->text(QAccessible::Name), QString("[gp3 2000 magic file]"));
  QCOMPARE(md2->child(140), nullptr);

  form.convert_button->click();
  QCOMPARE(md->childCount(), 101);
  // The empty row is read out as such, a row of text as its text.
  QCOMPARE(md->child(1)->text(QAccessible::Name), QString("blank"));
  QCOMPARE(md->child(0)->text(QAccessible::Name), QString("[gp3 magic file]"));
  QAccessibleTableInterface* rows = md->tableInterface();
  QVERIFY(rows);
  QCOMPARE(rows->rowCount(), 101);
  QCOMPARE(rows->columnCount(), 1);

  // Selecting through the list's selection selects in the window.
  QVERIFY(rows->selectRow(2));
  QCOMPARE(ListIndex(form.md_list), 2);
  QCOMPARE(form.value_box->text(), QString("196"));
  QCOMPARE(rows->selectedRows(), QList<int>{2});
  QVERIFY(md->child(2)->state().selected);
  QVERIFY(md->child(2)->state().selectable);
  QVERIFY(!md->child(3)->state().selected);

  window.TypeValue("200");
  window.PressEdit();
  QCOMPARE(md->child(2)->text(QAccessible::Name), QString("200       ; fw"));
  // The edited row stays selected, so that Down goes on to the next one.
  QCOMPARE(rows->selectedRows(), QList<int>{2});
  QVERIFY(md->child(2)->state().selected);
}

void ConverterWindowAccessibilityTest::ArrowsTellTheRowTheyLandOn() {
  ActiveWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.md2_list->setFocus(Qt::TabFocusReason);
  for (int row : {0, 1, 2}) {
    md2conv::testing::RecordedEvents().clear();
    window.Press(Qt::Key_Down);
    QCOMPARE(ListIndex(form.md2_list), row);
    const auto focus = EventsOf(form.md2_list, QAccessible::Focus);
    QVERIFY2(!focus.empty(), "no focus event for the row");
    QCOMPARE(focus.back().child, row);
    QAccessibleInterface* item = Accessible(form.md2_list)->child(row);
    // Row 1 is empty, and read out as "blank".
    const std::u16string text(*form.Md2Rows().RowAt(row));
    QCOMPARE(item->text(QAccessible::Name),
             text.empty() ? QString("blank") : QString::fromStdU16String(text));
    QVERIFY(item->state().focused);
    QVERIFY(item->state().selected);
    QCOMPARE(Accessible(form.md2_list)->focusChild(), item);
    const auto selected = EventsOf(form.md2_list, QAccessible::SelectionAdd);
    QVERIFY(!selected.empty());
    QCOMPARE(selected.back().child, row);
  }
}

void ConverterWindowAccessibilityTest::StatusesAreAnnounced_data() {
  QTest::addColumn<QString>("steps");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("text");
  QTest::newRow("Load, expanded") << "expand load"
                                  << "Label4"
                                  << "Loaded!";
  QTest::newRow("Load again, already shown") << "expand load load"
                                             << "Label4"
                                             << "Loaded!";
  QTest::newRow("Convert") << "expand load convert"
                           << "Label3"
                           << "Done!";
  QTest::newRow("Save") << "expand load convert save"
                        << "Label5"
                        << "Saved!";
  QTest::newRow("one click, reduced") << "oneclick"
                                      << "Label5"
                                      << "Saved!";
}

void ConverterWindowAccessibilityTest::StatusesAreAnnounced() {
  QFETCH(QString, steps);
  QFETCH(QString, status);
  QFETCH(QString, text);
  TempFolder folder;
  md2conv::testing::ScriptedWindow window;
  ConverterWindow& form = window.form;
  const QStringList done = steps.split(' ');
  for (int i = 0; i < done.size(); ++i) {
    // Only what the last step tells counts.
    if (i == done.size() - 1) md2conv::testing::RecordedEvents().clear();
    const QString& step = done[i];
    if (step == "expand") window.Expand();
    if (step == "load") window.Load(Fixture("track.md2"));
    if (step == "convert") form.convert_button->click();
    if (step == "save") {
      window.dialogs.QueueSave(Q(folder / "out.md"));
      form.save_button->click();
    }
    if (step == "oneclick") {
      window.dialogs.QueueSave(Q(folder / "out.md"));
      window.Load(Fixture("track.md2"));
    }
  }
  auto* label = form.findChild<QLabel*>(status);
  QVERIFY(label->isVisible());
  QCOMPARE(Accessible(label)->role(), QAccessible::Notification);
  QCOMPARE(Accessible(label)->text(QAccessible::Name), text);
#ifdef _WIN32
  // Qt's UI Automation bridge speaks a value change that carries a text.
  const auto told = EventsOf(label, QAccessible::ValueChanged);
  QCOMPARE(told.size(), std::size_t{1});
  QCOMPARE(told.front().value, text);
#else
  // AT-SPI readers speak a notification that starts showing.
  QCOMPARE(EventsOf(label, QAccessible::ObjectShow).size(), std::size_t{1});
#endif
  // No other status is told of.
  for (QLabel* other : {form.loaded_label, form.done_label, form.saved_label}) {
    if (other == label) continue;
    QVERIFY(EventsOf(other, QAccessible::ObjectShow).empty());
    QVERIFY(EventsOf(other, QAccessible::ValueChanged).empty());
  }
}

void ConverterWindowAccessibilityTest::TabOrderAsDrawn() {
  ActiveWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  const auto walk = [&window](int steps) {
    QStringList visited;
    for (int i = 0; i < steps; ++i) {
      window.Press(Qt::Key_Tab);
      visited << window.Focus();
    }
    return visited;
  };
  // The reduced view: Convert is hidden and Save disabled; Expand lies
  // above Exit.
  QCOMPARE(window.Focus(), QString("Command1"));
  QCOMPARE(walk(3), (QStringList{"Command7", "Command4", "Command1"}));

  // The expanded view after a Convert: the MD2 list and Expand are hidden,
  // Convert disabled, and "Gp3 1.13" the chosen option, where Tab enters the
  // "Show" group.
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.convert_button->click();
  form.md_list->setFocus(Qt::TabFocusReason);
  QCOMPARE(walk(12), (QStringList{"Option1", "Text1", "Text2", "Command1", "Command3", "Command6",
                                  "Command4", "Text3", "Text4", "Command5", "List2", "Option1"}));
  // The arrows go on within the group and choose as they go.
  window.Press(Qt::Key_Up);
  QCOMPARE(window.Focus(), QString("Option2"));
  QVERIFY(form.show_md2_option->isChecked());
  form.md2_list->setFocus(Qt::TabFocusReason);
  QCOMPARE(walk(1), QStringList{"Option2"});
}

// The buttons of the Actions frame overlap by a pixel: the one with the
// focus is seen whole, its edge where the focus mark is drawn included.
void ConverterWindowAccessibilityTest::FocusMarkIsWhollyVisible() {
  ActiveWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.Expand();
  window.Load(Fixture("track.md2"));
  for (QPushButton* button : {form.load_button, form.convert_button, form.reduce_button,
                              form.exit_button, form.edit_button}) {
    button->setFocus(Qt::TabFocusReason);
    QWidget* container = button->parentWidget();
    const QRect area = button->geometry();
    for (int x = area.left(); x <= area.right(); ++x) {
      for (int y : {area.top(), area.bottom()}) {
        QWidget* seen = container->childAt(x, y);
        QVERIFY2(seen == button || button->isAncestorOf(seen),
                 qPrintable(button->objectName() + " is covered by " + NameOf(seen)));
      }
    }
  }
  // Once the focus has gone, the table's stacking holds again.
  form.exit_button->setFocus(Qt::TabFocusReason);
  const QRect reduce = form.reduce_button->geometry();
  QCOMPARE(NameOf(form.actions_frame->childAt(reduce.left() + 5, reduce.bottom())),
           QString("Command4"));
}

void ConverterWindowAccessibilityTest::KeyUpRuleOnlyForKeysPressedInTheList() {
  ActiveWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  window.Expand();
  form.show_both_option->click();  // both lists, one above the other
  // Tab from the MD2 list into the empty MD list: the release reaches the
  // MD list, the press did not.
  form.md2_list->setFocus(Qt::TabFocusReason);
  QTest::keyPress(form.md2_list, Qt::Key_Tab);
  QCOMPARE(window.Focus(), QString("List2"));
  QTest::keyRelease(form.md_list, Qt::Key_Tab);
  QCOMPARE(form.md_row_number_box->text(), QString());
  // A key pressed and released in the list runs the rule.
  QTest::keyClick(form.md_list, Qt::Key_Down);
  QCOMPARE(form.md_row_number_box->text(), QString("-2"));
}

void ConverterWindowAccessibilityTest::Shortcuts() {
  TempFolder folder;
  ActiveWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowActive(&form));
  const auto shown = [&window] { return window.dialogs.shown().size(); };

  // Ctrl+O in the reduced view: the one-click flow, open and save.
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.dialogs.QueueSave(Q(folder / "one.md"));
  window.Press(Qt::Key_O, Qt::ControlModifier);
  QTRY_COMPARE(shown(), std::size_t{2});
  QVERIFY(window.dialogs.shown()[1].save);
  QVERIFY(form.saved_label->isVisible());

  // In the expanded view: Load alone. Save is disabled until Convert, and
  // Ctrl+S does nothing until then.
  window.Expand();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  window.Press(Qt::Key_O, Qt::ControlModifier);
  QTRY_COMPARE(shown(), std::size_t{3});
  QTRY_VERIFY(form.loaded_label->isVisible());
  window.Press(Qt::Key_S, Qt::ControlModifier);
  QTest::qWait(300);
  QCOMPARE(shown(), std::size_t{3});
  form.convert_button->click();
  window.dialogs.QueueSave(Q(folder / "two.md"));
  window.Press(Qt::Key_S, Qt::ControlModifier);
  QTRY_COMPARE(shown(), std::size_t{4});
  QTRY_VERIFY(form.saved_label->isVisible());

  // Ctrl+Q ends at once.
  window.Press(Qt::Key_Q, Qt::ControlModifier);
  QTRY_VERIFY(!form.isVisible());
  QVERIFY(form.session().View().exit);
}

void ConverterWindowAccessibilityTest::CaptionsAreReadable_data() {
  QTest::addColumn<QPalette>("palette");
  QTest::newRow("default") << QPalette();
  QPalette dark(QColor(45, 45, 48), QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  QTest::newRow("dark") << dark;
  QTest::newRow("high contrast black") << QPalette(Qt::white, Qt::black);
}

// Against the pixels drawn behind each caption, in the window as it is
// painted, each visible and enabled caption's text reaches 4.5:1.
void ConverterWindowAccessibilityTest::CaptionsAreReadable() {
  QFETCH(QPalette, palette);
  md2conv::testing::ScriptedWindow window;
  ConverterWindow& form = window.form;
  if (palette != QPalette()) form.setPalette(palette);
  window.Expand();
  for (md2conv::Control status : {md2conv::Control::kDoneLabel, md2conv::Control::kSavedLabel}) {
    ConverterWindowTestAccess::ShowStatus(form, status, true);
  }
  const QImage drawn = form.grab().toImage();
  int checked = 0;
  for (QLabel* label : form.findChildren<QLabel*>()) {
    if (!label->isVisible() || !label->isEnabled()) continue;
    // The colour most of the caption's pixels have: the background, which
    // the letters cover only in part.
    QHash<QRgb, int> pixels;
    const QRect area(label->mapTo(&form, QPoint(0, 0)) * drawn.devicePixelRatio(),
                     label->size() * drawn.devicePixelRatio());
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) ++pixels[drawn.pixel(x, y)];
    }
    const QColor background(std::max_element(pixels.cbegin(), pixels.cend()).key());
    const QColor text = label->palette().color(QPalette::Active, QPalette::WindowText);
    QVERIFY2(text.red() > 2 * text.green(), qPrintable(label->objectName() + " is not red"));
    QVERIFY2(Contrast(text, background) >= 4.5,
             qPrintable(QString("%1: %2 on %3 is %4:1")
                            .arg(label->objectName(), text.name(), background.name())
                            .arg(Contrast(text, background))));
    ++checked;
  }
  QCOMPARE(checked, 7);  // all but "Loaded!", hidden, and the disabled caption of the edit row
}

QTEST_MAIN(ConverterWindowAccessibilityTest)
#include "converter_window_accessibility_test.moc"
