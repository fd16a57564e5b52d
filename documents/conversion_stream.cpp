#include "documents/conversion_stream.h"

#include "documents/code_page.h"

namespace md2conv {

void ConversionStream::Take(std::string_view md2, std::string& md) {
  LinePart part;
  while (failed_line_ == 0 && cutter_.Next(md2, part)) {
    if (!in_line_) {
      if (lines_ == RowList::kMaxRows) {
        failed_line_ = lines_ + 1;
        return;
      }
      ++lines_;
    }
    in_line_ = !part.ends_line;
    const int row = lines_ - 1;
    if (row < kFirstTailRow) {
      TakeHeadPart(row, part.bytes);
      if (part.ends_line) EndHeadLine(md);
    } else if (converted_.ok()) {
      md.append(part.bytes);
      if (part.ends_line) md.append("\r\n");
    }
  }
}

Status ConversionStream::Finish(std::string& md) {
  if (failed_line_ != 0) return TooManyLines(failed_line_);
  if (in_line_) {
    // A last line without a line end is a row all the same.
    in_line_ = false;
    if (lines_ - 1 < kFirstTailRow) {
      EndHeadLine(md);
    } else if (converted_.ok()) {
      md.append("\r\n");
    }
  }
  if (!table_built_) BuildTable(md);
  return converted_;
}

void ConversionStream::TakeHeadPart(int row, std::string_view bytes) {
  // A row the table never reads, or reads only the start of, costs no
  // memory however long it is.
  const std::size_t wanted = TableReadsCharacters(row);
  if (head_line_.size() >= wanted) return;
  head_line_.append(bytes.substr(0, wanted - head_line_.size()));
}

void ConversionStream::EndHeadLine(std::string& md) {
  head_.AppendFilled(head_line_.size(),
                     [this](char16_t* out) { DecodeWindows1252(head_line_, out); });
  head_line_.clear();
  if (head_.Count() == kFirstTailRow) BuildTable(md);
}

void ConversionStream::BuildTable(std::string& md) {
  table_built_ = true;
  RowList table;
  converted_ = ConvertMd2ToMd(head_, table, separator_);
  if (converted_.ok()) {
    TextRowEncoder encoder(table);
    for (std::string_view piece = encoder.Next(); !piece.empty(); piece = encoder.Next()) {
      md.append(piece);
    }
  }
  // The head is not needed again: its memory goes back before the tail.
  head_ = RowList();
  head_line_ = std::string();
}

}  // namespace md2conv
