// SPDX-License-Identifier: MIT
// The monitor window itself: construction, data exchange, initialisation
// and the message map. The poll, the detection and the bus live in files
// of their own.

#include "monitor/monitor_dlg.h"

#include "io/ports.h"
#include "monitor/monitor_bus.h"
#include "monitor/monitoring_state.h"

CMonitorDlg::CMonitorDlg(CWnd* pParent)
    : CDialog(CMonitorDlg::IDD, pParent), m_hIcon(LoadIcon(IDR_MAINFRAME)) {}

// The window goes first, while this is still a monitor window: its end
// stops the bus (OnDestroy).
CMonitorDlg::~CMonitorDlg() { DestroyWindow(); }

void CMonitorDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Text being typed into a limit box is neither overwritten by a refresh
    // nor taken as the limit until it is confirmed.
    if (!m_bSysLimitTyped) DDX_CBString(pDX, IDC_SYS_LIMIT, m_strSysLimit);
    if (!m_bCpuLimitTyped) DDX_CBString(pDX, IDC_CPU_LIMIT, m_strCpuLimit);
    DDX_Control(pDX, IDC_ACTIVITY, m_ctlActivity);
    DDX_Control(pDX, IDC_ALARM, m_btnAlarm);
    DDX_Control(pDX, IDC_LM78_ISA, m_btnIsa);
    DDX_Control(pDX, IDC_LM78_SMB, m_btnSmb78);
    DDX_Control(pDX, IDC_LM75_SMB, m_btnSmb75);
    DDX_Control(pDX, IDC_SYS_LIMIT, m_cboSysLimit);
    DDX_Control(pDX, IDC_CPU_LIMIT, m_cboCpuLimit);
    DDX_Text(pDX, IDC_SYS_TEMP, m_strSysTemp);
    DDX_Text(pDX, IDC_CPU_TEMP, m_strCpuTemp);
    // Each reading's box carries why it shows "N.A." exactly while it does,
    // and otherwise where its reading comes from, where the road says.
    if (!pDX->m_bSaveAndValidate) {
        m_ctlReasons.UpdateTipText(m_strSysReason.IsEmpty() ? ReadingSource(TRUE) : m_strSysReason,
                                   GetDlgItem(IDC_SYS_TEMP));
        m_ctlReasons.UpdateTipText(m_strCpuReason.IsEmpty() ? ReadingSource(FALSE) : m_strCpuReason,
                                   GetDlgItem(IDC_CPU_TEMP));
    }
    // The first exchange, made while the window initialises, finds the chips.
    if (!g_state.bInitDone) DetectSensors();
}

void CMonitorDlg::OnNoChipReached() {
    if (m_bNoChipToldOf) return;
    const CString text = NoChipReachedText();
    if (text.IsEmpty()) return;  // the road works: the readings' tips say the rest
    m_bNoChipToldOf = TRUE;
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION, 0);
}

void CMonitorDlg::OnDestroy() {
    // Nothing touches a port once the window is gone: a poll on the bus is
    // cut short here, and the bus thread ends.
    if (m_pBus) m_pBus->Stop();
}

BOOL CMonitorDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    m_ctlReasons.Create(this);
    m_ctlReasons.AddTool(GetDlgItem(IDC_SYS_TEMP));
    m_ctlReasons.AddTool(GetDlgItem(IDC_CPU_TEMP));
    // The status boxes say how each chip is reached; where the road reads
    // another source, they name it too.
    m_ctlReasons.AddTool(GetDlgItem(IDC_LM78_ISA), ReadingSource(TRUE));
    m_ctlReasons.AddTool(GetDlgItem(IDC_LM78_SMB), ReadingSource(TRUE));
    m_ctlReasons.AddTool(GetDlgItem(IDC_LM75_SMB), ReadingSource(FALSE));
    // What a limit box takes, before anything typed is refused with a beep.
    static constexpr const char* kLimitTip = "30 to 95 °C: choose one, or type it and press Enter";
    m_ctlReasons.AddTool(GetDlgItem(IDC_SYS_LIMIT), kLimitTip);
    m_ctlReasons.AddTool(GetDlgItem(IDC_CPU_LIMIT), kLimitTip);
    // Told once the window is on the screen, not before: the box is about
    // what the window shows.
    if (!g_state.bLM78Found && !g_state.bLM75Found && !m_bQuiet) {
        PostMessage(m_hWnd, WM_NO_CHIP_REACHED);
    }

    // The history comes first, About last, as in most programs' menus;
    // one separator before them, and nothing for a missing string.
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    CString strHistoryMenu;
    strHistoryMenu.LoadString(IDS_HISTORY);
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (pSysMenu != nullptr &&
        (!strHistoryMenu.IsEmpty() || !strAboutMenu.IsEmpty() || m_pAutostart)) {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        if (!strHistoryMenu.IsEmpty()) pSysMenu->AppendMenu(MF_STRING, IDM_HISTORY, strHistoryMenu);
        // Checked while the desktop starts the program at login.
        if (m_pAutostart) {
            pSysMenu->AppendMenu(MF_STRING, IDM_AUTOSTART, "Start with the desktop");
            pSysMenu->CheckMenuItem(IDM_AUTOSTART,
                                    m_pAutostart->IsOn() ? MF_CHECKED : MF_UNCHECKED);
        }
        if (!strAboutMenu.IsEmpty()) pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
    // Where each reading comes from, as the road names it: the same for the run.
    kelvane::io::PortBackend& ports = kelvane::io::CurrentPortBackend();
    m_history.SetSources(
        {ports.SourceName(kelvane::io::Chip::kLm78), ports.SourceName(kelvane::io::Chip::kLm75)});

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The tray is told once the window shows.
    if (m_pTray) PostMessage(m_hWnd, WM_TRAY_COMMAND, kTrayRefresh);
    return TRUE;
}

const CMonitorDlg::MessageMap* CMonitorDlg::GetMessageMap() const {
    using namespace kelvane::winfw;
    static constexpr MessageMapEntry entries[] = {
        MapMessage<&CMonitorDlg::OnSysCommand>(WM_SYSCOMMAND),
        MapMessage<&CMonitorDlg::OnPaint>(WM_PAINT),
        MapMessage<&CMonitorDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
        MapMessage<&CMonitorDlg::OnTimer>(WM_TIMER),
        MapCommand<&CMonitorDlg::OnLm78Isa>(BN_CLICKED, IDC_LM78_ISA),
        MapCommand<&CMonitorDlg::OnLm78Smb>(BN_CLICKED, IDC_LM78_SMB),
        MapCommand<&CMonitorDlg::OnAlarm>(BN_CLICKED, IDC_ALARM),
        MapCommand<&CMonitorDlg::OnEditchangeCpuLimit>(CBN_EDITCHANGE, IDC_CPU_LIMIT),
        MapCommand<&CMonitorDlg::OnSelendokCpuLimit>(CBN_SELENDOK, IDC_CPU_LIMIT),
        MapCommand<&CMonitorDlg::OnEditchangeSysLimit>(CBN_EDITCHANGE, IDC_SYS_LIMIT),
        MapCommand<&CMonitorDlg::OnSelendokSysLimit>(CBN_SELENDOK, IDC_SYS_LIMIT),
        MapCommand<&CMonitorDlg::OnDropdownCpuLimit>(CBN_DROPDOWN, IDC_CPU_LIMIT),
        MapCommand<&CMonitorDlg::OnDropdownSysLimit>(CBN_DROPDOWN, IDC_SYS_LIMIT),
        MapCommand<&CMonitorDlg::OnCloseupCpuLimit>(CBN_CLOSEUP, IDC_CPU_LIMIT),
        MapCommand<&CMonitorDlg::OnCloseupSysLimit>(CBN_CLOSEUP, IDC_SYS_LIMIT),
        MapCommand<&CMonitorDlg::OnKillfocusCpuLimit>(CBN_KILLFOCUS, IDC_CPU_LIMIT),
        MapCommand<&CMonitorDlg::OnKillfocusSysLimit>(CBN_KILLFOCUS, IDC_SYS_LIMIT),
        MapMessage<&CMonitorDlg::OnPollDone>(WM_POLL_DONE),
        MapMessage<&CMonitorDlg::OnNoChipReached>(WM_NO_CHIP_REACHED),
        MapMessage<&CMonitorDlg::OnTrayCommand>(WM_TRAY_COMMAND),
        MapMessage<&CMonitorDlg::OnDestroy>(WM_DESTROY),
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}
