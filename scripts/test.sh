#!/usr/bin/env bash
# Builds everything and runs every test headless: the normal build in build/,
# then an AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
# that stops a test at its first report, then the web page in build-web/
# (headless Chromium), then the Windows build under Wine.
# Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}"

export QT_QPA_PLATFORM=offscreen
jobs=${MD2CONV_JOBS:-$(nproc)}  # MD2CONV_JOBS=N limits the jobs
failed=0

cmake -S . -B build -G Ninja -DMD2CONV_WERROR=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs" || failed=1

# The library's own checks (bounds of operator[], front() of an empty
# container) come on too, so a fault shows where it happens.
cmake -S . -B build-asan -G Ninja -DMD2CONV_WERROR=ON -DMD2CONV_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS
cmake --build build-asan --parallel "$jobs"
(
  source scripts/sanitizers.sh
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
) || failed=1

# The web page: the core and the session compiled to WebAssembly, the page
# tested in headless Chromium and the core's web build under Node.
MD2CONV_JOBS=$jobs scripts/web.sh --test || failed=1

# Both programs cross-built for Windows with the installer and the zip,
# tested under Wine.
MD2CONV_JOBS=$jobs scripts/windows.sh || failed=1

exit "$failed"
