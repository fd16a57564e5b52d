#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a cross-built Windows program under Wine; CTest starts every test .exe
# through this (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: wine-run.sh WINE PREFIX [PROGRAM.exe [ARGUMENTS...]]
# PREFIX is a Wine prefix of the build's own. It is set up on first use, once
# even when tests start in parallel; without a PROGRAM that is all this does.
# Debug chatter is off, but for the errors of Wine's module loader and
# memory set-up, which say why a program could not start at all (without
# them such a test fails at once with no word). The .NET and browser add-ons
# Wine offers on first start are not wanted, and Wine's menu builder, which
# would copy Start menu entries that a test's installer makes into the
# desktop's menus, stays off. Wine draws the window frames itself, as Windows
# does, so a window's outer size is that of Windows and, with no window
# manager on the display, windows still take the keyboard.
set -eu
wine=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all,err+module,err+virtual WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine hands variables named QT_* to Windows programs only under the name
# WINEQT_*; Qt programs (QT_QPA_PLATFORM=offscreen) need them as they are.
# Qt logs to the debugger unless it sees a console, and Wine gives none:
# QT_FORCE_STDERR_LOGGING sends its messages and Qt Test's output to the
# standard streams instead.
export QT_FORCE_STDERR_LOGGING=1
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$variable=\"\$$variable\""
done
# Wine turns Windows file names into Unix ones in the locale's character set;
# without a UTF-8 locale (a bare machine may set none) names beyond ASCII fail.
export LC_ALL=C.UTF-8
ready="$prefix/.md2conv-ready"
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  # Wine writes the prefix's registry when its server ends: wait for that.
  flock "$prefix.lock" sh -c '
    [ -f "$3" ] && exit 0
    "$1" wineboot --init >/dev/null 2>&1
    "$1" reg add "HKCU\\Software\\Wine\\X11 Driver" /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
    "$2" -w
    touch "$3"' sh "$wine" "$(dirname "$wine")/wineserver" "$ready"
fi
[ $# -eq 0 ] && exit 0
exec "$wine" "$@"
