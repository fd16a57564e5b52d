// Selecting rows and editing the value of one MD row.

#include <optional>
#include <string>
#include <string_view>

#include <QLineEdit>

#include "documents/md_row.h"
#include "window/form2.h"
#include "window/list_box.h"
#include "window/row_list_model.h"

namespace md2conv {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString NumberText(int number) { return QString::number(number); }

// The tooltip is shown over the rows, which lie in the list's viewport.
void SetListToolTip(ListBox* list, const QString& text) {
  list->setToolTip(text);
  list->viewport()->setToolTip(text);
}

}  // namespace

void Form2::List1_Click() {
  const int position = ListIndex(List1);
  Text1->setText(NumberText(RowNumberOf(position)));
  if (const std::optional<std::u16string_view> row = md2_rows_.RowAt(position)) {
    SetListToolTip(List1, ShownRowText(*row));
  }
}

void Form2::List2_Click() {
  const int position = ListIndex(List2);
  const bool excluded = ShowMdRowNumber(position);
  const std::optional<std::u16string_view> found = md_rows_.RowAt(position);
  if (!found) return;
  const std::u16string row(*found);
  SetListToolTip(List2, ShownRowText(row));
  if (excluded) return;
  Text3->setText(ToQString(MdRowValue(row)));
  // A row too short to have a description leaves the old one standing.
  const std::optional<std::u16string> description = MdRowDescription(row);
  if (!description) return;
  Text4->setText(ToQString(*description));
}

void Form2::List2_KeyUp(std::int16_t /*KeyCode*/, std::int16_t /*Shift*/) {
  ShowMdRowNumber(ListIndex(List2));
}

bool Form2::ShowMdRowNumber(int position) {
  Text2->setText(NumberText(RowNumberOf(position)));
  if (!IsExcludedPosition(position)) return false;
  // Edit does not test the position itself: the empty boxes make it refuse.
  Text2->setText(QStringLiteral("0"));
  Text3->setText(QString());
  Text4->setText(QString());
  return true;
}

void Form2::Command5_Click() {
  // Refused for an empty box or a value longer than five characters.
  const std::optional<std::u16string> row =
      BuildMdRow(Text3->text().toStdU16String(), Text4->text().toStdU16String());
  if (!row) return;
  // The hidden Text5 is the window's record of the last edit tried ("-1" with
  // no row selected); the replacement reads its position back from there.
  Text5->setText(NumberText(ListIndex(List2)));
  if (ListIndex(List2) < 0) return;
  if (!ReplaceRow(md_rows_, Text5->text().toInt(), *row)) return;
  ShowChangedRows(List2);
  Text3->setText(QString());
  Text4->setText(QString());
}

}  // namespace md2conv
