// SPDX-License-Identifier: MIT
#include "winfw/app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "winfw/dialog.h"
#include "winfw/main_window.h"
#include "winfw/services.h"
#include "winfw/window_handle.h"

namespace fw = kelvane::winfw;

namespace {

Q_LOGGING_CATEGORY(lcHelp, "kelvane.help", QtWarningMsg)

CWinApp* g_app = nullptr;
std::string g_argv0;
std::string g_title;

// Template ids of help contexts start here.
constexpr UINT kDialogHelpContextBase = 0x20000;

std::string ExecutablePath() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? g_argv0 : self.string();
}

// "/opt/kelvane/KELVANE.EXE" -> "KELVANE".
std::string TitleFrom(const std::string& argv0) {
    std::string name = argv0.substr(argv0.find_last_of('/') + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
    g_app = this;
    fw::SetMainWindowSlot({&m_pMainWnd, &m_pszAppName, this});
}

CWinApp::~CWinApp() {
    if (g_app != this) return;
    g_app = nullptr;
    fw::SetMainWindowSlot({});
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

void CWinApp::OnHelp() {
    std::filesystem::path file(ExecutablePath());
    file.replace_extension(".HLP");  // appended when there is none
    HWND active = fw::NewestModalDialog();
    if (!active) active = fw::LiveWindowOf(m_pMainWnd);
    const UINT context =
        kDialogHelpContextBase + (active && active->resource ? active->resource->id : 0);
    // The desktop's viewer takes a file, not a context; the context is logged.
    qCDebug(lcHelp) << "help" << file.c_str() << "context" << Qt::hex << context;
    const QString path = QString::fromStdString(file.string());
    const bool opened =
        QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened) AfxMessageBox("Failed to launch help.");
}

const kelvane::winfw::MessageMap* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

const kelvane::winfw::MessageMap* CWinApp::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {
        fw::MapCommand<&CWinApp::OnHelp>(0, ID_HELP),
    };
    static const MessageMap map{nullptr, entries};
    return &map;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    g_argv0 = argc > 0 && argv && argv[0] ? argv[0] : "";

    static int qtArgc;
    qtArgc = argc;
    const fw::DesktopServices& desktop = fw::TheDesktopServices();
    std::unique_ptr<QApplication> ownApplication;
    if (!QApplication::instance()) {
        ownApplication = desktop.openApplication ? desktop.openApplication(qtArgc, argv)
                                                 : std::make_unique<QApplication>(qtArgc, argv);
    }

    if (!app->m_pszAppName) {
        g_title = TitleFrom(g_argv0);
        app->m_pszAppName = g_title.c_str();
    }
    // The program's desktop entry bears its name: WM_CLASS (from the
    // application name) and the desktop-file name let task bars match the
    // window with its menu entry and icon.
    QCoreApplication::setApplicationName(QString::fromUtf8(app->m_pszAppName));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(app->m_pszAppName));

    // A dialog program serves its dialog inside InitInstance and says FALSE:
    // then no loop of ours runs, only the exit processing. What the desktop
    // holds for the run (signals to end close the windows as the user
    // would) is in place from before the first window shows.
    {
        const std::shared_ptr<void> duringRun = desktop.duringRun ? desktop.duringRun() : nullptr;
        if (app->InitInstance()) QApplication::exec();
    }
    // The main window's object may be gone already; never touch it then.
    if (app->m_pMainWnd && !fw::LiveWindowOf(app->m_pMainWnd)) app->m_pMainWnd = nullptr;
    const int status = app->ExitInstance();

    if (ownApplication) {
        // Windows still open go before the application object does.
        fw::DestroyAllTopLevels();
        ownApplication.reset();
    }
    return status;
}
