#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The full soak: 100,000 ticks of the monitor on the simulated board under
# AddressSanitizer and UBSan, with faults, temperatures and user actions
# from a fresh seed (printed first). Arguments go to kelvane_soak, e.g.
#   scripts/soak.sh --seed=12345 --ticks=20000   replays a run, or a shorter one
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
. "$root/scripts/no-session-bus.sh"
no_session_bus

dir="$root/build/sanitize"
(cd "$root" && cmake --preset sanitize >/dev/null &&
  cmake --build --preset sanitize -j "$(nproc)" --target kelvane_soak)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen "$dir/soak/kelvane_soak" "$@"
