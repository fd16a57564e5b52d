#ifndef MD2CONV_DOCUMENTS_TEXT_FILE_H_
#define MD2CONV_DOCUMENTS_TEXT_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "documents/row_list.h"
#include "documents/status.h"

namespace md2conv {

// Magic data files are line files of Windows-1252 text. When reading, CR LF,
// a lone CR and a lone LF each end a line, and a line end at the very end of
// the file gives no extra row. When writing, every row ends with CR LF.

// Appends one row to `rows` for each line of `bytes`. Fails with the line
// number when a line does not fit into the list (more than 32,767 lines); the
// rows appended before stay.
Status ParseTextRows(std::string_view bytes, RowList& rows);

// The bytes of a file holding `rows`: each row, then CR LF.
std::string FormatTextRows(const RowList& rows);

// Reads the file at `path` and appends a row for each of its lines to `rows`.
// Fails when the file cannot be opened or read (with the system's reason) or
// has more than 32,767 lines; a file that cannot be read appends nothing.
Status ReadTextRows(const std::filesystem::path& path, RowList& rows);

// Writes `rows` as the file at `path`, creating or replacing it without a
// question. An existing regular file is replaced atomically: on any failure
// it stays exactly as it was, and no new file is left behind. A symbolic link
// keeps pointing to the file, which is replaced. A target that is not a
// regular file (a device, a FIFO) is written in place.
Status WriteTextRows(const std::filesystem::path& path, const RowList& rows);

// `path` as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_TEXT_FILE_H_
