// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/converter_window.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <qdrawutil.h>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QUrl>
#include <QWindow>

#include "documents/number_text.h"
#include "session/control_table.h"
#include "window/captions.h"
#include "window/list_box.h"
#include "window/pictures.h"
#include "window/row_list_model.h"
#include "window/system_frame.h"
#include "window/twips.h"

namespace md2conv {
namespace {

// True when every character of `font` takes the same width, so the columns
// of the MD rows line up. Some monospaced fonts do not say so of themselves,
// so the widths are measured too.
bool LinesUpColumns(const QFont& font) {
  if (QFontInfo(font).fixedPitch()) return true;
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(QLatin1Char('0'));
  for (QChar c : QStringLiteral(" ;iW.m")) {
    if (metrics.horizontalAdvance(c) != width) return false;
  }
  return true;
}

// "Lucida Console" 9 points, or a monospaced font of that size where it is
// missing.
QFont ListFont() {
  QFont font(QStringLiteral("Lucida Console"), 9, QFont::Normal);
  font.setStyleHint(QFont::TypeWriter);
  if (LinesUpColumns(font)) return font;
  QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fallback.setPointSize(9);
  fallback.setWeight(QFont::Normal);
  if (LinesUpColumns(fallback)) return fallback;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    fallback.setFamily(family);
    if (LinesUpColumns(fallback)) return fallback;
  }
  return font;
}

// A frame: its caption as the platform style draws it, and below it a
// border of etched lines, a dark line with a light one beside it on every
// edge. The platform style would stretch a picture over the border instead,
// which the painter spreads over a pool of helper threads: starting them cost
// the window's first paint several milliseconds.
class Frame : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_GroupBoxLabel;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    const int caption =
        std::max(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this),
                 fontMetrics().height());
    qDrawShadeRect(&painter, rect().adjusted(0, caption + kCaptionGap, 0, 0), palette(), true, 1,
                   0);
  }

 private:
  static constexpr int kCaptionGap = 3;  // pixels between the caption and the border
};

QWidget* NewControl(const ControlRow& row, QWidget* container) {
  const QString text = QString::fromUtf8(row.text.data(), static_cast<qsizetype>(row.text.size()));
  switch (row.kind) {
    case ControlKind::kPictureButton: {
      auto* button = new QPushButton(container);
      const QPixmap picture = Picture(row.picture);
      button->setIcon(QIcon(picture));
      button->setIconSize(picture.size());
      button->setToolTip(text);
      if (!row.shortcut.empty()) {
        button->setShortcut(QKeySequence(
            QString::fromUtf8(row.shortcut.data(), static_cast<qsizetype>(row.shortcut.size())),
            QKeySequence::PortableText));
      }
      return button;
    }
    case ControlKind::kTextBox:
    case ControlKind::kLockedTextBox: {
      auto* box = new QLineEdit(container);
      box->setReadOnly(row.kind == ControlKind::kLockedTextBox);
      box->setMaxLength(std::numeric_limits<int>::max());  // no length limit
      return box;
    }
    case ControlKind::kFrame:
      return new Frame(text, container);
    case ControlKind::kOptionButton: {
      auto* option = new QRadioButton(text, container);
      option->setChecked(row.state & kChosen);
      return option;
    }
    case ControlKind::kLabel:
      return new Caption(text, row.state & kTransparent, container);
    case ControlKind::kStatusLabel:
      return new StatusCaption(text, row.state & kTransparent, container);
    case ControlKind::kListBox:
      return new ListBox(container);
    case ControlKind::kFileDialog:
      break;
  }
  return nullptr;
}

// The file that `data` carries when it is one local file named *.md2 (in
// any case, as Windows names them); otherwise empty.
QString DroppedMd2File(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
  const QString file = urls.front().toLocalFile();
  return QFileInfo(file).suffix().compare(u"md2", Qt::CaseInsensitive) == 0 ? file : QString();
}

// A place on the screen reckoned in 64 bits, as one a widget can have: a
// scale factor of zero, not a number or nearly zero makes a screen that spans
// all of int, whose width does not even fit into an int.
int WidgetPlace(qint64 place) {
  return static_cast<int>(std::clamp<qint64>(place, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace

int ListIndex(const ListBox* list) {
  const QModelIndexList selected = list->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

ConverterWindow::ConverterWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      // Fractions are written with the user's own decimal separator, as every
      // number the user sees on this system is; only md2conv-cli lets it be
      // chosen.
      session_(SystemDecimalSeparator()),
      open_dialog_(std::make_unique<CommonDialog>(this)),
      save_dialog_(std::make_unique<CommonDialog>(this)) {
  setWindowIcon(WindowIcon());
  resize(TwipsSize(kCreatedClientWidth, kCreatedClientHeight));
  // The control table's sizes are made for captions in a narrow 8 point font.
  QFont captions = font();
  captions.setPointSize(8);
  captions.setStretch(QFont::SemiCondensed);
  setFont(captions);

  CreateControls();
  SetStackingAndTabOrder();
  WireEvents();
  Render(session_.View());
}

ConverterWindow::~ConverterWindow() {
  // The controls go before the window does, and the focus moves off them as
  // they go: nothing may be restacked by then.
  disconnect(qApp, &QApplication::focusChanged, this, &ConverterWindow::KeepFocusMarkInSight);
}

void ConverterWindow::SetDialogBackend(DialogBackend* backend) {
  dialogs_ = backend;
  open_dialog->SetBackend(backend);
  save_dialog->SetBackend(backend);
}

void ConverterWindow::FitToScreen() {
  const QRect area = screen()->availableGeometry();
  // The view counts on a frame of 95 by 360 twips (borders and a title bar);
  // a wider one takes the rest from the area.
  const QMargins frame = FrameMargins();
  const int extra_width = std::max(0, (frame.left() + frame.right()) * kTwipsPerPixel - 95);
  const int extra_height = std::max(0, (frame.top() + frame.bottom()) * kTwipsPerPixel - 360);
  // Reckoned in 64 bits: an absurd scale factor makes a screen that spans
  // all of int.
  const auto twips = [](int first, int last, int less) {
    const qint64 pixels = qint64{last} - first + 1;
    return static_cast<int>(
        std::clamp<qint64>(pixels * kTwipsPerPixel - less, 1, std::numeric_limits<int>::max()));
  };
  session_.FitScreen(twips(area.left(), area.right(), extra_width),
                     twips(area.top(), area.bottom(), extra_height));
}

void ConverterWindow::CreateControls() {
  for (const ControlRow& row : kControlTable) {
    if (row.kind == ControlKind::kFileDialog) continue;
    QWidget* container = row.container ? controls_[static_cast<std::size_t>(*row.container)] : this;
    QWidget* control = NewControl(row, container);
    control->setObjectName(
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())));
    control->setGeometry(RectOfTwips(row.left, row.top, row.width, row.height));
    control->setHidden(row.state & kHidden);
    control->setEnabled(!(row.state & kDisabled));
    if (!row.reader_name.empty()) {
      control->setAccessibleName(QString::fromUtf8(row.reader_name.data(),
                                                   static_cast<qsizetype>(row.reader_name.size())));
    }
    controls_[static_cast<std::size_t>(row.control)] = control;
  }
  // A caption beside a box is the box's label for assistive technology too.
  for (const ControlRow& row : kControlTable) {
    if (!row.labels) continue;
    static_cast<QLabel*>(controls_[static_cast<std::size_t>(row.control)])
        ->setBuddy(controls_[static_cast<std::size_t>(*row.labels)]);
  }

  const auto take = [this]<typename T>(Control role, T*& member) {
    member = static_cast<T*>(controls_[static_cast<std::size_t>(role)]);
  };
  take(Control::kEditButton, edit_button);
  take(Control::kDescriptionBox, description_box);
  take(Control::kValueBox, value_box);
  take(Control::kShowFrame, show_frame);
  take(Control::kShowMdOption, show_md_option);
  take(Control::kShowMd2Option, show_md2_option);
  take(Control::kShowBothOption, show_both_option);
  take(Control::kRowNumberFrame, row_number_frame);
  take(Control::kMd2RowNumberBox, md2_row_number_box);
  take(Control::kMdRowNumberBox, md_row_number_box);
  take(Control::kMd2RowNumberLabel, md2_row_number_label);
  take(Control::kMdRowNumberLabel, md_row_number_label);
  take(Control::kActionsFrame, actions_frame);
  take(Control::kExitButton, exit_button);
  take(Control::kReduceButton, reduce_button);
  take(Control::kExpandButton, expand_button);
  take(Control::kSaveButton, save_button);
  take(Control::kConvertButton, convert_button);
  take(Control::kLoadButton, load_button);
  take(Control::kViewLabel, view_label);
  take(Control::kExitLabel, exit_label);
  take(Control::kSavedLabel, saved_label);
  take(Control::kLoadedLabel, loaded_label);
  take(Control::kDoneLabel, done_label);
  take(Control::kLoadLabel, load_label);
  take(Control::kMd2List, md2_list);
  take(Control::kMdList, md_list);
  save_dialog = save_dialog_.get();
  take(Control::kPositionBox, position_box);
  open_dialog = open_dialog_.get();
  take(Control::kEditLabel, edit_label);

  md2_model_ = new RowListModel(session_.Md2Rows(), this);
  md_model_ = new RowListModel(session_.MdRows(), this);
  md2_list->setModel(md2_model_);
  md_list->setModel(md_model_);
  // The lists' font is looked for when one of them is first shown: the
  // window starts in the reduced view, which shows neither.
  auto list_font = std::make_shared<std::optional<QFont>>();
  for (ListBox* list : {md2_list, md_list}) {
    list->SetFontWhenShown([list_font] {
      if (!*list_font) *list_font = ListFont();
      return **list_font;
    });
  }
}

void ConverterWindow::SetStacking() {
  // Raising from the last row to the first leaves the first on top.
  for (auto row = std::rbegin(kControlTable); row != std::rend(kControlTable); ++row) {
    if (QWidget* control = controls_[static_cast<std::size_t>(row->control)]) control->raise();
  }
}

void ConverterWindow::SetStackingAndTabOrder() {
  SetStacking();

  std::vector<std::pair<int, QWidget*>> stops;
  for (const ControlRow& row : kControlTable) {
    QWidget* control = controls_[static_cast<std::size_t>(row.control)];
    if (control && control->focusPolicy() != Qt::NoFocus) stops.emplace_back(row.tab, control);
  }
  std::sort(stops.begin(), stops.end());
  for (size_t i = 1; i < stops.size(); ++i) setTabOrder(stops[i - 1].second, stops[i].second);
}

void ConverterWindow::WireEvents() {
  connect(load_button, &QPushButton::clicked, this, &ConverterWindow::OnLoad);
  connect(convert_button, &QPushButton::clicked, this, &ConverterWindow::OnConvert);
  connect(save_button, &QPushButton::clicked, this, &ConverterWindow::OnSave);
  connect(exit_button, &QPushButton::clicked, this, &ConverterWindow::OnExit);
  connect(edit_button, &QPushButton::clicked, this, &ConverterWindow::OnEdit);
  // A row chosen with the pointer or the keys goes to the session, and so
  // does a list left with no row selected. Render changes the lists with the
  // selection's signals blocked.
  connect(md2_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ConverterWindow::OnMd2RowSelected);
  connect(md_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ConverterWindow::OnMdRowSelected);
  connect(reduce_button, &QPushButton::clicked, this, &ConverterWindow::OnReduce);
  connect(expand_button, &QPushButton::clicked, this, &ConverterWindow::OnExpand);
  // An option goes to the session when it becomes the chosen one.
  const auto wire_option = [this](QRadioButton* option, ShowChoice choice) {
    connect(option, &QRadioButton::toggled, this, [this, choice](bool chosen) {
      if (chosen && !rendering_) OnShow(choice);
    });
  };
  wire_option(show_md_option, ShowChoice::kMdRows);
  wire_option(show_md2_option, ShowChoice::kMd2Rows);
  wire_option(show_both_option, ShowChoice::kBoth);
  md_list->installEventFilter(this);
  // Whatever changes the value box's text (the keys, a paste, a drop of
  // text) is the user's typing; Render's own changes are not.
  connect(value_box, &QLineEdit::textChanged, this, [this] {
    if (!rendering_) OnValueTyped();
  });
  // An .md2 file dropped on the window loads. The value box takes drops of
  // text, a file's name included, so it is watched too.
  setAcceptDrops(true);
  value_box->installEventFilter(this);
  // Enter in the value box puts the value in, as the Edit button does.
  connect(value_box, &QLineEdit::returnPressed, edit_button, &QPushButton::click);
  // Enter on a button clicks it, as Space does.
  for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &ConverterWindow::KeepFocusMarkInSight);
  // Undo and Redo of Edits, from anywhere in the window but the value box,
  // whose own Ctrl+Z takes back typing.
  for (const KeyCommandRow& row : kKeyCommandTable) {
    auto* taken = new QShortcut(
        QKeySequence(
            QString::fromUtf8(row.shortcut.data(), static_cast<qsizetype>(row.shortcut.size())),
            QKeySequence::PortableText),
        this);
    taken->setContext(Qt::WindowShortcut);
    connect(taken, &QShortcut::activated, this,
            row.command == KeyCommand::kUndo ? &ConverterWindow::OnUndo : &ConverterWindow::OnRedo);
  }
}

void ConverterWindow::KeepFocusMarkInSight(QWidget* old, QWidget* now) {
  // The buttons of the Actions frame overlap their neighbours by a pixel, and
  // the value box lies over the caption above it: the control that has the
  // focus is drawn above them while it has it, so that its focus mark shows
  // whole. A list is left where it lies: the MD2 list covers the MD list on
  // purpose.
  if (old && isAncestorOf(old)) SetStacking();
  if (now && isAncestorOf(now) && !qobject_cast<ListBox*>(now)) now->raise();
}

bool ConverterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* button = qobject_cast<QPushButton*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (!key->isAutoRepeat() && button->isEnabled()) button->click();
      return true;
    }
  }
  if (watched == md_list) {
    // The session is told of each key released in the list, and whether it
    // was pressed there: the Tab that brought the focus was pressed in the
    // control before.
    if (event->type() == QEvent::FocusIn) keys_pressed_in_md_list_.clear();
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (press) {
        keys_pressed_in_md_list_.insert(key);
      } else {
        OnMdListKeyUp(keys_pressed_in_md_list_.remove(key));
      }
    }
  }
  if (watched == value_box && TakeDrop(event)) return true;
  return QWidget::eventFilter(watched, event);
}

void ConverterWindow::dragEnterEvent(QDragEnterEvent* event) { TakeDrop(event); }

void ConverterWindow::dragMoveEvent(QDragMoveEvent* event) { TakeDrop(event); }

void ConverterWindow::dropEvent(QDropEvent* event) { TakeDrop(event); }

bool ConverterWindow::TakeDrop(QEvent* event) {
  if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
      event->type() != QEvent::Drop) {
    return false;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const QString file = DroppedMd2File(*drop->mimeData());
  // Only ever a copy: a move would let the program the file came from
  // delete it.
  if (file.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (event->type() == QEvent::Drop) {
    // Once the drop is over: the program the file came from waits for it,
    // and Load may show the save dialog.
    QMetaObject::invokeMethod(
        this, [this, file] { OpenFile(file); }, Qt::QueuedConnection);
  }
  return true;
}

bool ConverterWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A window manager may frame the window only after it was shown and laid
  // out; its first paint comes after that. The outer size that the view
  // asked for must then not grow by the frame.
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      KeepOuterSize();
      break;
    case QEvent::WindowActivate:
      // The focus mark shows from the start, not only once a key has moved
      // the focus: the user sees where Enter and Space go.
      setAttribute(Qt::WA_KeyboardFocusChange);
      break;
    case QEvent::Paint:
      if (FrameMargins() != frame_taken_off_) {
        QMetaObject::invokeMethod(this, &ConverterWindow::KeepOuterSize, Qt::QueuedConnection);
      }
      break;
    default:
      break;
  }
  return handled;
}

void ConverterWindow::setVisible(bool visible) {
  // The window takes its centred place before the window system maps it.
  // Until then the place is the frame's, so a window manager that frames the
  // window only after mapping it puts the frame, not the client area, at the
  // centred place; placed later, the frame would stick out above and left.
  if (visible && !shown_before_) {
    shown_before_ = true;
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
      // Windows frames a window as soon as it exists: make it now, so that
      // the outer size and the centred place count the real frame.
      create();
      KeepOuterSize();
    }
    CentreOnScreen();
  }
  QWidget::setVisible(visible);
}

void ConverterWindow::CentreOnScreen() {
  const QRect screen = this->screen()->availableGeometry();
  const QSize outer = size().grownBy(frame_taken_off_);
  const auto middle = [](int first, int last, int size) {
    return WidgetPlace(first + (qint64{last} - first + 1 - size) / 2);
  };
  move(QPoint(middle(screen.left(), screen.right(), outer.width()),
              middle(screen.top(), screen.bottom(), outer.height())) +
       UncountedFrame());
}

void ConverterWindow::KeepOnScreen() {
  const QRect area = screen()->availableGeometry();
  const QSize outer = size().grownBy(frame_taken_off_);
  const QPoint at = pos() - UncountedFrame();
  // Where the window is larger than the area, its top-left corner goes to
  // the area's, so that the title bar stays in reach.
  const auto kept = [](int at, int first, int last, int size) {
    return WidgetPlace(std::max<qint64>(first, std::min<qint64>(at, qint64{last} + 1 - size)));
  };
  const QPoint place(kept(at.x(), area.left(), area.right(), outer.width()),
                     kept(at.y(), area.top(), area.bottom(), outer.height()));
  if (place != at) move(place + UncountedFrame());
}

namespace {

// An absurd scale factor (zero, not a number) gives absurd margins, down to
// the least int; kept within what a widget's size can be, adding them to a
// size cannot overflow.
QMargins SaneMargins(const QMargins& frame) {
  const auto sane = [](int margin) { return std::clamp(margin, 0, QWIDGETSIZE_MAX); };
  return QMargins(sane(frame.left()), sane(frame.top()), sane(frame.right()), sane(frame.bottom()));
}

}  // namespace

QMargins ConverterWindow::FrameMargins() const {
  if (const std::optional<QMargins> system = SystemFrameMargins(*this)) return *system;
  if (!windowHandle()) return QMargins();
  return SaneMargins(windowHandle()->frameMargins());
}

QPoint ConverterWindow::UncountedFrame() const {
  // Only where the system counts the frame itself; elsewhere Qt's frame is
  // the outer one.
  if (!windowHandle() || !SystemFrameMargins(*this)) return QPoint();
  const QMargins qt = SaneMargins(windowHandle()->frameMargins());
  return QPoint(frame_taken_off_.left() - qt.left(), frame_taken_off_.top() - qt.top());
}

void ConverterWindow::SetOuterSizeTwips(int width, int height) {
  frame_taken_off_ = FrameMargins();
  resize(TwipsSize(width, height).shrunkBy(frame_taken_off_));
}

void ConverterWindow::KeepOuterSize() {
  const QMargins frame = FrameMargins();
  if (frame == frame_taken_off_) return;
  const QSize outer = size().grownBy(frame_taken_off_);
  frame_taken_off_ = frame;
  resize(outer.shrunkBy(frame));
}

}  // namespace md2conv
