#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Walks the converter window by keyboard alone under the Orca screen reader,
# as a blind user would, and prints after each key what Orca speaks (read
# from Orca's debug log). Starts its own virtual X display, session bus,
# accessibility (AT-SPI) bus, speech server and Orca, with a home, runtime
# folder and configuration of their own, and ends them all. The speech server
# speaks into ALSA's null device, so no sound is made and none is needed: a
# machine without a sound device speaks as one with it. Fails, naming the
# step, when a step that is spoken got no speech. Not a part of
# scripts/test.sh: it needs the real bus and takes a minute and a half.
# Usage: scripts/orca_walk.sh          (MD2CONV_JOBS=N limits the build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

if [ "${1:-}" != "--inside" ]; then
  source scripts/setup.sh
  md2conv_install_packages "${MD2CONV_BUILD_PACKAGES[@]}" orca at-spi2-core python3-pyatspi \
    speech-dispatcher speech-dispatcher-espeak-ng dbus xvfb xauth xdotool
  jobs=${MD2CONV_JOBS:-$(nproc)}
  cmake -S . -B build -G Ninja -DMD2CONV_WERROR=ON >/dev/null
  cmake --build build --parallel "$jobs" --target md2conv >/dev/null
  # Every process of the walk carries this mark in its environment, those
  # that leave their parent too (the session bus's services): whatever still
  # runs with it once the walk is over is ended here.
  mark=MD2CONV_ORCA_WALK=$$-$RANDOM$RANDOM
  status=0
  # A session bus of its own, which starts the accessibility bus on demand.
  env "$mark" dbus-run-session -- "$0" --inside || status=$?
  marked() {
    local entry pid
    for entry in /proc/[0-9]*/environ; do
      pid=${entry#/proc/}
      pid=${pid%/environ}
      tr '\0' '\n' 2>/dev/null <"$entry" | grep -qxF "$mark" && echo "$pid"
    done
    return 0
  }
  left=$(marked)
  if [ -n "$left" ]; then
    echo "orca_walk.sh: ending what the walk left running: $(ps -o comm= -p "${left//$'\n'/,}" | tr '\n' ' ')" >&2
    kill -TERM $left 2>/dev/null || true
    kill -CONT $left 2>/dev/null || true  # a stopped process takes its TERM once it goes on
    for _ in $(seq 30); do
      left=$(marked)
      [ -z "$left" ] && break
      sleep 0.1
    done
    if [ -n "$left" ]; then kill -KILL $left 2>/dev/null || true; fi
  fi
  exit "$status"
fi

work=$(mktemp -d)
pids=()
# Whether the process `pid` still runs (an ended one not yet waited for
# does not).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}
any_running() {
  local pid
  for pid in "${pids[@]}"; do running "$pid" && return 0; done
  return 1
}
cleanup() {
  local pid
  # A stopped process takes its TERM once it goes on; one that does not end
  # within three seconds is killed.
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true
  done
  for _ in $(seq 30); do
    any_running || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    if running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  [ -n "${MD2CONV_ORCA_LOG:-}" ] && cp "$work/orca.log" "$MD2CONV_ORCA_LOG"
  rm -rf "$work"
}
trap cleanup EXIT

# A home, runtime folder and configuration of the walk's own: no speech
# server or setting of the user's, or of an earlier walk, is found or
# changed.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config \
  XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The speech server: eSpeak NG's voice played through ALSA into its null
# device, which takes the sound at once. (Without a sound device the
# server's usual output waits for one for ever, and Orca, waiting for the
# server, speaks nothing more.) Started here rather than by Orca, so that it
# is the walk's and ends with it; nobody may start another.
speechd=$XDG_CONFIG_HOME/speech-dispatcher
socket=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
mkdir -p "$speechd/log" "$(dirname "$socket")"
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
cat >"$speechd/speechd.conf" <<CONF
LogLevel 3
LogDir "$speechd/log"
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "/etc/speech-dispatcher/modules/espeak-ng.conf"
DefaultModule espeak-ng
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
DisableAutoSpawn
CONF
export SPEECHD_ADDRESS=unix_socket:$socket
speech-dispatcher --run-single --timeout 0 --config-dir "$speechd" --socket-path "$socket" \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || {
  echo "orca_walk.sh: the speech server did not start: $(tail -n 3 "$speechd"/log/*.log 2>/dev/null)" >&2
  exit 1
}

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
# note KIND TEXT: KIND is "spoken" for a step that Orca must speak after,
# "quiet" for one after which it may say nothing, "heading" or "result" for
# a line that is printed only, "aside" for a moment that is neither printed
# nor heard (the letters echoed as a name is typed).
steps=$work/steps
: >"$steps"
note() { printf '%s\t%s\t%s\n' "$(date +%H:%M:%S.%6N)" "$1" "$2" >>"$steps"; }
note spoken "== start-up"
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
  note spoken "$description"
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
  note aside "(typing)"
  xdotool key ctrl+a
  # As a person types: a flood of events faster than Orca reads them makes
  # it drop some, a status among them.
  xdotool type --delay 80 "$2"
  sleep 2
  note spoken "$1"
  xdotool key Return
  sleep 1
  [ "${3:-}" = next ] || xdotool windowfocus --sync "$window"
  sleep 1.5
}

note heading "== the reduced view"
step "Tab" Tab
step "Tab" Tab
step "Tab" Tab
step "Tab (to Expand)" Tab
step "Space: Expand" space
note heading "== the expanded view"
step "Ctrl+O: Load" ctrl+o
answer "typed the fixture's name, Enter" "$project/documents/testdata/track.md2"
# After Load the focus is on Convert, the next step.
step "Tab" Tab
step "Tab" Tab
step "Tab (to the Gp3 2000 rows)" Tab
step "Down" Down
step "Down (to a blank row)" Down
step "Down" Down
for _ in 1 2 3 4; do step "Tab" Tab; done
step "Tab (to Convert)" Tab
step "Space: Convert" space
for _ in 1 2 3 4 5; do step "Tab" Tab; done
step "Tab (to the Gp3 1.13 rows)" Tab
step "Down" Down
step "Down (to a blank row)" Down
step "Down" Down
step "Ctrl+S: Save" ctrl+s
answer "typed a name in a scratch folder, Enter" "$work/track.md"
step "Tab (to Reduce)" Tab
step "Space: Reduce" space
note heading "== the reduced view: one click"
step "Ctrl+O: Load, Convert and Save" ctrl+o
answer "typed the fixture's name, Enter" "$project/documents/testdata/track.md2" next
answer "typed a name in a scratch folder, Enter" "$work/again.md"
note heading "== the end"
step "Ctrl+Q: Exit" ctrl+q
sleep 1
for file in track.md again.md; do
  [ -f "$work/$file" ] && note result "($file was written)"
done

# Each spoken line under the last step begun before it. A step that Orca
# must speak after and that got no speech fails the walk, by its number
# and name.
python3 - "$steps" "$work/orca.log" <<'PY'
import re
import sys

steps = [line.rstrip("\n").split("\t", 2) for line in open(sys.argv[1])]
spoken = []
for line in open(sys.argv[2], errors="replace"):
    found = re.match(r"(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(?:\{|$)", line)
    if found and found.group(2).strip():
        spoken.append((found.group(1), found.group(2)))
# Speech belongs to the step or aside before it; headings and results
# only stand between them in the print.
moments = [at for at, kind, _ in steps if kind in ("spoken", "quiet", "aside")]
silent = []
number = 0
for at, kind, what in steps:
    heard = []
    if kind in ("spoken", "quiet", "aside"):
        later = [moment for moment in moments if moment > at]
        until = later[0] if later else "99"
        heard = [text for when, text in spoken if at <= when < until]
    if kind in ("spoken", "quiet"):
        number += 1
    if kind == "spoken" and not heard:
        silent.append(f'step {number}, "{what}"')
    if kind == "aside":
        continue
    print(what)
    for text in heard:
        print("    " + text)
for step in silent:
    print(f"orca_walk.sh: Orca said nothing after {step}", file=sys.stderr)
sys.exit(1 if silent else 0)
PY
