// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_SESSION_SESSION_VIEW_H_
#define MD2CONV_SESSION_SESSION_VIEW_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "session/control_table.h"

namespace md2conv {

// A place and size in twips, from the top-left of the container's client area.
struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TwipsRect&) const = default;
};

// What one control shows.
struct ControlView {
  bool visible = true;
  bool enabled = true;
  // The caption of a label, frame or option button, or the text of a text
  // box; empty for picture buttons and lists.
  std::u16string text;
  // The tooltip of a picture button or a list; empty for the rest. A
  // button's names its shortcut: "Load MD2 file (Ctrl+O)".
  std::u16string tooltip;
  TwipsRect geometry;
  bool checked = false;  // the chosen option of the "Show" frame
  bool operator==(const ControlView&) const = default;
};

// What one row list shows besides its control's state.
struct ListView {
  // The selected position, or -1 when no row is selected.
  int selected = -1;
  // Changes whenever the rows change: a front end that has drawn an older
  // revision draws the rows again (ConverterSession::Md2Rows and MdRows).
  std::uint64_t revision = 0;
  // True when the last change replaced every row (a Load, a Convert): the
  // list starts again from its first row. False when one row was rebuilt in
  // place (an Edit): the list keeps its scroll position.
  bool replaced = true;
  // The positions, in order, whose rows differ from the rows as they were
  // converted or opened: a front end marks them, beside the row's text and
  // for assistive technology ("changed"). Empty for the MD2 list.
  std::vector<int> changed;
  bool operator==(const ListView&) const = default;
};

// The file name the session waits for before it can go on. The front end
// asks the user (a dialog, a file picker) and hands the answer back; while a
// request is open, the session takes no other step of the flow.
// One entry of a file dialog's list of file types.
struct FileFilter {
  std::u16string description;  // "Gp3 2k Magicdata"
  // The extensions it lists, without their dots ("md2").
  std::vector<std::u16string> extensions;
  bool operator==(const FileFilter&) const = default;
};

struct FileRequest {
  enum class Kind { kOpen, kSave };
  Kind kind = Kind::kOpen;
  // The entries of the dialog's list of file types, the first first.
  std::vector<FileFilter> filters;
  // Which filter entry is chosen, counted from 1; 0 also chooses the first.
  int filter_index = 0;
  // The title the dialog shows.
  std::u16string title;
  // The folder the dialog starts in; empty for the working folder.
  std::filesystem::path folder;
  // The name filled in when the dialog starts; empty for none.
  std::filesystem::path file_name;
  // A save dialog asks before it gives back the name of a file that exists,
  // and a No goes back to the dialog.
  bool confirm_overwrite = false;
  // The extension a save dialog adds to a name typed without any ("md",
  // without its dot), before it asks about replacing the file; empty for
  // none.
  std::u16string default_extension;
  bool operator==(const FileRequest&) const = default;
};

// A question the session asks before it goes on, answered back into it.
enum class Question {
  // "Save changes?": the rows hold a conversion or edits that were not saved,
  // and the user asked for something that drops them (Exit, closing the
  // window, a Load). Answered with ConverterSession::AnswerSaveChanges.
  kSaveChanges,
  // The value of an Edit is not a number as the conversion reads numbers:
  // written only when the user says so (ConverterSession::AnswerNotANumber).
  // SessionView::question_text asks it.
  kNotANumber,
};

// The answers to "Save changes?".
enum class SaveChangesAnswer { kSave, kDiscard, kCancel };

// What a front end has besides the controls of the table, told to the
// session when it is made: its view shows only what the front end has.
struct FrontEnd {
  // An Exit button: false for a page, which is closed with its tab; then
  // Exit and its label are never shown.
  bool exit = true;
  // The shortcuts of the table's buttons; false leaves them out of the
  // tooltips.
  bool shortcuts = true;
  // Message boxes: true where the front end shows View().message in a box
  // the user closes, false where it shows it in a place of its own (the
  // page's message line). The message is the same either way: every front
  // end shows every failure.
  bool modal_messages = true;
};

// Everything a front end shows after an operation of the session, as a plain
// value: a front end draws it in one function and keeps no state of its own.
struct SessionView {
  // One entry a control, in the order of the control table.
  std::array<ControlView, kControlCount> controls;
  const ControlView& operator[](Control control) const {
    return controls[static_cast<std::size_t>(control)];
  }
  ControlView& operator[](Control control) { return controls[static_cast<std::size_t>(control)]; }

  ListView md2_list;  // kMd2List
  ListView md_list;   // kMdList

  // The window's outer size, frame and title bar included, in twips. The
  // window keeps its top-left corner when the size changes.
  int window_width = 0;
  int window_height = 0;
  std::u16string title;

  // The file name the session asks for next, if any (see FileRequest).
  std::optional<FileRequest> file_request;

  // The control that takes the keyboard focus after this operation, when the
  // operation moved it; nothing leaves the focus where it is.
  std::optional<Control> focus;

  // The status label the last operation put up, if it put one up. A front
  // end tells assistive technology of it, also when the label was shown
  // already (a second Load), so that a user who cannot see it hears it.
  std::optional<Control> announced;

  // The reason the last operation failed, for a person to read, which every
  // front end shows before anything else (a message box, the page's message
  // line); empty when it did not fail. It belongs to the operation that set
  // it: the next operation clears it.
  std::string message;

  // The question the session waits for, if any; while it is open the session
  // takes no other step of the flow.
  std::optional<Question> question;
  // The title and the text the question is asked with ("Save changes?";
  // for kNotANumber the value in its words); empty while none is open.
  std::u16string question_title;
  std::u16string question_text;

  // Whether an Edit can be taken back (Undo) or taken again (Redo).
  bool can_undo = false;
  bool can_redo = false;

  // True once the user asked to end the program; the front end closes.
  bool exit = false;

  bool operator==(const SessionView&) const = default;
};

}  // namespace md2conv

#endif  // MD2CONV_SESSION_SESSION_VIEW_H_
