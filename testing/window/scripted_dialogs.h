// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_WINDOW_SCRIPTED_DIALOGS_H_
#define MD2CONV_TESTING_WINDOW_SCRIPTED_DIALOGS_H_

#include <deque>
#include <optional>
#include <vector>

#include <QString>

#include "window/common_dialog.h"

namespace md2conv::testing {

// A stand-in for the file dialogs, the message boxes and the question "Save
// changes?" in tests: each dialog shown takes the next queued answer (a full
// path, or nothing for a cancel). A dialog with no answer queued is
// cancelled; a question with none is answered Discard, as the tests that
// load again over unsaved rows mean it, and a yes-or-no question ("... is
// not a number. Write it anyway?") with none is answered Yes, as the tests
// that type such a value mean it. It also keeps the settings each
// dialog was shown with, the messages and the questions asked, so tests can
// check them.
class ScriptedDialogs : public DialogBackend {
 public:
  struct Shown {
    bool save = false;
    bool cancel_error = false;
    int flags = 0;
    QString filter;
    int filter_index = 0;
    QString file_name;  // the name filled in
    QString init_dir;
    QString title;
  };

  void QueueOpen(std::optional<QString> name) { opens_.push_back(std::move(name)); }
  void QueueAnswer(SaveChangesAnswer answer) { answers_.push_back(answer); }

  void ShowMessage(QWidget* /*parent*/, const QString& text) override { messages_.push_back(text); }
  SaveChangesAnswer AskSaveChanges(QWidget* /*parent*/, const QString& question,
                                   const QString& detail) override {
    ++questions_;
    question_words_ = question + '\n' + detail;
    if (answers_.empty()) return SaveChangesAnswer::kDiscard;
    const SaveChangesAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void QueueYesNo(bool yes) { yes_no_answers_.push_back(yes); }
  bool AskYesNo(QWidget* /*parent*/, const QString& text) override {
    yes_no_questions_.push_back(text);
    if (yes_no_answers_.empty()) return true;
    const bool yes = yes_no_answers_.front();
    yes_no_answers_.pop_front();
    return yes;
  }
  // Every yes-or-no question asked so far, in order.
  const std::vector<QString>& yes_no_questions() const { return yes_no_questions_; }
  // Every message shown so far, in order.
  const std::vector<QString>& messages() const { return messages_; }
  // How often "Save changes?" was asked.
  int questions() const { return questions_; }
  // The words the last question was asked in: the question, a line break,
  // the detail.
  const QString& question_words() const { return question_words_; }
  void QueueSave(std::optional<QString> name) { saves_.push_back(std::move(name)); }

  std::optional<QString> ShowOpen(const CommonDialog& dialog) override {
    return Answer(dialog, false, opens_);
  }
  std::optional<QString> ShowSave(const CommonDialog& dialog) override {
    return Answer(dialog, true, saves_);
  }

  // Every dialog shown so far, in order.
  const std::vector<Shown>& shown() const { return shown_; }
  // Answers queued but not used yet.
  int pending() const { return static_cast<int>(opens_.size() + saves_.size()); }

 private:
  std::optional<QString> Answer(const CommonDialog& dialog, bool save,
                                std::deque<std::optional<QString>>& queue) {
    shown_.push_back({save, dialog.CancelError, dialog.Flags, dialog.Filter, dialog.FilterIndex,
                      dialog.FileName, dialog.InitDir, dialog.DialogTitle});
    if (queue.empty()) return std::nullopt;
    const bool cancel = !queue.front().has_value();
    const QString name = queue.front().value_or(QString());
    queue.pop_front();
    if (cancel) return std::nullopt;
    return name;
  }

  std::deque<std::optional<QString>> opens_;
  std::deque<std::optional<QString>> saves_;
  std::vector<Shown> shown_;
  std::deque<SaveChangesAnswer> answers_;
  std::vector<QString> messages_;
  int questions_ = 0;
  QString question_words_;
  std::deque<bool> yes_no_answers_;
  std::vector<QString> yes_no_questions_;
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_SCRIPTED_DIALOGS_H_
