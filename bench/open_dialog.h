#ifndef MD2CONV_BENCH_OPEN_DIALOG_H_
#define MD2CONV_BENCH_OPEN_DIALOG_H_

#include <optional>
#include <utility>

#include <QString>

#include "window/common_dialog.h"

namespace md2conv::bench {

// A stand-in for the file dialogs: every open dialog gives the same file,
// every save dialog is cancelled.
class OpenDialogGiving : public DialogBackend {
 public:
  explicit OpenDialogGiving(QString file) : file_(std::move(file)) {}
  std::optional<QString> ShowOpen(const CommonDialog&) override { return file_; }
  std::optional<QString> ShowSave(const CommonDialog&) override { return std::nullopt; }

 private:
  QString file_;
};

}  // namespace md2conv::bench

#endif  // MD2CONV_BENCH_OPEN_DIALOG_H_
