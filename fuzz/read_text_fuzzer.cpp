// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a line file: any bytes give rows, or a clean failure past 32,767
// lines; the same bytes cut into pieces give the same rows; the rows format
// back to the input with every line end made CR LF, in one piece or many,
// and parse back to the same rows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/code_page.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "fuzz/fuzz_check.h"

namespace {

using md2conv::RowList;

// The lines of `bytes`, found another way than the reader does: every CR LF
// and then every lone CR becomes LF, and the text is cut at each LF. A line
// end at the very end gives no empty line after it.
std::vector<std::string> Lines(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i] == '\r' ? '\n' : bytes[i]);
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!text.empty() && text.back() != '\n') lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = Lines(bytes);

  RowList rows;
  const md2conv::Status status = md2conv::ParseTextRows(bytes, rows);

  // Every row is its line, decoded one byte to one character.
  const std::size_t kept = std::min<std::size_t>(lines.size(), RowList::kMaxRows);
  MD2CONV_FUZZ_CHECK(static_cast<std::size_t>(rows.Count()) == kept);
  for (std::size_t i = 0; i < kept; ++i) {
    const std::u16string_view row = *rows.RowAt(static_cast<int>(i));
    MD2CONV_FUZZ_CHECK(row.size() == lines[i].size());
    MD2CONV_FUZZ_CHECK(md2conv::EncodeWindows1252(row) == lines[i]);
  }

  // The same bytes in pieces, as a file is read, give the same rows: the
  // first byte chooses the size of the pieces, so the fuzzer tries every
  // line and line end cut at every place.
  if (size > 0) {
    const std::size_t piece = 1 + data[0] % 64;
    RowList pieced;
    md2conv::TextRowParser parser(pieced);
    for (std::size_t at = 0; at < size; at += piece) parser.Take(bytes.substr(at, piece));
    const md2conv::Status pieced_status = parser.Finish();
    MD2CONV_FUZZ_CHECK(pieced_status.ok() == status.ok());
    MD2CONV_FUZZ_CHECK(pieced_status.line() == status.line());
    MD2CONV_FUZZ_CHECK(pieced == rows);
  }

  if (lines.size() > RowList::kMaxRows) {
    MD2CONV_FUZZ_CHECK(!status.ok());
    MD2CONV_FUZZ_CHECK(status.line() == RowList::kMaxRows + 1);
    MD2CONV_FUZZ_CHECK(!status.reason().empty());
    return 0;
  }
  MD2CONV_FUZZ_CHECK(status.ok());

  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  const std::string written = md2conv::FormatTextRows(rows);
  MD2CONV_FUZZ_CHECK(written == expected);

  // Written in pieces of the same size, the bytes are the same.
  if (size > 0) {
    md2conv::TextRowEncoder encoder(rows, 1 + data[0] % 64);
    std::string pieced;
    for (std::string_view piece = encoder.Next(); !piece.empty(); piece = encoder.Next()) {
      pieced += piece;
    }
    MD2CONV_FUZZ_CHECK(pieced == expected);
  }

  RowList back;
  MD2CONV_FUZZ_CHECK(md2conv::ParseTextRows(written, back).ok());
  MD2CONV_FUZZ_CHECK(back == rows);
  return 0;
}
