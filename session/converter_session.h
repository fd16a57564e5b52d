// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_SESSION_CONVERTER_SESSION_H_
#define MD2CONV_SESSION_CONVERTER_SESSION_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/row_list.h"
#include "documents/status.h"
#include "session/control_table.h"
#include "session/session_view.h"

namespace md2conv {

namespace testing {
struct ConverterSessionTestAccess;
}  // namespace testing

// What the "Show" frame chooses.
enum class ShowChoice {
  kMdRows,   // "Gp3 1.13": the MD rows alone
  kMd2Rows,  // "Gp3 2000": the MD2 rows alone
  kBoth,     // "Both": the MD2 rows above the MD rows
};

enum class ViewMode { kReduced, kExpanded };

// One run of the converter, as a window or a web page shows it: the MD2 and
// MD rows, the last file names, the view, the "Show" choice, the selections,
// the pending edit and the statuses. Its operations are the user's intents;
// after each one, View() says everything a front end shows. It uses no
// toolkit and shows nothing itself: it asks for a file name through
// View().file_request and takes the answer back.
//
// The flow of Load: Load() asks for an open name. The answer (OpenFile,
// OpenBytes or CancelFileRequest) reads the file, and in the reduced view
// goes on at once with Convert and, when the conversion reached its end, asks
// for a save name; that answer (SaveFile, SaveBytes or CancelFileRequest)
// writes the MD rows. A front end therefore runs, after every operation:
//   while (const auto& request = session.View().file_request) { ask; answer; }
//
// A file whose first row is the header of an MD file ("[gp3 magic file]") is
// a Gp3 1.13 file already: it is never converted; its rows become the MD rows,
// shown for editing in the expanded view, and Save writes them back.
// Editing goes on after a Save, and Undo and Redo go back and forth through
// the Edits since the rows were converted or opened.
//
// Nothing is ever reported as done that did not happen: a Load that cannot
// read its file keeps the rows there were, and a Save that cannot write
// shows no "Saved!". Every failure leaves its reason in View().message.
//
// Like the window's buttons, the operations do not test whether their
// control is enabled: a front end offers only what View() shows enabled.
class ConverterSession {
 public:
  // A new session as the window starts: the reduced view, nothing loaded,
  // "Gp3 2000" chosen, Load and Exit the only commands enabled.
  // `decimal_separator` is what a converted fraction is written with;
  // `front_end` what the front end showing the view has.
  explicit ConverterSession(char16_t decimal_separator, FrontEnd front_end = {});

  // The rows behind the MD2 list and the MD list.
  const RowList& Md2Rows() const { return md2_rows_; }
  const RowList& MdRows() const { return md_rows_; }

  // Everything the front end shows now.
  SessionView View() const;

  // --- Load, Convert, Save and Exit: the Actions frame ---------------------

  // The Load button: asks for the name of the MD2 or MD file to open (an
  // open request with no name filled in, in the folder of the last file
  // opened). With work not saved yet it asks "Save changes?" first; its
  // Discard takes effect only once a file replaces the rows.
  void Load();

  // Loads the MD2 file `path` as the answer to an open request, or as if the
  // user had clicked Load and chosen it (a file dropped or named on the
  // command line). A relative path is taken from the working folder. The
  // file is read aside first: when it cannot be read, nothing changes but
  // View().message (and the folder the next open request starts in). Once
  // read, its lines are the MD2 rows and the MD rows are empty; in the
  // expanded view "Loaded!" shows and Convert is next (it takes the focus);
  // in the reduced view Convert runs, and when it reached its end a save
  // request follows. A file that starts with the MD header is opened as the
  // MD rows instead: the view expands, the MD rows show for editing with
  // nothing unsaved, and there are no MD2 rows.
  // Drops any other open request. Only a regular file is read: a FIFO, a
  // device or a folder is refused at once, without being opened. Not as the
  // answer to an open request (a drop, the command line) and with work not
  // saved yet, it asks "Save changes?" first.
  void OpenFile(const std::filesystem::path& path);

  // The same for a file that is not on a file system: its `bytes` and the
  // `name` it goes by (a file name, which names the MD file suggested by
  // Save). Bytes that are not a magic data file (more than 32,767 lines or
  // more than 256 MiB) change nothing but View().message. Not as the answer
  // to an open request (a file dropped on a page) and with work not saved
  // yet, it asks "Save changes?" first and keeps the bytes until answered.
  void OpenBytes(std::string_view bytes, const std::filesystem::path& name);

  // The Convert button: builds the MD rows from the MD2 rows, and starts a
  // new history of Edits. A conversion that stops part-way keeps the rows
  // built before it and shows no status. Over work not saved yet it asks
  // "Save changes?" first.
  void Convert();

  // The Save button: asks for the name of the MD file to write (a save
  // request that suggests the file last saved or opened, or else the MD2
  // file's name with ".md", beside it).
  void Save();

  // Writes the MD rows to the file `name` names as the answer to a save
  // request, or as if the user had clicked Save and chosen it. A name without
  // any extension gets ".md" (MdPathForSaveName of documents/conversion.h),
  // unless something of that name is there already; the dialogs add it
  // themselves (FileRequest::default_extension), so that their question
  // before replacing a file is about the file written, and a file that only
  // the added ".md" names is never replaced: it is refused, and nothing is
  // written. An existing file is replaced safely (documents/file_io.h): a
  // failure leaves it as it was, and then changes nothing but
  // View().message. Once written, "Saved!" shows and Save is disabled until
  // the next change; editing goes on. Drops any other save request. The file
  // the MD2 rows were loaded from (the same file under any name) is
  // refused, and so is a file there that is not a regular file (a FIFO, a
  // device, a socket), and nothing is written. After a failure Save stays
  // enabled.
  void SaveFile(const std::filesystem::path& name);

  // The same where the file is not written here: gives the bytes of the MD
  // file, which the front end hands on (a download), and shows "Saved!" as
  // SaveFile does. Never fails.
  std::string SaveBytes();

  // The user cancelled the dialog of the file request: no file is read or
  // written, and nothing else changes.
  void CancelFileRequest();

  // For a front end that reads and writes the chosen files itself (a page):
  // the file `name` chosen for the open request could not be read, for
  // `reason` ("the file is busy"). Drops the request; View().message says
  // "NAME: cannot read: REASON", and nothing else changes.
  void OpenFailed(const std::filesystem::path& name, std::string_view reason);

  // The same for the save request: the file `name` could not be written,
  // for `reason`. Drops the request and what "Save changes?" stood in
  // front of; View().message says "NAME: cannot write: REASON"; nothing
  // shows as saved, and the rows stay unsaved.
  void SaveFailed(const std::filesystem::path& name, std::string_view reason);

  // The same where the file chosen for the save request is the file the MD2
  // rows were loaded from, which Save never writes over: refused as
  // SaveFile refuses it.
  void SaveRefusedAsLoadedFile(const std::filesystem::path& name);

  // The Exit button, or the window closed: View().exit becomes true; with
  // work not saved yet it asks "Save changes?" first.
  void Exit();

  // The answer to "Save changes?". Save asks for a save name and, once the
  // rows are written, goes on with what was asked for; a cancelled or failed
  // save goes no further. Discard goes on without saving; the rows count as
  // unsaved until something replaces them. Cancel stays.
  void AnswerSaveChanges(SaveChangesAnswer answer);

  // The answer to "... is not a number. Write it anyway?": true writes the
  // value the Edit asked it for, false changes nothing.
  void AnswerNotANumber(bool write);

  // True while the rows hold a conversion or edits that were not saved.
  bool HasUnsavedWork() const;

  // The outer size the available area of the window's screen gives it, in
  // twips. Where the expanded window does not fit it, the expanded view is
  // laid out smaller: the lists give up width and height (down to a few
  // rows), and the frames of the right-hand column stand two abreast, so
  // that the edit row and every button stay within the area. Zero for a
  // side means no limit.
  void FitScreen(int width, int height);

  // --- The views and the "Show" choice --------------------------------------

  // The Expand button (in the reduced view): the window grows to the
  // expanded view; rows, selections, texts and enabled states stay.
  void Expand();
  // The Reduce button (in the expanded view): back to the reduced view,
  // which also hides "Done!".
  void Reduce();
  // The user chose an option of the "Show" frame: lays out the lists for it.
  // Choosing the option that is already chosen changes nothing, as with a
  // group of option buttons. It does not look at the view.
  void ChooseShow(ShowChoice choice);

  // --- Selecting rows and editing one MD row ---------------------------------

  // The user selected the MD2 row at `position`: its row number (position
  // minus 1) shows, and its text becomes the list's tooltip. A position
  // that holds no row (-1 among them) only clears the selection.
  void SelectMd2Row(int position);

  // The user selected the MD row at `position`: its row number shows, its
  // text becomes the list's tooltip, and its value (MdRowValue) and its own
  // text after its ";" (MdRowTextAfterValue) fill the edit boxes; the
  // header, the empty row and the bump table show 0 and empty the boxes
  // instead. A position that holds no row only clears the selection.
  void SelectMdRow(int position);

  // A key was released in the MD list. When it was pressed there too, the
  // row number of the selected row shows again (-2 with none selected), and
  // an excluded row empties the boxes; nothing else. The release of a key
  // pressed in another control (the Tab that brought the focus to the list)
  // changes nothing.
  void MdListKeyUp(bool pressed_in_list);

  // The user changed the text of the value box to `value`.
  void TypeValue(std::u16string_view value);

  // The Edit button: changes the value of the selected MD row to the value
  // box's and nothing else (EditMdRow). Refused, with the reason to show
  // (View().message) and nothing changed, where MdValueRefusal refuses the
  // value, no row is selected, or the row is one not offered for editing. A
  // value that is not a number asks first (Question::kNotANumber).
  // Afterwards the edited row stays selected and shows in the boxes as it
  // now reads, so the keys go on from it.
  void Edit();
  // The same, with the value typed first.
  void Edit(std::u16string_view value);

  // Takes the last Edit back, or takes again the last one taken back; the
  // row changed is selected and shows in the boxes. Nothing to take changes
  // nothing. Back at the rows last saved, nothing is unsaved.
  void Undo();
  void Redo();

 private:
  friend struct testing::ConverterSessionTestAccess;

  // What the user asked for that "Save changes?" stands in front of.
  enum class Pending { kNone, kLoad, kOpenFile, kOpenBytes, kConvert, kExit };

  // How far the rows have come; the enabled states follow from it.
  enum class Phase {
    kEmpty,    // nothing loaded
    kLoaded,   // MD2 rows; MD rows empty or cut off by a stopped conversion
    kEditing,  // whole MD rows, converted or opened
  };
  // The status labels of the Actions frame shown, as bits of one value; the
  // steps show one at a time.
  enum Shown : unsigned { kNoneShown = 0, kLoadedShown = 1, kDoneShown = 2, kSavedShown = 4 };

  // One Edit: the row at `position` before and after it.
  struct Change {
    int position;
    std::u16string before;
    std::u16string after;
  };

  // Where the controls of the expanded view stand for the screen's area.
  struct ExpandedLayout {
    int width, height;            // the window's outer size
    int list_width, list_height;  // a list at full height
    int right_left;               // the left of the right-hand column
    bool compact;                 // laid out smaller than the table's
  };

  struct ListState {
    bool visible = true;
    int selected = -1;
    std::u16string tooltip;
    std::uint64_t revision = 0;
    bool replaced = true;
  };

  void StartUp();
  // Every user intent starts here, once: the focus stays and no failure is
  // left.
  void Begin();
  // The steps of the intents, which the intents and the answers share.
  void AskOpenName();
  void AskSaveName();
  void ToReduced();
  // Takes freshly read rows as the MD2 rows (or, for an MD file, as the MD
  // rows) and runs the rest of Load.
  void TakeLoadedRows(std::filesystem::path name, bool on_disk);
  void TakeMdFile(std::filesystem::path name);
  // Runs the conversion and its status steps; false when it stopped.
  bool RunConvert();
  // The steps of Save once the MD rows were written.
  void MarkSaved(std::filesystem::path path);
  // A new history: the MD rows as they stand now are where Undo stops.
  void StartHistory(bool saved);
  // Puts `row` at `position` of the MD rows and shows it selected.
  void PutRow(int position, const std::u16string& row);
  void ApplyEdit(int position, std::u16string row);
  // The rest of Edit, once the value box holds the value.
  void TryEdit();
  // Lays out the lists for `choice`, whether or not it was chosen before.
  void ApplyShow(ShowChoice choice);
  void PutListsFullHeight();
  // Shows the row number of MD `position`; for an excluded position shows 0
  // and empties the boxes, and gives true.
  bool ShowMdRowNumber(int position);
  // Notes that every row of `list` changed; no row is selected after it.
  void NewRows(ListState& list);
  void Fail(const Status& status);
  // Fails with `reason`, shown to the user.
  void Refuse(std::string reason);
  // Asks "Save changes?" in front of `pending` when there is unsaved work;
  // gives false when it asked.
  bool Ask(Pending pending);
  // Goes on with what "Save changes?" stood in front of.
  void RunPending();
  // Forgets what "Save changes?" stood in front of (a cancelled or failed
  // save), and the bytes it kept.
  void DropPending();
  // Reads `path` and takes its rows: the rest of OpenFile.
  void ReadAndTake(const std::filesystem::path& path);
  // Refuses `path` when it exists and is not a regular file; `verb` is what
  // was tried ("read", "write").
  bool RefuseNonRegular(const std::filesystem::path& path, std::string_view verb);
  // Parses `bytes` and takes their rows: the rest of OpenBytes.
  void ParseAndTake(std::string_view bytes, const std::filesystem::path& name);
  ExpandedLayout Layout() const;
  // A list's geometry in the layout it stands in now.
  TwipsRect ListGeometry(bool upper, const ExpandedLayout& layout) const;

  char16_t decimal_separator_;
  FrontEnd front_end_;

  RowList md2_rows_;
  RowList md_rows_;
  // Where Load reads a file before it takes its rows; it keeps the room of
  // the rows it last gave up.
  RowList read_rows_;

  // The file the MD2 rows were read from; empty before the first Load.
  std::filesystem::path md2_file_;
  // The file the MD rows were last written to or opened from; empty before
  // the first Save of a conversion.
  std::filesystem::path md_file_;
  // Where the next open request starts: the folder of the last file tried.
  std::filesystem::path open_folder_;

  ViewMode view_ = ViewMode::kReduced;
  ShowChoice show_ = ShowChoice::kMd2Rows;
  ListState md2_list_;
  ListState md_list_;

  Phase phase_ = Phase::kEmpty;
  unsigned shown_ = kNoneShown;

  // The row number boxes.
  std::u16string md2_row_number_;
  std::u16string md_row_number_;
  // The pending edit: the value box, the description box, and the position
  // the last Edit that got so far replaced ("-1" with no row selected).
  std::u16string value_;
  std::u16string description_;
  std::u16string edit_position_;

  std::optional<FileRequest> file_request_;
  std::optional<Control> focus_;
  std::optional<Control> announced_;
  std::string message_;
  bool exit_ = false;

  // The Edits since the MD rows were converted or opened; the first `done_`
  // of them are in the rows, the rest were taken back.
  std::vector<Change> history_;
  std::size_t done_ = 0;
  // How many Edits were in the rows when they were last saved or opened;
  // nothing when that state cannot come back (a conversion not saved, or
  // Edits taken back and replaced by others).
  std::optional<std::size_t> saved_at_;
  // The rows of the editable positions as converted or opened, which tell
  // the changed rows.
  std::vector<std::u16string> base_rows_;
  // The Edit that waits for the answer to "Write it anyway?".
  int asked_position_ = -1;
  std::u16string asked_value_;
  std::u16string question_text_;

  std::optional<Question> question_;
  Pending pending_ = Pending::kNone;
  // The file of a pending kOpenFile or kOpenBytes, and the bytes of the latter.
  std::filesystem::path pending_path_;
  std::string pending_bytes_;
  // True when the MD2 rows came from the file md2_file_ names, not from bytes.
  bool md2_file_on_disk_ = false;
  // The lists stand one above the other ("Both"), not both at full height.
  bool split_lists_ = false;
  // The area of the screen (FitScreen); 0 for no limit.
  int screen_width_ = 0;
  int screen_height_ = 0;
};

}  // namespace md2conv

#endif  // MD2CONV_SESSION_CONVERTER_SESSION_H_
