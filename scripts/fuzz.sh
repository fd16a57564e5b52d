#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes one target of fuzz/ with libFuzzer for a given time.
# Usage: scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTION...]
#   TARGET: read_text, convert or md_row
#   e.g. scripts/fuzz.sh convert 60      or      scripts/fuzz.sh md_row 0 -runs=1000000
# (SECONDS 0 means no time limit, for use with -runs=N.) Builds with Clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/. New inputs
# go to build-fuzz/corpus/TARGET, the seeds in fuzz/corpus/TARGET are only
# read; an input that breaks a property is saved as build-fuzz/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [LIBFUZZER OPTION...]  (TARGET: read_text, convert, md_row)" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
if [ ! -d "fuzz/corpus/$target" ]; then
  echo "$0: no fuzz target \"$target\" (try read_text, convert or md_row)" >&2
  exit 2
fi

md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMD2CONV_WERROR=ON -DMD2CONV_SANITIZE=ON \
  -DMD2CONV_FUZZ=ON -DMD2CONV_BUILD_WINDOW=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "fuzz_$target"

mkdir -p "build-fuzz/corpus/$target"
cd build-fuzz
source ../scripts/sanitizers.sh
exec "bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$@" \
  "corpus/$target" "../fuzz/corpus/$target"
