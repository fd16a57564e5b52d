// SPDX-License-Identifier: GPL-3.0-or-later
// Faults from the files the user picks, in both views: each Load or Save
// fails without a crash, damages no file and leaves no file behind, and the
// window stays usable, so that a good Load, Convert and Save still work.
// (A file that does not exist, a folder as input and a folder that does not
// exist as output are in commands_test.)

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "documents/conversion.h"
#include "documents/number_text.h"
#ifndef _WIN32
#include "testing/test_process.h"
#endif
#include "testing/test_support.h"
#include "testing/window/scripted_window.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"

using md2conv::ConverterWindow;
using md2conv::RowList;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::FolderSnapshot;
using md2conv::testing::Garbage;
using md2conv::testing::Lines;
using md2conv::testing::PutFile;
using md2conv::testing::Q;
using md2conv::testing::RowsOfFile;
using md2conv::testing::ScriptedDialogs;
using md2conv::testing::ScriptedWindow;
using md2conv::testing::Snapshot;
using md2conv::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Runs `action` while `file` is open in another handle that shares nothing,
// as when another program holds it: no one else may read it meanwhile.
void WhileHeldOpen(const fs::path& file, const std::function<void()>& action) {
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) QFAIL("cannot hold the file open");
  action();
  ::CloseHandle(handle);
}
#else
// Runs `action` with the rights of an unprivileged user when the test runs as
// root, who passes every file permission; only the effective ids change, so
// root's rights come back afterwards.
void AsUnprivileged(const std::function<void()>& action) {
  const bool root = ::geteuid() == 0;
  if (root && (::setegid(md2conv::testing::kUnprivilegedId) != 0 ||
               ::seteuid(md2conv::testing::kUnprivilegedId) != 0)) {
    QFAIL("cannot take the rights of an unprivileged user");
  }
  action();
  if (root && (::seteuid(0) != 0 || ::setegid(0) != 0)) QFAIL("cannot take root's rights back");
}
#endif

// The window is still usable: a good file loads, converts and saves.
void CheckStillUsable(ScriptedWindow& window, const fs::path& folder, bool expanded) {
  ConverterWindow& form = window.form;
  const fs::path out = folder / "usable.md";
  ScriptedDialogs dialogs;  // answers left over from the fault are not used
  form.SetDialogBackend(&dialogs);
  dialogs.QueueOpen(Q(Fixture("track.md2")));
  dialogs.QueueSave(Q(out));
  form.load_button->click();
  if (expanded) {
    form.convert_button->click();
    form.save_button->click();
  }
  QCOMPARE(form.Md2Rows(), RowsOfFile(Fixture("track.md2")));
  QCOMPARE(FileBytes(out), FileBytes(Fixture("track.md")));
  QVERIFY(!form.saved_label->isHidden());  // "Saved!"
  fs::remove(out);
  form.SetDialogBackend(&window.dialogs);
}

}  // namespace

class ConverterWindowFaultTest : public QObject {
  Q_OBJECT

 private slots:
  void LoadFaults_data();
  void LoadFaults();
  void SaveFaults_data();
  void SaveFaults();
#ifndef _WIN32  // owners, permission bits and extended attributes are POSIX
  void SaveKeepsWhatIsSetOnTheFile_data();
  void SaveKeepsWhatIsSetOnTheFile();
#endif
};

void ConverterWindowFaultTest::LoadFaults_data() {
  QTest::addColumn<bool>("expanded");
  QTest::addColumn<QString>("fault");
  for (bool expanded : {false, true}) {
    const char* view = expanded ? "expanded, " : "reduced, ";
    for (const char* fault :
         {"unreadable", "garbage", "one line of 50 MB", "32767 lines", "32768 lines"}) {
      QTest::newRow((view + std::string(fault)).c_str()) << expanded << QString(fault);
    }
  }
}

void ConverterWindowFaultTest::LoadFaults() {
  QFETCH(bool, expanded);
  QFETCH(QString, fault);
  TempFolder folder;
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);  // so that an unprivileged user may look inside
  const fs::path input = folder / "input.md2";
  if (fault == "unreadable") PutFile(input, FileBytes(Fixture("track.md2")));
  if (fault == "garbage") PutFile(input, Garbage());
  if (fault == "one line of 50 MB") PutFile(input, std::string(50 << 20, 'x'));
  if (fault == "32767 lines") PutFile(input, Lines(RowList::kMaxRows));
  if (fault == "32768 lines") PutFile(input, Lines(RowList::kMaxRows + 1));
#ifndef _WIN32
  if (fault == "unreadable") fs::permissions(input, fs::perms::none);
#endif
  PutFile(folder / "input.md", "old\r\n");

  ScriptedWindow window;
  ConverterWindow& form = window.form;
  if (expanded) form.expand_button->click();
  const std::map<std::string, std::string> files = FolderSnapshot(folder.path());
  const QStringList before = Snapshot(form);

  window.dialogs.QueueOpen(Q(input));
  window.dialogs.QueueSave(Q(folder / "input.md"));
  if (fault == "unreadable") {
#ifdef _WIN32
    WhileHeldOpen(input, [&] { form.load_button->click(); });
#else
    AsUnprivileged([&] { form.load_button->click(); });
#endif
  } else {
    form.load_button->click();
  }

  RowList lines;
  const bool readable =
      md2conv::ParseTextRows(files.at("input.md2"), lines).ok() && fault != "unreadable";
  if (!readable) {
    QCOMPARE(Snapshot(form), before);  // a Load that cannot read changes nothing
    QCOMPARE(FolderSnapshot(folder.path()), files);
  } else {
    QCOMPARE(form.Md2Rows(), lines);
    RowList converted;
    const bool complete =
        md2conv::ConvertMd2ToMd(lines, converted, md2conv::SystemDecimalSeparator()).ok();
    if (!expanded || complete) {
      if (expanded) form.convert_button->click();
      QCOMPARE(form.MdRows(), converted);
    }
    // input.md holds its old bytes, or exactly the rows converted and saved.
    std::map<std::string, std::string> now = FolderSnapshot(folder.path());
    if (now.at("input.md") != "old\r\n") {
      QCOMPARE(now.at("input.md"), md2conv::FormatTextRows(form.MdRows()));
      now["input.md"] = "old\r\n";
    }
    QCOMPARE(now, files);
  }
  CheckStillUsable(window, folder.path(), expanded);
}

void ConverterWindowFaultTest::SaveFaults_data() {
  QTest::addColumn<QString>("fault");
#ifdef _WIN32
  // Windows has no file size limit for a process and no full device.
  for (const char* fault : {"read-only file", "a folder"}) {
#else
  for (const char* fault : {"read-only folder", "a folder", "full device", "write cut short"}) {
#endif
    QTest::newRow(fault) << QString(fault);
  }
}

void ConverterWindowFaultTest::SaveFaults() {
  QFETCH(QString, fault);
  TempFolder folder;
  fs::create_directory(folder / "a folder");
  PutFile(folder / "a folder" / "inside.md", "inside\r\n");
  fs::create_directory(folder / "read-only");
  PutFile(folder / "read-only" / "track.md", "old\r\n");
  PutFile(folder / "track.md", "old\r\n");
#ifndef _WIN32
  fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
#endif

  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.LoadAndConvertExpanded();
  const QStringList before = Snapshot(form);
  const std::map<std::string, std::string> files = FolderSnapshot(folder.path());

#ifdef _WIN32
  if (fault == "read-only file") {
    const fs::path target = folder / "read-only" / "track.md";
    window.dialogs.QueueSave(Q(target));
    QVERIFY(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    form.save_button->click();
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  } else {
    window.dialogs.QueueSave(Q(folder / "a folder"));
    form.save_button->click();
  }
#else
  if (fault == "read-only folder") {
    window.dialogs.QueueSave(Q(folder / "read-only" / "track.md"));
    AsUnprivileged([&] { form.save_button->click(); });
  } else if (fault == "a folder") {
    window.dialogs.QueueSave(Q(folder / "a folder"));
    form.save_button->click();
  } else if (fault == "full device") {
    if (!fs::exists("/dev/full")) QSKIP("this system has no /dev/full");
    window.dialogs.QueueSave("/dev/full");
    form.save_button->click();
    QVERIFY(fs::is_character_file("/dev/full"));
  } else {
    // The disk fills up part-way through the write: a limit on the size of
    // the files this process may write, and the signal for it ignored.
    window.dialogs.QueueSave(Q(folder / "track.md"));
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t soft = limit.rlim_cur;
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    form.save_button->click();
    limit.rlim_cur = soft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
  }

#endif
  QCOMPARE(Snapshot(form), before);  // a Save that cannot write changes nothing
  QCOMPARE(FolderSnapshot(folder.path()), files);
  QVERIFY(form.save_button->isEnabled());
  ScriptedDialogs dialogs;
  form.SetDialogBackend(&dialogs);
  dialogs.QueueSave(Q(folder / "saved.md"));
  form.save_button->click();
  QCOMPARE(FileBytes(folder / "saved.md"), FileBytes(Fixture("track.md")));
  fs::remove(folder / "saved.md");
  CheckStillUsable(window, folder.path(), /*expanded=*/true);
}

#ifndef _WIN32
void ConverterWindowFaultTest::SaveKeepsWhatIsSetOnTheFile_data() {
  QTest::addColumn<bool>("read_only_folder");
  QTest::newRow("another user's file, saved by root") << false;
  QTest::newRow("the user's own file in a read-only folder") << true;
}

// Save replaces a file as md2conv-cli does (file_io_test has every case):
// the file keeps its owner, its permissions and its extended attributes, and
// where the folder takes no new file it is written in place.
void ConverterWindowFaultTest::SaveKeepsWhatIsSetOnTheFile() {
  QFETCH(bool, read_only_folder);
  if (::geteuid() != 0) QSKIP("giving a file to another user needs root");
  TempFolder folder;
  const fs::path target = folder / "track.md";
  PutFile(target, "old\r\n");
  const uid_t nobody = md2conv::testing::kUnprivilegedId;
  QCOMPARE(::chown(target.c_str(), nobody, nobody), 0);
  QCOMPARE(::chmod(target.c_str(), 0640), 0);
  const std::string comment = "set by its owner";
  if (::setxattr(target.c_str(), "user.comment", comment.data(), comment.size(), 0) != 0) {
    QSKIP("no extended attributes on this file system");
  }
  struct stat before {};
  QCOMPARE(::stat(target.c_str(), &before), 0);
  if (read_only_folder) QCOMPARE(::chmod(folder.path().c_str(), 0555), 0);

  ScriptedWindow window;
  ConverterWindow& form = window.form;
  window.LoadAndConvertExpanded();
  window.dialogs.QueueSave(Q(target));
  if (read_only_folder) {
    AsUnprivileged([&] { form.save_button->click(); });
  } else {
    form.save_button->click();
  }
  ::chmod(folder.path().c_str(), 0755);

  QVERIFY(!form.saved_label->isHidden());  // "Saved!"
  QCOMPARE(FileBytes(target), FileBytes(Fixture("track.md")));
  struct stat after {};
  QCOMPARE(::stat(target.c_str(), &after), 0);
  QCOMPARE(after.st_uid, nobody);
  QCOMPARE(after.st_gid, nobody);
  QCOMPARE(after.st_mode & 07777, 0640u);
  if (read_only_folder) QCOMPARE(after.st_ino, before.st_ino);  // written in place
  char value[64] = {};
  const ssize_t size = ::getxattr(target.c_str(), "user.comment", value, sizeof value);
  QCOMPARE(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0), comment);
  QCOMPARE(folder.Entries(), std::vector<std::string>{"track.md"});
}
#endif  // _WIN32

QTEST_MAIN(ConverterWindowFaultTest)
#include "converter_window_fault_test.moc"
