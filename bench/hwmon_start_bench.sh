#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start to window on the hwmon road, beside a bare Qt window and kelvane
# where nothing answers, in the same run, timed by the X server's map event
# (kelvane_window_mapped) under Xvfb; this machine, as it is, too. The hwmon road reads a made-up Intel
# board (kelvane_on_hwmon_board, a mount namespace of its own): root only.
# Usage: bench/hwmon_start_bench.sh [build dir] [rounds]   (default: build/release, 15)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
rounds=${2:-15}
. "$root/scripts/no-session-bus.sh"
no_session_bus
for tool in Xvfb xdpyinfo bc; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb x11-utils bc)"; exit 1; }
done
cmake --build "$build" --target kelvane kelvane_window_mapped kelvane_bare_window \
  kelvane_on_hwmon_board >/dev/null
mapped=$build/bench/kelvane_window_mapped
board=$build/bench/kelvane_on_hwmon_board

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

bare=() hwmon=() nothing=()
for _ in $(seq "$rounds"); do
  read -r ms _ _ < <("$mapped" "bare Qt window" 0 "$build/bench/kelvane_bare_window" 2>/dev/null)
  bare+=("$ms")
  read -r ms _ _ < <("$board" "$mapped" "Quillon Technology" 0 "$build/app/kelvane" --quiet 2>/dev/null)
  hwmon+=("$ms")
  read -r ms _ _ < <("$mapped" "Quillon Technology" 0 "$build/app/kelvane" --quiet 2>/dev/null)
  nothing+=("$ms")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
b=$(median "${bare[@]}")
echo "start to window, $rounds rounds (median), by the map event:"
printf "  %-36s %7.1f ms\n" "bare Qt window" "$b"
printf "  %-36s %7.1f ms  %5.2f x the bare window\n" "kelvane, the hwmon road (nct6798)" \
  "$(median "${hwmon[@]}")" "$(echo "$(median "${hwmon[@]}") / $b" | bc -l)"
printf "  %-36s %7.1f ms  %5.2f x the bare window\n" "kelvane, this machine (no hwmon)" \
  "$(median "${nothing[@]}")" "$(echo "$(median "${nothing[@]}") / $b" | bc -l)"
