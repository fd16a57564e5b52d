#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the converter and opens its window. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja
cmake --build build --parallel "$(nproc)" --target md2conv
exec build/bin/md2conv "$@"
