#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages of one commit in a directory of its own:
#
#   scripts/build-debs.sh COMMIT DIR [--with-source]
#
# The commit's tree is copied to DIR/kelvane-VERSION and built there with
# dpkg-buildpackage -us -uc -b; the packages (.deb, with the debug symbols'
# -dbgsym ones) are left in DIR, and the build's log in DIR/build.log.
# SOURCE_DATE_EPOCH is the changelog's date and dpkg-buildflags maps the
# build's path away, so the same commit gives the same bytes wherever and
# whenever it is built. --with-source also makes the source package
# (DIR/kelvane_VERSION.dsc), for lintian.
#
#   scripts/build-debs.sh --snapshot
#
# prints the commit to build for this tree: HEAD, or when tracked files
# have changes, a commit of them as they are (git stash create; nothing in
# the tree or the stash list changes).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "${1:-}" = --snapshot ]; then
  commit=$(git -C "$root" stash create)
  if [ -n "$commit" ]; then
    echo "build-debs: packaging the uncommitted changes too (commit $commit)" >&2
  else
    commit=$(git -C "$root" rev-parse HEAD)
  fi
  untracked=$(git -C "$root" ls-files --others --exclude-standard)
  if [ -n "$untracked" ]; then
    echo "build-debs: left out, as git does not track them: $(tr "\n" " " <<<"$untracked")" >&2
  fi
  echo "$commit"
  exit 0
fi

usage="usage: $0 COMMIT DIR [--with-source] | --snapshot"
commit=${1:?$usage}
dir=${2:?$usage}
with_source=${3:-}
dir=$(realpath -m "$dir")

rm -rf "$dir"
mkdir -p "$dir"
git -C "$root" show "$commit:debian/changelog" >"$dir/changelog"
version=$(dpkg-parsechangelog -l "$dir/changelog" -SVersion)
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$dir/changelog" -STimestamp)
rm "$dir/changelog"

source="kelvane-$version"
git -C "$root" archive --prefix="$source/" "$commit" | tar -x -C "$dir"
cd "$dir"
if [ "$with_source" = --with-source ]; then
  dpkg-source --build "$source" >>"$dir/build.log" 2>&1
fi

cd "$source"
dpkg-checkbuilddeps  # names what is missing; scripts/install-deps.sh installs it
if ! dpkg-buildpackage -us -uc -b -J"${JOBS:-$(nproc)}" >>"$dir/build.log" 2>&1; then
  tail -n 60 "$dir/build.log"
  echo "build-debs: dpkg-buildpackage failed; the whole log is $dir/build.log" >&2
  exit 1
fi
