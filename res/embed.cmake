# SPDX-License-Identifier: MIT
# Writes a C++ source holding the bytes of INPUT, as FUNCTION(), to OUTPUT.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <cstdint>\n#include <span>\n\nnamespace {\nconstexpr std::uint8_t kBytes[] = {\n    ${bytes}\n};\n}  // namespace\n\nstd::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }\n")
