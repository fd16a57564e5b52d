// Selecting rows with the pointer and the keys, and editing MD rows.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "documents/md_row.h"
#include "testing/test_support.h"
#include "window/form2.h"
#include "window/form2_test_access.h"
#include "window/list_box.h"
#include "window/scripted_dialogs.h"
#include "window/window_test_support.h"

using md2conv::Form2;
using md2conv::ListIndex;
using md2conv::RowList;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::Form2TestAccess;
using md2conv::testing::Q;
using md2conv::testing::RowsOfFile;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::TempFolder;

namespace {

std::filesystem::path WindowTestdata(std::string_view name) {
  return std::filesystem::path(MD2CONV_WINDOW_TESTDATA) / name;
}

// `position` must be an existing row, because the result of RowAt is dereferenced directly.
QString RowText(const RowList& rows, int position) {
  return QString::fromStdU16String(std::u16string(*rows.RowAt(position)));
}

// The header and the empty row, then `row` at position 2.
RowList WithRowAtTwo(const QString& row) {
  RowList rows;
  rows.Append(u"[gp3 magic file]");
  rows.Append(u"");
  rows.Append(row.toStdU16String());
  return rows;
}

// The expanded view after Load and Convert of the fixture, ready for edits;
// `md` replaces the converted rows when given.
struct EditWindow {
  // The order matters. The backend is set before any button can ask for a file, the file name is
  // queued before Load takes it, and Convert needs the loaded rows. `md` goes in last, because
  // Convert would build the MD rows anew over it.
  explicit EditWindow(std::optional<RowList> md = std::nullopt) {
    form.SetDialogBackend(&dialogs);
    form.show();
    form.Command7->click();
    dialogs.QueueOpen(Q(Fixture("track.md2")));
    form.Command1->click();
    form.Command2->click();
    if (md) Form2TestAccess::SetMdRows(form, *std::move(md));
  }

  // Scrolls first, since a row outside the visible part has a rectangle outside the viewport and
  // the click would miss it. The click goes to the viewport because that is the widget in which an
  // item view gets its mouse events.
  void Click(md2conv::ListBox* list, int position) {
    const QModelIndex index = list->model()->index(position, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }
  void ClickMd(int position) { Click(form.List2, position); }
  // Sends key events rather than calling setText, so the box handles the input as it would a
  // user's. The old value is deleted first; with an empty `value` nothing is typed after that and
  // the box stays empty.
  void TypeValue(const QString& value) {
    form.Text3->selectAll();
    QTest::keyClick(form.Text3, Qt::Key_Delete);
    QTest::keyClicks(form.Text3, value);
  }
  void PressEdit() { QTest::mouseClick(form.Command5, Qt::LeftButton); }

  ScriptedDialogs dialogs;
  Form2 form;
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per table row. Each test builds its own window,
// so none depends on what another left behind. The class has Q_OBJECT in a .cpp file, which is why
// the .moc file is included at the end.
class EditingTest : public QObject {
  Q_OBJECT

 private slots:
  void SelectingAnMdRow_data();
  void SelectingAnMdRow();
  void SelectingAnMd2Row_data();
  void SelectingAnMd2Row();
  void RowsAreCutByColumns_data();
  void RowsAreCutByColumns();
  void AVeryLongRowIsShownCutButEditedWhole();
  void Edit_data();
  void Edit();
  void RefusedEditChangesNothing_data();
  void RefusedEditChangesNothing();
  void EditWithNoRowSelected();
  void KeysMoveTheSelection();
  void KeyReleaseWithNoRowSelected();
  void ProgramChangesRunNoSelectionHandler();
  void LoadConvertEditSave();
};

// Editable rows are positions 2 to 92 and show their position less one: 2 gives 1 and 92 gives 91.
// The header, the empty row and the bump table from 93 on show 0 and empty boxes. The cases sit on
// both sides of each border.
void EditingTest::SelectingAnMdRow_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("description");
  QTest::newRow("header") << 0 << "0"
                          << ""
                          << "";
  QTest::newRow("empty row") << 1 << "0"
                             << ""
                             << "";
  QTest::newRow("first editable") << 2 << "1"
                                  << "196"
                                  << "fw";
  // Eleven characters end at the ';', so there is a description column but nothing in it. The
  // description box is emptied, whereas a shorter row would leave it alone.
  QTest::newRow("exactly 11 characters") << 54 << "53"
                                         << "0"
                                         << "";
  QTest::newRow("last editable") << 92 << "91"
                                 << "706"
                                 << "car setting 131";
  QTest::newRow("bump table") << 93 << "0"
                              << ""
                              << "";
  QTest::newRow("last bump row") << 100 << "0"
                                 << ""
                                 << "";
}

void EditingTest::SelectingAnMdRow() {
  QFETCH(int, position);
  QFETCH(QString, number);
  QFETCH(QString, value);
  QFETCH(QString, description);
  EditWindow window;
  Form2& form = window.form;
  // Both boxes start with other text, so an expected empty string proves that the selection
  // cleared them and not that they were empty all along.
  form.Text3->setText("old value");
  form.Text4->setText("old description");

  window.ClickMd(position);

  QCOMPARE(ListIndex(form.List2), position);
  QCOMPARE(form.Text2->text(), number);
  QCOMPARE(form.Text3->text(), value);
  QCOMPARE(form.Text4->text(), description);
  QCOMPARE(form.List2->toolTip(), RowText(form.MdRows(), position));
}

// An MD2 row shows its position less one without exception, so the first row gives -1 where the MD
// header gives 0.
void EditingTest::SelectingAnMd2Row_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("number");
  QTest::newRow("first") << 0 << "-1";
  QTest::newRow("second") << 1 << "0";
  QTest::newRow("a row the bump table comes from") << 139 << "138";
}

void EditingTest::SelectingAnMd2Row() {
  QFETCH(int, position);
  QFETCH(QString, number);
  EditWindow window;
  Form2& form = window.form;
  form.Option2->click();
  // Selecting an MD2 row fills only its own number box. The value box keeps this text, and the MD
  // row number stays empty because no MD row was selected.
  form.Text3->setText("kept");

  window.Click(form.List1, position);

  QCOMPARE(form.Text1->text(), number);
  QCOMPARE(form.List1->toolTip(), RowText(form.Md2Rows(), position));
  QCOMPARE(form.Text2->text(), QString());
  QCOMPARE(form.Text3->text(), QString("kept"));
}

// The value is the first five characters and the description starts at column 12, both without
// their outer blanks. "12345678901234" therefore gives "12345" and "234", and a sixth digit is
// lost from the value. The ';' itself is not searched for: with it in column 10, column 12 is
// already the first '?'.
void EditingTest::RowsAreCutByColumns_data() {
  QTest::addColumn<QString>("row");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("description");
  QTest::newRow("usual row") << "196       ; fw"
                             << "196"
                             << "fw";
  QTest::newRow("five digits") << "16384     ; unused"
                               << "16384"
                               << "unused";
  QTest::newRow("';' in column 10") << "980      ; ?? cc grip factor ace"
                                    << "980"
                                    << "?? cc grip factor ace";
  QTest::newRow("no blanks at all") << "12345678901234"
                                    << "12345"
                                    << "234";
  QTest::newRow("six digits") << "123456    ; fw"
                              << "12345"
                              << "fw";
  QTest::newRow("shorter than 11: no description") << "5"
                                                   << "5"
                                                   << "kept";
}

void EditingTest::RowsAreCutByColumns() {
  QFETCH(QString, row);
  QFETCH(QString, value);
  QFETCH(QString, description);
  EditWindow window(WithRowAtTwo(row));
  // Marks the description box: the row "5" is too short to have a description and must leave this
  // text, while the other rows must replace it.
  window.form.Text4->setText("kept");

  window.ClickMd(2);

  QCOMPARE(window.form.Text2->text(), QString("1"));
  QCOMPARE(window.form.Text3->text(), value);
  QCOMPARE(window.form.Text4->text(), description);
  QCOMPARE(window.form.List2->toolTip(), row);
}

void EditingTest::AVeryLongRowIsShownCutButEditedWhole() {
  const QString description(100000, QChar('d'));
  EditWindow window(WithRowAtTwo("196       ; " + description));
  // The expected text is the first 4096 characters of the row and then an ellipsis: 12 for "196
  // ; " and 4084 times 'd'.
  const QString shown = QString(12, ' ').replace(0, 3, "196").replace(10, 1, ";") +
                        QString(4096 - 12, QChar('d')) + QChar(0x2026);

  window.ClickMd(2);

  QCOMPARE(window.form.List2->model()->index(2, 0).data().toString(), shown);
  QCOMPARE(window.form.List2->toolTip(), shown);
  QCOMPARE(window.form.Text4->text(), description);  // the whole description
  window.form.Text3->setText("7");
  window.PressEdit();
  QCOMPARE(RowText(window.form.MdRows(), 2), "7         ; " + description);
}

// An edited row is the typed text filled up with blanks to ten characters, then "; " and the
// description. " 12" gets seven blanks, so its leading blank stays in the row and disappears only
// when the row is selected again and cut.
void EditingTest::Edit_data() {
  QTest::addColumn<QString>("row");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("edited");
  QTest::addColumn<QString>("shown_again");
  QTest::newRow("one character") << "196       ; fw"
                                 << "7"
                                 << "7         ; fw"
                                 << "7";
  QTest::newRow("five characters") << "196       ; fw"
                                   << "12345"
                                   << "12345     ; fw"
                                   << "12345";
  QTest::newRow("as typed, blank and all") << "196       ; fw"
                                           << " 12"
                                           << " 12       ; fw"
                                           << "12";
  QTest::newRow("not a number") << "196       ; fw"
                                << "abc"
                                << "abc       ; fw"
                                << "abc";
  QTest::newRow("';' moves to column 11") << "980      ; ?? cc grip factor ace"
                                          << "980"
                                          << "980       ; ?? cc grip factor ace"
                                          << "980";
}

void EditingTest::Edit() {
  QFETCH(QString, row);
  QFETCH(QString, typed);
  QFETCH(QString, edited);
  QFETCH(QString, shown_again);
  // The row under test sits among the real rows of the file, so comparing the whole list later
  // also shows that no neighbour was changed.
  RowList rows = RowsOfFile(Fixture("track.md"));
  md2conv::ReplaceRow(rows, 2, row.toStdU16String());
  EditWindow window(rows);
  Form2& form = window.form;

  window.ClickMd(2);
  window.TypeValue(typed);
  window.PressEdit();

  RowList expected = rows;
  md2conv::ReplaceRow(expected, 2, edited.toStdU16String());
  QCOMPARE(form.MdRows(), expected);
  QCOMPARE(form.List2->model()->index(2, 0).data().toString(), edited);
  QCOMPARE(form.Text5->text(), QString("2"));
  QCOMPARE(form.Text3->text(), QString());
  QCOMPARE(form.Text4->text(), QString());
  QCOMPARE(ListIndex(form.List2), -1);
  // Row number and tooltip still tell of the row as it was selected.
  QCOMPARE(form.Text2->text(), QString("1"));
  QCOMPARE(form.List2->toolTip(), row);

  // Pressing Edit again changes nothing.
  window.PressEdit();
  QCOMPARE(form.MdRows(), expected);

  window.ClickMd(2);
  QCOMPARE(form.Text3->text(), shown_again);
}

// A value may have one to five characters, and the description must not be empty. Position 54 is
// an editable row but has no description, so it is refused as well.
void EditingTest::RefusedEditChangesNothing_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("typed");
  QTest::newRow("six characters") << 2 << "123456";
  QTest::newRow("value box empty") << 2 << "";
  QTest::newRow("description empty") << 54 << "1";
  QTest::newRow("header row") << 0 << "1";
  QTest::newRow("bump table row") << 93 << "1";
}

void EditingTest::RefusedEditChangesNothing() {
  QFETCH(int, position);
  QFETCH(QString, typed);
  EditWindow window;
  Form2& form = window.form;
  window.ClickMd(position);
  window.TypeValue(typed);
  // Read before Edit is pressed, since the description depends on the row; for all but position 2
  // it is empty.
  const QString description = form.Text4->text();

  window.PressEdit();

  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  QCOMPARE(form.Text3->text(), typed);
  QCOMPARE(form.Text4->text(), description);
  QCOMPARE(ListIndex(form.List2), position);
  // Still empty, so a refused edit does not even note the position it would have replaced.
  QCOMPARE(form.Text5->text(), QString());
}

void EditingTest::EditWithNoRowSelected() {
  EditWindow window;
  Form2& form = window.form;
  window.ClickMd(2);
  window.TypeValue("7");
  // Clearing the selection runs no handler, so the boxes keep "7" and "fw". Both would do for an
  // edit, and only the missing row stands in its way.
  form.List2->clearSelection();

  window.PressEdit();

  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  // Unlike in the refused edits, the position is noted here: -1, for no selected row.
  QCOMPARE(form.Text5->text(), QString("-1"));
  QCOMPARE(form.Text3->text(), QString("7"));
  QCOMPARE(form.Text4->text(), QString("fw"));
}

void EditingTest::KeysMoveTheSelection() {
  EditWindow window;
  Form2& form = window.form;
  const RowList& rows = form.MdRows();
  window.ClickMd(92);

  // Steps from the last editable row onto the first bump table row, which must empty the boxes;
  // Key_Up then has to fill them again.
  QTest::keyClick(form.List2, Qt::Key_Down);
  QCOMPARE(ListIndex(form.List2), 93);
  QCOMPARE(form.Text2->text(), QString("0"));
  QCOMPARE(form.Text3->text(), QString());
  QCOMPARE(form.Text4->text(), QString());
  QCOMPARE(form.List2->toolTip(), RowText(rows, 93));

  QTest::keyClick(form.List2, Qt::Key_Up);
  QCOMPARE(ListIndex(form.List2), 92);
  QCOMPARE(form.Text2->text(), QString("91"));
  QCOMPARE(form.Text3->text(), QString("706"));
  QCOMPARE(form.Text4->text(), QString("car setting 131"));
  QCOMPARE(form.List2->toolTip(), RowText(rows, 92));

  QTest::keyClick(form.List2, Qt::Key_Home);
  QCOMPARE(ListIndex(form.List2), 0);
  QCOMPARE(form.Text2->text(), QString("0"));
  QCOMPARE(form.Text3->text(), QString());
  QCOMPARE(form.List2->toolTip(), QString("[gp3 magic file]"));

  // Two steps from the header, over the empty row at 1, to position 2.
  QTest::keyClick(form.List2, Qt::Key_Down);
  QTest::keyClick(form.List2, Qt::Key_Down);
  QCOMPARE(form.Text2->text(), QString("1"));
  QCOMPARE(form.Text3->text(), QString("196"));
  QCOMPARE(form.Text4->text(), QString("fw"));
}

void EditingTest::KeyReleaseWithNoRowSelected() {
  EditWindow window;
  Form2& form = window.form;
  form.List2->setFocus();
  form.Text2->setText("5");
  form.Text3->setText("kept");
  form.Text4->setText("kept too");

  // Shift moves no selection, so only the key release handler of the list runs. It takes the
  // position -1 less one, which gives the -2 below, and leaves the value and description alone.
  QTest::keyClick(form.List2, Qt::Key_Shift);

  QCOMPARE(ListIndex(form.List2), -1);
  QCOMPARE(form.Text2->text(), QString("-2"));
  QCOMPARE(form.Text3->text(), QString("kept"));
  QCOMPARE(form.Text4->text(), QString("kept too"));
}

void EditingTest::ProgramChangesRunNoSelectionHandler() {
  EditWindow window;
  Form2& form = window.form;
  window.ClickMd(5);
  QCOMPARE(form.Text2->text(), QString("4"));
  // A marker: if the selection handler ran during the conversion, it would overwrite this text
  // with a row number.
  form.Text2->setText("kept");

  // Convert once more: the MD rows are cleared and built again.
  form.Command2_Click();
  QCOMPARE(ListIndex(form.List2), -1);
  QCOMPARE(form.Text2->text(), QString("kept"));
  // The tooltip keeps the text of the last row the user selected.
  QCOMPARE(form.List2->toolTip(), RowText(form.MdRows(), 5));

  // Load in the reduced view refills both lists and clears no box.
  form.Option2->click();
  window.Click(form.List1, 3);
  QCOMPARE(form.Text1->text(), QString("2"));
  form.Text1->setText("kept");
  form.Command6->click();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  // Load in the reduced view also asks where to save. Both answers must be queued before the
  // click, and the check for zero pending answers shows that both dialogs were really asked for.
  window.dialogs.QueueSave(std::nullopt);
  form.Command1->click();
  QCOMPARE(window.dialogs.pending(), 0);
  QCOMPARE(ListIndex(form.List1), -1);
  QCOMPARE(form.Text1->text(), QString("kept"));
  QCOMPARE(form.List1->toolTip(), RowText(form.Md2Rows(), 3));
}

// Goes the whole way with pointer and keys on a window of its own, and judges only the saved file
// at the end. It waits until the window is exposed before the first click.
void EditingTest::LoadConvertEditSave() {
  TempFolder folder;
  ScriptedDialogs dialogs;
  Form2 form;
  form.SetDialogBackend(&dialogs);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.Command7, Qt::LeftButton);
  dialogs.QueueOpen(Q(Fixture("track.md2")));
  QTest::mouseClick(form.Command1, Qt::LeftButton);
  QTest::mouseClick(form.Command2, Qt::LeftButton);

  // Row 79 of the list, position 80: "550       ; car setting 119".
  const QModelIndex row = form.List2->model()->index(80, 0);
  form.List2->scrollTo(row);
  QTest::mouseClick(form.List2->viewport(), Qt::LeftButton, {},
                    form.List2->visualRect(row).center());
  QCOMPARE(form.Text2->text(), QString("79"));
  QCOMPARE(form.Text3->text(), QString("550"));
  QCOMPARE(form.Text4->text(), QString("car setting 119"));
  QTest::mouseDClick(form.Text3, Qt::LeftButton);
  // Ctrl+A selects the whole value, so the typed digits replace "550" instead of being added to
  // it.
  QTest::keyClick(form.Text3, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form.Text3, "4321");
  QTest::mouseClick(form.Command5, Qt::LeftButton);

  dialogs.QueueSave(Q(folder / "track.md"));
  QTest::mouseClick(form.Command3, Qt::LeftButton);

  // Compares bytes and not rows, so line ends and encoding count too.
  QCOMPARE(FileBytes(folder / "track.md"), FileBytes(WindowTestdata("track_edited.md")));
}

QTEST_MAIN(EditingTest)
#include "editing_test.moc"
