#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the two built packages on this machine, as root: says what apt
# would install with them (with their Recommends, as apt does by default)
# and that no sound server is among it; installs them; checks that every
# file is there, that nothing is granted (getcap prints nothing) and that
# both programs run; then removes them and checks that every file they
# brought is gone.
#   scripts/try-package.sh [out/kelvane_VERSION_ARCH.deb out/kelvane-sim_VERSION_ARCH.deb]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 0 ] || set -- "$root"/out/kelvane_*.deb "$root"/out/kelvane-sim_*.deb
[ $# -eq 2 ] || { echo "usage: $0 [KELVANE_DEB KELVANE_SIM_DEB]" >&2; exit 2; }
debs=()
for deb; do debs+=("$(realpath "$deb")"); done
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root (it installs and removes the packages)" >&2; exit 1; }
packages=(kelvane kelvane-sim)
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    echo "$0: $package is installed already; remove it first (dpkg -r $package)" >&2
    exit 1
  fi
done
fail() { echo "$0: $*" >&2; exit 1; }

pulled() {  # yes|no (Recommends too): the packages apt would install besides the two
  local plan
  plan=$(apt-get install --simulate -o APT::Install-Recommends="$1" "${debs[@]}" 2>&1) ||
    { echo "$plan" >&2; fail "apt cannot install them"; }
  grep '^Inst ' <<<"$plan" | awk '{print $2}' | grep -vxE 'kelvane|kelvane-sim' || true
}
for recommends in true false; do
  pulled=$(pulled "$recommends")
  echo "apt would install besides the two (Install-Recommends=$recommends):" \
       "$(tr '\n' ' ' <<<"${pulled:-nothing}")"
  if grep -qE '^(pulseaudio|pipewire|pipewire-pulse|libcanberra-pulse)$' <<<"$pulled"; then
    fail "installing them would pull in a sound server"
  fi
done

files=$(for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
        sed 's|^\./|/|' | grep -v '/$')
# Whatever ends the script from here on, the packages go again.
trap 'dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" \
  >/dev/null 2>&1 || fail "apt-get install failed"
echo "installed: $(wc -l <<<"$files") files"
while read -r file; do [ -e "$file" ] || fail "not installed: $file"; done <<<"$files"
sed 's/^/  /' <<<"$files"

for program in kelvane kelvane-sim; do
  caps=$(getcap "/usr/bin/$program")
  echo "getcap /usr/bin/$program: ${caps:-(nothing)}"
  [ -z "$caps" ] || fail "/usr/bin/$program has a capability"
  version=$("/usr/bin/$program" --version)
  echo "$program --version: $version"
  [ "$version" = "$program $(dpkg-deb -f "${debs[0]}" Version)" ] || fail "unexpected version"
  man -w "$program" >/dev/null
  # It shows its window (offscreen) and ends on SIGTERM with status 0.
  status=0
  QT_QPA_PLATFORM=offscreen timeout --preserve-status -s TERM 3 "/usr/bin/$program" \
    >/dev/null 2>&1 || status=$?
  echo "$program, offscreen, ended by SIGTERM after 3 s: status $status"
  [ "$status" -eq 0 ] || fail "$program did not run and end as it should"
done

dpkg --purge "${packages[@]}" >/dev/null
trap - EXIT
left=0
while read -r file; do
  if [ -e "$file" ]; then echo "$0: left behind: $file" >&2; left=1; fi
done <<<"$files"
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = "un " ] || { echo "$0: $package is still '$status'" >&2; left=1; }
done
[ "$left" -eq 0 ] && echo "removed: all $(wc -l <<<"$files") files are gone"
exit "$left"
