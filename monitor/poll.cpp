// The poll: every tick steps the activity indicator, reads each chip that
// answered at start, shows the reading and runs that sensor's alarm.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"

namespace {

// Acknowledging a box sets its counter to 1; every later tick that beeps
// adds one. The count reaches this on the 19th such tick after the
// acknowledgement, clears, and the box opens again.
constexpr int kSnoozeTicks = 20;
constexpr UINT kBeepDefault = 0xFFFF;

// The chips send two's complement bytes: 253 is -3 C. 255 never gets here.
int Celsius(int reading) { return reading >= 128 ? reading - 256 : reading; }

// Leading space, optional sign, digits up to the first non-digit; 0 for none.
int LimitValue(const CString& text) {
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

// What differs between the system and the CPU sensor; the branch is shared.
struct CMonitorDlg::Sensor {
    int& found;
    int (*read)(CMonitorDlg&);
    int& lastReading;
    CString& displayText;
    CString& limitText;
    int& absentShown;
    int& boxUp;
    int& snooze;
    const char* warning;
};

CMonitorDlg::Sensor CMonitorDlg::SystemSensor() {
    return {g_state.bLM78Found,
            [](CMonitorDlg& dlg) { return dlg.ReadLM78(LM78_REG_TEMP); },
            g_state.nSysTemp,
            m_strSysTemp,
            m_strSysLimit,
            g_state.bSysAbsentShown,
            g_state.bSysBoxUp,
            g_state.nSysSnooze,
            "The system is overheating!"};
}

CMonitorDlg::Sensor CMonitorDlg::CpuSensor() {
    return {g_state.bLM75Found,
            [](CMonitorDlg&) { return ReadLM75(LM75_REG_TEMP, g_state.nLM75Addr); },
            g_state.nCpuTemp,
            m_strCpuTemp,
            m_strCpuLimit,
            g_state.bCpuAbsentShown,
            g_state.bCpuBoxUp,
            g_state.nCpuSnooze,
            "The CPU is overheating!"};
}

void CMonitorDlg::OnTimer(UINT nIDEvent) {
    if (nIDEvent == IDT_POLL) {
        StepActivity();
        PollSensor(SystemSensor());
        PollSensor(CpuSensor());
    }
    CDialog::OnTimer(nIDEvent);
}

void CMonitorDlg::StepActivity() {
    const int position = m_ctlActivity.GetPos();
    m_ctlActivity.SetPos(position == kActivityLast ? 0 : position + 1);
}

void CMonitorDlg::PollSensor(const Sensor& sensor) {
    if (!sensor.found) {
        // One refresh brings "N.A." into view; nothing more for this chip.
        if (!sensor.absentShown) {
            sensor.absentShown = 1;
            UpdateData(FALSE);
        }
        return;
    }

    int reading = sensor.read(*this);
    if (reading == SMB_NO_ANSWER) reading = 0;
    sensor.lastReading = reading;
    const int celsius = Celsius(reading);
    sensor.displayText.Format("%7d", celsius);
    // An open list would lose its selection to a refresh.
    if (!g_state.bSysListOpen && !g_state.bCpuListOpen) UpdateData(FALSE);

    if (sensor.limitText.IsEmpty()) return;
    if (celsius <= LimitValue(sensor.limitText)) {
        sensor.snooze = 0;
        return;
    }
    if (m_btnAlarm.GetCheck() != BST_CHECKED) return;

    MessageBeep(kBeepDefault);
    if (sensor.snooze != 0 && ++sensor.snooze == kSnoozeTicks) sensor.snooze = 0;
    if (!sensor.boxUp && sensor.snooze == 0) {
        sensor.boxUp = 1;
        // Ticks keep arriving while the box is up; the flag keeps them from
        // opening a second one for this sensor.
        NotifyOverheating(sensor.limitText, celsius, sensor.warning);
        if (AfxMessageBox(sensor.warning, 0, 0) == IDOK) {
            sensor.boxUp = 0;
            ++sensor.snooze;
        }
    }
}
