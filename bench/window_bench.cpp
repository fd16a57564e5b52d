// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the largest legal input: loading and converting it until
// both lists show every row, against the core's read and convert
// (window-load-vs-core); its start against an empty widget's
// (window-start-vs-empty); and its peak memory with the file loaded against
// idle (window-memory). All on the offscreen platform.

#include <QAbstractItemModel>
#include <QApplication>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/open_dialog.h"
#include "documents/conversion.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "window/converter_window.h"
#include "window/list_box.h"

namespace md2conv::bench {
namespace {

namespace fs = std::filesystem;

int ModelRows(const md2conv::ListBox* list) {
  return list->model() ? list->model()->rowCount() : 0;
}

// The window in the expanded view, shown, with an open dialog that gives
// `md2`.
class ExpandedWindow {
 public:
  explicit ExpandedWindow(const fs::path& md2)
      : md2_(md2), dialogs_(QString::fromStdString(md2.string())) {
    form_.SetDialogBackend(&dialogs_);
    form_.OnExpand();
    form_.show();
    QApplication::processEvents();
  }

  // Load and Convert, then waits until both lists hold every row and the
  // event loop has laid them out.
  void LoadAndConvert() {
    form_.OnLoad();
    form_.OnConvert();
    const int md2_rows = form_.Md2Rows().Count();
    const int md_rows = form_.MdRows().Count();
    if (md2_rows == 0 || md_rows < kTableRows) {
      throw std::runtime_error(md2_.string() + " was not loaded and converted");
    }
    while (ModelRows(form_.md2_list) != md2_rows || ModelRows(form_.md_list) != md_rows) {
      QApplication::processEvents();
    }
    QApplication::processEvents();
  }

 private:
  fs::path md2_;
  OpenDialogGiving dialogs_;
  ConverterWindow form_;
};

// What the window's Load and Convert do in the core, with two lists that
// live across runs as the window's do.
void ReadAndConvert(const fs::path& md2_path, RowList& md2, RowList& md) {
  md2.Clear();
  if (!ReadTextRows(md2_path, md2).ok() || !ConvertMd2ToMd(md2, md).ok()) {
    throw std::runtime_error(md2_path.string() + " did not convert");
  }
}

void WindowLoadVsCore(benchmark::State& state) {
  ExpandedWindow window(LargestMd2());
  RowList md2;
  RowList md;
  RunPaired(
      state, [&] { window.LoadAndConvert(); }, [&] { ReadAndConvert(LargestMd2(), md2, md); });
}
BENCHMARK(WindowLoadVsCore)
    ->Name("window-load-vs-core")
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void WindowLoad(benchmark::State& state) {
  const fs::path md2 = Md2WithRows(static_cast<int>(state.range(0)));
  ExpandedWindow window(md2);
  for (auto _ : state) window.LoadAndConvert();
}
BENCHMARK(WindowLoad)
    ->Name("window-load")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Unit(benchmark::kMillisecond);

std::vector<std::string> Child(std::vector<std::string> args) {
  args.insert(args.begin(), MD2CONV_WINDOW_CHILD_PROGRAM);
  return args;
}

void WindowStartVsEmpty(benchmark::State& state) {
  const auto form = Child({"start-window"});
  const auto empty = Child({"start-empty"});
  RunPaired(
      state, [&] { RunSeconds(form); }, [&] { RunSeconds(empty); });
}
BENCHMARK(WindowStartVsEmpty)
    ->Name("window-start-vs-empty")
    ->Iterations(25)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void WindowMemory(benchmark::State& state) {
  const auto loaded = Child({"loaded", LargestMd2().string()});
  const auto idle = Child({"idle"});
  RunPairedMemory(
      state, [&] { return PeakMemoryKib(loaded); }, [&] { return PeakMemoryKib(idle); });
}
BENCHMARK(WindowMemory)->Name("window-memory")->Iterations(7);

void WindowMemoryRows(benchmark::State& state) {
  const auto loaded = Child({"loaded", Md2WithRows(static_cast<int>(state.range(0))).string()});
  long peak_kib = 0;
  for (auto _ : state) peak_kib = PeakMemoryKib(loaded);
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024;
}
BENCHMARK(WindowMemoryRows)
    ->Name("window-memory-loaded")
    ->ArgName("rows")
    ->Arg(kFixtureRows)
    ->Arg(kLargestRows)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace md2conv::bench

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return md2conv::bench::RunBenchmarks(argc, argv,
                                       {{"window-load-vs-core", 3, "3"},
                                        {"window-start-vs-empty", 1.3, "1.3"},
                                        {"window-memory", 1.5, "1.5"}});
}
