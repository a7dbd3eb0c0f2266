#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the two programs cost while nobody touches them: kelvane and
# kelvane-sim run side by side under Xvfb, and after a settling time each
# one's CPU time (utime + stime of /proc/PID/stat) and wakeups (voluntary +
# involuntary context switches of /proc/PID/task/*/status, summed over the
# threads alive at both ends) are taken over a window, per minute.
# Usage: bench/idle_bench.sh [build dir] [seconds]   (default: build/release, 60)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-60}
. "$root/scripts/no-session-bus.sh"
no_session_bus
# Start-up is not idle: detection, the first polls, placement, and the
# panel's bus view filling up (its rows grow for the first half minute).
settle=40
command -v Xvfb >/dev/null || { echo "needs Xvfb: run scripts/install-deps.sh"; exit 1; }
for program in app/kelvane app/kelvane-sim; do
  [ -x "$build/$program" ] || { echo "no $build/$program: build it first"; exit 1; }
done

snapshots=$(mktemp -d)
number=$((70 + RANDOM % 9))
display=:$number
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
pids=($!)
cleanup() {  # the programs first, then their display
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$snapshots"
}
trap cleanup EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
# kelvane runs no window as root: started by root, it runs for a user, as
# under sudo, whose runtime directory this is not.
if [ "$(id -u)" = 0 ]; then
  export SUDO_UID=65534 SUDO_GID=65534
  unset XDG_RUNTIME_DIR XAUTHORITY
fi
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

"$build/app/kelvane" >/dev/null 2>&1 &
real=$!
pids+=("$real")
"$build/app/kelvane-sim" >/dev/null 2>&1 &
sim=$!
pids+=("$sim")
sleep "$settle"

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # pid: utime + stime, in clock ticks (after the ")" of the name)
  local fields
  read -ra fields <<<"$(sed 's/.*) //' "/proc/$1/stat")"
  echo $((fields[11] + fields[12]))
}
threads() {  # pid: a line per thread, "id voluntary involuntary" context switches
  for task in /proc/"$1"/task/*; do
    awk -v id="${task##*/}" '/^voluntary_ctxt_switches:/ { v = $2 }
      /^nonvoluntary_ctxt_switches:/ { n = $2 } END { print id, v + 0, n + 0 }' \
      "$task/status" 2>/dev/null || true
  done
}
since() {  # earlier and later threads(): the switches since, of the threads alive at the end
  awk 'NR == FNR { v[$1] = $2; n[$1] = $3; next }
       { vol += $2 - v[$1]; invol += $3 - n[$1] } END { print vol + 0, invol + 0 }' "$1" "$2"
}
for pid in "$real" "$sim"; do
  kill -0 "$pid" 2>/dev/null || { echo "a program ended before the measurement"; exit 1; }
done

declare -A cpu0
for pid in "$real" "$sim"; do
  cpu0[$pid]=$(cpu_ticks "$pid")
  threads "$pid" >"$snapshots/$pid.before"
done
sleep "$seconds"
echo "idle, after ${settle} s, over ${seconds} s, per minute ($build):"
for pid in "$real" "$sim"; do
  cpu=$(($(cpu_ticks "$pid") - cpu0[$pid]))
  threads "$pid" >"$snapshots/$pid.after"
  read -r vol invol < <(since "$snapshots/$pid.before" "$snapshots/$pid.after")
  name=$([ "$pid" = "$real" ] && echo kelvane || echo kelvane-sim)
  # Involuntary switches are preemptions: they grow with the machine's load.
  printf "%-12s CPU %5d ms   wakeups %5d (voluntary %5d, involuntary %5d)\n" "$name" \
    $((cpu * 1000 * 60 / ticks / seconds)) $(((vol + invol) * 60 / seconds)) \
    $((vol * 60 / seconds)) $((invol * 60 / seconds))
done
