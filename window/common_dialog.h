// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_COMMON_DIALOG_H_
#define MD2CONV_WINDOW_COMMON_DIALOG_H_

#include <optional>
#include <vector>

#include "session/session_view.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace md2conv {

class CommonDialog;

// What actually asks the user for a file name, shows a message and asks
// "Save changes?". The window uses Qt's file dialog and message boxes (the
// system's file dialogs on Windows); tests put a scripted stand-in here.
// Each file dialog gives the full path of the chosen file, or nothing when
// the user cancelled.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual std::optional<QString> ShowOpen(const CommonDialog& dialog) = 0;
  virtual std::optional<QString> ShowSave(const CommonDialog& dialog) = 0;
  // A message box over `parent` with `text` and an OK button; a failure.
  virtual void ShowMessage(QWidget* parent, const QString& text);
  // The question "Save changes?" over `parent` in the session's words
  // (`question`, then `detail`), with Save, Discard and Cancel; closing the
  // box is Cancel.
  virtual SaveChangesAnswer AskSaveChanges(QWidget* parent, const QString& question,
                                           const QString& detail);
  // The question `text` over `parent`, with Yes and No (the default, and
  // what closing the box answers); true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text);
};

// The file types of `filters` as CommonDialog::Filter writes them:
// "description(*.ext)|*.ext|" one after another.
QString DialogFilter(const std::vector<FileFilter>& filters);

// A file dialog object with the settings the window makes before it shows the
// dialog. `Filter` is "description|pattern|description|pattern..."; the
// first entry is chosen when `FilterIndex` is 0 or 1 (it counts from 1).
// The dialog starts in the folder `InitDir` (the working folder when it is
// empty) with the name `FileName` filled in, and its title bar shows
// `DialogTitle` (the dialog's own title when it is empty). The save dialog
// adds `DefaultExt` (without its dot; none when empty) to a name typed
// without any extension, before it asks about replacing that file.
class CommonDialog {
 public:
  // The Flags bits the window sets, with the values the system's dialogs
  // give them. No read-only check box, which Qt's file dialog never has:
  // without further bits the open dialog takes the name of a file that does
  // not exist.
  static constexpr int kHideReadOnly = 0x4;
  // The save dialog asks before it gives back the name of a file that
  // exists; No goes back to the dialog.
  static constexpr int kOverwritePrompt = 0x2;

  // `parent` is the window the real dialog is modal to.
  explicit CommonDialog(QWidget* parent);

  // Only shown to the backend: a cancel always makes ShowOpen and ShowSave
  // give false, whatever CancelError says.
  bool CancelError = false;
  int Flags = 0;
  QString Filter;
  int FilterIndex = 0;
  QString FileName;
  QString InitDir;
  QString DialogTitle;
  QString DefaultExt;

  // Shows the open or save dialog and waits for the user. Sets FileName to
  // the full path and gives true when a name was chosen; gives false, with
  // FileName unchanged, when the user cancelled.
  bool ShowOpen();
  bool ShowSave();

  // Replaces what shows the dialog; nullptr brings back Qt's file dialog.
  // The backend is not owned and must outlive its use.
  void SetBackend(DialogBackend* backend) { backend_ = backend; }

  QWidget* parent() const { return parent_; }

 private:
  bool Take(std::optional<QString> name);

  QWidget* parent_;
  DialogBackend* backend_ = nullptr;
};

// The name filters of Qt's file dialog for a `Filter` text: one entry a
// description/pattern pair, shown as the description with the patterns in
// brackets after it ("Gp3 2k Magicdata(*.md2)"). A description that already
// ends with its patterns in brackets is taken as it stands.
QStringList QtNameFilters(const QString& filter);

// The dialogs the window shows when no backend is set: the system's file
// dialogs on the Windows platform, Qt's own elsewhere.
DialogBackend& RealDialogs();

// The system's own file dialogs where the window runs on the Windows platform
// (common_dialog_windows.cpp); nothing elsewhere, where the dialogs are Qt's
// own (common_dialog.cpp).
DialogBackend* SystemFileDialogs();

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_COMMON_DIALOG_H_
