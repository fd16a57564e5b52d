// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_BENCH_OPEN_DIALOG_H_
#define MD2CONV_BENCH_OPEN_DIALOG_H_

#include <optional>
#include <stdexcept>
#include <utility>

#include <QString>

#include "window/common_dialog.h"

namespace md2conv::bench {

// A stand-in for the window's dialogs, none of which may wait for a user:
// every open dialog gives the same file, every save dialog is cancelled, the
// converted rows of one run are dropped for the next Load, and a failure
// ends the benchmark with its text.
class OpenDialogGiving : public DialogBackend {
 public:
  explicit OpenDialogGiving(QString file) : file_(std::move(file)) {}
  std::optional<QString> ShowOpen(const CommonDialog&) override { return file_; }
  std::optional<QString> ShowSave(const CommonDialog&) override { return std::nullopt; }
  SaveChangesAnswer AskSaveChanges(QWidget*, const QString&, const QString&) override {
    return SaveChangesAnswer::kDiscard;
  }
  void ShowMessage(QWidget*, const QString& text) override {
    throw std::runtime_error(text.toStdString());
  }

 private:
  QString file_;
};

}  // namespace md2conv::bench

#endif  // MD2CONV_BENCH_OPEN_DIALOG_H_
