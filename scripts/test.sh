#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an
# optimised build, and one under AddressSanitizer and UBSan; then builds
# the Debian package from a fresh build and checks it with lintian.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

jobs=${JOBS:-$(nproc)}  # JOBS=8 on a shared machine
run() {  # name, extra cmake arguments...
  local dir="$root/build/$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}
run release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run sanitize -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON -DKELVANE_BENCH=OFF
JOBS=$jobs "$root/scripts/package.sh"
