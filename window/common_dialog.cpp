// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/common_dialog.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

namespace md2conv {
namespace {

// Qt's own file dialog, not the platform's, so that it looks and behaves the
// same on every desktop and tests can drive it.
class QtFileDialogs : public DialogBackend {
 public:
  QtFileDialogs() {
    // Qt's dialog keeps its folder history and view in the user's settings
    // of Qt ("QtProject"); nothing of a run is kept for the next, so they go
    // to a folder of this run alone, removed when the program ends. The
    // program keeps no settings of its own.
    if (settings_.isValid()) {
      for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, settings_.path());
      }
    }
  }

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
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     !(settings.Flags & CommonDialog::kOverwritePrompt));
    dialog.setDefaultSuffix(settings.DefaultExt);
    return Run(dialog, settings);
  }

 private:
  QTemporaryDir settings_;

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

}  // namespace

// The system's dialogs where the window runs on the Windows platform itself
// (on another, such as the offscreen one of the tests, there is no window
// for the system's dialog to belong to); Qt's own elsewhere.
DialogBackend& RealDialogs() {
  if (DialogBackend* system = SystemFileDialogs()) return *system;
  static QtFileDialogs dialogs;
  return dialogs;
}

void DialogBackend::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

SaveChangesAnswer DialogBackend::AskSaveChanges(QWidget* parent, const QString& question,
                                                const QString& detail) {
  QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setInformativeText(detail);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveChangesAnswer::kSave;
    case QMessageBox::Discard:
      return SaveChangesAnswer::kDiscard;
    default:
      return SaveChangesAnswer::kCancel;
  }
}

bool DialogBackend::AskYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

QString DialogFilter(const std::vector<FileFilter>& filters) {
  QString text;
  for (const FileFilter& filter : filters) {
    QStringList patterns;
    for (const std::u16string& extension : filter.extensions) {
      patterns.append(QStringLiteral("*.") + QString::fromStdU16String(extension));
    }
    const QString pattern = patterns.join(u';');
    text += QString::fromStdU16String(filter.description) + u'(' + pattern + u')' + u'|' + pattern +
            u'|';
  }
  return text;
}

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
