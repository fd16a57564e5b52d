#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Walks the converter window by keyboard alone under the Orca screen reader,
# as a blind user would, and prints after each key what Orca speaks (read
# from Orca's debug log; no sound is made). Starts its own virtual X display,
# session bus, accessibility (AT-SPI) bus and Orca, and ends them all. Not a
# part of scripts/test.sh: it needs the real bus and takes a minute.
# Usage: scripts/orca_walk.sh          (MD2CONV_JOBS=N limits the build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

if [ "${1:-}" != "--inside" ]; then
  source scripts/setup.sh
  md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}" orca at-spi2-core python3-pyatspi \
    dbus xvfb xauth xdotool
  jobs=${MD2CONV_JOBS:-$(nproc)}
  cmake -S . -B build -G Ninja -DMD2CONV_WERROR=ON >/dev/null
  cmake --build build --parallel "$jobs" --target md2conv >/dev/null
  # A session bus of its own, which starts the accessibility bus on demand.
  exec dbus-run-session -- "$0" --inside
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${MD2CONV_ORCA_LOG:-}" ] && cp "$work/orca.log" "$MD2CONV_ORCA_LOG"
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1
# Orca writes its debug log in blocks, and the last block is lost when Orca
# is ended: its log is opened line-buffered here.
/usr/bin/python3 - "$work/orca.log" --replace -u "$work/orca" --debug-file "$work/orca.log" \
  >/dev/null 2>&1 <<'PY' &
import builtins
import runpy
import sys

log = sys.argv[1]
real_open = builtins.open


def line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return real_open(file, mode, 1)
    return real_open(file, mode, *args, **kwargs)


builtins.open = line_buffered
sys.argv = ["orca"] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
PY
pids+=($!)
for _ in $(seq 100); do grep -q "SPEECH OUTPUT" "$work/orca.log" 2>/dev/null && break; sleep 0.1; done
sleep 2

# Each line of Orca's log carries the time it was written: the steps are
# noted with their times here, and the log is read at the end.
steps=$work/steps
: >"$steps"
note() { printf '%s\t%s\n' "$(date +%H:%M:%S.%6N)" "$1" >>"$steps"; }
note "== start-up"
QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$project/build/bin/md2conv" >"$work/md2conv.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --name "Magicdata Converter" | head -n 1)
xdotool windowfocus --sync "$window"
sleep 2

# step DESCRIPTION KEY...: presses the keys and waits for the speech.
step() {
  local description=$1
  shift
  note "$description"
  xdotool key --delay 120 "$@"
  sleep 1.2
}
# answer DESCRIPTION PATH [next]: types PATH into the file dialog that has
# the focus, over the name filled in, and presses Enter. The letters Orca
# echoes while the name is typed are left out. There is no window manager to
# give the window the keyboard back when the dialog closes, so that is done
# here, unless another dialog comes `next`.
answer() {
  sleep 1
  note "(typing)"
  xdotool key ctrl+a
  # As a person types: a flood of events faster than Orca reads them makes
  # it drop some, a status among them.
  xdotool type --delay 80 "$2"
  sleep 2
  note "$1"
  xdotool key Return
  sleep 1
  [ "${3:-}" = next ] || xdotool windowfocus --sync "$window"
  sleep 1.5
}

note "== the reduced view"
step "Tab" Tab
step "Tab" Tab
step "Tab" Tab
step "Tab (to Expand)" Tab
step "Space: Expand" space
note "== the expanded view"
step "Ctrl+O: Load" ctrl+o
answer "typed the fixture's name, Enter" "$project/documents/testdata/track.md2"
for _ in 1 2 3 4 5 6 7 8 9; do step "Tab" Tab; done
step "Tab (to the Gp3 2000 rows)" Tab
step "Down" Down
step "Down" Down
step "Down" Down
for _ in 1 2 3 4; do step "Tab" Tab; done
step "Tab (to Convert)" Tab
step "Space: Convert" space
for _ in 1 2 3 4 5; do step "Tab" Tab; done
step "Tab (to the Gp3 1.13 rows)" Tab
step "Down" Down
step "Down" Down
step "Down" Down
step "Ctrl+S: Save" ctrl+s
answer "typed a name in a scratch folder, Enter" "$work/track.md"
step "Tab (to Reduce)" Tab
step "Space: Reduce" space
note "== the reduced view: one click"
step "Ctrl+O: Load, Convert and Save" ctrl+o
answer "typed the fixture's name, Enter" "$project/documents/testdata/track.md2" next
answer "typed a name in a scratch folder, Enter" "$work/again.md"
note "== the end"
step "Ctrl+Q: Exit" ctrl+q
sleep 1
for file in track.md again.md; do
  [ -f "$work/$file" ] && note "($file was written)"
done

# Each spoken line under the last step begun before it.
python3 - "$steps" "$work/orca.log" <<'PY'
import re
import sys

steps = [line.rstrip("\n").split("\t", 1) for line in open(sys.argv[1])]
spoken = []
for line in open(sys.argv[2], errors="replace"):
    found = re.match(r"(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(?:\{|$)", line)
    if found and found.group(2).strip():
        spoken.append((found.group(1), found.group(2)))
for i, (at, what) in enumerate(steps):
    until = steps[i + 1][0] if i + 1 < len(steps) else "99"
    if what == "(typing)":
        continue
    print(what)
    for when, text in spoken:
        if at <= when < until:
            print("    " + text)
PY
