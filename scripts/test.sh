#!/usr/bin/env bash
# Builds everything and runs every test headless. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build -G Ninja -DMD2CONV_WERROR=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

# The core and md2conv-cli cross-built for Windows, tested under Wine.
MD2CONV_JOBS=$jobs scripts/windows.sh
