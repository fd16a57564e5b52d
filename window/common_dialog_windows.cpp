// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own file dialogs, for the window on the Windows platform.

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

#include "window/common_dialog.h"

namespace md2conv {
namespace {

// The system's file dialogs, which Windows users know, set up as Qt's own
// is: the open dialog takes a name that does not exist, the save dialog asks
// before it replaces a file when told to, and adds the default extension to
// a name typed without any before it asks. The Flags bits are the
// system's own.
static_assert(CommonDialog::kHideReadOnly == OFN_HIDEREADONLY);
static_assert(CommonDialog::kOverwritePrompt == OFN_OVERWRITEPROMPT);

class SystemDialogs : public DialogBackend {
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
    const std::wstring default_extension = settings.DefaultExt.toStdWString();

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
    dialog.lpstrDefExt = default_extension.empty() ? nullptr : default_extension.c_str();
    // OFN_NOCHANGEDIR: the program's current folder stays where it was.
    dialog.Flags = static_cast<DWORD>(settings.Flags & (CommonDialog::kHideReadOnly |
                                                        CommonDialog::kOverwritePrompt)) |
                   OFN_EXPLORER | OFN_NOCHANGEDIR;
    const BOOL chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    if (!chosen || name[0] == L'\0') return std::nullopt;  // cancelled
    return QDir::fromNativeSeparators(QString::fromWCharArray(name.data()));
  }
};
}  // namespace

DialogBackend* SystemFileDialogs() {
  // On another platform, such as the offscreen one of the tests, there is no
  // window for the system's dialog to belong to.
  if (QGuiApplication::platformName() != QLatin1String("windows")) return nullptr;
  static SystemDialogs system;
  return &system;
}

}  // namespace md2conv
