// SPDX-License-Identifier: GPL-3.0-or-later
// The converter session's rules, without any toolkit: each case is a
// sequence of user steps, with the fields of the view that must then hold
// written out after the step they follow.

#include "session/converter_session.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/code_page.h"
#include "documents/conversion.h"
#include "documents/file_io.h"
#include "documents/md_row.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "documents/utf8.h"
#include "testing/test_support.h"
#ifndef _WIN32
#include "testing/test_process.h"
#endif

namespace md2conv {
namespace {

using testing::FileBytes;
using testing::Fixture;
using testing::PutFile;
using testing::TempFolder;
namespace fs = std::filesystem;

// The names the cases give the controls.
const std::map<std::string, Control, std::less<>>& ControlNames() {
  static const std::map<std::string, Control, std::less<>> names = {
      {"edit_button", Control::kEditButton},
      {"description_box", Control::kDescriptionBox},
      {"value_box", Control::kValueBox},
      {"show_frame", Control::kShowFrame},
      {"show_md", Control::kShowMdOption},
      {"show_md2", Control::kShowMd2Option},
      {"show_both", Control::kShowBothOption},
      {"number_frame", Control::kRowNumberFrame},
      {"md2_number", Control::kMd2RowNumberBox},
      {"md_number", Control::kMdRowNumberBox},
      {"actions_frame", Control::kActionsFrame},
      {"exit_button", Control::kExitButton},
      {"reduce_button", Control::kReduceButton},
      {"expand_button", Control::kExpandButton},
      {"save_button", Control::kSaveButton},
      {"convert_button", Control::kConvertButton},
      {"load_button", Control::kLoadButton},
      {"view_label", Control::kViewLabel},
      {"saved_label", Control::kSavedLabel},
      {"loaded_label", Control::kLoadedLabel},
      {"done_label", Control::kDoneLabel},
      {"md2_list", Control::kMd2List},
      {"md_list", Control::kMdList},
      {"position_box", Control::kPositionBox},
      {"edit_label", Control::kEditLabel},
  };
  return names;
}

std::string Geometry(const TwipsRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height);
}

std::string ControlName(Control control) {
  for (const auto& [name, named] : ControlNames()) {
    if (named == control) return name;
  }
  return "?";
}

// The files a case works with, in a folder of its own.
class Files {
 public:
  Files() {
    PutFile(folder_ / "good.md2", FileBytes(Fixture("track.md2")));
    // Row 6 of the MD2 rows is no number: the conversion stops there.
    std::string stops = FileBytes(Fixture("track.md2"));
    const std::size_t sixth = [&] {
      std::size_t at = 0;
      for (int line = 0; line < 5; ++line) at = stops.find('\n', at) + 1;
      return at;
    }();
    stops.replace(sixth, 2, "ab");
    PutFile(folder_ / "stops.md2", stops);
    fs::create_directory(folder_ / "folder");
    PutFile(folder_ / "plain", "a file without extension\r\n");
    PutFile(folder_ / "kept.md", "a hand-edited file\r\n");
    // A Gp3 1.13 file, as the conversion of good.md2 writes it.
    RowList md;
    (void)ConvertMd2ToMd(Md2Rows(), md, u'.');
    PutFile(folder_ / "base.md", FormatTextRows(md));
  }
  static RowList Md2Rows() {
    RowList md2;
    (void)ParseTextRows(FileBytes(Fixture("track.md2")), md2);
    return md2;
  }
  fs::path operator/(std::string_view name) const { return folder_ / name; }
  const fs::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// One step of a case. The action, then arguments:
//   load                  the Load button
//   open NAME             the open request answered with the file NAME
//   open-bytes NAME       the same bytes handed over as bytes with a name
//   convert, save, exit, expand, reduce, edit, cancel
//   keyup                 a key pressed and released in the MD list
//   keyup-from-elsewhere  the release in the MD list of a key pressed in
//                         another control
//   save-as NAME          the save request answered with the file NAME
//   save-bytes            the save request answered by taking the bytes
//   show md|md2|both      a choice of the "Show" frame
//   md2 P, md P           the row at position P selected in a list
//   type TEXT             TEXT typed into the value box (may be empty)
//   undo, redo            Undo and Redo of Edits
//   answer-nan yes|no     the answer to "... is not a number. Write it anyway?"
//   answer save|discard|cancel   the answer to "Save changes?"
//   fit WxH               the screen's area for the window, in twips
// After it, the fields that must hold, "field=value". Fields:
//   CONTROL.visible|enabled|text|tooltip|checked|geometry
//   md2_list.selected, md_list.selected, window, request, request.name,
//   request.folder, request.confirm, focus, announced (a control or none),
//   failed (yes/no), message, question (none, save-changes, not-a-number),
//   question_text, can_undo, can_redo, changed (the marked MD positions),
//   title, unsaved, exit, md_rows,
//   md2_rows,
//   md_row.P, saved.NAME (the file's bytes are the MD rows'), file.NAME
//   (exists or missing), saved_bytes (the last save-bytes are the MD rows'),
//   saved_bytes.lines, saved_bytes.row.P
struct Step {
  std::string action;
  std::vector<std::string> expect;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// UTF-8 as the value box holds it, in UTF-16, a character beyond U+FFFF as
// two units.
std::u16string Utf16(std::string_view utf8) {
  std::u16string text;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character c = DecodeUtf8(utf8, at);
    if (c.length == 0) {
      ADD_FAILURE() << "no UTF-8: " << utf8;
      return text;
    }
    if (c.code_point > 0xFFFF) {
      text += static_cast<char16_t>(0xD800 + ((c.code_point - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c.code_point - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c.code_point);
    }
    at += c.length;
  }
  return text;
}

// A failing case is named, not dumped as bytes.
void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

class Runner {
 public:
  explicit Runner(const Files& files) : files_(files), session_(u'.') {}

  void Do(const std::string& action) {
    const std::size_t blank = action.find(' ');
    const std::string verb = action.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : action.substr(blank + 1);
    if (verb == "load") {
      session_.Load();
    } else if (verb == "open") {
      session_.OpenFile(files_ / arg);
    } else if (verb == "open-bytes") {
      session_.OpenBytes(FileBytes(files_ / arg), files_ / arg);
    } else if (verb == "convert") {
      session_.Convert();
    } else if (verb == "save") {
      session_.Save();
    } else if (verb == "save-as") {
      session_.SaveFile(files_ / arg);
    } else if (verb == "save-bytes") {
      saved_bytes_ = session_.SaveBytes();
    } else if (verb == "cancel") {
      session_.CancelFileRequest();
    } else if (verb == "exit") {
      session_.Exit();
    } else if (verb == "expand") {
      session_.Expand();
    } else if (verb == "reduce") {
      session_.Reduce();
    } else if (verb == "show") {
      session_.ChooseShow(arg == "md"    ? ShowChoice::kMdRows
                          : arg == "md2" ? ShowChoice::kMd2Rows
                                         : ShowChoice::kBoth);
    } else if (verb == "md2") {
      session_.SelectMd2Row(std::stoi(arg));
    } else if (verb == "md") {
      session_.SelectMdRow(std::stoi(arg));
    } else if (verb == "keyup") {
      session_.MdListKeyUp(true);
    } else if (verb == "keyup-from-elsewhere") {
      session_.MdListKeyUp(false);
    } else if (verb == "type") {
      session_.TypeValue(Utf16(arg));
    } else if (verb == "edit") {
      session_.Edit();
    } else if (verb == "undo") {
      session_.Undo();
    } else if (verb == "redo") {
      session_.Redo();
    } else if (verb == "answer-nan") {
      session_.AnswerNotANumber(arg == "yes");
    } else if (verb == "answer") {
      session_.AnswerSaveChanges(arg == "save"      ? SaveChangesAnswer::kSave
                                 : arg == "discard" ? SaveChangesAnswer::kDiscard
                                                    : SaveChangesAnswer::kCancel);
    } else if (verb == "fit") {
      const std::size_t x = arg.find('x');
      session_.FitScreen(std::stoi(arg.substr(0, x)), std::stoi(arg.substr(x + 1)));
    } else {
      ADD_FAILURE() << "no such action: " << action;
    }
  }

  std::string Field(const std::string& field) const {
    const SessionView view = session_.View();
    const std::size_t dot = field.find('.');
    const std::string head = field.substr(0, dot);
    const std::string tail = dot == std::string::npos ? "" : field.substr(dot + 1);
    if (field == "md2_list.selected") return std::to_string(view.md2_list.selected);
    if (field == "md_list.selected") return std::to_string(view.md_list.selected);
    if (field == "md2_list.revision") return std::to_string(view.md2_list.revision);
    if (field == "md_list.revision") return std::to_string(view.md_list.revision);
    if (field == "md_list.replaced") return view.md_list.replaced ? "yes" : "no";
    if (field == "window") {
      return std::to_string(view.window_width) + "x" + std::to_string(view.window_height);
    }
    if (field == "title") return ToUtf8(view.title);
    if (field == "request") {
      if (!view.file_request) return "none";
      return view.file_request->kind == FileRequest::Kind::kOpen ? "open" : "save";
    }
    if (head == "request" && view.file_request) {
      const FileRequest& r = *view.file_request;
      if (tail == "name") return r.file_name.generic_string();
      if (tail == "folder") return r.folder.empty() ? "" : Named(r.folder);
      if (tail == "filter") {
        // As a dialog lists them: "description(*.ext)", one after another.
        std::string filters;
        for (const FileFilter& filter : r.filters) {
          filters += ToUtf8(filter.description) + "(";
          for (const std::u16string& extension : filter.extensions) {
            filters += (filters.back() == '(' ? "*." : ";*.") + ToUtf8(extension);
          }
          filters += ")|";
        }
        return filters + " " + std::to_string(r.filter_index);
      }
      if (tail == "title") return ToUtf8(r.title);
    }
    if (field == "focus") return view.focus ? ControlName(*view.focus) : "none";
    if (field == "announced") return view.announced ? ControlName(*view.announced) : "none";
    if (field == "failed") return view.message.empty() ? "no" : "yes";
    // The case's folder shows as DIR.
    if (field == "message") {
      std::string message = view.message;
      const std::string folder = PathText(files_.path());
      for (std::size_t at; (at = message.find(folder)) != std::string::npos;) {
        message.replace(at, folder.size(), "DIR");
      }
#ifdef _WIN32
      // Windows' separators, in the file name that starts the message.
      const std::size_t name_end = std::min(message.find(": "), message.size());
      std::replace(message.begin(), message.begin() + name_end, '\\', '/');
#endif
      return message;
    }
    if (field == "question") {
      if (!view.question) return "none";
      return *view.question == Question::kSaveChanges ? "save-changes" : "not-a-number";
    }
    if (field == "question_title") return ToUtf8(view.question_title);
    if (field == "question_text") return ToUtf8(view.question_text);
    if (field == "can_undo") return view.can_undo ? "yes" : "no";
    if (field == "can_redo") return view.can_redo ? "yes" : "no";
    if (field == "changed") {
      std::string changed;
      for (const int position : view.md_list.changed) {
        changed += (changed.empty() ? "" : ",") + std::to_string(position);
      }
      return changed;
    }
    if (field == "unsaved") return session_.HasUnsavedWork() ? "yes" : "no";
    if (field == "request.confirm") {
      return view.file_request && view.file_request->confirm_overwrite ? "yes" : "no";
    }
    if (field == "exit") return view.exit ? "yes" : "no";
    if (field == "md_rows") return std::to_string(session_.MdRows().Count());
    if (field == "md2_rows") return std::to_string(session_.Md2Rows().Count());
    if (head == "md_row") {
      const auto row = session_.MdRows().RowAt(std::stoi(tail));
      return row ? ToUtf8(*row) : "<none>";
    }
    if (head == "saved") {
      return FileBytes(files_ / tail) == FormatTextRows(session_.MdRows()) ? "md_rows" : "other";
    }
    if (head == "file") return fs::exists(files_ / tail) ? "exists" : "missing";
    if (field == "saved_bytes") {
      return saved_bytes_ == FormatTextRows(session_.MdRows()) ? "md_rows" : "other";
    }
    if (field == "saved_bytes.lines") {
      return std::to_string(std::count(saved_bytes_.begin(), saved_bytes_.end(), '\n'));
    }
    if (field.starts_with("saved_bytes.row.")) {
      RowList rows;
      (void)ParseTextRows(saved_bytes_, rows);
      const auto row = rows.RowAt(std::stoi(field.substr(16)));
      return row ? ToUtf8(*row) : "<none>";
    }
    if (field == "md_rows_converted") {
      RowList expected;
      (void)ConvertMd2ToMd(session_.Md2Rows(), expected, u'.');
      return expected == session_.MdRows() ? "yes" : "no";
    }
    const auto named = ControlNames().find(head);
    if (named == ControlNames().end()) return "<no such field " + field + ">";
    const ControlView& control = view[named->second];
    if (tail == "visible") return control.visible ? "yes" : "no";
    if (tail == "enabled") return control.enabled ? "yes" : "no";
    if (tail == "text") return ToUtf8(control.text);
    if (tail == "tooltip") return ToUtf8(control.tooltip);
    if (tail == "checked") return control.checked ? "yes" : "no";
    if (tail == "geometry") return Geometry(control.geometry);
    return "<no such field " + field + ">";
  }

  const ConverterSession& session() const { return session_; }

 private:
  // A path inside the case's folder by its name there; "." for the folder.
  std::string Named(const fs::path& path) const {
    return fs::relative(path, files_.path()).generic_string();
  }

  const Files& files_;
  ConverterSession session_;
  std::string saved_bytes_;
};

void RunCase(const Case& test) {
  Files files;
  Runner runner(files);
  std::string done;
  for (const Step& step : test.steps) {
    runner.Do(step.action);
    done += (done.empty() ? "" : ", ") + step.action;
    for (const std::string& expected : step.expect) {
      const std::size_t equals = expected.find('=');
      const std::string field = expected.substr(0, equals);
      EXPECT_EQ(runner.Field(field), expected.substr(equals + 1))
          << test.name << ": after " << done << ": " << field;
    }
  }
}

class SessionRules : public ::testing::TestWithParam<Case> {};

TEST_P(SessionRules, Hold) { RunCase(GetParam()); }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Start-up and the two views.
const Case kViewCases[] = {
    {"StartsReduced",
     {{"reduce",
       {"window=1820x3380",
        "actions_frame.geometry=120,120 1455x2775",
        "load_button.visible=yes",
        "load_button.enabled=yes",
        "save_button.visible=yes",
        "save_button.enabled=no",
        "expand_button.visible=yes",
        "reduce_button.visible=no",
        "exit_button.visible=yes",
        "convert_button.visible=no",
        "view_label.text=Expand",
        "loaded_label.visible=no",
        "done_label.visible=no",
        "saved_label.visible=no",
        "md2_list.visible=no",
        "md_list.visible=no",
        "value_box.visible=no",
        "description_box.visible=no",
        "edit_button.visible=no",
        "edit_label.visible=no",
        "show_frame.visible=no",
        "number_frame.visible=no",
        "position_box.visible=no",
        "show_md2.checked=yes",
        "show_md.checked=no",
        "focus=expand_button",
        "request=none",
        "title=Magicdata Converter"}}}},
    {"ExpandShowsEverythingButTheStatuses",
     {{"expand",
       {"window=9590x9450", "actions_frame.geometry=7920,3120 1455x2775", "view_label.text=Reduce",
        "reduce_button.visible=yes", "expand_button.visible=no", "convert_button.visible=yes",
        "convert_button.enabled=no",
        // The list "Gp3 2000" names.
        "md2_list.visible=yes", "md_list.visible=no", "md2_list.geometry=120,120 7695x8025",
        "md_list.geometry=120,120 7695x8025", "value_box.visible=yes", "value_box.enabled=no",
        "description_box.enabled=yes", "edit_button.enabled=no", "edit_label.enabled=no",
        "show_frame.visible=yes", "number_frame.visible=yes", "position_box.visible=no",
        "done_label.visible=no", "focus=reduce_button"}}}},
    {"BothSurvivesReduceAndExpand",
     {{"expand", {}},
      {"show both",
       {"md2_list.visible=yes", "md_list.visible=yes", "md2_list.geometry=120,120 7695x4020",
        "md_list.geometry=120,4200 7695x4020", "show_both.checked=yes", "show_md2.checked=no"}},
      {"reduce", {"md2_list.visible=no", "md_list.visible=no", "show_both.checked=yes"}},
      {"expand",
       {"md2_list.visible=yes", "md_list.visible=yes", "md_list.geometry=120,4200 7695x4020"}}}},
    {"ShowChoicesLayOutTheLists",
     {{"expand", {}},
      {"show md",
       {"md2_list.visible=no", "md_list.visible=yes", "md_list.geometry=120,120 7695x8025",
        "md2_list.geometry=120,120 7695x8025", "show_md.checked=yes"}},
      {"show md2", {"md2_list.visible=yes", "md_list.visible=no"}},
      // Expand shows the list the choice names, not both.
      {"show md", {}},
      {"reduce", {}},
      {"expand", {"md2_list.visible=no", "md_list.visible=yes", "show_md.checked=yes"}},
      {"show md2", {"md2_list.visible=yes", "md_list.visible=no"}}}},
    {"ExpandAfterConvertShowsTheMdRows",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {"show_md.checked=yes", "md_list.visible=yes", "md2_list.visible=no"}},
      {"reduce", {}},
      {"expand", {"show_md.checked=yes", "md_list.visible=yes", "md2_list.visible=no"}}}},
    {"ReduceHidesDoneForGood",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {"done_label.visible=yes"}},
      {"reduce", {"done_label.visible=no"}},
      {"expand", {"done_label.visible=no", "save_button.enabled=yes"}}}},
    {"ExitWithNothingUnsavedAsksNothing", {{"exit", {"exit=yes", "question=none"}}}},
    {"ExitAfterSaveAsksNothing",
     {{"expand", {}}, {"open good.md2", {"unsaved=no"}}, {"exit", {"exit=yes", "question=none"}}}},
    {"ExitWithUnsavedWorkAsks",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {"unsaved=yes"}},
      {"exit", {"exit=no", "question=save-changes", "request=none"}},
      {"answer cancel", {"exit=no", "question=none", "md_rows=101", "unsaved=yes"}},
      {"exit", {"question=save-changes"}},
      // Save, then a cancelled save dialog: no exit.
      {"answer save", {"question=none", "request=save", "exit=no"}},
      {"cancel", {"exit=no", "file.good.md=missing"}},
      // Save, then a failed save: no exit, the reason shown.
      {"exit", {}},
      {"answer save", {}},
      {"save-as folder", {"exit=no", "failed=yes"}},
      // Save, written: then the exit.
      {"exit", {}},
      {"answer save", {}},
      {"save-as good.md", {"saved.good.md=md_rows", "exit=yes", "unsaved=no"}}}},
    {"ButtonTooltipsNameTheirShortcuts",
     {{"expand",
       {"load_button.tooltip=Load MD2 file (Ctrl+O)", "save_button.tooltip=Save MD file (Ctrl+S)",
        "exit_button.tooltip=Exit (Ctrl+Q)", "convert_button.tooltip=Convert MD2 to MD",
        "edit_button.tooltip=Edit", "reduce_button.tooltip=Reduce",
        "expand_button.tooltip=Expand"}}}},
    {"ExitDiscardsWhenTold",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type 7", {}},
      {"edit", {"unsaved=yes"}},
      {"exit", {"question=save-changes"}},
      {"answer discard", {"exit=yes", "file.good.md=missing"}}}},
    {"LoadWithUnsavedWorkAsks",
     {{"load", {}},
      {"open good.md2", {"request=save"}},
      {"cancel", {"unsaved=yes", "save_button.enabled=yes"}},
      {"load", {"question=save-changes", "request=none"}},
      {"answer save", {"request=save", "request.name=good.md"}},
      // Written, then Load goes on with its open request.
      // The save says so as a plain Save does.
      {"save-as good.md",
       {"saved.good.md=md_rows", "request=open", "unsaved=no", "announced=saved_label",
        "focus=load_button"}},
      {"cancel", {}},
      // A file dropped or named asks too; Discard then loads it.
      {"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"open stops.md2", {"question=save-changes", "md_rows=101"}},
      {"answer discard", {"question=none", "md_rows=0", "loaded_label.visible=yes"}}}},
    // Bytes dropped on a page over unsaved work: the same question, and the
    // bytes wait for its answer.
    {"DroppedBytesWithUnsavedWorkAsk",
     {{"expand", {}},
      {"open-bytes good.md2", {"question=none", "md2_rows=140"}},
      {"convert", {"unsaved=yes"}},
      {"open-bytes plain", {"question=save-changes", "request=none", "md2_rows=140"}},
      {"answer cancel", {"question=none", "md2_rows=140", "md_rows=101", "unsaved=yes"}},
      // A save cancelled after Save forgets the bytes: a later save loads
      // nothing.
      {"open-bytes plain", {"question=save-changes"}},
      {"answer save", {"question=none", "request=save", "request.name=good.md"}},
      {"cancel", {"request=none", "md2_rows=140", "md_rows=101", "unsaved=yes"}},
      {"save", {}},
      {"save-bytes", {"saved_bytes=md_rows", "md2_rows=140", "md_rows=101", "unsaved=no"}},
      {"convert", {"unsaved=yes"}},
      {"open-bytes plain", {"question=save-changes"}},
      {"answer discard",
       {"question=none", "md2_rows=1", "md_rows=0", "loaded_label.visible=yes", "unsaved=no"}}}},
    {"DroppedBytesSavedFirst",
     {{"expand", {}},
      {"open-bytes good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type 7", {}},
      {"edit", {"unsaved=yes"}},
      {"open-bytes plain", {"question=save-changes", "md_rows=101"}},
      {"answer save", {"request=save", "request.name=good.md"}},
      // The edited rows go out first, then the dropped file loads.
      {"save-bytes",
       {"saved_bytes.lines=101", "saved_bytes.row.2=7         ; fw", "question=none",
        "request=none", "md2_rows=1", "md_rows=0", "loaded_label.visible=yes",
        "saved_label.visible=no", "unsaved=no"}},
      // Nothing unsaved: a drop loads at once.
      {"open-bytes good.md2", {"question=none", "md2_rows=140"}}}},
};
INSTANTIATE_TEST_SUITE_P(Views, SessionRules, ::testing::ValuesIn(kViewCases), CaseName);

// Load, Convert and Save in the expanded view.
const Case kExpandedCommandCases[] = {
    {"LoadConvertSave",
     {{"expand", {}},
      {"load",
       {"request=open", "request.name=", "request.folder=",
        "request.filter=Gp3 2k Magicdata(*.md2)|Gp3 1.13 Magicdata(*.md)| 0",
        "request.title=Load MD2 file"}},
      {"open good.md2",
       {"request=none", "md2_rows=140", "md_rows=0", "loaded_label.visible=yes",
        "done_label.visible=no", "saved_label.visible=no", "convert_button.enabled=yes",
        "save_button.enabled=no", "edit_button.enabled=no", "value_box.enabled=no",
        "description_box.enabled=no", "edit_label.enabled=no", "md2_list.visible=yes",
        "md_list.visible=no", "show_md2.checked=yes", "md2_list.geometry=120,120 7695x8025"}},
      {"convert",
       {"md_rows_converted=yes", "md_rows=101", "loaded_label.visible=no", "done_label.visible=yes",
        "convert_button.enabled=no", "save_button.enabled=yes", "edit_button.enabled=yes",
        "edit_label.enabled=yes", "value_box.enabled=yes", "description_box.enabled=yes",
        "md2_list.visible=no", "md_list.visible=yes", "show_md.checked=yes",
        "md_list.geometry=120,120 7695x8025"}},
      {"save",
       {"request=save", "request.name=good.md", "request.folder=.",
        "request.filter=Gp3 1.13 Magicdata(*.md)| 1", "request.title=Save MD file"}},
      {"save-as good.md",
       {"request=none", "saved.good.md=md_rows", "saved_label.visible=yes", "done_label.visible=no",
        "loaded_label.visible=no", "convert_button.enabled=no", "save_button.enabled=no",
        // Editing goes on after a Save, from the MD list.
        "edit_button.enabled=yes", "edit_label.enabled=yes", "value_box.enabled=yes",
        "description_box.enabled=yes", "focus=load_button", "failed=no"}},
      // The next open request starts in the folder of the last file opened.
      {"load", {"request=open", "request.folder=.", "request.name="}}}},
    {"LoadEmptiesTheBoxesAndChoosesMd2",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md2 0", {}},
      {"md 2", {"md_number.text=1", "value_box.text=196", "description_box.text=fw"}},
      {"show both", {}},
      {"open good.md2", {"question=save-changes"}},
      {"answer discard",
       {"md2_number.text=", "md_number.text=", "value_box.text=", "description_box.text=",
        "show_md2.checked=yes", "md2_list.visible=yes", "md_list.visible=no",
        "md2_list.geometry=120,120 7695x8025", "md_list.geometry=120,120 7695x8025",
        "md2_list.selected=-1", "md_list.selected=-1"}}}},
    {"CancelledOpenChangesNothing",
     {{"expand", {}},
      {"open good.md2", {}},
      {"load", {"request=open"}},
      {"cancel", {"request=none", "md2_rows=140", "loaded_label.visible=yes", "failed=no"}}}},
    {"FileThatCannotBeReadKeepsTheRows",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"load", {}},
      {"answer discard", {"request=open"}},
      {"open missing.md2",
       {"failed=yes", "md2_rows=140", "md_rows=101", "done_label.visible=yes",
        "save_button.enabled=yes", "loaded_label.visible=no"}},
      {"load", {}},
      {"answer discard", {}},
      {"open folder",
       {"failed=yes", "md2_rows=140",
        "message=DIR/folder: cannot read: it is a folder, not a regular file"}},
      // The Discard did not take effect: the rows are still unsaved. The
      // open request starts where the last name was tried.
      {"load", {"question=save-changes", "unsaved=yes"}},
      {"answer discard", {"request.folder=."}}}},
    {"StoppedConversionShowsNoStatus",
     {{"expand", {}},
      {"open stops.md2", {}},
      {"convert",
       {"failed=yes", "md_rows_converted=yes", "loaded_label.visible=yes", "done_label.visible=no",
        "convert_button.enabled=yes", "save_button.enabled=no", "edit_button.enabled=no",
        "md2_list.visible=yes", "show_md2.checked=yes"}},
      {"convert", {"failed=yes", "convert_button.enabled=yes"}}}},
    {"SaveThatCannotWriteChangesNothing",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"save", {}},
      {"save-as folder",
       {"failed=yes", "saved_label.visible=no", "done_label.visible=yes", "save_button.enabled=yes",
        "edit_button.enabled=yes"}},
      {"save-as no/such/folder.md", {"failed=yes", "saved_label.visible=no"}},
      {"save", {}},
      {"cancel", {"request=none", "saved_label.visible=no", "save_button.enabled=yes"}}}},
    // The dialogs pass a name as the user typed it; one without any
    // extension gets ".md", one with an extension is kept, and so is the
    // name of a file that is there already.
    {"SavedNameWithoutExtensionGetsMd",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"save", {}},
      {"save-as monaco edited",
       {"saved.monaco edited.md=md_rows", "file.monaco edited=missing", "saved_label.visible=yes"}},
      {"open good.md2", {}},
      {"convert", {}},
      {"save", {}},
      {"save-as monaco.txt", {"saved.monaco.txt=md_rows", "file.monaco.txt.md=missing"}},
      {"open good.md2", {}},
      {"convert", {}},
      {"save", {}},
      {"save-as my.track", {"saved.my.track=md_rows", "file.my.track.md=missing"}},
      {"open good.md2", {}},
      {"convert", {}},
      {"save", {}},
      {"save-as plain", {"saved.plain=md_rows", "file.plain.md=missing"}},
      // The dialog asked about "kept", if at all: the file that ".md" names
      // is not replaced unasked.
      {"open good.md2", {}},
      {"convert", {}},
      {"save", {}},
      {"save-as kept",
       {"failed=yes", "saved.kept.md=other", "file.kept=missing", "saved_label.visible=no",
        "save_button.enabled=yes",
        "message=DIR/kept.md: is there already, and was not chosen by that name; nothing was "
        "written"}}}},
    {"BytesInAndOut",
     {{"expand", {}},
      {"open-bytes good.md2", {"md2_rows=140", "loaded_label.visible=yes"}},
      {"convert", {}},
      {"save", {"request.name=good.md"}},
      {"save-bytes",
       {"saved_bytes=md_rows", "saved_label.visible=yes", "request=none", "save_button.enabled=no",
        "file.good.md=missing"}}}},
};
INSTANTIATE_TEST_SUITE_P(ExpandedCommands, SessionRules, ::testing::ValuesIn(kExpandedCommandCases),
                         CaseName);

// The one-click flow of the reduced view.
const Case kOneClickCases[] = {
    {"LoadConvertsAndAsksWhereToSave",
     {{"load", {"request=open"}},
      {"open good.md2",
       {"md_rows_converted=yes", "md_rows=101", "request=save", "request.name=good.md",
        "request.folder=.", "loaded_label.visible=no", "done_label.visible=no"}},
      {"save-as good.md",
       {"saved.good.md=md_rows", "saved_label.visible=yes", "loaded_label.visible=no",
        "done_label.visible=no", "convert_button.enabled=no", "save_button.enabled=no",
        // Editing goes on after a Save (after Expand).
        "edit_button.enabled=yes", "edit_label.enabled=yes", "request=none",
        "focus=load_button"}}}},
    {"CancelledSaveLeavesTheRowsUnsaved",
     {{"load", {}},
      {"open good.md2", {"request=save"}},
      {"cancel",
       {"request=none", "md_rows=101", "file.good.md=missing", "loaded_label.visible=no",
        "saved_label.visible=no", "edit_button.enabled=yes", "edit_label.enabled=yes",
        // The rows can still be saved, there and after Expand.
        "save_button.enabled=yes"}},
      {"expand", {"save_button.enabled=yes", "convert_button.enabled=no"}},
      {"save", {"request=save", "request.confirm=yes"}},
      {"save-as good.md", {"saved.good.md=md_rows", "saved_label.visible=yes"}}}},
    {"StoppedConversionIsNotSaved",
     {{"load", {}}, {"open stops.md2", {"failed=yes", "request=none", "md_rows_converted=yes"}}}},
    {"FileThatCannotBeReadAsksForNoSaveName",
     {{"load", {}},
      {"open missing.md2", {"failed=yes", "request=none", "md2_rows=0", "md_rows=0"}}}},
    {"NoSavedOfTheFileBeforeStaysShown",
     {{"open good.md2", {}},
      {"save-as good.md", {"saved_label.visible=yes"}},
      {"open stops.md2", {"saved_label.visible=no", "done_label.visible=no", "request=none"}}}},
};
// The status each operation puts up, for assistive technology to speak:
// also a status that was shown already, and none for a failure.
const Case kAnnouncedCases[] = {
    {"ExpandedView",
     {{"expand", {"announced=none"}},
      {"open good.md2", {"announced=loaded_label"}},
      {"md2 3", {"announced=none"}},
      {"open good.md2", {"loaded_label.visible=yes", "announced=loaded_label"}},
      {"open missing.md2", {"announced=none"}},
      {"convert", {"announced=done_label"}},
      {"save", {"announced=none"}},
      {"save-as good.md", {"announced=saved_label"}}}},
    {"OneClick",
     {{"load", {"announced=none"}},
      {"open good.md2", {"announced=none", "request=save"}},
      {"save-as good.md", {"announced=saved_label"}},
      {"open stops.md2", {"announced=none"}}}},
};
INSTANTIATE_TEST_SUITE_P(Announced, SessionRules, ::testing::ValuesIn(kAnnouncedCases), CaseName);

INSTANTIATE_TEST_SUITE_P(OneClick, SessionRules, ::testing::ValuesIn(kOneClickCases), CaseName);

// Selecting rows and Edit, with the quirks of the row numbers and the boxes.
const Case kEditingCases[] = {
    {"RowNumbersOfMd2Rows",
     {{"expand", {}},
      {"open good.md2", {}},
      {"md2 0",
       {"md2_number.text=-1", "md2_list.selected=0", "md2_list.tooltip=[gp3 2000 magic file]"}},
      {"md2 1", {"md2_number.text=0", "md2_list.tooltip="}},
      {"md2 2", {"md2_number.text=1", "md2_list.tooltip=45      ; fw wing and gear setting"}},
      // No row there: only the selection goes.
      {"md2 -1", {"md2_list.selected=-1", "md2_number.text=1"}}}},
    {"RowNumbersAndBoxesOfMdRows",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 0",
       {"md_number.text=0", "value_box.text=", "description_box.text=",
        "md_list.tooltip=[gp3 magic file]", "md_list.selected=0"}},
      {"md 1", {"md_number.text=0"}},
      {"md 2", {"md_number.text=1", "value_box.text=196", "description_box.text=fw"}},
      {"md 92", {"md_number.text=91"}},
      {"md 93", {"md_number.text=0", "value_box.text=", "description_box.text="}},
      {"md 54", {"md_number.text=53", "value_box.text=0", "description_box.text="}}}},
    {"KeyUpShowsTheRowNumberAgain",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      // The Tab that brought the focus was pressed in another control.
      {"keyup-from-elsewhere", {"md_number.text="}},
      {"keyup", {"md_number.text=-2"}},
      {"md 3", {"value_box.text=154"}},
      {"keyup", {"md_number.text=2", "value_box.text=154", "description_box.text=rw"}},
      {"md 0", {}},
      {"type 7", {}},
      {"keyup", {"md_number.text=0", "value_box.text=", "description_box.text="}}}},
    {"EditRebuildsTheRowInPlace",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {"md_list.replaced=yes"}},
      {"md 2", {}},
      {"type 7", {"value_box.text=7"}},
      // The edited row stays selected and shows as it now reads.
      {"edit",
       {"md_row.2=7         ; fw", "md_rows=101", "md_row.3=154       ; rw", "md_list.selected=2",
        "md_list.replaced=no", "value_box.text=7", "description_box.text=fw", "md_number.text=1",
        "md_list.tooltip=7         ; fw", "position_box.text=2", "failed=no", "message="}},
      // The next row down is the next one to select.
      {"md 3", {"md_number.text=2", "value_box.text=154"}},
      {"md 2", {"value_box.text=7"}},
      {"type 12345", {}},
      {"edit", {"md_row.2=12345     ; fw"}},
      {"md 2", {}},
      {"type  12", {}},
      {"edit", {"md_row.2= 12       ; fw"}},
      {"md 2", {"value_box.text=12"}},
      // A value that is no number is written once the user says so.
      {"type abc", {}},
      {"edit", {"md_row.2= 12       ; fw", "question=not-a-number"}},
      {"answer-nan yes", {"md_row.2=abc       ; fw", "question=none"}}}},
    {"RefusedEditsKeepTheBoxes",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type 12345678901", {}},
      {"edit",
       {"md_row.2=196       ; fw", "value_box.text=12345678901", "description_box.text=fw",
        "failed=yes", "position_box.text="}},
      {"type ", {}},
      {"edit", {"md_row.2=196       ; fw", "description_box.text=fw", "position_box.text="}},
      // The row of exactly 11 characters has an empty description.
      {"md 54", {}},
      {"edit", {"md_row.54=0         ;", "value_box.text=0"}}}},
    {"EditWithNoRowSelectedChangesNoRow",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"md -1", {"md_list.selected=-1", "value_box.text=196"}},
      {"edit",
       {"md_row.2=196       ; fw", "position_box.text=-1", "value_box.text=196",
        "description_box.text=fw", "failed=yes"}}}},
    {"ConvertAgainSelectsNothingAndKeepsTheBoxes",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 5", {"md_number.text=4"}},
      {"show md2", {}},
      {"md2 3", {}},
      // Over unsaved rows Convert asks first.
      {"convert", {"question=save-changes", "md_list.selected=5"}},
      {"answer discard",
       {"md_list.selected=-1", "md2_list.selected=3", "md_number.text=4",
        "md_list.tooltip=146       ; 2nd"}}}},
    {"ReducedLoadClearsNoBox",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 5", {}},
      {"md2 3", {"md2_number.text=2"}},
      {"reduce", {}},
      {"open good.md2", {"question=save-changes"}},
      {"answer discard",
       {"md2_number.text=2", "md_number.text=4", "value_box.text=146", "description_box.text=2nd",
        "md2_list.selected=-1", "md_list.selected=-1", "request=save"}},
      {"cancel", {}},
      {"expand",
       {"md2_number.text=2", "value_box.text=146", "md2_list.visible=no", "md_list.visible=yes"}}}},
    // Editing goes on after a Save: the boxes keep the selected row.
    {"SaveKeepsTheEditBoxes",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md2 4", {}},
      {"md 4", {}},
      {"save-as good.md",
       {"md2_number.text=3", "md_number.text=3", "value_box.text=158", "description_box.text=1st",
        "md_list.tooltip=158       ; 1st", "md_list.selected=4"}}}},
};
INSTANTIATE_TEST_SUITE_P(Editing, SessionRules, ::testing::ValuesIn(kEditingCases), CaseName);

// The modder's round: a Gp3 1.13 file opened, edited, saved, edited again,
// Edits taken back and taken again.
const Case kEditorCases[] = {
    {"OpensGp3113FileAndSavesItBack",
     {{"load", {"request.filter=Gp3 2k Magicdata(*.md2)|Gp3 1.13 Magicdata(*.md)| 0"}},
      // Opened for editing, never converted: the view expands itself.
      {"open base.md",
       {"request=none",
        "md_rows=101",
        "md2_rows=0",
        "md_row.2=196       ; fw",
        "md_row.0=[gp3 magic file]",
        "window=9590x9450",
        "md_list.visible=yes",
        "md2_list.visible=no",
        "show_md.checked=yes",
        "unsaved=no",
        "convert_button.enabled=no",
        "save_button.enabled=no",
        "edit_button.enabled=yes",
        "value_box.enabled=yes",
        "loaded_label.visible=yes",
        "announced=loaded_label",
        "focus=md_list",
        "failed=no",
        "title=base.md - Magicdata Converter",
        "changed="}},
      {"md 2", {"value_box.text=196", "description_box.text=fw"}},
      {"type 7", {}},
      {"edit",
       {"md_row.2=7         ; fw", "unsaved=yes", "save_button.enabled=yes", "changed=2",
        "title=*base.md - Magicdata Converter"}},
      // Back to the same file, once the dialog has asked.
      {"save", {"request=save", "request.name=base.md", "request.folder=.", "request.confirm=yes"}},
      {"save-as base.md",
       {"saved.base.md=md_rows", "unsaved=no", "saved_label.visible=yes",
        "title=base.md - Magicdata Converter", "changed=2"}},
      // Nothing unsaved: Exit asks nothing.
      {"exit", {"question=none", "exit=yes"}}}},
    {"OpensGp3113BytesAndSavesThemBack",
     {{"expand", {}},
      {"open-bytes base.md", {"md_rows=101", "md2_rows=0", "unsaved=no"}},
      {"md 3", {}},
      {"type 8", {}},
      {"edit", {"md_row.3=8         ; rw"}},
      {"save", {"request.name=base.md"}},
      {"save-bytes", {"saved_bytes=md_rows", "saved_bytes.row.3=8         ; rw", "unsaved=no"}}}},
    {"EditingGoesOnAfterSave",
     {{"expand", {}},
      {"open good.md2", {"title=good.md2 - Magicdata Converter"}},
      {"convert", {"title=*good.md2 - Magicdata Converter"}},
      {"md 2", {}},
      {"type 7", {}},
      {"edit", {}},
      {"save-as good.md",
       {"saved.good.md=md_rows", "save_button.enabled=no", "edit_button.enabled=yes",
        "title=good.md - Magicdata Converter"}},
      {"md 3", {}},
      {"type 8", {}},
      {"edit",
       {"md_row.3=8         ; rw", "unsaved=yes", "save_button.enabled=yes", "changed=2,3",
        "saved_label.visible=no"}},
      // The dialog suggests the file last saved.
      {"save", {"request.name=good.md", "request.folder=."}},
      {"save-as other.md", {"saved.other.md=md_rows"}},
      {"md 4", {}},
      {"type 9", {}},
      {"edit", {}},
      {"save", {"request.name=other.md"}},
      // The loaded MD2 file is still never written over.
      {"save-as good.md2", {"failed=yes", "unsaved=yes"}}}},
    {"UndoAndRedoToTheSavedState",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {"can_undo=no", "can_redo=no"}},
      {"md 2", {}},
      {"type 7", {}},
      {"edit", {"can_undo=yes"}},
      {"md 3", {}},
      {"type 8", {}},
      {"edit", {}},
      {"save-as good.md", {"unsaved=no"}},
      {"md 4", {}},
      {"type 9", {}},
      {"edit", {"unsaved=yes", "changed=2,3,4"}},
      // Back to what was saved: nothing unsaved.
      {"undo",
       {"md_row.4=158       ; 1st", "unsaved=no", "save_button.enabled=no", "can_redo=yes",
        "changed=2,3", "md_list.selected=4", "value_box.text=158", "md_list.replaced=no",
        "title=good.md - Magicdata Converter"}},
      {"undo", {"md_row.3=154       ; rw", "unsaved=yes", "md_list.selected=3", "changed=2"}},
      {"redo", {"md_row.3=8         ; rw", "unsaved=no"}},
      {"redo", {"md_row.4=9         ; 1st", "unsaved=yes", "can_redo=no"}},
      {"redo", {"md_row.4=9         ; 1st"}},
      // Back to the rows as converted, and no further.
      {"undo", {}},
      {"undo", {}},
      {"undo", {"md_row.2=196       ; fw", "can_undo=no", "changed=", "unsaved=yes"}},
      {"undo", {"md_row.2=196       ; fw"}},
      // A new Edit drops what was taken back, the saved state among it: the
      // file holds rows the history no longer reaches.
      {"md 5", {}},
      {"type 1", {}},
      {"edit", {"can_redo=no"}},
      {"undo", {"unsaved=yes", "can_undo=no"}},
      // Convert starts a new history.
      {"redo", {}},
      {"show md2", {}},
      {"convert", {"question=save-changes"}},
      {"answer discard", {"can_undo=no", "can_redo=no", "changed=", "md_row.5=146       ; 2nd"}}}},
    {"AnEditBackToTheConvertedValueIsNoChange",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type 196", {}},
      {"edit", {"changed=", "can_undo=no", "md_row.2=196       ; fw"}},
      {"type 7", {}},
      {"edit", {"changed=2"}},
      {"type 196", {}},
      {"edit", {"changed=", "can_undo=yes"}}}},
    {"NotANumberAsksFirst",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type abc", {}},
      {"edit",
       {"question=not-a-number", "question_title=Not a number",
        "question_text=\"abc\" is not a number. Write it anyway?", "md_row.2=196       ; fw",
        "failed=no"}},
      {"answer-nan no",
       {"question=none", "question_title=", "question_text=", "md_row.2=196       ; fw",
        "can_undo=no"}},
      {"type  18 0", {}},
      {"edit", {"question=not-a-number"}},
      {"answer-nan yes", {"md_row.2= 18 0     ; fw", "question=none", "unsaved=yes"}},
      // With "." in use, a decimal comma is no number.
      {"type 1,5", {}},
      {"edit", {"question=not-a-number"}},
      {"answer-nan no", {}},
      // A number is written without a question.
      {"type -1.5", {}},
      {"edit", {"question=none", "md_row.2=-1.5      ; fw"}}}},
    {"ValuesTheFileCannotHoldAreRefused",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type 7\r\n8", {}},
      {"edit",
       {"md_row.2=196       ; fw", "md_rows=101", "question=none",
        "message=Nothing was changed: the value \"7\\x0D\\x0A8\" holds a line end or another "
        "control character."}},
      {"type \xCE\xA9"
       "12",
       {}},
      {"edit",
       {"md_row.2=196       ; fw",
        "message=Nothing was changed: the value \"\xCE\xA9"
        "12\" holds \"\xCE\xA9\", which a magic data file cannot hold (its code page is "
        "Windows-1252)."}},
      {"type 1\t2", {}},
      {"edit", {"md_row.2=196       ; fw", "failed=yes"}},
      {"type 7\xF0\x9F\x98\x80", {}},
      {"edit",
       {"md_row.2=196       ; fw",
        "message=Nothing was changed: the value \"7\xF0\x9F\x98\x80\" holds \"\xF0\x9F\x98\x80\", "
        "which a magic data file cannot hold (its code page is Windows-1252)."}},
      // A character of the code page is one character of the file.
      {"type \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", {}},
      {"edit", {"question=not-a-number"}},
      {"answer-nan yes",
       {"md_row.2=\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9;"
        " "
        "fw"}}}},
    {"DiscardThenCancelledOpenKeepsTheWorkUnsaved",
     {{"expand", {}},
      {"open good.md2", {}},
      {"convert", {}},
      {"md 2", {}},
      {"type 7", {}},
      {"edit", {}},
      {"load", {"question=save-changes"}},
      {"answer discard", {"request=open", "unsaved=yes"}},
      {"cancel", {"md_row.2=7         ; fw", "unsaved=yes", "save_button.enabled=yes"}},
      {"exit", {"question=save-changes", "exit=no"}},
      {"answer cancel", {}},
      // A file that cannot be read replaces nothing either.
      {"open missing.md2", {"question=save-changes"}},
      {"answer discard", {"failed=yes", "unsaved=yes", "md_row.2=7         ; fw"}},
      // A file that is read does.
      {"load", {}},
      {"answer discard", {}},
      {"open good.md2", {"unsaved=no", "md_rows=0"}}}},
    {"ConvertOverAnEditAsks",
     {{"expand", {}},
      {"open good.md2", {}},
      {"reduce", {}},
      // The one-click flow over a file loaded in the expanded view.
      {"open good.md2", {"request=save"}},
      {"cancel", {}},
      {"expand", {"convert_button.enabled=no", "save_button.enabled=yes", "value_box.enabled=yes"}},
      {"md 2", {}},
      {"type 7", {}},
      {"edit", {}},
      {"convert", {"question=save-changes", "md_row.2=7         ; fw"}},
      {"answer cancel", {"md_row.2=7         ; fw", "unsaved=yes"}},
      {"convert", {}},
      {"answer save", {"request=save"}},
      // The edited rows are saved, then the conversion runs again.
      {"save-as good.md", {"file.good.md=exists", "md_row.2=196       ; fw", "unsaved=yes"}}}},
    {"FocusGoesOnWithTheFlow",
     {{"expand", {}},
      {"load", {}},
      {"open good.md2", {"focus=convert_button"}},
      {"convert", {"focus=save_button"}},
      {"reduce", {}},
      {"expand", {"focus=save_button"}},
      {"save-as good.md", {"focus=load_button"}},
      {"reduce", {}},
      {"expand", {"focus=md_list"}},
      {"show md2", {}},
      {"open good.md2", {"question=none", "focus=convert_button"}},
      {"reduce", {}},
      {"expand", {"focus=convert_button"}}}},
    // The one-click flow saves the conversion of an MD2 file; an MD file
    // opened there is shown for editing instead.
    {"OneClickOnGp3113FileExpands",
     {{"load", {}},
      {"open base.md",
       {"request=none", "window=9590x9450", "md_list.visible=yes", "reduce_button.visible=yes",
        "unsaved=no", "file.base.md=exists"}}}},
};
INSTANTIATE_TEST_SUITE_P(Editor, SessionRules, ::testing::ValuesIn(kEditorCases), CaseName);

// An Edit changes the value and nothing else, whatever column the row's ";"
// stands in; the boxes show the row's own text.
TEST(SessionEditing, EditChangesTheValueAlone) {
  struct Shape {
    std::u16string_view row;
    std::string value_shown;
    std::string description_shown;
    std::string edited;  // with the value 7
  };
  const Shape shapes[] = {
      // ";" in column 11: the bytes every edited row had.
      {u"196       ; fw", "196", "fw", "7         ; fw"},
      // In column 9 and 10, as some factor rows have it.
      {u"20      ; ?? cc power factor ace", "20", "?? cc power factor ace",
       "7         ; ?? cc power factor ace"},
      {u"980      ; ?? cc grip factor ace", "980", "?? cc grip factor ace",
       "7         ; ?? cc grip factor ace"},
      // In column 13.
      {u"151.5       ; fw", "151.5", "fw", "7         ; fw"},
      // The text after the ";" is kept as it stands, blanks and all.
      {u"1         ;fw  ", "1", "fw", "7         ;fw  "},
      {u"  7       ;   spaced out  ", "7", "spaced out", "7         ;   spaced out  "},
      {u"0         ;", "0", "", "7         ;"},
      // No ";": the value alone.
      {u"5", "5", "", "7"},
      {u"12 34", "12 34", "", "7"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(ToUtf8(shape.row));
    RowList md = Files::Md2Rows();
    ASSERT_TRUE(ConvertMd2ToMd(Files::Md2Rows(), md, u'.').ok());
    // The row selected before it has a description of its own.
    ASSERT_TRUE(ReplaceRow(md, 10, shape.row));
    ConverterSession session(u'.');
    session.OpenBytes(FormatTextRows(md), "shapes.md");
    session.SelectMdRow(2);
    session.SelectMdRow(10);
    EXPECT_EQ(ToUtf8(session.View()[Control::kValueBox].text), shape.value_shown);
    EXPECT_EQ(ToUtf8(session.View()[Control::kDescriptionBox].text), shape.description_shown);
    session.Edit(u"7");
    EXPECT_EQ(session.View().message, "");
    EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(10)), shape.edited);
    EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(2)), "196       ; fw");
    EXPECT_EQ(session.MdRows().Count(), md.Count());
  }
}

#ifndef _WIN32
// Save to a FIFO that is there is refused at once: opened, it would wait for
// a reader for ever. So is a device.
TEST(SessionFiles, SaveRefusesFifoWithoutBlocking) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo.md").c_str(), 0600), 0);
  ConverterSession session(u'.');
  session.OpenBytes(FileBytes(Fixture("track.md2")), folder / "track.md2");
  ASSERT_TRUE(session.View().file_request);
  session.SaveFile(folder / "fifo.md");
  SessionView view = session.View();
  EXPECT_EQ(view.message, PathText(folder / "fifo.md") +
                              ": cannot write: it is a FIFO (named pipe), not a regular file");
  EXPECT_FALSE(view[Control::kSavedLabel].visible);
  EXPECT_TRUE(view[Control::kSaveButton].enabled);
  EXPECT_TRUE(session.HasUnsavedWork());
  session.SaveFile("/dev/null");
  EXPECT_EQ(session.View().message, "/dev/null: cannot write: it is a device, not a regular file");
  EXPECT_TRUE(session.HasUnsavedWork());
}
#endif

// A row too short for a description, selected after another row: the boxes
// show the short row's own text, never the row selected before it, and an
// Edit changes its value alone.
TEST(SessionEditing, ShortRowTakesNoTextOfAnotherRow) {
  TempFolder folder;
  ConverterSession session(u'.');
  session.Expand();
  // The row at position 55 is the first tail row, the MD2 row 94; make it short.
  std::string bytes = FileBytes(Fixture("track.md2"));
  std::size_t at = 0;
  for (int line = 0; line < 94; ++line) at = bytes.find('\n', at) + 1;
  bytes.replace(at, bytes.find('\r', at) - at, "5");
  session.OpenBytes(bytes, folder / "t.md2");
  session.Convert();
  session.SelectMdRow(2);
  ASSERT_EQ(ToUtf8(session.View()[Control::kDescriptionBox].text), "fw");
  session.SelectMdRow(55);
  SessionView view = session.View();
  EXPECT_EQ(ToUtf8(view[Control::kValueBox].text), "5");
  EXPECT_EQ(ToUtf8(view[Control::kDescriptionBox].text), "");
  EXPECT_EQ(ToUtf8(view[Control::kMdRowNumberBox].text), "54");
  // Nothing failed, so nothing is there for one front end to show and
  // another to hide.
  EXPECT_EQ(view.message, "");
  session.Edit(u"7");
  EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(55)), "7");
  EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(2)), "196       ; fw");
}

// Bytes with more lines than a row list holds are refused whole.
TEST(SessionFiles, BytesThatAreNoMagicDataChangeNothing) {
  ConverterSession session(u'.');
  session.OpenBytes(testing::Lines(32768), "many.md2");
  EXPECT_EQ(session.Md2Rows().Count(), 0);
  EXPECT_FALSE(session.View().message.empty());
  EXPECT_FALSE(session.View().file_request);
}

// The rows of one file go before the bytes of the next are read, so that
// two files of the largest size need not fit into memory at once; bytes
// that cannot be rows (too many lines, however they end) still leave the
// rows there were.
TEST(SessionFiles, BytesThatCannotBeRowsKeepTheRowsThereWere) {
  const std::string md2 = FileBytes(Fixture("track.md2"));
  for (const std::string& bytes :
       {testing::Lines(32768), std::string(32767, '\n') + "x", std::string(32768, '\r'),
        std::string(40000, '\r') + std::string(40000, '\n')}) {
    // Loaded, converted and saved in the expanded view: nothing unsaved.
    ConverterSession session(u'.');
    session.Expand();
    session.OpenBytes(md2, "track.md2");
    session.Convert();
    session.Save();
    session.SaveBytes();
    ASSERT_FALSE(session.HasUnsavedWork());
    session.OpenBytes(bytes, "many.md2");
    EXPECT_EQ(session.View().message, "many.md2:32768: more than 32,767 lines");
    EXPECT_EQ(session.Md2Rows().Count(), 140);
    EXPECT_EQ(session.MdRows().Count(), 101);
  }
}

// Save never writes over the file the MD2 rows came from, under its own
// name or another one that leads to the same file.
TEST(SessionFiles, SaveRefusesTheLoadedFile) {
  TempFolder folder;
  const std::string md2 = FileBytes(Fixture("track.md2"));
  PutFile(folder / "track.md2", md2);
  fs::create_hard_link(folder / "track.md2", folder / "linked.md");
  std::vector<std::string> names = {"track.md2", "linked.md", "./track.md2"};
#ifndef _WIN32
  fs::create_symlink(folder / "track.md2", folder / "pointing.md");
  names.push_back("pointing.md");
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ConverterSession session(u'.');
    session.OpenFile(folder / "track.md2");
    ASSERT_TRUE(session.View().file_request);
    session.SaveFile(folder / name);
    const SessionView view = session.View();
    EXPECT_EQ(view.message,
              PathText(folder / name) + ": is the MD2 file that was loaded; nothing was written");
    EXPECT_FALSE(view[Control::kSavedLabel].visible);
    EXPECT_TRUE(view[Control::kSaveButton].enabled);
    EXPECT_TRUE(session.HasUnsavedWork());
    EXPECT_EQ(FileBytes(folder / "track.md2"), md2);
    // Another name is written.
    session.SaveFile(folder / "track.md");
    EXPECT_TRUE(session.View().message.empty());
    EXPECT_TRUE(session.View()[Control::kSavedLabel].visible);
    EXPECT_EQ(FileBytes(folder / "track.md2"), md2);
  }
}

// Saving over a file with a second name (a hard link) writes it where it is,
// so the other name holds the saved rows too.
TEST(SessionFiles, SaveKeepsHardLinks) {
  TempFolder folder;
  PutFile(folder / "track.md", "an older conversion\r\n");
  fs::create_hard_link(folder / "track.md", folder / "linked.md");
  ConverterSession session(u'.');
  session.OpenBytes(FileBytes(Fixture("track.md2")), folder / "track.md2");
  session.SaveFile(folder / "track.md");
  ASSERT_TRUE(session.View().message.empty()) << session.View().message;
  EXPECT_EQ(FileBytes(folder / "track.md"), FileBytes(Fixture("track.md")));
  EXPECT_EQ(FileBytes(folder / "linked.md"), FileBytes(Fixture("track.md")));
}

// Every failure of Load, Convert, Save and Edit gives the user its reason,
// the same as md2conv-cli prints, and leaves the rows as they were.
TEST(SessionFiles, FailuresSayWhy) {
  const Files files;
  ConverterSession session(u'.');
  session.Expand();
  session.OpenFile(files / "missing.md2");
  EXPECT_EQ(session.View().message.rfind(PathText(files / "missing.md2") + ": ", 0), 0u)
      << session.View().message;
  session.OpenFile(files / "stops.md2");
  EXPECT_TRUE(session.View().message.empty());
  session.Convert();
  EXPECT_EQ(session.View().message, "stops.md2:6: \"ab\" is not a number (the value for \"2nd\")");
  session.OpenFile(files / "good.md2");
  session.Convert();
  session.SaveFile(files / "no" / "such" / "folder.md");
  EXPECT_EQ(session.View().message.rfind(PathText(files / "no" / "such" / "folder.md") + ": ", 0),
            0u)
      << session.View().message;
  EXPECT_FALSE(session.View()[Control::kSavedLabel].visible);
  EXPECT_TRUE(session.View()[Control::kSaveButton].enabled);
  // A selection is no failure to show; an Edit refused is.
  session.SelectMdRow(2);
  session.Edit(u"12345678901");
  EXPECT_EQ(session.View().message,
            "Nothing was changed: the value \"12345678901\" is longer than 10 characters.");
  EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(2)), "196       ; fw");
  session.Edit(u"");
  EXPECT_EQ(session.View().message, "Nothing was changed: the value is empty.");
  // The next operation clears it.
  session.SelectMdRow(3);
  EXPECT_TRUE(session.View().message.empty());
}

// Values of six to ten characters, as copied rows carry them, are shown
// whole, and edited and saved byte for byte.
TEST(SessionEditing, LongValuesShownEditedAndSaved) {
  TempFolder folder;
  // MD2 rows 94 and 95 are copied to MD positions 55 and 56.
  std::string bytes = FileBytes(Fixture("track.md2"));
  const auto line_start = [&bytes](int line) {
    std::size_t at = 0;
    for (int i = 0; i < line; ++i) at = bytes.find('\n', at) + 1;
    return at;
  };
  for (const auto& [line, row] :
       {std::pair{95, "123456789 ; long value"}, std::pair{94, "-16384    ; physics 64"}}) {
    const std::size_t at = line_start(line);
    bytes.replace(at, bytes.find('\r', at) - at, row);
  }
  PutFile(folder / "long.md2", bytes);
  ConverterSession session(u'.');
  session.Expand();
  session.OpenFile(folder / "long.md2");
  session.Convert();
  session.SelectMdRow(55);
  EXPECT_EQ(ToUtf8(session.View()[Control::kValueBox].text), "-16384");
  EXPECT_EQ(ToUtf8(session.View()[Control::kDescriptionBox].text), "physics 64");
  // Edit with the value as shown keeps the row byte for byte.
  session.Edit();
  EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(55)), "-16384    ; physics 64");
  session.SelectMdRow(56);
  EXPECT_EQ(ToUtf8(session.View()[Control::kValueBox].text), "123456789");
  session.Edit(u"1234567890");
  EXPECT_EQ(ToUtf8(*session.MdRows().RowAt(56)), "1234567890; long value");
  session.SelectMdRow(2);
  session.Edit(u"7");
  session.SaveFile(folder / "long.md");
  const std::string saved = FileBytes(folder / "long.md");
  EXPECT_NE(saved.find("\r\n7         ; fw\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\n-16384    ; physics 64\r\n1234567890; long value\r\n"),
            std::string::npos);
}

#ifndef _WIN32
// A FIFO is refused at once: opened, it would wait for a writer for ever.
TEST(SessionFiles, FifoIsRefusedWithoutBlocking) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo.md2").c_str(), 0600), 0);
  ConverterSession session(u'.');
  session.OpenFile(folder / "fifo.md2");
  EXPECT_EQ(session.View().message,
            PathText(folder / "fifo.md2") +
                ": cannot read: it is a FIFO (named pipe), not a regular file");
  session.OpenFile("/dev/zero");
  EXPECT_EQ(session.View().message, "/dev/zero: cannot read: it is a device, not a regular file");
  EXPECT_EQ(session.Md2Rows().Count(), 0);
}

// A Save past the process's file size limit (ulimit -f) fails with the
// limit named, the old file kept, and the edit still unsaved, where the
// limit's signal would otherwise end the window and lose the edit. In a
// process of its own, whose limit ends with it.
TEST(SessionFiles, SavePastTheFileSizeLimitKeepsTheWork) {
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  const std::string report = testing::InChildProcess([&] {
    ConverterSession session(u'.');
    session.OpenBytes(FileBytes(Fixture("track.md2")), folder / "track.md2");
    session.Convert();
    session.SelectMdRow(2);
    session.Edit(u"123");
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
    session.SaveFile(folder / "track.md");
    const SessionView view = session.View();
    return view.message + " | saved label " +
           (view[Control::kSavedLabel].visible ? "shown" : "hidden") + " | " +
           (session.HasUnsavedWork() ? "unsaved" : "saved") + " | " +
           ToUtf8(*session.MdRows().RowAt(2));
  });
  EXPECT_EQ(report,
            PathText(folder / "track.md") +
                ": cannot write: File too large: more than this process may write to a "
                "file: its file size limit (ulimit -f) is 1024 bytes | saved label hidden | "
                "unsaved | 123       ; fw");
  EXPECT_EQ(FileBytes(folder / "track.md"), "old\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"track.md"});
}

// Save does not follow a link that another user put in a folder where every
// user may add names (sticky and writable by all): the file it leads to
// stays as it was, and the rows stay unsaved.
TEST(SessionFiles, SaveDoesNotFollowAnotherUsersLinkInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to put a link as a second user";
  TempFolder folder;
  ::chmod(folder.path().c_str(), 0755);
  fs::create_directory(folder / "shared");
  ::chmod((folder / "shared").c_str(), 01777);
  PutFile(folder / "secret", "secret\n");
  ::chmod((folder / "secret").c_str(), 0600);
  const std::string planted = testing::InChildProcess([&] {
    if (const std::string refused = testing::BecomeUnprivileged(); !refused.empty()) return refused;
    std::error_code error;
    fs::create_symlink(folder / "secret", folder / "shared" / "track.md", error);
    return error ? error.message() : std::string("planted");
  });
  ASSERT_EQ(planted, "planted");
  ConverterSession session(u'.');
  session.OpenBytes(FileBytes(Fixture("track.md2")), folder / "track.md2");
  session.Convert();
  session.SaveFile(folder / "shared" / "track.md");
  const std::string link = PathText(folder / "shared" / "track.md");
  EXPECT_EQ(session.View().message,
            link + ": cannot open for writing: \"" + link +
                "\" is a symbolic link that another user made in a folder where every user may "
                "add names (sticky and writable by all); it is not followed");
  EXPECT_TRUE(session.HasUnsavedWork());
  EXPECT_EQ(FileBytes(folder / "secret"), "secret\n");
}
#endif

// The expanded view on screens it does not fit: every control within the
// area, none over another (but the caption the value box covers, as in the
// table), the lists a few rows high at the least.
TEST(SessionView, ExpandedViewFitsTheScreen) {
  struct Area {
    int width, height;  // in twips
  };
  // 1366 x 768 and 1024 x 768 at scale factors 1, 1.5 and 2, and 1920 x 1080
  // at 2, less a task bar of 40 pixels.
  const Area areas[] = {{20490, 10920}, {13650, 7280}, {10245, 5460}, {15360, 10920},
                        {10240, 7280},  {7680, 5460},  {14400, 7800}};
  for (const Area& area : areas) {
    SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height));
    ConverterSession session(u'.');
    session.FitScreen(area.width, area.height);
    session.Expand();
    for (const ShowChoice choice : {ShowChoice::kMd2Rows, ShowChoice::kBoth}) {
      session.ChooseShow(choice);
      const SessionView view = session.View();
      EXPECT_LE(view.window_width, area.width);
      EXPECT_LE(view.window_height, area.height);
      // The client area, less a frame and title bar of 360 twips.
      const auto inside = [&](const TwipsRect& r) {
        return r.left >= 0 && r.top >= 0 && r.left + r.width <= view.window_width - 95 &&
               r.top + r.height <= view.window_height - 360;
      };
      std::vector<TwipsRect> placed;
      for (const Control control :
           {Control::kMd2List, Control::kEditLabel, Control::kValueBox, Control::kDescriptionBox,
            Control::kEditButton, Control::kShowFrame, Control::kRowNumberFrame,
            Control::kActionsFrame}) {
        const TwipsRect r = view[control].geometry;
        EXPECT_TRUE(inside(r)) << ControlName(control);
        // The value box covers the lower part of the edit row's caption.
        if (control == Control::kEditLabel) continue;
        for (const TwipsRect& other : placed) {
          EXPECT_FALSE(r.left < other.left + other.width && other.left < r.left + r.width &&
                       r.top < other.top + other.height && other.top < r.top + r.height)
              << ControlName(control) << " overlaps";
        }
        placed.push_back(r);
      }
      // At least about five rows of 9 points in each list.
      EXPECT_GE(view[Control::kMdList].geometry.height, 1200);
      EXPECT_GE(view[Control::kMd2List].geometry.height, 1200);
    }
  }
  // Where it fits, the table's layout.
  ConverterSession session(u'.');
  session.FitScreen(20490, 10920);
  session.Expand();
  EXPECT_EQ(session.View().window_height, 9450);
  EXPECT_EQ(session.View()[Control::kEditButton].geometry, (TwipsRect{7920, 8595, 375, 375}));
}

// The view shows only what the front end has: an Exit and shortcuts in the
// tooltips, each asked for on its own. A failure is in the one message
// whether the front end shows it in a box or in a place of its own.
TEST(SessionView, FrontEndGetsOnlyWhatItHas) {
  struct Case {
    const char* name;
    FrontEnd front_end;
    bool exit_shown;
    std::string load_tooltip;
  };
  const Case cases[] = {
      {"everything", {}, true, "Load MD2 file (Ctrl+O)"},
      {"no Exit", {.exit = false}, false, "Load MD2 file (Ctrl+O)"},
      {"no shortcuts", {.shortcuts = false}, true, "Load MD2 file"},
      {"no message boxes", {.modal_messages = false}, true, "Load MD2 file (Ctrl+O)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConverterSession session(u'.', c.front_end);
    for (const bool expanded : {false, true}) {
      if (expanded) session.Expand();
      const SessionView view = session.View();
      EXPECT_EQ(view[Control::kExitButton].visible, c.exit_shown);
      EXPECT_EQ(view[Control::kExitLabel].visible, c.exit_shown);
      EXPECT_EQ(ToUtf8(view[Control::kLoadButton].tooltip), c.load_tooltip);
    }
    session.OpenBytes(FileBytes(Fixture("track.md2")), "track.md2");
    session.Convert();
    session.Edit();  // no value: refused
    EXPECT_EQ(session.View().message, "Nothing was changed: the value is empty.");
  }
}

// The question comes with the words it is asked in, and only while it is
// open.
TEST(SessionView, QuestionCarriesItsWords) {
  ConverterSession session(u'.');
  session.Expand();
  session.OpenBytes(FileBytes(Fixture("track.md2")), "track.md2");
  session.Convert();
  EXPECT_EQ(session.View().question_title, u"");
  session.Load();
  SessionView view = session.View();
  ASSERT_EQ(view.question, Question::kSaveChanges);
  EXPECT_EQ(ToUtf8(view.question_title), "Save changes?");
  EXPECT_EQ(ToUtf8(view.question_text), "The converted rows hold changes that were not saved.");
  session.AnswerSaveChanges(SaveChangesAnswer::kCancel);
  view = session.View();
  EXPECT_FALSE(view.question);
  EXPECT_EQ(view.question_title, u"");
  EXPECT_EQ(view.question_text, u"");
}

// A front end that reads and writes the chosen files itself tells the
// session when it could not: the request is gone, the failure names the
// file, nothing shows as done, the rows and their unsaved state stay, and a
// Load that "Save changes?" stood in front of goes no further.
TEST(SessionFiles, FrontEndsOwnReadsAndWritesFail) {
  struct Case {
    const char* name;
    bool save;  // the save request fails, else the open request
    void (*fail)(ConverterSession&);
    std::string failure;
  };
  const Case cases[] = {
      {"not read", false,
       [](ConverterSession& s) { s.OpenFailed("other.md2", "the file is busy"); },
       "other.md2: cannot read: the file is busy"},
      {"not written", true,
       [](ConverterSession& s) { s.SaveFailed("track.md", "the disk is full"); },
       "track.md: cannot write: the disk is full"},
      {"the loaded file", true, [](ConverterSession& s) { s.SaveRefusedAsLoadedFile("track.md2"); },
       "track.md2: is the MD2 file that was loaded; nothing was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConverterSession session(u'.');
    session.Expand();
    session.OpenBytes(FileBytes(Fixture("track.md2")), "track.md2");
    session.Convert();
    const std::string rows = FormatTextRows(session.MdRows());
    if (c.save) {
      // Save asked for in front of a Load: the Load goes no further.
      session.Load();
      session.AnswerSaveChanges(SaveChangesAnswer::kSave);
    } else {
      session.AnswerSaveChanges(SaveChangesAnswer::kDiscard);
      session.Save();
      session.SaveBytes();
      session.Load();
    }
    ASSERT_TRUE(session.View().file_request);
    ASSERT_EQ(session.View().file_request->kind,
              c.save ? FileRequest::Kind::kSave : FileRequest::Kind::kOpen);
    const bool saved_before = session.View()[Control::kSavedLabel].visible;
    c.fail(session);
    const SessionView view = session.View();
    EXPECT_EQ(view.message, c.failure);
    EXPECT_FALSE(view.file_request);
    EXPECT_FALSE(view.question);
    // A failed save shows no "Saved!"; a failed open leaves it as it was.
    EXPECT_EQ(view[Control::kSavedLabel].visible, saved_before && !c.save);
    EXPECT_EQ(FormatTextRows(session.MdRows()), rows);
    EXPECT_EQ(session.HasUnsavedWork(), c.save);
    EXPECT_EQ(view[Control::kSaveButton].enabled, c.save);
    if (c.save) {
      // The Load is forgotten: a save that works now loads nothing after it.
      session.Save();
      session.SaveBytes();
      EXPECT_FALSE(session.View().file_request);
    }
  }
}

}  // namespace
}  // namespace md2conv
