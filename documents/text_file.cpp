// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/text_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "documents/code_page.h"

namespace md2conv {
namespace {

// Writes the bytes of `row` at `out` and gives the end. A row of ASCII alone,
// the usual case, is narrowed in one pass that also looks for other
// characters, a loop the compiler turns into vector code; only a row with
// such a character is written again through the table.
char* EncodeRow(std::u16string_view row, char* out) {
  char16_t all = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    out[i] = static_cast<char>(row[i]);
    all |= row[i];
  }
  if (all >= 0x80) {
    for (std::size_t i = 0; i < row.size(); ++i) out[i] = EncodeWindows1252(row[i]);
  }
  return out + row.size();
}

// The first CR or LF from `at` on, or `end` when there is none. Sixteen
// bytes are looked at together in a vector register where the processor has
// one for all (SSE2 on every x86-64), eight in a plain integer otherwise;
// either is several times faster than a loop over single bytes, and a line's
// bytes are mostly not line ends.
const char* FindLineEnd(const char* at, const char* const end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - at >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    if (found != 0) return at + std::countr_zero(static_cast<unsigned>(found));
    at += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    // The high bit of each byte of `word` that is zero. A byte above a zero
    // byte may show falsely, but the lowest byte shown is always zero.
    const auto zero_bytes = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      const std::uint64_t found =
          zero_bytes(word ^ (kOnes * '\r')) | zero_bytes(word ^ (kOnes * '\n'));
      if (found != 0) return at + std::countr_zero(found) / 8;
      at += 8;
    }
  }
  while (at != end && *at != '\r' && *at != '\n') ++at;
  return at;
}

#if defined(__SSE2__)
// The number of bits set in `bits`. The processor's own instruction is not
// in every x86-64, and std::popcount without it is a call to a loop over the
// bytes; this is a few shifts and adds.
int CountBits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return std::popcount(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((bits * 0x0101010101010101u) >> 56);
#endif
}
#endif

// Passes over the lines from `at` on that end with CR LF, `most` of them at
// most, adds their number to `ends` and gives the start of the first line not
// passed. It stops at a line that ends otherwise (a lone CR or LF), at a line
// with no end before `end`, or after the `most`th line; where it stops at a
// line with an end or none, `line_end` is where that line ends (`end` for
// none), else it is left as it was. A run of such lines, the usual case, is
// looked at 64 bytes at a time where the processor has vector registers for
// it (SSE2 on every x86-64): a block passes as a whole when each of its LFs
// follows a CR and each CR is followed by an LF, and its lines are counted at
// once, whatever their length.
const char* PassCrLfLines(const char* at, const char* const end, std::size_t most,
                          std::size_t& ends, const char*& line_end) {
  const char* line = at;  // the start of the first line not passed
  std::size_t passed = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Bit i is set where byte i of the 64 at `block` is `c`.
  const auto where = [](const char* block, const __m128i& c) {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      bits |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c))))
              << (16 * part);
    }
    return bits;
  };
  std::uint64_t cr_before = 0;  // the block before ended with a CR: this one begins with its LF
  for (const char* block = at; end - block >= 64; block += 64) {
    const std::uint64_t crs = where(block, cr);
    const std::uint64_t lfs = where(block, lf);
    if (lfs != ((crs << 1) | cr_before)) break;
    const auto lines = static_cast<std::size_t>(CountBits(lfs));
    if (lines > most - passed) break;
    passed += lines;
    if (lfs != 0) line = block + std::bit_width(lfs);
    cr_before = crs >> 63;
  }
#endif
  // The rest, or the block that did not pass, a line at a time.
  while (passed < most) {
    const char* const found = FindLineEnd(line, end);
    if (end - found < 2 || found[0] != '\r' || found[1] != '\n') {
      line_end = found;
      break;
    }
    line = found + 2;
    ++passed;
  }
  ends += passed;
  return line;
}

// Room made up front for at most this many characters: far more than any
// magic data file holds, so a real file is read without moving its rows, while
// a huge file that is not one fails at its 32,768th line without first taking
// twice its size in memory.
constexpr std::size_t kMostCharactersReserved = std::size_t{1} << 23;

// The bytes of `rows` as a file: a byte for each character, and a line end
// of two after each row.
std::size_t FileSize(const RowList& rows) {
  return rows.Characters() + 2 * static_cast<std::size_t>(rows.Count());
}

}  // namespace

Status TooManyLines(int line) { return Status::Error("more than 32,767 lines", line); }

bool LineCutter::Next(std::string_view& bytes, LinePart& part) {
  SkipLfAfterCr(bytes);
  if (bytes.empty()) return false;
  const char* const at = bytes.data();
  const char* const end = at + bytes.size();
  const char* const line_end = FindLineEnd(at, end);
  part.bytes = std::string_view(at, static_cast<std::size_t>(line_end - at));
  part.ends_line = line_end != end;
  const char* const next = part.ends_line ? PastLineEnd(line_end, end) : end;
  bytes = std::string_view(next, static_cast<std::size_t>(end - next));
  return true;
}

std::size_t LineCutter::CopyLines(std::string_view& bytes, std::size_t most_ends, std::string& out,
                                  bool& in_line) {
  in_line = false;
  SkipLfAfterCr(bytes);
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const char* copied = at;  // the bytes before it are in `out`
  std::size_t ends = 0;
  while (at != end && ends < most_ends) {
    // Lines that end with CR LF stay as they stand.
    const char* line_end = end;
    at = PassCrLfLines(at, end, most_ends - ends, ends, line_end);
    if (at == end || ends == most_ends) break;
    if (line_end == end) {
      in_line = true;
      at = end;
      break;
    }
    // A lone CR or LF: the line is appended with a CR LF end instead.
    ++ends;
    out.append(copied, line_end);
    out.append("\r\n");
    copied = at = PastLineEnd(line_end, end);
  }
  out.append(copied, at);
  bytes = std::string_view(at, static_cast<std::size_t>(end - at));
  return ends;
}

std::size_t LineCutter::TakeCrLfLines(std::string_view& bytes, std::size_t most_ends,
                                      std::string_view& taken, bool& in_line) {
  in_line = false;
  SkipLfAfterCr(bytes);
  const char* const at = bytes.data();
  const char* const end = at + bytes.size();
  std::size_t ends = 0;
  const char* line_end = nullptr;
  const char* stop = PassCrLfLines(at, end, most_ends, ends, line_end);
  if (stop != end && line_end == end) {
    // The last line goes on in the next piece; what came of it stands.
    in_line = true;
    stop = end;
  }
  taken = std::string_view(at, static_cast<std::size_t>(stop - at));
  bytes.remove_prefix(taken.size());
  return ends;
}

void LineCutter::SkipLfAfterCr(std::string_view& bytes) {
  if (!after_cr_ || bytes.empty()) return;
  after_cr_ = false;
  if (bytes.front() == '\n') bytes.remove_prefix(1);
}

const char* LineCutter::PastLineEnd(const char* line_end, const char* end) {
  const char* next = line_end + 1;
  if (*line_end == '\r') {
    if (next == end) {
      after_cr_ = true;
    } else if (*next == '\n') {
      ++next;
    }
  }
  return next;
}

Status ParseTextRows(std::string_view bytes, RowList& rows) {
  TextRowParser parser(rows);
  parser.Expect(bytes.size());
  parser.Take(bytes);
  return parser.Finish();
}

void TextRowParser::Expect(std::size_t bytes) {
  // Every line has at least one byte, and no character more than its bytes.
  rows_.Reserve(std::min(bytes, kMostCharactersReserved),
                static_cast<int>(std::min<std::size_t>(bytes, RowList::kMaxRows - rows_.Count())));
}

void TextRowParser::Take(std::string_view bytes) {
  LinePart part;
  while (failed_line_ == 0 && cutter_.Next(bytes, part)) {
    if (!part.ends_line) {
      // The line goes on in the next piece. One that cannot fit is not kept.
      if (partial_.empty() && rows_.Count() >= RowList::kMaxRows) {
        failed_line_ = line_ + 1;
        return;
      }
      partial_.append(part.bytes);
      return;
    }
    std::string_view line = part.bytes;
    if (!partial_.empty()) {
      partial_.append(line);
      line = partial_;
    }
    if (!AddRow(line)) return;
    partial_.clear();
  }
}

Status TextRowParser::Finish() {
  if (failed_line_ == 0 && !partial_.empty()) {
    AddRow(partial_);
    partial_.clear();
  }
  if (failed_line_ != 0) return TooManyLines(failed_line_);
  return Status::Ok();
}

bool TextRowParser::AddRow(std::string_view line) {
  ++line_;
  if (rows_.AppendFilled(line.size(), [line](char16_t* out) { DecodeWindows1252(line, out); })) {
    return true;
  }
  failed_line_ = line_;
  return false;
}

std::string FormatTextRows(const RowList& rows) {
  std::string bytes;
  bytes.reserve(FileSize(rows));
  TextRowEncoder encoder(rows);
  for (std::string_view piece = encoder.Next(); !piece.empty(); piece = encoder.Next()) {
    bytes.append(piece);
  }
  return bytes;
}

TextRowEncoder::TextRowEncoder(const RowList& rows, std::size_t piece_bytes)
    // No larger than all the bytes: a small file needs no large buffer.
    : rows_(rows), buffer_(std::max<std::size_t>(std::min(FileSize(rows), piece_bytes), 1), '\0') {}

std::string_view TextRowEncoder::Next() {
  // Written through a pointer into the buffer: appending byte by byte cost
  // more than the whole rest of a write.
  char* out = buffer_.data();
  char* const end = out + buffer_.size();
  for (; row_ < rows_.Count(); ++row_, done_ = 0) {
    const std::u16string_view row = *rows_.RowAt(row_);
    std::size_t room = static_cast<std::size_t>(end - out);
    if (done_ == 0 && row.size() + 2 <= room) {  // the usual case: all of it fits
      out = EncodeRow(row, out);
      *out++ = '\r';
      *out++ = '\n';
      continue;
    }
    // A row the end of the buffer cuts: as much of it as fits, and the
    // rest, its line end included, in the next pieces.
    if (done_ < row.size()) {
      const std::size_t size = std::min(row.size() - done_, room);
      out = EncodeRow(row.substr(done_, size), out);
      done_ += size;
      room -= size;
    }
    for (; done_ >= row.size() && done_ < row.size() + 2 && room > 0; ++done_, --room) {
      *out++ = done_ == row.size() ? '\r' : '\n';
    }
    if (done_ < row.size() + 2) break;
  }
  return std::string_view(buffer_.data(), static_cast<std::size_t>(out - buffer_.data()));
}

Status ReadTextRows(const InputFile& input, RowList& rows) {
  TextRowParser parser(rows);
  const Status read = ReadFileChunks(input, parser);
  if (!read.ok()) {
    parser.Undo();
    return read.WithFile(InputName(input));
  }
  return parser.Finish().WithFile(InputName(input));
}

Status WriteTextRows(const std::filesystem::path& path, const RowList& rows) {
  TextRowEncoder encoder(rows);
  return ReplaceFileChunks(path, encoder).WithFile(PathText(path));
}

}  // namespace md2conv
