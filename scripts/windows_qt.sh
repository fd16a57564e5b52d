#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a static Qt for 64-bit Windows (MinGW-w64) once per machine, from
# Debian's own qt6-base source of the same version as the installed
# qt6-base-dev, which serves as the host Qt (moc, rcc, uic).
#
# The result is kept outside every build tree, in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/md2conv/qt-VERSION-HASH
# where HASH covers the configure options and the compiler, so a change to
# either builds a new Qt beside the old one. Qt is built and installed under a
# temporary name and renamed only when complete: a half-built Qt is never
# used, and the script is safe to run again (or after being stopped).
# The build's own output goes to a log; the terminal gets one progress line.
#
# Prints the Qt prefix as its last line of standard output.
# Usage: scripts/windows_qt.sh   (MD2CONV_JOBS=N limits the jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD
jobs=${MD2CONV_JOBS:-$(nproc)}

say() { echo "windows_qt: $*" >&2; }

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
qt_version=${version%%+*}
qt_version=${qt_version%%-*}

# Only what a Widgets program and its Qt Test programs need. Three switches
# the Debian source needs: its tablet support is off (Debian removes the
# third-party tablet headers the Windows platform plugin includes), and so
# are Direct2D (a second platform plugin) and with it the DirectWrite 3 font
# database (else programs miss QWindowsDirectWriteFontDatabase at link time;
# Qt uses its GDI font database). The bundled FreeType gives the offscreen
# platform plugin, which the window's tests use.
options=(
  -static -release -optimize-size -no-pch
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-feature-vulkan
  -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-xml
  -no-feature-concurrent -no-feature-testlib_selfcover
  -no-feature-tabletevent -no-feature-direct2d -no-feature-directwrite3
  -qt-freetype -no-harfbuzz -no-fontconfig
  -qt-pcre -qt-zlib -qt-libpng -no-libjpeg -no-gif -no-sql-sqlite -no-icu
  -qt-host-path /usr
)
cmake_options=(
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  "-DCMAKE_TOOLCHAIN_FILE=$project/cmake/mingw-w64-x86_64.cmake"
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF
)
compiler=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)
# What this script puts beside Qt in the cache; a change to it makes a new one.
layout=2
hash=$(printf '%s\n' "$layout" "$version" "$compiler" "${options[@]}" "${cmake_options[@]%%=*}" \
       | sha256sum | cut -c1-12)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/md2conv
prefix=$cache/qt-$qt_version-$hash
if [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  say "using $prefix"
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build at a time per cache; a second caller waits and then finds it.
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "$prefix"
  exit 0
fi

work=$prefix.tmp
rm -rf "$work"
mkdir -p "$work"
log=$cache/qt-$qt_version-$hash.log
: >"$log"
say "building Qt $qt_version for Windows into $prefix (takes a while; log: $log)"

# The source through apt with a configuration of our own: its own lists
# folder and sources, which are the system's Debian entries for this release
# with deb-src in place of deb. The system's apt set-up is never changed, and
# apt checks the files it fetches against the release's signed index.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] || continue
  sed -nE "s/^[[:space:]]*deb[[:space:]]+(.*[[:space:]]$codename(-[a-z]+)?[[:space:]].*)/deb-src \1/p" \
    "$list" >>"$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  grep -qE "^Suites:.*\b$codename\b" "$sources" || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
done
# apt's download user must be able to write into the lists folder.
chmod 755 "$work" "$apt_dir"
chmod -R a+rwX "$apt_dir/lists" "$apt_dir/cache"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
say "fetching the qt6-base $version source"
# A repository without sources fails its part of the update; the source
# package is then simply looked for in the others.
apt-get "${apt_options[@]}" update >>"$log" 2>&1 || say "some source lists could not be fetched; see $log"
(cd "$work" && apt-get "${apt_options[@]}" source --only-source "qt6-base=$version") >>"$log" 2>&1
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$source_dir" ] || { say "no source unpacked; see $log"; exit 1; }

# Ninja prints "[N/M] ..." per step: on a terminal that becomes one line
# that updates, elsewhere (a CI log) a line at every tenth of the way.
progress() {
  local line tenth=-1
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    local step=${BASH_REMATCH[1]} steps=${BASH_REMATCH[2]}
    if [ -t 2 ]; then
      printf '\rwindows_qt: building, step %s of %s ' "$step" "$steps" >&2
    elif [ $((step * 10 / steps)) -ne "$tenth" ]; then
      tenth=$((step * 10 / steps))
      echo "windows_qt: building, step $step of $steps" >&2
    fi
  done
  if [ -t 2 ]; then printf '\n' >&2; fi
}

build=$work/build
mkdir -p "$build"
say "configuring"
(cd "$build" && "$source_dir/configure" -prefix "$prefix" "${options[@]}" -- "${cmake_options[@]}") \
  >>"$log" 2>&1 || { say "configure failed; see $log"; exit 1; }
set -o pipefail
cmake --build "$build" --parallel "$jobs" 2>&1 | progress \
  || { say "build failed; see $log"; exit 1; }

# Installed under the final name's path inside the work folder, then moved
# into place in one step.
DESTDIR=$work/install cmake --install "$build" >>"$log" 2>&1
mv "$work/install$prefix" "$prefix.new"
[ -f "$prefix.new/lib/cmake/Qt6/qt.toolchain.cmake" ] || { say "install incomplete; see $log"; exit 1; }
# The licence texts of qtbase's parts go along with every program linked
# against this Qt (see packaging/).
mkdir -p "$prefix.new/licenses"
cp -r "$source_dir/LICENSES/." "$prefix.new/licenses/"
cp "$source_dir/debian/copyright" "$prefix.new/licenses/debian-copyright"
{
  echo "Debian source package qt6-base, version $version"
  echo "Configured with: ${options[*]}"
} >"$prefix.new/licenses/SOURCE"
rm -rf "$prefix"
mv "$prefix.new" "$prefix"
# The build folder is about 2 GB.
rm -rf "$work"
say "done: $prefix"
echo "$prefix"
