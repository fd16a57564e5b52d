#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/release.sh refuses a tree with changes that are not committed, a
# changed file or a new one, before it builds or installs anything.
# Usage: check_release_refuses.sh SOURCE_TREE SCRATCH
set -eu
source_tree=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for change in changed new; do
  clone=$scratch/$change
  git clone --quiet "$source_tree" "$clone"
  # The script as it is in the tree under test, committed in the clone.
  cp "$source_tree/scripts/release.sh" "$clone/scripts/release.sh"
  git -C "$clone" -c user.name=test -c user.email=test@md2conv.org commit --quiet -a \
    -m "release.sh under test" || true
  case $change in
    changed) echo "a change" >>"$clone/NEWS.md" ;;
    new) echo "a new file" >"$clone/notes.txt" ;;
  esac
  status=0
  "$clone/scripts/release.sh" >"$scratch/$change.out" 2>"$scratch/$change.err" || status=$?
  [ "$status" -eq 1 ] || fail "$change file: release.sh ended with $status, not 1"
  grep -q "^release.sh: the tree has changes that are not committed" "$scratch/$change.err" ||
    fail "$change file: no reason given: $(cat "$scratch/$change.err")"
  [ ! -e "$clone/dist" ] && [ ! -e "$clone/build-dist" ] ||
    fail "$change file: release.sh made dist/ or build-dist/"
done
[ "$failures" -eq 0 ] && echo "release.sh refuses a changed file and a new one"
exit "$failures"
