// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_CONVERSION_STREAM_H_
#define MD2CONV_DOCUMENTS_CONVERSION_STREAM_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "documents/conversion.h"
#include "documents/file_io.h"
#include "documents/number_text.h"
#include "documents/row_list.h"
#include "documents/status.h"
#include "documents/text_file.h"

namespace md2conv {

// The failure of a conversion whose input is a Gp3 1.13 file already: its
// first line is the header of an MD file ("[gp3 magic file]").
Status AlreadyMdFile();

// Converts the bytes of an MD2 file to the bytes of its MD file as they come,
// a piece at a time, in memory that does not grow with the file or any of
// its lines: the result is byte for byte what ReadTextRows, ConvertMd2ToMd
// and WriteTextRows give one after another, and it fails where they fail,
// with the same reason and line. Of the first 94 lines, the table's number
// fields are decoded into rows and its MD rows built by ConvertTableRows, as
// ConvertMd2ToMd builds them, each as soon as the row it reads has come; a
// row the table copies whole, and every later line, a tail row, is given
// back unchanged by a decode and an encode (every byte is a Windows-1252
// character), so its bytes are copied as they come, with their line end
// made CR LF. A Gp3 1.13 file is never converted: it fails with
// AlreadyMdFile once its first line has ended, before any MD byte is made.
class ConversionStream {
 public:
  explicit ConversionStream(char16_t decimal_separator = SystemDecimalSeparator())
      : separator_(decimal_separator) {}
  ConversionStream(const ConversionStream&) = delete;
  ConversionStream& operator=(const ConversionStream&) = delete;

  // Converts the next bytes of the MD2 file and appends the MD bytes that are
  // ready to `md`. Once the conversion is sure to fail, appends nothing
  // more; the bytes still to come then only count lines, since a file of
  // too many lines fails for that first.
  void Take(std::string_view md2, std::string& md);

  // The same as Take, in two steps that let the caller write most bytes
  // from where they lie: TakeHead takes the head lines from the front of
  // `md2`, appends the table to `md` once they are all there, and leaves the
  // bytes after the head in `md2`; TakeUnchanged then takes from the front
  // of `md2` the tail lines that stand in the MD file byte for byte and gives
  // them (a view into `md2`), leaving any line it cannot give so for Take.
  // TakeUnchanged gives nothing before the table, or once the conversion is
  // sure to fail.
  void TakeHead(std::string_view& md2, std::string& md);
  std::string_view TakeUnchanged(std::string_view& md2);

  // Ends the MD2 file, once: appends the rest of the MD bytes to `md`. Fails
  // with the line when the file has more than 32,767 lines, or else as
  // ConvertMd2ToMd fails on the file's rows. After a failure the bytes
  // appended to `md` are no MD file and are to be dropped.
  Status Finish(std::string& md);

 private:
  // At the start of the head line of `row`: a row the next MD row copies
  // whole is passed through as it comes, as tail rows are, so that a long
  // one costs no memory.
  void BeginHeadLine(int row);
  // Keeps what the table reads of a part of the head line being read, or
  // passes it through to `md`.
  void TakeHeadPart(int row, std::string_view bytes, std::string& md);
  // Appends the head line read as a row and the MD rows that can now be
  // built; after the last, the rest of the table.
  void EndHeadLine(std::string& md);
  // Builds the MD rows of the table that read no row past the first `rows`
  // and appends their bytes, up to the first failure, which it keeps.
  void BuildReadyRows(int rows, std::string& md);
  // Builds the rest of the table once the head has ended (or the file
  // before it); its rows are not needed again.
  void BuildTable(std::string& md);

  const char16_t separator_;
  LineCutter cutter_;
  int lines_ = 0;         // the lines begun so far
  bool in_line_ = false;  // the last line begun has not ended yet
  int failed_line_ = 0;   // the line past 32,767, or 0
  bool table_built_ = false;
  Status converted_;           // the table's first failure
  int next_table_row_ = 0;     // the next MD row of the table to build
  bool passing_line_ = false;  // the head line being read goes through to the MD bytes
  RowList head_;               // the rows before the tail, as far as the table reads them
  std::string head_line_;      // what the table reads of the head line being read
  std::string not_kept_;       // the tail's bytes after a failed conversion
  // The start of the first line, as far as it tells an MD file's header.
  std::string first_line_;
};

// Converts the MD2 file `md2` (a file by its path, or one already open such
// as standard input, as ReadFileChunks takes it, with the same
// preconditions) to the MD file at `md_path` through a ConversionStream, in
// memory that does not grow with the file: the same bytes, and the same
// failure with the same message, as ReadTextRows, ConvertMd2ToMd and
// WriteTextRows one after another, but for an output that CheckWritable
// refuses: that is said once the input is open, before any of it is read,
// since the input may be long or never end. A failure writes nothing: the MD bytes go
// to a temporary file, which replaces `md_path` only once the MD2 file has been
// read to its end and converted; a target that takes the bytes as they come
// (WrittenAsItComes: a device, a FIFO, an open descriptor) gets them only
// then, from memory.
Status ConvertMd2FileToMdFile(const InputFile& md2, const std::filesystem::path& md_path,
                              char16_t decimal_separator = SystemDecimalSeparator());

// The same as one of a batch: the MD file is written through `batch` (when
// not null), so that it may wait to be flushed with the others.
Status ConvertMd2FileToMdFile(const InputFile& md2, const std::filesystem::path& md_path,
                              char16_t decimal_separator, ReplaceBatch* batch);

// The same, giving all the MD bytes in `md`: for standard output, which must
// get nothing before the input has been read to its end. `md` is unchanged on
// failure.
Status ConvertMd2FileToMdBytes(const InputFile& md2, std::string& md,
                               char16_t decimal_separator = SystemDecimalSeparator());

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_CONVERSION_STREAM_H_
