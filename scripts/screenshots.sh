#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the programs under Xvfb (with a small window manager, so windows
# have their title bars) and saves screenshots into docs/:
#   monitor.png   kelvane-sim's monitor window after its first poll
#   not-available.png  the same with neither chip found at start (N.A.)
#   about.png     the About box, opened from the window's system menu
#   warning.png   monitor, board panel and a warning box (the screen, trimmed)
#   kelvane.png   kelvane on this machine's real ports (normally nothing answers)
#   no-chip.png   the same with the box that says why (the screen, trimmed)
#   history.png   the history window over a made-up hour (kelvane_history_demo)
#   history-table.png  the same hour as the window's table
#   history-sim.png    History... opened from kelvane-sim's system menu (the screen, trimmed)
#   tray.png      the tray icon and its tooltip, in an X11 tray (trayer)
#   warning-2x.png  the warning at a scale factor of 2 on a 1280x1024 screen
#   panel-640x480.png  monitor and panel on a 640x480 screen
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
. "$root/scripts/no-session-bus.sh"
no_session_bus
# The programs keep their settings apart from the user's own.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
extra=()
for p in openbox xdotool x11-utils trayer; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || extra+=("$p")
done
if [ ${#extra[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${extra[@]}"
fi

build="$root/build/release"
(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release -j "$(nproc)" --target kelvane kelvane-sim kelvane_history_demo)
out="$root/docs"
mkdir -p "$out"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
xvfb=$!
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
# kelvane runs no window as root: started by root, it runs for a user, as
# under sudo, whose runtime directory this is not.
if [ "$(id -u)" = 0 ]; then
  export SUDO_UID=65534 SUDO_GID=65534
  unset XDG_RUNTIME_DIR XAUTHORITY
fi
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

shoot() {  # window id, file: the window with its frame
  import -frame -window "$1" "$2"
}

"$build/app/kelvane-sim" &
pids+=($!)
monitor=$(xdotool search --sync --onlyvisible --name "Quillon Technology")
sleep 3.5  # the first poll brings the readings and limits into view
shoot "$monitor" "$out/monitor.png"

# The system menu lives in the window's context menu; About is its last item.
eval "$(xdotool getwindowgeometry --shell "$monitor")"
xdotool mousemove $((X + 60)) $((Y + 20)) click 3
sleep 0.5
xdotool key Up Return
about=$(xdotool search --sync --onlyvisible --name "About KELVANE")
sleep 0.5
shoot "$about" "$out/about.png"
xdotool key Escape
sleep 0.3
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

# The LM78 answers on the SMBus only, where the monitor does not look for
# it, and there is no LM75: both rows read N.A.
"$build/app/kelvane-sim" --lm78-on=smbus --no-lm75 &
pids+=($!)
missing=$(xdotool search --sync --onlyvisible --name "Quillon Technology")
sleep 3.5
shoot "$missing" "$out/not-available.png"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

# The LM75 starts above the CPU limit (65): the first poll beeps and warns.
"$build/app/kelvane-sim" --lm75=70.5 &
pids+=($!)
xdotool search --sync --onlyvisible --name "^kelvane-sim$" >/dev/null
sleep 1
# The empty desktop around the windows is trimmed off.
import -window root png:- | convert - -trim +repage "$out/warning.png"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

"$build/app/kelvane" 2>/dev/null &
pids+=($!)
real=$(xdotool search --sync --onlyvisible --name "Quillon Technology")
sleep 3.5
shoot "$real" "$out/kelvane.png"
# Where its road reached neither chip, a box beside it says why.
import -window root png:- | convert - -trim +repage "$out/no-chip.png"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
# The history window draws an hour of polls; a made-up one shows what it
# does with a reading above its limit and a chip that misses polls.
for view in graph table; do
  "$build/desktop/kelvane_history_demo" $([ $view = table ] && echo --table) &
  pids+=($!)
  history=$(xdotool search --sync --onlyvisible --name "KELVANE History")
  sleep 1
  shoot "$history" "$out/history$([ $view = table ] && echo -table).png"
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
done
# From the program's own system menu, History... is the item before About.
"$build/app/kelvane-sim" --speed=20 --lm78=44 --lm75=52 &
pids+=($!)
monitor=$(xdotool search --sync --onlyvisible --name "Quillon Technology")
sleep 4
eval "$(xdotool getwindowgeometry --shell "$monitor")"
xdotool mousemove $((X + 60)) $((Y + 20)) click 3
sleep 0.5
xdotool key Up Up Return
xdotool search --sync --onlyvisible --name "KELVANE History" >/dev/null
sleep 1
import -window root png:- | convert - -trim +repage "$out/history-sim.png"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
kill "${pids[@]}" 2>/dev/null || true
kill "$xvfb"; wait "$xvfb" 2>/dev/null || true

# A screen of its own, with a window manager: "size" and the display.
screen() {
  display=:$((90 + RANDOM % 9))
  Xvfb "$display" -screen 0 "$1"x24 -nolisten tcp &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids=($!)
  sleep 1
}
unscreen() {
  kill "${pids[@]}" 2>/dev/null || true
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
}

# The tray: trayer holds an X11 system tray at the screen's top right; the
# pointer rests on KELVANE's icon, over its limit, for the tooltip.
screen 1280x1024
trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
  --transparent false --tint 0xdddddd >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$build/app/kelvane-sim" --lm78=40 --lm75=70.5 &
pids+=($!)
xdotool search --sync --onlyvisible --name "^kelvane-sim$" >/dev/null
sleep 3.5
xdotool mousemove 1268 16
sleep 0.3
xdotool mousemove 1267 15
sleep 2.5
import -window root -crop 600x130+680+0 +repage "$out/tray.png"
unscreen

# The warning at a scale factor of 2: the boxes below the monitor.
screen 1280x1024
QT_SCALE_FACTOR=2 "$build/app/kelvane-sim" --lm75=70.5 &
pids+=($!)
xdotool search --sync --onlyvisible --name "^kelvane-sim$" >/dev/null
sleep 2
import -window root "$out/warning-2x.png"
unscreen

# The panel on a 640x480 screen: beside the monitor, scrolling.
screen 640x480
"$build/app/kelvane-sim" &
pids+=($!)
xdotool search --sync --onlyvisible --name "Quillon Technology" >/dev/null
sleep 3.5
import -window root "$out/panel-640x480.png"
unscreen
rm -rf "$XDG_CONFIG_HOME"
echo "Screenshots in $out"
