#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test headless, in stages: the format check
# of the C++ sources against .clang-format and of every file's licence, the normal build in build/, then
# an AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/ that
# stops a test at its first report, then the web page in build-web/ (headless
# Chromium), then the Windows build under Wine. Every stage runs even when one before it failed; the last line names the stages
# that failed. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}" "${MD2CONV_CHECK_PACKAGES[@]}"

export QT_QPA_PLATFORM=offscreen
jobs=${MD2CONV_JOBS:-$(nproc)}  # MD2CONV_JOBS=N limits the jobs

# Each stage's commands are joined with && so that the first that fails ends
# the stage (errexit does not hold inside a function called from `if`).
format_stage() {
  local sources
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    sources=$(git ls-files -- '*.cpp' '*.h')
  else
    sources=$(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  fi
  # --dry-run -Werror reports each line that differs and fails; nothing is
  # changed. `clang-format -i FILE` formats a file. Then the licence: every
  # file has one (reuse lint, with .reuse/dep5 for those that cannot say it
  # themselves; in a git checkout, where it knows which files are built),
  # and every source file says it in its first lines.
  printf '%s\n' "$sources" | xargs -r clang-format --style=file --dry-run -Werror &&
    { ! git rev-parse --is-inside-work-tree >/dev/null 2>&1 || reuse lint --quiet; } &&
    licence_lines
}

# Names each source file (code, scripts, build files, the page) whose first
# three lines lack the SPDX licence line, and fails when there is one.
licence_lines() {
  local patterns=('*.cpp' '*.h' '*.c' '*.sh' '*.py' '*.cmake' '*CMakeLists.txt' '*.in'
                  '*.js' '*.css' '*.html' '*.xml' '*.svg' '*.desktop')
  local files file missing=0
  # Spelt in two parts, so that reuse does not read this script's own line here.
  local line="SPDX-License""-Identifier: GPL-3.0-or-later"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files -- "${patterns[@]}")
  else
    files=$(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o \
      -name '*.c' -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' -o -name CMakeLists.txt -o \
      -name '*.in' -o -name '*.js' -o -name '*.css' -o -name '*.html' -o -name '*.xml' -o \
      -name '*.svg' -o -name '*.desktop' \) -print)
  fi
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    # Texts shipped as they are (the Qt notice, the Debian copyright file);
    # .reuse/dep5 covers them.
    case "${file#./}" in
      packaging/windows/qt-notice.txt.in | packaging/copyright.in) continue ;;
    esac
    if ! head -n 3 "$file" | grep -qF "$line"; then
      echo "$file: no \"$line\" in its first three lines"
      missing=1
    fi
  done <<<"$files"
  return "$missing"
}

normal_stage() {
  cmake -S . -B build -G Ninja -DMD2CONV_WERROR=ON &&
    cmake --build build --parallel "$jobs" &&
    ctest --test-dir build --output-on-failure --parallel "$jobs"
}

# The library's own checks (bounds of operator[], front() of an empty
# container) come on too, so a fault shows where it happens.
sanitizers_stage() {
  cmake -S . -B build-asan -G Ninja -DMD2CONV_WERROR=ON -DMD2CONV_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS &&
    cmake --build build-asan --parallel "$jobs" &&
    (
      source scripts/sanitizers.sh
      ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
    )
}

# The web page: the core and the session compiled to WebAssembly, the page
# tested in headless Chromium and the core's web build under Node.
web_stage() {
  MD2CONV_JOBS=$jobs scripts/web.sh --test
}

# Both programs cross-built for Windows with the installer and the zip,
# tested under Wine.
windows_stage() {
  MD2CONV_JOBS=$jobs scripts/windows.sh
}

failed=()
run_stage() {
  local name=$1
  shift
  echo "test.sh: stage \"$name\""
  if "$@"; then
    echo "test.sh: stage \"$name\" passed"
  else
    echo "test.sh: stage \"$name\" FAILED"
    failed+=("$name")
  fi
}

run_stage format format_stage
run_stage normal normal_stage
run_stage sanitizers sanitizers_stage
run_stage web web_stage
run_stage Windows windows_stage

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed stages: ${failed[*]}"
  exit 1
fi
echo "test.sh: every stage passed (format, normal, sanitizers, web, Windows)"
