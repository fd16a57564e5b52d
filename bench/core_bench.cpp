// SPDX-License-Identifier: GPL-3.0-or-later
// The core on the largest legal input, against the I/O floor of the same
// file API: core-vs-copy, and how the cost grows from the 140-row fixture to
// 32,767 rows, through the rows as the window converts and streaming as
// md2conv-cli does.

#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "documents/conversion.h"
#include "documents/conversion_stream.h"
#include "documents/file_io.h"
#include "documents/row_list.h"
#include "documents/text_file.h"

namespace md2conv::bench {
namespace {

namespace fs = std::filesystem;

void Check(const Status& status) {
  if (!status.ok()) throw std::runtime_error(status.ToString());
}

// What the window does with a file: Load clears both lists and reads, then
// Convert and Save. The window keeps its two lists for the whole run, so
// they are passed in and live across runs.
void ReadConvertWrite(const fs::path& md2_path, const fs::path& md_path, RowList& md2,
                      RowList& md) {
  md2.Clear();
  md.Clear();
  Check(ReadTextRows(md2_path, md2));
  Check(ConvertMd2ToMd(md2, md, u'.'));
  Check(WriteTextRows(md_path, md));
}

// The floor: the same bytes read and written again through the same calls.
void CopyBytes(const fs::path& from, const fs::path& to) {
  std::string bytes;
  Check(ReadFileBytes(from, bytes));
  Check(ReplaceFileBytes(to, bytes));
}

void CoreVsCopy(benchmark::State& state) {
  const fs::path& md2 = LargestMd2();
  const fs::path md = WorkFolder() / "core.md";
  const fs::path copy = WorkFolder() / "copy.md2";
  RowList md2_rows;
  RowList md_rows;
  RunPaired(
      state, [&] { ReadConvertWrite(md2, md, md2_rows, md_rows); }, [&] { CopyBytes(md2, copy); });
}
BENCHMARK(CoreVsCopy)
    ->Name("core-vs-copy")
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Core(benchmark::State& state) {
  const fs::path md2 = Md2WithRows(static_cast<int>(state.range(0)));
  const fs::path md = WorkFolder() / "core-rows.md";
  RowList md2_rows;
  RowList md_rows;
  for (auto _ : state) ReadConvertWrite(md2, md, md2_rows, md_rows);
}
BENCHMARK(Core)
    ->Name("core")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Unit(benchmark::kMicrosecond);

// The same with new lists each time, as one md2conv-cli run has: every page
// of them is fresh memory.
void CoreNewLists(benchmark::State& state) {
  const fs::path md2 = Md2WithRows(static_cast<int>(state.range(0)));
  const fs::path md = WorkFolder() / "core-new.md";
  for (auto _ : state) {
    RowList md2_rows;
    RowList md_rows;
    ReadConvertWrite(md2, md, md2_rows, md_rows);
  }
}
BENCHMARK(CoreNewLists)
    ->Name("core-new-lists")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Unit(benchmark::kMicrosecond);

void Copy(benchmark::State& state) {
  const fs::path md2 = Md2WithRows(static_cast<int>(state.range(0)));
  const fs::path copy = WorkFolder() / "copy-rows.md2";
  for (auto _ : state) CopyBytes(md2, copy);
}
BENCHMARK(Copy)
    ->Name("copy")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Unit(benchmark::kMicrosecond);

// The three steps one by one on the largest file, to show where the time goes.
void ReadOnly(benchmark::State& state) {
  for (auto _ : state) {
    RowList md2;
    Check(ReadTextRows(LargestMd2(), md2));
  }
}
BENCHMARK(ReadOnly)->Name("core-read")->Unit(benchmark::kMicrosecond);

void ConvertOnly(benchmark::State& state) {
  RowList md2;
  Check(ReadTextRows(LargestMd2(), md2));
  for (auto _ : state) {
    RowList md;
    Check(ConvertMd2ToMd(md2, md, u'.'));
  }
}
BENCHMARK(ConvertOnly)->Name("core-convert")->Unit(benchmark::kMicrosecond);

void WriteOnly(benchmark::State& state) {
  RowList md2;
  RowList md;
  Check(ReadTextRows(LargestMd2(), md2));
  Check(ConvertMd2ToMd(md2, md, u'.'));
  const fs::path out = WorkFolder() / "write.md";
  for (auto _ : state) Check(WriteTextRows(out, md));
}
BENCHMARK(WriteOnly)->Name("core-write")->Unit(benchmark::kMicrosecond);

// The streaming conversion of md2conv-cli, file to file.
void CoreStream(benchmark::State& state) {
  const fs::path md2 = Md2WithRows(static_cast<int>(state.range(0)));
  const fs::path md = WorkFolder() / "core-stream.md";
  for (auto _ : state) Check(ConvertMd2FileToMdFile(md2, md, u'.'));
}
BENCHMARK(CoreStream)
    ->Name("core-stream")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Unit(benchmark::kMicrosecond);

// Its work alone on the largest file's bytes, taken in the reader's chunks:
// what it adds to the copy.
void StreamOnly(benchmark::State& state) {
  std::string md2;
  Check(ReadFileBytes(LargestMd2(), md2));
  std::string md;
  for (auto _ : state) {
    md.clear();
    ConversionStream stream(u'.');
    for (std::size_t at = 0; at < md2.size(); at += kFileChunkBytes) {
      stream.Take(std::string_view(md2).substr(at, kFileChunkBytes), md);
    }
    Check(stream.Finish(md));
  }
}
BENCHMARK(StreamOnly)->Name("core-stream-convert")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace md2conv::bench

int main(int argc, char** argv) {
  return md2conv::bench::RunBenchmarks(argc, argv, {{"core-vs-copy", 2, "2"}});
}
