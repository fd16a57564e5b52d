#include "documents/md_row.h"

#include <array>

namespace md2conv {
namespace {

constexpr std::size_t kValueColumns = 5;
constexpr std::size_t kDescriptionStart = 11;  // 0-based: column 12

// Separators by value length 1 to 5.
constexpr std::array<std::u16string_view, 5> kSeparators = {
    u"         ; ", u"        ; ", u"       ; ", u"      ; ", u"     ; ",
};

std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

int RowNumberOf(int position) { return position - 1; }

bool IsExcludedPosition(int position) {
  return position == 0 || position == 1 || position > kLastEditablePosition;
}

std::u16string MdRowValue(std::u16string_view row) { return Trimmed(row.substr(0, kValueColumns)); }

std::optional<std::u16string> MdRowDescription(std::u16string_view row) {
  if (row.size() < kDescriptionStart) return std::nullopt;
  return Trimmed(row.substr(kDescriptionStart));
}

std::optional<std::u16string_view> MdRowSeparator(int length) {
  if (length < 1 || length > static_cast<int>(kSeparators.size())) return std::nullopt;
  return kSeparators[static_cast<std::size_t>(length - 1)];
}

std::optional<std::u16string> BuildMdRow(std::u16string_view value,
                                         std::u16string_view description) {
  if (description.empty() || value.size() > kSeparators.size()) return std::nullopt;
  const std::optional<std::u16string_view> separator =
      MdRowSeparator(static_cast<int>(value.size()));
  if (!separator) return std::nullopt;
  std::u16string row(value);
  row += *separator;
  row += description;
  return row;
}

bool ReplaceRow(RowList& rows, int position, std::u16string_view row) {
  if (!rows.RowAt(position)) return false;
  const std::u16string replacement(row);  // `row` may be a view into `rows`
  rows.RemoveAt(position);
  rows.InsertAt(position, replacement);
  return true;
}

}  // namespace md2conv
