#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: a Release build in build-package/, then
# `cpack -G DEB`. Prints the package's path last.
#
#   scripts/package.sh          build the package
#   scripts/package.sh --check  also install it with apt-get, try both
#                               installed programs and the file type of
#                               *.md2, remove it again and check that it
#                               left nothing behind in /usr
#
# --check changes the system (as root, or through sudo) and refuses to run
# when md2conv is already installed by other means.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}" "${MD2CONV_PACKAGE_PACKAGES[@]}"

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

# The build folder's package only, even when an older version lies beside it.
rm -f build-package/md2conv_*.deb
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-package --parallel
(cd build-package && cpack -G DEB)
deb=$(ls "$root"/build-package/md2conv_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

if ! $check; then
  echo "$deb"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

if dpkg-query -W -f='${Status}' md2conv 2>/dev/null | grep -q 'install ok installed'; then
  echo "md2conv is installed already; remove it first (apt-get remove md2conv)" >&2
  exit 1
fi
for program in /usr/bin/md2conv /usr/bin/md2conv-cli; do
  if [ -e "$program" ]; then
    echo "$program exists and is not from the package; not touching it" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
installed=false
# A failed check still removes the package it installed.
cleanup() {
  if $installed; then "${apt[@]}" remove -y -qq md2conv >/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
find /usr -xdev | sort >"$scratch/usr-before"

echo "== apt-get install $deb"
installed=true
"${apt[@]}" install -y "$deb"

# The installed programs are tried from a folder outside the tree, with the
# build folders out of PATH and, where a mount namespace can be had, the
# whole tree hidden under an empty tmpfs, as on a machine without it.
echo "== the installed programs"
mkdir "$scratch/run"
cp documents/testdata/track.md2 "$scratch/run/"
cp documents/testdata/track.md "$scratch/expected.md"
cat >"$scratch/try-installed.sh" <<'TRY'
set -euo pipefail
cd "$1"
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
set -x
command -v md2conv-cli md2conv
md2conv-cli --version
md2conv-cli track.md2
cmp track.md ../expected.md
set +x
for program in /usr/bin/md2conv-cli /usr/bin/md2conv; do
  if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
    echo "$program still points at a library folder" >&2
    exit 1
  fi
done
echo "track.md2 converted by the installed md2conv-cli equals track.md"
# The package's triggers made *.md2 a file type that md2conv opens, as a
# file manager sees it.
# (grep without -q reads to the end, so gio is not cut off by a closed pipe.)
gio info --attributes=standard::content-type track.md2 |
  grep -x '  standard::content-type: application/x-gp3-md2' >/dev/null
gio mime application/x-gp3-md2 | grep 'md2conv\.desktop' >/dev/null
echo "track.md2 is application/x-gp3-md2, which the desktop entry of md2conv opens"
# Under the offscreen platform the window runs until stopped: still running
# after three seconds (timeout's status 124) means it started.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 md2conv || status=$?
if [ "$status" -ne 124 ]; then
  echo "the installed md2conv did not keep running (status $status)" >&2
  exit 1
fi
echo "the installed md2conv started and kept running"
TRY
if "${sudo[@]}" unshare --mount --propagation private true 2>/dev/null; then
  echo "(the source tree $root is hidden while they run)"
  "${sudo[@]}" unshare --mount --propagation private \
    bash -c 'mount -t tmpfs tmpfs "$1" && bash "$2" "$3"' - \
    "$root" "$scratch/try-installed.sh" "$scratch/run"
else
  bash "$scratch/try-installed.sh" "$scratch/run"
fi

echo "== apt-get remove md2conv"
"${apt[@]}" remove -y md2conv
installed=false
if dpkg-query -W -f='${Status}' md2conv 2>/dev/null | grep -qv 'not-installed'; then
  echo "md2conv is still known to dpkg: $(dpkg-query -W -f='${Status}' md2conv)" >&2
  exit 1
fi
find /usr -xdev | sort >"$scratch/usr-after"
if ! diff "$scratch/usr-before" "$scratch/usr-after"; then
  echo "removing the package did not restore /usr (diff above)" >&2
  exit 1
fi
echo "removed; /usr holds the same files as before the installation"
echo "$deb"
