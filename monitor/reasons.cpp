// SPDX-License-Identifier: MIT
// Why a reading shows "N.A.": a plain sentence, then what was tried, what
// failed and what to do: the road's own line where it knows why a chip
// cannot answer (the same line stderr got), else the monitor's, which names
// the chip and where it was looked for.

#include <string>
#include <string_view>

#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"

namespace {

// Asked afresh each time: a road's reason may change while the program runs.
std::string RoadReason(BOOL bSystem) {
    return kelvane::io::CurrentPortBackend().NoAnswerReason(bSystem ? kelvane::io::Chip::kLm78
                                                                    : kelvane::io::Chip::kLm75);
}

// The road's line for stderr as the user reads it in a tip or a box: a
// plain sentence first, then the line's details and what to do, without
// the program's name in front and without what only stderr's reader needs.
std::string ForTheUser(const std::string& line, const char* lead) {
    std::string details = line;
    if (const auto colon = details.find(": ");
        colon != std::string::npos && details.find(' ') > colon) {
        details.erase(0, colon + 2);
    }
    static constexpr std::string_view kGoingOn = " Carrying on as if no sensor answers.";
    if (details.ends_with(kGoingOn)) details.erase(details.size() - kGoingOn.size());
    // A sentence begins with a capital, but a name keeps its own case
    // ("coretemp-isa-0000/temp1 gave no reading"): only a plain word is raised.
    const std::string_view first = std::string_view(details).substr(0, details.find(' '));
    if (!first.empty() &&
        first.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos) {
        details[0] = char(details[0] - 'a' + 'A');
    }
    return std::string(lead) + "\n\n" + details;
}

constexpr const char* kSysUnreadable = "The system temperature cannot be read on this computer.";
constexpr const char* kCpuUnreadable = "The CPU temperature cannot be read on this computer.";

constexpr const char* kLookedForOnce =
    "The chips are looked for only as the monitor starts: start KELVANE again once the chip "
    "is there. For the sensors of a current board, use sensors (lm-sensors).";

}  // namespace

CString CMonitorDlg::ReadingSource(BOOL bSystem) const {
    return kelvane::io::CurrentPortBackend().SourceDescription(bSystem ? kelvane::io::Chip::kLm78
                                                                       : kelvane::io::Chip::kLm75);
}

CString CMonitorDlg::NoReadingReason(BOOL bSystem) const {
    if (const std::string road = RoadReason(bSystem); !road.empty()) {
        return ForTheUser(road, bSystem ? kSysUnreadable : kCpuUnreadable);
    }

    const char* chip = bSystem ? "LM78" : "LM75";
    const int lm75Address = (g_state.nLM75Addr & 0xFF) >> 1;
    CString line;
    if (bSystem ? g_state.bLM78Found : g_state.bLM75Found) {
        // It answered at start: it has stopped since.
        if (!bSystem) {
            line.Format(
                "The LM75 at SMBus address 0x%02X has stopped answering; its reading comes "
                "back at the first poll it answers. If it stays silent, start KELVANE "
                "again to look for the chips afresh.",
                lm75Address);
        } else if (m_newest.bSysOverIsa) {
            line.Format(
                "The LM78 at I/O ports 0x%X-0x%X has stopped answering; its reading comes "
                "back at the first poll it answers. Click SMB bus under LM78 status to read it "
                "over the SMBus instead.",
                LM78_INDEX_PORT, LM78_DATA_PORT);
        } else {
            line.Format(
                "The LM78 at SMBus address 0x%02X has stopped answering; its reading comes "
                "back at the first poll it answers. Click ISA under LM78 status to read it over "
                "its I/O ports instead.",
                LM78_SMB_ADDR);
        }
    } else if (!m_bHostAnswered) {
        line.Format(
            "The %s was not looked for: no SMBus host answered at I/O port 0x%X when the "
            "monitor started. %s",
            chip, SMB_BASE, kLookedForOnce);
    } else if (bSystem) {
        line.Format("No LM78 answered at I/O ports 0x%X-0x%X when the monitor started. %s",
                    LM78_INDEX_PORT, LM78_DATA_PORT, kLookedForOnce);
    } else {
        line.Format("No LM75 answered at SMBus address 0x%02X when the monitor started. %s",
                    lm75Address, kLookedForOnce);
    }
    return line;
}

CString CMonitorDlg::NoChipReachedText() const {
    const std::string sys = RoadReason(TRUE);
    const std::string cpu = RoadReason(FALSE);
    if (sys.empty() && cpu.empty()) return {};
    // One plain sentence, then each line's details once.
    std::string text = "No temperature sensor was found on this computer: both readings show N.A.";
    if (!sys.empty()) text += ForTheUser(sys, "");
    if (!cpu.empty() && cpu != sys) text += ForTheUser(cpu, "");
    return text + "\n\nRun KELVANE Simulator to try it on a simulated board.";
}
