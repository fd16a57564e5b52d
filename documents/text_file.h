// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_TEXT_FILE_H_
#define MD2CONV_DOCUMENTS_TEXT_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "documents/file_io.h"
#include "documents/row_list.h"
#include "documents/status.h"

namespace md2conv {

// Magic data files are line files of Windows-1252 text. When reading, CR LF,
// a lone CR and a lone LF each end a line, and a line end at the very end of
// the file gives no extra row. When writing, every row ends with CR LF.

// The reason a file of more than 32,767 lines is refused, at the line
// `line` that does not fit.
Status TooManyLines(int line);

// One part of a line, as LineCutter gives it.
struct LinePart {
  std::string_view bytes;  // the line's bytes in this piece, without its line end
  bool ends_line;          // the line ends here; else it goes on in the next piece
};

// Cuts bytes that come in pieces into lines by the rule above, however the
// pieces are cut: a line may go on over several pieces, and a CR that ends
// one piece makes an LF that starts the next part of the same line end.
// Every reader of line files cuts its lines here, so they all agree.
class LineCutter {
 public:
  // Takes the next part of a line from the front of `bytes` and gives true,
  // or gives false when `bytes` holds no more. A part that does not end its
  // line is never empty and takes the rest of `bytes`.
  bool Next(std::string_view& bytes, LinePart& part);

  // Cuts lines from the front of `bytes` as Next does and appends them to
  // `out`, each line end made CR LF, until `bytes` is used up or `most_ends`
  // lines have ended; a line that goes on in the next piece is appended as
  // far as it comes, and `in_line` then says so. Gives the number of lines
  // ended. The same as a loop over Next, but whole runs of lines that end
  // with CR LF are appended at once.
  std::size_t CopyLines(std::string_view& bytes, std::size_t most_ends, std::string& out,
                        bool& in_line);

  // Takes from the front of `bytes` what CopyLines would append unchanged,
  // without copying it: the lines that end with CR LF, at most `most_ends`
  // of them, and, where no line end follows, the part of a line that goes on
  // in the next piece, which `in_line` then says. `taken` is set to those
  // bytes (a view into `bytes`), and the number of lines ended is given. It
  // stops before a line that ends with a lone CR or LF, or with a CR that is
  // the last byte of `bytes`; such a line, and what follows, stays in `bytes`
  // for CopyLines.
  std::size_t TakeCrLfLines(std::string_view& bytes, std::size_t most_ends, std::string_view& taken,
                            bool& in_line);

 private:
  // Passes over an LF at the start of `bytes` that ends the CR the last
  // piece ended with.
  void SkipLfAfterCr(std::string_view& bytes);
  // Where the bytes after the line end at `line_end` begin: past the LF of a
  // CR LF; a CR that ends the piece leaves its LF to the next piece.
  const char* PastLineEnd(const char* line_end, const char* end);

  bool after_cr_ = false;  // the last piece ended with a CR
};

// Appends one row to `rows` for each line of `bytes`. Fails with the line
// number when a line does not fit into the list (more than 32,767 lines); the
// rows appended before stay.
Status ParseTextRows(std::string_view bytes, RowList& rows);

// The same for bytes that come in pieces, such as a file read a chunk at a
// time: however the bytes are cut, the rows are those of the whole. A line
// may go on over several pieces, and a CR that ends one piece makes an LF
// that starts the next part of the same line end. As the sink of a file read
// (file_io.h) it parses the file as it comes.
class TextRowParser final : public ByteSink {
 public:
  // Appends to `rows`, after the rows it holds.
  explicit TextRowParser(RowList& rows) : rows_(rows), first_row_(rows.Count()) {}
  TextRowParser(const TextRowParser&) = delete;
  TextRowParser& operator=(const TextRowParser&) = delete;

  // Makes room in the list for the rows of `bytes` bytes still to come, when
  // their number is known before they come. Changes no row.
  void Expect(std::size_t bytes) override;

  // Parses the next piece. Once a line does not fit into the list, the bytes
  // after it are passed over.
  void Take(std::string_view bytes) override;

  // Ends the input: a last line without a line end becomes a row as well.
  // Fails with the line number when a line did not fit into the list (more
  // than 32,767 lines); the rows appended before stay.
  Status Finish();

  // Removes every row the parser has appended, so the list is as it was
  // before: for a read that fails part-way.
  void Undo() { rows_.Truncate(first_row_); }

 private:
  // Appends `line` as a row, or notes that it did not fit.
  bool AddRow(std::string_view line);

  RowList& rows_;
  const int first_row_;
  LineCutter cutter_;
  int line_ = 0;         // the lines begun so far
  int failed_line_ = 0;  // the line that did not fit, or 0
  std::string partial_;  // the start of a line the last piece cut off
};

// The bytes of a file holding `rows`: each row, then CR LF.
std::string FormatTextRows(const RowList& rows);

// The same bytes a piece at a time, made in one buffer of at most
// `piece_bytes` bytes, so that writing a large list needs no copy of all its
// bytes. As the source of a file write (file_io.h) it encodes the file as it
// goes out.
class TextRowEncoder final : public ByteSource {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

  // `rows` must stay unchanged while the encoder is used.
  explicit TextRowEncoder(const RowList& rows, std::size_t piece_bytes = kPieceBytes);

  // The next bytes, from 1 to `piece_bytes` of them, or none once all have
  // been given. They stay valid until the next call.
  std::string_view Next() override;

 private:
  const RowList& rows_;
  std::string buffer_;
  int row_ = 0;           // the row being encoded
  std::size_t done_ = 0;  // its characters given so far, then its CR and LF
};

// Reads `input` (a file by its path, or one already open such as standard
// input, as ReadFileChunks takes it, with the same preconditions) and appends
// a row for each of its lines to `rows`. Fails, naming the input by
// InputName, when it cannot be opened or read (with the system's reason), is
// larger than kMaxFileBytes or has more than 32,767 lines; a read that fails,
// even part-way through the file, appends nothing.
Status ReadTextRows(const InputFile& input, RowList& rows);

// Writes `rows` as the file at `path`, creating or replacing it without a
// question, as ReplaceFileChunks does: an existing regular file is replaced
// atomically and keeps its owner, attributes and permissions; on a failure
// it stays as it was (written in place, the reason says when it may not).
Status WriteTextRows(const std::filesystem::path& path, const RowList& rows);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_TEXT_FILE_H_
