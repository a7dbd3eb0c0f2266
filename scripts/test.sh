#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, then builds and runs every test three times:
# an optimised build, one under AddressSanitizer and UBSan, and one under
# ThreadSanitizer (the bus thread and the window's); then fuzzes; then
# builds the Debian packages and checks them (lintian, their fields and
# files), and builds them once more elsewhere to check that the packages
# come out the same, byte for byte.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
. "$root/scripts/no-session-bus.sh"
no_session_bus  # the suites set their own; the fuzzer and the package builds take this

cd "$root"  # the presets (CMakePresets.json) are read from here
# install-deps.sh has installed promtool and the node exporter: the tests
# that use them must not skip here.
export KELVANE_REQUIRE_PROMTOOL=1

jobs=${JOBS:-$(nproc)}  # JOBS=8 on a shared machine
run() {  # preset: configure, build and test it
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}
run release
run sanitize
run tsan

# The fuzzer, in a clang build of its own: about a minute from the seed
# corpus (a crash, a sanitizer report or a broken invariant fails the
# script and leaves the input in build/fuzz/findings/), then every input it
# kept once more with the leak check on, which is too slow to fuzz with.
fuzz="$root/build/fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"  # the preset builds kelvane_monitor_fuzzer alone
mkdir -p "$fuzz/corpus" "$fuzz/findings"
fuzzer=("$fuzz/fuzz/kelvane_monitor_fuzzer" -timeout=10 -artifact_prefix="$fuzz/findings/")
fuzz_step() {  # log name, ASAN_OPTIONS, fuzzer arguments...: its log's tail, or all of it on a finding
  local log="$fuzz/$1.log" asan=$2; shift 2
  if ! ASAN_OPTIONS=$asan UBSAN_OPTIONS=print_stacktrace=1 "${fuzzer[@]}" "$@" >"$log" 2>&1; then
    tail -n 100 "$log"; echo "fuzzer: see $log and the input(s) in $fuzz/findings/" >&2; return 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|Done|stat::)' "$log" || tail -n 3 "$log"
}
fuzz_step fuzz detect_leaks=0 -max_total_time=60 -print_final_stats=1 "$fuzz/corpus" "$root/fuzz/corpus"
fuzz_step leak-check detect_leaks=1 -runs=0 "$fuzz/corpus"

JOBS=$jobs "$root/scripts/package.sh"
# Its first build is package.sh's, just made: the packages are built twice in all.
JOBS=$jobs "$root/scripts/reproducible.sh"
