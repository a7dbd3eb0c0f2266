#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-program figures under Xvfb, each beside a bare Qt window in the same
# run: time from start to the monitor window on the screen (timed by the X
# server's map event, kelvane_window_mapped), peak memory over three polls,
# the size of the programs; then the window thread's event-loop lateness
# while the monitor polls (kelvane_lateness_bench, on the xcb platform).
# kelvane runs as on a machine where nothing answers (no /dev/i2c-N, no port
# access): its detection is the probe alone.
# Usage: bench/process_bench.sh [build dir] [rounds]   (default: build/release, 15)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
rounds=${2:-15}
. "$root/scripts/no-session-bus.sh"
no_session_bus
for tool in Xvfb xdpyinfo bc strip; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb x11-utils bc binutils)"; exit 1; }
done
cmake --build "$build" --target kelvane kelvane-sim kelvane_window_mapped kelvane_bare_window \
  kelvane_lateness_bench >/dev/null
mapped=$build/bench/kelvane_window_mapped

display=:$((80 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
# kelvane runs no window as root: started by root, it runs for a user, as
# under sudo, whose runtime directory this is not.
if [ "$(id -u)" = 0 ]; then
  export SUDO_UID=65534 SUDO_GID=65534
  unset XDG_RUNTIME_DIR XAUTHORITY
fi
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

programs=(bare kelvane-sim kelvane)
declare -A path=([bare]=$build/bench/kelvane_bare_window [kelvane-sim]=$build/app/kelvane-sim
  [kelvane]=$build/app/kelvane)
declare -A title=([bare]="bare Qt window" [kelvane-sim]="Quillon Technology" [kelvane]="Quillon Technology")
declare -A times
# Round by round, so that whatever else the machine does falls on all three.
for _ in $(seq "$rounds"); do
  for p in "${programs[@]}"; do
    read -r ms _ _ < <("$mapped" "${title[$p]}" 0 "${path[$p]}" 2>/dev/null)
    times[$p]+="$ms "
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
lowest() { tr ' ' '\n' | grep . | sort -n | head -n 1; }
bare=$(median <<<"${times[bare]}")
echo "start to window, $rounds rounds (median, lowest), by the map event:"
for p in "${programs[@]}"; do
  m=$(median <<<"${times[$p]}")
  printf "  %-12s %7.1f ms  %7.1f ms   %5.2f x the bare window\n" "$p" "$m" \
    "$(lowest <<<"${times[$p]}")" "$(echo "$m / $bare" | bc -l)"
done

echo "peak memory over three polls (10 s), and the programs' size:"
for p in kelvane kelvane-sim; do
  read -r _ rss _ < <("$mapped" "${title[$p]}" 10 "${path[$p]}" 2>/dev/null)
  stripped=$(mktemp)
  strip -o "$stripped" "${path[$p]}"
  printf "  %-12s peak RSS %6.1f MiB   binary %5d KiB (stripped %5d KiB)\n" "$p" \
    "$(echo "$rss / 1024" | bc -l)" $(($(stat -c %s "${path[$p]}") / 1024)) \
    $(($(stat -c %s "$stripped") / 1024))
  rm -f "$stripped"
done

"$build/bench/kelvane_lateness_bench" 2>/dev/null
