// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/list_box_accessible.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

#include "session/control_table.h"
#include "window/list_box.h"

namespace md2conv {
namespace {

// One row of a list box: its text is its name ("blank" for an empty row,
// which would be read out as nothing), "changed" its description when the
// user changed it; it can be selected, and it
// has the focus when it is the list's current row and the list has the
// focus.
class ListBoxItemAccessible : public QAccessibleInterface,
                              public QAccessibleTableCellInterface,
                              public QAccessibleActionInterface {
 public:
  ListBoxItemAccessible(ListBox* list, int row) : list_(list), row_(row) {}

  // The order matters: Rows() uses both the list and its model. An item outlives its row when the
  // model shrinks, and from then on it is invalid.
  bool isValid() const override { return list_ && list_->model() && row_ < Rows(); }
  // A row is no QObject, so Qt cannot find its interface through an object; child() of the list
  // registers it by hand.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    // This is the list's own registered interface, the one that indexOfChild() compares with
    // itself.
    return QAccessible::queryAccessibleInterface(list_);
  }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    if (t == QAccessible::Description)
      return Index().data(Qt::AccessibleDescriptionRole).toString();
    if (t != QAccessible::Name) return QString();
    const QString text = Index().data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) return text;
    return QString::fromUtf8(kEmptyRowReaderName.data(),
                             static_cast<qsizetype>(kEmptyRowReaderName.size()));
  }
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}

  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect inside = list_->visualRect(Index());
    // Assistive technology works in screen coordinates, while visualRect() counts from the
    // viewport's corner. A row scrolled out of sight gets a place outside the list.
    return QRect(list_->viewport()->mapToGlobal(inside.topLeft()), inside.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State state;
    // Returns early because everything below uses the list and its model.
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    state.focused = list_->hasFocus() && list_->currentIndex() == Index();
    state.active = state.focused;
    const QRect inside = list_->visualRect(Index());
    if (!list_->isVisible() || !list_->viewport()->rect().intersects(inside)) {
      // A row that is merely scrolled away is offscreen but not invisible; it is invisible only
      // when the list itself is hidden.
      state.invisible = !list_->isVisible();
      state.offscreen = true;
    }
    if (!list_->isEnabled()) state.disabled = true;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface) {
      // The cast must come before the conversion to void*: with several base classes, each
      // interface lies at its own address within the object.
      return static_cast<QAccessibleTableCellInterface*>(this);
    }
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // A cell of the list's one column.
  bool isSelected() const override {
    return isValid() && list_->selectionModel()->isSelected(Index());
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return 0; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // Selecting the row, as a click on it does.
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& action) override {
    if (action != toggleAction() || !isValid()) return;
    // Toggling a selected row leaves none selected. Otherwise the old selection is cleared in the
    // same step, which keeps it to one row.
    list_->selectionModel()->select(Index(), isSelected() ? QItemSelectionModel::Deselect
                                                          : QItemSelectionModel::ClearAndSelect);
  }
  QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

 private:
  // Rows() and Index() do not check the list or the model; callers go through isValid() first, and
  // isValid() itself tests both before it calls Rows().
  int Rows() const { return list_->model()->rowCount(list_->rootIndex()); }
  QModelIndex Index() const { return list_->model()->index(row_, 0, list_->rootIndex()); }

  // Becomes null when the list is destroyed, which isValid() and window() test for.
  QPointer<ListBox> list_;
  int row_;
};

QAccessibleInterface* ListBoxFactory(const QString& key, QObject* object) {
  // Qt passes the class name, namespace included, so this text must change with the class's name
  // or namespace. A null result leaves other classes to other factories. The name is also what
  // makes the cast below valid.
  if (key == QLatin1String("md2conv::ListBox") && object && object->isWidgetType()) {
    return new ListBoxAccessible(static_cast<ListBox*>(object));
  }
  return nullptr;
}

}  // namespace

ListBoxAccessible::ListBoxAccessible(ListBox* list) : QAccessibleWidget(list, QAccessible::List) {}

ListBoxAccessible::~ListBoxAccessible() {
  // The items belong to Qt's registry, not to this object, so they are deleted there by their ids.
  for (const QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
}

void ListBoxAccessible::Install() {
  // A static local is initialised once, so the lists made after the first one skip the call. The
  // comma expression only gives the variable a value.
  static const bool installed = (QAccessible::installFactory(&ListBoxFactory), true);
  static_cast<void>(installed);
}

// The cast holds because the constructor takes nothing but a ListBox.
ListBox* ListBoxAccessible::list() const { return static_cast<ListBox*>(widget()); }

QAccessible::Role ListBoxAccessible::role() const { return QAccessible::List; }

int ListBoxAccessible::rowCount() const {
  return list()->model() ? list()->model()->rowCount(list()->rootIndex()) : 0;
}

// The rows are the only children reported, so a child's index is its row number. The events that
// ListBox sends rely on this when they call setChild() with a row.
int ListBoxAccessible::childCount() const { return rowCount(); }

QAccessibleInterface* ListBoxAccessible::child(int index) const {
  if (index < 0 || index >= rowCount()) return nullptr;
  // An item made once is given out again, so a row keeps one identity for as long as items_ holds
  // its id.
  if (const auto found = items_.constFind(index); found != items_.constEnd()) {
    return QAccessible::accessibleInterface(*found);
  }
  auto* item = new ListBoxItemAccessible(list(), index);
  // Registering hands the item over to Qt and gives the id by which it is found and later deleted.
  items_.insert(index, QAccessible::registerAccessibleInterface(item));
  return item;
}

int ListBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // The parent and role are tested first, so that the row number is taken only from an item of
  // this very list.
  if (!child || child->parent() != this || child->role() != QAccessible::ListItem) return -1;
  const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  return cell ? cell->rowIndex() : -1;
}

QAccessibleInterface* ListBoxAccessible::childAt(int x, int y) const {
  // The reverse of an item's rect(): from the screen back into the viewport.
  const QPoint inside = list()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = list()->indexAt(inside);
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* ListBoxAccessible::focusChild() const {
  const QModelIndex current = list()->currentIndex();
  return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

void* ListBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ListBoxAccessible::cellAt(int row, int column) const {
  // The row needs no test here, as child() gives null for one out of range.
  return column == 0 ? child(row) : nullptr;
}

QList<int> ListBoxAccessible::selectedRows() const {
  QList<int> rows;
  if (!list()->selectionModel()) return rows;
  // With one column, each selected row appears here once.
  for (const QModelIndex& index : list()->selectionModel()->selectedIndexes()) {
    rows.append(index.row());
  }
  return rows;
}

int ListBoxAccessible::selectedRowCount() const { return static_cast<int>(selectedRows().size()); }

int ListBoxAccessible::selectedCellCount() const { return selectedRowCount(); }

QList<QAccessibleInterface*> ListBoxAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (const int row : selectedRows()) cells.append(child(row));
  return cells;
}

bool ListBoxAccessible::isRowSelected(int row) const { return selectedRows().contains(row); }

bool ListBoxAccessible::selectRow(int row) {
  // Without a model rowCount() is 0, so this also guards the calls below.
  if (row < 0 || row >= rowCount()) return false;
  list()->selectionModel()->select(list()->model()->index(row, 0, list()->rootIndex()),
                                   QItemSelectionModel::ClearAndSelect);
  return true;
}

bool ListBoxAccessible::unselectRow(int row) {
  // An empty selection, a missing selection model and a row out of range all end here, since
  // selectedRows() does not contain the row.
  if (!isRowSelected(row)) return false;
  list()->selectionModel()->select(list()->model()->index(row, 0, list()->rootIndex()),
                                   QItemSelectionModel::Deselect);
  return true;
}

void ListBoxAccessible::modelChange(QAccessibleTableModelChangeEvent* /*event*/) {
  // Whatever changed, the rows are read afresh: an item asked for again is
  // made again.
  for (const QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
  // The ids are dead now; left in the map, they would make child() look up deleted items. Items
  // cannot be kept across a change because each holds a fixed row number: after an insertion at
  // row 3, the item for row 5 would speak for another row.
  items_.clear();
}

}  // namespace md2conv
