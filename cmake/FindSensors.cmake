# SPDX-License-Identifier: MIT
# libsensors (lm-sensors): Sensors::Sensors.
include(KelvaneFindLibrary)
kelvane_find_library(Sensors Sensors::Sensors HEADER sensors/sensors.h NAMES sensors)
