#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds md2conv for 64-bit Windows with MinGW-w64, statically linked,
# into build-windows/: the window md2conv.exe against a static Windows Qt
# (built once per machine by scripts/windows_qt.sh), md2conv-cli.exe, the
# installer and the zip. Then runs the tests under Wine, on a virtual X
# display of their own. The programs land in build-windows/bin/, the
# installer and the zip in build-windows/. Safe to run again.
# Usage: scripts/windows.sh [extra ctest arguments]   (MD2CONV_JOBS=N limits the jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_WINDOWS_PACKAGES[@]}"

jobs=${MD2CONV_JOBS:-$(nproc)}

qt=$(MD2CONV_JOBS=$jobs scripts/windows_qt.sh | tail -n 1)

# Qt's toolchain file finds the Windows Qt and the host tools, then loads
# the project's own toolchain file for the compilers and Wine. A build folder
# set up with another toolchain (an older Qt, or none) starts afresh.
toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
if [ -f build-windows/CMakeCache.txt ] &&
   ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" build-windows/CMakeCache.txt; then
  rm -rf build-windows
fi
cmake -S . -B build-windows -G Ninja --toolchain "$toolchain" \
  "-DQT_CHAINLOAD_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMD2CONV_WERROR=ON
cmake --build build-windows --parallel "$jobs"

# The installer and the zip, from the install rules; the programs in them
# are stripped.
rm -f build-windows/md2conv-*-win64.exe build-windows/md2conv-*-win64.zip
(cd build-windows && cpack -G "NSIS;ZIP" >/dev/null)
ls -l build-windows/md2conv-*-win64.*

# The tests run in one Wine session, made ready before the first test and
# ended after the last. Its server stays up between tests (-p), and its own
# processes (services.exe and the like, which Wine starts for the first
# program of a session and which keep that program's standard streams until
# the session ends) are started for a program of no test, with no stream of
# a test. Otherwise the first test's output stays open, and that test
# unfinished, for the whole run, and a test can start while a session starts
# or ends between tests.
wine=$(sed -n 's/^MD2CONV_WINE:FILEPATH=//p' build-windows/CMakeCache.txt)
if [ -n "$wine" ]; then
  prefix=$PWD/build-windows/wine-prefix
  wineserver=$(dirname "$wine")/wineserver
  WINEPREFIX=$prefix "$wineserver" -w
  WINEPREFIX=$prefix "$wineserver" -p
  trap 'WINEPREFIX=$prefix "$wineserver" -k; WINEPREFIX=$prefix "$wineserver" -w' EXIT
  sh cmake/wine-run.sh "$wine" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
fi

# Wine needs an X display for windows; the tests get one that nobody sees.
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
  ctest --test-dir build-windows --output-on-failure --parallel "$jobs" "$@"
