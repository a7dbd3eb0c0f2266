#!/usr/bin/env bash
# Builds the Debian package from a fresh build with Debian's hardening
# flags, and checks it with lintian: out/kelvane_<version>_<arch>.deb.
# Install it with: sudo apt install ./out/kelvane_*.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/package"
out="$root/out"
rm -rf "$build"
mkdir -p "$out"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cd "$root"  # the presets are read from here; the package preset builds in $build
cmake --preset package >/dev/null
cmake --build --preset package -j "${JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
deb=$(ls "$build"/cpack/kelvane_*.deb)
cp "$deb" "$out/"
deb="$out/$(basename "$deb")"

# Errors fail the build; warnings and notes are shown.
lintian --fail-on error --info "$deb"
echo "$deb"
