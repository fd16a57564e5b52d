// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/converter_session.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "documents/code_page.h"
#include "documents/conversion.h"
#include "documents/file_io.h"
#include "documents/md_row.h"
#include "documents/number_text.h"
#include "documents/text_file.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;

// The number of lines in `bytes`, counted as ParseTextRows cuts them (a
// CR LF, a lone CR and a lone LF each end one; a last line without an end
// is one too), but no more than `most` + 1.
int CountLines(std::string_view bytes, int most) {
  int lines = 0;
  std::size_t at = 0;
  while (at < bytes.size() && lines <= most) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    ++lines;
    if (end == bytes.npos) break;
    at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// The outer size of each view, in twips.
constexpr int kReducedWidth = 1820;
constexpr int kReducedHeight = 3380;
constexpr int kExpandedWidth = 9590;
constexpr int kExpandedHeight = 9450;

// Where the Actions frame stands in each view.
constexpr int kReducedActionsLeft = 120;
constexpr int kReducedActionsTop = 120;
constexpr int kExpandedActionsLeft = 7920;
constexpr int kExpandedActionsTop = 3120;

constexpr TwipsRect TableGeometry(const ControlRow& row) {
  return TwipsRect{row.left, row.top, row.width, row.height};
}

// The list layouts: one list at full height, or the MD2 rows above the MD
// rows as the table places them, with 60 twips between them.
constexpr int kFullListHeight = 8025;
constexpr TwipsRect kUpperList = TableGeometry(RowOf(Control::kMd2List));
constexpr TwipsRect kLowerList = TableGeometry(RowOf(Control::kMdList));
constexpr TwipsRect kFullHeightList{kUpperList.left, kUpperList.top, kUpperList.width,
                                    kFullListHeight};
// The top of the edit row's boxes, and the gap between the list and them.
constexpr int kValueRowTop = RowOf(Control::kValueBox).top;
constexpr int kListToValueRow = kValueRowTop - kFullListHeight;
// The gap between the description box and the right-hand column.
constexpr int kDescriptionToRightColumn =
    RowOf(Control::kShowFrame).left -
    (RowOf(Control::kDescriptionBox).left + RowOf(Control::kDescriptionBox).width);

// The expanded view laid out smaller, for a screen it does not fit. The
// frames of the right-hand column stand two abreast: "Show " above
// "Desc nr. " in the first column, "Actions " in the second, Edit under it.
// Everything else keeps its distance from the window's right and bottom
// edges, and the lists take what is left.
constexpr int kSecondColumn = 1560;  // from the first column
// From the first column to the edge.
constexpr int kRightColumnsWidth =
    kExpandedWidth - (RowOf(Control::kShowFrame).left - kSecondColumn);
// The list's left and the gap.
constexpr int kListToRightColumn = kUpperList.left + kDescriptionToRightColumn;
constexpr int kValueRowFromBottom = kExpandedHeight - kValueRowTop;
constexpr int kMinListWidth = 2400;
// The Edit button stands under the Actions frame with a gap.
constexpr int kMinValueRowTop = RowOf(Control::kShowFrame).top +
                                RowOf(Control::kActionsFrame).height + kDescriptionToRightColumn +
                                (kValueRowTop - RowOf(Control::kEditButton).top);
constexpr int kMinCompactWidth = kMinListWidth + kListToRightColumn + kRightColumnsWidth;
constexpr int kMinCompactHeight = kMinValueRowTop + kValueRowFromBottom;

constexpr std::u16string_view kTitle = u"Magicdata Converter";
constexpr std::u16string_view kExpandCaption = u"Expand";
constexpr std::u16string_view kReduceCaption = u"Reduce";
// Why Save writes nothing over the file the MD2 rows came from.
constexpr std::string_view kLoadedFileRefusal =
    "is the MD2 file that was loaded; nothing was written";
constexpr std::u16string_view kSaveChangesTitle = u"Save changes?";
constexpr std::u16string_view kSaveChangesText =
    u"The converted rows hold changes that were not saved.";
constexpr std::u16string_view kNotANumberTitle = u"Not a number";

// The file dialogs' filters and titles; the titles say what the dialogs are
// for, in the words of the buttons' tooltips.
constexpr std::u16string_view kMd2FilterName = u"Gp3 2k Magicdata";
constexpr std::u16string_view kMdFilterName = u"Gp3 1.13 Magicdata";
constexpr int kOpenFilterIndex = 0;
constexpr std::u16string_view kOpenTitle = u"Load MD2 file";
constexpr int kSaveFilterIndex = 1;
constexpr std::u16string_view kSaveTitle = u"Save MD file";
// The extension the save dialog adds to a name typed without any, as
// SaveFile would.
constexpr std::u16string_view kSaveDefaultExtension = u"md";

std::u16string NumberText(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string Widened(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::vector<FileFilter> OpenFilters() {
  // The MD2 files first: Load is for them before all.
  return {{std::u16string(kMd2FilterName), {u"md2"}}, {std::u16string(kMdFilterName), {u"md"}}};
}

std::vector<FileFilter> SaveFilters() { return {{std::u16string(kMdFilterName), {u"md"}}}; }

// The first row the editable positions start at, and one past the last.
constexpr int kFirstEditablePosition = 2;

}  // namespace

ConverterSession::ConverterSession(char16_t decimal_separator, FrontEnd front_end)
    : decimal_separator_(decimal_separator), front_end_(front_end) {
  // The lists are created one above the other, as the table has them.
  md2_list_.visible = !(RowOf(Control::kMd2List).state & kHidden);
  md_list_.visible = !(RowOf(Control::kMdList).state & kHidden);
  split_lists_ = true;
  StartUp();
}

void ConverterSession::StartUp() {
  // The steps of "Gp3 2000", the option chosen at creation, then the switch
  // to the reduced view.
  md2_list_.visible = true;
  md_list_.visible = false;
  PutListsFullHeight();
  ToReduced();
  // The first control in the keyboard order that is visible and enabled.
  focus_ = Control::kLoadButton;
}

void ConverterSession::Begin() {
  focus_.reset();
  announced_.reset();
  message_.clear();
}

void ConverterSession::FitScreen(int width, int height) {
  screen_width_ = std::max(width, 0);
  screen_height_ = std::max(height, 0);
}

ConverterSession::ExpandedLayout ConverterSession::Layout() const {
  const bool fits = (screen_width_ == 0 || screen_width_ >= kExpandedWidth) &&
                    (screen_height_ == 0 || screen_height_ >= kExpandedHeight);
  if (fits) {
    return {kExpandedWidth,         kExpandedHeight,      kFullHeightList.width,
            kFullHeightList.height, kExpandedActionsLeft, false};
  }
  const auto within = [](int area, int least, int most) {
    return area == 0 ? most : std::clamp(area, least, most);
  };
  const int width = within(screen_width_, kMinCompactWidth, kExpandedWidth);
  const int height = within(screen_height_, kMinCompactHeight, kExpandedHeight);
  const int right_left = width - kRightColumnsWidth;
  const int value_top = height - kValueRowFromBottom;
  return {width,      height, right_left - kListToRightColumn, value_top - kListToValueRow,
          right_left, true};
}

TwipsRect ConverterSession::ListGeometry(bool upper, const ExpandedLayout& layout) const {
  if (!layout.compact) {
    if (!split_lists_) return kFullHeightList;
    return upper ? kUpperList : kLowerList;
  }
  TwipsRect full{kFullHeightList.left, kFullHeightList.top, layout.list_width, layout.list_height};
  if (!split_lists_) return full;
  // Half each, with the table's 60 twips between them.
  const int half = (layout.list_height - 60) / 2;
  full.height = half;
  if (!upper) full.top += half + 60;
  return full;
}

SessionView ConverterSession::View() const {
  SessionView view;
  for (const ControlRow& row : kControlTable) {
    ControlView& control = view[row.control];
    control.visible = !(row.state & kHidden);
    control.enabled = !(row.state & kDisabled);
    control.geometry = TableGeometry(row);
    control.checked = row.state & kChosen;
    if (row.kind == ControlKind::kPictureButton) {
      control.tooltip = Widened(row.text);
      if (front_end_.shortcuts && !row.shortcut.empty())
        control.tooltip += u" (" + Widened(row.shortcut) + u")";
    } else {
      control.text = Widened(row.text);
    }
  }

  const bool expanded = view_ == ViewMode::kExpanded;
  for (const Control shown_expanded :
       {Control::kValueBox, Control::kDescriptionBox, Control::kEditLabel, Control::kEditButton,
        Control::kRowNumberFrame, Control::kShowFrame, Control::kReduceButton,
        Control::kConvertButton}) {
    view[shown_expanded].visible = expanded;
  }
  view[Control::kExpandButton].visible = !expanded;
  view[Control::kActionsFrame].geometry.left =
      expanded ? kExpandedActionsLeft : kReducedActionsLeft;
  view[Control::kActionsFrame].geometry.top = expanded ? kExpandedActionsTop : kReducedActionsTop;
  const ExpandedLayout layout = Layout();
  if (layout.compact) {
    // Everything under the lists keeps its distance from the bottom edge,
    // and the right-hand column's frames stand two abreast.
    const int shift = kExpandedHeight - layout.height;
    for (const Control below :
         {Control::kEditLabel, Control::kValueBox, Control::kDescriptionBox}) {
      view[below].geometry.top -= shift;
    }
    view[Control::kDescriptionBox].geometry.width = layout.right_left - kDescriptionToRightColumn -
                                                    view[Control::kDescriptionBox].geometry.left;
    view[Control::kShowFrame].geometry.left = layout.right_left;
    view[Control::kRowNumberFrame].geometry.left = layout.right_left;
    view[Control::kRowNumberFrame].geometry.top = RowOf(Control::kRowNumberFrame).top;
    view[Control::kEditButton].geometry.left = layout.right_left + kSecondColumn;
    view[Control::kEditButton].geometry.top -= shift;
    if (expanded) {
      view[Control::kActionsFrame].geometry.left = layout.right_left + kSecondColumn;
      view[Control::kActionsFrame].geometry.top = RowOf(Control::kShowFrame).top;
    }
  }
  view[Control::kViewLabel].text = expanded ? kReduceCaption : kExpandCaption;

  view[Control::kLoadedLabel].visible = (shown_ & kLoadedShown) != 0;
  view[Control::kDoneLabel].visible = (shown_ & kDoneShown) != 0;
  view[Control::kSavedLabel].visible = (shown_ & kSavedShown) != 0;

  // Convert while there are MD2 rows and no whole MD rows; the edit row
  // while there are whole MD rows (also after a Save: editing goes on); Save
  // while they hold work not saved yet.
  const bool editing = phase_ == Phase::kEditing;
  view[Control::kConvertButton].enabled = phase_ == Phase::kLoaded;
  view[Control::kSaveButton].enabled = HasUnsavedWork();
  view[Control::kEditButton].enabled = editing;
  view[Control::kEditLabel].enabled = editing;
  view[Control::kValueBox].enabled = editing;
  view[Control::kDescriptionBox].enabled = phase_ != Phase::kLoaded;

  view[Control::kMd2RowNumberBox].text = md2_row_number_;
  view[Control::kMdRowNumberBox].text = md_row_number_;
  view[Control::kValueBox].text = value_;
  view[Control::kDescriptionBox].text = description_;
  view[Control::kPositionBox].text = edit_position_;

  view[Control::kShowMdOption].checked = show_ == ShowChoice::kMdRows;
  view[Control::kShowMd2Option].checked = show_ == ShowChoice::kMd2Rows;
  view[Control::kShowBothOption].checked = show_ == ShowChoice::kBoth;

  const auto put_list = [&](Control control, const ListState& state, ListView& list) {
    view[control].visible = state.visible;
    view[control].geometry = ListGeometry(control == Control::kMd2List, layout);
    view[control].tooltip = state.tooltip;
    list.selected = state.selected;
    list.revision = state.revision;
    list.replaced = state.replaced;
  };
  put_list(Control::kMd2List, md2_list_, view.md2_list);
  put_list(Control::kMdList, md_list_, view.md_list);
  if (editing) {
    for (std::size_t i = 0; i < base_rows_.size(); ++i) {
      const int position = kFirstEditablePosition + static_cast<int>(i);
      const std::optional<std::u16string_view> row = md_rows_.RowAt(position);
      if (row && *row != base_rows_[i]) view.md_list.changed.push_back(position);
    }
  }

  view.window_width = expanded ? layout.width : kReducedWidth;
  view.window_height = expanded ? layout.height : kReducedHeight;
  // The open file's name first, as desktop programs have it, with a "*" for
  // work not saved yet.
  const fs::path& open_file = !md_file_.empty() ? md_file_ : md2_file_;
  if (open_file.empty()) {
    view.title = kTitle;
  } else {
    view.title = (HasUnsavedWork() ? u"*" : u"") + open_file.filename().u16string() + u" - " +
                 std::u16string(kTitle);
  }
  view.file_request = file_request_;
  view.focus = focus_;
  view.announced = announced_;
  view.message = message_;
  view.question = question_;
  if (question_ == Question::kSaveChanges) {
    view.question_title = kSaveChangesTitle;
    view.question_text = kSaveChangesText;
  } else if (question_ == Question::kNotANumber) {
    view.question_title = kNotANumberTitle;
    view.question_text = question_text_;
  }
  view.can_undo = editing && done_ > 0;
  view.can_redo = editing && done_ < history_.size();
  view.exit = exit_;
  if (!front_end_.exit) {
    view[Control::kExitButton].visible = false;
    view[Control::kExitLabel].visible = false;
  }
  return view;
}

bool ConverterSession::HasUnsavedWork() const {
  return phase_ == Phase::kEditing && saved_at_ != done_;
}

void ConverterSession::Load() {
  Begin();
  if (!Ask(Pending::kLoad)) return;
  AskOpenName();
}

void ConverterSession::AskOpenName() {
  // No name filled in: Enter alone must not load a file again over rows that
  // are not saved yet.
  file_request_ = FileRequest{FileRequest::Kind::kOpen,
                              OpenFilters(),
                              kOpenFilterIndex,
                              std::u16string(kOpenTitle),
                              open_folder_,
                              {},
                              /*confirm_overwrite=*/false,
                              {}};
}

void ConverterSession::OpenFile(const std::filesystem::path& path) {
  Begin();
  const bool answers_request = file_request_ && file_request_->kind == FileRequest::Kind::kOpen;
  file_request_.reset();
  if (!answers_request) {
    // A file dropped or named on the command line: the same question as
    // the Load button's.
    if (!Ask(Pending::kOpenFile)) {
      pending_path_ = path;
      return;
    }
  }
  ReadAndTake(path);
}

bool ConverterSession::RefuseNonRegular(const std::filesystem::path& path, std::string_view verb) {
  // Only a regular file: opening a FIFO waits for the other end, which may
  // never come, and a device may never end. The type is looked at without
  // opening.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  const auto refuse = [&](std::string_view kind) {
    Fail(Status::Error("cannot " + std::string(verb) + ": it is " + std::string(kind) +
                       ", not a regular file")
             .WithFile(PathText(path)));
    return true;
  };
  switch (status.type()) {
    case fs::file_type::directory:
      return refuse("a folder");
    case fs::file_type::fifo:
      return refuse("a FIFO (named pipe)");
    case fs::file_type::block:
    case fs::file_type::character:
      return refuse("a device");
    case fs::file_type::socket:
      return refuse("a socket");
    default:
      return false;
  }
}

void ConverterSession::ReadAndTake(const std::filesystem::path& path) {
  open_folder_ = path.parent_path();
  if (RefuseNonRegular(path, "read")) return;
  // Read aside first, so a name that cannot be read keeps the rows the user
  // has not saved yet.
  read_rows_.Clear();
  const Status read = ReadTextRows(path, read_rows_);
  if (!read.ok()) {
    read_rows_.Clear();
    Fail(read);
    return;
  }
  TakeLoadedRows(path, /*on_disk=*/true);
}

void ConverterSession::OpenBytes(std::string_view bytes, const std::filesystem::path& name) {
  Begin();
  const bool answers_request = file_request_ && file_request_->kind == FileRequest::Kind::kOpen;
  file_request_.reset();
  // A file dropped on a page: the same question as the Load button's, with
  // the bytes kept until it is answered.
  if (!answers_request && !Ask(Pending::kOpenBytes)) {
    pending_path_ = name;
    pending_bytes_.assign(bytes);
    return;
  }
  ParseAndTake(bytes, name);
}

void ConverterSession::ParseAndTake(std::string_view bytes, const std::filesystem::path& name) {
  read_rows_.Clear();
  // Bytes that will make rows: the rows before them go first, where nothing
  // of them is unsaved, so that a file of the largest size does not need
  // the memory of both (a page has far less than a program). Bytes that
  // cannot be rows leave the rows there were.
  if (!HasUnsavedWork() && bytes.size() <= kMaxFileBytes &&
      CountLines(bytes, RowList::kMaxRows) <= RowList::kMaxRows) {
    md2_rows_ = RowList();
    md_rows_ = RowList();
  }
  Status read = bytes.size() > kMaxFileBytes ? FileTooLarge() : ParseTextRows(bytes, read_rows_);
  if (!read.ok()) {
    read_rows_.Clear();
    Fail(read.WithFile(PathText(name)));
    return;
  }
  TakeLoadedRows(name, /*on_disk=*/false);
}

void ConverterSession::TakeLoadedRows(std::filesystem::path name, bool on_disk) {
  // Whatever "Save changes?" stood in front of this Load is answered now.
  DropPending();
  const std::optional<std::u16string_view> first = read_rows_.RowAt(0);
  if (first && IsMdHeader(*first)) {
    TakeMdFile(std::move(name));
    return;
  }
  md2_file_ = std::move(name);
  md2_file_on_disk_ = on_disk;
  md_file_.clear();
  std::swap(md2_rows_, read_rows_);
  // Their memory goes back too, not only their rows.
  read_rows_ = RowList();
  md_rows_ = RowList();
  NewRows(md2_list_);
  NewRows(md_list_);
  // The MD rows are gone, and the new MD2 rows are a file already.
  phase_ = Phase::kLoaded;
  StartHistory(/*saved=*/false);

  if (view_ == ViewMode::kExpanded) {
    md2_list_.visible = true;
    md_list_.visible = false;
    ApplyShow(ShowChoice::kMd2Rows);
    shown_ = kLoadedShown;
    announced_ = Control::kLoadedLabel;
    md2_row_number_.clear();
    md_row_number_.clear();
    value_.clear();
    description_.clear();
    // Convert is the next step.
    focus_ = Control::kConvertButton;
    return;
  }

  // One click does it all in the reduced view. Nothing of the file before
  // stays shown: its "Saved!" would claim that this one was saved. A
  // conversion that stopped part-way is not saved, because the game cannot
  // use cut-off rows. "Loaded!" is as true of this file.
  shown_ &= kLoadedShown;
  if (RunConvert()) AskSaveName();
}

void ConverterSession::TakeMdFile(std::filesystem::path name) {
  // Written back to where it came from, when the user confirms: it is the
  // file the MD rows are, not an MD2 file to keep.
  md_file_ = std::move(name);
  md2_file_.clear();
  md2_file_on_disk_ = false;
  std::swap(md_rows_, read_rows_);
  // Their memory goes back too, not only their rows.
  md2_rows_ = RowList();
  read_rows_ = RowList();
  NewRows(md2_list_);
  NewRows(md_list_);
  phase_ = Phase::kEditing;
  StartHistory(/*saved=*/true);
  // The rows are for editing, which the expanded view offers.
  if (view_ == ViewMode::kReduced) {
    view_ = ViewMode::kExpanded;
  }
  ApplyShow(ShowChoice::kMdRows);
  shown_ = kLoadedShown;
  announced_ = Control::kLoadedLabel;
  md2_row_number_.clear();
  md_row_number_.clear();
  value_.clear();
  description_.clear();
  // The rows are next: the arrow keys select them.
  focus_ = Control::kMdList;
}

void ConverterSession::Convert() {
  Begin();
  if (!Ask(Pending::kConvert)) return;
  RunConvert();
}

bool ConverterSession::RunConvert() {
  const Status converted = ConvertMd2ToMd(md2_rows_, md_rows_, decimal_separator_);
  NewRows(md_list_);
  if (!converted.ok()) {
    // Rows cut off part-way are nothing to save or edit.
    phase_ = Phase::kLoaded;
    StartHistory(/*saved=*/false);
    Fail(converted.WithFile(PathText(md2_file_.filename())));
    return false;
  }

  phase_ = Phase::kEditing;
  StartHistory(/*saved=*/false);
  shown_ = kNoneShown;
  if (view_ == ViewMode::kExpanded) {
    md_list_.visible = true;
    md2_list_.visible = false;
    ApplyShow(ShowChoice::kMdRows);
    shown_ = kDoneShown;
    announced_ = Control::kDoneLabel;
    // Convert is disabled now: the keys go on from Save, the next step.
    focus_ = Control::kSaveButton;
  }
  return true;
}

void ConverterSession::StartHistory(bool saved) {
  history_.clear();
  done_ = 0;
  saved_at_ = saved ? std::optional<std::size_t>(0) : std::nullopt;
  base_rows_.clear();
  if (phase_ != Phase::kEditing) return;
  for (int position = kFirstEditablePosition; position <= kLastEditablePosition; ++position) {
    const std::optional<std::u16string_view> row = md_rows_.RowAt(position);
    if (!row) break;
    base_rows_.emplace_back(*row);
  }
}

void ConverterSession::Save() {
  Begin();
  AskSaveName();
}

void ConverterSession::AskSaveName() {
  // The file last saved or opened; else beside the MD2 file, under its name
  // with the extension ".md", so that Enter alone saves the conversion where
  // it belongs.
  FileRequest request{FileRequest::Kind::kSave,
                      SaveFilters(),
                      kSaveFilterIndex,
                      std::u16string(kSaveTitle),
                      {},
                      {},
                      /*confirm_overwrite=*/true,
                      std::u16string(kSaveDefaultExtension)};
  if (!md_file_.empty()) {
    request.folder = md_file_.parent_path();
    request.file_name = md_file_.filename();
  } else if (!md2_file_.empty()) {
    request.folder = md2_file_.parent_path();
    request.file_name = MdPathFor(md2_file_).filename();
  }
  file_request_ = std::move(request);
}

void ConverterSession::SaveFile(const std::filesystem::path& name) {
  Begin();
  file_request_.reset();
  // A name that is there already is the file meant (one picked in the
  // dialog's list), whatever its extension.
  std::error_code error;
  const bool there = fs::exists(name, error);
  const fs::path path = there ? name : MdPathForSaveName(name);
  if (path != name && fs::exists(path, error)) {
    // The dialog asked, if at all, about the name as it was given, not about
    // the file the added extension names.
    DropPending();
    Fail(Status::Error("is there already, and was not chosen by that name; nothing was written")
             .WithFile(PathText(path)));
    return;
  }
  // A FIFO would hold the window until something reads it, and a device or
  // a socket is no file to keep the rows in.
  if (there && RefuseNonRegular(path, "write")) {
    DropPending();
    return;
  }
  // The same file under any name: its device and file number (its file
  // identity on Windows) are compared, not its name.
  if (md2_file_on_disk_ && fs::equivalent(path, md2_file_, error)) {
    DropPending();
    Fail(Status::Error(std::string(kLoadedFileRefusal)).WithFile(PathText(path)));
    return;
  }
  const Status written = WriteTextRows(path, md_rows_);
  if (!written.ok()) {
    DropPending();
    Fail(written.WithFile(PathText(path)));
    return;
  }
  MarkSaved(path);
  RunPending();
}

std::string ConverterSession::SaveBytes() {
  Begin();
  file_request_.reset();
  std::string bytes = FormatTextRows(md_rows_);
  fs::path name;
  if (!md_file_.empty()) {
    name = md_file_.filename();
  } else if (!md2_file_.empty()) {
    name = MdPathFor(md2_file_).filename();
  }
  MarkSaved(std::move(name));
  RunPending();
  return bytes;
}

void ConverterSession::MarkSaved(std::filesystem::path path) {
  md_file_ = std::move(path);
  saved_at_ = done_;
  shown_ = kSavedShown;
  announced_ = Control::kSavedLabel;
  // Save is disabled until the next change, and would hand the focus on to
  // Exit; Load does not reverse the flow.
  focus_ = Control::kLoadButton;
}

void ConverterSession::CancelFileRequest() {
  Begin();
  file_request_.reset();
  // A save cancelled after "Save changes?" goes no further.
  DropPending();
}

void ConverterSession::OpenFailed(const std::filesystem::path& name, std::string_view reason) {
  Begin();
  file_request_.reset();
  Fail(Status::Error("cannot read: " + std::string(reason)).WithFile(PathText(name)));
}

void ConverterSession::SaveFailed(const std::filesystem::path& name, std::string_view reason) {
  Begin();
  file_request_.reset();
  DropPending();
  Fail(Status::Error("cannot write: " + std::string(reason)).WithFile(PathText(name)));
}

void ConverterSession::SaveRefusedAsLoadedFile(const std::filesystem::path& name) {
  Begin();
  file_request_.reset();
  DropPending();
  Fail(Status::Error(std::string(kLoadedFileRefusal)).WithFile(PathText(name)));
}

void ConverterSession::Exit() {
  Begin();
  file_request_.reset();
  if (exit_ || !Ask(Pending::kExit)) return;
  exit_ = true;
}

bool ConverterSession::Ask(Pending pending) {
  if (!HasUnsavedWork()) return true;
  DropPending();
  question_ = Question::kSaveChanges;
  pending_ = pending;
  return false;
}

void ConverterSession::AnswerSaveChanges(SaveChangesAnswer answer) {
  Begin();
  if (question_ != Question::kSaveChanges) return;
  question_.reset();
  switch (answer) {
    case SaveChangesAnswer::kCancel:
      DropPending();
      return;
    case SaveChangesAnswer::kDiscard:
      // The rows stay unsaved until what was asked for replaces them: a
      // Load whose dialog is cancelled keeps them, and asks again.
      RunPending();
      return;
    case SaveChangesAnswer::kSave:
      // The pending step follows once the rows are written.
      AskSaveName();
      return;
  }
}

void ConverterSession::DropPending() {
  pending_ = Pending::kNone;
  pending_path_.clear();
  std::string().swap(pending_bytes_);
}

void ConverterSession::RunPending() {
  const Pending pending = std::exchange(pending_, Pending::kNone);
  switch (pending) {
    case Pending::kNone:
      return;
    case Pending::kLoad:
      AskOpenName();
      return;
    case Pending::kOpenFile:
      ReadAndTake(std::exchange(pending_path_, {}));
      return;
    case Pending::kOpenBytes: {
      const std::string bytes = std::exchange(pending_bytes_, {});
      ParseAndTake(bytes, std::exchange(pending_path_, {}));
      return;
    }
    case Pending::kConvert:
      RunConvert();
      return;
    case Pending::kExit:
      exit_ = true;
      return;
  }
}

void ConverterSession::Expand() {
  Begin();
  view_ = ViewMode::kExpanded;
  // The list the "Show" choice names, in the layout it left: a list
  // covered by the other would take the keys unseen.
  md2_list_.visible = show_ != ShowChoice::kMdRows;
  md_list_.visible = show_ != ShowChoice::kMd2Rows;
  // The next step of the flow: Convert or Save when it is enabled, else the
  // MD rows when they are seen. Not the MD list covered by the MD2 list: the arrow
  // keys would select its rows unseen. Else the button at the same place.
  if (phase_ == Phase::kLoaded) {
    focus_ = Control::kConvertButton;
  } else if (HasUnsavedWork()) {
    focus_ = Control::kSaveButton;
  } else if (phase_ == Phase::kEditing && md_list_.visible) {
    focus_ = Control::kMdList;
  } else {
    focus_ = Control::kReduceButton;
  }
}

void ConverterSession::Reduce() {
  Begin();
  ToReduced();
}

void ConverterSession::ToReduced() {
  view_ = ViewMode::kReduced;
  md2_list_.visible = false;
  md_list_.visible = false;
  shown_ &= ~unsigned{kDoneShown};
  // The keys go on from the button at the same place, not from a hidden
  // control.
  focus_ = Control::kExpandButton;
}

void ConverterSession::ChooseShow(ShowChoice choice) {
  Begin();
  if (choice == show_) return;
  ApplyShow(choice);
}

void ConverterSession::ApplyShow(ShowChoice choice) {
  show_ = choice;
  switch (choice) {
    case ShowChoice::kMdRows:
      md2_list_.visible = false;
      md_list_.visible = true;
      PutListsFullHeight();
      break;
    case ShowChoice::kMd2Rows:
      md2_list_.visible = true;
      md_list_.visible = false;
      PutListsFullHeight();
      break;
    case ShowChoice::kBoth:
      md2_list_.visible = true;
      md_list_.visible = true;
      split_lists_ = true;
      break;
  }
}

void ConverterSession::PutListsFullHeight() { split_lists_ = false; }

void ConverterSession::SelectMd2Row(int position) {
  Begin();
  const std::optional<std::u16string_view> row = md2_rows_.RowAt(position);
  if (!row) {
    md2_list_.selected = -1;
    return;
  }
  md2_list_.selected = position;
  md2_row_number_ = NumberText(RowNumberOf(position));
  md2_list_.tooltip = *row;
}

void ConverterSession::SelectMdRow(int position) {
  Begin();
  const std::optional<std::u16string_view> found = md_rows_.RowAt(position);
  if (!found) {
    md_list_.selected = -1;
    return;
  }
  md_list_.selected = position;
  const std::u16string row(*found);
  const bool excluded = ShowMdRowNumber(position);
  md_list_.tooltip = row;
  if (excluded) return;
  // The row's own text, also where it is short or has no ";": never what
  // another row left in the boxes.
  value_ = MdRowValue(row);
  description_ = MdRowTextAfterValue(row);
}

void ConverterSession::MdListKeyUp(bool pressed_in_list) {
  Begin();
  if (!pressed_in_list) return;
  ShowMdRowNumber(md_list_.selected);
}

bool ConverterSession::ShowMdRowNumber(int position) {
  md_row_number_ = NumberText(RowNumberOf(position));
  if (!IsExcludedPosition(position)) return false;
  md_row_number_ = u"0";
  value_.clear();
  description_.clear();
  return true;
}

void ConverterSession::TypeValue(std::u16string_view value) {
  Begin();
  value_ = value;
}

void ConverterSession::Edit(std::u16string_view value) {
  Begin();
  value_ = value;
  TryEdit();
}

void ConverterSession::Edit() {
  Begin();
  TryEdit();
}

void ConverterSession::TryEdit() {
  const std::string refusal = MdValueRefusal(value_);
  if (!refusal.empty()) {
    Refuse("Nothing was changed: " + refusal + ".");
    return;
  }
  const int position = md_list_.selected;
  if (position >= 0 && (IsExcludedPosition(position) || phase_ != Phase::kEditing)) {
    Refuse(
        "Nothing was changed: the header, the empty row under it and the bump table are not "
        "offered for editing.");
    return;
  }
  // The record of the last edit tried ("-1" with no row selected); the
  // replacement goes to the position it holds.
  edit_position_ = NumberText(position);
  if (position < 0) {
    Refuse("Nothing was changed: no row is selected.");
    return;
  }
  if (!md_rows_.RowAt(position)) {
    Refuse("Nothing was changed: no row is at the selected position.");
    return;
  }
  if (!ReadNumber(value_, decimal_separator_)) {
    // Written as it stands, once the user says so: a value the game reads
    // as a number now and then ("1e3") is not refused.
    asked_position_ = position;
    asked_value_ = value_;
    question_ = Question::kNotANumber;
    // The value holds no control character here (MdValueRefusal): it is
    // shown as it stands.
    question_text_ = u"\"" + value_ + u"\" is not a number. Write it anyway?";
    return;
  }
  ApplyEdit(position, *EditMdRow(*md_rows_.RowAt(position), value_));
}

void ConverterSession::AnswerNotANumber(bool write) {
  Begin();
  if (question_ != Question::kNotANumber) return;
  question_.reset();
  question_text_.clear();
  const int position = std::exchange(asked_position_, -1);
  const std::u16string value = std::exchange(asked_value_, {});
  if (!write) return;
  const std::optional<std::u16string_view> row = md_rows_.RowAt(position);
  if (!row) return;
  ApplyEdit(position, *EditMdRow(*row, value));
}

void ConverterSession::ApplyEdit(int position, std::u16string row) {
  std::u16string before(*md_rows_.RowAt(position));
  if (before == row) {
    // Nothing changes: no step to undo, and nothing unsaved.
    PutRow(position, row);
    return;
  }
  // Edits taken back are gone once another is made; so is a saved state
  // among them.
  history_.resize(done_);
  if (saved_at_ && *saved_at_ > done_) saved_at_.reset();
  history_.push_back(Change{position, std::move(before), row});
  ++done_;
  PutRow(position, row);
  // "Saved!" is not true of the rows once they change.
  shown_ &= ~unsigned{kSavedShown};
}

void ConverterSession::PutRow(int position, const std::u16string& row) {
  ReplaceRow(md_rows_, position, row);
  // The row stays selected, so that the keys go on from it, and the boxes
  // show it as it now reads.
  ++md_list_.revision;
  md_list_.replaced = false;
  md_list_.selected = position;
  md_row_number_ = NumberText(RowNumberOf(position));
  value_ = MdRowValue(row);
  description_ = MdRowTextAfterValue(row);
  md_list_.tooltip = row;
}

void ConverterSession::Undo() {
  Begin();
  if (phase_ != Phase::kEditing || done_ == 0) return;
  --done_;
  const Change& change = history_[done_];
  PutRow(change.position, change.before);
  shown_ &= ~unsigned{kSavedShown};
}

void ConverterSession::Redo() {
  Begin();
  if (phase_ != Phase::kEditing || done_ >= history_.size()) return;
  const Change& change = history_[done_];
  ++done_;
  PutRow(change.position, change.after);
  shown_ &= ~unsigned{kSavedShown};
}

void ConverterSession::NewRows(ListState& list) {
  ++list.revision;
  list.replaced = true;
  list.selected = -1;
}

void ConverterSession::Fail(const Status& status) { Refuse(status.ToString()); }

void ConverterSession::Refuse(std::string reason) { message_ = std::move(reason); }

}  // namespace md2conv
