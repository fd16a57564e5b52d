// SPDX-License-Identifier: GPL-3.0-or-later
// The window on Qt's Windows platform, which the offscreen platform of the
// other tests stands in for: its style, its outer size and place as Windows
// counts them, and its file dialogs, which are the system's own. The test drives
// them as a user would, through their controls' window messages: the
// one-click conversion of the reduced view through the open and the save
// dialog, with the one filter entry each, no question before a file is
// replaced, ".md" added to a name typed without an extension (and only to
// that), the full path taken, and cancel read as a failure.

#include <windows.h>

#include <dlgs.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include "testing/test_support.h"
#include "testing/window/window_test_support.h"
#include "window/converter_window.h"

using md2conv::ConverterWindow;
using md2conv::testing::FileBytes;
using md2conv::testing::Fixture;
using md2conv::testing::PutFile;
using md2conv::testing::Q;
using md2conv::testing::Snapshot;
using md2conv::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

QString WindowText(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return QString::fromWCharArray(text);
}

// The system dialog of this process that is up now, if any.
HWND ShownDialog() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        wchar_t name[16] = {};
        ::GetClassNameW(window, name, 16);
        if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window) ||
            std::wstring(name) != L"#32770") {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The file name box: an edit control of its own in Wine's dialog, the edit
// inside a combo box in that of Windows.
HWND NameBox(HWND dialog) {
  if (HWND edit = ::GetDlgItem(dialog, edt1)) return edit;
  HWND combo = ::GetDlgItem(dialog, cmb13);
  HWND inner = combo ? ::FindWindowExW(combo, nullptr, L"ComboBox", nullptr) : nullptr;
  return ::FindWindowExW(inner ? inner : combo, nullptr, L"Edit", nullptr);
}

// The entries of the "Files of type" box.
QStringList FilterEntries(HWND dialog) {
  HWND types = ::GetDlgItem(dialog, cmb1);
  QStringList entries;
  const auto count = ::SendMessageW(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    if (::SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < 256) {
      ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    }
    entries << QString::fromWCharArray(text);
  }
  return entries;
}

// One dialog as the test sees it: the text of its accept button ("Open",
// "Save", without the mark of its access key), its filter entries, and a way
// to answer it.
struct Dialog {
  HWND window;
  QString accept;
  QStringList filters;

  // Types `name` into the file name box and presses the accept button.
  void Choose(const QString& name) const {
    const std::wstring text = QDir::toNativeSeparators(name).toStdWString();
    ::SendMessageW(NameBox(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Press(IDOK);
  }
  void Cancel() const { Press(IDCANCEL); }
  void Press(int button) const {
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(window, button)));
  }
};

// Answers the system dialogs as they come up, one `answers` entry each, in
// turn; the dialog's modal loop runs the timer. Every dialog seen is
// recorded by its accept button's text; one beyond the answers (a question
// before replacing a file, say) is recorded as "unexpected: TEXT" and closed.
class DialogAnswers {
 public:
  explicit DialogAnswers(std::vector<std::function<void(const Dialog&)>> answers)
      : answers_(std::move(answers)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(50);
  }

  QStringList seen;

 private:
  void Poll() {
    HWND window = ShownDialog();
    if (!window || window == last_) return;
    last_ = window;
    Dialog dialog{window, WindowText(::GetDlgItem(window, IDOK)).remove(u'&'),
                  FilterEntries(window)};
    if (next_ < answers_.size()) {
      seen << dialog.accept;
      answers_[next_++](dialog);
    } else {
      seen << "unexpected: " + WindowText(window);
      ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
  }

  std::vector<std::function<void(const Dialog&)>> answers_;
  std::size_t next_ = 0;
  HWND last_ = nullptr;
  QTimer poll_;
};

// A full path as Windows writes it, with its drive.
QString Full(const fs::path& path) { return QFileInfo(Q(path)).absoluteFilePath(); }

}  // namespace

class WindowsPlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void UsesTheWindowsStyle();
  void OuterSizeIsTheWholeWindow();
  void OneClickConversion_data();
  void OneClickConversion();
  void CancelIsAFailure();
};

// The style of Windows, which the static Qt links in for the window too.
void WindowsPlatformTest::UsesTheWindowsStyle() {
  QCOMPARE(QApplication::style()->name(), QString("windowsvista"));
}

// The outer size is the window's whole rectangle, borders and title bar
// included, as Windows gives it.
QRect OuterRect(const ConverterWindow& form) {
  RECT outer{};
  ::GetWindowRect(reinterpret_cast<HWND>(form.winId()), &outer);
  return QRect(QPoint(outer.left, outer.top), QPoint(outer.right - 1, outer.bottom - 1));
}

void WindowsPlatformTest::OuterSizeIsTheWholeWindow() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QRect reduced = OuterRect(form);
  QCOMPARE(reduced.size(), QSize(121, 225));  // 1815 x 3375 twips
  const QRect screen = form.screen()->availableGeometry();
  QVERIFY(qAbs(reduced.center().x() - screen.center().x()) <= 1);  // centred
  QVERIFY(qAbs(reduced.center().y() - screen.center().y()) <= 1);

  form.expand_button->click();                            // Expand
  QTRY_COMPARE(OuterRect(form).size(), QSize(639, 630));  // 9585 x 9450 twips
  // The top-left corner stays, as far as the screen lets the window fit.
  const QPoint kept(std::min(reduced.left(), screen.right() + 1 - 639),
                    std::min(reduced.top(), screen.bottom() + 1 - 630));
  QCOMPARE(OuterRect(form).topLeft(), kept);
  form.reduce_button->click();  // Reduce, where the window now stands
  QTRY_COMPARE(OuterRect(form), QRect(kept, reduced.size()));
}

void WindowsPlatformTest::OneClickConversion_data() {
  QTest::addColumn<QString>("name");     // typed into the save dialog
  QTest::addColumn<bool>("exists");      // a file of that name is there already
  QTest::addColumn<QString>("written");  // the file the MD rows go to
  QTest::newRow("a file that is there already") << "track.md" << true << "track.md";
  QTest::newRow("a name without extension") << "converted" << false << "converted.md";
  QTest::newRow("a name without extension, its .md there already")
      << "converted" << true << "converted.md";
  QTest::newRow("a name with another extension") << "converted.txt" << false << "converted.txt";
}

void WindowsPlatformTest::OneClickConversion() {
  QFETCH(QString, name);
  QFETCH(bool, exists);
  QFETCH(QString, written);
  TempFolder folder;
  const fs::path typed = folder / name.toStdString();
  const fs::path target = folder / written.toStdString();
  if (exists) PutFile(target, "old\r\n");
  ConverterWindow form;  // no backend set: the system's dialogs
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QString md2 = Full(Fixture("track.md2"));

  QStringList open_filters;
  QStringList save_filters;
  std::vector<std::function<void(const Dialog&)>> steps = {[&](const Dialog& open) {
                                                             open_filters = open.filters;
                                                             open.Choose(md2);
                                                           },
                                                           [&](const Dialog& save) {
                                                             save_filters = save.filters;
                                                             save.Choose(Full(typed));
                                                           }};
  if (exists) {
    // The system's question before it replaces the file: No goes back to
    // the dialog, with the file as it was; Yes replaces it.
    std::string before_yes;
    steps.push_back([](const Dialog& question) { question.Press(IDNO); });
    steps.push_back([&](const Dialog& save) {
      before_yes = FileBytes(target);
      save.Choose(Full(typed));
    });
    steps.push_back([](const Dialog& question) { question.Press(IDYES); });
    DialogAnswers answers(std::move(steps));
    form.load_button->click();  // the reduced view: open, convert, save
    QCOMPARE(answers.seen, (QStringList{"Open", "Save", "", "Save", ""}));
    QCOMPARE(before_yes, std::string("old\r\n"));
  } else {
    DialogAnswers answers(std::move(steps));
    form.load_button->click();
    QCOMPARE(answers.seen, (QStringList{"Open", "Save"}));  // and no question
  }
  // The MD2 files first; Gp3 1.13 files are opened for editing.
  QCOMPARE(open_filters, (QStringList{"Gp3 2k Magicdata(*.md2)", "Gp3 1.13 Magicdata(*.md)"}));
  QCOMPARE(save_filters, QStringList{"Gp3 1.13 Magicdata(*.md)"});
  QCOMPARE(form.open_dialog->FileName, md2);
  // The system's dialog adds the extension, and asks about that file.
  QCOMPARE(form.save_dialog->FileName, Full(target));
  QCOMPARE(FileBytes(target), FileBytes(Fixture("track.md")));
  QCOMPARE(folder.Entries(), (std::vector<std::string>{written.toStdString()}));
  QVERIFY(!form.saved_label->isHidden());  // "Saved!"
}

void WindowsPlatformTest::CancelIsAFailure() {
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QStringList before = Snapshot(form);
  const QString name = form.open_dialog->FileName;
  DialogAnswers answers({[](const Dialog& open) { open.Cancel(); }});
  form.load_button->click();
  QCOMPARE(answers.seen, QStringList{"Open"});  // no save dialog follows
  QCOMPARE(Snapshot(form), before);
  QCOMPARE(form.open_dialog->FileName, name);
}

QTEST_MAIN(WindowsPlatformTest)
#include "windows_platform_test.moc"
