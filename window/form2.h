#ifndef MD2CONV_WINDOW_FORM2_H_
#define MD2CONV_WINDOW_FORM2_H_

#include <cstdint>
#include <initializer_list>
#include <memory>

#include <QMargins>
#include <QWidget>

#include "documents/row_list.h"
#include "window/common_dialog.h"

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
struct Form2TestAccess;
}  // namespace testing

// The converter window. It starts in the reduced view (the Actions frame
// alone) and switches to the expanded view (both row lists, the "Show"
// choice, the row numbers and the edit row). The view has no flag of its
// own: the expanded view is active exactly when Command6 (Reduce) is visible.
//
// The controls keep the names of the window's control table, and each event
// has one handler named after its control and event. The window owns the MD2
// rows (shown in List1) and the MD rows (shown in List2) for its whole life.
class Form2 : public QWidget {
  Q_OBJECT

 public:
  explicit Form2(QWidget* parent = nullptr);
  ~Form2() override;

  // Puts the window in the middle of the screen the first time it is shown.
  void setVisible(bool visible) override;

  // The rows behind List1 and List2.
  const RowList& Md2Rows() const { return md2_rows_; }
  const RowList& MdRows() const { return md_rows_; }

  // Puts `backend` behind both file dialogs; nullptr means Qt's file dialogs.
  void SetDialogBackend(DialogBackend* backend);

  // Start-up, the view switches and the "Show" choice (form2_views.cpp).
  void Form_Load();
  void Command6_Click();  // Reduce
  void Command7_Click();  // Expand
  void Option1_Click();   // "Gp3 1.13": the MD rows
  void Option2_Click();   // "Gp3 2000": the MD2 rows
  void Option3_Click();   // "Both"

  // The commands of the Actions frame (form2_commands.cpp).
  void Command1_Click();  // Load
  // Runs Load with `file_name` as if the open dialog had given it back: the
  // file named on the command line or dropped on the window. A relative name
  // is taken from the working folder.
  void OpenFile(const QString& file_name);
  void Command2_Click();  // Convert
  void Command3_Click();  // Save
  void Command4_Click();  // Exit

  // Selecting rows and editing an MD row (form2_editing.cpp).
  void List1_Click();
  void List2_Click();
  void List2_KeyUp(std::int16_t KeyCode, std::int16_t Shift);
  void Command5_Click();  // Edit

  // The controls, in the order of the control table, each with its role.
  QPushButton* Command5 = nullptr;        // Edit: rebuilds the selected MD row
  QLineEdit* Text4 = nullptr;             // description of the selected MD row; read-only
  QLineEdit* Text3 = nullptr;             // value of the selected MD row, typed over by the user
  QGroupBox* Frame1 = nullptr;            // "Show ": which row list is seen
  QRadioButton* Option1 = nullptr;        // "Gp3 1.13": the MD rows alone
  QRadioButton* Option2 = nullptr;        // "Gp3 2000": the MD2 rows alone
  QRadioButton* Option3 = nullptr;        // "Both": the two lists one above the other
  QGroupBox* Frame2 = nullptr;            // "Desc nr. ": the row numbers
  QLineEdit* Text1 = nullptr;             // row number of the selected MD2 row
  QLineEdit* Text2 = nullptr;             // row number of the selected MD row, 0 if excluded
  QLabel* Label1 = nullptr;               // "Gp3 2k": names Text1
  QLabel* Label2 = nullptr;               // "Gp3 1.13": names Text2
  QGroupBox* Frame3 = nullptr;            // "Actions ": the commands; the views move it
  QPushButton* Command4 = nullptr;        // Exit
  QPushButton* Command6 = nullptr;        // Reduce; visible in the expanded view only
  QPushButton* Command7 = nullptr;        // Expand; visible in the reduced view only
  QPushButton* Command3 = nullptr;        // Save
  QPushButton* Command2 = nullptr;        // Convert
  QPushButton* Command1 = nullptr;        // Load
  QLabel* Label8 = nullptr;               // "Expand" or "Reduce": names the view button
  QLabel* Label6 = nullptr;               // "Exit": names Command4
  QLabel* Label5 = nullptr;               // "Saved!": status of Save
  QLabel* Label4 = nullptr;               // "Loaded!": status of Load, covers Label9
  QLabel* Label3 = nullptr;               // "Done!": status of Convert
  QLabel* Label9 = nullptr;               // "Load": names Command1
  ListBox* List1 = nullptr;               // the MD2 rows
  ListBox* List2 = nullptr;               // the MD rows
  CommonDialog* CommonDialog2 = nullptr;  // the save dialog of Save
  QLineEdit* Text5 = nullptr;             // hidden: the position Edit replaces
  CommonDialog* CommonDialog1 = nullptr;  // the open dialog of Load
  QLabel* Label7 = nullptr;               // "Edit values (Bump table excluded)": edit row

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend struct testing::Form2TestAccess;

  void CreateControls();
  void SetStackingAndTabOrder();
  void WireEvents();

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
  // Both lists at left 120, top 120, 7695 wide and 8025 high.
  void PutListsFullHeight();
  // Chooses `option` as if the user had; its handler runs when it was not
  // chosen yet.
  static void Choose(QRadioButton* option);
  // Enables or disables, shows or hides each of `controls`, in order.
  static void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled);
  static void SetVisible(std::initializer_list<QWidget*> controls, bool visible);
  bool ExpandedView() const;
  bool ReducedView() const;

  // The steps of Load after its dialog: reads CommonDialog1's FileName.
  void LoadChosenFile();
  // Runs the conversion and its status steps; false when it stopped part-way.
  bool Convert();

  // Shows the row number of MD `position` in Text2. For an excluded position
  // (the header, the empty row, the bump table) it shows 0 instead and
  // empties the edit boxes, and gives true.
  bool ShowMdRowNumber(int position);

  // Shows the current rows of `list` after the program changed them. No
  // selection handler runs, and the list ends with no row selected.
  void ShowNewRows(ListBox* list);
  // The same, for a change that kept the number of rows: the list keeps its
  // scroll position.
  void ShowChangedRows(ListBox* list);

  RowList md2_rows_;
  RowList md_rows_;
  // Where Load reads a file before it takes its rows. It keeps the room of
  // the rows it last gave up, so loading again fills memory already there.
  RowList read_rows_;
  // The file the MD2 rows were read from; empty before the first Load.
  QString md2_file_;
  RowListModel* md2_model_ = nullptr;
  RowListModel* md_model_ = nullptr;
  std::unique_ptr<CommonDialog> open_dialog_;
  std::unique_ptr<CommonDialog> save_dialog_;
  QMargins frame_taken_off_;  // the frame the client size was made smaller by
  bool shown_before_ = false;
};

// The selected position of `list`, or -1 when no row is selected.
int ListIndex(const ListBox* list);

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_FORM2_H_
