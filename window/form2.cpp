#include "window/form2.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <qdrawutil.h>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QUrl>
#include <QWindow>

#include "window/list_box.h"
#include "window/pictures.h"
#include "window/row_list_model.h"
#include "window/system_frame.h"
#include "window/twips.h"

namespace md2conv {
namespace {

enum class Kind {
  kPictureButton,
  kTextBox,
  kLockedTextBox,  // read-only: only the program sets its text
  kFrame,
  kOptionButton,
  kLabel,
  kListBox,
  kFileDialog,  // takes no area in the window
};

// State at creation; 0 is visible and enabled.
enum : unsigned {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kChosen = 1u << 2,       // the chosen option of its frame
  kTransparent = 1u << 3,  // a label without a background of its own
};

struct ControlRow {
  const char* name;
  Kind kind;
  const char* container;
  int left, top, width, height;  // twips, from the container's top-left
  const char* text;              // caption, or the tooltip of a picture button
  unsigned state;
  int tab;              // place in the keyboard order; -1 for none
  const char* picture;  // picture of a picture button
};

constexpr const char* kNone = "";

// Every control in the order in which the window holds them. Within one
// container a control lies above every control listed after it.
constexpr ControlRow kControls[] = {
    // clang-format off
    // name           kind                   container  left  top   width height text                                  state                 tab picture        role
    {"Command5",      Kind::kPictureButton,  "Form2",   7920, 8595,  375,  375, "Edit",                               kDisabled,             6, "edit"},     // Edit
    {"Text4",         Kind::kLockedTextBox,  "Form2",   1080, 8640, 6735,  285, kNone,                                0,                    22, kNone},      // description of the selected MD row
    {"Text3",         Kind::kTextBox,        "Form2",    120, 8640,  855,  285, kNone,                                kDisabled,             5, kNone},      // value of the selected MD row
    {"Frame1",        Kind::kFrame,          "Form2",   7920,  120, 1455, 1455, "Show ",                              0,                    15, kNone},      // the "Show" choice
    {"Option1",       Kind::kOptionButton,   "Frame1",   120,  720, 1095,  255, "Gp3 1.13",                           0,                    18, kNone},      // MD rows alone
    {"Option2",       Kind::kOptionButton,   "Frame1",   120,  360, 1095,  255, "Gp3 2000",                           kChosen,              17, kNone},      // MD2 rows alone
    {"Option3",       Kind::kOptionButton,   "Frame1",   120, 1080,  735,  255, "Both",                               0,                    16, kNone},      // both lists
    {"Frame2",        Kind::kFrame,          "Form2",   7920, 1680, 1455, 1335, "Desc nr. ",                          0,                    10, kNone},      // the row numbers
    {"Text1",         Kind::kLockedTextBox,  "Frame2",   120,  360,  375,  285, kNone,                                0,                    12, kNone},      // MD2 row number
    {"Text2",         Kind::kLockedTextBox,  "Frame2",   120,  840,  375,  285, kNone,                                0,                    11, kNone},      // MD row number
    {"Label1",        Kind::kLabel,          "Frame2",   600,  405,  855,  255, "Gp3 2k",                             kTransparent,         14, kNone},      // names Text1
    {"Label2",        Kind::kLabel,          "Frame2",   600,  885,  855,  255, "Gp3 1.13",                           kTransparent,         13, kNone},      // names Text2
    {"Frame3",        Kind::kFrame,          "Form2",    120,  120, 1455, 2775, "Actions ",                           0,                     8, kNone},      // the Actions frame
    {"Command4",      Kind::kPictureButton,  "Frame3",   120, 2160,  375,  375, "Exit",                               0,                     4, "exit"},     // Exit
    {"Command6",      Kind::kPictureButton,  "Frame3",   120, 1800,  375,  375, kNone,                                kHidden,              27, "reduce"},   // Reduce
    {"Command7",      Kind::kPictureButton,  "Frame3",   120, 1800,  375,  375, kNone,                                0,                    26, "expand"},   // Expand
    {"Command3",      Kind::kPictureButton,  "Frame3",   120, 1080,  375,  375, "Save MD file",                       kDisabled,             3, "save"},     // Save
    {"Command2",      Kind::kPictureButton,  "Frame3",   120,  720,  375,  375, "Convert MD2 to MD",                  kDisabled,             2, "convert"},  // Convert
    {"Command1",      Kind::kPictureButton,  "Frame3",   120,  360,  375,  375, "Load MD2 file",                      0,                     1, "load"},     // Load
    {"Label8",        Kind::kLabel,          "Frame3",   600, 1860,  615,  255, "Expand",                             0,                    25, kNone},      // names Command6/7
    {"Label6",        Kind::kLabel,          "Frame3",   600, 2235,  615,  255, "Exit",                               0,                    21, kNone},      // names Command4
    {"Label5",        Kind::kLabel,          "Frame3",   600, 1155,  615,  255, "Saved!",                             kHidden,              20, kNone},      // status of Save
    {"Label4",        Kind::kLabel,          "Frame3",   600,  420,  615,  255, "Loaded!",                            kHidden,              19, kNone},      // status of Load
    {"Label3",        Kind::kLabel,          "Frame3",   600,  790,  495,  255, "Done!",                              kHidden,               9, kNone},      // status of Convert
    {"Label9",        Kind::kLabel,          "Frame3",   600,  420,  615,  255, "Load",                               kTransparent,         28, kNone},      // names Command1
    {"List1",         Kind::kListBox,        "Form2",    120,  120, 7695, 4020, kNone,                                kHidden,               7, kNone},      // the MD2 rows
    {"List2",         Kind::kListBox,        "Form2",    120, 4200, 7695, 4020, kNone,                                0,                     0, kNone},      // the MD rows
    {"CommonDialog2", Kind::kFileDialog,     "Form2",      0,    0,    0,    0, kNone,                                0,                    -1, kNone},      // Save's dialog
    {"Text5",         Kind::kTextBox,        "Form2",   7320, 7800,  375,  285, kNone,                                kHidden,              23, kNone},      // position Edit replaces
    {"CommonDialog1", Kind::kFileDialog,     "Form2",      0,    0,    0,    0, kNone,                                0,                    -1, kNone},      // Load's dialog
    {"Label7",        Kind::kLabel,          "Form2",    120, 8400, 2775,  495, "Edit values (Bump table excluded)",  kDisabled,            24, kNone},      // edit row caption
    // clang-format on
};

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

void MakeLabel(QLabel* label, bool transparent) {
  QPalette palette = label->palette();
  // The disabled look stays the platform's grey.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, QColor(255, 0, 0));
  }
  label->setPalette(palette);
  label->setAutoFillBackground(!transparent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
}

QWidget* NewControl(const ControlRow& row, QWidget* container) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case Kind::kPictureButton: {
      auto* button = new QPushButton(container);
      const QPixmap picture = Picture(row.picture);
      button->setIcon(QIcon(picture));
      button->setIconSize(picture.size());
      button->setToolTip(text);
      return button;
    }
    case Kind::kTextBox:
    case Kind::kLockedTextBox: {
      auto* box = new QLineEdit(container);
      box->setReadOnly(row.kind == Kind::kLockedTextBox);
      box->setMaxLength(std::numeric_limits<int>::max());  // no length limit
      return box;
    }
    case Kind::kFrame:
      return new Frame(text, container);
    case Kind::kOptionButton: {
      auto* option = new QRadioButton(text, container);
      option->setChecked(row.state & kChosen);
      return option;
    }
    case Kind::kLabel: {
      auto* label = new QLabel(text, container);
      MakeLabel(label, row.state & kTransparent);
      return label;
    }
    case Kind::kListBox:
      return new ListBox(container);
    case Kind::kFileDialog:
      break;
  }
  return nullptr;
}

// The key as a 16-bit code: letters, digits and other Latin-1 keys keep
// their character code; the rest give 0.
std::int16_t KeyCodeOf(const QKeyEvent& key) {
  return static_cast<std::int16_t>(key.key() <= 0xff ? key.key() : 0);
}

// 1 for Shift, 2 for Ctrl, 4 for Alt, added up.
std::int16_t ShiftOf(const QKeyEvent& key) {
  const Qt::KeyboardModifiers held = key.modifiers();
  return static_cast<std::int16_t>((held & Qt::ShiftModifier ? 1 : 0) |
                                   (held & Qt::ControlModifier ? 2 : 0) |
                                   (held & Qt::AltModifier ? 4 : 0));
}

// The file that `data` carries when it is one local file named *.md2 (in
// any case, as Windows names them); otherwise empty.
QString DroppedMd2File(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
  const QString file = urls.front().toLocalFile();
  return QFileInfo(file).suffix().compare(u"md2", Qt::CaseInsensitive) == 0 ? file : QString();
}

template <typename T>
T* Control(const QWidget& form, const char* name) {
  T* control = form.findChild<T*>(QString::fromUtf8(name));
  Q_ASSERT(control);
  return control;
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

Form2::Form2(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      open_dialog_(std::make_unique<CommonDialog>(this)),
      save_dialog_(std::make_unique<CommonDialog>(this)) {
  setWindowTitle(QStringLiteral("Magicdata Converter"));
  setWindowIcon(QIcon(Picture("window")));
  resize(TwipsSize(1695, 2970));
  // The control table's sizes are made for captions in a narrow 8 point font.
  QFont captions = font();
  captions.setPointSize(8);
  captions.setStretch(QFont::SemiCondensed);
  setFont(captions);

  CreateControls();
  SetStackingAndTabOrder();
  WireEvents();
  Form_Load();
  Command1->setFocus();
}

Form2::~Form2() = default;

void Form2::SetDialogBackend(DialogBackend* backend) {
  CommonDialog1->SetBackend(backend);
  CommonDialog2->SetBackend(backend);
}

void Form2::CreateControls() {
  for (const ControlRow& row : kControls) {
    if (row.kind == Kind::kFileDialog) continue;
    QWidget* container =
        std::string_view(row.container) == "Form2" ? this : Control<QWidget>(*this, row.container);
    QWidget* control = NewControl(row, container);
    control->setObjectName(QString::fromUtf8(row.name));
    control->setGeometry(TwipsRect(row.left, row.top, row.width, row.height));
    control->setHidden(row.state & kHidden);
    control->setEnabled(!(row.state & kDisabled));
  }

  Command5 = Control<QPushButton>(*this, "Command5");
  Text4 = Control<QLineEdit>(*this, "Text4");
  Text3 = Control<QLineEdit>(*this, "Text3");
  Frame1 = Control<QGroupBox>(*this, "Frame1");
  Option1 = Control<QRadioButton>(*this, "Option1");
  Option2 = Control<QRadioButton>(*this, "Option2");
  Option3 = Control<QRadioButton>(*this, "Option3");
  Frame2 = Control<QGroupBox>(*this, "Frame2");
  Text1 = Control<QLineEdit>(*this, "Text1");
  Text2 = Control<QLineEdit>(*this, "Text2");
  Label1 = Control<QLabel>(*this, "Label1");
  Label2 = Control<QLabel>(*this, "Label2");
  Frame3 = Control<QGroupBox>(*this, "Frame3");
  Command4 = Control<QPushButton>(*this, "Command4");
  Command6 = Control<QPushButton>(*this, "Command6");
  Command7 = Control<QPushButton>(*this, "Command7");
  Command3 = Control<QPushButton>(*this, "Command3");
  Command2 = Control<QPushButton>(*this, "Command2");
  Command1 = Control<QPushButton>(*this, "Command1");
  Label8 = Control<QLabel>(*this, "Label8");
  Label6 = Control<QLabel>(*this, "Label6");
  Label5 = Control<QLabel>(*this, "Label5");
  Label4 = Control<QLabel>(*this, "Label4");
  Label3 = Control<QLabel>(*this, "Label3");
  Label9 = Control<QLabel>(*this, "Label9");
  List1 = Control<ListBox>(*this, "List1");
  List2 = Control<ListBox>(*this, "List2");
  CommonDialog2 = save_dialog_.get();
  Text5 = Control<QLineEdit>(*this, "Text5");
  CommonDialog1 = open_dialog_.get();
  Label7 = Control<QLabel>(*this, "Label7");

  md2_model_ = new RowListModel(md2_rows_, this);
  md_model_ = new RowListModel(md_rows_, this);
  List1->setModel(md2_model_);
  List2->setModel(md_model_);
  // The lists' font is looked for when one of them is first shown: the
  // window starts in the reduced view, which shows neither.
  auto list_font = std::make_shared<std::optional<QFont>>();
  for (ListBox* list : {List1, List2}) {
    list->SetFontWhenShown([list_font] {
      if (!*list_font) *list_font = ListFont();
      return **list_font;
    });
  }
}

void Form2::SetStackingAndTabOrder() {
  // Raising from the last row to the first leaves the first on top.
  for (auto row = std::rbegin(kControls); row != std::rend(kControls); ++row) {
    if (row->kind != Kind::kFileDialog) Control<QWidget>(*this, row->name)->raise();
  }

  std::vector<std::pair<int, QWidget*>> stops;
  for (const ControlRow& row : kControls) {
    QWidget* control = row.kind == Kind::kFileDialog ? nullptr : Control<QWidget>(*this, row.name);
    if (control && control->focusPolicy() != Qt::NoFocus) stops.emplace_back(row.tab, control);
  }
  std::sort(stops.begin(), stops.end());
  for (size_t i = 1; i < stops.size(); ++i) setTabOrder(stops[i - 1].second, stops[i].second);
}

void Form2::WireEvents() {
  connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
  connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
  connect(Command5, &QPushButton::clicked, this, &Form2::Command5_Click);
  // A row chosen with the pointer or the keys runs the list's handler. The
  // program's own changes to the rows are made with the selection's signals
  // blocked, and a list left with no row selected runs nothing.
  connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (ListIndex(List1) >= 0) List1_Click();
  });
  connect(List2->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (ListIndex(List2) >= 0) List2_Click();
  });
  connect(Command6, &QPushButton::clicked, this, &Form2::Command6_Click);
  connect(Command7, &QPushButton::clicked, this, &Form2::Command7_Click);
  // An option runs its handler when it becomes the chosen one, whether the
  // user chose it or the program did.
  connect(Option1, &QRadioButton::toggled, this, [this](bool chosen) {
    if (chosen) Option1_Click();
  });
  connect(Option2, &QRadioButton::toggled, this, [this](bool chosen) {
    if (chosen) Option2_Click();
  });
  connect(Option3, &QRadioButton::toggled, this, [this](bool chosen) {
    if (chosen) Option3_Click();
  });
  List2->installEventFilter(this);
  // An .md2 file dropped on the window loads. The value box takes drops of
  // text, a file's name included, so it is watched too.
  setAcceptDrops(true);
  Text3->installEventFilter(this);
  // Enter in the value box puts the value in, as the Edit button does.
  connect(Text3, &QLineEdit::returnPressed, Command5, &QPushButton::click);
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == List2 && event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat()) List2_KeyUp(KeyCodeOf(*key), ShiftOf(*key));
  }
  if (watched == Text3 && TakeDrop(event)) return true;
  return QWidget::eventFilter(watched, event);
}

void Form2::dragEnterEvent(QDragEnterEvent* event) { TakeDrop(event); }

void Form2::dragMoveEvent(QDragMoveEvent* event) { TakeDrop(event); }

void Form2::dropEvent(QDropEvent* event) { TakeDrop(event); }

bool Form2::TakeDrop(QEvent* event) {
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

bool Form2::event(QEvent* event) {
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
    case QEvent::Paint:
      if (FrameMargins() != frame_taken_off_) {
        QMetaObject::invokeMethod(this, &Form2::KeepOuterSize, Qt::QueuedConnection);
      }
      break;
    default:
      break;
  }
  return handled;
}

void Form2::setVisible(bool visible) {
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

void Form2::CentreOnScreen() {
  const QRect screen = this->screen()->availableGeometry();
  const QSize outer = size().grownBy(frame_taken_off_);
  const auto middle = [](int first, int last, int size) {
    return WidgetPlace(first + (qint64{last} - first + 1 - size) / 2);
  };
  move(QPoint(middle(screen.left(), screen.right(), outer.width()),
              middle(screen.top(), screen.bottom(), outer.height())) +
       UncountedFrame());
}

void Form2::KeepOnScreen() {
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

QMargins Form2::FrameMargins() const {
  if (const std::optional<QMargins> system = SystemFrameMargins(*this)) return *system;
  if (!windowHandle()) return QMargins();
  return SaneMargins(windowHandle()->frameMargins());
}

QPoint Form2::UncountedFrame() const {
  // Only where the system counts the frame itself; elsewhere Qt's frame is
  // the outer one.
  if (!windowHandle() || !SystemFrameMargins(*this)) return QPoint();
  const QMargins qt = SaneMargins(windowHandle()->frameMargins());
  return QPoint(frame_taken_off_.left() - qt.left(), frame_taken_off_.top() - qt.top());
}

void Form2::SetOuterSizeTwips(int width, int height) {
  frame_taken_off_ = FrameMargins();
  resize(TwipsSize(width, height).shrunkBy(frame_taken_off_));
}

void Form2::KeepOuterSize() {
  const QMargins frame = FrameMargins();
  if (frame == frame_taken_off_) return;
  const QSize outer = size().grownBy(frame_taken_off_);
  frame_taken_off_ = frame;
  resize(outer.shrunkBy(frame));
}

void Form2::SetEnabled(std::initializer_list<QWidget*> controls, bool enabled) {
  for (QWidget* control : controls) control->setEnabled(enabled);
}

void Form2::SetVisible(std::initializer_list<QWidget*> controls, bool visible) {
  for (QWidget* control : controls) control->setVisible(visible);
}

void Form2::ShowNewRows(ListBox* list) {
  const QSignalBlocker quiet(list->selectionModel());
  static_cast<RowListModel*>(list->model())->Reload();
  list->scrollToTop();
}

void Form2::ShowChangedRows(ListBox* list) {
  const int scrolled = list->verticalScrollBar()->value();
  const QSignalBlocker quiet(list->selectionModel());
  static_cast<RowListModel*>(list->model())->Reload();
  list->verticalScrollBar()->setValue(scrolled);
}

}  // namespace md2conv
