#include "window/common_dialog.h"

#ifdef _WIN32
#include <windows.h>

#include <commdlg.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWidget>

namespace md2conv {
namespace {

// Qt's own file dialog, not the platform's, so that it looks and behaves the
// same on every desktop and tests can drive it.
class QtFileDialogs : public DialogBackend {
 public:
  std::optional<QString> ShowOpen(const CommonDialog& settings) override {
    QFileDialog dialog(settings.parent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    return Run(dialog, settings);
  }

  std::optional<QString> ShowSave(const CommonDialog& settings) override {
    QFileDialog dialog(settings.parent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return Run(dialog, settings);
  }

 private:
  static std::optional<QString> Run(QFileDialog& dialog, const CommonDialog& settings) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QStringList filters = QtNameFilters(settings.Filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      const int index = std::clamp(settings.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
      dialog.selectNameFilter(filters[index]);
    }
    if (!settings.DialogTitle.isEmpty()) dialog.setWindowTitle(settings.DialogTitle);
    // Always set: Qt's dialog would otherwise start in the folder where one
    // was last left, even in an earlier run.
    dialog.setDirectory(settings.InitDir.isEmpty() ? QDir::currentPath() : settings.InitDir);
    dialog.selectFile(settings.FileName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return files.front();
  }
};

#ifdef _WIN32
// The system's file dialogs, which Windows users know, set up as Qt's own
// is: the open dialog takes a name that does not exist, the save dialog
// replaces a file without asking, and no default extension is given, so that
// a name is taken as the user typed it. The Flags bit is the system's own.
static_assert(CommonDialog::kHideReadOnly == OFN_HIDEREADONLY);

class SystemFileDialogs : public DialogBackend {
 public:
  std::optional<QString> ShowOpen(const CommonDialog& settings) override {
    return Run(settings, /*save=*/false);
  }
  std::optional<QString> ShowSave(const CommonDialog& settings) override {
    return Run(settings, /*save=*/true);
  }

 private:
  static std::optional<QString> Run(const CommonDialog& settings, bool save) {
    // "description|pattern|..." with NULs for the bars, ended by two NULs.
    std::wstring filter = settings.Filter.toStdWString();
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
    const int entries = static_cast<int>(std::count(filter.begin(), filter.end() - 2, L'\0')) / 2;
    // The name the dialog starts with, in room for the longest path.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring first = QDir::toNativeSeparators(settings.FileName).toStdWString();
    std::copy_n(first.begin(), std::min(first.size(), name.size() - 1), name.begin());
    // Always set, as for Qt's dialog: the system's would otherwise start in
    // the folder where one was last left, even in an earlier run.
    const std::wstring folder =
        QDir::toNativeSeparators(settings.InitDir.isEmpty() ? QDir::currentPath()
                                                            : settings.InitDir)
            .toStdWString();
    const std::wstring title = settings.DialogTitle.toStdWString();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    if (const QWidget* parent = settings.parent()) {
      dialog.hwndOwner = reinterpret_cast<HWND>(parent->window()->winId());
    }
    dialog.lpstrFilter = settings.Filter.isEmpty() ? nullptr : filter.c_str();
    dialog.nFilterIndex =
        static_cast<DWORD>(std::clamp(settings.FilterIndex, 1, std::max(entries, 1)));
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // OFN_NOCHANGEDIR: the program's current folder stays where it was.
    dialog.Flags = static_cast<DWORD>(settings.Flags & CommonDialog::kHideReadOnly) | OFN_EXPLORER |
                   OFN_NOCHANGEDIR;
    const BOOL chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    if (!chosen || name[0] == L'\0') return std::nullopt;  // cancelled
    return QDir::fromNativeSeparators(QString::fromWCharArray(name.data()));
  }
};
#endif

// The system's dialogs where the window runs on the Windows platform itself
// (on another, such as the offscreen one of the tests, there is no window
// for the system's dialog to belong to); Qt's own elsewhere.
DialogBackend& RealDialogs() {
#ifdef _WIN32
  if (QGuiApplication::platformName() == QLatin1String("windows")) {
    static SystemFileDialogs system;
    return system;
  }
#endif
  static QtFileDialogs dialogs;
  return dialogs;
}

}  // namespace

CommonDialog::CommonDialog(QWidget* parent) : parent_(parent) {}

bool CommonDialog::ShowOpen() {
  return Take((backend_ ? *backend_ : RealDialogs()).ShowOpen(*this));
}

bool CommonDialog::ShowSave() {
  return Take((backend_ ? *backend_ : RealDialogs()).ShowSave(*this));
}

bool CommonDialog::Take(std::optional<QString> name) {
  if (!name) return false;
  FileName = *name;
  return true;
}

QStringList QtNameFilters(const QString& filter) {
  QStringList parts = filter.split(u'|');
  if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
    const QString bracketed = u'(' + patterns + u')';
    filters.append(description.endsWith(bracketed) ? description : description + bracketed);
  }
  return filters;
}

}  // namespace md2conv
