// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_LIST_BOX_ACCESSIBLE_H_
#define MD2CONV_WINDOW_LIST_BOX_ACCESSIBLE_H_

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

namespace md2conv {

class ListBox;

// A list box as assistive technology sees it: a list with one item a row,
// whose name is the row's text, and a table of one column through which the
// rows are selected. An item is made only when it is asked for (the row the
// arrows land on, a row a screen reader reads), so a list of 32,767 rows
// costs no more than one of ten until a reader walks it; the items are
// dropped whenever the rows change.
class ListBoxAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListBoxAccessible(ListBox* list);
  ~ListBoxAccessible() override;

  // Makes assistive technology take every ListBox as such a list.
  static void Install();

  QAccessible::Role role() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // One column of rows; selecting a row selects it in the list.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int /*column*/) const override { return QString(); }
  QString rowDescription(int /*row*/) const override { return QString(); }
  int columnCount() const override { return 1; }
  int rowCount() const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int /*column*/) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int /*column*/) override { return false; }
  bool unselectRow(int row) override;
  bool unselectColumn(int /*column*/) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  ListBox* list() const;

 private:
  // The items made so far, by row.
  mutable QHash<int, QAccessible::Id> items_;
};

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_LIST_BOX_ACCESSIBLE_H_
