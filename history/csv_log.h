// SPDX-License-Identifier: MIT
#pragma once
// --log=FILE: one CSV line per poll, appended and written through at once,
// with a header when the file is new. A file that another program renames
// or truncates (logrotate) is opened again at the next line. A file that
// cannot be opened or written costs one line on stderr, not the program:
// each later poll tries again, quietly, until it works.

#include <sys/types.h>
#include <iosfwd>
#include <string>

#include "history/sample.h"

namespace kelvane::history {

// The header, and one sample as a line of it (both without the newline).
std::string CsvHeader();
std::string CsvLine(const Sample& sample, const Sources& sources);

class CsvLog {
public:
    // `program` starts the line on `err` ("kelvane").
    CsvLog(std::string path, std::string program, std::ostream& err);
    ~CsvLog();
    CsvLog(const CsvLog&) = delete;
    CsvLog& operator=(const CsvLog&) = delete;

    void Write(const Sample& sample, const Sources& sources);
    // Whether the last line reached the file.
    bool Working() const { return !failing_; }

private:
    bool Reopen();
    bool Rotated() const;
    void Fail(const char* what, int error);

    std::string path_;
    std::string program_;
    std::ostream& err_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;  // the file's size after our last line
    bool regular_ = false;
    bool headerDue_ = false;
    bool failing_ = false;
};

}  // namespace kelvane::history
