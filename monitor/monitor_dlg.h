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
};
