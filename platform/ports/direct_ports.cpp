/*
 * Asks the kernel for each port range with ioperm, gives up every capability whether or not that
 * worked, then returns either a backend that runs inb and outb directly or, after one line of
 * diagnostics, the absent bus. On machines other than x86 only the second outcome is compiled. The
 * order matters: ioperm needs a capability that the drop removes, while ports already granted stay
 * usable after it.
 */
#include "platform/ports/direct_ports.h"

#include <cap-ng.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/ports/absent_bus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVANE_HAVE_PORT_IO 1
#endif

namespace platform {
namespace {

#ifdef KELVANE_HAVE_PORT_IO
class DirectPorts final : public PortBackend {
public:
    std::uint8_t ReadPortByte(std::uint16_t port) override { return inb(port); }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override { outb(value, port); }
    void Sleep(std::uint32_t milliseconds) override { SleepFor(milliseconds); }
};
#endif

std::string Describe(std::span<const PortRange> ranges) {
    std::ostringstream text;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        char buffer[32];
        const unsigned first = ranges[i].first;
        // The end is inclusive: first 0x100 with count 2 prints as 0x100-0x101, and count 1 as
        // plain 0x100.
        const unsigned last = ranges[i].first + ranges[i].count - 1;
        std::snprintf(buffer, sizeof buffer, first == last ? "0x%X" : "0x%X-0x%X", first, last);
        text << (i ? ", " : "") << buffer;
    }
    return text.str();
}

// Whatever the outcome, no capability survives and none can be regained.
void DropPrivileges() {
    capng_clear(CAPNG_SELECT_BOTH);
    capng_apply(CAPNG_SELECT_BOTH);
    // Keeps a later execve from gaining rights through set-user-ID bits or file capabilities.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

}  // namespace

PortBackend& OpenDirectPorts(std::span<const PortRange> ranges, const char* programPath,
                             std::ostream& diagnostics) {
    const std::string ports = Describe(ranges);
    const char* slash = std::strrchr(programPath, '/');
    const char* programName = slash ? slash + 1 : programPath;
#ifdef KELVANE_HAVE_PORT_IO
    int error = 0;
    for (const PortRange& range : ranges) {
        if (ioperm(range.first, range.count, 1) != 0) {
            // Saved at once, since the calls inside DropPrivileges may overwrite errno before the
            // message below is built.
            error = errno;
            break;
        }
    }
    DropPrivileges();
    if (error == 0) {
        // Static, so the returned reference stays valid after this function ends.
        static DirectPorts direct;
        return direct;
    }
    diagnostics << programName << ": no access to I/O ports " << ports
                << " (ioperm: " << std::strerror(error) << "). "
                << (error == ENOSYS ? "This kernel has no user-mode port access; "
                                      "run kelvane-sim for the simulated board. "
                                    : "Grant it with: sudo setcap cap_sys_rawio+ep " +
                                          std::string(programPath) +
                                          ", or run kelvane-sim for the simulated board. ")
                << "Carrying on as if no sensor answers.\n";
#else
    DropPrivileges();
    diagnostics << programName << ": I/O ports " << ports
                << " exist only on x86 machines; run kelvane-sim for the simulated board. "
                   "Carrying on as if no sensor answers.\n";
#endif
    return AbsentBus();
}

}  // namespace platform
