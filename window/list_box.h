// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_LIST_BOX_H_
#define MD2CONV_WINDOW_LIST_BOX_H_

#include <QAbstractItemView>
#include <QFont>

#include <functional>

namespace md2conv {

// A list box: one column of rows, all of the same height, one row selected
// at most. The vertical scroll bar counts whole rows, so the top row is
// always shown whole, and the horizontal one pixels. Assistive technology
// sees it as a list of rows (list_box_accessible.h).
//
// Every row has the same height, so where a row lies is arithmetic: unlike a
// general list view, the list box never lays out its rows one by one, and a
// list of 32,767 rows costs no more to show than one of ten. It paints only
// the rows in sight.
class ListBox : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent = nullptr);

  // The list follows the model's rows as they are inserted, removed or
  // reset: its scroll ranges are right again before it next paints.
  void setModel(QAbstractItemModel* model) override;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  // The rows need no laying out: there are only the scroll ranges to bring
  // up to date.
  void doItemsLayout() override;

  // `choose` gives the list's font the first time the list is shown, so a
  // list that is never shown never looks for it.
  void SetFontWhenShown(std::function<QFont()> choose);

  // The height of every row in pixels.
  int RowHeight() const;
  // The row shown at the top.
  int TopRow() const;
  // How many rows the list shows whole at once; at least 1.
  int RowsInSight() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Tell assistive technology of the row the keys moved to and of the row
  // selected, as a list view does, so that a screen reader speaks each row
  // the arrows land on (list_box_accessible.h).
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void RowsChanged();
  int Rows() const;
  // The row at `y` in the viewport, which may lie outside 0 to Rows() - 1.
  int RowAtY(int y) const;
  // The width of the widest row in pixels, text and margins.
  int ContentWidth() const;

  std::function<QFont()> choose_font_;
};

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_LIST_BOX_H_
