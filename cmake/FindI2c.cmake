# SPDX-License-Identifier: MIT
# i2c-tools' libi2c: I2c::I2c, the static library where there is one (one
# small library, no run-time dependency).
include(KelvaneFindLibrary)
kelvane_find_library(I2c I2c::I2c HEADER i2c/smbus.h NAMES libi2c.a i2c)
