#!/usr/bin/env bash
# Cross-builds the core and md2conv-cli.exe for 64-bit Windows with MinGW-w64,
# statically linked, into build-windows/, and runs their tests under Wine.
# The programs land in build-windows/bin/. Safe to run again.
# Usage: scripts/windows.sh [extra ctest arguments]   (MD2CONV_JOBS=N limits the jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_WINDOWS_PACKAGES[@]}"

jobs=${MD2CONV_JOBS:-$(nproc)}

cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
  -DMD2CONV_BUILD_WINDOW=OFF -DMD2CONV_WERROR=ON
cmake --build build-windows --parallel "$jobs"

ctest --test-dir build-windows --output-on-failure --parallel "$jobs" "$@"
