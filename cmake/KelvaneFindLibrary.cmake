# SPDX-License-Identifier: MIT
# kelvane_find_library(<Package> <Target> HEADER <header> NAMES <name>...)
#
# For a library that ships no pkg-config or CMake file: finds its header and
# its library (the first of NAMES found) and makes the imported <Target>,
# with <Package>_FOUND and the usual messages of find_package.
function(kelvane_find_library package target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "HEADER" "NAMES")
  find_path(${package}_INCLUDE_DIR ${arg_HEADER})
  find_library(${package}_LIBRARY NAMES ${arg_NAMES})
  mark_as_advanced(${package}_INCLUDE_DIR ${package}_LIBRARY)
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(${package}
    REQUIRED_VARS ${package}_LIBRARY ${package}_INCLUDE_DIR)
  set(${package}_FOUND ${${package}_FOUND} PARENT_SCOPE)
  if(${package}_FOUND AND NOT TARGET ${target})
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION "${${package}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${${package}_INCLUDE_DIR}")
  endif()
endfunction()
