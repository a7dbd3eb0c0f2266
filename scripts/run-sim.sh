#!/usr/bin/env bash
# Installs what is missing, builds, and starts the monitor on the simulated board.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target kelvane kelvane-sim
exec "$root/build/release/app/kelvane-sim" "$@"
