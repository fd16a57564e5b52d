// SPDX-License-Identifier: GPL-3.0-or-later
// Selecting rows with the pointer and the keys, and editing MD rows.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "documents/md_row.h"
#include "testing/test_support.h"
#include "testing/window/converter_window_test_access.h"
#include "testing/window/scripted_window.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"
#include "window/list_box.h"

using md2conv::Control;
using md2conv::ConverterWindow;
using md2conv::ListIndex;
using md2conv::RowList;
using md2conv::testing::ConverterWindowTestAccess;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::Q;
using md2conv::testing::RowsOfFile;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::ScriptedWindow;
using md2conv::testing::TempFolder;

namespace {

// Joins the name to the folder the build passes in as MD2CONV_WINDOW_TESTDATA, which has to expand
// to a string literal. An absolute name would replace that folder instead of extending it.
std::filesystem::path WindowTestdata(std::string_view name) {
  return std::filesystem::path(MD2CONV_WINDOW_TESTDATA) / name;
}

// Gives one row as a QString, ready for comparison with what a widget shows. The result of RowAt
// is dereferenced unchecked, so the position must be one the list has.
QString RowText(const RowList& rows, int position) {
  return QString::fromStdU16String(std::u16string(*rows.RowAt(position)));
}

// The header and the empty row, then `row` at position 2.
RowList WithRowAtTwo(const QString& row) {
  // The two leading rows matter: positions 0 and 1 are not offered for editing, so a row under
  // test has to sit at position 2 or later. At position 2 its row number is 1.
  RowList rows;
  rows.Append(u"[gp3 magic file]");
  rows.Append(u"");
  rows.Append(row.toStdU16String());
  return rows;
}

}  // namespace

// Drives the window the way a user would and compares its boxes, lists, tooltips and saved files
// with expected text. QtTest finds the tests through the private slots: a slot ending in _data
// fills a table, and the slot of the same name without the ending runs once per table row. Each
// test builds its own window, so no selection or edit carries over and the tests don't depend on
// their order. QCOMPARE and QVERIFY return from the running function on failure, so later steps
// may rely on what earlier checks established.
class ConverterWindowEditingTest : public QObject {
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
  void OpenEditSaveUndoSave();
};

// Editable rows run from position 2 to 92 and show their position less one, 1 to 91. The header,
// the empty row and the bump table from 93 on show 0 and leave both text boxes empty.
void ConverterWindowEditingTest::SelectingAnMdRow_data() {
  // Column names and types have to agree with the QFETCH lines of the test, since QtTest matches
  // them only at run time.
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
  // A row with a value but no description: the value box is filled while the description box has
  // to be emptied, so the two can't be treated as one.
  QTest::newRow("exactly 11 characters") << 54 << "53"
                                         << "0"
                                         << "";
  // Positions 92 and 93 are the two sides of the border between editable rows and bump table; an
  // off-by-one in either direction fails one of the two cases.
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

void ConverterWindowEditingTest::SelectingAnMdRow() {
  QFETCH(int, position);
  QFETCH(QString, number);
  QFETCH(QString, value);
  QFETCH(QString, description);
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  // Both boxes start with stale text. Otherwise the cases that expect an empty box would pass even
  // if selecting a row never cleared it.
  form.value_box->setText("old value");
  ConverterWindowTestAccess::SetText(form, Control::kDescriptionBox, "old description");

  window.ClickMd(position);

  QCOMPARE(ListIndex(form.md_list), position);
  QCOMPARE(form.md_row_number_box->text(), number);
  QCOMPARE(form.value_box->text(), value);
  QCOMPARE(form.description_box->text(), description);
  // The tooltip holds the row's text for rows that can't be edited too, although their value and
  // description boxes stay empty.
  QCOMPARE(form.md_list->toolTip(), RowText(form.MdRows(), position));
}

// Here the number is the position less one with no exception for the top row: position 0 gives -1,
// where the MD list gives 0, and position 139 gives 138.
void ConverterWindowEditingTest::SelectingAnMd2Row_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("number");
  QTest::newRow("first") << 0 << "-1";
  QTest::newRow("second") << 1 << "0";
  QTest::newRow("a row the bump table comes from") << 139 << "138";
}

void ConverterWindowEditingTest::SelectingAnMd2Row() {
  QFETCH(int, position);
  QFETCH(QString, number);
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  form.show_md2_option->click();
  // A marker for the last check: selecting an MD2 row must leave the MD side alone, so this text
  // survives and the MD row number box stays empty.
  form.value_box->setText("kept");

  window.Click(form.md2_list, position);

  QCOMPARE(form.md2_row_number_box->text(), number);
  QCOMPARE(form.md2_list->toolTip(), RowText(form.Md2Rows(), position));
  QCOMPARE(form.md_row_number_box->text(), QString());
  QCOMPARE(form.value_box->text(), QString("kept"));
}

// The value is what stands before the ";", at most ten characters, without the blanks that pad it.
// The description is the text after the ";" without the blank that follows it. The cases move the
// ";" around and leave it out.
void ConverterWindowEditingTest::RowsAreCutByColumns_data() {
  QTest::addColumn<QString>("row");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("description");
  QTest::newRow("usual row") << "196       ; fw"
                             << "196"
                             << "fw";
  QTest::newRow("five digits") << "16384     ; unused"
                               << "16384"
                               << "unused";
  // "980" and six blanks put the ";" in the tenth place, inside the ten value columns. Taking the
  // first ten characters blindly would show the ";" as part of the value.
  QTest::newRow("';' in column 10") << "980      ; ?? cc grip factor ace"
                                    << "980"
                                    << "?? cc grip factor ace";
  // The description is the row's own text after its ";": none without one,
  // never what the box held before.
  QTest::newRow("no blanks at all") << "12345678901234"
                                    << "1234567890"
                                    << "";
  QTest::newRow("six digits") << "123456    ; fw"
                              << "123456"
                              << "fw";
  // The sign counts as a character like a digit: six characters and four blanks fill the ten value
  // columns.
  QTest::newRow("six characters, a sign") << "-16384    ; physics 64"
                                          << "-16384"
                                          << "physics 64";
  QTest::newRow("nine digits") << "123456789 ; long value"
                               << "123456789"
                               << "long value";
  // The value fills its ten columns, so no blank separates it from the ";" and trimming has
  // nothing to remove.
  QTest::newRow("ten digits") << "1234567890; ten"
                              << "1234567890"
                              << "ten";
  QTest::newRow("shorter than 11: no description") << "5"
                                                   << "5"
                                                   << "";
  QTest::newRow("';' in column 9") << "20      ; ?? cc power factor ace"
                                   << "20"
                                   << "?? cc power factor ace";
}

void ConverterWindowEditingTest::RowsAreCutByColumns() {
  QFETCH(QString, row);
  QFETCH(QString, value);
  QFETCH(QString, description);
  ScriptedWindow window;
  window.LoadAndConvertExpanded(WithRowAtTwo(row));
  // Makes the cases without a description meaningful: they expect an empty box, so this text must
  // be gone after the click.
  ConverterWindowTestAccess::SetText(window.form, Control::kDescriptionBox, "kept");

  window.ClickMd(2);

  QCOMPARE(window.form.md_row_number_box->text(), QString("1"));
  QCOMPARE(window.form.value_box->text(), value);
  QCOMPARE(window.form.description_box->text(), description);
  QCOMPARE(window.form.md_list->toolTip(), row);
}

// The list and its tooltip show a shortened text, while the description box and Edit work on the
// full row. Were Edit to start from the shortened text, it would destroy the rest of the
// description.
void ConverterWindowEditingTest::AVeryLongRowIsShownCutButEditedWhole() {
  const QString description(100000, QChar('d'));
  ScriptedWindow window;
  window.LoadAndConvertExpanded(WithRowAtTwo("196       ; " + description));
  // Builds "196", seven blanks, ";" and one blank, 12 characters, then 4084 times "d". That makes
  // 4096 characters of the row, and the ellipsis comes as one more, 4097 in all.
  const QString shown = QString(12, ' ').replace(0, 3, "196").replace(10, 1, ";") +
                        QString(4096 - 12, QChar('d')) + QChar(0x2026);

  window.ClickMd(2);

  QCOMPARE(window.form.md_list->model()->index(2, 0).data().toString(), shown);
  QCOMPARE(window.form.md_list->toolTip(), shown);
  QCOMPARE(window.form.description_box->text(), description);  // the whole description
  window.form.value_box->setText("7");
  window.PressEdit();
  QCOMPARE(RowText(window.form.MdRows(), 2), "7         ; " + description);
}

// The columns are the row before the edit, the text typed, the row as it is then stored, and the
// value box afterwards. The last two can differ because storing pads the value and showing it
// trims the blanks.
void ConverterWindowEditingTest::Edit_data() {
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
  // The leading blank is stored and counts towards the ten columns: " 12" gets seven blanks of
  // padding, not eight. Showing the row again drops it, so the box reads "12".
  QTest::newRow("as typed, blank and all") << "196       ; fw"
                                           << " 12"
                                           << " 12       ; fw"
                                           << "12";
  QTest::newRow("not a number") << "196       ; fw"
                                << "abc"
                                << "abc       ; fw"
                                << "abc";
  // Even an unchanged value can change the row: Edit builds it anew with ten value columns, which
  // moves the ";" from the tenth place to the eleventh.
  QTest::newRow("';' moves to column 11") << "980      ; ?? cc grip factor ace"
                                          << "980"
                                          << "980       ; ?? cc grip factor ace"
                                          << "980";
  QTest::newRow("six characters kept as shown") << "-16384    ; physics 64"
                                                << "-16384"
                                                << "-16384    ; physics 64"
                                                << "-16384";
  // Ten characters is the longest value accepted and leaves no padding; the refused cases below
  // try eleven.
  QTest::newRow("ten characters") << "196       ; fw"
                                  << "1234567890"
                                  << "1234567890; fw"
                                  << "1234567890";
}

void ConverterWindowEditingTest::Edit() {
  QFETCH(QString, row);
  QFETCH(QString, typed);
  QFETCH(QString, edited);
  QFETCH(QString, shown_again);
  RowList rows = RowsOfFile(Fixture("track.md"));
  // Only position 2 of the fixture is swapped for the row under test. The other rows stay real
  // ones, so the comparison of the full list also catches an edit that touches a neighbour.
  md2conv::ReplaceRow(rows, 2, row.toStdU16String());
  ScriptedWindow window;
  window.LoadAndConvertExpanded(rows);
  ConverterWindow& form = window.form;

  window.ClickMd(2);
  window.TypeValue(typed);
  window.PressEdit();

  RowList expected = rows;
  md2conv::ReplaceRow(expected, 2, edited.toStdU16String());
  QCOMPARE(form.MdRows(), expected);
  QCOMPARE(form.md_list->model()->index(2, 0).data().toString(), edited);
  // This box gives the position in the list, 2, while the row number box below gives 1 for the
  // same row.
  QCOMPARE(form.position_box->text(), QString("2"));
  // The edited row stays selected and shows as it now reads.
  QCOMPARE(ListIndex(form.md_list), 2);
  QCOMPARE(form.value_box->text(), shown_again);
  QCOMPARE(form.md_row_number_box->text(), QString("1"));
  QCOMPARE(form.md_list->toolTip(), edited);
  QVERIFY(window.dialogs.messages().empty());

  // Pressing Edit again writes the row as the boxes show it.
  window.PressEdit();
  // The second press starts from the trimmed box, so the row can change again: " 12" was stored
  // with its leading blank, but "12" is now written with eight blanks after it. Both results are
  // dereferenced, so the table may hold only values that BuildMdRow accepts and rows that have a
  // description.
  md2conv::ReplaceRow(expected, 2,
                      *md2conv::BuildMdRow(shown_again.toStdU16String(),
                                           *md2conv::MdRowDescription(edited.toStdU16String())));
  QCOMPARE(form.MdRows(), expected);

  // Down goes on from the edited row to the next.
  form.md_list->setFocus();
  QTest::keyClick(form.md_list, Qt::Key_Down);
  QCOMPARE(ListIndex(form.md_list), 3);
  QCOMPARE(form.md_row_number_box->text(), QString("2"));

  // Coming back from the next row fills the value box from the stored row, which shows that the
  // box was not merely left as typed.
  window.ClickMd(2);
  QCOMPARE(form.value_box->text(), shown_again);
}

// Two reasons lie in the value, too long or empty, and two in the row. The row cases type "1",
// which is a valid value, so the refusal can only come from the position.
void ConverterWindowEditingTest::RefusedEditChangesNothing_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("message");
  QTest::newRow("eleven characters")
      << 2 << "12345678901"
      << "Nothing was changed: the value \"12345678901\" is longer than 10 characters.";
  QTest::newRow("value box empty") << 2 << ""
                                   << "Nothing was changed: the value is empty.";
  QTest::newRow("header row") << 0 << "1"
                              << "Nothing was changed: the header, the empty row under it and the "
                                 "bump table are not offered for editing.";
  QTest::newRow("bump table row") << 93 << "1"
                                  << "Nothing was changed: the header, the empty row under it and "
                                     "the bump table are not offered for editing.";
}

void ConverterWindowEditingTest::RefusedEditChangesNothing() {
  QFETCH(int, position);
  QFETCH(QString, typed);
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  window.ClickMd(position);
  window.TypeValue(typed);
  // Read before the press because the expected text depends on the row: "fw" at position 2,
  // nothing for the header or the bump table.
  const QString description = form.description_box->text();

  window.PressEdit();

  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  QCOMPARE(form.value_box->text(), typed);
  QCOMPARE(form.description_box->text(), description);
  QCOMPARE(ListIndex(form.md_list), position);
  // No edit has succeeded in this window, so the position box is still empty. A refused edit must
  // not fill it.
  QCOMPARE(form.position_box->text(), QString());
  // The reason is shown.
  QFETCH(QString, message);
  QCOMPARE(window.dialogs.messages(), std::vector<QString>{message});
}

void ConverterWindowEditingTest::EditWithNoRowSelected() {
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  window.ClickMd(2);
  window.TypeValue("7");
  // Drops the selection but leaves the boxes filled, so Edit finds a value and a description with
  // no row to write them to.
  form.md_list->clearSelection();

  window.PressEdit();

  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  // With no row selected the position box does change, to -1, unlike after the refusals above
  // where it stays empty.
  QCOMPARE(form.position_box->text(), QString("-1"));
  QCOMPARE(form.value_box->text(), QString("7"));
  QCOMPARE(form.description_box->text(), QString("fw"));
}

// Moves by keyboard over both borders of the editable range, and checks that number, value,
// description and tooltip follow the selection.
void ConverterWindowEditingTest::KeysMoveTheSelection() {
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  const RowList& rows = form.MdRows();
  window.ClickMd(92);

  // From the last editable row into the bump table: the selection moves on, but the number falls
  // to 0 and both text boxes are emptied.
  QTest::keyClick(form.md_list, Qt::Key_Down);
  QCOMPARE(ListIndex(form.md_list), 93);
  QCOMPARE(form.md_row_number_box->text(), QString("0"));
  QCOMPARE(form.value_box->text(), QString());
  QCOMPARE(form.description_box->text(), QString());
  QCOMPARE(form.md_list->toolTip(), RowText(rows, 93));

  QTest::keyClick(form.md_list, Qt::Key_Up);
  QCOMPARE(ListIndex(form.md_list), 92);
  QCOMPARE(form.md_row_number_box->text(), QString("91"));
  QCOMPARE(form.value_box->text(), QString("706"));
  QCOMPARE(form.description_box->text(), QString("car setting 131"));
  QCOMPARE(form.md_list->toolTip(), RowText(rows, 92));

  QTest::keyClick(form.md_list, Qt::Key_Home);
  QCOMPARE(ListIndex(form.md_list), 0);
  QCOMPARE(form.md_row_number_box->text(), QString("0"));
  QCOMPARE(form.value_box->text(), QString());
  QCOMPARE(form.md_list->toolTip(), QString("[gp3 magic file]"));

  // The first Down lands on the empty row at position 1, the second on the first editable row at
  // 2.
  QTest::keyClick(form.md_list, Qt::Key_Down);
  QTest::keyClick(form.md_list, Qt::Key_Down);
  QCOMPARE(form.md_row_number_box->text(), QString("1"));
  QCOMPARE(form.value_box->text(), QString("196"));
  QCOMPARE(form.description_box->text(), QString("fw"));
}

// Shift moves no selection, so only the handling of the key release can change anything. It
// rewrites the row number box and leaves the two text boxes as they were.
void ConverterWindowEditingTest::KeyReleaseWithNoRowSelected() {
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  form.md_list->setFocus();
  ConverterWindowTestAccess::SetText(form, Control::kMdRowNumberBox, "5");
  form.value_box->setText("kept");
  ConverterWindowTestAccess::SetText(form, Control::kDescriptionBox, "kept too");

  QTest::keyClick(form.md_list, Qt::Key_Shift);

  QCOMPARE(ListIndex(form.md_list), -1);
  // No selection is index -1, and the number is the index less one, hence -2. The 0 shown for the
  // header does not apply here.
  QCOMPARE(form.md_row_number_box->text(), QString("-2"));
  QCOMPARE(form.value_box->text(), QString("kept"));
  QCOMPARE(form.description_box->text(), QString("kept too"));
}

// Refilling a list changes its selection as well. The selection handlers return at once while
// rendering_ is set, so such changes don't reach the session as if the user had clicked.
void ConverterWindowEditingTest::ProgramChangesRunNoSelectionHandler() {
  ScriptedWindow window;
  window.LoadAndConvertExpanded();
  ConverterWindow& form = window.form;
  window.ClickMd(5);
  QCOMPARE(form.md_row_number_box->text(), QString("4"));
  // A marker no row would produce. A selection handler run during the conversion would overwrite
  // it with a number.
  ConverterWindowTestAccess::SetText(form, Control::kMdRowNumberBox, "kept");

  // Convert once more: the MD rows are cleared and built again.
  form.OnConvert();
  QCOMPARE(ListIndex(form.md_list), -1);
  QCOMPARE(form.md_row_number_box->text(), QString("kept"));
  // The tooltip keeps the text of the last row the user selected.
  QCOMPARE(form.md_list->toolTip(), RowText(form.MdRows(), 5));

  // Load in the reduced view refills both lists and clears no box.
  form.show_md2_option->click();
  window.Click(form.md2_list, 3);
  QCOMPARE(form.md2_row_number_box->text(), QString("2"));
  ConverterWindowTestAccess::SetText(form, Control::kMd2RowNumberBox, "kept");
  form.reduce_button->click();
  window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  // Loading in the reduced view goes on to ask where to save, and nullopt answers without a path.
  // Both answers are queued before the click because the dialogs open while it is handled;
  // pending() at 0 then shows that both were asked for.
  window.dialogs.QueueSave(std::nullopt);
  form.load_button->click();
  QCOMPARE(window.dialogs.pending(), 0);
  QCOMPARE(ListIndex(form.md2_list), -1);
  QCOMPARE(form.md2_row_number_box->text(), QString("kept"));
  QCOMPARE(form.md2_list->toolTip(), RowText(form.Md2Rows(), 3));
}

// The full round with plain mouse and key events on the widgets in place of the ScriptedWindow
// helpers, ending in a byte comparison of the saved file.
void ConverterWindowEditingTest::LoadConvertEditSave() {
  TempFolder folder;
  // Declared before the window because the window is given its address: locals are destroyed in
  // reverse order, so the dialogs outlive the form.
  ScriptedDialogs dialogs;
  ConverterWindow form;
  form.SetDialogBackend(&dialogs);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.expand_button, Qt::LeftButton);
  dialogs.QueueOpen(Q(Fixture("track.md2")));
  QTest::mouseClick(form.load_button, Qt::LeftButton);
  QTest::mouseClick(form.convert_button, Qt::LeftButton);

  // Row 79 of the list, position 80: "550       ; car setting 119".
  const QModelIndex row = form.md_list->model()->index(80, 0);
  // Position 80 may lie below the visible part of the list. Without scrolling, visualRect could
  // give a point outside the viewport and the click would miss the row.
  form.md_list->scrollTo(row);
  // An item view takes its mouse events on the viewport, and visualRect is in viewport
  // coordinates, so the click goes there and not to the list itself.
  QTest::mouseClick(form.md_list->viewport(), Qt::LeftButton, {},
                    form.md_list->visualRect(row).center());
  QCOMPARE(form.md_row_number_box->text(), QString("79"));
  QCOMPARE(form.value_box->text(), QString("550"));
  QCOMPARE(form.description_box->text(), QString("car setting 119"));
  QTest::mouseDClick(form.value_box, Qt::LeftButton);
  // Selects the whole text so that the first key typed replaces "550". Otherwise the digits would
  // be added to what is there.
  QTest::keyClick(form.value_box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form.value_box, "4321");
  QTest::mouseClick(form.edit_button, Qt::LeftButton);

  dialogs.QueueSave(Q(folder / "track.md"));
  QTest::mouseClick(form.save_button, Qt::LeftButton);

  // Compares bytes, not rows, so line ends and encoding have to match as well as the text.
  QCOMPARE(FileBytes(folder / "track.md"), FileBytes(WindowTestdata("track_edited.md")));
}

// The modder's round in the window: a Gp3 1.13 file opened, two rows
// edited and marked, saved back, edited again, Ctrl+Z, saved again; a value
// that is no number asked about.
void ConverterWindowEditingTest::OpenEditSaveUndoSave() {
  TempFolder folder;
  // Works on a copy because the test saves over the file it opened; the shared fixture must stay
  // as it is for the other tests.
  md2conv::testing::PutFile(folder / "base.md", FileBytes(Fixture("track.md")));
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  window.Load(folder / "base.md");
  // Opened for editing: the window expanded itself, nothing to convert.
  QVERIFY(!form.reduce_button->isHidden());
  QVERIFY(form.md_list->isVisible());
  QVERIFY(!form.convert_button->isEnabled());
  QVERIFY(!form.save_button->isEnabled());
  QCOMPARE(form.windowTitle(), QString("base.md - Magicdata Converter"));
  // Reads the mark from the model at the moment of the call. A row without a mark gives an invalid
  // QVariant, which is why unmarked rows are tested with isValid and not against an empty string.
  const auto changed = [&form](int position) {
    return form.md_list->model()->index(position, 0).data(Qt::AccessibleDescriptionRole);
  };
  QVERIFY(!changed(2).isValid());

  for (const auto& [position, value] : {std::pair{2, "7"}, std::pair{3, "8"}}) {
    window.ClickMd(position);
    window.TypeValue(value);
    window.PressEdit();
  }
  QCOMPARE(RowText(form.MdRows(), 2), QString("7         ; fw"));
  QCOMPARE(changed(2).toString(), QString("changed"));
  QCOMPARE(changed(3).toString(), QString("changed"));
  QVERIFY(!changed(4).isValid());
  QCOMPARE(form.windowTitle(), QString("*base.md - Magicdata Converter"));

  // Save suggests the file opened, and writes it back.
  window.dialogs.QueueSave(Q(folder / "base.md"));
  form.save_button->click();
  QCOMPARE(window.dialogs.shown().back().file_name, QString("base.md"));
  // Reads the file back from disk, so the check covers what was written and not just the window's
  // own state.
  QCOMPARE(RowsOfFile(folder / "base.md"), form.MdRows());
  QCOMPARE(form.windowTitle(), QString("base.md - Magicdata Converter"));
  // Saving doesn't end the editing: the further edits below need both controls still enabled.
  QVERIFY(form.edit_button->isEnabled());
  QVERIFY(form.value_box->isEnabled());

  window.ClickMd(4);
  window.TypeValue("9");
  window.PressEdit();
  QVERIFY(form.save_button->isEnabled());
  // Ctrl+Z in the list takes the Edit back; back at what was saved.
  form.md_list->setFocus();
  QTest::keyClick(form.md_list, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(RowText(form.MdRows(), 4), QString("158       ; 1st"));
  // Undo reaches the state last saved, so there is nothing to save and the button is disabled
  // again, as it was right after opening.
  QVERIFY(!form.save_button->isEnabled());
  QTest::keyClick(form.md_list, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(RowText(form.MdRows(), 4), QString("9         ; 1st"));
  // Undoes once more so that Ctrl+Shift+Z has something to redo. Both redo keys must lead to the
  // same row.
  QTest::keyClick(form.md_list, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(form.md_list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(RowText(form.MdRows(), 4), QString("9         ; 1st"));

  // A value that is no number: asked, and No writes nothing.
  window.ClickMd(5);
  window.TypeValue("abc");
  // The answer has to be queued before Edit is pressed, as the question comes up during the press.
  // False stands for No.
  window.dialogs.QueueYesNo(false);
  window.PressEdit();
  QCOMPARE(window.dialogs.yes_no_questions(),
           std::vector<QString>{"\"abc\" is not a number. Write it anyway?"});
  QCOMPARE(RowText(form.MdRows(), 5), QString("146       ; 2nd"));

  window.dialogs.QueueSave(Q(folder / "base.md"));
  form.save_button->click();
  QCOMPARE(RowsOfFile(folder / "base.md"), form.MdRows());
  // Names the one row expected to differ from the previous save: the redone "9" is written, while
  // the declined "abc" left row 5 alone.
  QCOMPARE(RowText(RowsOfFile(folder / "base.md"), 4), QString("9         ; 1st"));
}

// Supplies main with a Qt application and runs the slots. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ConverterWindowEditingTest)
#include "converter_window_editing_test.moc"
