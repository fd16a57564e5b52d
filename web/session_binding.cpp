// The converter session as the page's JavaScript sees it (embind). The page
// passes the user's intents in and draws the plain value View() gives back;
// every rule of the conversion, the editing, the statuses and the flow stays
// in the session. Bytes of files cross as Uint8Array, never as strings.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "documents/file_io.h"
#include "documents/row_list.h"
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
    case ControlKind::kStatusLabel:
      return "label";
    case ControlKind::kListBox:
      return "list-box";
    case ControlKind::kFileDialog:
      return "file-dialog";
  }
  return "unknown";
}

std::string Text(std::string_view text) { return std::string(text); }

// The table the page creates its controls from, one object a control in the
// table's order, geometry in twips as the window has it at creation.
val ControlTable() {
  val rows = val::array();
  for (const ControlRow& row : kControlTable) {
    val out = val::object();
    out.set("control", static_cast<int>(row.control));
    out.set("name", Text(row.name));
    out.set("kind", std::string(KindName(row.kind)));
    out.set("container", row.container ? static_cast<int>(*row.container) : -1);
    out.set("left", row.left);
    out.set("top", row.top);
    out.set("width", row.width);
    out.set("height", row.height);
    out.set("text", Text(row.text));
    out.set("hidden", (row.state & kHidden) != 0);
    out.set("disabled", (row.state & kDisabled) != 0);
    out.set("transparent", (row.state & kTransparent) != 0);
    out.set("tab", row.tab);
    out.set("picture", Text(row.picture));
    rows.call<void>("push", out);
  }
  return rows;
}

// The names the page knows the controls by; their numbers are the table's.
val ControlNumbers() {
  val numbers = val::object();
  for (const ControlRow& row : kControlTable) {
    numbers.set(Text(row.name), static_cast<int>(row.control));
  }
  return numbers;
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
  explicit WebSession(const std::u16string& decimal_separator)
      : session_(decimal_separator.size() == 1 ? decimal_separator[0] : u'.') {}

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
    out.set("md2List", ListOf(view.md2_list, session_.Md2Rows()));
    out.set("mdList", ListOf(view.md_list, session_.MdRows()));
    out.set("windowWidth", view.window_width);
    out.set("windowHeight", view.window_height);
    out.set("title", view.title);
    out.set("fileRequest", view.file_request ? RequestOf(*view.file_request) : val::null());
    out.set("focus", view.focus ? static_cast<int>(*view.focus) : -1);
    out.set("message", view.message);
    out.set("question",
            view.question ? val(std::string(QuestionName(*view.question))) : val::null());
    out.set("questionText", view.question_text);
    out.set("canUndo", view.can_undo);
    out.set("canRedo", view.can_redo);
    // Whether closing the tab would lose work: the page asks before it goes.
    out.set("unsaved", session_.HasUnsavedWork());
    return out;
  }

  // `count` rows of the MD2 list (`md` false) or the MD list from `first`
  // on, as text; fewer where the list ends. The page asks only for the rows
  // in view.
  val Rows(bool md, int first, int count) const {
    const RowList& rows = md ? session_.MdRows() : session_.Md2Rows();
    val out = val::array();
    for (int position = first; position >= 0 && position < rows.Count() && position < first + count;
         ++position) {
      out.call<void>("push", std::u16string(*rows.RowAt(position)));
    }
    return out;
  }

  void Load() { session_.Load(); }

  // `bytes` is a Uint8Array with the file's bytes; `name` its file name.
  void OpenBytes(const val& bytes, const std::string& name) {
    std::string content(bytes["length"].as<std::size_t>(), '\0');
    val(emscripten::typed_memory_view(content.size(), content.data())).call<void>("set", bytes);
    session_.OpenBytes(content, std::filesystem::path(std::u8string(name.begin(), name.end())));
  }

  void Convert() { session_.Convert(); }
  void Save() { session_.Save(); }

  // The MD file's bytes as a new Uint8Array, for the download.
  val SaveBytes() {
    const std::string content = session_.SaveBytes();
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(content.size(), content.data()));
  }

  void CancelFileRequest() { session_.CancelFileRequest(); }
  void Expand() { session_.Expand(); }
  void Reduce() { session_.Reduce(); }

  // 0 "Gp3 1.13", 1 "Gp3 2000", 2 "Both".
  void ChooseShow(int choice) {
    session_.ChooseShow(choice == 0   ? ShowChoice::kMdRows
                        : choice == 1 ? ShowChoice::kMd2Rows
                                      : ShowChoice::kBoth);
  }

  void SelectMd2Row(int position) { session_.SelectMd2Row(position); }
  void SelectMdRow(int position) { session_.SelectMdRow(position); }
  void MdListKeyUp(bool pressed_in_list) { session_.MdListKeyUp(pressed_in_list); }
  void TypeValue(const std::u16string& value) { session_.TypeValue(value); }
  void Edit() { session_.Edit(); }
  void Undo() { session_.Undo(); }
  void Redo() { session_.Redo(); }
  void AnswerNotANumber(bool write) { session_.AnswerNotANumber(write); }

  // The answer to "Save changes?": "save", "discard" or "cancel". Anything
  // else is taken as Cancel, which changes nothing.
  void AnswerSaveChanges(const std::string& answer) {
    session_.AnswerSaveChanges(answer == "save"      ? SaveChangesAnswer::kSave
                               : answer == "discard" ? SaveChangesAnswer::kDiscard
                                                     : SaveChangesAnswer::kCancel);
  }

 private:
  ConverterSession session_;
};

}  // namespace
}  // namespace md2conv

EMSCRIPTEN_BINDINGS(md2conv) {
  using md2conv::WebSession;
  emscripten::function("ControlTable", &md2conv::ControlTable);
  emscripten::function("ControlNumbers", &md2conv::ControlNumbers);
  emscripten::function("WarmUp", &md2conv::WarmUp);
  // The most bytes a file may have; the page reads no more than one byte past
  // it, which the session then refuses.
  emscripten::constant("kMaxFileBytes", static_cast<double>(md2conv::kMaxFileBytes));
  emscripten::class_<WebSession>("WebSession")
      .constructor<const std::u16string&>()
      .function("View", &WebSession::View)
      .function("Rows", &WebSession::Rows)
      .function("Load", &WebSession::Load)
      .function("OpenBytes", &WebSession::OpenBytes)
      .function("Convert", &WebSession::Convert)
      .function("Save", &WebSession::Save)
      .function("SaveBytes", &WebSession::SaveBytes)
      .function("CancelFileRequest", &WebSession::CancelFileRequest)
      .function("Expand", &WebSession::Expand)
      .function("Reduce", &WebSession::Reduce)
      .function("ChooseShow", &WebSession::ChooseShow)
      .function("SelectMd2Row", &WebSession::SelectMd2Row)
      .function("SelectMdRow", &WebSession::SelectMdRow)
      .function("MdListKeyUp", &WebSession::MdListKeyUp)
      .function("TypeValue", &WebSession::TypeValue)
      .function("Edit", &WebSession::Edit)
      .function("Undo", &WebSession::Undo)
      .function("Redo", &WebSession::Redo)
      .function("AnswerNotANumber", &WebSession::AnswerNotANumber)
      .function("AnswerSaveChanges", &WebSession::AnswerSaveChanges);
}
