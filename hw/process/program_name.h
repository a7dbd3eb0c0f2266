// SPDX-License-Identifier: MIT
#pragma once
// The name a program's lines begin with: its file's name, without the
// directories it was started from ("/usr/bin/kelvane" says "kelvane").

#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>

namespace kelvane::hw::process {

inline std::string ProgramName(const std::string& programPath) {
    const std::size_t slash = programPath.rfind('/');
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

// The program's own file, as the kernel knows it (/proc/self/exe), for the
// lines that tell an administrator what to grant: argv[0] may be a
// relative path or any name at all. `fallback` where the kernel says none.
inline std::string ProgramFile(const std::string& fallback) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return fallback;
    return std::string(path, static_cast<std::size_t>(length));
}

// `word` as one word of a POSIX shell, to be pasted as it is: bare when it
// holds nothing a shell reads, else in single quotes.
inline std::string ShellWord(std::string_view word) {
    constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%=";
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace kelvane::hw::process
