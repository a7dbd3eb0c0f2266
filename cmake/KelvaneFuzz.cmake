# SPDX-License-Identifier: MIT
# With KELVANE_FUZZ, every target is built for libFuzzer: coverage-guided
# instrumentation, AddressSanitizer and UBSan (which stops at its first
# report, so the fuzzer sees it as a crash). Needs clang.
if(NOT KELVANE_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR
    "KELVANE_FUZZ needs clang: configure a build directory of its own with "
    "-DCMAKE_CXX_COMPILER=clang++-14 (scripts/install-deps.sh installs it)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
