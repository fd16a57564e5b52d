// SPDX-License-Identifier: GPL-3.0-or-later
// Load, Convert, Save and Exit: each handed to the session, with the file
// dialogs the session asks for.

#include <QCloseEvent>
#include <QFileInfo>

#include "window/converter_window.h"
#include "window/file_names.h"

namespace md2conv {

void ConverterWindow::OnLoad() {
  session_.Load();
  Update();
}

void ConverterWindow::OpenFile(const QString& file_name) {
  // As if the open dialog had given the name back.
  open_dialog->FileName = QFileInfo(file_name).absoluteFilePath();
  session_.OpenFile(PathOf(open_dialog->FileName));
  Update();
}

void ConverterWindow::OnConvert() {
  session_.Convert();
  Update();
}

void ConverterWindow::OnSave() {
  session_.Save();
  Update();
}

void ConverterWindow::OnUndo() {
  session_.Undo();
  Update();
}

void ConverterWindow::OnRedo() {
  session_.Redo();
  Update();
}

void ConverterWindow::OnExit() {
  session_.Exit();
  Update();
}

void ConverterWindow::Update() {
  for (;;) {
    const SessionView view = session_.View();
    Render(view);
    // The message belongs to the step just taken; the next step clears it.
    if (!view.message.empty()) {
      Dialogs().ShowMessage(this, QString::fromStdString(view.message));
    }
    if (view.question == Question::kSaveChanges) {
      session_.AnswerSaveChanges(
          Dialogs().AskSaveChanges(this, QString::fromStdU16String(view.question_title),
                                   QString::fromStdU16String(view.question_text)));
      continue;
    }
    if (view.question == Question::kNotANumber) {
      session_.AnswerNotANumber(
          Dialogs().AskYesNo(this, QString::fromStdU16String(view.question_text)));
      continue;
    }
    if (view.file_request) {
      AskForFileName(*view.file_request);
      continue;
    }
    // Closing the last window ends the program's event loop.
    if (view.exit && !closing_) close();
    return;
  }
}

DialogBackend& ConverterWindow::Dialogs() const { return dialogs_ ? *dialogs_ : RealDialogs(); }

void ConverterWindow::closeEvent(QCloseEvent* event) {
  if (!session_.View().exit) {
    closing_ = true;
    session_.Exit();
    Update();
    closing_ = false;
  }
  event->setAccepted(session_.View().exit);
}

void ConverterWindow::AskForFileName(const FileRequest& request) {
  const bool open = request.kind == FileRequest::Kind::kOpen;
  CommonDialog& dialog = open ? *open_dialog : *save_dialog;
  // No effect of its own (ShowOpen and ShowSave give false for a cancel
  // either way); it is one of the settings the dialog backend is shown.
  dialog.CancelError = true;
  dialog.Flags = CommonDialog::kHideReadOnly |
                 (request.confirm_overwrite ? CommonDialog::kOverwritePrompt : 0);
  dialog.Filter = DialogFilter(request.filters);
  dialog.FilterIndex = request.filter_index;
  dialog.DialogTitle = QString::fromStdU16String(request.title);
  dialog.DefaultExt = QString::fromStdU16String(request.default_extension);
  dialog.InitDir = QStringOf(request.folder);
  dialog.FileName = QStringOf(request.file_name);
  if (!(open ? dialog.ShowOpen() : dialog.ShowSave())) {
    session_.CancelFileRequest();
    return;
  }
  if (open) {
    session_.OpenFile(PathOf(dialog.FileName));
  } else {
    session_.SaveFile(PathOf(dialog.FileName));
  }
}

}  // namespace md2conv
