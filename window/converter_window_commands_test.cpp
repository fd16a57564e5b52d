// SPDX-License-Identifier: GPL-3.0-or-later
// Load, Convert, Save and Exit, in both views, with the file dialogs scripted
// (and once with Qt's real file dialogs).

#include <algorithm>
#include <functional>
#include <string>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "documents/code_page.h"
#include "documents/file_io.h"
#include "documents/number_text.h"
#include "testing/test_support.h"
#include "testing/window/converter_window_test_access.h"
#include "testing/window/scripted_window.h"
#include "testing/window/window_test_support.h"
#include "window/common_dialog.h"
#include "window/converter_window.h"
#include "window/list_box.h"
#include "window/twips.h"

using md2conv::ConverterWindow;
using md2conv::RectOfTwips;
using md2conv::RowList;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::PutFile;
using md2conv::testing::Q;
using md2conv::testing::RowsOfFile;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::ScriptedWindow;
using md2conv::testing::Snapshot;
using md2conv::testing::TempFolder;

using md2conv::Control;
using md2conv::testing::ConverterWindowTestAccess;

namespace {

// Load opens a Gp3 1.13 file too, for editing; the MD2 files come first.
const QString kOpenFilter = "Gp3 2k Magicdata(*.md2)|*.md2|Gp3 1.13 Magicdata(*.md)|*.md|";
const QString kSaveFilter = "Gp3 1.13 Magicdata(*.md)|*.md|";

// The status labels that are shown, and which of the controls that the
// commands enable and disable are enabled.
QStringList StatusShown(const ConverterWindow& form) {
  QStringList shown;
  for (const QLabel* label : {form.done_label, form.loaded_label, form.saved_label}) {
    if (!label->isHidden()) shown << label->objectName();
  }
  return shown;
}

// A message or a path with "/" for every separator: Qt gives paths with "/"
// also on Windows.
QString Slashed(const QString& text) { return QString(text).replace(u'\\', u'/'); }
QString Slashed(const std::filesystem::path& path) {
  return Slashed(QString::fromStdString(md2conv::PathText(path)));
}

QStringList StepsEnabled(const ConverterWindow& form) {
  QStringList enabled;
  for (const QWidget* control :
       QList<QWidget*>{form.convert_button, form.save_button, form.edit_button, form.edit_label,
                       form.value_box, form.description_box}) {
    if (control->isEnabled()) enabled << control->objectName();
  }
  enabled.sort();
  return enabled;
}

// track.md2 with its "rw" field spoilt: the conversion stops at MD row 3.
std::string SpoiltMd2() {
  std::string bytes = FileBytes(Fixture("track.md2"));
  const std::string good = "\r\n3       ; rw";
  bytes.replace(bytes.find(good), good.size(), "\r\nab      ; rw");
  return bytes;
}

// Makes `folder` the working folder until the end of the scope.
class WorkingFolder {
 public:
  explicit WorkingFolder(const QString& folder) : before_(QDir::currentPath()) {
    QDir::setCurrent(folder);
  }
  ~WorkingFolder() { QDir::setCurrent(before_); }

 private:
  QString before_;
};

}  // namespace

class ConverterWindowCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // First, before any dialog has read the user's settings of Qt.
  void FileDialogsKeepNothing();
  void DialogSettings();
  void DialogsStartBesideTheFiles();
  void QtNameFilters_data();
  void QtNameFilters();
  void LoadInTheExpandedView_data();
  void LoadInTheExpandedView();
  void ConvertInTheExpandedView();
  void ConvertUsesTheSystemDecimalSeparator();
  void SaveInTheExpandedView();
  void OneClickInTheReducedView();
  void FailedLoadChangesNothing_data();
  void FailedLoadChangesNothing();
  void FailedLoadKeepsConvertedRowsForSaving();
  void ConversionThatStopsInTheExpandedView();
  void ConversionThatStopsInTheReducedViewIsNotSaved();
  void NoStatusOfAnEarlierFileAfterALoad_data();
  void NoStatusOfAnEarlierFileAfterALoad();
  void OpenFileRunsLoadAsTheOpenDialogWould();
  void DroppedFiles_data();
  void DroppedFiles();
  void CancelledSaveInTheReducedView();
  void SaveThatCannotWriteChangesNothing();
  void SaveReplacesAFileAndAddsNoExtension();
  void ExitEndsAtOnce();
  void UnsavedWorkAsksFirst_data();
  void UnsavedWorkAsksFirst();
  void FailuresSayWhy();
  void SaveRefusesTheLoadedFile();
  void RealFileDialogs();
  void RealSaveDialogTypedName_data();
  void RealSaveDialogTypedName();
  void RealDialogsStartBesideTheFiles();
};

void ConverterWindowCommandsTest::DialogSettings() {
  TempFolder folder;
  ScriptedWindow window;
  window.dialogs.QueueSave(Q(folder / "track.md"));
  window.Load(Fixture("track.md2"));
  const std::vector<ScriptedDialogs::Shown>& shown = window.dialogs.shown();
  QCOMPARE(shown.size(), size_t{2});
  QCOMPARE(shown[0].save, false);
  QCOMPARE(shown[0].cancel_error, true);
  QCOMPARE(shown[0].flags, 4);
  QCOMPARE(shown[0].filter, kOpenFilter);
  QCOMPARE(shown[0].filter_index, 0);
  QCOMPARE(shown[1].save, true);
  QCOMPARE(shown[1].cancel_error, true);
  // The save dialog asks before it replaces a file.
  QCOMPARE(shown[1].flags, 4 | md2conv::CommonDialog::kOverwritePrompt);
  QCOMPARE(shown[1].filter, kSaveFilter);
  QCOMPARE(shown[1].filter_index, 1);
  QCOMPARE(shown[0].title, QString("Load MD2 file"));
  QCOMPARE(shown[1].title, QString("Save MD file"));
  QCOMPARE(window.form.open_dialog->FileName, Q(Fixture("track.md2")));
  QCOMPARE(window.form.save_dialog->FileName, Q(folder / "track.md"));
}

void ConverterWindowCommandsTest::DialogsStartBesideTheFiles() {
  TempFolder folder;
  std::filesystem::create_directory(folder / "gp3 2000");
  std::filesystem::create_directory(folder / "other");
  std::filesystem::copy_file(Fixture("track.md2"), folder / "gp3 2000" / "my.track.md2");
  const QString md2_folder = Q(folder / "gp3 2000");
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();

  window.Load(folder / "gp3 2000" / "my.track.md2");
  form.convert_button->click();
  // A name that cannot be read: the next open dialog starts in its folder,
  // but the rows, and so the save dialog's name, are still those of
  // my.track.md2.
  window.Load(folder / "other" / "missing.md2");
  window.dialogs.QueueSave(std::nullopt);
  form.save_button->click();
  window.dialogs.QueueOpen(std::nullopt);
  form.load_button->click();

  struct Start {
    bool save;
    QString init_dir;  // empty: the working folder
    QString file_name;
  };
  const std::vector<Start> expected = {
      {false, "", ""},
      {false, md2_folder, ""},
      {true, md2_folder, "my.track.md"},
      {false, Q(folder / "other"), ""},
  };
  const std::vector<ScriptedDialogs::Shown>& shown = window.dialogs.shown();
  QCOMPARE(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    QCOMPARE(shown[i].save, expected[i].save);
    QCOMPARE(shown[i].init_dir, expected[i].init_dir);
    QCOMPARE(shown[i].file_name, expected[i].file_name);
  }
}

void ConverterWindowCommandsTest::QtNameFilters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("open") << kOpenFilter
                        << QStringList{"Gp3 2k Magicdata(*.md2)", "Gp3 1.13 Magicdata(*.md)"};
  QTest::newRow("save") << kSaveFilter << QStringList{"Gp3 1.13 Magicdata(*.md)"};
  QTest::newRow("patterns added") << "Text files|*.txt" << QStringList{"Text files(*.txt)"};
  QTest::newRow("two entries, two patterns")
      << "Magic|*.md;*.md2|All|*.*|" << QStringList{"Magic(*.md *.md2)", "All(*.*)"};
  QTest::newRow("empty") << "" << QStringList{};
}

void ConverterWindowCommandsTest::QtNameFilters() {
  QFETCH(QString, filter);
  QFETCH(QStringList, entries);
  QCOMPARE(md2conv::QtNameFilters(filter), entries);
}

void ConverterWindowCommandsTest::LoadInTheExpandedView_data() {
  QTest::addColumn<QString>("show");
  QTest::newRow("Gp3 1.13 before") << "Option1";
  QTest::newRow("Gp3 2000 before") << "Option2";
  QTest::newRow("Both before") << "Option3";
}

void ConverterWindowCommandsTest::LoadInTheExpandedView() {
  QFETCH(QString, show);
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  // A whole run first, so that Load has something to clear and reset.
  window.Load(Fixture("track.md2"));
  form.convert_button->click();
  form.findChild<QRadioButton*>(show)->click();
  for (const Control box : {Control::kMd2RowNumberBox, Control::kMdRowNumberBox, Control::kValueBox,
                            Control::kDescriptionBox}) {
    ConverterWindowTestAccess::SetText(form, box, "7");
  }

  window.Load(Fixture("track.md2"));

  QCOMPARE(form.Md2Rows(), RowsOfFile(Fixture("track.md2")));
  QCOMPARE(form.MdRows().Count(), 0);
  QCOMPARE(form.md2_list->model()->rowCount(), 140);
  QCOMPARE(form.md_list->model()->rowCount(), 0);
  QVERIFY(form.show_md2_option->isChecked());
  QVERIFY(!form.md2_list->isHidden());
  QVERIFY(form.md_list->isHidden());
  QCOMPARE(form.md2_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  QCOMPARE(form.md_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  QCOMPARE(StatusShown(form), QStringList{"Label4"});
  QCOMPARE(StepsEnabled(form), QStringList{"Command2"});
  for (QLineEdit* box :
       {form.md2_row_number_box, form.md_row_number_box, form.value_box, form.description_box}) {
    QCOMPARE(box->text(), QString());
  }
}

void ConverterWindowCommandsTest::ConvertInTheExpandedView() {
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.show_both_option->click();

  form.convert_button->click();

  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  QCOMPARE(form.md_list->model()->rowCount(), 101);
  QVERIFY(form.show_md_option->isChecked());
  QVERIFY(form.md2_list->isHidden());
  QVERIFY(!form.md_list->isHidden());
  QCOMPARE(form.md2_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  QCOMPARE(form.md_list->geometry(), RectOfTwips(120, 120, 7695, 8025));
  QCOMPARE(StatusShown(form), QStringList{"Label3"});
  QCOMPARE(StepsEnabled(form), (QStringList{"Command3", "Command5", "Label7", "Text3", "Text4"}));
  QVERIFY(window.dialogs.shown().size() == 1);  // Convert asks nothing
}

// Convert reads and writes a fraction with the user's decimal separator, as
// md2conv-cli does when none is given.
void ConverterWindowCommandsTest::ConvertUsesTheSystemDecimalSeparator() {
  const std::string separator =
      md2conv::ToUtf8(std::u16string(1, md2conv::SystemDecimalSeparator()));
  std::string md2 = FileBytes(Fixture("track.md2"));
  const std::string rw = "\r\n3       ; rw";
  md2.replace(md2.find(rw), rw.size(), "\r\n" + separator + "5      ; rw");
  TempFolder folder;
  PutFile(folder / "fraction.md2", md2);
  ScriptedWindow window;
  window.Expand();
  window.Load(folder / "fraction.md2");

  window.form.convert_button->click();

  QCOMPARE(StatusShown(window.form), QStringList{"Label3"});
  QCOMPARE(QString::fromStdString(md2conv::ToUtf8(*window.form.MdRows().RowAt(3))),
           QString::fromStdString("151" + separator + "5       ; rw"));
}

void ConverterWindowCommandsTest::SaveInTheExpandedView() {
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.convert_button->click();
  form.value_box->setText("abc");
  ConverterWindowTestAccess::SetText(form, Control::kDescriptionBox, "fw");
  window.dialogs.QueueSave(Q(folder / "out.md"));

  form.save_button->click();

  QCOMPARE(FileBytes(folder / "out.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});
  // Editing goes on after a Save; Save waits for the next change.
  QCOMPARE(StepsEnabled(form), (QStringList{"Command5", "Label7", "Text3", "Text4"}));
  // The lists and the choice stay as Convert left them.
  QVERIFY(form.show_md_option->isChecked());
  QCOMPARE(form.MdRows().Count(), 101);
}

void ConverterWindowCommandsTest::OneClickInTheReducedView() {
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.dialogs.QueueSave(Q(folder / "track.md"));

  window.Load(Fixture("track.md2"));

  QCOMPARE(FileBytes(folder / "track.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});
  QCOMPARE(StepsEnabled(form), (QStringList{"Command5", "Label7", "Text3", "Text4"}));
  QCOMPARE(form.Md2Rows().Count(), 140);
  QCOMPARE(form.MdRows().Count(), 101);
  // Still the reduced view, with the Actions frame alone.
  QVERIFY(!form.expand_button->isHidden());
  QVERIFY(form.md2_list->isHidden() && form.md_list->isHidden() && form.convert_button->isHidden());
}

void ConverterWindowCommandsTest::FailedLoadChangesNothing_data() {
  QTest::addColumn<bool>("expanded");
  QTest::addColumn<QString>("answer");  // "cancel", or a name in the folder
  QTest::newRow("reduced, cancelled") << false << "cancel";
  QTest::newRow("reduced, no such file") << false << "missing.md2";
  QTest::newRow("reduced, a folder") << false << "folder.md2";
  QTest::newRow("reduced, more lines than a list holds") << false << "32768.md2";
  QTest::newRow("expanded, cancelled") << true << "cancel";
  QTest::newRow("expanded, no such file") << true << "missing.md2";
  QTest::newRow("expanded, a folder") << true << "folder.md2";
  QTest::newRow("expanded, more lines than a list holds") << true << "32768.md2";
}

void ConverterWindowCommandsTest::FailedLoadChangesNothing() {
  QFETCH(bool, expanded);
  QFETCH(QString, answer);
  TempFolder folder;
  std::filesystem::create_directory(folder / "folder.md2");
  // One line more than a row list holds: taking the first 32,767 would hand
  // the user a cut-off file as if it had loaded.
  std::string too_long;
  for (int line = 0; line <= RowList::kMaxRows; ++line) too_long += "1\r\n";
  PutFile(folder / "32768.md2", too_long);
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  // Rows that the failed Load must not throw away: converted, not saved.
  if (expanded) {
    window.Expand();
    window.Load(Fixture("track.md2"));
    form.convert_button->click();
  } else {
    window.dialogs.QueueSave(std::nullopt);
    window.Load(Fixture("track.md2"));
  }
  const QStringList before = Snapshot(form);
  const size_t dialogs_before = window.dialogs.shown().size();

  window.dialogs.QueueOpen(answer == "cancel" ? std::nullopt
                                              : std::optional(Q(folder / answer.toStdString())));
  form.load_button->click();

  QCOMPARE(Snapshot(form), before);
  // Only the open dialog was shown: no save dialog follows in either view.
  QCOMPARE(window.dialogs.shown().size(), dialogs_before + 1);
  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  QVERIFY(!std::filesystem::exists(folder / "missing.md2"));
}

void ConverterWindowCommandsTest::FailedLoadKeepsConvertedRowsForSaving() {
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.convert_button->click();

  window.Load(folder / "missing.md2");
  QCOMPARE(StatusShown(form), QStringList{"Label3"});
  QVERIFY(form.save_button->isEnabled());

  window.dialogs.QueueSave(Q(folder / "out.md"));
  form.save_button->click();
  QCOMPARE(FileBytes(folder / "out.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});
}

void ConverterWindowCommandsTest::ConversionThatStopsInTheExpandedView() {
  TempFolder folder;
  PutFile(folder / "spoilt.md2", SpoiltMd2());
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(folder / "spoilt.md2");

  form.convert_button->click();

  // The rows built before the bad field stay; no status step ran.
  QCOMPARE(form.MdRows().Count(), 3);
  QCOMPARE(form.md_list->model()->rowCount(), 3);
  QCOMPARE(StatusShown(form), QStringList{"Label4"});
  QCOMPARE(StepsEnabled(form), QStringList{"Command2"});
  QVERIFY(form.show_md2_option->isChecked());

  // Convert can run again; it starts from cleared MD rows.
  form.convert_button->click();
  QCOMPARE(form.MdRows().Count(), 3);
}

void ConverterWindowCommandsTest::ConversionThatStopsInTheReducedViewIsNotSaved() {
  TempFolder folder;
  PutFile(folder / "spoilt.md2", SpoiltMd2());
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.dialogs.QueueSave(Q(folder / "spoilt.md"));

  window.Load(folder / "spoilt.md2");

  QCOMPARE(window.dialogs.shown().size(), size_t{1});  // no save dialog
  QCOMPARE(window.dialogs.pending(), 1);
  QVERIFY(!std::filesystem::exists(folder / "spoilt.md"));
  QCOMPARE(StatusShown(form), QStringList{});
  QCOMPARE(form.Md2Rows().Count(), 140);
  QCOMPARE(form.MdRows().Count(), 3);
}

void ConverterWindowCommandsTest::NoStatusOfAnEarlierFileAfterALoad_data() {
  QTest::addColumn<QString>("before");  // "saved", or "loaded" in the expanded view
  QTest::addColumn<QString>("load");    // "stops", "save cancelled" or "unreadable"
  QTest::addColumn<QStringList>("status");
  QTest::newRow("saved, then a conversion that stops") << "saved"
                                                       << "stops" << QStringList{};
  QTest::newRow("saved, then a save cancelled") << "saved"
                                                << "save cancelled" << QStringList{};
  // A file that cannot be read changes nothing: the rows are still the
  // ones saved.
  QTest::newRow("saved, then a file that cannot be read") << "saved"
                                                          << "unreadable" << QStringList{"Label5"};
  // "Loaded!" is as true of the new file.
  QTest::newRow("loaded, then a conversion that stops") << "loaded"
                                                        << "stops" << QStringList{"Label4"};
  QTest::newRow("loaded, then a save cancelled") << "loaded"
                                                 << "save cancelled" << QStringList{};
}

// In the reduced view, as in the expanded one, a Load that read a new file
// leaves no "Saved!" or "Done!" of the file before.
void ConverterWindowCommandsTest::NoStatusOfAnEarlierFileAfterALoad() {
  QFETCH(QString, before);
  QFETCH(QString, load);
  QFETCH(QStringList, status);
  TempFolder folder;
  PutFile(folder / "spoilt.md2", SpoiltMd2());
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  if (before == "saved") {
    window.dialogs.QueueSave(Q(folder / "first.md"));
    window.Load(Fixture("track.md2"));
    QCOMPARE(StatusShown(form), QStringList{"Label5"});
  } else {
    window.Expand();
    window.Load(Fixture("track.md2"));
    form.reduce_button->click();
    QCOMPARE(StatusShown(form), QStringList{"Label4"});
  }

  if (load == "stops") {
    window.Load(folder / "spoilt.md2");
  } else if (load == "save cancelled") {
    window.dialogs.QueueSave(std::nullopt);
    window.Load(Fixture("track.md2"));
  } else {
    window.Load(folder / "missing.md2");
  }

  QCOMPARE(StatusShown(form), status);
  QCOMPARE(window.dialogs.pending(), 0);
}

void ConverterWindowCommandsTest::OpenFileRunsLoadAsTheOpenDialogWould() {
  TempFolder folder;
  std::filesystem::create_directory(folder / "gp3 2000");
  std::filesystem::copy_file(Fixture("track.md2"), folder / "gp3 2000" / "track.md2");
  const QString md2_folder = Q(folder / "gp3 2000");
  const WorkingFolder working(Q(folder.path()));
  ScriptedWindow window;
  ConverterWindow& form = window.form;

  // The reduced view: converted at once, and the save dialog follows with
  // the name the open dialog's file would give. A relative name is taken
  // from the working folder, as on a command line.
  window.dialogs.QueueSave(Q(folder / "gp3 2000" / "track.md"));
  form.OpenFile("gp3 2000/track.md2");
  QCOMPARE(form.open_dialog->FileName, md2_folder + "/track.md2");
  QCOMPARE(window.dialogs.shown().size(), size_t{1});
  QCOMPARE(window.dialogs.shown()[0].save, true);
  QCOMPARE(window.dialogs.shown()[0].init_dir, md2_folder);
  QCOMPARE(window.dialogs.shown()[0].file_name, QString("track.md"));
  QCOMPARE(FileBytes(folder / "gp3 2000" / "track.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});

  // The next open dialog starts where that file was.
  window.dialogs.QueueOpen(std::nullopt);
  form.load_button->click();
  QCOMPARE(window.dialogs.shown().back().init_dir, md2_folder);

  // The expanded view: loaded, and nothing is asked.
  window.Expand();
  form.OpenFile(Q(Fixture("track.md2")));
  QCOMPARE(window.dialogs.shown().size(), size_t{2});
  QCOMPARE(form.Md2Rows(), RowsOfFile(Fixture("track.md2")));
  QCOMPARE(StatusShown(form), QStringList{"Label4"});
  QCOMPARE(StepsEnabled(form), QStringList{"Command2"});

  // A file that cannot be read changes nothing, as from the dialog.
  const QStringList before = Snapshot(form);
  form.OpenFile(Q(folder / "missing.md2"));
  QCOMPARE(Snapshot(form), before);
}

void ConverterWindowCommandsTest::DroppedFiles_data() {
  QTest::addColumn<QString>("target");     // where it is dropped
  QTest::addColumn<QStringList>("files");  // names in the folder, or URLs
  QTest::addColumn<int>("actions");        // what the drag offers
  QTest::addColumn<bool>("loads");
  const int copy = Qt::CopyAction;
  const int any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QTest::newRow("an .md2 file on the window")
      << "ConverterWindow" << QStringList{"track.md2"} << copy << true;
  QTest::newRow("moved: taken as a copy")
      << "ConverterWindow" << QStringList{"track.md2"} << any << true;
  QTest::newRow("on the value box, which takes text")
      << "Text3" << QStringList{"track.md2"} << copy << true;
  QTest::newRow("named in capitals")
      << "ConverterWindow" << QStringList{"CAPS.MD2"} << copy << true;
  QTest::newRow("an .md file") << "ConverterWindow" << QStringList{"track.md"} << copy << false;
  QTest::newRow("two .md2 files") << "ConverterWindow" << QStringList{"track.md2", "CAPS.MD2"}
                                  << copy << false;
  QTest::newRow("not a local file")
      << "ConverterWindow" << QStringList{"https://example.org/track.md2"} << copy << false;
  QTest::newRow("only to be moved")
      << "ConverterWindow" << QStringList{"track.md2"} << int(Qt::MoveAction) << false;
}

void ConverterWindowCommandsTest::DroppedFiles() {
  QFETCH(QString, target);
  QFETCH(QStringList, files);
  QFETCH(int, actions);
  QFETCH(bool, loads);
  TempFolder folder;
  for (const char* name : {"track.md2", "CAPS.MD2", "track.md"}) {
    std::filesystem::copy_file(Fixture("track.md2"), folder / name);
  }
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.convert_button->click();  // Text3 enabled; the MD rows not saved yet
  const QStringList before = Snapshot(form);
  QWidget* on = target == "ConverterWindow" ? static_cast<QWidget*>(&form) : form.value_box;

  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) {
    urls << (file.contains(':') ? QUrl(file) : QUrl::fromLocalFile(Q(folder / file.toStdString())));
  }
  data.setUrls(urls);
  // File managers give the names as text too, which a text box takes.
  QStringList names;
  for (const QUrl& url : urls) names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
  data.setText(names.join(u'\n'));
  const QPoint middle = on->rect().center();
  const auto offered = static_cast<Qt::DropActions>(actions);
  QDragEnterEvent enter(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(on, &enter);
  QCOMPARE(enter.isAccepted(), loads);
  QDropEvent drop(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(on, &drop);
  QCOMPARE(drop.isAccepted(), loads);
  if (loads) QCOMPARE(drop.dropAction(), Qt::CopyAction);
  // The program the file came from is let go before Load runs.
  QCOMPARE(Snapshot(form), before);
  QCoreApplication::processEvents();

  if (!loads) {
    QCOMPARE(Snapshot(form), before);
    return;
  }
  QCOMPARE(form.open_dialog->FileName, Q(folder / files.front().toStdString()));
  QCOMPARE(form.MdRows().Count(), 0);  // loaded: Convert comes next
  QCOMPARE(StatusShown(form), QStringList{"Label4"});
  QCOMPARE(form.value_box->text(), QString());
  QCOMPARE(window.dialogs.shown().size(), size_t{1});  // no open dialog
  for (const char* name : {"track.md2", "CAPS.MD2"}) {
    QCOMPARE(FileBytes(folder / name), FileBytes(Fixture("track.md2")));
  }
}

void ConverterWindowCommandsTest::CancelledSaveInTheReducedView() {
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.dialogs.QueueSave(std::nullopt);

  window.Load(Fixture("track.md2"));

  QCOMPARE(window.dialogs.shown().size(), size_t{2});
  QCOMPARE(form.MdRows(), RowsOfFile(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{});
  // The rows can still be saved, there and after Expand.
  // The value box with the Edit button.
  QCOMPARE(StepsEnabled(form), (QStringList{"Command3", "Command5", "Label7", "Text3", "Text4"}));
  window.Expand();
  QVERIFY(form.save_button->isEnabled());
  TempFolder folder;
  window.dialogs.QueueSave(Q(folder / "later.md"));
  form.save_button->click();
  QCOMPARE(FileBytes(folder / "later.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});
}

void ConverterWindowCommandsTest::SaveThatCannotWriteChangesNothing() {
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));
  form.convert_button->click();
  const QStringList before = Snapshot(form);

  window.dialogs.QueueSave(Q(folder / "no folder" / "out.md"));
  form.save_button->click();
  QCOMPARE(Snapshot(form), before);

  window.dialogs.QueueSave(std::nullopt);
  form.save_button->click();
  QCOMPARE(Snapshot(form), before);
  QVERIFY(folder.Entries().empty());
}

void ConverterWindowCommandsTest::SaveReplacesAFileAndAddsNoExtension() {
  TempFolder folder;
  PutFile(folder / "out", "an older file that is longer than nothing\r\n");
  ScriptedWindow window;
  window.dialogs.QueueSave(Q(folder / "out"));
  window.Load(Fixture("track.md2"));
  QCOMPARE(FileBytes(folder / "out"), FileBytes(Fixture("track.md")));
  QCOMPARE(folder.Entries(), std::vector<std::string>{"out"});
}

void ConverterWindowCommandsTest::ExitEndsAtOnce() {
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.Expand();
  window.Load(Fixture("track.md2"));  // loaded, nothing converted: nothing unsaved
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  // Exit is clicked from inside the program's event loop, which must end.
  QTimer::singleShot(0, form.exit_button, &QPushButton::click);
  QTimer give_up;
  give_up.setSingleShot(true);
  connect(&give_up, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  give_up.start(10000);
  QCOMPARE(QCoreApplication::exec(), 0);

  QVERIFY(!form.isVisible());
  QCOMPARE(window.dialogs.shown().size(), size_t{1});  // no question, no save
  QCOMPARE(window.dialogs.questions(), 0);
  QVERIFY(folder.Entries().empty());
}

void ConverterWindowCommandsTest::UnsavedWorkAsksFirst_data() {
  QTest::addColumn<QString>("how");  // what drops the rows
  QTest::newRow("Exit") << "exit";
  QTest::newRow("closing the window") << "close";
  QTest::newRow("Load") << "load";
  QTest::newRow("a file named or dropped") << "open";
}

void ConverterWindowCommandsTest::UnsavedWorkAsksFirst() {
  QFETCH(QString, how);
  TempFolder folder;
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  const auto drop = [&] {
    if (how == "exit") {
      form.exit_button->click();
    } else if (how == "close") {
      form.close();
    } else if (how == "load") {
      form.load_button->click();
    } else {
      form.OpenFile(Q(Fixture("track.md2")));
    }
  };
  // What the step did: the window closed, or an open dialog shown.
  const auto went_on = [&] {
    if (how == "exit" || how == "close") return !form.isVisible();
    if (how == "load") return !window.dialogs.shown().back().save;  // the open dialog came
    return form.MdRows().Count() == 0;                              // the file was loaded
  };
  const auto row2 = [&form] {
    return QString::fromStdU16String(std::u16string(*form.MdRows().RowAt(2)));
  };
  window.LoadAndConvertExpanded();
  window.ClickMd(2);
  window.TypeValue("7");
  window.PressEdit();

  // Cancel: nothing happens.
  window.dialogs.QueueAnswer(md2conv::SaveChangesAnswer::kCancel);
  if (how == "load") window.dialogs.QueueOpen(Q(Fixture("track.md2")));
  drop();
  QCOMPARE(window.dialogs.questions(), 1);
  // Asked in the session's words.
  QCOMPARE(window.dialogs.question_words(),
           QString("Save changes?\nThe converted rows hold changes that were not saved."));
  QVERIFY(form.isVisible());
  QCOMPARE(row2(), QString("7         ; fw"));

  // Save, the save dialog cancelled: nothing happens either.
  window.dialogs.QueueAnswer(md2conv::SaveChangesAnswer::kSave);
  window.dialogs.QueueSave(std::nullopt);
  drop();
  QCOMPARE(window.dialogs.questions(), 2);
  QVERIFY(form.isVisible());
  QCOMPARE(row2(), QString("7         ; fw"));

  // Save, written: then the step goes on.
  window.dialogs.QueueAnswer(md2conv::SaveChangesAnswer::kSave);
  window.dialogs.QueueSave(Q(folder / "kept.md"));
  drop();
  QCOMPARE(window.dialogs.questions(), 3);
  QVERIFY(FileBytes(folder / "kept.md").find("\r\n7         ; fw\r\n") != std::string::npos);
  QVERIFY(went_on());
}

void ConverterWindowCommandsTest::FailuresSayWhy() {
  TempFolder folder;
  PutFile(folder / "spoilt.md2", SpoiltMd2());
  ScriptedWindow window;
  ConverterWindow& form = window.form;
  // As `md2conv FILE` or a drop: a file that cannot be read.
  form.OpenFile(Q(folder / "missing.md2"));
  QCOMPARE(window.dialogs.messages().size(), size_t{1});
  QVERIFY(Slashed(window.dialogs.messages()[0])
              .startsWith(Slashed(folder / "missing.md2") + ": cannot"));
  // A conversion that stops, in the reduced view: no save dialog.
  form.OpenFile(Q(folder / "spoilt.md2"));
  QCOMPARE(window.dialogs.messages().size(), size_t{2});
  QVERIFY2(window.dialogs.messages()[1].startsWith("spoilt.md2:"),
           qPrintable(window.dialogs.messages()[1]));
  QCOMPARE(window.dialogs.shown().size(), size_t{0});
  // A save that cannot write: the reason, no "Saved!", and Save again.
  window.dialogs.QueueSave(Q(folder / "no" / "such" / "folder.md"));
  window.Load(Fixture("track.md2"));
  QCOMPARE(window.dialogs.messages().size(), size_t{3});
  QVERIFY(Slashed(window.dialogs.messages()[2])
              .startsWith(Slashed(folder / "no" / "such" / "folder.md") + ": "));
  QCOMPARE(StatusShown(form), QStringList{});
  QVERIFY(form.save_button->isEnabled());
  window.dialogs.QueueSave(Q(folder / "there.md"));
  form.save_button->click();
  QCOMPARE(FileBytes(folder / "there.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});
  QCOMPARE(window.dialogs.messages().size(), size_t{3});
}

void ConverterWindowCommandsTest::SaveRefusesTheLoadedFile() {
  TempFolder folder;
  PutFile(folder / "track.md2", FileBytes(Fixture("track.md2")));
  ScriptedWindow window;
  window.dialogs.QueueSave(Q(folder / "track.md2"));
  window.Load(folder / "track.md2");
  QCOMPARE(FileBytes(folder / "track.md2"), FileBytes(Fixture("track.md2")));
  QCOMPARE(window.dialogs.messages().size(), size_t{1});
  QCOMPARE(
      Slashed(window.dialogs.messages()[0]),
      Slashed(folder / "track.md2") + ": is the MD2 file that was loaded; nothing was written");
  QCOMPARE(StatusShown(window.form), QStringList{});
  QVERIFY(window.form.save_button->isEnabled());
}

namespace {

// `path` as a full path, with the drive on Windows: Qt's dialog looks a name
// up in its file system model, which knows no path without a drive there,
// and keeps its Open button disabled for one.
QString FullPath(const std::filesystem::path& path) {
  return QFileInfo(Q(path)).absoluteFilePath();
}

// Waits for a file dialog of `mode` to come up, then lets `act` use it. A
// dialog that `act` leaves open (a failed check) is cancelled.
void WhenFileDialogShows(QFileDialog::AcceptMode mode, std::function<void(QFileDialog*)> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, mode, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->acceptMode() != mode) return;
    poll->stop();
    poll->deleteLater();
    act(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  poll->start(20);
}

// Waits for a message box to come up, then lets `act` answer it. A box that
// `act` leaves open (a failed check) is closed.
void WhenMessageBoxShows(std::function<void(QMessageBox*)> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(box);
    if (box->isVisible()) box->reject();
  });
  poll->start(20);
}

// Puts `path` into the dialog's name box and presses its accept button. The
// text is set rather than typed, so that no completion list pops up and
// takes the key presses.
void EnterFileName(QFileDialog* dialog, const QString& path) {
  auto* name_box = dialog->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
  QVERIFY(name_box && buttons);
  // As when the user types: a file the dialog selected in its list gives way
  // to the typed name only while the name box has the focus.
  name_box->setFocus();
  QTRY_VERIFY(name_box->hasFocus());
  name_box->setText(path);
  QPushButton* accept =
      buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                      : QDialogButtonBox::Save);
  QVERIFY(accept && accept->isEnabled());
  QTest::mouseClick(accept, Qt::LeftButton);
}

}  // namespace

void ConverterWindowCommandsTest::RealFileDialogs() {
  TempFolder folder;
  // Beside a copy: the save dialog starts in the MD2 file's folder.
  std::filesystem::copy_file(Fixture("track.md2"), folder / "track.md2");
  ConverterWindow form;  // no backend set: Qt's own file dialogs
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QString md2 = FullPath(folder / "track.md2");
  const QString md = FullPath(folder / "saved.md");
  QStringList seen;

  WhenFileDialogShows(QFileDialog::AcceptOpen, [&](QFileDialog* open) {
    seen << "open";
    QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(open->nameFilters(),
             (QStringList{"Gp3 2k Magicdata(*.md2)", "Gp3 1.13 Magicdata(*.md)"}));
    QCOMPARE(open->selectedNameFilter(), QString("Gp3 2k Magicdata(*.md2)"));
    QVERIFY(open->isModal());
    WhenFileDialogShows(QFileDialog::AcceptSave, [&](QFileDialog* save) {
      seen << "save";
      QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
      QCOMPARE(save->nameFilters(), QStringList{"Gp3 1.13 Magicdata(*.md)"});
      QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));
      EnterFileName(save, md);
    });
    EnterFileName(open, md2);
  });
  form.load_button->click();  // the reduced view: open, convert, save

  QCOMPARE(seen, (QStringList{"open", "save"}));
  QCOMPARE(form.open_dialog->FileName, md2);
  QCOMPARE(form.save_dialog->FileName, md);
  QCOMPARE(FileBytes(folder / "saved.md"), FileBytes(Fixture("track.md")));
  QCOMPARE(StatusShown(form), QStringList{"Label5"});

  // A name that does not exist is taken by the open dialog and read as a
  // failure: nothing changes and no save dialog follows.
  // A message box gives the reason.
  const QStringList before = Snapshot(form);
  WhenFileDialogShows(QFileDialog::AcceptOpen, [&](QFileDialog* open) {
    seen << "open";
    WhenMessageBoxShows([&](QMessageBox* box) {
      seen << box->text();
      box->accept();
    });
    EnterFileName(open, FullPath(folder / "missing.md2"));
  });
  form.load_button->click();
  QCOMPARE(seen.size(), 4);
  QCOMPARE(seen.mid(0, 3), (QStringList{"open", "save", "open"}));
  QVERIFY2(seen[3].startsWith(QDir::toNativeSeparators(FullPath(folder / "missing.md2")) + ": ") ||
               seen[3].startsWith(FullPath(folder / "missing.md2") + ": "),
           qPrintable(seen[3]));
  QCOMPARE(form.open_dialog->FileName, FullPath(folder / "missing.md2"));
  QCOMPARE(Snapshot(form), before);

  // Cancelling is a failure too.
  WhenFileDialogShows(QFileDialog::AcceptOpen, [&](QFileDialog* open) {
    seen << "cancel";
    open->reject();
  });
  QVERIFY(!form.open_dialog->ShowOpen());
  QCOMPARE(seen.back(), QString("cancel"));
}

void ConverterWindowCommandsTest::RealSaveDialogTypedName_data() {
  QTest::addColumn<QString>("typed");    // into Qt's save dialog
  QTest::addColumn<QString>("written");  // the file the MD rows go to
  QTest::newRow("no extension") << "monaco edited"
                                << "monaco edited.md";
  QTest::newRow(".md") << "monaco.md"
                       << "monaco.md";
  QTest::newRow("another extension") << "monaco.txt"
                                     << "monaco.txt";
}

// A name typed into Qt's save dialog without any extension gets ".md", as
// in the Windows system dialog; one with an extension is kept as typed.
void ConverterWindowCommandsTest::RealSaveDialogTypedName() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  TempFolder folder;
  std::filesystem::copy_file(Fixture("track.md2"), folder / "track.md2");
  ConverterWindow form;  // no backend set: Qt's own file dialogs
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  WhenFileDialogShows(QFileDialog::AcceptOpen, [&](QFileDialog* open) {
    WhenFileDialogShows(QFileDialog::AcceptSave, [&](QFileDialog* save) {
      EnterFileName(save, FullPath(folder / typed.toStdString()));
    });
    EnterFileName(open, FullPath(folder / "track.md2"));
  });
  form.load_button->click();  // the reduced view: open, convert, save

  // The dialog itself adds the extension, so that its question before
  // replacing a file is about the file written.
  QCOMPARE(form.save_dialog->FileName, FullPath(folder / written.toStdString()));
  QCOMPARE(FileBytes(folder / written.toStdString()), FileBytes(Fixture("track.md")));
  std::vector<std::string> expected = {"track.md2", written.toStdString()};
  std::sort(expected.begin(), expected.end());
  QCOMPARE(folder.Entries(), expected);
}

namespace {

// What a file dialog starts with: its title, its folder and the name in its
// name box.
QStringList StartOf(QFileDialog* dialog) {
  const auto* name_box = dialog->findChild<QLineEdit*>("fileNameEdit");
  return {dialog->windowTitle(), dialog->directory().absolutePath(),
          name_box ? name_box->text() : "no name box"};
}

}  // namespace

void ConverterWindowCommandsTest::RealDialogsStartBesideTheFiles() {
  TempFolder work;
  TempFolder folder;
  const WorkingFolder working(Q(work.path()));
  std::filesystem::copy_file(Fixture("track.md2"), folder / "track.md2");
  // A track.md already there is replaced: the dialog selects it in its list.
  PutFile(folder / "track.md", "an older conversion\r\n");
  const QString md2_folder = Q(folder.path());
  ConverterWindow form;  // no backend set: Qt's own file dialogs
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QList<QStringList> starts;

  // One click, one chosen file and Enter convert it. The dialog asks
  // before it replaces the file there: No goes back to the dialog, Yes
  // replaces it.
  QStringList questions;
  WhenFileDialogShows(QFileDialog::AcceptOpen, [&](QFileDialog* open) {
    starts << StartOf(open);
    WhenFileDialogShows(QFileDialog::AcceptSave, [&](QFileDialog* save) {
      starts << StartOf(save);
      auto* name_box = save->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name_box);
      WhenMessageBoxShows([&](QMessageBox* box) {
        questions << box->text();
        box->button(QMessageBox::No)->click();
      });
      QTest::keyClick(name_box, Qt::Key_Return);
      QVERIFY(save->isVisible());
      QCOMPARE(FileBytes(folder / "track.md"), std::string("an older conversion\r\n"));
      WhenMessageBoxShows([&](QMessageBox* box) {
        questions << box->text();
        box->button(QMessageBox::Yes)->click();
      });
      QTest::keyClick(name_box, Qt::Key_Return);
    });
    EnterFileName(open, Q(folder / "track.md2"));
  });
  form.load_button->click();
  QCOMPARE(questions.size(), 2);
  QVERIFY2(questions[0].contains("track.md") && questions[0].contains("replace"),
           qPrintable(questions[0]));
  QCOMPARE(FileBytes(folder / "track.md"), FileBytes(Fixture("track.md")));
  QVERIFY(!form.saved_label->isHidden());

  // The next open dialog starts where the last file was opened; a name typed
  // without an extension is saved with ".md" added.
  WhenFileDialogShows(QFileDialog::AcceptOpen, [&](QFileDialog* open) {
    starts << StartOf(open);
    WhenFileDialogShows(QFileDialog::AcceptSave,
                        [&](QFileDialog* save) { EnterFileName(save, "plain"); });
    EnterFileName(open, "track.md2");
  });
  form.load_button->click();
  QCOMPARE(FileBytes(folder / "plain.md"), FileBytes(Fixture("track.md")));  // ".md" added

  const QList<QStringList> expected = {
      {"Load MD2 file", Q(work.path()), ""},
      {"Save MD file", md2_folder, "track.md"},
      {"Load MD2 file", md2_folder, ""},
  };
  QCOMPARE(starts, expected);
  QCOMPARE(folder.Entries(), (std::vector<std::string>{"plain.md", "track.md", "track.md2"}));
  QVERIFY(work.Entries().empty());
}

void ConverterWindowCommandsTest::FileDialogsKeepNothing() {
  // Qt's file dialog keeps its history in the user's settings of Qt, here
  // in a configuration folder of the test's own.
  TempFolder config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Q(config.path())));
  ConverterWindow form;  // no backend set: Qt's own file dialogs
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  WhenFileDialogShows(QFileDialog::AcceptOpen, [](QFileDialog* open) { open->reject(); });
  QVERIFY(!form.open_dialog->ShowOpen());
  const std::vector<std::string> written = config.Entries();
  QVERIFY2(written.empty(), written.empty() ? "" : written.front().c_str());
  qunsetenv("XDG_CONFIG_HOME");
}

QTEST_MAIN(ConverterWindowCommandsTest)
#include "converter_window_commands_test.moc"
