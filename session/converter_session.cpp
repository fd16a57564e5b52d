#include "session/converter_session.h"

#include <string>
#include <system_error>
#include <utility>

#include "documents/conversion.h"
#include "documents/file_io.h"
#include "documents/md_row.h"
#include "documents/text_file.h"

namespace md2conv {
namespace {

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
constexpr int kFullListHeight = 8025;

constexpr std::u16string_view kTitle = u"Magicdata Converter";
constexpr std::u16string_view kExpandCaption = u"Expand";
constexpr std::u16string_view kReduceCaption = u"Reduce";

// The file dialogs' filters and titles; the titles say what the dialogs are
// for, in the words of the buttons' tooltips.
constexpr std::u16string_view kOpenFilter = u"Gp3 2k Magicdata(*.md2)|*.md2|";
constexpr int kOpenFilterIndex = 0;
constexpr std::u16string_view kOpenTitle = u"Load MD2 file";
constexpr std::u16string_view kSaveFilter = u"Gp3 1.13 Magicdata(*.md)|*.md|";
constexpr int kSaveFilterIndex = 1;
constexpr std::u16string_view kSaveTitle = u"Save MD file";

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

ConverterSession::ConverterSession(char16_t decimal_separator)
    : decimal_separator_(decimal_separator) {
  md2_list_.visible = !(RowOf(Control::kMd2List).state & kHidden);
  md2_list_.geometry = TableGeometry(RowOf(Control::kMd2List));
  md_list_.visible = !(RowOf(Control::kMdList).state & kHidden);
  md_list_.geometry = TableGeometry(RowOf(Control::kMdList));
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
      if (!row.shortcut.empty()) control.tooltip += u" (" + Widened(row.shortcut) + u")";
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

  const auto put_list = [&view](Control control, const ListState& state, ListView& list) {
    view[control].visible = state.visible;
    view[control].geometry = state.geometry;
    view[control].tooltip = state.tooltip;
    list.selected = state.selected;
    list.revision = state.revision;
    list.replaced = state.replaced;
  };
  put_list(Control::kMd2List, md2_list_, view.md2_list);
  put_list(Control::kMdList, md_list_, view.md_list);

  view.window_width = expanded ? kExpandedWidth : kReducedWidth;
  view.window_height = expanded ? kExpandedHeight : kReducedHeight;
  view.title = kTitle;
  view.file_request = file_request_;
  view.focus = focus_;
  view.announced = announced_;
  view.failure = failure_;
  view.exit = exit_;
  return view;
}

void ConverterSession::Load() {
  Begin();
  // No name filled in: Enter alone must not load a file again over rows that
  // are not saved yet.
  file_request_ = FileRequest{FileRequest::Kind::kOpen,
                              std::u16string(kOpenFilter),
                              kOpenFilterIndex,
                              std::u16string(kOpenTitle),
                              open_folder_,
                              {}};
}

void ConverterSession::OpenFile(const std::filesystem::path& path) {
  Begin();
  file_request_.reset();
  open_folder_ = path.parent_path();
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
}

void ConverterSession::OpenBytes(std::string_view bytes, const std::filesystem::path& name) {
  Begin();
  file_request_.reset();
  read_rows_.Clear();
  Status read = bytes.size() > kMaxFileBytes ? FileTooLarge() : ParseTextRows(bytes, read_rows_);
  if (!read.ok()) {
    read_rows_.Clear();
    Fail(read.WithFile(PathText(name)));
    return;
  }
  TakeLoadedRows(name);
}

void ConverterSession::TakeLoadedRows(std::filesystem::path name) {
  md2_file_ = std::move(name);
  std::swap(md2_rows_, read_rows_);
  read_rows_.Clear();
  md_rows_.Clear();
  NewRows(md2_list_);
  NewRows(md_list_);

  if (view_ == ViewMode::kExpanded) {
    md2_list_.visible = true;
    md_list_.visible = false;
    ApplyShow(ShowChoice::kMd2Rows);
    md2_list_.geometry.height = kFullListHeight;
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
    Fail(converted.WithFile(PathText(md2_file_.filename())));
    return false;
  }

  loaded_shown_ = false;
  saved_shown_ = false;
  edit_enabled_ = true;
  if (view_ == ViewMode::kExpanded) {
    md_list_.visible = true;
    md2_list_.visible = false;
    md_list_.geometry.height = kFullListHeight;
    ApplyShow(ShowChoice::kMdRows);
    save_enabled_ = true;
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
                      {}};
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
  const std::filesystem::path path =
      std::filesystem::exists(name, error) ? name : MdPathForSaveName(name);
  const Status written = WriteTextRows(path, md_rows_);
  if (!written.ok()) {
    Fail(written.WithFile(PathText(path)));
    return;
  }
  MarkSaved(path);
}

std::string ConverterSession::SaveBytes() {
  Begin();
  file_request_.reset();
  std::string bytes = FormatTextRows(md_rows_);
  MarkSaved(md2_file_.empty() ? std::filesystem::path() : MdPathFor(md2_file_).filename());
  return bytes;
}

void ConverterSession::MarkSaved(std::filesystem::path path) {
  md_file_ = std::move(path);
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
}

void ConverterSession::Exit() {
  Begin();
  file_request_.reset();
  exit_ = true;
}

void ConverterSession::Expand() {
  Begin();
  view_ = ViewMode::kExpanded;
  md2_list_.visible = true;
  md_list_.visible = true;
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
      md2_list_.geometry = kUpperList;
      md_list_.geometry = kLowerList;
      break;
  }
}

void ConverterSession::PutListsFullHeight() {
  md2_list_.geometry = kFullHeightList;
  md_list_.geometry = kFullHeightList;
}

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
    failure_ = value_.empty() || description_.empty()
                   ? "nothing to edit: the value or the description is empty"
                   : "the value is longer than 5 characters";
    return;
  }
  // The record of the last edit tried ("-1" with no row selected); the
  // replacement goes to the position it holds.
  edit_position_ = NumberText(md_list_.selected);
  if (md_list_.selected < 0) {
    failure_ = "no row is selected";
    return;
  }
  if (!ReplaceRow(md_rows_, md_list_.selected, *row)) {
    failure_ = "no row is at the selected position";
    return;
  }
  // The replacement takes the selection with it.
  ++md_list_.revision;
  md_list_.replaced = false;
  md_list_.selected = -1;
  value_.clear();
  description_.clear();
}

void ConverterSession::NewRows(ListState& list) {
  ++list.revision;
  list.replaced = true;
  list.selected = -1;
}

void ConverterSession::Fail(const Status& status) { failure_ = status.ToString(); }

}  // namespace md2conv
