#!/usr/bin/env bash
# Tries the built package on this machine, as root: installs it, checks the
# capability and that the program runs, removes it and checks that every
# file it brought is gone. Usage: scripts/try-package.sh out/kelvane_*.deb
set -euo pipefail
deb=$(realpath "${1:?usage: $0 path/to/kelvane_VERSION_ARCH.deb}")
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root (it installs and removes the package)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q "install ok installed"; then
  echo "$0: kelvane is installed already; remove it first (dpkg -r kelvane)" >&2
  exit 1
fi

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$')
dpkg -i "$deb"

caps=$(getcap /usr/bin/kelvane)
echo "getcap: $caps"
grep -q "cap_sys_rawio[=+]ep" <<<"$caps" || { echo "$0: no cap_sys_rawio on /usr/bin/kelvane" >&2; exit 1; }
[ -z "$(getcap /usr/bin/kelvane-sim)" ] || { echo "$0: kelvane-sim has a capability" >&2; exit 1; }
version=$(/usr/bin/kelvane --version)
echo "kelvane --version: $version"
[ "$version" = "kelvane $(dpkg-deb -f "$deb" Version)" ] || { echo "$0: unexpected version" >&2; exit 1; }
man -w kelvane >/dev/null

dpkg -r kelvane
left=0
while read -r file; do
  if [ -e "$file" ]; then echo "$0: left behind: $file" >&2; left=1; fi
done <<<"$files"
[ "$left" -eq 0 ] && echo "removed: all $(wc -l <<<"$files") files are gone"
exit "$left"
