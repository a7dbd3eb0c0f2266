#include "support/monitor_harness.h"

#include <gtest/gtest.h>

#include "monitor/monitoring_state.h"
#include "res/resources.h"

namespace kelvane::testing {

MonitorHarness::MonitorHarness(io::PortBackend& ports)
    : ports_(ports), resources_(KelvaneResources()) {
    g_state = {};
    winfw::SetBeepHandler([this](UINT) { ++beeps; });
    winfw::SetMessageBoxHandler([this](const winfw::MessageBoxRequest& box) {
        boxes.emplace_back(box.text);
        return onBox ? onBox(box.text) : IDOK;
    });
}

MonitorHarness::~MonitorHarness() {
    dlg_.reset();
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = nullptr;
    winfw::SetBeepHandler(nullptr);
    winfw::SetMessageBoxHandler(nullptr);
}

CMonitorDlg& MonitorHarness::Open() {
    dlg_ = std::make_unique<CMonitorDlg>();
    // Where the program's application object is linked in, the window is
    // its main window, as in a real run: boxes and help are owned by it.
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = dlg_.get();
    EXPECT_TRUE(dlg_->Create());
    return *dlg_;
}

void MonitorHarness::Tick(UINT id) { dlg_->SendMessage(WM_TIMER, id); }

CString MonitorHarness::ControlText(int id) {
    CString text;
    dlg_->GetDlgItem(id)->GetWindowText(text);
    return text;
}

int MonitorHarness::Check(int id) { return int(dlg_->GetDlgItem(id)->SendMessage(BM_GETCHECK)); }

}  // namespace kelvane::testing
