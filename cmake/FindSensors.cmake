# libsensors (lm-sensors), which ships no pkg-config file: Sensors::Sensors.
find_path(Sensors_INCLUDE_DIR sensors/sensors.h)
find_library(Sensors_LIBRARY sensors)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Sensors REQUIRED_VARS Sensors_LIBRARY Sensors_INCLUDE_DIR)
if(Sensors_FOUND AND NOT TARGET Sensors::Sensors)
  add_library(Sensors::Sensors UNKNOWN IMPORTED)
  set_target_properties(Sensors::Sensors PROPERTIES
    IMPORTED_LOCATION "${Sensors_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Sensors_INCLUDE_DIR}")
endif()
mark_as_advanced(Sensors_INCLUDE_DIR Sensors_LIBRARY)
