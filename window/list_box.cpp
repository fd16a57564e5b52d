// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/list_box.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <iterator>
#include <utility>

#include "window/list_box_accessible.h"
#include "window/row_list_model.h"

namespace md2conv {
namespace {

// The blank pixels left of a row's text.
constexpr int kTextMargin = 2;

// `a` divided by `b` (> 0), rounded down also for negative `a`.
int FloorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

ListBox::ListBox(QWidget* parent) : QAbstractItemView(parent) {
  // The factory must be in place before anyone asks for this list's accessible interface, since Qt
  // makes that interface through it.
  ListBoxAccessible::Install();
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setEditTriggers(NoEditTriggers);
  // The rows are painted whole each time: there is no background to keep.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void ListBox::setModel(QAbstractItemModel* model) {
  QAbstractItemView::setModel(model);
  if (!model) return;
  // Connected after the view's own handlers, so these run once the view has
  // taken in the change.
  connect(model, &QAbstractItemModel::modelReset, this, &ListBox::RowsChanged);
  connect(model, &QAbstractItemModel::layoutChanged, this, &ListBox::RowsChanged);
  connect(model, &QAbstractItemModel::rowsInserted, this, &ListBox::RowsChanged);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &ListBox::RowsChanged);
}

void ListBox::SetFontWhenShown(std::function<QFont()> choose) { choose_font_ = std::move(choose); }

void ListBox::showEvent(QShowEvent* event) {
  if (choose_font_) {
    // The exchange empties choose_font_ before the call, so later shows keep the font. The row
    // height follows from the font, so it is set before the base class handles the show.
    setFont(std::exchange(choose_font_, nullptr)());
  }
  QAbstractItemView::showEvent(event);
}

void ListBox::doItemsLayout() { updateGeometries(); }

void ListBox::RowsChanged() {
  // The ranges come first: when the list has shrunk, the scroll bar pulls its value, which is
  // TopRow(), back into range, and the queued repaint starts from there.
  updateGeometries();
  viewport()->update();
}

int ListBox::Rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// At least 1, because RowsInSight() and RowAtY() divide by it.
int ListBox::RowHeight() const { return std::max(1, fontMetrics().height()); }

int ListBox::TopRow() const { return verticalScrollBar()->value(); }

// A row cut off at the bottom does not count: a viewport 100 pixels high with rows of 16 gives 6,
// though part of a seventh is seen.
int ListBox::RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

// Rounding down matters above the viewport: with rows of 16 pixels, y = -1 gives the row before
// the top one, where plain division would give the top row itself.
int ListBox::RowAtY(int y) const { return TopRow() + FloorDivide(y, RowHeight()); }

int ListBox::ContentWidth() const {
  const auto* rows = qobject_cast<const RowListModel*>(model());
  // For a model of another type the widest row is not known; the viewport's width leaves the
  // horizontal scroll bar no range.
  if (!rows) return viewport()->width();
  // The list's font gives every character the same width.
  return 2 * kTextMargin + rows->WidestRow() * fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

QRect ListBox::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return {};
  // Rows out of sight get a rectangle too: with top row 10 and rows of 16 pixels, row 12 lies at y
  // = 32 and row 8 at -32. The width is at least the viewport's, so the highlight reaches the
  // right edge.
  return QRect(-horizontalOffset(), (index.row() - TopRow()) * RowHeight(),
               std::max(viewport()->width(), ContentWidth()), RowHeight());
}

QModelIndex ListBox::indexAt(const QPoint& point) const {
  const int row = RowAtY(point.y());
  // Only y decides, so a point right of the text still finds its row. Without a model Rows() is 0
  // and this returns before model() is used.
  if (point.y() < 0 || row >= Rows()) return {};
  return model()->index(row, 0, rootIndex());
}

void ListBox::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  executeDelayedItemsLayout();  // the scroll range must count the rows there are now
  const int row = index.row();
  const int in_sight = RowsInSight();
  int top = TopRow();
  switch (hint) {
    case EnsureVisible:
      if (row < top) {
        top = row;
      } else if (row >= top + in_sight) {
        // Scrolls no further than needed: with top row 10 and 6 rows in sight, row 20 makes 15 the
        // top row and is itself the last one shown whole.
        top = row - in_sight + 1;
      }
      break;
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      top = row - in_sight + 1;
      break;
    case PositionAtCenter:
      top = row - in_sight / 2;
      break;
  }
  // The cases above may leave the range, as centring row 3 among 10 does with -2; the scroll bar
  // clamps the value.
  verticalScrollBar()->setValue(top);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  // The view makes the first row current, unselected, when the list gets the
  // focus, to show the focus frame there. With no row selected that row is no
  // place to step on from: Down would select the second row.
  static constexpr int kMovingKeys[] = {Qt::Key_Up,  Qt::Key_Down,   Qt::Key_Home,
                                        Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
  const QModelIndex current = currentIndex();
  // Clearing the current row makes moveCursor() start from -1, so Down gives row 0. Home needs it
  // as well: the base class selects only when the cursor comes to a different index, and row 0
  // would already be current. Other keys, such as Space, still find the current row.
  if (current.isValid() && !selectionModel()->isSelected(current) &&
      std::find(std::begin(kMovingKeys), std::end(kMovingKeys), event->key()) !=
          std::end(kMovingKeys)) {
    selectionModel()->clearCurrentIndex();
  }
  QAbstractItemView::keyPressEvent(event);
}

QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) {
  const int rows = Rows();
  // Also keeps the clamp below valid, whose upper bound would be -1.
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  // With no current row the list stands before its first row: Down goes to
  // the first row, End to the last.
  int row = current.isValid() ? current.row() : -1;
  // One row less than is in sight, so that a row of the old page stays visible: with 10 in sight,
  // Page Down goes from row 20 to 29.
  const int page = std::max(1, RowsInSight() - 1);
  switch (action) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      return current;  // one column: nothing lies beside a row
  }
  // Steps past either end stop at the end. Up with no current row comes to -2 and so gives the
  // first row.
  return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int ListBox::horizontalOffset() const { return horizontalScrollBar()->value(); }

// In pixels, as the base class expects, though the scroll bar counts rows.
int ListBox::verticalOffset() const { return TopRow() * RowHeight(); }

bool ListBox::isIndexHidden(const QModelIndex& /*index*/) const { return false; }

void ListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel()) return;
  // A rectangle dragged upwards or leftwards may have its corners swapped.
  const QRect area = rect.normalized();
  const int first = std::max(0, RowAtY(area.top()));
  const int last = std::min(Rows() - 1, RowAtY(area.bottom()));
  QItemSelection selection;
  // A point below the last row selects nothing.
  if (first <= last) {
    selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
  }
  // An empty selection is passed on too: with a command that clears, a click below the last row
  // then removes the old selection.
  selectionModel()->select(selection, command);
}

QRegion ListBox::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const int top = TopRow();
  // Not reduced by one, so that the row partly shown under the whole ones is included.
  const int bottom = top + RowsInSight();
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent() != rootIndex()) continue;
    const int first = std::max(range.top(), top);
    const int last = std::min(range.bottom(), bottom);
    if (first > last) continue;
    region += QRect(0, (first - top) * RowHeight(), viewport()->width(),
                    (last - first + 1) * RowHeight());
  }
  return region;
}

void ListBox::updateGeometries() {
  QScrollBar* vertical = verticalScrollBar();
  const int in_sight = RowsInSight();
  // The range ends where the last row is the lowest one shown whole: 100 rows with 6 in sight give
  // a last top row of 94.
  vertical->setRange(0, std::max(0, Rows() - in_sight));
  vertical->setSingleStep(1);
  vertical->setPageStep(in_sight);

  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  horizontal->setRange(0, std::max(0, ContentWidth() - width));
  horizontal->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('0')));
  horizontal->setPageStep(width);
  QAbstractItemView::updateGeometries();
}

// The vertical distance is in rows, not pixels, so the painted picture is not shifted by it; the
// rows are painted again from the scroll bars' new values.
void ListBox::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

void ListBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                     : isActiveWindow() ? QPalette::Active
                                                        : QPalette::Inactive;
  // Qt does not clear an opaque viewport, so this must cover the whole area, including what lies
  // below the last row.
  painter.fillRect(area, palette().brush(group, QPalette::Base));

  const int rows = Rows();
  const int first = std::max(0, RowAtY(area.top()));
  const int last = std::min(rows - 1, RowAtY(area.bottom()));
  const QFontMetrics metrics = fontMetrics();
  const QModelIndex current = currentIndex();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    const QRect rect = visualRect(index);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    if (selected) painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // A changed row: its text in bold, and a bar in the margin before it,
    // neither of which is part of the row's text (assistive technology
    // hears "changed").
    const bool changed = index.data(Qt::AccessibleDescriptionRole).isValid();
    if (changed) {
      QFont bold = font();
      bold.setBold(true);
      painter.setFont(bold);
      painter.fillRect(
          QRect(rect.left(), rect.top(), kTextMargin, rect.height()),
          palette().color(group, selected ? QPalette::HighlightedText : QPalette::Highlight));
    }
    // The y given to drawText is the text's baseline, hence the ascent.
    painter.drawText(rect.left() + kTextMargin, rect.top() + metrics.ascent(),
                     index.data(Qt::DisplayRole).toString());
    if (changed) painter.setFont(font());
    if (index == current && hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      // Cut to the viewport, so that the frame's sides stay visible when the row is wider than the
      // list.
      focus.rect = rect.intersected(viewport()->rect());
      focus.backgroundColor =
          palette().color(group, selected ? QPalette::Highlight : QPalette::Base);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  }
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  // Without the focus on the list, the event would tell a screen reader of a focus that is
  // elsewhere.
  if (!QAccessible::isActive() || !current.isValid() || !hasFocus()) return;
  QAccessibleEvent focus(this, QAccessible::Focus);
  focus.setChild(current.row());
  QAccessible::updateAccessibility(&focus);
}

void ListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (QAccessible::isActive()) {
    // One row is selected at most.
    const auto tell = [this](const QItemSelection& rows, QAccessible::Event type) {
      // Either selection may be empty, as when the first row is selected and none was before;
      // value(0) then gives an invalid index and nothing is told.
      const QModelIndex row = rows.indexes().value(0);
      if (!row.isValid()) return;
      QAccessibleEvent event(this, type);
      event.setChild(row.row());
      QAccessible::updateAccessibility(&event);
    };
    tell(selected, QAccessible::SelectionAdd);
    tell(deselected, QAccessible::SelectionRemove);
  }
  QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace md2conv
