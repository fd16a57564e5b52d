#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes every artifact of a release from the commit checked out, built
# afresh in build-dist/, into dist/:
#   md2conv_VERSION_amd64.deb      the Debian package (Debian 12)
#   md2conv-VERSION-win64.exe      the Windows installer
#   md2conv-VERSION-win64.zip      the same Windows programs as a zip
#   md2conv-VERSION.html           the web page, one file that works offline
#   md2conv-VERSION.tar.gz         the source, made with git archive
#   SHA256SUMS                     the checksums of all of them
# The version is the project's (CMakeLists.txt), and NEWS.md's first entry
# must name it. A tree with changes that are not committed is refused, since
# its artifacts would match no commit.
#
# Two runs on one commit give the same bytes, wherever the tree lies, when
# and under whichever umask they run: every time stamp is the commit's
# (SOURCE_DATE_EPOCH), the folders' paths are kept out of the programs, and
# the files are made under umask 022 whatever the caller's is.
# scripts/reproducible.sh checks it.
# Usage: scripts/release.sh   (MD2CONV_JOBS=N limits the jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "release.sh: $*" >&2; }

# git first: the commit is what a release is made from.
source scripts/setup.sh
md2conv_install_packages git
if ! git rev-parse --verify -q HEAD >/dev/null; then
  say "not in a git checkout with a commit; a release is made from a commit"
  exit 1
fi
if [ -n "$(git status --porcelain)" ]; then
  say "the tree has changes that are not committed; commit or stash them first:"
  git status --short >&2
  exit 1
fi

md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}" "${MD2CONV_PACKAGE_PACKAGES[@]}" \
  "${MD2CONV_WINDOWS_PACKAGES[@]}" "${MD2CONV_WEB_PACKAGES[@]}"

jobs=${MD2CONV_JOBS:-$(nproc)}
umask 022
export LC_ALL=C.UTF-8 TZ=UTC
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
commit=$(git rev-parse HEAD)
say "commit $commit ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"

rm -rf build-dist dist
mkdir -p dist
release_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMD2CONV_WERROR=ON
                 -DMD2CONV_REPRODUCIBLE=ON)

say "the Debian package"
cmake -S . -B build-dist/linux "${release_options[@]}"
cmake --build build-dist/linux --parallel "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-dist/linux/CMakeCache.txt)
(cd build-dist/linux && cpack -G DEB)
cp build-dist/linux/md2conv_"$version"_*.deb dist/

say "the Windows installer and zip"
qt=$(MD2CONV_JOBS=$jobs scripts/windows_qt.sh | tail -n 1)
cmake -S . -B build-dist/windows "${release_options[@]}" \
  --toolchain "$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  "-DQT_CHAINLOAD_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-x86_64.cmake"
cmake --build build-dist/windows --parallel "$jobs"
(cd build-dist/windows && cpack -G "NSIS;ZIP")
cp build-dist/windows/md2conv-"$version"-win64.exe build-dist/windows/md2conv-"$version"-win64.zip dist/

say "the web page"
# As scripts/web.sh builds it: Debian's emscripten on Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
unset EM_CACHE
emcmake cmake -S . -B build-dist/web "${release_options[@]}"
cmake --build build-dist/web --parallel "$jobs"
cp build-dist/web/md2conv.html dist/md2conv-"$version".html

say "the source"
git archive --format=tar.gz --prefix="md2conv-$version/" -o "dist/md2conv-$version.tar.gz" HEAD

(cd dist && sha256sum -- * >SHA256SUMS)
say "md2conv $version, commit $commit, in $PWD/dist:"
cat dist/SHA256SUMS
