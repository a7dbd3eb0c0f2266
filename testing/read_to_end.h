// SPDX-License-Identifier: MIT
#pragma once
// What a child process wrote into a pipe: everything up to its end, which
// comes when every writer has closed it.

#include <unistd.h>

#include <string>

namespace kelvane::testing {

// Reads `fd` to its end and closes it.
inline std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fd);
    return text;
}

}  // namespace kelvane::testing
