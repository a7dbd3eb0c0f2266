// SPDX-License-Identifier: MIT
#pragma once
// The name a program's lines begin with: its file's name, without the
// directories it was started from ("/usr/bin/kelvane" says "kelvane").

#include <string>

namespace kelvane::hw::process {

inline std::string ProgramName(const std::string& programPath) {
    const std::size_t slash = programPath.rfind('/');
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

}  // namespace kelvane::hw::process
