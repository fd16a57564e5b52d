// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_CONVERTER_WINDOW_H_
#define MD2CONV_WINDOW_CONVERTER_WINDOW_H_

#include <array>
#include <cstdint>
#include <memory>

#include <QMargins>
#include <QSet>
#include <QWidget>

#include "documents/row_list.h"
#include "session/converter_session.h"
#include "session/session_view.h"
#include "window/common_dialog.h"

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace md2conv {

class ListBox;
class RowListModel;
namespace testing {
struct ConverterWindowTestAccess;
}  // namespace testing

// The converter window: a view of a ConverterSession. It builds its controls
// from the control table (session/control_table.h), hands every user action
// to the session, and shows what the session's view says in one function,
// Render. The session holds every rule of the window's behaviour; the
// window holds what only a window has: the file dialogs, drops, the frame
// the window system puts round it, and the place on the screen.
class ConverterWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ConverterWindow(QWidget* parent = nullptr);
  ~ConverterWindow() override;

  // Puts the window in the middle of the screen the first time it is shown.
  void setVisible(bool visible) override;

  // The rows behind the MD2 list and the MD list.
  const RowList& Md2Rows() const { return session_.Md2Rows(); }
  const RowList& MdRows() const { return session_.MdRows(); }
  const ConverterSession& session() const { return session_; }

  // Puts `backend` behind both file dialogs, the message boxes and the
  // question "Save changes?"; nullptr means the real ones.
  void SetDialogBackend(DialogBackend* backend);

  // The commands of the Actions frame (converter_window_commands.cpp). Each
  // hands the action to the session, shows the dialogs the session asks for,
  // and shows the result.
  void OnLoad();
  // Runs Load with `file_name` as if the open dialog had given it back: the
  // file named on the command line or dropped on the window. A relative name
  // is taken from the working folder.
  void OpenFile(const QString& file_name);
  void OnConvert();
  void OnSave();
  void OnExit();

  // The view switches and the "Show" choice (converter_window_view.cpp).
  void OnExpand();
  void OnReduce();
  void OnShow(ShowChoice choice);

  // Selecting rows and editing an MD row (converter_window_editing.cpp).
  void OnMd2RowSelected();
  void OnMdRowSelected();
  // A key was released in the MD list; `pressed_in_list` when it was also
  // pressed there.
  void OnMdListKeyUp(bool pressed_in_list);
  void OnValueTyped();
  void OnEdit();
  // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z, outside the value box (which takes
  // them back and again for its own typing).
  void OnUndo();
  void OnRedo();

  // The controls by role, in the order of the control table. Each keeps the
  // table's original name as its object name.
  QPushButton* edit_button = nullptr;
  QLineEdit* description_box = nullptr;
  QLineEdit* value_box = nullptr;
  QGroupBox* show_frame = nullptr;
  QRadioButton* show_md_option = nullptr;   // the MD rows alone
  QRadioButton* show_md2_option = nullptr;  // the MD2 rows alone
  QRadioButton* show_both_option = nullptr;
  QGroupBox* row_number_frame = nullptr;
  QLineEdit* md2_row_number_box = nullptr;
  QLineEdit* md_row_number_box = nullptr;
  QLabel* md2_row_number_label = nullptr;
  QLabel* md_row_number_label = nullptr;
  QGroupBox* actions_frame = nullptr;
  QPushButton* exit_button = nullptr;
  QPushButton* reduce_button = nullptr;
  QPushButton* expand_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* convert_button = nullptr;
  QPushButton* load_button = nullptr;
  QLabel* view_label = nullptr;  // names the view button
  QLabel* exit_label = nullptr;
  QLabel* saved_label = nullptr;   // the status of Save
  QLabel* loaded_label = nullptr;  // the status of Load
  QLabel* done_label = nullptr;    // the status of Convert
  QLabel* load_label = nullptr;
  ListBox* md2_list = nullptr;
  ListBox* md_list = nullptr;
  CommonDialog* save_dialog = nullptr;
  QLineEdit* position_box = nullptr;  // never shown: the position the last Edit replaced
  CommonDialog* open_dialog = nullptr;
  QLabel* edit_label = nullptr;  // the caption of the edit row

 protected:
  bool event(QEvent* event) override;
  // Closing the window is Exit: with unsaved work the session asks first,
  // and a Cancel keeps the window open.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend struct testing::ConverterWindowTestAccess;

  void CreateControls();
  // Stacks the controls as the table has them.
  void SetStacking();
  void SetStackingAndTabOrder();
  // Draws the control that took the focus above its neighbours.
  void KeepFocusMarkInSight(QWidget* old, QWidget* now);
  void WireEvents();

  // Shows the session's view and the message it has for the user; then, as
  // long as the session asks a question or for a file name, asks the user
  // and hands the answer back, showing the view again after each answer.
  // Closes the window once the session says the program ends.
  void Update();
  DialogBackend& Dialogs() const;
  // Tells the session the area of the window's screen, less what the
  // window system's frame takes beyond what the view counts on.
  void FitToScreen();
  // Shows the file dialog `request` asks for and hands its answer to the
  // session.
  void AskForFileName(const FileRequest& request);
  // Makes every control show what `view` says: the one place where the
  // session's view reaches the widgets (converter_window_view.cpp).
  void Render(const SessionView& view);
  // Shows the rows of `list` again when the view has a newer revision.
  void RenderRows(ListBox* list, const ListView& view, std::uint64_t& shown_revision);

  // Takes a drag or drop `event` of one .md2 file, on the window or on the
  // value box, as a copy, and once it is dropped runs OpenFile with it; gives
  // false, leaving the event alone, for anything else.
  bool TakeDrop(QEvent* event);

  // Gives the window this outer size (frame included), keeping its top-left.
  void SetOuterSizeTwips(int width, int height);
  // The frame the window system puts round the window; none before it is
  // shown, and none on a platform without frames.
  QMargins FrameMargins() const;
  // How far the outer rectangle's top-left corner lies above and left of the
  // frame that Qt counts, which move() and pos() place: where the system
  // counts a wider frame than Qt does (Windows), by the difference.
  QPoint UncountedFrame() const;
  // Keeps the outer size when the frame turns out other than it was taken
  // to be (a window manager frames the window only after it is shown).
  void KeepOuterSize();
  void CentreOnScreen();
  // Keeps the top-left corner where the window fits the available area of
  // its screen; otherwise moves the window just far enough to lie within it.
  void KeepOnScreen();

  ConverterSession session_;
  // Every control by its role; nullptr for the file dialogs.
  std::array<QWidget*, kControlCount> controls_{};
  RowListModel* md2_model_ = nullptr;
  RowListModel* md_model_ = nullptr;
  std::uint64_t md2_revision_shown_ = 0;
  std::uint64_t md_revision_shown_ = 0;
  // The outer size last given to the window, in twips; a view switch gives
  // it again, even when the user has changed the size since.
  int width_shown_ = 0;
  int height_shown_ = 0;
  std::unique_ptr<CommonDialog> open_dialog_;
  std::unique_ptr<CommonDialog> save_dialog_;
  QMargins frame_taken_off_;  // the frame the client size was made smaller by
  bool shown_before_ = false;
  bool closing_ = false;  // inside closeEvent, which closes the window itself
  DialogBackend* dialogs_ = nullptr;
  bool rendering_ = false;  // the widgets are being changed by Render, not by the user
  // The keys pressed in the MD list since it took the focus, not released yet.
  QSet<int> keys_pressed_in_md_list_;
};

// The selected position of `list`, or -1 when no row is selected.
int ListIndex(const ListBox* list);

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_CONVERTER_WINDOW_H_
