#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web page into build-web/md2conv.html: the converter's C++ core
# and session compiled to WebAssembly with Debian's emscripten, in one HTML
# file that needs nothing else. With --test it then runs the page's tests in
# headless Chromium, and the core's web build under Node. Safe to run again.
# Usage: scripts/web.sh [--test]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_WEB_PACKAGES[@]}"
# A Node from elsewhere may bring its own npm, which Debian's npm package
# would conflict with.
if ! command -v npm >/dev/null; then md2conv_install_packages npm; fi

jobs=${MD2CONV_JOBS:-$(nproc)}  # MD2CONV_JOBS=N limits the jobs
test=0
if [ "${1:-}" = "--test" ]; then test=1; fi

# Debian's emscripten runs on Debian's Node modules (acorn among them), which
# a Node from elsewhere on the PATH does not find by itself. Its cache comes
# built with the package, so EM_CACHE stays unset.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
unset EM_CACHE

# The core's web tests run under Node; Node's own fetch would make the glue
# fetch the WebAssembly file by a path, which it cannot.
native_cli=()
if [ -x build/bin/md2conv-cli ]; then
  native_cli=(-DMD2CONV_NATIVE_CLI="$PWD/build/bin/md2conv-cli")
fi
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DMD2CONV_WERROR=ON \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" "${native_cli[@]}"
cmake --build build-web --parallel "$jobs"
echo "The page: $PWD/build-web/md2conv.html ($(stat -c %s build-web/md2conv.html) bytes)"

if [ "$test" = 1 ]; then
  ctest --test-dir build-web --output-on-failure --parallel "$jobs"
fi
