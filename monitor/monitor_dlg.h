#pragma once
// The monitor window: reads the two sensors, shows them, and warns when
// either is above its limit. All of the program's behaviour lives here.

#include <cstdint>

#include "platform/framework/framework.h"
#include "res/resource.h"

class CMonitorDlg : public CDialog {
public:
    explicit CMonitorDlg(CWnd* pParent = nullptr);
    ~CMonitorDlg() override;

    enum { IDD = IDD_MONITOR_DIALOG };

    // SMBus host access (smbus.cpp); uses none of the window's state.
    struct SmbRequest {
        std::uint8_t readAddress;  // the chip's 8-bit address, read bit set
        std::uint8_t command;      // the register inside the chip
        std::uint8_t control;      // SMB_CTL_BYTE_DATA or SMB_CTL_WORD_DATA
    };
    // How a transfer ended: done, the host never went idle, or the status
    // reported a failure (no acknowledge, collision, killed).
    enum class SmbOutcome { Done, NeverIdle, Failed };
    static int SmbProbe();
    // True once the status reads 0x00; false after SMB_WAIT_POLLS passes or
    // SMB_WAIT_LIMIT_MS, or at once when it reads 0xFF (no host drives it).
    static bool SmbWaitIdle();
    static void SmbSpinDelay();
    // Starts the transfer set up in the host's registers and waits it out.
    static SmbOutcome SmbTransfer(std::uint8_t control);
    // One read transaction: data 0, or SMB_NO_ANSWER when it failed.
    static int SmbRead(const SmbRequest& request);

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
