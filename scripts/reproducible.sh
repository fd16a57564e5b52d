#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that a release can be made again byte for byte: runs
# scripts/release.sh in this tree, then in a clone of its commit in another
# folder of another name, later and under another umask, and compares the
# two SHA256SUMS. Where a file differs, diffoscope (Debian's, installed if
# missing) shows how, and the check fails. This tree's dist/ is left as the
# release. Slow (every artifact is built twice), so .ci/run runs it only
# under CI=true.
# Usage: scripts/reproducible.sh   (MD2CONV_JOBS=N limits the jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "reproducible.sh: $*" >&2; }

scripts/release.sh

second=$(mktemp -d "${TMPDIR:-/tmp}/md2conv-second-release.XXXXXX")
trap 'rm -rf "$second"' EXIT
git clone --quiet --no-hardlinks . "$second/another name"
git -C "$second/another name" checkout --quiet --detach "$(git rev-parse HEAD)"
(umask 077 && "$second/another name/scripts/release.sh")

if cmp -s dist/SHA256SUMS "$second/another name/dist/SHA256SUMS"; then
  say "the second release has the same bytes:"
  cat dist/SHA256SUMS
  exit 0
fi
say "the two releases differ:"
diff dist/SHA256SUMS "$second/another name/dist/SHA256SUMS" >&2 || true
source scripts/setup.sh
md2conv_install_packages diffoscope-minimal
for file in dist/*; do
  name=${file#dist/}
  [ "$name" = SHA256SUMS ] && continue
  if ! cmp -s "$file" "$second/another name/dist/$name"; then
    diffoscope --text - "$file" "$second/another name/dist/$name" >&2 || true
  fi
done
exit 1
