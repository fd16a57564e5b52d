// Load, Convert, Save and Exit: the commands of the Actions frame and the
// status they leave in the window.

#include <filesystem>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "documents/conversion.h"
#include "documents/number_text.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "window/form2.h"
#include "window/list_box.h"
#include "window/twips.h"

namespace md2conv {
namespace {

const QString kOpenFilter = QStringLiteral("Gp3 2k Magicdata") + QStringLiteral("(*.md2)|*.md2|");
const QString kSaveFilter = QStringLiteral("Gp3 1.13 Magicdata") + QStringLiteral("(*.md)|*.md|");
// The titles say what the dialogs are for, in the words of the buttons'
// tooltips.
const QString kOpenTitle = QStringLiteral("Load MD2 file");
const QString kSaveTitle = QStringLiteral("Save MD file");

// The file a dialog gave back, as the operating system names it.
std::filesystem::path PathOf(const QString& file_name) {
#ifdef _WIN32
  return std::filesystem::path(file_name.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(file_name).toStdString());
#endif
}

QString QStringOf(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// The name, without its folder, of the MD file converted from `md2_file`.
QString MdFileNameFor(const QString& md2_file) {
  return QStringOf(MdPathFor(PathOf(md2_file)).filename());
}

void SetHeightTwips(QWidget* control, int height) {
  control->resize(control->width(), TwipsToPixels(height));
}

}  // namespace

void Form2::Command1_Click() {
  // No effect of its own (ShowOpen gives false for a cancel either way); it
  // is one of the settings the dialog backend is shown.
  CommonDialog1->CancelError = true;
  CommonDialog1->Flags = CommonDialog::kHideReadOnly;
  CommonDialog1->Filter = kOpenFilter;
  CommonDialog1->FilterIndex = 0;
  CommonDialog1->DialogTitle = kOpenTitle;
  // No name filled in: Enter alone must not load a file again over rows that
  // are not saved yet. InitDir stays where the last file was opened.
  CommonDialog1->FileName.clear();
  if (!CommonDialog1->ShowOpen()) return;
  LoadChosenFile();
}

void Form2::OpenFile(const QString& file_name) {
  CommonDialog1->FileName = QFileInfo(file_name).absoluteFilePath();
  LoadChosenFile();
}

void Form2::LoadChosenFile() {
  CommonDialog1->InitDir = QFileInfo(CommonDialog1->FileName).absolutePath();
  // The file is read aside first, so a name that cannot be read keeps the
  // rows the user has not saved yet.
  read_rows_.Clear();
  if (!ReadTextRows(PathOf(CommonDialog1->FileName), read_rows_).ok()) return;
  md2_file_ = CommonDialog1->FileName;
  std::swap(md2_rows_, read_rows_);
  read_rows_.Clear();
  md_rows_.Clear();
  ShowNewRows(List1);
  ShowNewRows(List2);

  if (ExpandedView()) {
    List1->show();
    List2->hide();
    Choose(Option2);
    SetHeightTwips(List1, 8025);
    Label4->show();
    Label3->hide();
    Label5->hide();
    for (QLineEdit* box : {Text1, Text2, Text3, Text4}) box->clear();
    SetEnabled({Label7, Text3, Text4, Command5}, false);
    Command2->setEnabled(true);
    Command3->setEnabled(false);
  }

  // One click does it all in the reduced view; a conversion that stopped
  // part-way is not saved, because the game cannot use cut-off rows.
  if (ReducedView()) {
    // Nothing of the file before stays shown: its "Saved!" would claim that
    // this one was saved.
    SetVisible({Label3, Label5}, false);
    if (Convert()) Command3_Click();
  }
}

void Form2::Command2_Click() { Convert(); }

bool Form2::Convert() {
  // Fractions are written with the user's own decimal separator, as every
  // number the user sees on this system is; only md2conv-cli lets it be chosen.
  const bool converted = ConvertMd2ToMd(md2_rows_, md_rows_, SystemDecimalSeparator()).ok();
  ShowNewRows(List2);
  if (!converted) return false;

  Label4->hide();
  Label5->hide();
  SetEnabled({Label7, Command5}, true);
  if (ExpandedView()) {
    List2->show();
    List1->hide();
    SetHeightTwips(List2, 8025);
    Choose(Option1);
    Command3->setEnabled(true);
    Command2->setEnabled(false);
    Label3->show();
    SetEnabled({Text3, Text4}, true);
  }
  return true;
}

void Form2::Command3_Click() {
  // No effect of its own, as in Load.
  CommonDialog2->CancelError = true;
  CommonDialog2->Flags = CommonDialog::kHideReadOnly;
  CommonDialog2->Filter = kSaveFilter;
  CommonDialog2->FilterIndex = 1;
  CommonDialog2->DialogTitle = kSaveTitle;
  // Beside the MD2 file, under its name with the extension ".md", so that
  // Enter alone saves the conversion where it belongs.
  CommonDialog2->InitDir = md2_file_.isEmpty() ? QString() : QFileInfo(md2_file_).absolutePath();
  CommonDialog2->FileName = md2_file_.isEmpty() ? QString() : MdFileNameFor(md2_file_);
  if (!CommonDialog2->ShowSave()) return;

  if (!WriteTextRows(PathOf(CommonDialog2->FileName), md_rows_).ok()) return;

  Label5->show();
  Label3->hide();
  Label4->hide();
  SetEnabled({Label7, Text3, Text4, Command5, Command2, Command3}, false);
  Text3->clear();
  Text4->clear();
  // The next step is a Load; the disabled Save would hand the focus on to
  // Exit.
  Command1->setFocus();
}

void Form2::Command4_Click() {
  // Nothing is saved and nothing is asked; closing the last window ends the
  // program's event loop.
  close();
}

}  // namespace md2conv
