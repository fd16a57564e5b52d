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

// A file whose first line is the header of an MD file ("[gp3 magic file]")
// is a Gp3 1.13 file already, converted never: that fails, with the reason
// AlreadyMdFile gives.
//
// Converts the bytes of an MD2 file to the bytes of its MD file as they come,
// a piece at a time, in memory that does not grow with the lines after the
// first 94: the result is byte for byte what ReadTextRows, ConvertMd2ToMd and
// WriteTextRows give one after another, and it fails where they fail, with
// the same reason and line. Only the first 94 lines are decoded into rows, as
// far as the table reads them, and built by ConvertMd2ToMd itself; every
// later line is a tail row, which a decode and an encode give back unchanged
// (every byte is a Windows-1252 character), so its bytes are copied with
// their line end made CR LF.
Status AlreadyMdFile();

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
  // Keeps what the table reads of a part of the head row `row`.
  void TakeHeadPart(int row, std::string_view bytes);
  // Appends the head line read as a row; after the last, builds the table.
  void EndHeadLine(std::string& md);
  // Runs ConvertMd2ToMd on the head rows and appends the table's bytes.
  void BuildTable(std::string& md);

  const char16_t separator_;
  LineCutter cutter_;
  int lines_ = 0;         // the lines begun so far
  bool in_line_ = false;  // the last line begun has not ended yet
  int failed_line_ = 0;   // the line past 32,767, or 0
  bool table_built_ = false;
  Status converted_;       // the table's failure, once built
  RowList head_;           // the rows before the tail, as far as the table reads them
  std::string head_line_;  // what the table reads of the head line being read
  std::string not_kept_;   // the tail's bytes after a failed conversion
  // The start of the first line, as far as it tells an MD file's header.
  std::string first_line_;
  bool md_file_ = false;  // the first line is an MD file's header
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
