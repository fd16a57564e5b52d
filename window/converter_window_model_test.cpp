// SPDX-License-Identifier: GPL-3.0-or-later
// A model-based test of the window: thousands of random sequences of user
// actions on ConverterWindow, each of a few dozen steps, with what must always hold
// checked after every step.
//
// The actions: a click on any visible, enabled button (Exit aside, which ends
// the program), a choice of "Show", a row selected with the pointer or moved
// to with the keyboard, a value typed into Text3, and for every dialog the
// step may show, a scripted answer: a good file, a file whose conversion
// stops, a name that does not exist, a folder, cancel; a new file, a target
// that cannot be written (a folder, a folder that does not exist), cancel.
//
// What must always hold:
// - the widgets show exactly what the session's view says;
// - exactly one of Command6 (Reduce) and Command7 (Expand) is visible;
// - List1 and List2 show the MD2 and the MD rows, row for row;
// - a Load that read a file holds its lines as the MD2 rows; nothing else
//   changes the MD2 rows, and only Load, Convert and Edit change the MD rows
//   (an Edit changes one row at most and never their number);
// - after a conversion ran, the MD rows are what ConvertMd2ToMd gives for the
//   MD2 rows (all of the table when it reached its end, else the rows built
//   before it stopped);
// - every file saved reads back as the MD rows at the time of the save, and
//   still does at the end of the sequence;
// - the input files are never changed, nothing is written where it cannot
//   be, and no other file (a temporary one) is left in the folder.
//
// Every sequence has a seed of its own (the first seed plus its number), so a
// failure names the seed and the steps that led to it and can be replayed.
// MD2CONV_MODEL_SEQUENCES sets how many sequences run (to run more by hand),
// MD2CONV_MODEL_FIRST_SEED where they start.

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "documents/conversion.h"
#include "documents/number_text.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "testing/test_support.h"
#include "testing/window/scripted_dialogs.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"
#include "window/list_box.h"

using md2conv::ConverterWindow;
using md2conv::ListIndex;
using md2conv::RowList;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::PutFile;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultSequences = 2500;
constexpr int kStepsPerSequence = 36;

int EnvironmentNumber(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok ? value : fallback;
}

QString PathString(const fs::path& path) { return QString::fromStdString(path.string()); }

// The answers a step may give to its dialogs.
enum class OpenAnswer { kGood, kStops, kMissing, kFolder, kCancel };
enum class SaveAnswer { kNewFile, kFolder, kNoSuchFolder, kCancel };

// One sequence on one fresh window, with its files in `folder`.
class Sequence {
 public:
  Sequence(std::uint32_t seed, const fs::path& folder)
      : seed_(seed), random_(seed), folder_(folder) {
    form_.show();  // the window is in its start-up state once made
    // Nothing is painted: what the window draws is for the layout test, and
    // painting would take nine tenths of each step. Every other event still
    // runs through the event loop between two steps.
    form_.setUpdatesEnabled(false);
  }

  // Runs the steps; gives the first broken rule, or nothing.
  std::optional<QString> Run(int steps, std::map<QString, int>& counts) {
    for (int step = 0; step < steps; ++step) {
      const QString action = Step();
      log_ << action;
      ++counts[action.section(' ', 0, 0)];
      QCoreApplication::processEvents();  // as the event loop would between two actions
      if (const std::optional<QString> broken = Check()) return Failure(*broken);
    }
    if (const std::optional<QString> broken = CheckFilesAtTheEnd()) return Failure(*broken);
    return std::nullopt;
  }

 private:
  int Random(int bound) { return static_cast<int>(random_() % static_cast<unsigned>(bound)); }

  bool Usable(const QWidget* control) const { return control->isVisible() && control->isEnabled(); }

  // One random action among those the window offers now; gives its
  // description for the log.
  QString Step() {
    ran_conversion_ = false;
    read_file_.reset();
    clicked_ = nullptr;
    saved_to_.reset();
    md2_before_ = form_.Md2Rows();
    md_before_ = form_.MdRows();
    // A fresh stand-in each step: it answers this step's dialogs only.
    dialogs_ = std::make_unique<ScriptedDialogs>();
    form_.SetDialogBackend(dialogs_.get());
    open_answer_ = static_cast<OpenAnswer>(Random(5));
    save_answer_ = static_cast<SaveAnswer>(Random(4));
    dialogs_->QueueOpen(OpenName(open_answer_));
    dialogs_->QueueSave(SaveName(save_answer_));

    std::vector<std::function<QString()>> actions;
    for (QPushButton* button :
         {form_.load_button, form_.convert_button, form_.save_button, form_.edit_button,
          form_.edit_button, form_.reduce_button, form_.expand_button}) {
      if (Usable(button)) actions.push_back([this, button] { return Click(button); });
    }
    for (QRadioButton* option :
         {form_.show_md_option, form_.show_md2_option, form_.show_both_option}) {
      if (Usable(option)) actions.push_back([this, option] { return Choose(option); });
    }
    for (md2conv::ListBox* list : {form_.md2_list, form_.md_list}) {
      if (!Usable(list)) continue;
      if (list->model()->rowCount() > 0) {
        actions.push_back([this, list] { return SelectWithThePointer(list); });
        if (list == form_.md_list) {
          actions.push_back([this, list] { return SelectWithThePointer(list); });
        }
      }
      actions.push_back([this, list] { return MoveWithTheKeyboard(list); });
    }
    // Editing takes a selected MD row, a value and Edit in turn, so these
    // actions come twice as often as the others.
    if (Usable(form_.value_box)) {
      actions.push_back([this] { return TypeAValue(); });
      actions.push_back([this] { return TypeAValue(); });
    }
    return actions[Random(static_cast<int>(actions.size()))]();
  }

  QString Click(QPushButton* button) {
    const bool reduced = form_.expand_button->isVisible();
    clicked_ = button;
    QTest::mouseClick(button, Qt::LeftButton);
    const bool read_a_file =
        open_answer_ == OpenAnswer::kGood || open_answer_ == OpenAnswer::kStops;
    if (button == form_.load_button && read_a_file) {
      read_file_ = open_answer_ == OpenAnswer::kGood ? "good.md2" : "stops.md2";
    }
    ran_conversion_ =
        button == form_.convert_button || (button == form_.load_button && reduced && read_a_file);
    NoteSave();
    return "click " + button->objectName() + DialogsShown();
  }

  QString Choose(QRadioButton* option) {
    QTest::mouseClick(option, Qt::LeftButton);
    return "choose " + option->objectName();
  }

  QString SelectWithThePointer(md2conv::ListBox* list) {
    const int row = Random(list->model()->rowCount());
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return "select " + list->objectName() + " row " + QString::number(row);
  }

  QString MoveWithTheKeyboard(md2conv::ListBox* list) {
    static constexpr Qt::Key kKeys[] = {Qt::Key_Down, Qt::Key_Up,       Qt::Key_Home,
                                        Qt::Key_End,  Qt::Key_PageDown, Qt::Key_Space};
    const Qt::Key key = kKeys[Random(std::size(kKeys))];
    list->setFocus();
    QTest::keyClick(list, key);
    return "key " + list->objectName() + " " + QKeySequence(key).toString();
  }

  QString TypeAValue() {
    static const char* const kValues[] = {"7", "196", "12345", "123456", " 12", "abc", "", "0"};
    const QString value = kValues[Random(std::size(kValues))];
    form_.value_box->setFocus();
    form_.value_box->selectAll();
    QTest::keyClick(form_.value_box, Qt::Key_Backspace);
    QTest::keyClicks(form_.value_box, value);
    return "type \"" + value + "\"";
  }

  std::optional<QString> OpenName(OpenAnswer answer) const {
    switch (answer) {
      case OpenAnswer::kGood:
        return PathString(folder_ / "good.md2");
      case OpenAnswer::kStops:
        return PathString(folder_ / "stops.md2");
      case OpenAnswer::kMissing:
        return PathString(folder_ / "missing.md2");
      case OpenAnswer::kFolder:
        return PathString(folder_ / "a folder");
      case OpenAnswer::kCancel:
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::optional<QString> SaveName(SaveAnswer answer) {
    switch (answer) {
      case SaveAnswer::kNewFile:
        next_save_ = folder_ / ("saved " + std::to_string(saves_.size()) + ".md");
        return PathString(next_save_);
      case SaveAnswer::kFolder:
        return PathString(folder_ / "a folder");
      case SaveAnswer::kNoSuchFolder:
        return PathString(folder_ / "no such folder" / "x.md");
      case SaveAnswer::kCancel:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // Remembers what a save dialog of this step was answered with a new file.
  void NoteSave() {
    const bool save_shown = std::any_of(dialogs_->shown().begin(), dialogs_->shown().end(),
                                        [](const ScriptedDialogs::Shown& s) { return s.save; });
    if (save_shown && save_answer_ == SaveAnswer::kNewFile) saved_to_ = next_save_;
  }

  QString DialogsShown() const {
    static const char* const kOpenAnswers[] = {"good", "stops", "missing", "folder", "cancel"};
    static const char* const kSaveAnswers[] = {"new file", "folder", "no such folder", "cancel"};
    QString text;
    for (const ScriptedDialogs::Shown& shown : dialogs_->shown()) {
      text += shown.save ? QString(", save: ") + kSaveAnswers[static_cast<int>(save_answer_)]
                         : QString(", open: ") + kOpenAnswers[static_cast<int>(open_answer_)];
    }
    return text;
  }

  static std::optional<QString> ShowsRowForRow(const md2conv::ListBox* list, const RowList& rows) {
    const QAbstractItemModel* model = list->model();
    if (model->rowCount() != rows.Count()) {
      return list->objectName() + " shows " + QString::number(model->rowCount()) + " rows of " +
             QString::number(rows.Count());
    }
    for (int p = 0; p < rows.Count(); ++p) {
      const std::u16string_view row = *rows.RowAt(p);
      const QString shown = model->data(model->index(p, 0)).toString();
      if (shown != QString::fromUtf16(row.data(), static_cast<qsizetype>(row.size()))) {
        return list->objectName() + " row " + QString::number(p) + " shows \"" + shown + "\"";
      }
    }
    // The list scrolls exactly far enough to show its last row.
    const int reach = std::max(0, rows.Count() - list->RowsInSight());
    if (list->isVisible() && list->verticalScrollBar()->maximum() != reach) {
      return list->objectName() + " scrolls to row " +
             QString::number(list->verticalScrollBar()->maximum()) + " of " +
             QString::number(reach);
    }
    const int selected = ListIndex(list);
    if (selected < -1 || selected >= rows.Count()) {
      return list->objectName() + " selects row " + QString::number(selected);
    }
    return std::nullopt;
  }

  std::optional<QString> Check() {
    if (auto broken = md2conv::testing::DiffersFromTheView(form_)) return broken;
    if (form_.reduce_button->isVisible() == form_.expand_button->isVisible()) {
      return QString("Command6 and Command7 are both ") +
             (form_.reduce_button->isVisible() ? "visible" : "hidden");
    }
    if (auto broken = ShowsRowForRow(form_.md2_list, form_.Md2Rows())) return broken;
    if (auto broken = ShowsRowForRow(form_.md_list, form_.MdRows())) return broken;

    const bool load = clicked_ == form_.load_button;
    if (read_file_) {
      RowList lines;
      // An input the reader refuses part-way still gives the lines the
      // window must show; the refusal itself is checked by its status.
      static_cast<void>(md2conv::ParseTextRows(Inputs().at(*read_file_), lines));
      if (!(form_.Md2Rows() == lines)) {
        return "the MD2 rows are not the lines of " + QString::fromStdString(*read_file_);
      }
    } else if (!load && !(form_.Md2Rows() == md2_before_)) {
      return "the MD2 rows changed";
    }
    if (clicked_ == form_.edit_button) {
      int changed = 0;
      for (int p = 0; p < md_before_.Count() && p < form_.MdRows().Count(); ++p) {
        changed += *md_before_.RowAt(p) != *form_.MdRows().RowAt(p);
      }
      if (form_.MdRows().Count() != md_before_.Count() || changed > 1) {
        return "Edit changed " + QString::number(changed) + " rows or their number";
      }
      edits += changed;
    } else if (!load && clicked_ != form_.convert_button && !(form_.MdRows() == md_before_)) {
      return "the MD rows changed";
    }

    if (ran_conversion_) {
      RowList expected;
      const md2conv::Status converted =
          md2conv::ConvertMd2ToMd(form_.Md2Rows(), expected, md2conv::SystemDecimalSeparator());
      if (!(form_.MdRows() == expected)) {
        return QString("after a conversion that ") +
               (converted.ok() ? "reached its end" : "stopped") + " the MD rows are not " +
               "what ConvertMd2ToMd gives";
      }
      ++(converted.ok() ? complete_conversions : stopped_conversions);
    }

    if (saved_to_) {
      if (!fs::exists(*saved_to_)) return "nothing was saved to " + PathString(*saved_to_);
      const std::string bytes = FileBytes(*saved_to_);
      RowList back;
      if (!md2conv::ParseTextRows(bytes, back).ok() || !(back == form_.MdRows())) {
        return PathString(*saved_to_) + " does not read back as the MD rows";
      }
      saves_.emplace(*saved_to_, bytes);
    } else if (fs::exists(next_save_) && !saves_.count(next_save_)) {
      return PathString(next_save_) + " was written without a save";
    }
    return std::nullopt;
  }

  std::optional<QString> CheckFilesAtTheEnd() const {
    for (const auto& [path, bytes] : saves_) {
      if (FileBytes(path) != bytes) return PathString(path) + " changed after it was saved";
    }
    for (const auto& [name, bytes] : Inputs()) {
      if (FileBytes(folder_ / name) != bytes) return QString::fromStdString(name) + " changed";
    }
    std::set<fs::path> expected = {folder_ / "a folder"};
    for (const auto& [name, bytes] : Inputs()) expected.insert(folder_ / name);
    for (const auto& [path, bytes] : saves_) expected.insert(path);
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (!expected.count(entry.path())) return "left behind: " + PathString(entry.path());
    }
    if (!fs::is_empty(folder_ / "a folder")) return "something was written into a folder";
    return std::nullopt;
  }

  QString Failure(const QString& broken) const {
    return "seed " + QString::number(seed_) + ", after step " + QString::number(log_.size()) +
           ": " + broken + "\nsteps: " + log_.join(" | ");
  }

 public:
  // The input files every sequence's folder holds.
  static const std::map<std::string, std::string>& Inputs() {
    static const std::map<std::string, std::string> inputs = [] {
      const std::string good = FileBytes(Fixture("track.md2"));
      // Line 6 starts with letters: the conversion stops at MD position 5.
      std::string stops = good;
      std::size_t line6 = 0;
      for (int i = 0; i < 5; ++i) line6 = stops.find("\r\n", line6) + 2;
      stops.replace(line6, 2, "ab");
      return std::map<std::string, std::string>{{"good.md2", good}, {"stops.md2", stops}};
    }();
    return inputs;
  }

  int edits = 0;  // rows an Edit changed
  int complete_conversions = 0;
  int stopped_conversions = 0;
  int saves() const { return static_cast<int>(saves_.size()); }

 private:
  std::uint32_t seed_;
  std::mt19937 random_;
  fs::path folder_;
  ConverterWindow form_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  OpenAnswer open_answer_ = OpenAnswer::kCancel;
  SaveAnswer save_answer_ = SaveAnswer::kCancel;
  fs::path next_save_;
  std::optional<fs::path> saved_to_;
  std::map<fs::path, std::string> saves_;
  bool ran_conversion_ = false;
  std::optional<std::string> read_file_;  // the input a Load of this step read
  const QPushButton* clicked_ = nullptr;
  RowList md2_before_;
  RowList md_before_;
  QStringList log_;
};

}  // namespace

class ConverterWindowModelTest : public QObject {
  Q_OBJECT

 private slots:
  void RandomSequencesKeepTheInvariants();
};

void ConverterWindowModelTest::RandomSequencesKeepTheInvariants() {
  const int sequences = EnvironmentNumber("MD2CONV_MODEL_SEQUENCES", kDefaultSequences);
  const int first_seed = EnvironmentNumber("MD2CONV_MODEL_FIRST_SEED", 1);
  std::map<QString, int> counts;
  int complete = 0;
  int stopped = 0;
  int saves = 0;
  int edits = 0;
  for (int i = 0; i < sequences; ++i) {
    const TempFolder temporary;
    const fs::path& folder = temporary.path();
    for (const auto& [name, bytes] : Sequence::Inputs()) PutFile(folder / name, bytes);
    fs::create_directory(folder / "a folder");

    Sequence sequence(static_cast<std::uint32_t>(first_seed + i), folder);
    if (const std::optional<QString> failure = sequence.Run(kStepsPerSequence, counts)) {
      QFAIL(qPrintable(*failure));
    }
    complete += sequence.complete_conversions;
    stopped += sequence.stopped_conversions;
    saves += sequence.saves();
    edits += sequence.edits;
  }
  QString summary = QString("%1 sequences of %2 steps (seeds %3 to %4):")
                        .arg(sequences)
                        .arg(kStepsPerSequence)
                        .arg(first_seed)
                        .arg(first_seed + sequences - 1);
  for (const auto& [action, count] : counts) summary += " " + action + " " + QString::number(count);
  summary += QString("; conversions complete %1, stopped %2; rows edited %3; files saved %4")
                 .arg(complete)
                 .arg(stopped)
                 .arg(edits)
                 .arg(saves);
  qInfo().noquote() << summary;
}

QTEST_MAIN(ConverterWindowModelTest)
#include "converter_window_model_test.moc"
