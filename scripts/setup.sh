#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/setup.sh PACKAGE...   (sourced by the other scripts)
set -euo pipefail

md2conv_install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# What every build of the project needs.
MD2CONV_BUILD_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config googletest
                        libgtest-dev libgmock-dev
                        libbenchmark-dev qt6-base-dev libgl-dev)

# The window's accessibility test turns Qt's accessibility on without a
# screen reader, through Qt's own private headers.
MD2CONV_BUILD_PACKAGES+=(qt6-base-private-dev)

# The window's tests check that the lists' font is monospaced; this font
# family is there on every Debian desktop, but a bare build machine needs it.
MD2CONV_BUILD_PACKAGES+=(fonts-dejavu-core)

# The installation test validates the desktop entry, the file type of *.md2
# and the AppStream description, and renders the manual pages with these.
MD2CONV_BUILD_PACKAGES+=(desktop-file-utils shared-mime-info appstream man-db)

# The command line tool's test of the system's decimal separator makes its
# locales with localedef from these sources.
MD2CONV_BUILD_PACKAGES+=(locales)

# What scripts/test.sh checks the sources with besides building them: their
# format against .clang-format, and that every file says its licence (reuse).
# git tells both which files are the project's; a bare machine may lack it
# even in a clone that another machine made.
MD2CONV_CHECK_PACKAGES=(clang-format reuse git)

# What `cpack -G DEB` needs besides the build (scripts/package.sh):
# dpkg-shlibdeps finds the package's dependencies, file and readelf find the
# binaries it looks at; gio (libglib2.0-bin) asks, as a file manager would,
# what an installed package made of *.md2 files.
MD2CONV_PACKAGE_PACKAGES=(dpkg-dev file binutils libglib2.0-bin)

# What the Windows cross build needs (scripts/windows.sh): the MinGW-w64
# compiler, GoogleTest's source to build for Windows, and Wine to run the tests.
MD2CONV_WINDOWS_PACKAGES=(cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine64)
# Wine's preloader keeps the addresses Windows programs need (the shared user
# data at 0x7ffe0000 among them) free before anything else is mapped; without
# it, now and then a program under Wine cannot start ("failed to map the
# shared user data") wherever the system happened to place a library.
MD2CONV_WINDOWS_PACKAGES+=(wine64-preloader)
# The Windows Qt is built from Debian's qt6-base source (scripts/windows_qt.sh):
# dpkg-dev unpacks it, the installed Qt is its host Qt (moc, rcc, uic).
MD2CONV_WINDOWS_PACKAGES+=(dpkg-dev xz-utils qt6-base-dev)
# makensis for the installer; a virtual X display, so that Wine can show the
# window and its dialogs in the tests.
MD2CONV_WINDOWS_PACKAGES+=(nsis xvfb xauth)

# What the web page needs (scripts/web.sh): Debian's emscripten, which brings
# its Node modules; Chromium with its WebDriver and Debian's Selenium for the
# page's tests; npm installs axe-core for the accessibility check.
MD2CONV_WEB_PACKAGES=(cmake ninja-build python3 emscripten googletest nodejs chromium chromium-driver
                      python3-selenium)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  md2conv_install_packages "$@"
fi
