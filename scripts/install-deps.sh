#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages KELVANE builds, tests and runs with.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libcap-ng-dev libi2c-dev libseccomp-dev libsensors-dev libcanberra-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  fonts-dejavu-core xvfb xauth x11-utils imagemagick
  # the notification tests' private session bus (dbus-run-session)
  dbus
  # the textfile's format checked by promtool, and a node exporter serving it
  prometheus prometheus-node-exporter
  # the benchmarks' watch for a window's map event
  libxcb1-dev bc
  # the Debian packages (debian/control's Build-Depends are all in this list) and their checks
  build-essential dpkg-dev debhelper file lintian desktop-file-utils appstream man-db libcap2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
