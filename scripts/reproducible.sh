#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the Debian packages build reproducibly: the same commit,
# built twice, one build after the other, in two directories whose paths
# differ in length, gives the same bytes in every package (both programs'
# and their -dbgsym ones). Both builds take SOURCE_DATE_EPOCH from
# debian/changelog and map the build's path away (dpkg-buildflags'
# reproducible features, -ffile-prefix-map); see scripts/build-debs.sh.
#
# The first build is scripts/package.sh's, in build/deb: one of this tree
# made earlier (as scripts/test.sh does just before), or made now. The
# second goes to build/deb-again/. Prints every package's SHA-256 from
# both builds; a difference fails, with how to see it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

started=$SECONDS
first="$root/build/deb"
second="$root/build/deb-again/the-same-commit-once-more"
tree_of() { git -C "$root" rev-parse "$1^{tree}"; }

commit=$("$root/scripts/build-debs.sh" --snapshot)
if [ -f "$first/commit" ] && [ "$(tree_of "$(cat "$first/commit")")" = "$(tree_of "$commit")" ]; then
  commit=$(cat "$first/commit")
  echo "reproducible: the first build is package.sh's of $commit, in $first"
else
  "$root/scripts/package.sh" >/dev/null
  commit=$(cat "$first/commit")
fi
second_started=$SECONDS
"$root/scripts/build-debs.sh" "$commit" "$second"
second_took=$((SECONDS - second_started))

sums() { (cd "$1" && sha256sum -- *.deb); }
echo "first build, in $first:"
sums "$first" | tee "$second/../first.sha256"
echo "second build, in $second:"
sums "$second" | tee "$second/../second.sha256"
if ! cmp -s "$second/../first.sha256" "$second/../second.sha256"; then
  echo "reproducible: the two builds differ; see how with:" \
       "diffoscope $first/PACKAGE.deb $second/PACKAGE.deb (package diffoscope)" >&2
  exit 1
fi
echo "reproducible: $(sums "$first" | wc -l) packages, byte for byte the same" \
     "(the second build took $second_took s, the check $((SECONDS - started)) s in all)"
