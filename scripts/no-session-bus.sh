# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that start the programs unattended (the tests, the
# soak, the fuzzer, the benchmarks, the screenshots).
#
# no_session_bus: what runs from here on gets no session bus: not the one
# of whoever runs the script, nor one that the bus library would launch
# through dbus-launch, which connects to the display of its own accord and
# leaves a bus behind. On an address that points nowhere the library fails
# at once; the programs then show no desktop notifications.
no_session_bus() {
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kelvane-scripts-have-no-session-bus
  unset DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE AT_SPI_BUS_ADDRESS
}
