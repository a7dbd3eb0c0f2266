# i2c-tools' libi2c, which ships no pkg-config file: I2c::I2c, the static
# library where there is one (one small library, no run-time dependency).
find_path(I2c_INCLUDE_DIR i2c/smbus.h)
find_library(I2c_LIBRARY NAMES libi2c.a i2c)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(I2c REQUIRED_VARS I2c_LIBRARY I2c_INCLUDE_DIR)
if(I2c_FOUND AND NOT TARGET I2c::I2c)
  add_library(I2c::I2c UNKNOWN IMPORTED)
  set_target_properties(I2c::I2c PROPERTIES
    IMPORTED_LOCATION "${I2c_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${I2c_INCLUDE_DIR}")
endif()
mark_as_advanced(I2c_INCLUDE_DIR I2c_LIBRARY)
