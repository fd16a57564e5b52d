// SPDX-License-Identifier: GPL-3.0-or-later
// The view switches and the "Show" choice, handed to the session, and Render:
// the one place where the session's view reaches the widgets.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "session/control_table.h"
#include "window/captions.h"
#include "window/converter_window.h"
#include "window/list_box.h"
#include "window/row_list_model.h"
#include "window/twips.h"

namespace md2conv {
namespace {

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

// The tooltip is shown over the rows, which lie in the list's viewport.
void SetListToolTip(ListBox* list, const QString& text) {
  list->setToolTip(text);
  list->viewport()->setToolTip(text);
}

}  // namespace

void ConverterWindow::OnExpand() {
  FitToScreen();
  session_.Expand();
  // The view's size again, even where the user has dragged the border.
  width_shown_ = 0;
  Update();
  KeepOnScreen();
}

void ConverterWindow::OnReduce() {
  session_.Reduce();
  width_shown_ = 0;
  Update();
}

void ConverterWindow::OnShow(ShowChoice choice) {
  session_.ChooseShow(choice);
  Update();
}

void ConverterWindow::Render(const SessionView& view) {
  rendering_ = true;
  // A status put up again while shown appears to no one.
  auto* announced =
      view.announced
          ? qobject_cast<StatusCaption*>(controls_[static_cast<std::size_t>(*view.announced)])
          : nullptr;
  const bool announced_was_shown = announced && announced->isVisible();
  if (view.window_width != width_shown_ || view.window_height != height_shown_) {
    width_shown_ = view.window_width;
    height_shown_ = view.window_height;
    SetOuterSizeTwips(view.window_width, view.window_height);
  }
  if (windowTitle() != ToQString(view.title)) setWindowTitle(ToQString(view.title));

  // What comes on first, then what goes off: a control that loses the focus
  // by going off hands it on to the next one that is already on, as the
  // keyboard order has it.
  for (const ControlRow& row : kControlTable) {
    QWidget* control = controls_[static_cast<std::size_t>(row.control)];
    if (!control) continue;
    const ControlView& shown = view[row.control];
    if (shown.visible && control->isHidden()) control->show();
    if (shown.enabled && !control->isEnabled()) control->setEnabled(true);
  }
  for (const ControlRow& row : kControlTable) {
    QWidget* control = controls_[static_cast<std::size_t>(row.control)];
    if (!control) continue;
    const ControlView& shown = view[row.control];
    if (!shown.visible && !control->isHidden()) control->hide();
    if (!shown.enabled && control->isEnabled()) control->setEnabled(false);
  }

  for (const ControlRow& row : kControlTable) {
    QWidget* control = controls_[static_cast<std::size_t>(row.control)];
    if (!control) continue;
    const ControlView& shown = view[row.control];
    const QRect geometry = RectOfTwips(shown.geometry);
    if (control->geometry() != geometry) control->setGeometry(geometry);
    const QString text = ToQString(shown.text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      if (label->text() != text) label->setText(text);
    } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
      if (box->text() != text) box->setText(text);
    } else if (auto* option = qobject_cast<QRadioButton*>(control)) {
      if (shown.checked && !option->isChecked()) option->setChecked(true);
      // Tab enters the "Show" group at its chosen option; the arrow keys go
      // on to the others.
      const Qt::FocusPolicy policy = shown.checked ? Qt::StrongFocus : Qt::ClickFocus;
      if (option->focusPolicy() != policy) option->setFocusPolicy(policy);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      // The tooltip names the button's shortcut, and so does what assistive
      // technology reads of the button.
      const QString tooltip = ToQString(shown.tooltip);
      if (button->toolTip() != tooltip) button->setToolTip(tooltip);
      if (button->accessibleDescription() != tooltip) button->setAccessibleDescription(tooltip);
    } else if (auto* list = qobject_cast<ListBox*>(control)) {
      const QString tooltip = ShownRowText(shown.tooltip);
      if (list->toolTip() != tooltip) SetListToolTip(list, tooltip);
    }
  }
  RenderRows(md2_list, view.md2_list, md2_revision_shown_);
  RenderRows(md_list, view.md_list, md_revision_shown_);

  if (view.focus) controls_[static_cast<std::size_t>(*view.focus)]->setFocus();
  if (announced) Announce(announced, announced_was_shown);
  rendering_ = false;
}

void ConverterWindow::RenderRows(ListBox* list, const ListView& view,
                                 std::uint64_t& shown_revision) {
  const QSignalBlocker quiet(list->selectionModel());
  if (view.revision != shown_revision) {
    shown_revision = view.revision;
    const int scrolled = list->verticalScrollBar()->value();
    static_cast<RowListModel*>(list->model())->Reload();
    if (view.replaced) {
      list->scrollToTop();
    } else {
      list->verticalScrollBar()->setValue(scrolled);
    }
  }
  // The changed rows' marks, drawn beside their text.
  if (static_cast<RowListModel*>(list->model())->SetChanged(view.changed)) {
    list->viewport()->update();
  }
  if (ListIndex(list) == view.selected) return;
  if (view.selected < 0) {
    list->selectionModel()->clearSelection();
  } else {
    // The current row too, which the keys go on from: after an Edit, Down
    // goes to the row under the edited one.
    list->selectionModel()->setCurrentIndex(list->model()->index(view.selected, 0),
                                            QItemSelectionModel::ClearAndSelect);
  }
}

}  // namespace md2conv
