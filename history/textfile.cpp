// SPDX-License-Identifier: MIT
#include "history/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "history/prometheus_text.h"

namespace kelvane::history {

Textfile::Textfile(std::string directory, std::string program, std::ostream& err)
    : directory_(std::move(directory)),
      path_(directory_ + "/" + kTextfileName),
      program_(std::move(program)),
      err_(err) {}

Textfile::~Textfile() {
    if (written_) ::unlink(path_.c_str());
}

namespace {

// Puts `from` in the place of `to` in one step. Where `to` is there, the
// two are exchanged and the old file, now under `from`, is removed: on
// ext4 a rename over a file forces the new one's data out to the disk at
// once (its guard for programs that replace files without fsync), which
// costs several times the rest of the poll, and an exchange does not.
bool Replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // Nothing there yet (ENOENT), or a file system without exchanges (EINVAL).
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

void Textfile::Fail(const char* what, int error) {
    if (failing_) return;  // said once; quiet until it works again
    failing_ = true;
    err_ << program_ << ": --textfile: cannot " << what << " " << path_ << ": "
         << std::strerror(error)
         << "; the monitor goes on without it and tries again at each poll "
            "(check that the directory exists and that this user may write there)\n"
         << std::flush;
}

void Textfile::Write(const Sample& sample, const Sources& sources) {
    const std::string text = PrometheusText(sample, sources);
    // The collector reads only names ending in .prom: the temporary file,
    // in the same directory so that the rename is atomic, is never read.
    std::string temporary = directory_ + "/.kelvane.prom.XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail("write", errno);
        return;
    }
    temporary = name.data();
    bool ok = ::fchmod(fd, 0644) == 0;  // node_exporter runs as a user of its own
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    const int writeError = ok ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && ok) ok = false;
    if (ok && Replace(temporary, path_)) {
        written_ = true;
        failing_ = false;
        return;
    }
    const int error = writeError != 0 ? writeError : errno;
    ::unlink(temporary.c_str());
    Fail("write", error);
}

}  // namespace kelvane::history
