// SPDX-License-Identifier: MIT
#pragma once
// --textfile=DIR: DIR/kelvane.prom for node_exporter's textfile collector,
// replaced at each poll by a rename, so that a scrape sees the last file
// or the next, never half of one. A directory that cannot be written
// costs one line on stderr, not the program; each later poll tries again.

#include <iosfwd>
#include <string>

#include "history/sample.h"

namespace kelvane::history {

inline constexpr const char* kTextfileName = "kelvane.prom";

class Textfile {
public:
    Textfile(std::string directory, std::string program, std::ostream& err);
    // Takes the file away: a monitor that has ended reports nothing.
    ~Textfile();
    Textfile(const Textfile&) = delete;
    Textfile& operator=(const Textfile&) = delete;

    void Write(const Sample& sample, const Sources& sources);
    bool Working() const { return !failing_; }
    const std::string& Path() const { return path_; }

private:
    void Fail(const char* what, int error);

    std::string directory_;
    std::string path_;
    std::string program_;
    std::ostream& err_;
    bool failing_ = false;
    bool written_ = false;
};

}  // namespace kelvane::history
