#!/bin/sh
# Runs the Windows installer under Wine as a user would, silently: checks the
# installed files, the Start menu entry, the entry among the installed apps
# and "Open with" for .md2 files, converts a file with the installed md2conv-cli.exe, uninstalls
# silently and checks that nothing of it is left. Run by CTest, with a Wine
# prefix of its own made afresh in SCRATCH.
# Usage: check_installer.sh WINE-RUN WINE INSTALLER FIXTURE.md2 EXPECTED.md SCRATCH
set -eu
wine_run=$1 wine=$2 installer=$3 fixture=$4 expected=$5 scratch=$6
[ -f "$installer" ] || { echo "no installer $installer: run cpack -G NSIS in the build folder"; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/wine-prefix
run() { sh "$wine_run" "$wine" "$prefix" "$@"; }
# Wine's programs end before their server has written the registry and
# files: wait for the server to end.
settle() { WINEPREFIX=$prefix "$(dirname "$wine")/wineserver" -w; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run  # sets up the prefix
drive=$prefix/drive_c
folder="$drive/Program Files/md2conv"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\md2conv'
# Everything in the prefix but its temporary files and the registry, which
# is looked at key by key.
contents() { (cd "$prefix" && find . -path ./drive_c/users/root/Temp -prune -o -path './*.reg' -o -print | sort); }
contents >"$scratch/before.txt"

run "$installer" /S
settle
for file in md2conv.exe md2conv-cli.exe Uninstall.exe licenses/qt-notice.txt \
            licenses/LGPL-3.0-only.txt licenses/GPL-3.0-only.txt licenses/qtbase-copyright.txt \
            licenses/qt-source.txt; do
  [ -f "$folder/$file" ] || fail "not installed: Program Files/md2conv/$file"
done
shortcut=$(find "$drive" -path '*/Start Menu/Programs/md2conv/md2conv.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start menu entry md2conv/md2conv.lnk"
# The shortcut starts the installed window (a .lnk holds its target's path).
if [ -n "$shortcut" ] && ! LC_ALL=C grep -aq 'md2conv\\md2conv.exe' "$shortcut"; then
  fail "the Start menu entry does not start Program Files\\md2conv\\md2conv.exe"
fi
entry=$(run reg query "$uninstall_key" 2>/dev/null | tr -d '\r') || true
echo "$entry" | grep -q 'DisplayName.*md2conv' || fail "no entry among the installed apps: $entry"
echo "$entry" | grep -q 'UninstallString.*Uninstall.exe' || fail "the entry has no uninstaller: $entry"

# "Open with" for .md2 files: the file type that .md2 lists opens the file
# with the installed window.
open_with='"C:\Program Files\md2conv\md2conv.exe" "%1"'
classes='HKLM\Software\Classes'
run reg query "$classes\.md2\OpenWithProgids" 2>/dev/null | grep -q 'md2conv\.md2' ||
  fail ".md2 files do not list the file type md2conv.md2 to open with"
for key in "$classes\md2conv.md2\shell\open\command" \
           "$classes\Applications\md2conv.exe\shell\open\command"; do
  command=$(run reg query "$key" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
  [ "$command" = "$open_with" ] || fail "$key is \"$command\", not $open_with"
done

cp "$fixture" "$scratch/track.md2"
run "$folder/md2conv-cli.exe" "$scratch/track.md2" || fail "the installed md2conv-cli.exe failed"
cmp "$scratch/track.md" "$expected" || fail "the installed md2conv-cli.exe wrote other bytes"

# The uninstaller copies itself aside and runs from there, so that it can
# remove itself: the server ends only when that copy has ended.
run "$folder/Uninstall.exe" /S
settle
contents >"$scratch/after.txt"
diff "$scratch/before.txt" "$scratch/after.txt" >"$scratch/left.txt" || fail "left behind: $(cat "$scratch/left.txt")"
for key in "$uninstall_key" 'HKLM\Software\md2conv' 'HKCU\Software\md2conv' \
           "$classes\md2conv.md2" "$classes\Applications\md2conv.exe" "$classes\.md2"; do
  if run reg query "$key" >/dev/null 2>&1; then fail "left in the registry: $key"; fi
done
settle
[ "$failures" -eq 0 ] && echo "installer: installed, converted, uninstalled, nothing left"
exit "$failures"
