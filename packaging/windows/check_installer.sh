#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Windows installer under Wine as users would, in a Wine prefix of
# its own made afresh in SCRATCH:
# - through its pages (PAGES clicks "Next" and reads each page), and again
#   over that install, which must ask nothing;
# - checks the installed files, the Start menu entry, the entry among the
#   installed apps, "Open with" and the default program of .md2 files, and
#   converts a file with the installed md2conv-cli.exe;
# - installs silently into another folder, which must remove the first
#   install with its uninstaller, leaving one uninstaller;
# - installs and uninstalls while the window runs: both must refuse, with
#   exit status 32, and leave the install as it was;
# - uninstalls and checks that nothing of it is left;
# - installs where another program has .md2, or takes it later: md2conv
#   must not take .md2 from it, and its uninstaller must leave it alone.
# Run by CTest.
# Usage: check_installer.sh WINE-RUN WINE INSTALLER PAGES FIXTURE.md2 EXPECTED.md SCRATCH
set -eu
wine_run=$1 wine=$2 installer=$3 pages=$4 fixture=$5 expected=$6 scratch=$7
[ -f "$installer" ] || { echo "no installer $installer: run cpack -G NSIS in the build folder"; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/wine-prefix
run() { sh "$wine_run" "$wine" "$prefix" "$@"; }
# Wine's programs end before their server has written the registry and
# files: wait for the server to end.
settle() { WINEPREFIX=$prefix "$(dirname "$wine")/wineserver" -w; }
failures=0
fail() { printf "FAIL: %s\n" "$*"; failures=$((failures + 1)); }
run  # sets up the prefix
drive=$prefix/drive_c
folder="$drive/Program Files/md2conv"
other="$drive/Other/md2conv"
start_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\md2conv'
classes='HKLM\Software\Classes'
# Everything in the prefix but its temporary files and the registry, which
# is looked at key by key.
contents() { (cd "$prefix" && find . -path ./drive_c/users/root/Temp -prune -o -path './*.reg' -o -print | sort); }
value() {  # KEY NAME (or /ve): the value's data, empty when there is none
  run reg query "$1" $([ "$2" = /ve ] && echo /ve || echo /v "$2") 2>/dev/null | tr -d '\r' |
    sed -n 's/.*REG_[A-Z_]*[[:space:]]*//p'
}
# The other folder's parent is there already, as one the user picks.
mkdir -p "$drive/Other"
contents >"$scratch/before.txt"

# The pages, as a user clicks through them: no licence to accept, and
# "Run md2conv" offered at the end (PAGES clears it, so nothing starts).
cat >"$scratch/pages-expected.txt" <<'EOF'
Welcome to md2conv Setup | Next >
Choose Install Location | Install | folder C:\Program Files\md2conv
Completing md2conv Setup | Finish | [x] Run md2conv
EOF
for pass in first again; do
  status=0
  run "$pages" "$installer" >"$scratch/pages-$pass.txt" || status=$?
  settle
  # Over an install, the folder page proposes its folder with a "\" added.
  tr -d '\r' <"$scratch/pages-$pass.txt" | sed 's/\\$//' >"$scratch/pages.txt"
  [ "$status" -eq 0 ] || fail "the installer's pages ($pass) ended with status $status"
  diff "$scratch/pages-expected.txt" "$scratch/pages.txt" >"$scratch/pages.diff" ||
    fail "the installer's pages ($pass install) differ: $(cat "$scratch/pages.diff")"
done

for file in md2conv.exe md2conv-cli.exe Uninstall.exe LICENSE.txt licenses/qt-notice.txt \
            licenses/LGPL-3.0-only.txt licenses/GPL-3.0-only.txt licenses/qtbase-copyright.txt \
            licenses/qt-source.txt; do
  [ -f "$folder/$file" ] || fail "not installed: Program Files/md2conv/$file"
done
# A shortcut holds its target and its working folder as UTF-16 text.
shortcut_text() { tr -d '\000' <"$start_menu/md2conv.lnk"; }
if [ ! -f "$start_menu/md2conv.lnk" ]; then
  fail "no Start menu entry md2conv.lnk"
else
  shortcut_text | LC_ALL=C grep -aqF 'C:\Program Files\md2conv\md2conv.exe' ||
    fail "the Start menu entry does not start Program Files\\md2conv\\md2conv.exe"
  shortcut_text | LC_ALL=C grep -aqF '%USERPROFILE%\Documents' ||
    fail "the Start menu entry does not start in the user's Documents folder"
fi
echo "$(value "$uninstall_key" DisplayName)" | grep -q '^md2conv$' || fail "no entry among the installed apps"
[ "$(value "$uninstall_key" UninstallString)" = '"C:\Program Files\md2conv\Uninstall.exe"' ] ||
  fail "the entry among the installed apps has no uninstaller"

# "Open with" for .md2 files, and, since nothing else has .md2 here, md2conv
# as its default program.
open_with='"C:\Program Files\md2conv\md2conv.exe" "%1"'
run reg query "$classes\.md2\OpenWithProgids" 2>/dev/null | grep -q 'md2conv\.md2' ||
  fail ".md2 files do not list the file type md2conv.md2 to open with"
for key in "$classes\md2conv.md2\shell\open\command" \
           "$classes\Applications\md2conv.exe\shell\open\command"; do
  command=$(value "$key" /ve)
  [ "$command" = "$open_with" ] || fail "$key is \"$command\", not $open_with"
done
[ "$(value "$classes\.md2" /ve)" = md2conv.md2 ] ||
  fail "md2conv did not become the default program of .md2, which no other program had"

cp "$fixture" "$scratch/track.md2"
run "$folder/md2conv-cli.exe" "$scratch/track.md2" || fail "the installed md2conv-cli.exe failed"
cmp "$scratch/track.md" "$expected" || fail "the installed md2conv-cli.exe wrote other bytes"

# Into another folder: the install in Program Files goes, with its
# uninstaller; one install, one uninstaller and one Start menu entry remain.
status=0
run "$installer" /S '/D=C:\Other\md2conv' || status=$?
settle
[ "$status" -eq 0 ] || fail "installing into another folder ended with status $status"
[ -f "$other/md2conv.exe" ] || fail "not installed into C:\\Other\\md2conv"
[ ! -e "$folder" ] || fail "the earlier install is left: $(cd "$folder" && find . | tr '\n' ' ')"
uninstallers=$(find "$drive" -iname 'Uninstall.exe' | sed "s|^$drive/||")
[ "$uninstallers" = "Other/md2conv/Uninstall.exe" ] || fail "uninstallers: $uninstallers"
[ "$(value "$uninstall_key" UninstallString)" = '"C:\Other\md2conv\Uninstall.exe"' ] ||
  fail "the entry among the installed apps does not name the new uninstaller"
shortcut_text | LC_ALL=C grep -aqF 'C:\Other\md2conv\md2conv.exe' ||
  fail "the Start menu entry does not start the new install"
[ "$(value "$classes\md2conv.md2\shell\open\command" /ve)" = '"C:\Other\md2conv\md2conv.exe" "%1"' ] ||
  fail "the file type does not open the new install"

# While the window runs: the installer and the uninstaller (run so that it
# waits, with _?=) refuse with status 32 and change nothing.
# Started directly (wine-run.sh ends in exec), so that $! is the window's.
sh "$wine_run" "$wine" "$prefix" "$other/md2conv.exe" >/dev/null 2>&1 &
window=$!
run "$pages" --wait-for-window "Magicdata Converter" || fail "the window did not start"
contents >"$scratch/running.txt"
status=0
run "$installer" /S || status=$?
[ "$status" -eq 32 ] || fail "the installer, while the window runs, ended with status $status, not 32"
status=0
run "$other/Uninstall.exe" /S '_?=C:\Other\md2conv' || status=$?
[ "$status" -eq 32 ] || fail "the uninstaller, while the window runs, ended with status $status, not 32"
contents >"$scratch/refused.txt"
diff "$scratch/running.txt" "$scratch/refused.txt" >"$scratch/changed.txt" ||
  fail "refusing changed files: $(cat "$scratch/changed.txt")"
[ -n "$(value "$uninstall_key" UninstallString)" ] || fail "refusing removed the entry among the installed apps"
kill -0 "$window" 2>/dev/null || fail "the window did not keep running"
kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
settle

# The uninstaller copies itself aside and runs from there, so that it can
# remove itself: the server ends only when that copy has ended.
run "$other/Uninstall.exe" /S
settle
contents >"$scratch/after.txt"
diff "$scratch/before.txt" "$scratch/after.txt" >"$scratch/left.txt" || fail "left behind: $(cat "$scratch/left.txt")"
for key in "$uninstall_key" 'HKLM\Software\md2conv' 'HKCU\Software\md2conv' \
           "$classes\md2conv.md2" "$classes\Applications\md2conv.exe" "$classes\.md2"; do
  if run reg query "$key" >/dev/null 2>&1; then fail "left in the registry: $key"; fi
done

# Another program has .md2 before the install, or takes it while md2conv is
# installed: md2conv is offered under "Open with" only, and uninstalling it
# leaves .md2 with that program.
claim() {
  run reg add "$classes\other.md2\shell\open\command" /ve /d 'other.exe "%1"' /f >/dev/null
  run reg add "$classes\.md2" /ve /d other.md2 /f >/dev/null
}
for when in before after; do
  [ "$when" = before ] && claim
  run "$installer" /S
  settle
  [ "$when" = after ] && claim
  run reg query "$classes\.md2\OpenWithProgids" 2>/dev/null | grep -q 'md2conv\.md2' ||
    fail "claimed $when: .md2 files do not offer md2conv to open with"
  [ "$(value "$classes\.md2" /ve)" = other.md2 ] || fail "claimed $when: md2conv took .md2 from the other program"
  run "$folder/Uninstall.exe" /S
  settle
  [ "$(value "$classes\.md2" /ve)" = other.md2 ] || fail "claimed $when: uninstalling took .md2 from the other program"
  if run reg query "$classes\.md2\OpenWithProgids" /v md2conv.md2 >/dev/null 2>&1; then
    fail "claimed $when: md2conv.md2 is left under \"Open with\""
  fi
  run reg delete "$classes\.md2" /f >/dev/null
  run reg delete "$classes\other.md2" /f >/dev/null
done
settle
[ "$failures" -eq 0 ] &&
  echo "installer: pages, install, reinstall elsewhere, refusal while running, uninstall, .md2 left to others"
exit "$failures"
