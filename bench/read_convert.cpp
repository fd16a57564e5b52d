// SPDX-License-Identifier: GPL-3.0-or-later
// The native core's side of the web page's benchmark (bench/web_bench.py):
//   md2conv_bench_read_convert --write FILE   writes the largest legal MD2 file
//   md2conv_bench_read_convert FILE           reads FILE and converts it, and
//                                             prints the milliseconds it took
// The page's Load and Convert do the same work on the same file, so the two
// times compare the page with the core it is compiled from.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/bench_support.h"
#include "documents/conversion.h"
#include "documents/row_list.h"
#include "documents/text_file.h"

int main(int argc, char** argv) {
  using namespace md2conv;
  if (argc == 3 && std::string(argv[1]) == "--write") {
    const std::string bytes = bench::GeneratedMd2Bytes(bench::kLargestRows);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.flush() ? 0 : 1;
  }
  if (argc != 2) {
    std::cerr << "Usage: md2conv_bench_read_convert [--write] FILE\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  RowList md2;
  RowList md;
  const Status read = ReadTextRows(std::filesystem::path(argv[1]), md2);
  const Status converted = read.ok() ? ConvertMd2ToMd(md2, md, u'.') : read;
  const double seconds = bench::SecondsSince(start);
  if (!converted.ok()) {
    std::cerr << "md2conv_bench_read_convert: " << converted.ToString() << "\n";
    return 1;
  }
  std::printf("%.6f\n", seconds * 1000);
  return 0;
}
