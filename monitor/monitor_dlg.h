#pragma once
// The monitor window: reads the two sensors, shows them, and warns when
// either is above its limit. All of the program's behaviour lives here.

#include "res/resource.h"
#include "winfw/framework.h"

class CMonitorDlg : public CDialog {
public:
    explicit CMonitorDlg(CWnd* pParent = nullptr);
    ~CMonitorDlg() override;

    enum { IDD = IDD_MONITOR_DIALOG };

    // Sensor chip readers (chip_readers.cpp): the raw register byte, 0-255.
    int ReadLM78(int reg);
    static int ReadLM75(int reg, int address);

    BOOL OnInitDialog() override;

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

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    const MessageMap* GetMessageMap() const override;
    // Enter: in a limit box, applies what was typed there; elsewhere, as any dialog.
    void OnOK() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTimer(UINT nIDEvent);
    void OnLm78Isa();
    void OnLm78Smb();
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

private:
    // The activity indicator runs from 0 to this, one step per tick.
    static constexpr int kActivityLast = 20;

    struct Sensor;
    Sensor SystemSensor();
    Sensor CpuSensor();
    // Start-up detection (startup.cpp): once per run, from the first exchange.
    void DetectSensors();
    // One sensor's part of a tick (poll.cpp).
    void PollSensor(const Sensor& sensor);
    void StepActivity();
    // The desktop's notification of a warning box about to open
    // (notification.cpp): the box's text, the reading and the limit.
    void NotifyOverheating(const CString& limitText, int celsius, const char* warning);
    // Typed limits (window_handlers.cpp): a whole number from 30 to 95
    // becomes the limit, anything else puts the limit in force back, with
    // a beep. Either way the box then shows the limit.
    void ApplyTypedLimit(CComboBox& box, CString& limit, BOOL& typed);
    // Each limit box holds text the user typed and has not left or
    // confirmed; the window's refreshes leave such text alone.
    BOOL m_bSysLimitTyped = FALSE;
    BOOL m_bCpuLimitTyped = FALSE;
};
