#!/bin/sh
# Runs a cross-built Windows program under Wine; CTest starts every test .exe
# through this (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: wine-run.sh WINE PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is a Wine prefix of the build's own, set up on first use, once even
# when tests start in parallel. Debug chatter is off, and the .NET and browser
# add-ons Wine offers on first start are not wanted.
set -eu
wine=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot --init >/dev/null 2>&1' \
    sh "$wine"
fi
exec "$wine" "$@"
