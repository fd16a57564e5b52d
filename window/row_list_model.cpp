// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/row_list_model.h"

#include <QString>

#include <algorithm>

namespace md2conv {

// Hands rows to the views straight from a RowList held by reference, which therefore has to
// outlive the model. Texts are cut on their way out by ShownRowText(), and WidestRow() scans the
// rows once and keeps the result until Reload() clears it. Change marks live apart from this:
// Reload() leaves them alone, and SetChanged() emits no signal, only telling its caller whether
// they differ.
RowListModel::RowListModel(const RowList& rows, QObject* parent)
    : QAbstractListModel(parent), rows_(rows) {}

QModelIndex RowListModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || row >= rows_.Count() || column != 0 || parent.isValid()) return QModelIndex();
  return createIndex(row, column);
}

int RowListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_.Count();
}

bool RowListModel::SetChanged(std::vector<int> changed) {
  if (changed == changed_) return false;
  changed_ = std::move(changed);
  return true;
}

bool RowListModel::IsChanged(int row) const {
  // The binary search relies on changed_ being in ascending order.
  return std::binary_search(changed_.begin(), changed_.end(), row);
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::AccessibleDescriptionRole && !index.parent().isValid()) {
    return IsChanged(index.row()) ? QVariant(QStringLiteral("changed")) : QVariant();
  }
  if (role != Qt::DisplayRole || index.parent().isValid()) return QVariant();
  const std::optional<std::u16string_view> row = rows_.RowAt(index.row());
  if (!row) return QVariant();
  return ShownRowText(*row);
}

QString ShownRowText(std::u16string_view row) {
  // Sizes are in UTF-16 units: 4096 pass whole, while 4097 become the first 4096 and an ellipsis.
  if (row.size() <= kShownRowCharacters) {
    return QString::fromUtf16(row.data(), static_cast<qsizetype>(row.size()));
  }
  return QString::fromUtf16(row.data(), static_cast<qsizetype>(kShownRowCharacters)) +
         QChar(0x2026);
}

void RowListModel::Reload() {
  beginResetModel();
  // Cleared before endResetModel(), so that a view measuring in response to the reset gets the new
  // width.
  widest_row_ = -1;
  endResetModel();
}

// A longest row of 5000 counts as 4097, and an empty list gives 0, which is cached like any other
// width.
int RowListModel::WidestRow() const {
  if (widest_row_ < 0) {
    std::size_t widest = 0;
    for (int p = 0; p < rows_.Count(); ++p) widest = std::max(widest, rows_.RowAt(p)->size());
    // A cut row ends in an ellipsis.
    widest_row_ = static_cast<int>(std::min(widest, kShownRowCharacters + 1));
  }
  return widest_row_;
}

}  // namespace md2conv
