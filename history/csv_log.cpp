// SPDX-License-Identifier: MIT
#include "history/csv_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "history/local_time.h"

namespace kelvane::history {
namespace {

std::string Number(const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string();
}

// A field with a comma, a quote or a line break goes in quotes, its quotes
// doubled.
std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string CsvHeader() {
    return "time,system_celsius,cpu_celsius,system_limit_celsius,cpu_limit_celsius,"
           "system_over_limit,cpu_over_limit,system_source,cpu_source";
}

std::string CsvLine(const Sample& sample, const Sources& sources) {
    return IsoLocalTime(sample.time) + ',' + Number(sample.system.celsius) + ',' +
           Number(sample.cpu.celsius) + ',' + Number(sample.system.limit) + ',' +
           Number(sample.cpu.limit) + ',' + (sample.system.over ? '1' : '0') + ',' +
           (sample.cpu.over ? '1' : '0') + ',' + Field(sources.system) + ',' + Field(sources.cpu);
}

CsvLog::CsvLog(std::string path, std::string program, std::ostream& err)
    : path_(std::move(path)), program_(std::move(program)), err_(err) {
    Reopen();
}

CsvLog::~CsvLog() {
    if (fd_ >= 0) ::close(fd_);
}

void CsvLog::Fail(const char* what, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (failing_) return;  // said once; quiet until it works again
    failing_ = true;
    err_ << program_ << ": --log: cannot " << what << " " << path_ << ": " << std::strerror(error)
         << "; the monitor goes on without the log and tries again at each poll "
            "(check the path and its permissions)\n"
         << std::flush;
}

bool CsvLog::Reopen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) {
        Fail("open", errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        Fail("open", errno);
        return false;
    }
    // A pipe or a terminal (--log=/dev/stdout) cannot be rotated: it gets
    // its header once.
    regular_ = S_ISREG(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
    size_ = status.st_size;
    headerDue_ = !regular_ || size_ == 0;
    return true;
}

// Renamed away (the path now names another file, or none), or cut shorter
// than our last line left it.
bool CsvLog::Rotated() const {
    if (!regular_) return false;
    struct stat atPath {};
    if (::stat(path_.c_str(), &atPath) != 0) return true;
    if (atPath.st_dev != device_ || atPath.st_ino != inode_) return true;
    return atPath.st_size < size_;
}

void CsvLog::Write(const Sample& sample, const Sources& sources) {
    if ((fd_ < 0 || Rotated()) && !Reopen()) return;
    std::string text;
    if (headerDue_ || (regular_ && size_ == 0)) text = CsvHeader() + '\n';
    text += CsvLine(sample, sources) + '\n';
    // O_APPEND: each line lands at the end, whoever else writes there.
    errno = 0;
    if (!WriteAll(fd_, text)) {
        Fail("write", errno != 0 ? errno : EIO);
        return;
    }
    struct stat status {};
    size_ = ::fstat(fd_, &status) == 0 ? status.st_size : size_ + static_cast<off_t>(text.size());
    headerDue_ = false;
    failing_ = false;
}

}  // namespace kelvane::history
