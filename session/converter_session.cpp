// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/converter_session.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "documents/conversion.h"
#include "documents/file_io.h"
#include "documents/md_row.h"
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

// The list layouts: one list at full height, or the MD2 rows above the MD
// rows with 60 twips between them.
constexpr TwipsRect kFullHeightList{120, 120, 7695, 8025};
constexpr TwipsRect kUpperList{120, 120, 7695, 4020};
constexpr TwipsRect kLowerList{120, 4200, 7695, 4020};

// The expanded view laid out smaller, for a screen it does not fit. The
// frames of the right-hand column stand two abreast: "Show " above
// "Desc nr. " in the first column, "Actions " in the second, Edit under it.
// Everything else keeps its distance from the window's right and bottom
// edges, and the lists take what is left.
constexpr int kRightColumnsWidth = kExpandedWidth - 6360;    // from the first column to the edge
constexpr int kSecondColumn = 1560;                          // from the first column
constexpr int kListToRightColumn = 105 + 120;                // the list's left and the gap
constexpr int kValueRowFromBottom = kExpandedHeight - 8640;  // the top of the value box
constexpr int kMinListWidth = 2400;
// The Edit button stands under the Actions frame (120 + 2775) with a gap.
constexpr int kMinValueRowTop = 120 + 2775 + 105 + 45;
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

// The file dialogs' filters and titles; the titles say what the dialogs are
// for, in the words of the buttons' tooltips.
constexpr std::u16string_view kOpenFilter = u"Gp3 2k Magicdata(*.md2)|*.md2|";
constexpr int kOpenFilterIndex = 0;
constexpr std::u16string_view kOpenTitle = u"Load MD2 file";
constexpr std::u16string_view kSaveFilter = u"Gp3 1.13 Magicdata(*.md)|*.md|";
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

TwipsRect TableGeometry(const ControlRow& row) {
  return TwipsRect{row.left, row.top, row.width, row.height};
}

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
  Reduce();
  // The first control in the keyboard order that is visible and enabled.
  focus_ = Control::kLoadButton;
}

void ConverterSession::Begin() {
  focus_.reset();
  announced_.reset();
  failure_.clear();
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
  return {width,
          height,
          right_left - kListToRightColumn,
          value_top - (8640 - kFullHeightList.height),
          right_left,
          true};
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
    view[Control::kDescriptionBox].geometry.width =
        layout.right_left - 105 - view[Control::kDescriptionBox].geometry.left;
    view[Control::kShowFrame].geometry.left = layout.right_left;
    view[Control::kRowNumberFrame].geometry.left = layout.right_left;
    view[Control::kRowNumberFrame].geometry.top =
        RowOf(Control::kShowFrame).top + RowOf(Control::kShowFrame).height + 105;
    view[Control::kEditButton].geometry.left = layout.right_left + kSecondColumn;
    view[Control::kEditButton].geometry.top -= shift;
    if (expanded) {
      view[Control::kActionsFrame].geometry.left = layout.right_left + kSecondColumn;
      view[Control::kActionsFrame].geometry.top = RowOf(Control::kShowFrame).top;
    }
  }
  view[Control::kViewLabel].text = expanded ? kReduceCaption : kExpandCaption;

  view[Control::kLoadedLabel].visible = loaded_shown_;
  view[Control::kDoneLabel].visible = done_shown_;
  view[Control::kSavedLabel].visible = saved_shown_;

  view[Control::kConvertButton].enabled = convert_enabled_;
  view[Control::kSaveButton].enabled = save_enabled_;
  view[Control::kEditButton].enabled = edit_enabled_;
  view[Control::kEditLabel].enabled = edit_enabled_;
  view[Control::kValueBox].enabled = value_box_enabled_;
  view[Control::kDescriptionBox].enabled = description_box_enabled_;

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

  view.window_width = expanded ? layout.width : kReducedWidth;
  view.window_height = expanded ? layout.height : kReducedHeight;
  view.title = kTitle;
  view.file_request = file_request_;
  view.focus = focus_;
  view.announced = announced_;
  view.failure = failure_;
  view.message = message_;
  view.question = question_;
  if (question_ == Question::kSaveChanges) {
    view.question_title = kSaveChangesTitle;
    view.question_text = kSaveChangesText;
  }
  view.exit = exit_;
  if (!front_end_.modal_messages) view.message.clear();
  if (!front_end_.exit) {
    view[Control::kExitButton].visible = false;
    view[Control::kExitLabel].visible = false;
  }
  return view;
}

void ConverterSession::Load() {
  Begin();
  if (!Ask(Pending::kLoad)) return;
  // No name filled in: Enter alone must not load a file again over rows that
  // are not saved yet.
  file_request_ = FileRequest{FileRequest::Kind::kOpen,
                              std::u16string(kOpenFilter),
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

void ConverterSession::ReadAndTake(const std::filesystem::path& path) {
  open_folder_ = path.parent_path();
  // Only a regular file: opening a FIFO waits for a writer that may never
  // come, and a device may never end. The type is looked at without opening.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  const auto refuse = [&](std::string_view kind) {
    Fail(Status::Error("cannot read: it is " + std::string(kind) + ", not a regular file")
             .WithFile(PathText(path)));
  };
  switch (status.type()) {
    case fs::file_type::directory:
      refuse("a folder");
      return;
    case fs::file_type::fifo:
      refuse("a FIFO (named pipe)");
      return;
    case fs::file_type::block:
    case fs::file_type::character:
      refuse("a device");
      return;
    case fs::file_type::socket:
      refuse("a socket");
      return;
    default:
      break;
  }
  // Read aside first, so a name that cannot be read keeps the rows the user
  // has not saved yet.
  read_rows_.Clear();
  const Status read = ReadTextRows(path, read_rows_);
  if (!read.ok()) {
    read_rows_.Clear();
    Fail(read);
    return;
  }
  TakeLoadedRows(path);
  md2_file_on_disk_ = true;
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
  if (!unsaved_ && bytes.size() <= kMaxFileBytes &&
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
  TakeLoadedRows(name);
  md2_file_on_disk_ = false;
}

void ConverterSession::TakeLoadedRows(std::filesystem::path name) {
  md2_file_ = std::move(name);
  std::swap(md2_rows_, read_rows_);
  // Their memory goes back too, not only their rows.
  read_rows_ = RowList();
  md_rows_ = RowList();
  NewRows(md2_list_);
  NewRows(md_list_);
  // The MD rows are gone, and the new MD2 rows are a file already.
  unsaved_ = false;
  save_enabled_ = false;

  if (view_ == ViewMode::kExpanded) {
    md2_list_.visible = true;
    md_list_.visible = false;
    ApplyShow(ShowChoice::kMd2Rows);
    loaded_shown_ = true;
    announced_ = Control::kLoadedLabel;
    done_shown_ = false;
    saved_shown_ = false;
    md2_row_number_.clear();
    md_row_number_.clear();
    value_.clear();
    description_.clear();
    edit_enabled_ = false;
    value_box_enabled_ = false;
    description_box_enabled_ = false;
    convert_enabled_ = true;
    save_enabled_ = false;
    return;
  }

  // One click does it all in the reduced view. Nothing of the file before
  // stays shown: its "Saved!" would claim that this one was saved. A
  // conversion that stopped part-way is not saved, because the game cannot
  // use cut-off rows.
  done_shown_ = false;
  saved_shown_ = false;
  if (RunConvert()) Save();
}

void ConverterSession::Convert() {
  Begin();
  RunConvert();
}

bool ConverterSession::RunConvert() {
  const Status converted = ConvertMd2ToMd(md2_rows_, md_rows_, decimal_separator_);
  NewRows(md_list_);
  if (!converted.ok()) {
    // Rows cut off part-way are nothing to save.
    unsaved_ = false;
    save_enabled_ = false;
    Fail(converted.WithFile(PathText(md2_file_.filename())));
    return false;
  }

  loaded_shown_ = false;
  saved_shown_ = false;
  edit_enabled_ = true;
  unsaved_ = true;
  // In both views: after a cancelled or failed save in the reduced view the
  // rows can still be saved, there or after Expand.
  save_enabled_ = true;
  if (view_ == ViewMode::kExpanded) {
    md_list_.visible = true;
    md2_list_.visible = false;
    ApplyShow(ShowChoice::kMdRows);
    convert_enabled_ = false;
    done_shown_ = true;
    announced_ = Control::kDoneLabel;
    value_box_enabled_ = true;
    description_box_enabled_ = true;
  }
  return true;
}

void ConverterSession::Save() {
  Begin();
  // Beside the MD2 file, under its name with the extension ".md", so that
  // Enter alone saves the conversion where it belongs.
  FileRequest request{FileRequest::Kind::kSave,
                      std::u16string(kSaveFilter),
                      kSaveFilterIndex,
                      std::u16string(kSaveTitle),
                      {},
                      {},
                      /*confirm_overwrite=*/true,
                      std::u16string(kSaveDefaultExtension)};
  if (!md2_file_.empty()) {
    request.folder = md2_file_.parent_path();
    request.file_name = MdPathFor(md2_file_).filename();
  }
  file_request_ = std::move(request);
}

void ConverterSession::SaveFile(const std::filesystem::path& name) {
  Begin();
  file_request_.reset();
  // A name that is there already is the file meant (one picked in the
  // dialog's list, or a device), whatever its extension.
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
  MarkSaved(md2_file_.empty() ? std::filesystem::path() : MdPathFor(md2_file_).filename());
  RunPending();
  return bytes;
}

void ConverterSession::MarkSaved(std::filesystem::path path) {
  md_file_ = std::move(path);
  unsaved_ = false;
  saved_shown_ = true;
  announced_ = Control::kSavedLabel;
  done_shown_ = false;
  loaded_shown_ = false;
  edit_enabled_ = false;
  value_box_enabled_ = false;
  description_box_enabled_ = false;
  convert_enabled_ = false;
  save_enabled_ = false;
  value_.clear();
  description_.clear();
  // The next step is a Load; the disabled Save would hand the focus on to
  // Exit.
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
  if (!unsaved_) return true;
  DropPending();
  question_ = Question::kSaveChanges;
  pending_ = pending;
  return false;
}

void ConverterSession::AnswerSaveChanges(SaveChangesAnswer answer) {
  Begin();
  if (!question_) return;
  question_.reset();
  switch (answer) {
    case SaveChangesAnswer::kCancel:
      DropPending();
      return;
    case SaveChangesAnswer::kDiscard:
      unsaved_ = false;
      RunPending();
      return;
    case SaveChangesAnswer::kSave:
      // The pending step follows once the rows are written.
      Save();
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
      Load();
      return;
    case Pending::kOpenFile:
      ReadAndTake(std::exchange(pending_path_, {}));
      return;
    case Pending::kOpenBytes: {
      const std::string bytes = std::exchange(pending_bytes_, {});
      ParseAndTake(bytes, std::exchange(pending_path_, {}));
      return;
    }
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
  // Not the MD list, which the MD2 list covers: the arrow keys would select
  // its rows unseen.
  focus_ = Control::kReduceButton;
}

void ConverterSession::Reduce() {
  Begin();
  view_ = ViewMode::kReduced;
  md2_list_.visible = false;
  md_list_.visible = false;
  done_shown_ = false;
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
  value_ = MdRowValue(row);
  // A row too short to have a description leaves the old one standing.
  const std::optional<std::u16string> description = MdRowDescription(row);
  if (!description) {
    failure_ = "row " + std::to_string(RowNumberOf(position)) +
               " is shorter than 11 characters and has no description";
    return;
  }
  description_ = *description;
}

void ConverterSession::MdListKeyUp(bool pressed_in_list) {
  Begin();
  if (!pressed_in_list) return;
  ShowMdRowNumber(md_list_.selected);
}

bool ConverterSession::ShowMdRowNumber(int position) {
  md_row_number_ = NumberText(RowNumberOf(position));
  if (!IsExcludedPosition(position)) return false;
  // Edit does not test the position itself: the empty boxes make it refuse.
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
  TypeValue(value);
  Edit();
}

void ConverterSession::Edit() {
  Begin();
  const std::optional<std::u16string> row = BuildMdRow(value_, description_);
  if (!row) {
    Refuse("Nothing was changed: " + MdRowRefusal(value_, description_) + ".");
    return;
  }
  // The record of the last edit tried ("-1" with no row selected); the
  // replacement goes to the position it holds.
  edit_position_ = NumberText(md_list_.selected);
  if (md_list_.selected < 0) {
    Refuse("Nothing was changed: no row is selected.");
    return;
  }
  if (!ReplaceRow(md_rows_, md_list_.selected, *row)) {
    Refuse("Nothing was changed: no row is at the selected position.");
    return;
  }
  // The edited row stays selected, so that the keys go on from it, and the
  // boxes show it as it now reads.
  ++md_list_.revision;
  md_list_.replaced = false;
  unsaved_ = true;
  value_ = MdRowValue(*row);
  md_list_.tooltip = *row;
}

void ConverterSession::NewRows(ListState& list) {
  ++list.revision;
  list.replaced = true;
  list.selected = -1;
}

void ConverterSession::Fail(const Status& status) { Refuse(status.ToString()); }

void ConverterSession::Refuse(std::string reason) {
  failure_ = reason;
  message_ = std::move(reason);
}

}  // namespace md2conv
