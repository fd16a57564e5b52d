// SPDX-License-Identifier: GPL-3.0-or-later
// The list box on its own: where its rows lie, what the pointer and the keys
// select, how far it scrolls, and that it paints the selected row where the
// row is.

#include <QFontDatabase>
#include <QImage>
#include <QScrollBar>
#include <QtTest>

#include <string>

#include "documents/row_list.h"
#include "window/list_box.h"
#include "window/row_list_model.h"

using md2conv::ListBox;
using md2conv::RowList;
using md2conv::RowListModel;

namespace {

// Runs a real, shown ListBox through its public calls and simulated clicks and keys, and compares
// the outcome with arithmetic on row height and viewport size. Most expected numbers come from
// RowHeight() and RowsInSight() rather than fixed pixels, so they hold for whatever fixed-width
// font the system supplies. Numbered() makes rows that carry their own position, ShownList ties
// them to a model and a visible list, and Selected() reads back what a click or key chose. The
// keyboard tests take their cases from the matching _data slots.
RowList Numbered(int count, const std::u16string& prefix = u"row ") {
  RowList rows;
  for (int i = 0; i < count; ++i) {
    std::u16string row = prefix;
    for (char c : std::to_string(i)) row.push_back(static_cast<char16_t>(c));
    rows.Append(row);
  }
  return rows;
}

// A shown list box of 300 x 200 pixels over `rows`.
struct ShownList {
  // The parameter has a name of its own so that `model(rows)` binds to the member; the model keeps
  // a reference, and the parameter is gone once the constructor returns.
  explicit ShownList(RowList initial) : rows(std::move(initial)), model(rows) {
    list.setModel(&model);
    // The window gives its list boxes a font whose characters are all as wide.
    list.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
  }

  QModelIndex At(int row) const { return model.index(row, 0); }
  // Reads the selection, not the current index, since Qt tracks the two separately; -1 stands for
  // no selected row.
  int Selected() const {
    const QModelIndexList selected = list.selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
  }
  // `point` is in viewport coordinates, the same ones visualRect() and indexAt() use.
  void ClickRowAt(QPoint point) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point); }

  // The order of these three matters: each refers to the one before it, and members are destroyed
  // in reverse, so the list goes first and the rows last.
  RowList rows;
  RowListModel model;
  ListBox list;
};

}  // namespace

class ListBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void RowsLieOneUnderAnotherFromTheTopRow();
  void ThePointerSelectsTheRowUnderIt();
  void KeysMoveTheSelectionAndKeepItInSight_data();
  void KeysMoveTheSelectionAndKeepItInSight();
  void FirstKeyAfterTheFocusWithNoRowSelected_data();
  void FirstKeyAfterTheFocusWithNoRowSelected();
  void ScrollsJustFarEnoughForTheLastRowAndTheLongestRow();
  void PaintsTheSelectedRowWhereItLies();
  void TakesItsFontWhenFirstShown();
};

void ListBoxTest::RowsLieOneUnderAnotherFromTheTopRow() {
  ShownList shown(Numbered(1000));
  const int height = shown.list.RowHeight();
  QVERIFY(height > 0);
  // Integer division counts whole rows only: a viewport of 198 pixels with rows of 17 has 11 rows
  // in sight, not 12.
  QCOMPARE(shown.list.RowsInSight(), shown.list.viewport()->height() / height);

  shown.list.scrollTo(shown.At(500), QAbstractItemView::PositionAtTop);
  QCOMPARE(shown.list.TopRow(), 500);
  for (int row : {500, 501, 510}) {
    const QRect rect = shown.list.visualRect(shown.At(row));
    // With row 500 on top and rows of 17 pixels, row 501 starts at 17 and row 510 at 170.
    QCOMPARE(rect.top(), (row - 500) * height);
    QCOMPARE(rect.height(), height);
    QCOMPARE(shown.list.indexAt(rect.center()).row(), row);
    // QRect::bottom() is top + height - 1, the row's last pixel, so this catches a boundary that
    // is off by one.
    QCOMPARE(shown.list.indexAt(QPoint(1, rect.bottom())).row(), row);
  }
  // Rows above the top row lie above the viewport.
  QVERIFY(shown.list.visualRect(shown.At(499)).bottom() < 0);

  shown.list.scrollTo(shown.At(0));
  QCOMPARE(shown.list.TopRow(), 0);
  // The default scroll hint moves only as far as needed, so row 999 ends up as the last whole row:
  // with 11 in sight, the top row is 989.
  shown.list.scrollTo(shown.At(999));
  QCOMPARE(shown.list.TopRow(), 1000 - shown.list.RowsInSight());
}

void ListBoxTest::ThePointerSelectsTheRowUnderIt() {
  ShownList shown(Numbered(5));
  const int height = shown.list.RowHeight();
  shown.ClickRowAt(QPoint(10, 3 * height + height / 2));
  QCOMPARE(shown.Selected(), 3);
  QCOMPARE(shown.list.currentIndex().row(), 3);
  shown.ClickRowAt(QPoint(10, height / 2));
  QCOMPARE(shown.Selected(), 0);
  // Below the last row there is no row to choose.
  shown.ClickRowAt(QPoint(10, 5 * height + 2));
  QCOMPARE(shown.Selected(), -1);

  // The braces matter: with parentheses, `ShownList empty(RowList())` would declare a function.
  ShownList empty{RowList()};
  empty.ClickRowAt(QPoint(10, 5));
  QCOMPARE(empty.Selected(), -1);
  QVERIFY(!empty.list.indexAt(QPoint(10, 5)).isValid());
}

void ListBoxTest::KeysMoveTheSelectionAndKeepItInSight_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("to");  // -1: a page below `from`, -2: a page above
  QTest::newRow("down") << 10 << int(Qt::Key_Down) << 11;
  QTest::newRow("up") << 10 << int(Qt::Key_Up) << 9;
  QTest::newRow("up from the first row") << 0 << int(Qt::Key_Up) << 0;
  QTest::newRow("down from the last row") << 999 << int(Qt::Key_Down) << 999;
  QTest::newRow("end") << 10 << int(Qt::Key_End) << 999;
  QTest::newRow("home") << 900 << int(Qt::Key_Home) << 0;
  // The length of a page depends on the font and is unknown until a list is shown, so the test
  // replaces these negative marks with real rows.
  QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << -1;
  QTest::newRow("page up") << 500 << int(Qt::Key_PageUp) << -2;
  // A page of four rows or more would run past row 999, so the move has to stop there.
  QTest::newRow("page down near the end") << 995 << int(Qt::Key_PageDown) << 999;
  QTest::newRow("page up near the start") << 3 << int(Qt::Key_PageUp) << 0;
  QTest::newRow("left changes nothing") << 10 << int(Qt::Key_Left) << 10;
}

void ListBoxTest::KeysMoveTheSelectionAndKeepItInSight() {
  QFETCH(int, from);
  QFETCH(int, key);
  QFETCH(int, to);
  ShownList shown(Numbered(1000));
  shown.list.setFocus();
  shown.list.setCurrentIndex(shown.At(from));
  shown.list.scrollTo(shown.At(from));
  // A page is one row less than what is in sight: with 11 rows in sight, Page Down goes from 10 to
  // 20.
  const int page = shown.list.RowsInSight() - 1;
  // With a page of one row, the page keys could not be told from Up and Down.
  QVERIFY(page > 1);
  if (to == -1) to = from + page;
  if (to == -2) to = from - page;

  QTest::keyClick(&shown.list, static_cast<Qt::Key>(key));
  QCOMPARE(shown.list.currentIndex().row(), to);
  QCOMPARE(shown.Selected(), to);
  const QRect rect = shown.list.visualRect(shown.At(to));
  QVERIFY(rect.top() >= 0);
  // bottom() is the last pixel inside the row, so a strict comparison means the whole row is in
  // sight.
  QVERIFY(rect.bottom() < shown.list.viewport()->height());
}

void ListBoxTest::FirstKeyAfterTheFocusWithNoRowSelected_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("to");  // -1: none; -2: the last row of the first page
  QTest::newRow("down") << int(Qt::Key_Down) << 0;
  QTest::newRow("up") << int(Qt::Key_Up) << 0;
  QTest::newRow("home") << int(Qt::Key_Home) << 0;
  QTest::newRow("end") << int(Qt::Key_End) << 999;
  QTest::newRow("page down") << int(Qt::Key_PageDown) << -2;
  QTest::newRow("left") << int(Qt::Key_Left) << -1;
}

void ListBoxTest::FirstKeyAfterTheFocusWithNoRowSelected() {
  QFETCH(int, key);
  QFETCH(int, to);
  ShownList shown(Numbered(1000));
  // The first page counts from row 0 and is RowsInSight() - 1 rows long, so with 11 in sight its
  // last row is 9.
  if (to == -2) to = shown.list.RowsInSight() - 2;
  shown.list.activateWindow();
  // A widget has the keyboard focus only while its window is active, so this wait comes before
  // setFocus().
  QVERIFY(QTest::qWaitForWindowActive(&shown.list));
  // The focus comes from outside, as with Tab or a click on the frame.
  shown.list.setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(shown.list.hasFocus());
  // Taking the focus must select nothing by itself; otherwise the key below would start from a
  // row.
  QCOMPARE(shown.Selected(), -1);

  QTest::keyClick(&shown.list, static_cast<Qt::Key>(key));
  QCOMPARE(shown.Selected(), to);
  // A second Down goes on from there.
  if (to >= 0 && to < 999) {
    QTest::keyClick(&shown.list, Qt::Key_Down);
    QCOMPARE(shown.Selected(), to + 1);
  }
}

void ListBoxTest::ScrollsJustFarEnoughForTheLastRowAndTheLongestRow() {
  ShownList shown(Numbered(RowList::kMaxRows));
  const QScrollBar* vertical = shown.list.verticalScrollBar();
  // The vertical bar counts rows, not pixels: its largest value is the top row at which the last
  // row is just in sight.
  QCOMPARE(vertical->maximum(), RowList::kMaxRows - shown.list.RowsInSight());
  QCOMPARE(vertical->pageStep(), shown.list.RowsInSight());
  shown.list.scrollToBottom();
  const QRect last = shown.list.visualRect(shown.At(RowList::kMaxRows - 1));
  QVERIFY(last.bottom() < shown.list.viewport()->height());
  // Together with the check above, this leaves less than one row's height empty under the last
  // row.
  QVERIFY(last.bottom() + shown.list.RowHeight() >= shown.list.viewport()->height());
  // Short rows need no sideways scrolling.
  QCOMPARE(shown.list.horizontalScrollBar()->maximum(), 0);

  // A few rows scroll not at all.
  ShownList few(Numbered(3));
  QCOMPARE(few.list.verticalScrollBar()->maximum(), 0);

  // A long row can be scrolled to its end, and no further.
  RowList rows = Numbered(3);
  rows.Append(std::u16string(200, u'x'));
  ShownList wide(std::move(rows));
  // The font is fixed-width, so one character's advance times 200 gives the width of the long row.
  const int character = wide.list.fontMetrics().horizontalAdvance(QLatin1Char('x'));
  const QScrollBar* horizontal = wide.list.horizontalScrollBar();
  QVERIFY(horizontal->maximum() > 0);
  QVERIFY(horizontal->maximum() + wide.list.viewport()->width() >= 200 * character);
  // Largest offset plus viewport width is the full width that can be reached; with characters of 8
  // pixels it must lie between 1600 and 1610.
  QVERIFY(horizontal->maximum() + wide.list.viewport()->width() <= 200 * character + 10);

  // New rows give new ranges at once, before the list is next painted.
  wide.list.scrollToBottom();
  // Assigns into the object the model refers to; the list learns of it only through Reload().
  wide.rows = Numbered(2);
  wide.model.Reload();
  QCOMPARE(wide.list.horizontalScrollBar()->maximum(), 0);
  QCOMPARE(wide.list.verticalScrollBar()->maximum(), 0);
  QCOMPARE(wide.list.TopRow(), 0);
}

void ListBoxTest::PaintsTheSelectedRowWhereItLies() {
  ShownList shown(Numbered(100));
  // With row 40 on top, row 43 is painted fourth, so painting that mixed up row numbers and screen
  // positions would show.
  shown.list.scrollTo(shown.At(40), QAbstractItemView::PositionAtTop);
  shown.list.setCurrentIndex(shown.At(43));
  const QColor highlight = shown.list.palette().color(QPalette::Active, QPalette::Highlight);
  const QColor base = shown.list.palette().color(QPalette::Active, QPalette::Base);
  shown.list.activateWindow();

  const QImage image = shown.list.viewport()->grab().toImage();
  const int right = shown.list.viewport()->width() - 5;  // past the text
  auto colour_at = [&](int row) {
    const QRect rect = shown.list.visualRect(shown.At(row));
    // The grabbed image is in physical pixels while visualRect() is not: at a ratio of 2, y = 59
    // is read at 118.
    return image.pixelColor(image.devicePixelRatio() * QPoint(right, rect.center().y()));
  };
  const QColor selected = colour_at(43);
  // Either highlight will do, since nothing here waits for the window to become active.
  QVERIFY2(selected == highlight ||
               selected == shown.list.palette().color(QPalette::Inactive, QPalette::Highlight),
           qPrintable(selected.name()));
  QCOMPARE(colour_at(42), base);
  QCOMPARE(colour_at(44), base);
}

// Builds its list by hand because ShownList sets a font and shows the list at once, which would
// leave no moment to look before the first show.
void ListBoxTest::TakesItsFontWhenFirstShown() {
  RowList rows = Numbered(3);
  RowListModel model(rows);
  ListBox list;
  list.setModel(&model);
  QFont chosen = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  chosen.setPointSize(23);
  int asked = 0;
  list.SetFontWhenShown([&] {
    ++asked;
    return chosen;
  });
  QCOMPARE(asked, 0);
  // Makes sure that 23 points is not the default size, or the check after show() would prove
  // nothing.
  QVERIFY(list.font().pointSize() != 23);

  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QCOMPARE(asked, 1);
  QCOMPARE(list.font().pointSize(), 23);
  QCOMPARE(list.RowHeight(), QFontMetrics(list.font()).height());

  list.hide();
  list.show();
  // Showing the list again must not ask for the font a second time.
  QCOMPARE(asked, 1);
}

QTEST_MAIN(ListBoxTest)
#include "list_box_test.moc"
