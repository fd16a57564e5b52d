// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv-cli as a whole process: its time against a plain C program that
// replaces a file safely with a copy of another, on the largest file and on
// the fixture (cli-vs-c-durable-copy, cli-vs-c-durable-copy-small), against a
// process that copies the file through the core's own safe replace
// (cli-vs-durable-copy, the conversion's own share) and against cp
// (cli-vs-cp), its peak memory on the largest file and on a file of long
// lines and on one with a long row the table copies, against the fixture
// (cli-memory, cli-memory-long-lines, cli-memory-long-head-row), and how time
// and memory grow from 140 to 32,767 rows; and a batch of 1,000 copies of the
// fixture into a fresh folder against cp of the same files (cli-batch-vs-cp)
// and against a C program that copies them durably with one flush for all
// (cli-batch-vs-c-batch), with 10,000 reported beside.

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace md2conv::bench {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> CliConverting(const fs::path& md2, const fs::path& md) {
  return {MD2CONV_CLI_PROGRAM, "--decimal-separator", ".", "-o", md.string(), md2.string()};
}

// A process that reads the file and writes it again with the core's file
// API: the same start, read and safe write (flush and rename included) as
// md2conv-cli, without the conversion.
std::vector<std::string> DurableCopy(const fs::path& from, const fs::path& to) {
  return {MD2CONV_COPY_FILE_PROGRAM, from.string(), to.string()};
}

// The least any program pays to read a file and replace another with it
// safely: a C program's start, the read, the write, both flushes and the
// rename.
std::vector<std::string> CDurableCopy(const fs::path& from, const fs::path& to) {
  return {MD2CONV_C_DURABLE_COPY_PROGRAM, from.string(), to.string()};
}

void CliVsCDurableCopy(benchmark::State& state, int rows) {
  const fs::path md2 = Md2WithRows(rows);
  const auto cli = CliConverting(md2, WorkFolder() / "cli-vs-c.md");
  const auto copy = CDurableCopy(md2, WorkFolder() / "c-durable-copy.md2");
  RunPaired(
      state, [&] { RunSeconds(cli); }, [&] { RunSeconds(copy); });
}
BENCHMARK_CAPTURE(CliVsCDurableCopy, largest, kLargestRows)
    ->Name("cli-vs-c-durable-copy")
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CliVsCDurableCopy, fixture, kFixtureRows)
    ->Name("cli-vs-c-durable-copy-small")
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void CliVsDurableCopy(benchmark::State& state) {
  const fs::path& md2 = LargestMd2();
  const auto cli = CliConverting(md2, WorkFolder() / "cli.md");
  const auto copy = DurableCopy(md2, WorkFolder() / "durable-copy.md2");
  RunPaired(
      state, [&] { RunSeconds(cli); }, [&] { RunSeconds(copy); });
}
BENCHMARK(CliVsDurableCopy)
    ->Name("cli-vs-durable-copy")
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void CliVsCp(benchmark::State& state) {
  const fs::path& md2 = LargestMd2();
  const auto cli = CliConverting(md2, WorkFolder() / "cli.md");
  const std::vector<std::string> cp = {"cp", md2.string(), (WorkFolder() / "cp.md2").string()};
  RunPaired(
      state, [&] { RunSeconds(cli); }, [&] { RunSeconds(cp); });
}
BENCHMARK(CliVsCp)
    ->Name("cli-vs-cp")
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void CliMemory(benchmark::State& state) {
  const auto largest = CliConverting(LargestMd2(), WorkFolder() / "largest.md");
  const auto fixture = CliConverting(FixtureMd2(), WorkFolder() / "fixture.md");
  RunPairedMemory(
      state, [&] { return PeakMemoryKib(largest); }, [&] { return PeakMemoryKib(fixture); });
}
BENCHMARK(CliMemory)->Name("cli-memory")->Iterations(9);

// 32,767 lines of 8,000 bytes: a file near the largest a file may be.
void CliMemoryLongLines(benchmark::State& state) {
  const auto long_lines = CliConverting(LongLinesMd2(), WorkFolder() / "long-lines.md");
  const auto fixture = CliConverting(FixtureMd2(), WorkFolder() / "fixture.md");
  RunPairedMemory(
      state, [&] { return PeakMemoryKib(long_lines); }, [&] { return PeakMemoryKib(fixture); });
  std::error_code ignored;
  fs::remove(WorkFolder() / "long-lines.md", ignored);
}
BENCHMARK(CliMemoryLongLines)->Name("cli-memory-long-lines")->Iterations(5);

// The fixture with one row that the table copies into the MD file, MD2 row
// 36, made 250 MiB long: passed through as it comes, it should cost no more
// memory than the many long tail rows above.
void CliMemoryLongHeadRow(benchmark::State& state) {
  const fs::path md2 = WorkFolder() / "long-head-row.md2";
  {
    std::ifstream in(FixtureMd2(), std::ios::binary);
    std::ofstream out(md2, std::ios::binary);
    std::string line;
    for (int row = 0; std::getline(in, line); ++row) {
      if (row == 36) line.insert(line.size() - 1, std::size_t{250} << 20, ' ');
      line += '\n';
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + md2.string());
  }
  const auto long_row = CliConverting(md2, WorkFolder() / "long-head-row.md");
  const auto fixture = CliConverting(FixtureMd2(), WorkFolder() / "fixture.md");
  RunPairedMemory(
      state, [&] { return PeakMemoryKib(long_row); }, [&] { return PeakMemoryKib(fixture); });
  std::error_code ignored;
  fs::remove(md2, ignored);
  fs::remove(WorkFolder() / "long-head-row.md", ignored);
}
BENCHMARK(CliMemoryLongHeadRow)->Name("cli-memory-long-head-row")->Iterations(5);

void Cli(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const auto cli = CliConverting(Md2WithRows(rows), WorkFolder() / "cli-rows.md");
  long peak_kib = 0;
  for (auto _ : state) state.SetIterationTime(RunSeconds(cli));
  peak_kib = PeakMemoryKib(cli);
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024;
}
BENCHMARK(Cli)
    ->Name("cli")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor of any md2conv-cli run against cp. Not a target; it shows how
// much of cli-vs-cp is start-up and the safe write rather than conversion.
void FileApiCopyVsCp(benchmark::State& state) {
  const fs::path& md2 = LargestMd2();
  const auto copy = DurableCopy(md2, WorkFolder() / "api-copy.md2");
  const std::vector<std::string> cp = {"cp", md2.string(), (WorkFolder() / "cp.md2").string()};
  RunPaired(
      state, [&] { RunSeconds(copy); }, [&] { RunSeconds(cp); });
}
BENCHMARK(FileApiCopyVsCp)
    ->Name("file-api-copy-vs-cp")
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A batch: `count` copies of the fixture, t00000.md2 and on, in a folder of
// their own, made once for each count.
const std::vector<fs::path>& BatchInputs(int count) {
  static std::map<int, std::vector<fs::path>> made;
  std::vector<fs::path>& inputs = made[count];
  if (!inputs.empty()) return inputs;
  const fs::path folder = WorkFolder() / ("batch-" + std::to_string(count));
  fs::create_directories(folder);
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "t%05d.md2", i);
    inputs.push_back(folder / name);
    fs::copy_file(FixtureMd2(), inputs.back(), fs::copy_options::overwrite_existing);
  }
  return inputs;
}

// An empty folder at `folder`, whatever was there.
const fs::path& FreshFolder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directory(folder);
  return folder;
}

// md2conv-cli converting a batch into a fresh folder, the seconds of its run.
double CliBatchSeconds(const std::vector<fs::path>& inputs) {
  std::vector<std::string> cli = {MD2CONV_CLI_PROGRAM, "--decimal-separator", ".", "-d",
                                  FreshFolder(WorkFolder() / "cli-batch").string()};
  for (const fs::path& input : inputs) cli.push_back(input.string());
  return RunSeconds(cli);
}

// The same files copied by `cp` into a fresh folder.
double CpBatchSeconds(const std::vector<fs::path>& inputs) {
  std::vector<std::string> cp = {"cp"};
  for (const fs::path& input : inputs) cp.push_back(input.string());
  cp.push_back(FreshFolder(WorkFolder() / "cp-batch").string());
  return RunSeconds(cp);
}

// The same files copied durably, all with one flush, by a C program.
double CBatchSeconds(const std::vector<fs::path>& inputs) {
  std::vector<std::string> copy = {MD2CONV_C_BATCH_COPY_PROGRAM,
                                   FreshFolder(WorkFolder() / "c-batch").string()};
  for (const fs::path& input : inputs) copy.push_back(input.string());
  return RunSeconds(copy);
}

void CliBatchVsCp(benchmark::State& state) {
  const auto& inputs = BatchInputs(static_cast<int>(state.range(0)));
  RunPairedSeconds(
      state, [&] { return CliBatchSeconds(inputs); }, [&] { return CpBatchSeconds(inputs); });
}
BENCHMARK(CliBatchVsCp)
    ->Name("cli-batch-vs-cp")
    ->ArgName("inputs")
    ->Arg(1000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void CliBatchVsCBatch(benchmark::State& state) {
  const auto& inputs = BatchInputs(static_cast<int>(state.range(0)));
  RunPairedSeconds(
      state, [&] { return CliBatchSeconds(inputs); }, [&] { return CBatchSeconds(inputs); });
}
BENCHMARK(CliBatchVsCBatch)
    ->Name("cli-batch-vs-c-batch")
    ->ArgName("inputs")
    ->Arg(1000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Not a target: how a batch of 10,000 grows, against the same two.
BENCHMARK(CliBatchVsCBatch)
    ->Name("cli-batch-vs-c-batch-10000")
    ->ArgName("inputs")
    ->Arg(10000)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CliBatchVsCp)
    ->Name("cli-batch-vs-cp-10000")
    ->ArgName("inputs")
    ->Arg(10000)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace md2conv::bench

int main(int argc, char** argv) {
  return md2conv::bench::RunBenchmarks(argc, argv,
                                       {{"cli-vs-durable-copy", 1.25, "1.25"},
                                        {"cli-vs-c-durable-copy", 1.4, "1.4"},
                                        {"cli-vs-c-durable-copy-small", 1.5, "1.5"},
                                        {"cli-vs-cp", 2.2, "2.2"},
                                        {"cli-batch-vs-cp", 2.5, "2.5"},
                                        {"cli-batch-vs-c-batch", 1.3, "1.3"},
                                        {"cli-memory", 1.2, "1.2"},
                                        {"cli-memory-long-lines", 2, "2"},
                                        {"cli-memory-long-head-row", 2, "2"}});
}
