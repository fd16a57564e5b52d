// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_STATUS_H_
#define MD2CONV_DOCUMENTS_STATUS_H_

#include <string>
#include <utility>

namespace md2conv {

// The result of an operation that can fail: either OK, or a reason a person
// can read. A failure may also name the file and the 1-based line it is about.
// Callers that only need "did it work?" test ok(); the command line tool
// prints ToString(). A result is never dropped unseen: a caller that has no
// use for it says so (static_cast<void>) with the reason beside it.
class [[nodiscard]] Status {
 public:
  Status() = default;  // OK

  static Status Ok() { return Status(); }
  static Status Error(std::string reason, int line = 0) {
    Status s;
    s.failed_ = true;
    s.reason_ = std::move(reason);
    s.line_ = line;
    return s;
  }

  bool ok() const { return !failed_; }

  // What went wrong, without file or line ("\"ab\" is not a number ...").
  const std::string& reason() const { return reason_; }
  // The 1-based line of the file the failure is about, or 0 when none applies.
  int line() const { return line_; }
  // The file the failure is about, as given by the caller; empty when unknown.
  const std::string& file() const { return file_; }

  // Gives a copy that names `file`, unless a file is named already.
  Status WithFile(std::string file) const {
    Status s = *this;
    if (s.failed_ && s.file_.empty()) s.file_ = std::move(file);
    return s;
  }

  // "FILE:LINE: REASON", "FILE: REASON", "LINE: REASON" or "REASON"; "OK" when ok.
  std::string ToString() const {
    if (ok()) return "OK";
    std::string out = file_;
    if (line_ > 0) {
      if (!out.empty()) out += ':';
      out += std::to_string(line_);
    }
    if (!out.empty()) out += ": ";
    return out + reason_;
  }

 private:
  bool failed_ = false;
  int line_ = 0;
  std::string file_;
  std::string reason_;
};

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_STATUS_H_
