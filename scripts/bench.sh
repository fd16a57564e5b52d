#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in Release into build-release/, runs them one after
# another, and ends with one line per target:
#   NAME ratio VALUE target LIMIT
# Exits non-zero when a target is missed. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}"

export QT_QPA_PLATFORM=offscreen
jobs=${MD2CONV_JOBS:-$(nproc)}

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMD2CONV_WERROR=ON \
  -DMD2CONV_BENCHMARK_TESTS=ON
cmake --build build-release --parallel "$jobs" --target md2conv_benchmarks

summary="$PWD/build-release/bench-summary.txt"
rm -f "$summary"
status=0
MD2CONV_BENCH_SUMMARY="$summary" ctest --test-dir build-release -L bench --verbose || status=1

# The web page against the native core it is compiled from, in headless
# Chromium (scripts/web.sh builds the page).
MD2CONV_JOBS=$jobs scripts/web.sh
MD2CONV_BENCH_SUMMARY="$summary" /usr/bin/python3 bench/web_bench.py build-web/md2conv.html \
  build-release/bin/md2conv_bench_read_convert || status=1

echo
if [ -f "$summary" ]; then cat "$summary"; fi
exit "$status"
