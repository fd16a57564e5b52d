#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the programs of the Windows zip as a Windows machine will take them:
# each imports only DLLs that come with Windows (everything else, the C++
# runtime and Qt included, is linked in), the window is a GUI program and
# md2conv-cli a console one, both are stripped and carry the project's
# version, the window its icon; the licence texts of Qt come along.
# Usage: check_programs.sh OBJDUMP WINDRES ZIP VERSION SCRATCH
set -eu
objdump=$1 windres=$2 zip=$3 version=$4 scratch=$5
[ -f "$zip" ] || { echo "no zip $zip: run cpack -G ZIP in the build folder"; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$scratch" && cmake -E tar xf "$zip")
top=$scratch/$(basename "$zip" .zip)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# DLLs of Windows itself (lower case); api-ms-win-* are its API sets.
system_dlls=" advapi32.dll authz.dll comdlg32.dll d3d9.dll d3d11.dll dwmapi.dll dxgi.dll
  gdi32.dll imm32.dll kernel32.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll
  shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll
  winmm.dll ws2_32.dll wtsapi32.dll bcrypt.dll crypt32.dll dwrite.dll setupapi.dll "

system_dlls=" $(echo $system_dlls) "  # one space between names and around them

check() {  # PROGRAM SUBSYSTEM [icon]
  program=$top/$1
  [ -f "$program" ] || { fail "$1 is not in the zip"; return; }
  headers=$("$objdump" -p "$program")
  for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case "$dll" in
      api-ms-win-*) ;;
      *) case "$system_dlls" in *" $dll "*) ;; *) fail "$1 imports $dll, which is not part of Windows" ;; esac ;;
    esac
  done
  echo "$headers" | grep -q "^Subsystem.*($2)" || fail "$1 is not a $2 program"
  if "$objdump" -h "$program" | grep -q '\.debug_'; then fail "$1 is not stripped"; fi
  resources=$("$windres" -i "$program" -O rc 2>&1)
  echo "$resources" | grep -q "VALUE \"FileVersion\", \"$version\"" ||
    fail "$1 has no version information $version"
  if [ "${3:-}" = icon ]; then
    echo "$resources" | grep -q 'RT_GROUP_ICON' || fail "$1 has no icon"
  fi
}
check md2conv.exe "Windows GUI" icon
check md2conv-cli.exe "Windows CUI"
for file in qt-notice.txt LGPL-3.0-only.txt GPL-3.0-only.txt qtbase-copyright.txt qt-source.txt; do
  [ -s "$top/licenses/$file" ] || fail "licenses/$file is not in the zip"
done
grep -q "GNU GENERAL PUBLIC LICENSE" "$top/LICENSE.txt" 2>/dev/null || fail "LICENSE.txt is not in the zip"
[ "$failures" -eq 0 ] && echo "zip: $(ls "$top" | tr '\n' ' ')"
exit "$failures"
