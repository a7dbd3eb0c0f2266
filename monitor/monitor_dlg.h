// SPDX-License-Identifier: MIT
#pragma once
// The monitor window: reads the two sensors, shows them, and warns when
// either is above its limit. All of the program's behaviour lives here.

#include <functional>
#include <memory>

#include "monitor/autostart.h"
#include "history/history.h"
#include "monitor/bus_conversations.h"
#include "monitor/settings_store.h"
#include "monitor/tray.h"
#include "res/resource.h"
#include "winfw/framework.h"

class CMonitorBus;

// The bus tells the window that a poll's readings are in.
inline constexpr UINT WM_POLL_DONE = WM_APP + 1;
// Posted as the window initialises, taken once it shows: the road reached
// neither chip, and the user is told why.
inline constexpr UINT WM_NO_CHIP_REACHED = WM_APP + 2;

class CMonitorDlg : public CDialog {
public:
    explicit CMonitorDlg(CWnd* pParent = nullptr);
    ~CMonitorDlg() override;

    enum { IDD = IDD_MONITOR_DIALOG };

    // Sensor chip readers (chip_readers.cpp): the raw register byte, 0-255,
    // or CHIP_NO_ANSWER. They touch no window: they run on the bus.
    static int ReadLM78(int reg, const Lm78Boxes& boxes);
    static int ReadLM75(int reg, int address);
    // The LM78's boxes now, for the next read.
    Lm78Boxes Lm78BoxesNow();

    // The bus's conversations: the start-up detection's part on the bus
    // (startup.cpp), and a tick's reads (poll.cpp), each chip found at
    // start in turn, the system first.
    static DetectionReadings DetectOnBus(int lm75Address);
    // What a monitor's bus runs as it is made (CMonitorBus::DetectionRun): the
    // detection, at the LM75's address as it stands now.
    static std::function<DetectionReadings()> StartupDetection();
    static PollReadings ReadSensors(const PollRequest& request);

    BOOL OnInitDialog() override;

    // The poll as the bus runs it: polls asked for, polls whose readings
    // came back, and ticks that came while a poll was still on the bus
    // (they ask for none).
    unsigned PollsAsked() const { return m_nPollsAsked; }
    unsigned PollsAnswered() const { return m_nPollsAnswered; }
    unsigned TicksWhileBusy() const { return m_nTicksWhileBusy; }
    bool PollOnTheBus() const { return m_bPollOnBus; }

    // Dialog data, in exchange order of construction.
    CString m_strSysLimit;
    CString m_strCpuLimit;
    CSliderCtrl m_ctlActivity;
    CButton m_btnIsa;
    CButton m_btnSmb78;
    CButton m_btnSmb75;
    CButton m_btnAlarm;
    CString m_strSysTemp;
    CString m_strCpuTemp;
    CComboBox m_cboSysLimit;
    CComboBox m_cboCpuLimit;
    HICON m_hIcon;
    // Why each reading shows "N.A." (empty while it shows a reading): the
    // tip and the accessible description of its box.
    CString m_strSysReason;
    CString m_strCpuReason;
    CToolTipCtrl m_ctlReasons;
    // No box at start when the road reached neither chip (--quiet).
    BOOL m_bQuiet = FALSE;
    // Where the limits, Alarm and the LM78's interface are kept between
    // runs; none: every run starts from the defaults and nothing is kept.
    CSettingsStore* m_pSettings = nullptr;
    // Whether the desktop starts the program at login: the system menu's
    // "Start with the desktop"; none, no such item.
    CAutostart* m_pAutostart = nullptr;
    // The icon in the desktop's tray; none: no icon.
    CTray* m_pTray = nullptr;
    // Every poll that came back, as it came: the last hour of them, and
    // whoever the program has asked to be told (the log, the textfile, the
    // history window).
    kelvane::history::History m_history;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    const MessageMap* GetMessageMap() const override;
    // Enter: in a limit box, applies what was typed there; elsewhere, as any dialog.
    void OnOK() override;
    // Escape: in a limit box, takes back what was typed there; elsewhere, as any dialog.
    void OnCancel() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnStartWithTheDesktop();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTimer(UINT nIDEvent);
    void OnLm78Isa();
    void OnLm78Smb();
    void OnAlarm();
    void OnEditchangeCpuLimit();
    void OnSelendokCpuLimit();
    void OnEditchangeSysLimit();
    void OnSelendokSysLimit();
    void OnDropdownCpuLimit();
    void OnDropdownSysLimit();
    void OnCloseupCpuLimit();
    void OnCloseupSysLimit();
    void OnKillfocusCpuLimit();
    void OnKillfocusSysLimit();
    void OnPollDone();
    void OnNoChipReached();
    void OnTrayCommand(UINT nCommand);
    void OnDestroy();

private:
    // The activity indicator runs from 0 to this, one step per tick.
    static constexpr int kActivityLast = 20;

    struct Sensor;
    Sensor SystemSensor();
    Sensor CpuSensor();
    // Start-up detection (startup.cpp): once per run, from the first exchange.
    void DetectSensors();
    // One sensor's part of a tick (poll.cpp), once its reading is in.
    void PollSensor(const Sensor& sensor);
    // Why the system's reading (the LM78's) or the CPU's (the LM75's) shows
    // "N.A." (reasons.cpp): the road's line for the chip where it gives one,
    // else the monitor's own, for a chip missing since start or one that
    // has stopped answering.
    CString NoReadingReason(BOOL bSystem) const;
    // Where the road takes the reading from, as one sentence; empty where
    // it reads the chip itself.
    CString ReadingSource(BOOL bSystem) const;
    // The box's text when the road reached neither chip; empty when the
    // road gives no line, and no box comes up.
    CString NoChipReachedText() const;
    void StepActivity();
    // The poll that came back, into the history (poll.cpp).
    void RecordPoll();
    // The desktop's notification of a warning box about to open
    // (notification.cpp): which sensor, the box's text, the reading and the
    // limit.
    void NotifyOverheating(BOOL bSystem, const CString& limitText, int celsius,
                           const char* warning);
    // Takes that notification off the screen once it no longer holds: the
    // reading at or below its limit, or no reading at all.
    void WithdrawOverheating(BOOL& notified, const char* warning);
    // Each sensor's notification is on the screen, as far as the window knows.
    BOOL m_bSysNotified = FALSE;
    BOOL m_bCpuNotified = FALSE;
    // Typed limits (window_handlers.cpp): a whole number from 30 to 95
    // becomes the limit, anything else puts the limit in force back, with
    // a beep. Either way the box then shows the limit.
    void ApplyTypedLimit(CComboBox& box, CString& limit, BOOL& typed);
    // The box shows the limit in force, and holds nothing typed any more.
    void ShowLimitInForce(CComboBox& box, const CString& limit, BOOL& typed);
    // Each limit box holds text the user typed and has not left or
    // confirmed; the window's refreshes leave such text alone.
    BOOL m_bSysLimitTyped = FALSE;
    BOOL m_bCpuLimitTyped = FALSE;

    void AskForReadings();
    // Settings (settings.cpp): what was kept, put in force at start; and
    // what the window now holds, kept whenever it changed.
    void ApplySavedSettings();
    void SaveSettings();
    MonitorSettings m_settings;  // as last loaded or saved
    // The tray (tray.cpp): what it shows, after each reading and switch.
    void UpdateTray();
    TrayReading m_traySys;
    TrayReading m_trayCpu;
    Lm78Choice m_lm78Choice = Lm78Choice::kAsFound;  // the user's, this run or an earlier one

    BOOL m_bHostAnswered = FALSE;  // at start: else neither chip was looked for
    BOOL m_bNoChipToldOf = FALSE;  // the box for a road that reached neither chip came up

    // The bus: the one a main started, else the window's own.
    CMonitorBus* m_pBus = nullptr;
    std::unique_ptr<CMonitorBus> m_pOwnBus;
    // The poll on the bus: the bus writes m_pollReadings; the window reads
    // it once the bus has let go of it.
    bool m_bPollOnBus = false;
    PollReadings m_pollReadings;
    PollReadings m_newest;  // the last readings that came back
    unsigned m_nPollsAsked = 0;
    unsigned m_nPollsAnswered = 0;
    unsigned m_nTicksWhileBusy = 0;
};
