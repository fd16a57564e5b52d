// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_ROW_LIST_MODEL_H_
#define MD2CONV_WINDOW_ROW_LIST_MODEL_H_

#include <QAbstractListModel>
#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

#include "documents/row_list.h"

namespace md2conv {

// The most characters of one row that a list line or a tooltip shows. Real
// rows are far shorter; a file with a line of many megabytes would otherwise
// take the window minutes and gigabytes to lay out each time it paints.
inline constexpr std::size_t kShownRowCharacters = 4096;

// `row` as a list or tooltip shows it: whole, or its first
// kShownRowCharacters characters followed by an ellipsis.
QString ShownRowText(std::u16string_view row);

// Shows a RowList row for row to a list box. The RowList stays the truth:
// the model holds no copy, so whoever changes the rows calls Reload().
class RowListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit RowListModel(const RowList& rows, QObject* parent = nullptr);

  // Asked for every row painted and every key search; the base class would
  // check each one through the virtual rowCount and columnCount.
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Tells the views that the rows may all have changed; drops any selection.
  void Reload();

  // The characters of the longest row as shown (see ShownRowText).
  int WidestRow() const;

  // The rows marked as changed (positions in order); true when that differs
  // from what was marked before. A marked row's Qt::AccessibleDescriptionRole
  // is "changed".
  bool SetChanged(std::vector<int> changed);
  bool IsChanged(int row) const;

 private:
  const RowList& rows_;
  std::vector<int> changed_;
  mutable int widest_row_ = -1;  // -1 until asked for after a change
};

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_ROW_LIST_MODEL_H_
