#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two Debian packages with dpkg-buildpackage (debian/), checks
# them and puts them in out/:
#   out/kelvane_<version>_<arch>.deb       the monitor
#   out/kelvane-sim_<version>_<arch>.deb   the simulator
# Install them with: sudo apt install ./out/kelvane_*.deb ./out/kelvane-sim_*.deb
#
# The build is of what git tracks in this tree, uncommitted changes
# included, in build/deb (see scripts/build-debs.sh). The checks: lintian
# --pedantic on the packages and the source package, which must show
# nothing but what debian/*lintian-overrides explain; then
# tests/process/deb_test.py (fields, files, no maintainer scripts).
# scripts/reproducible.sh takes this build as the first of its two.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

started=$SECONDS
build="$root/build/deb"
out="$root/out"
commit=$("$root/scripts/build-debs.sh" --snapshot)
rm -f "$build/commit"
"$root/scripts/build-debs.sh" "$commit" "$build" --with-source
version=$(dpkg-parsechangelog -l "$build"/kelvane-*/debian/changelog -SVersion)
arch=$(dpkg --print-architecture)
debs=("$build/kelvane_${version}_$arch.deb" "$build/kelvane-sim_${version}_$arch.deb")

# Every tag counts, pedantic and informational ones too; an overridden one
# is shown (O:) but passes, its override saying why.
echo "lintian --pedantic:"
lintian --pedantic --info --show-overrides --fail-on error,warning,info,pedantic \
  "$build/kelvane_${version}_$arch.changes" "$build/kelvane_$version.dsc"
echo "lintian: nothing beyond the overrides"

python3 "$root/tests/process/deb_test.py" --source "$root" "${debs[@]}"

echo "$commit" >"$build/commit"  # a finished, checked build of this commit
mkdir -p "$out"
rm -f "$out"/kelvane_*.deb "$out"/kelvane-sim_*.deb
cp "${debs[@]}" "$out/"
echo "package.sh: built and checked in $((SECONDS - started)) s"
for deb in "${debs[@]}"; do echo "$out/$(basename "$deb")"; done
