#!/usr/bin/env bash
# Whole-program figures under Xvfb: time from start to the monitor window,
# peak memory over a few polls, and the size of the programs.
# Usage: bench/process_bench.sh [build dir]   (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
for tool in Xvfb xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool time x11-utils bc)"; exit 1; }
done
cmake --build "$build" --target kelvane kelvane-sim >/dev/null

display=:$((80 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

measure() {  # program path
  local name log pidfile start shown
  name=$(basename "$1")
  log=$(mktemp)
  pidfile=$(mktemp)
  start=$(date +%s%N)
  # The shell writes its PID and becomes the program, so that PID is the
  # program's: it alone is stopped, whatever else runs on the machine.
  /usr/bin/time -f "%M %e" -o "$log" sh -c 'echo $$ >"$1"; exec "$2"' sh "$pidfile" "$1" 2>/dev/null &
  local timer=$!
  xdotool search --sync --onlyvisible --name "Quillon Technology" >/dev/null
  shown=$(date +%s%N)
  sleep 10  # three polls
  kill -TERM "$(cat "$pidfile")"
  wait "$timer" || true
  rss=$(tail -n 1 "$log" | cut -d' ' -f1)  # a first line may say it was terminated
  strip -o "$log.stripped" "$1"
  printf "%-12s start to window %5d ms   peak RSS %6.1f MiB   binary %5d KiB (stripped %5d KiB)\n" \
    "$name" $(((shown - start) / 1000000)) "$(echo "$rss / 1024" | bc -l)" \
    $(($(stat -c %s "$1") / 1024)) $(($(stat -c %s "$log.stripped") / 1024))
  rm -f "$log" "$log.stripped" "$pidfile"
}
measure "$build/app/kelvane"
measure "$build/app/kelvane-sim"
