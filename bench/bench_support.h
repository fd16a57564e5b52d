// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_BENCH_BENCH_SUPPORT_H_
#define MD2CONV_BENCH_BENCH_SUPPORT_H_

// What the benchmark programs share: the input files, running a program as a
// whole process, medians, and the summary line each target prints.
//
// Every target is a ratio of two things measured side by side in one run, so
// that a busy machine slows both alike: the two are run alternately, and the
// median of one is divided by the median of the other.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "documents/row_list.h"

namespace md2conv::bench {

// The largest legal input: as many rows as a row list holds.
inline constexpr int kLargestRows = RowList::kMaxRows;
// The rows of the fixture documents/testdata/track.md2.
inline constexpr int kFixtureRows = 140;

// The bytes of an MD2 file of `rows` rows (CR LF after each) whose number
// fields are all valid, so the conversion runs to its end. Each row is 30
// characters, so kLargestRows rows make just under 1 MiB.
std::string GeneratedMd2Bytes(int rows);

// The longest rows of the file of long lines: with a row list full of them
// the file stays just under the 256 MiB a file may hold.
inline constexpr std::size_t kLongRowBytes = 8000;

// The same rows written to `path` a row at a time, each padded with blanks
// before its line end to `row_bytes` bytes, CR LF included, when shorter.
void WriteGeneratedMd2(const std::filesystem::path& path, int rows, std::size_t row_bytes);

// The folder this benchmark program works in, made on first use and removed
// when the program ends.
const std::filesystem::path& WorkFolder();

// The generated file of kLargestRows rows, in WorkFolder().
const std::filesystem::path& LargestMd2();

// A generated file of kLargestRows rows of kLongRowBytes bytes each (about
// 250 MiB), in WorkFolder().
const std::filesystem::path& LongLinesMd2();

// The 140-row fixture.
std::filesystem::path FixtureMd2();

// The MD2 file for a benchmark argument: kFixtureRows gives the fixture,
// kLargestRows the generated file.
std::filesystem::path Md2WithRows(int rows);

double Median(std::vector<double> values);

double SecondsSince(std::chrono::steady_clock::time_point start);

// One finished child process.
struct ProcessRun {
  double seconds = 0;    // from spawning to reaping
  long peak_kib = 0;     // the child's own peak resident memory (ru_maxrss)
  int exit_status = -1;  // -1 when it did not exit normally
  std::string output;    // its standard output, when asked for
};

// Runs `argv` (argv[0] is looked up in PATH when it has no slash) with
// standard input and standard error on /dev/null, and standard output too
// unless `capture_output`. Throws when it cannot be started.
ProcessRun RunProcess(const std::vector<std::string>& argv, bool capture_output = false);

// The seconds `argv` takes as a whole process. Throws when it does not exit
// with status 0, naming the command.
double RunSeconds(const std::vector<std::string>& argv);

// The peak resident memory in KiB of `argv` run as a whole process. It is
// measured by a small launcher: a child's ru_maxrss starts at the size of the
// process it was spawned from, and the launcher is much smaller than any
// program measured. Throws when the program fails.
long PeakMemoryKib(const std::vector<std::string>& argv);

// The benchmark loop for a paired target: each iteration runs `measured` and
// `reference` once, in alternating order, and times each. Sets the counters
// "ratio" (median of `measured` over median of `reference`) and the two
// medians in milliseconds. Use with UseManualTime().
void RunPaired(benchmark::State& state, const std::function<void()>& measured,
               const std::function<void()>& reference);

// The same for runs that need their own preparation (such as a fresh
// folder), which is not to be timed: `measured` and `reference` each give
// the seconds of the part that counts.
void RunPairedSeconds(benchmark::State& state, const std::function<double()>& measured,
                      const std::function<double()>& reference);

// The same for memory: `measured` and `reference` each give a peak in KiB.
// Sets "ratio" and the two medians in MiB.
void RunPairedMemory(benchmark::State& state, const std::function<long()>& measured,
                     const std::function<long()>& reference);

// A target: the benchmark registered under `name` sets the counter "ratio",
// which must not exceed `limit`. `limit_text` is how the limit is written.
struct Target {
  std::string_view name;
  double limit;
  std::string_view limit_text;
};

// Runs the registered benchmarks, then prints one line per target:
// "NAME ratio VALUE target LIMIT" (VALUE "missing" when the benchmark did not
// run). The lines are also appended to the file named by the environment
// variable MD2CONV_BENCH_SUMMARY, when it is set. Gives 0 when every target
// was met, 1 otherwise.
int RunBenchmarks(int argc, char** argv, std::initializer_list<Target> targets);

}  // namespace md2conv::bench

#endif  // MD2CONV_BENCH_BENCH_SUPPORT_H_
