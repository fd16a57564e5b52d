// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_SESSION_CONTROL_TABLE_H_
#define MD2CONV_SESSION_CONTROL_TABLE_H_

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace md2conv {

// Every control of the converter window, by its role. The order is the
// order of the control table below (kControlTable[i].control == Control(i)).
enum class Control {
  kEditButton,         // Edit: rebuilds the selected MD row from the value box
  kDescriptionBox,     // description of the selected MD row; read-only
  kValueBox,           // value of the selected MD row, typed over by the user
  kShowFrame,          // "Show ": which row list is seen
  kShowMdOption,       // "Gp3 1.13": the MD rows alone
  kShowMd2Option,      // "Gp3 2000": the MD2 rows alone
  kShowBothOption,     // "Both": the two lists one above the other
  kRowNumberFrame,     // "Desc nr. ": the row numbers
  kMd2RowNumberBox,    // row number of the selected MD2 row; read-only
  kMdRowNumberBox,     // row number of the selected MD row, 0 if excluded
  kMd2RowNumberLabel,  // "Gp3 2k": names the MD2 row number box
  kMdRowNumberLabel,   // "Gp3 1.13": names the MD row number box
  kActionsFrame,       // "Actions ": the commands; the views move it
  kExitButton,         // Exit
  kReduceButton,       // switches to the reduced view; seen in the expanded view only
  kExpandButton,       // switches to the expanded view; seen in the reduced view only
  kSaveButton,         // Save
  kConvertButton,      // Convert
  kLoadButton,         // Load
  kViewLabel,          // "Expand" or "Reduce": names the view button
  kExitLabel,          // "Exit": names the Exit button
  kSavedLabel,         // "Saved!": status of Save
  kLoadedLabel,        // "Loaded!": status of Load; covers the Load label
  kDoneLabel,          // "Done!": status of Convert
  kLoadLabel,          // "Load": names the Load button
  kMd2List,            // the MD2 rows
  kMdList,             // the MD rows
  kSaveDialog,         // the save dialog; takes no area in the window
  kPositionBox,        // never shown: the position the last Edit replaced
  kOpenDialog,         // the open dialog; takes no area in the window
  kEditLabel,          // "Edit values (Bump table excluded)": caption of the edit row
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::kEditLabel) + 1;

enum class ControlKind {
  kPictureButton,
  kTextBox,
  kLockedTextBox,  // read-only: only the program sets its text
  kFrame,
  kOptionButton,
  kLabel,
  kStatusLabel,  // a label that tells what a command did; announced when it appears
  kListBox,
  kFileDialog,  // takes no area in the window
};

// State at creation; 0 is visible and enabled.
enum : unsigned {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kChosen = 1u << 2,       // the chosen option of its frame
  kTransparent = 1u << 3,  // a label without a background of its own
};

// One control as the window is created with it. Geometry is in twips
// (1/1440 inch), from the top-left of the container's client area.
struct ControlRow {
  Control control;
  std::string_view name;  // the control's name in the window's original design
  ControlKind kind;
  std::optional<Control> container;  // the frame that holds it; nothing for the window
  int left, top, width, height;
  std::string_view text;  // caption, or the tooltip of a picture button
  unsigned state;
  int tab;                   // place in the keyboard order; -1 for none
  std::string_view picture;  // name of a picture button's picture
  // What assistive technology calls the control, by its role; empty where
  // its caption is its name (frames, options, labels).
  std::string_view reader_name;
  // The key that presses the button from anywhere in the window while the
  // button is shown and enabled, as "Ctrl+O"; empty for none. The tooltip
  // names it.
  std::string_view shortcut;
  // The box a caption stands beside and names: the caption is its label for
  // assistive technology too. Nothing for the other controls; the caption of
  // the edit row names the row, not the value box (a screen reader would
  // speak the caption in place of the box's name).
  std::optional<Control> labels;
};

inline constexpr std::string_view kNoText = "";
// The `labels` of a control that is not a caption.
inline constexpr std::optional<Control> kNone = std::nullopt;
// The container of a control that the window holds itself.
inline constexpr std::optional<Control> kWindow = std::nullopt;

// Every control in the order in which the window holds them. Within one
// container a control lies above every control listed after it. The keyboard
// order (tab) goes as the window is drawn, top to bottom and left to right:
// the row lists, the right-hand column from "Show " down to Exit, then the
// edit row.
inline constexpr ControlRow kControlTable[] = {
    // clang-format off
    // control                      name             kind                         container                  left   top width height text                                 state         tab picture    reader_name                  shortcut  labels
    {Control::kEditButton,        "Command5",      ControlKind::kPictureButton, kWindow,                  7920, 8595,  375,  375, "Edit",                              kDisabled,    27, "edit",    "Edit",                      kNoText,  kNone},
    {Control::kDescriptionBox,    "Text4",         ControlKind::kLockedTextBox, kWindow,                  1080, 8640, 6735,  285, kNoText,                             0,            26, kNoText,   "Description",               kNoText,  kNone},
    {Control::kValueBox,          "Text3",         ControlKind::kTextBox,       kWindow,                   120, 8640,  855,  285, kNoText,                             kDisabled,    25, kNoText,   "Value",                     kNoText,  kNone},
    {Control::kShowFrame,         "Frame1",        ControlKind::kFrame,         kWindow,                  7920,  120, 1455, 1455, "Show ",                             0,             2, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kShowMdOption,      "Option1",       ControlKind::kOptionButton,  Control::kShowFrame,       120,  720, 1095,  255, "Gp3 1.13",                          0,             4, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kShowMd2Option,     "Option2",       ControlKind::kOptionButton,  Control::kShowFrame,       120,  360, 1095,  255, "Gp3 2000",                          kChosen,       3, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kShowBothOption,    "Option3",       ControlKind::kOptionButton,  Control::kShowFrame,       120, 1080,  735,  255, "Both",                              0,             5, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kRowNumberFrame,    "Frame2",        ControlKind::kFrame,         kWindow,                  7920, 1680, 1455, 1335, "Desc nr. ",                         0,             6, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kMd2RowNumberBox,   "Text1",         ControlKind::kLockedTextBox, Control::kRowNumberFrame,  120,  360,  375,  285, kNoText,                             0,             7, kNoText,   "Gp3 2000 row number",       kNoText,  kNone},
    {Control::kMdRowNumberBox,    "Text2",         ControlKind::kLockedTextBox, Control::kRowNumberFrame,  120,  840,  375,  285, kNoText,                             0,             9, kNoText,   "Gp3 1.13 row number",       kNoText,  kNone},
    {Control::kMd2RowNumberLabel, "Label1",        ControlKind::kLabel,         Control::kRowNumberFrame,  600,  405,  855,  255, "Gp3 2k",                            kTransparent,  8, kNoText,   kNoText,                     kNoText,  Control::kMd2RowNumberBox},
    {Control::kMdRowNumberLabel,  "Label2",        ControlKind::kLabel,         Control::kRowNumberFrame,  600,  885,  855,  255, "Gp3 1.13",                          kTransparent, 10, kNoText,   kNoText,                     kNoText,  Control::kMdRowNumberBox},
    {Control::kActionsFrame,      "Frame3",        ControlKind::kFrame,         kWindow,                   120,  120, 1455, 2775, "Actions ",                          0,            11, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kExitButton,        "Command4",      ControlKind::kPictureButton, Control::kActionsFrame,    120, 2160,  375,  375, "Exit",                              0,            22, "exit",    "Exit",                      "Ctrl+Q", kNone},
    {Control::kReduceButton,      "Command6",      ControlKind::kPictureButton, Control::kActionsFrame,    120, 1800,  375,  375, "Reduce",                            kHidden,      20, "reduce",  "Reduce",                    kNoText,  kNone},
    {Control::kExpandButton,      "Command7",      ControlKind::kPictureButton, Control::kActionsFrame,    120, 1800,  375,  375, "Expand",                            0,            19, "expand",  "Expand",                    kNoText,  kNone},
    {Control::kSaveButton,        "Command3",      ControlKind::kPictureButton, Control::kActionsFrame,    120, 1080,  375,  375, "Save MD file",                      kDisabled,    17, "save",    "Save",                      "Ctrl+S", kNone},
    {Control::kConvertButton,     "Command2",      ControlKind::kPictureButton, Control::kActionsFrame,    120,  720,  375,  375, "Convert MD2 to MD",                 kDisabled,    15, "convert", "Convert",                   kNoText,  kNone},
    {Control::kLoadButton,        "Command1",      ControlKind::kPictureButton, Control::kActionsFrame,    120,  360,  375,  375, "Load MD2 file",                     0,            12, "load",    "Load",                      "Ctrl+O", kNone},
    {Control::kViewLabel,         "Label8",        ControlKind::kLabel,         Control::kActionsFrame,    600, 1860,  615,  255, "Expand",                            0,            21, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kExitLabel,         "Label6",        ControlKind::kLabel,         Control::kActionsFrame,    600, 2235,  615,  255, "Exit",                              0,            23, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kSavedLabel,        "Label5",        ControlKind::kStatusLabel,   Control::kActionsFrame,    600, 1155,  615,  255, "Saved!",                            kHidden,      18, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kLoadedLabel,       "Label4",        ControlKind::kStatusLabel,   Control::kActionsFrame,    600,  420,  615,  255, "Loaded!",                           kHidden,      14, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kDoneLabel,         "Label3",        ControlKind::kStatusLabel,   Control::kActionsFrame,    600,  790,  495,  255, "Done!",                             kHidden,      16, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kLoadLabel,         "Label9",        ControlKind::kLabel,         Control::kActionsFrame,    600,  420,  615,  255, "Load",                              kTransparent, 13, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kMd2List,           "List1",         ControlKind::kListBox,       kWindow,                   120,  120, 7695, 4020, kNoText,                             kHidden,       0, kNoText,   "Gp3 2000 rows",             kNoText,  kNone},
    {Control::kMdList,            "List2",         ControlKind::kListBox,       kWindow,                   120, 4200, 7695, 4020, kNoText,                             0,             1, kNoText,   "Gp3 1.13 rows",             kNoText,  kNone},
    {Control::kSaveDialog,        "CommonDialog2", ControlKind::kFileDialog,    kWindow,                     0,    0,    0,    0, kNoText,                             0,            -1, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kPositionBox,       "Text5",         ControlKind::kTextBox,       kWindow,                  7320, 7800,  375,  285, kNoText,                             kHidden,      28, kNoText,   "Position of the last edit", kNoText,  kNone},
    {Control::kOpenDialog,        "CommonDialog1", ControlKind::kFileDialog,    kWindow,                     0,    0,    0,    0, kNoText,                             0,            -1, kNoText,   kNoText,                     kNoText,  kNone},
    {Control::kEditLabel,         "Label7",        ControlKind::kLabel,         kWindow,                   120, 8400, 2775,  495, "Edit values (Bump table excluded)", kDisabled,    24, kNoText,   kNoText,                     kNoText,  kNone},
    // clang-format on
};
static_assert(std::size(kControlTable) == kControlCount);

// The row of `control` in the table.
constexpr const ControlRow& RowOf(Control control) {
  return kControlTable[static_cast<std::size_t>(control)];
}

// What the user does by key alone, with no control of its own.
enum class KeyCommand {
  kUndo,  // takes the last Edit back
  kRedo,  // takes the Edit taken back again
};

// One key of a command: from anywhere in the window but a box the user types
// in, whose own keys take back typing, and not while a question is open.
struct KeyCommandRow {
  KeyCommand command;
  std::string_view role;      // the command's one name across the front ends
  std::string_view shortcut;  // the key, as the control table writes it: "Ctrl+Z"
};

inline constexpr KeyCommandRow kKeyCommandTable[] = {
    {KeyCommand::kUndo, "undo", "Ctrl+Z"},
    {KeyCommand::kRedo, "redo", "Ctrl+Y"},
    {KeyCommand::kRedo, "redo", "Ctrl+Shift+Z"},
};

// What assistive technology calls a row of a list that holds no text, in
// every front end, so that an empty row is not read out as nothing.
inline constexpr std::string_view kEmptyRowReaderName = "blank";

// The one name of each control across the front ends, by its role: the
// enumerator's name in lower case with hyphens ("load-button" for
// kLoadButton). The page builds its element ids from these, and its tests
// find the controls by them.
constexpr std::string_view RoleOf(Control control) {
  switch (control) {
    case Control::kEditButton:
      return "edit-button";
    case Control::kDescriptionBox:
      return "description-box";
    case Control::kValueBox:
      return "value-box";
    case Control::kShowFrame:
      return "show-frame";
    case Control::kShowMdOption:
      return "show-md-option";
    case Control::kShowMd2Option:
      return "show-md2-option";
    case Control::kShowBothOption:
      return "show-both-option";
    case Control::kRowNumberFrame:
      return "row-number-frame";
    case Control::kMd2RowNumberBox:
      return "md2-row-number-box";
    case Control::kMdRowNumberBox:
      return "md-row-number-box";
    case Control::kMd2RowNumberLabel:
      return "md2-row-number-label";
    case Control::kMdRowNumberLabel:
      return "md-row-number-label";
    case Control::kActionsFrame:
      return "actions-frame";
    case Control::kExitButton:
      return "exit-button";
    case Control::kReduceButton:
      return "reduce-button";
    case Control::kExpandButton:
      return "expand-button";
    case Control::kSaveButton:
      return "save-button";
    case Control::kConvertButton:
      return "convert-button";
    case Control::kLoadButton:
      return "load-button";
    case Control::kViewLabel:
      return "view-label";
    case Control::kExitLabel:
      return "exit-label";
    case Control::kSavedLabel:
      return "saved-label";
    case Control::kLoadedLabel:
      return "loaded-label";
    case Control::kDoneLabel:
      return "done-label";
    case Control::kLoadLabel:
      return "load-label";
    case Control::kMd2List:
      return "md2-list";
    case Control::kMdList:
      return "md-list";
    case Control::kSaveDialog:
      return "save-dialog";
    case Control::kPositionBox:
      return "position-box";
    case Control::kOpenDialog:
      return "open-dialog";
    case Control::kEditLabel:
      return "edit-label";
  }
  return "";
}

// The window's client area when it is created, in twips; start-up then gives
// it the outer size of the reduced view.
inline constexpr int kCreatedClientWidth = 1695;
inline constexpr int kCreatedClientHeight = 2970;

}  // namespace md2conv

#endif  // MD2CONV_SESSION_CONTROL_TABLE_H_
