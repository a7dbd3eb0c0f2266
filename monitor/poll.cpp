// SPDX-License-Identifier: MIT
// The poll: every tick steps the activity indicator and asks the bus for
// the readings of each chip that answered at start; when they come back,
// the window keeps them in its history, shows each and runs that sensor's
// alarm, the system first.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "monitor/monitor_bus.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"

namespace {

// Acknowledging a box sets its counter to 1; every later tick that beeps
// adds one. The count reaches this on the 19th such tick after the
// acknowledgement, clears, and the box opens again.
constexpr int kSnoozeTicks = 20;
constexpr UINT kBeepDefault = 0xFFFF;

// The chips send two's complement bytes: 253 is -3 C, 255 is -1 C.
int Celsius(int reading) { return reading >= 128 ? reading - 256 : reading; }

// Leading space, optional sign, digits up to the first non-digit; 0 for none.
int LimitValue(const CString& text) {
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

// What differs between the system and the CPU sensor; the branch is shared.
struct CMonitorDlg::Sensor {
    BOOL bSystem;
    int& found;
    const int& newestReading;  // as the last poll to come back brought it
    int& lastReading;
    CString& displayText;
    CString& reason;  // why the text is "N.A."
    CString& limitText;
    int& absentShown;
    int& boxUp;
    int& snooze;
    BOOL& notified;  // its notification is on the screen
    TrayReading& tray;
    const char* warning;
};

CMonitorDlg::Sensor CMonitorDlg::SystemSensor() {
    return {.bSystem = TRUE,
            .found = g_state.bLM78Found,
            .newestReading = m_newest.nSysTemp,
            .lastReading = g_state.nSysTemp,
            .displayText = m_strSysTemp,
            .reason = m_strSysReason,
            .limitText = m_strSysLimit,
            .absentShown = g_state.bSysAbsentShown,
            .boxUp = g_state.bSysBoxUp,
            .snooze = g_state.nSysSnooze,
            .notified = m_bSysNotified,
            .tray = m_traySys,
            .warning = "The system is overheating!"};
}

CMonitorDlg::Sensor CMonitorDlg::CpuSensor() {
    return {.bSystem = FALSE,
            .found = g_state.bLM75Found,
            .newestReading = m_newest.nCpuTemp,
            .lastReading = g_state.nCpuTemp,
            .displayText = m_strCpuTemp,
            .reason = m_strCpuReason,
            .limitText = m_strCpuLimit,
            .absentShown = g_state.bCpuAbsentShown,
            .boxUp = g_state.bCpuBoxUp,
            .snooze = g_state.nCpuSnooze,
            .notified = m_bCpuNotified,
            .tray = m_trayCpu,
            .warning = "The CPU is overheating!"};
}

void CMonitorDlg::OnTimer(UINT nIDEvent) {
    if (nIDEvent == IDT_POLL) {
        StepActivity();
        AskForReadings();
    }
    CDialog::OnTimer(nIDEvent);
}

PollReadings CMonitorDlg::ReadSensors(const PollRequest& request) {
    PollReadings readings;
    readings.bSysOverIsa = request.lm78Boxes.nIsa == BST_CHECKED;
    if (request.bReadLM78) readings.nSysTemp = ReadLM78(LM78_REG_TEMP, request.lm78Boxes);
    if (request.bReadLM75) readings.nCpuTemp = ReadLM75(LM75_REG_TEMP, request.nLM75Addr);
    return readings;
}

void CMonitorDlg::AskForReadings() {
    if (!m_pBus) return;  // not initialised: nothing was found to read
    // One conversation at a time: a tick that finds the last poll still on
    // the bus starts none.
    if (m_bPollOnBus) {
        ++m_nTicksWhileBusy;
        return;
    }
    const PollRequest request{g_state.bLM78Found, g_state.bLM75Found, Lm78BoxesNow(),
                              g_state.nLM75Addr};
    PollReadings* into = &m_pollReadings;
    m_bPollOnBus = true;
    ++m_nPollsAsked;
    if (!request.bReadLM78 && !request.bReadLM75) {
        // Neither chip was found: nothing to ask the bus, and no wakeup of it.
        *into = {};
        OnPollDone();
        return;
    }
    // Inline, the readings are in (OnPollDone has run) when this returns.
    if (!m_pBus->Converse([request, into] { *into = ReadSensors(request); }, *this, WM_POLL_DONE)) {
        m_bPollOnBus = false;
    }
}

void CMonitorDlg::OnPollDone() {
    // Only once the bus has let go of the readings asked for.
    if (!m_bPollOnBus || !m_pBus->Idle()) return;
    m_bPollOnBus = false;
    ++m_nPollsAnswered;
    m_newest = m_pollReadings;
    // Kept before the alarm runs: a box opened below holds this tick back,
    // while the polls under it are recorded in their turn.
    RecordPoll();
    // A warning box up in the system's branch lets later polls come back
    // under it: the CPU's branch then takes the newest reading there is,
    // as a read made after the box would have.
    PollSensor(SystemSensor());
    PollSensor(CpuSensor());
}

namespace {

kelvane::history::Reading HistoryReading(int found, int reading, const CString& limitText) {
    kelvane::history::Reading kept;
    if (found && reading != CHIP_NO_ANSWER) kept.celsius = Celsius(reading);
    if (!limitText.IsEmpty()) kept.limit = LimitValue(limitText);
    kept.over = kept.celsius && kept.limit && *kept.celsius > *kept.limit;
    return kept;
}

}  // namespace

void CMonitorDlg::RecordPoll() {
    m_history.Record({std::chrono::system_clock::now(),
                      HistoryReading(g_state.bLM78Found, m_newest.nSysTemp, m_strSysLimit),
                      HistoryReading(g_state.bLM75Found, m_newest.nCpuTemp, m_strCpuLimit)});
}

void CMonitorDlg::StepActivity() {
    const int position = m_ctlActivity.GetPos();
    m_ctlActivity.SetPos(position == kActivityLast ? 0 : position + 1);
}

void CMonitorDlg::PollSensor(const Sensor& sensor) {
    if (!sensor.found) {
        // One refresh brings "N.A." and its reason into view; nothing more
        // for this chip.
        if (!sensor.absentShown) {
            sensor.absentShown = 1;
            sensor.reason = NoReadingReason(sensor.bSystem);
            UpdateData(FALSE);
        }
        return;
    }

    const int reading = sensor.newestReading;
    sensor.lastReading = reading;
    const bool answered = reading != CHIP_NO_ANSWER;
    const int celsius = Celsius(reading);
    if (answered) {
        sensor.displayText.Format("%7d", celsius);
        sensor.reason.Empty();
    } else {
        sensor.displayText = "N.A.";
        sensor.reason = NoReadingReason(sensor.bSystem);
    }
    // An open list would lose its selection to a refresh.
    if (!g_state.bSysListOpen && !g_state.bCpuListOpen) UpdateData(FALSE);

    // The tray shows the reading before any box can hold the tick up.
    TrayReading& tray = sensor.tray;
    tray.bRead = answered;
    tray.nCelsius = answered ? celsius : 0;
    tray.nLimit = LimitValue(sensor.limitText);
    tray.bOver = answered && !sensor.limitText.IsEmpty() && celsius > tray.nLimit;
    if (answered) {
        tray.nLowest = tray.bSeen ? std::min(tray.nLowest, celsius) : celsius;
        tray.nHighest = tray.bSeen ? std::max(tray.nHighest, celsius) : celsius;
        tray.bSeen = true;
    }
    UpdateTray();

    // No reading, no part in the alarm: no beep, no box, and the repeat
    // count stands where it was, as with "Alarm" unchecked, since nothing
    // says the sensor has cooled.
    // A warning that no longer holds leaves the screen; the box stays
    // until it is acknowledged.
    if (!answered) {
        WithdrawOverheating(sensor.notified, sensor.warning);
        return;
    }
    if (sensor.limitText.IsEmpty()) return;
    if (celsius <= LimitValue(sensor.limitText)) {
        sensor.snooze = 0;
        WithdrawOverheating(sensor.notified, sensor.warning);
        return;
    }
    if (m_btnAlarm.GetCheck() != BST_CHECKED) return;

    MessageBeep(kBeepDefault);
    if (sensor.snooze != 0 && ++sensor.snooze == kSnoozeTicks) sensor.snooze = 0;
    if (!sensor.boxUp && sensor.snooze == 0) {
        sensor.boxUp = 1;
        // Ticks keep arriving while the box is up; the flag keeps them from
        // opening a second one for this sensor.
        NotifyOverheating(sensor.bSystem, sensor.limitText, celsius, sensor.warning);
        if (AfxMessageBox(sensor.warning, 0, 0) == IDOK) {
            sensor.boxUp = 0;
            ++sensor.snooze;
        }
    }
}
