// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

// Gives the benchmarks their input files, runs child processes while taking their time and peak
// memory, and compares a measured action with a reference one. The paired runs store the quotient
// of two medians in a "ratio" counter; the reporter collects it while the benchmarks run, and
// RunBenchmarks then holds it against the targets to choose the exit status. Generated files are
// made on first use in one temporary folder, which is removed when the process exits normally. The
// variable declared here is the environment handed on to the children.
extern char** environ;

namespace md2conv::bench {
namespace {

namespace fs = std::filesystem;

// Rows the conversion reads a number from: two characters for the offset
// rows, three for the factor rows.
bool IsOffsetRow(int row) { return row >= 2 && row <= 9; }
bool IsFactorRow(int row) {
  return row == 54 || row == 55 || row == 58 || row == 59 || row == 62 || row == 63;
}

// Row `row` of a generated file of `rows` rows, with its CR LF.
std::string GeneratedRow(int row, int rows) {
  // Kept to five digits so that the number fits its column, which "%-5d" pads but does not cut.
  int value = row % 100000;
  if (IsOffsetRow(row)) value = 10 + row;       // two digits: "12"
  if (IsFactorRow(row)) value = 400 + 3 * row;  // three digits: 562 to 589
  char line[64];
  // With row numbers of up to five digits each row is 32 bytes: 30 characters and the CR LF. The
  // returned size leaves out the terminating null.
  const int size =
      std::snprintf(line, sizeof line, "%-5d     ; row %05d of %05d\r\n", value, row, rows);
  return std::string(line, static_cast<std::size_t>(size));
}

// Owns a temporary folder: made in the constructor, removed with all its contents in the
// destructor. It cannot be copied, because two owners would remove the same folder. mkdtemp
// replaces the X's in the string it is given, so the path is known only after that call.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "md2conv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder in " + fs::temp_directory_path().string());
    }
    path_ = pattern;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    // Takes the error instead of letting remove_all throw it, since an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  // Closes the descriptor held so far and takes ownership of the new one; without an argument it
  // only closes and holds nothing, so the destructor will not close it again.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Reads errno, so it belongs directly after the call that failed.
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Joins with blanks and without quoting: good for a message, not for running again.
std::string CommandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& arg : argv) text += (text.empty() ? "" : " ") + arg;
  return text;
}

// Keeps the "ratio" counter of each run whose benchmark is a target.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colors are used only on a terminal, so redirected output has no escape codes in it.
  SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A failed run leaves no ratio, and its target then counts as missing.
      if (run.error_occurred) continue;
      const auto ratio = run.counters.find("ratio");
      // Stored under the function's name without its arguments, so of several runs of one function
      // the last one reported stays.
      if (ratio != run.counters.end()) ratios_[run.run_name.function_name] = ratio->second.value;
    }
  }
  const std::map<std::string, double>& ratios() const { return ratios_; }

 private:
  std::map<std::string, double> ratios_;
};

}  // namespace

std::string GeneratedMd2Bytes(int rows) {
  std::string bytes;
  // 32 bytes is the length of a generated row, so the string need not grow while it is filled.
  bytes.reserve(static_cast<std::size_t>(rows) * 32);
  for (int row = 0; row < rows; ++row) bytes += GeneratedRow(row, rows);
  return bytes;
}

void WriteGeneratedMd2(const fs::path& path, int rows, std::size_t row_bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string row;
  for (int i = 0; i < rows; ++i) {
    row = GeneratedRow(i, rows);
    // Pads in front of the CR LF so that the line end stays last: for 40 bytes, a 32-byte row gets
    // 8 blanks at position 30. A row_bytes of 0 leaves rows as they are.
    if (row.size() < row_bytes) row.insert(row.size() - 2, row_bytes - row.size(), ' ');
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  // A failed open or write leaves the stream in its failed state, so this one check covers the
  // whole file and the last buffered bytes too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

const fs::path& WorkFolder() {
  // Made at the first call and kept until exit, so all generated files share one folder.
  static const Folder folder;
  return folder.path();
}

const fs::path& LargestMd2() {
  // The file is written once, at the first call. If that throws, nothing counts as initialized and
  // the next call tries again.
  static const fs::path path = [] {
    const fs::path file = WorkFolder() / "largest.md2";
    WriteGeneratedMd2(file, kLargestRows, 0);
    return file;
  }();
  return path;
}

const fs::path& LongLinesMd2() {
  static const fs::path path = [] {
    const fs::path file = WorkFolder() / "long-lines.md2";
    WriteGeneratedMd2(file, kLargestRows, kLongRowBytes);
    return file;
  }();
  return path;
}

fs::path FixtureMd2() { return fs::path(MD2CONV_FIXTURES) / "track.md2"; }

fs::path Md2WithRows(int rows) {
  if (rows == kFixtureRows) return FixtureMd2();
  if (rows == kLargestRows) return LargestMd2();
  throw std::invalid_argument("no MD2 file of " + std::to_string(rows) + " rows");
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5. No samples give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunSeconds(const std::vector<std::string>& argv) {
  const ProcessRun run = RunProcess(argv);
  // A command that fails early would look fast, so its time is thrown away with the exception.
  if (run.exit_status != 0) {
    std::string command;
    for (const std::string& word : argv) command += (command.empty() ? "" : " ") + word;
    throw std::runtime_error(command + " failed with exit status " +
                             std::to_string(run.exit_status));
  }
  return run.seconds;
}

ProcessRun RunProcess(const std::vector<std::string>& argv, bool capture_output) {
  // These pointers lead into the caller's strings, which live through the spawn. The list must not
  // be empty, as its first word is the program to start.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  Descriptor read_end;
  Descriptor write_end;
  if (capture_output) {
    int ends[2];
    // Close-on-exec keeps the child from inheriting the two original ends; the copy that dup2
    // makes as its standard output does not carry the flag and stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw SystemError("cannot make a pipe");
    read_end.Reset(ends[0]);
    write_end.Reset(ends[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (capture_output) {
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  ProcessRun run;
  // Taken just before the spawn, so the time covers starting the process, its work, reading its
  // output and its end.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawnp returns the error number, while SystemError reads it from errno.
    errno = spawned;
    throw SystemError("cannot start " + argv[0]);
  }
  // Has to be closed before reading: while this process holds a write end, read would never report
  // the end of the output.
  write_end.Reset();
  if (capture_output) {
    char buffer[4096];
    ssize_t got = 0;
    // The output is drained before the wait, because a child that fills the pipe blocks until
    // someone reads and would not end.
    while ((got = ::read(read_end.get(), buffer, sizeof buffer)) != 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, and a wait interrupted by a signal is repeated.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw SystemError("cannot wait for " + argv[0]);
  }
  run.seconds = SecondsSince(start);
  run.peak_kib = usage.ru_maxrss;
  // A child ended by a signal gives -1, so the callers' checks for a nonzero status catch it as
  // well.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

long PeakMemoryKib(const std::vector<std::string>& argv) {
  std::vector<std::string> launched = {MD2CONV_PEAK_MEMORY_PROGRAM};
  launched.insert(launched.end(), argv.begin(), argv.end());
  const ProcessRun run = RunProcess(launched, true);
  if (run.exit_status != 0) {
    throw std::runtime_error(CommandText(argv) + " failed with exit status " +
                             std::to_string(run.exit_status));
  }
  // The launched program prints the number on its standard output; stol throws when the output
  // does not begin with one.
  return std::stol(run.output);
}

void RunPaired(benchmark::State& state, const std::function<void()>& measured,
               const std::function<void()>& reference) {
  const auto timed = [](const std::function<void()>& run) {
    // Captures a reference to the caller's function, which outlives the call to RunPairedSeconds
    // below.
    return [&run] {
      const auto start = std::chrono::steady_clock::now();
      run();
      return SecondsSince(start);
    };
  };
  RunPairedSeconds(state, timed(measured), timed(reference));
}

void RunPairedSeconds(benchmark::State& state, const std::function<double()>& measured,
                      const std::function<double()>& reference) {
  std::vector<double> measured_seconds;
  std::vector<double> reference_seconds;
  bool measured_first = true;
  for (auto _ : state) {
    double times[2] = {};
    for (int turn = 0; turn < 2; ++turn) {
      // The side that goes first changes with every iteration, so neither always gains from
      // running second. When measured_first is false, turn 0 runs the reference; index 0 holds the
      // measured time either way.
      const bool is_measured = (turn == 0) == measured_first;
      times[is_measured ? 0 : 1] = (is_measured ? measured : reference)();
    }
    measured_seconds.push_back(times[0]);
    reference_seconds.push_back(times[1]);
    // Counts as the iteration's time only for benchmarks registered with manual timing.
    state.SetIterationTime(times[0] + times[1]);
    measured_first = !measured_first;
  }
  const double measured_median = Median(measured_seconds);
  const double reference_median = Median(reference_seconds);
  state.counters["measured_ms"] = measured_median * 1e3;
  state.counters["reference_ms"] = reference_median * 1e3;
  // The quotient of the medians, not the median of quotients: 2, 3 and 10 ms against 4, 4 and 5 ms
  // gives 3 / 4 = 0.75, and the slow 10 has no pull.
  state.counters["ratio"] = measured_median / reference_median;
}

void RunPairedMemory(benchmark::State& state, const std::function<long()>& measured,
                     const std::function<long()>& reference) {
  std::vector<double> measured_kib;
  std::vector<double> reference_kib;
  bool measured_first = true;
  for (auto _ : state) {
    if (measured_first) {
      measured_kib.push_back(static_cast<double>(measured()));
      reference_kib.push_back(static_cast<double>(reference()));
    } else {
      reference_kib.push_back(static_cast<double>(reference()));
      measured_kib.push_back(static_cast<double>(measured()));
    }
    measured_first = !measured_first;
  }
  const double measured_median = Median(measured_kib);
  const double reference_median = Median(reference_kib);
  // The samples are in KiB, so dividing by 1024 gives MiB; the ratio needs no conversion.
  state.counters["measured_MiB"] = measured_median / 1024;
  state.counters["reference_MiB"] = reference_median / 1024;
  state.counters["ratio"] = measured_median / reference_median;
}

int RunBenchmarks(int argc, char** argv, std::initializer_list<Target> targets) {
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it knows out of argv, so what is left is wrong usage. It ends with
  // 2, apart from the 1 for a missed target.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::string lines;
  bool all_met = true;
  for (const Target& target : targets) {
    const auto found = reporter.ratios().find(std::string(target.name));
    std::string value = "missing";
    if (found != reporter.ratios().end()) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", found->second);
      value = text;
    }
    // Lower is better and reaching the limit exactly still counts. The unrounded ratio is
    // compared: 1.204 prints as 1.20 but misses a limit of 1.2. A target without a ratio, such as
    // one filtered out, is not met.
    const bool met = found != reporter.ratios().end() && found->second <= target.limit;
    all_met = all_met && met;
    lines += std::string(target.name) + " ratio " + value + " target " +
             std::string(target.limit_text) + "\n";
  }
  std::cout << "\n" << lines << std::flush;
  if (const char* summary = std::getenv("MD2CONV_BENCH_SUMMARY"); summary && *summary) {
    // Appends, so the lines of several runs can gather in one file.
    std::ofstream(summary, std::ios::app) << lines;
  }
  return all_met ? 0 : 1;
}

}  // namespace md2conv::bench
