// SPDX-License-Identifier: GPL-3.0-or-later
// The converter session as the page's JavaScript sees it (embind). The page
// passes the user's intents in and draws the plain value View() gives back;
// every rule of the conversion, the editing, the statuses and the flow stays
// in the session. Bytes of files cross as Uint8Array, never as strings.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "documents/conversion_stream.h"
#include "documents/file_io.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "session/control_table.h"
#include "session/converter_session.h"
#include "session/session_view.h"

namespace md2conv {
namespace {

using emscripten::val;

// The control kinds by the names the page builds its elements for.
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPictureButton:
      return "picture-button";
    case ControlKind::kTextBox:
      return "text-box";
    case ControlKind::kLockedTextBox:
      return "locked-text-box";
    case ControlKind::kFrame:
      return "frame";
    case ControlKind::kOptionButton:
      return "option-button";
    case ControlKind::kLabel:
      return "label";
    case ControlKind::kStatusLabel:
      return "status-label";
    case ControlKind::kListBox:
      return "list-box";
    case ControlKind::kFileDialog:
      return "file-dialog";
  }
  return "unknown";
}

std::string Text(std::string_view text) { return std::string(text); }

val RoleOrNull(const std::optional<Control>& control) {
  return control ? val(Text(RoleOf(*control))) : val::null();
}

// The control table as the page builds its controls from it: one object a
// control in the table's order, every column of the table, each control
// named by its role (RoleOf) and each reference to another control by that
// control's role. Geometry is in twips as the window has it at creation.
val ControlTable() {
  val rows = val::array();
  for (const ControlRow& row : kControlTable) {
    val out = val::object();
    out.set("role", Text(RoleOf(row.control)));
    out.set("control", static_cast<int>(row.control));
    out.set("name", Text(row.name));
    out.set("kind", std::string(KindName(row.kind)));
    out.set("container", RoleOrNull(row.container));
    out.set("left", row.left);
    out.set("top", row.top);
    out.set("width", row.width);
    out.set("height", row.height);
    out.set("text", Text(row.text));
    out.set("hidden", (row.state & kHidden) != 0);
    out.set("disabled", (row.state & kDisabled) != 0);
    out.set("chosen", (row.state & kChosen) != 0);
    out.set("transparent", (row.state & kTransparent) != 0);
    out.set("tab", row.tab);
    out.set("picture", Text(row.picture));
    out.set("readerName", Text(row.reader_name));
    out.set("shortcut", Text(row.shortcut));
    out.set("labels", RoleOrNull(row.labels));
    rows.call<void>("push", out);
  }
  return rows;
}

// The keys of the commands that have no control, as the page binds them:
// one object a key, the command named by its role.
val KeyCommandTable() {
  val rows = val::array();
  for (const KeyCommandRow& row : kKeyCommandTable) {
    val out = val::object();
    out.set("role", Text(row.role));
    out.set("shortcut", Text(row.shortcut));
    rows.call<void>("push", out);
  }
  return rows;
}

val ListOf(const ListView& list, const RowList& rows) {
  val out = val::object();
  out.set("selected", list.selected);
  // A JavaScript number holds every revision a page will ever reach.
  out.set("revision", static_cast<double>(list.revision));
  out.set("replaced", list.replaced);
  out.set("count", static_cast<int>(rows.Count()));
  val changed = val::array();
  for (const int position : list.changed) changed.call<void>("push", position);
  out.set("changed", changed);
  return out;
}

val RequestOf(const FileRequest& request) {
  val out = val::object();
  out.set("kind", std::string(request.kind == FileRequest::Kind::kOpen ? "open" : "save"));
  val filters = val::array();
  for (const FileFilter& filter : request.filters) {
    val entry = val::object();
    entry.set("description", filter.description);
    val extensions = val::array();
    for (const std::u16string& extension : filter.extensions) {
      extensions.call<void>("push", extension);
    }
    entry.set("extensions", extensions);
    filters.call<void>("push", entry);
  }
  out.set("filters", filters);
  out.set("filterIndex", request.filter_index);
  out.set("title", request.title);
  // A browser offers no folder: the name alone is what a download is called.
  const std::u8string name = request.file_name.filename().u8string();
  out.set("fileName", std::string(name.begin(), name.end()));
  return out;
}

// Loads, converts and saves a made-up file of the largest legal size once, in
// a session of its own that is then dropped. A browser first runs
// WebAssembly with quickly made code and makes the fast code only for the
// functions it has seen run long; after this, the user's first Load runs
// at full speed. Nothing of the user's session changes.
void WarmUp() {
  std::string bytes;
  for (int row = 0; row < RowList::kMaxRows; ++row) bytes += "12        ; warm-up\r\n";
  ConverterSession session(u'.');
  session.Expand();
  session.OpenBytes(bytes, "warm-up.md2");
  session.Convert();
  static_cast<void>(session.SaveBytes());
}

// The question the session asks, by the name the page's dialog goes by.
const char* QuestionName(Question question) {
  switch (question) {
    case Question::kSaveChanges:
      return "save-changes";
    case Question::kNotANumber:
      return "not-a-number";
  }
  return "unknown";
}

// The session as the page drives it: the view as a JavaScript object, files
// as bytes in and out.
class WebSession {
 public:
  // `decimal_separator` is the browser's, as Intl.NumberFormat gives it; a
  // separator of more than one character falls back to '.', as the system's
  // does for the window.
  // A page is closed with its tab, so it has no Exit; it handles the
  // shortcuts itself and shows every failure in its own place.
  explicit WebSession(const std::u16string& decimal_separator)
      : session_(decimal_separator.size() == 1 ? decimal_separator[0] : u'.',
                 FrontEnd{.exit = false, .shortcuts = true, .modal_messages = false}) {}

  val View() const {
    const SessionView view = session_.View();
    val out = val::object();
    val controls = val::array();
    for (const ControlView& control : view.controls) {
      val c = val::object();
      c.set("visible", control.visible);
      c.set("enabled", control.enabled);
      c.set("text", control.text);
      c.set("tooltip", control.tooltip);
      c.set("left", control.geometry.left);
      c.set("top", control.geometry.top);
      c.set("width", control.geometry.width);
      c.set("height", control.geometry.height);
      c.set("checked", control.checked);
      controls.call<void>("push", c);
    }
    out.set("controls", controls);
    // The row lists by the roles of their controls.
    val lists = val::object();
    lists.set(Text(RoleOf(Control::kMd2List)), ListOf(view.md2_list, session_.Md2Rows()));
    lists.set(Text(RoleOf(Control::kMdList)), ListOf(view.md_list, session_.MdRows()));
    out.set("lists", lists);
    out.set("windowWidth", view.window_width);
    out.set("windowHeight", view.window_height);
    out.set("title", view.title);
    out.set("fileRequest", view.file_request ? RequestOf(*view.file_request) : val::null());
    out.set("focus", view.focus ? val(Text(RoleOf(*view.focus))) : val::null());
    out.set("message", view.message);
    out.set("question",
            view.question ? val(std::string(QuestionName(*view.question))) : val::null());
    out.set("questionTitle", view.question_title);
    out.set("questionText", view.question_text);
    out.set("canUndo", view.can_undo);
    out.set("canRedo", view.can_redo);
    // Whether closing the tab would lose work: the page asks before it goes.
    out.set("unsaved", session_.HasUnsavedWork());
    return out;
  }

  // `count` rows of the list `role` names from `first` on, as text; fewer
  // where the list ends, none for a role that is no list. The page asks only
  // for the rows in view.
  val Rows(const std::string& role, int first, int count) const {
    val out = val::array();
    const RowList* rows = RowsOf(role);
    if (!rows) return out;
    for (int position = first;
         position >= 0 && position < rows->Count() && position < first + count; ++position) {
      out.call<void>("push", std::u16string(*rows->RowAt(position)));
    }
    return out;
  }

  // The user pressed the button or chose the option `role` names, or gave
  // the key command it names (kKeyCommandTable); any other role changes
  // nothing.
  void Press(const std::string& role) {
    for (const KeyCommandRow& row : kKeyCommandTable) {
      if (row.role != role) continue;
      return row.command == KeyCommand::kUndo ? session_.Undo() : session_.Redo();
    }
    const std::optional<Control> control = ControlOf(role);
    if (!control) return;
    switch (*control) {
      case Control::kLoadButton:
        return session_.Load();
      case Control::kConvertButton:
        return session_.Convert();
      case Control::kSaveButton:
        return session_.Save();
      case Control::kEditButton:
        return session_.Edit();
      case Control::kExpandButton:
        return session_.Expand();
      case Control::kReduceButton:
        return session_.Reduce();
      case Control::kExitButton:
        return session_.Exit();
      case Control::kShowMdOption:
        return session_.ChooseShow(ShowChoice::kMdRows);
      case Control::kShowMd2Option:
        return session_.ChooseShow(ShowChoice::kMd2Rows);
      case Control::kShowBothOption:
        return session_.ChooseShow(ShowChoice::kBoth);
      default:
        return;
    }
  }

  // The user selected the row at `position` of the list `role` names.
  void SelectRow(const std::string& role, int position) {
    const std::optional<Control> control = ControlOf(role);
    if (control == Control::kMd2List) session_.SelectMd2Row(position);
    if (control == Control::kMdList) session_.SelectMdRow(position);
  }

  // A key was released in the list `role` names; `pressed_in_list` when it
  // was pressed there too. Gives whether that was a step of the session,
  // after which the page draws its view: only the MD list has a rule for it.
  bool ListKeyUp(const std::string& role, bool pressed_in_list) {
    if (ControlOf(role) != Control::kMdList) return false;
    session_.MdListKeyUp(pressed_in_list);
    return true;
  }

  // The user changed the text of the box `role` names to `text`.
  void Type(const std::string& role, const std::u16string& text) {
    if (ControlOf(role) == Control::kValueBox) session_.TypeValue(text);
  }

  // `bytes` is a Uint8Array with the file's bytes; `name` its file name.
  void OpenBytes(const val& bytes, const std::string& name) {
    std::string content(bytes["length"].as<std::size_t>(), '\0');
    val(emscripten::typed_memory_view(content.size(), content.data())).call<void>("set", bytes);
    session_.OpenBytes(content, PathOf(name));
  }

  // The MD file's bytes as a new Uint8Array, for the download.
  val SaveBytes() {
    const std::string content = session_.SaveBytes();
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(content.size(), content.data()));
  }

  // The bytes the MD file would get, as a new Uint8Array, without saving:
  // a page that writes the file itself takes them first and calls SaveBytes
  // only once the file is written, so that "Saved!" never shows for a
  // write that failed.
  val MdBytes() const {
    const std::string content = FormatTextRows(session_.MdRows());
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(content.size(), content.data()));
  }

  void CancelFileRequest() { session_.CancelFileRequest(); }

  // The page could not read the file `name` for the open request, or write
  // it for the save request, for `reason` (the browser's words); or the
  // file chosen to save to is the file loaded.
  void OpenFailed(const std::string& name, const std::string& reason) {
    session_.OpenFailed(PathOf(name), reason);
  }
  void SaveFailed(const std::string& name, const std::string& reason) {
    session_.SaveFailed(PathOf(name), reason);
  }
  void SaveRefusedAsLoadedFile(const std::string& name) {
    session_.SaveRefusedAsLoadedFile(PathOf(name));
  }

  // The answer to "... is not a number. Write it anyway?": true writes it.
  void AnswerNotANumber(bool write) { session_.AnswerNotANumber(write); }

  // The answer to "Save changes?": "save", "discard" or "cancel". Anything
  // else is taken as Cancel, which changes nothing.
  void AnswerSaveChanges(const std::string& answer) {
    session_.AnswerSaveChanges(answer == "save"      ? SaveChangesAnswer::kSave
                               : answer == "discard" ? SaveChangesAnswer::kDiscard
                                                     : SaveChangesAnswer::kCancel);
  }

 private:
  static std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

  static std::optional<Control> ControlOf(const std::string& role) {
    for (const ControlRow& row : kControlTable) {
      if (RoleOf(row.control) == role) return row.control;
    }
    return std::nullopt;
  }

  const RowList* RowsOf(const std::string& role) const {
    const std::optional<Control> control = ControlOf(role);
    if (control == Control::kMd2List) return &session_.Md2Rows();
    if (control == Control::kMdList) return &session_.MdRows();
    return nullptr;
  }

  ConverterSession session_;
};

}  // namespace
}  // namespace md2conv

EMSCRIPTEN_BINDINGS(md2conv) {
  using md2conv::WebSession;
  emscripten::function("ControlTable", &md2conv::ControlTable);
  emscripten::function("KeyCommandTable", &md2conv::KeyCommandTable);
  emscripten::function("WarmUp", &md2conv::WarmUp);
  // The most bytes a file may have; the page reads no more than one byte past
  // it, which the session then refuses.
  emscripten::constant("kMaxFileBytes", static_cast<double>(md2conv::kMaxFileBytes));
  emscripten::constant("kEmptyRowReaderName", std::string(md2conv::kEmptyRowReaderName));
  // Why a Gp3 1.13 file among several converted at once is not in the .zip.
  emscripten::constant("kAlreadyMdFile", md2conv::AlreadyMdFile().reason());
  emscripten::class_<WebSession>("WebSession")
      .constructor<const std::u16string&>()
      .function("View", &WebSession::View)
      .function("Rows", &WebSession::Rows)
      .function("Press", &WebSession::Press)
      .function("SelectRow", &WebSession::SelectRow)
      .function("ListKeyUp", &WebSession::ListKeyUp)
      .function("Type", &WebSession::Type)
      .function("OpenBytes", &WebSession::OpenBytes)
      .function("SaveBytes", &WebSession::SaveBytes)
      .function("MdBytes", &WebSession::MdBytes)
      .function("CancelFileRequest", &WebSession::CancelFileRequest)
      .function("OpenFailed", &WebSession::OpenFailed)
      .function("SaveFailed", &WebSession::SaveFailed)
      .function("SaveRefusedAsLoadedFile", &WebSession::SaveRefusedAsLoadedFile)
      .function("AnswerNotANumber", &WebSession::AnswerNotANumber)
      .function("AnswerSaveChanges", &WebSession::AnswerSaveChanges);
}
