#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws every size of the icon the way the build does (res/make_icon.py)
# and puts them side by side in docs/icons.png: the PNGs at their own size,
# 16 to 256 pixels, and the scalable SVG as librsvg renders it (as desktops
# do) at 96 and 512 pixels, each on a light and on a dark background; then
# the five drawings, 16 to 64 pixels, enlarged pixel for pixel to 192, to
# show the detail each has.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
# rsvg-convert renders the SVG; only this script needs it.
if ! dpkg-query -W -f='${Status}' librsvg2-bin 2>/dev/null | grep -q "install ok installed"; then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends librsvg2-bin
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/res/make_icon.py" --icons "$work/icons"
images=() labels=()
for size in 16 24 32 48 64 128 256; do
  images+=("$work/icons/${size}x${size}/kelvane.png") labels+=("$size px")
done
for size in 96 512; do
  rsvg-convert -w "$size" -h "$size" "$work/icons/scalable/kelvane.svg" -o "$work/svg-$size.png"
  images+=("$work/svg-$size.png") labels+=("SVG, $size px")
done

row() {  # background, label colour, output: every image on one baseline, its label under it
  local tiles=() i width height
  height=$(for image in "${images[@]}"; do identify -format '%h\n' "$image"; done | sort -n | tail -1)
  for i in "${!images[@]}"; do
    width=$(identify -format %w "${images[$i]}")
    [ "$width" -ge 72 ] || width=72
    convert "${images[$i]}" -background "$1" -gravity south \
      -extent "$((width + 24))x$((height + 12))" \
      \( -size "$((width + 24))x32" -background "$1" -fill "$2" -font DejaVu-Sans \
         -pointsize 14 -gravity center label:"${labels[$i]}" \) -append "$work/tile-$i.png"
    tiles+=("$work/tile-$i.png")
  done
  convert "${tiles[@]}" +append "$3"
}
row "#f2f2f2" "#202020" "$work/light.png"
row "#2b2b2b" "#e0e0e0" "$work/dark.png"
images=() labels=()
for size in 16 24 32 48 64; do
  convert "$work/icons/${size}x${size}/kelvane.png" -filter point -resize 192x192 "$work/big-$size.png"
  images+=("$work/big-$size.png") labels+=("$size px drawing, x$((192 / size))")
done
row "#f2f2f2" "#202020" "$work/drawings.png"
mkdir -p "$root/docs"
convert "$work/light.png" "$work/dark.png" "$work/drawings.png" -background "#f2f2f2" -append \
  -strip -depth 8 "$root/docs/icons.png"
echo "$root/docs/icons.png"
