# SPDX-License-Identifier: MIT
# kelvane_include_root(<target> <PUBLIC|INTERFACE|PRIVATE> [HEADERS <header>...])
#
# Gives <target> an include root of its own in the build tree: a directory
# holding a link to the calling source directory (or, with HEADERS, links
# to just those headers of it) at the same path as in the source tree. The
# source tree's root is on no include path, so `#include "monitor/poll.h"`
# resolves only in targets that link the layer owning the header, and an
# include that points up a layer fails to compile.
function(kelvane_include_root target scope)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "HEADERS")
  file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  set(here "${root}/${relative}")
  if(arg_HEADERS)
    # A link to the whole directory from an earlier run goes first: the
    # clean-up below must never reach through it into the sources.
    if(IS_SYMLINK "${here}")
      file(REMOVE "${here}")
    endif()
    # A header taken off the list must not stay reachable from an earlier run.
    file(MAKE_DIRECTORY "${here}")
    file(GLOB stale LIST_DIRECTORIES false "${here}/*")
    if(stale)
      file(REMOVE ${stale})
    endif()
    foreach(header IN LISTS arg_HEADERS)
      file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${here}/${header}" SYMBOLIC)
    endforeach()
  else()
    # A directory of header links from an earlier run makes way for the link.
    if(IS_DIRECTORY "${here}" AND NOT IS_SYMLINK "${here}")
      file(REMOVE_RECURSE "${here}")
    endif()
    get_filename_component(parent "${here}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${here}" SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()
