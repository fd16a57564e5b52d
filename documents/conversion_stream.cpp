// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/conversion_stream.h"

#include <utility>

#include "documents/code_page.h"
#include "documents/file_io.h"
#include "documents/md_row.h"

namespace md2conv {

Status AlreadyMdFile() {
  return Status::Error(
      "is already a Gp3 1.13 file (its first row is \"[gp3 magic file]\"); nothing was written");
}

void ConversionStream::TakeHead(std::string_view& md2, std::string& md) {
  LinePart part;
  // The head, the lines the table is built from, is far from the most lines
  // a file may have.
  while (!table_built_ && cutter_.Next(md2, part)) {
    if (!in_line_) BeginHeadLine(lines_++);
    in_line_ = !part.ends_line;
    TakeHeadPart(lines_ - 1, part.bytes, md);
    if (part.ends_line) EndHeadLine(md);
  }
}

std::string_view ConversionStream::TakeUnchanged(std::string_view& md2) {
  if (!table_built_ || failed_line_ != 0 || !converted_.ok() || md2.empty()) return {};
  const int ended = lines_ - (in_line_ ? 1 : 0);
  std::string_view unchanged;
  bool in_line = false;
  const std::size_t ends = cutter_.TakeCrLfLines(
      md2, static_cast<std::size_t>(RowList::kMaxRows - ended), unchanged, in_line);
  // Nothing taken leaves a line that goes on from the last piece going on.
  if (!unchanged.empty()) {
    lines_ = ended + static_cast<int>(ends) + (in_line ? 1 : 0);
    in_line_ = in_line;
  }
  return unchanged;
}

void ConversionStream::Take(std::string_view md2, std::string& md) {
  TakeHead(md2, md);
  // The tail: every line as it stands, with a CR LF end.
  if (failed_line_ != 0 || md2.empty()) return;
  const int ended = lines_ - (in_line_ ? 1 : 0);
  std::string& out = converted_.ok() ? md : not_kept_;
  bool in_line = false;
  const std::size_t ends =
      cutter_.CopyLines(md2, static_cast<std::size_t>(RowList::kMaxRows - ended), out, in_line);
  not_kept_.clear();
  lines_ = ended + static_cast<int>(ends) + (in_line ? 1 : 0);
  in_line_ = in_line;
  // Bytes left over begin a line past the last one a file may have.
  if (!md2.empty()) failed_line_ = RowList::kMaxRows + 1;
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

void ConversionStream::BeginHeadLine(int row) {
  // Every MD row before it was built when the line before it ended, as the
  // table reads the MD2 rows in their order.
  passing_line_ = converted_.ok() && next_table_row_ < kTableRows &&
                  TableRowReads(next_table_row_) == row && TableRowCopies(next_table_row_);
  if (passing_line_) ++next_table_row_;
}

void ConversionStream::TakeHeadPart(int row, std::string_view bytes, std::string& md) {
  // One byte more than the header tells a longer first line from it.
  constexpr std::size_t kHeaderTold = 17;
  if (row == 0 && first_line_.size() < kHeaderTold) {
    first_line_.append(bytes.substr(0, kHeaderTold - first_line_.size()));
  }
  // A decode and an encode give each byte back unchanged, as for tail rows.
  if (passing_line_) {
    md.append(bytes);
    return;
  }
  // A row the table never reads, or reads only the start of, costs no
  // memory however long it is; after a failure it reads none.
  const std::size_t wanted = converted_.ok() ? TableReadsCharacters(row) : 0;
  if (head_line_.size() >= wanted) return;
  head_line_.append(bytes.substr(0, wanted - head_line_.size()));
}

void ConversionStream::EndHeadLine(std::string& md) {
  if (passing_line_) {
    md.append("\r\n");
    passing_line_ = false;
  }
  if (head_.Count() == 0) {
    // The first line decides before any MD byte is made: an MD file's
    // header gives nothing but the failure.
    if (IsMdHeader(DecodeWindows1252(first_line_))) converted_ = AlreadyMdFile();
    first_line_ = std::string();
  }
  // A row passed through stands in the list as an empty row, which no MD
  // row reads again.
  head_.AppendFilled(head_line_.size(),
                     [this](char16_t* out) { DecodeWindows1252(head_line_, out); });
  head_line_.clear();
  BuildReadyRows(head_.Count(), md);
  if (head_.Count() == kFirstTailRow) BuildTable(md);
}

void ConversionStream::BuildReadyRows(int rows, std::string& md) {
  if (!converted_.ok()) return;
  const int from = next_table_row_;
  while (next_table_row_ < kTableRows && TableRowReads(next_table_row_) < rows) ++next_table_row_;
  if (next_table_row_ == from) return;
  RowList built;
  converted_ = ConvertTableRows(head_, from, next_table_row_, built, separator_);
  if (!converted_.ok()) return;
  TextRowEncoder encoder(built);
  for (std::string_view piece = encoder.Next(); !piece.empty(); piece = encoder.Next()) {
    md.append(piece);
  }
}

void ConversionStream::BuildTable(std::string& md) {
  table_built_ = true;
  // Every row there is has come: the rest of the table reads rows that are
  // there or fails at the first that is missing.
  BuildReadyRows(kFirstTailRow, md);
  // The head is not needed again: its memory goes back before the tail.
  head_ = RowList();
  head_line_ = std::string();
}

namespace {

namespace fs = std::filesystem;

// Thrown from the writer's source to give the replacement up: the temporary
// file goes, and the file in place stays as it was.
struct GivenUp {};

// An MD2 file converted as the file write asks for its MD bytes.
class Converting final : public ByteSource {
 public:
  Converting(FileReader& reader, char16_t separator) : reader_(reader), stream_(separator) {}

  // The next MD bytes; none once all have been given. Lines that the MD
  // file has as they stand are given where they lie in the reader's buffer,
  // a run of them at a time, rather than copied; other bytes are gathered
  // until there are kFileChunkBytes of them or the input has ended. At a
  // failure of the input, which failure() then gives, throws GivenUp.
  std::string_view Next() override {
    if (!ready_.empty()) return std::exchange(ready_, std::string_view());
    md_.clear();
    while (!ended_ && md_.size() < kFileChunkBytes) {
      if (unread_.empty()) {
        if (!Read()) throw GivenUp{};
        continue;
      }
      stream_.TakeHead(unread_, md_);
      const std::string_view unchanged = stream_.TakeUnchanged(unread_);
      if (unchanged.size() >= kLeastBytesGivenInPlace) {
        if (md_.empty()) return unchanged;
        ready_ = unchanged;
        return md_;
      }
      md_.append(unchanged);
      stream_.Take(unread_, md_);
      unread_ = {};
    }
    return md_;
  }

  // Reads the input to its end without keeping MD bytes, for its failure.
  void Drain() {
    ready_ = {};
    while (!ended_) {
      md_.clear();
      if (unread_.empty()) {
        Read();
      } else {
        stream_.Take(unread_, md_);
        unread_ = {};
      }
    }
  }

  const Status& failure() const { return failure_; }

 private:
  // Fewer bytes than this, given alone, would make more writes than reads;
  // they are gathered with the rest instead.
  static constexpr std::size_t kLeastBytesGivenInPlace = kFileChunkBytes / 4;

  // Reads the next chunk into `unread_`, or at the end of the input finishes
  // the conversion. Gives false at a failure. A failed conversion shows only
  // at the end of the input, after any failed read and after the count of
  // lines, as when rows are read before they are converted.
  bool Read() {
    if (Status read = reader_.Read(unread_); !read.ok()) {
      ended_ = true;
      failure_ = read;
      return false;
    }
    if (unread_.empty()) {
      ended_ = true;
      failure_ = stream_.Finish(md_);
      return failure_.ok();
    }
    return true;
  }

  FileReader& reader_;
  ConversionStream stream_;
  std::string_view unread_;  // the part of the reader's last chunk not yet taken
  std::string_view ready_;   // bytes in the reader's buffer to give after `md_`
  std::string md_;
  bool ended_ = false;
  Status failure_;
};

}  // namespace

Status ConvertMd2FileToMdFile(const InputFile& md2, const fs::path& md_path,
                              char16_t decimal_separator) {
  return ConvertMd2FileToMdFile(md2, md_path, decimal_separator, nullptr);
}

Status ConvertMd2FileToMdFile(const InputFile& md2, const fs::path& md_path,
                              char16_t decimal_separator, ReplaceBatch* batch) {
  FileReader reader;
  std::size_t size = 0;
  if (Status opened = reader.Open(md2, size); !opened.ok()) return opened.WithFile(InputName(md2));
  // An output that cannot be written, where that is known before any byte
  // is made, is said at once: the input, which may be long or never end, is
  // not read for it.
  if (Status writable = CheckWritable(md_path); !writable.ok()) {
    return writable.WithFile(PathText(md_path));
  }
  Converting converting(reader, decimal_separator);

  // A target that takes the bytes as they come gets none before the
  // conversion is complete.
  if (WrittenAsItComes(md_path)) {
    std::string md;
    try {
      for (std::string_view piece = converting.Next(); !piece.empty(); piece = converting.Next()) {
        md.append(piece);
      }
    } catch (const GivenUp&) {
      return converting.failure().WithFile(InputName(md2));
    }
    return ReplaceFileBytes(md_path, md).WithFile(PathText(md_path));
  }

  Status written;
  try {
    written =
        batch != nullptr ? batch->Add(md_path, converting) : ReplaceFileChunks(md_path, converting);
  } catch (const GivenUp&) {
    return converting.failure().WithFile(InputName(md2));
  }
  if (!written.ok()) {
    // The write failed before the input was read to its end, or before it
    // was read at all; a failure of the input comes first.
    converting.Drain();
    if (!converting.failure().ok()) return converting.failure().WithFile(InputName(md2));
    return written.WithFile(PathText(md_path));
  }
  return Status::Ok();
}

Status ConvertMd2FileToMdBytes(const InputFile& md2, std::string& md, char16_t decimal_separator) {
  class Convert final : public ByteSink {
   public:
    explicit Convert(char16_t separator) : stream(separator) {}
    // Room for the MD file, so that a large one is not moved as it grows:
    // a line grows by a byte at most (a lone CR or LF made CR LF), and a row
    // of the table by a few dozen.
    void Expect(std::size_t size) override {
      md.reserve(size + RowList::kMaxRows + kTableRows * kMostTableRowGrowth);
    }
    void Take(std::string_view bytes) override { stream.Take(bytes, md); }
    ConversionStream stream;
    std::string md;
  } convert(decimal_separator);
  if (Status read = ReadFileChunks(md2, convert); !read.ok()) return read.WithFile(InputName(md2));
  if (Status finished = convert.stream.Finish(convert.md); !finished.ok()) {
    return finished.WithFile(InputName(md2));
  }
  md = std::move(convert.md);
  return Status::Ok();
}

}  // namespace md2conv
