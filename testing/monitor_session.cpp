// SPDX-License-Identifier: MIT
#include "testing/monitor_session.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monitor/monitor_bus.h"
#include "monitor/monitoring_state.h"
#include "res/resources.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"
#include "winfw/readable_text.h"
#include "winfw/window_handle.h"

namespace kelvane::testing {

// Drives the real monitor window as a user would and reads back what it shows. Open makes the bus
// and then the window, and has to come before the calls that act on either; Tick delivers a timer
// message and waits for the poll it started, so the readings are in when it returns. Clicks and
// keys go to the Qt widgets behind the dialog's controls. Message boxes, notifications and beeps
// arrive through handlers set up in the constructor and are recorded in the session.
const char* SensorName(Sensor sensor) { return sensor == Sensor::kSystem ? "system" : "CPU"; }

// ShowBox compares box texts and notification summaries with these letter for letter, so a change
// of wording in the window has to be made here too.
const char* WarningText(Sensor sensor) {
    return sensor == Sensor::kSystem ? "The system is overheating!" : "The CPU is overheating!";
}

BusMode DefaultBusMode() {
    // Settled at the first call and kept, so the application object must exist with its arguments
    // by then.
    static const BusMode mode =
        QCoreApplication::arguments().contains("--bus=thread") ? BusMode::Thread : BusMode::Inline;
    return mode;
}

const char* BusModeName(BusMode mode) { return mode == BusMode::Thread ? "thread" : "inline"; }

void RunOnBus(io::PortBackend& ports, const std::function<void()>& conversation, BusMode mode) {
    CBusWorker worker(mode);
    worker.Start(ports, conversation);
    // The worker is local to this function, so the conversation is waited for before the worker is
    // destroyed.
    worker.WaitIdle();
}

MonitorSession::MonitorSession(io::PortBackend& ports, BusMode bus)
    : backend_(ports),
      busMode_(bus),
      ports_(ports),
      resources_(KelvaneResources()),
      beepHandler_([this](UINT) { ++beeps; }),
      boxHandler_(
          [this](const winfw::MessageBoxRequest& box) { return ShowBox(box.text, box.type); }),
      notificationHandler_([this](const winfw::NotificationRequest& n) {
          // Withdrawals are kept apart because ShowBox takes a growing notifications list as the
          // sign of a new announcement.
          if (n.withdraw) {
              withdrawn.push_back(n.summary);
          } else {
              notifications.push_back({n.summary, n.body, n.iconName ? n.iconName : ""});
          }
      }) {
    // The state is global and outlives a session; without this, one test would start with what the
    // last one left.
    g_state = {};
}

MonitorSession::~MonitorSession() {
    // The window goes before the bus, the reverse of the order in which Open made them.
    dlg_.reset();
    bus_.reset();
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = nullptr;
}

CMonitorDlg& MonitorSession::Open(Ticks ticks) {
    bus_ = std::make_unique<CMonitorBus>(backend_, busMode_, CMonitorDlg::StartupDetection());
    dlg_ = std::make_unique<CMonitorDlg>();
    dlg_->m_pSettings = settings_;
    dlg_->m_pAutostart = autostart_;
    dlg_->m_pTray = tray_;
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = dlg_.get();
    if (!dlg_->Create()) {
        std::fputs("MonitorSession: the monitor window could not be made\n", stderr);
        std::abort();
    }
    // Stopped before the wait below, which runs the event loop and could otherwise deliver a timer
    // tick the test did not ask for.
    if (ticks == Ticks::kOnlyTick) dlg_->KillTimer(IDT_POLL);
    // As the user meets it: the active window, whose controls take the
    // focus (and lose it) as they are clicked and tabbed through.
    if (!QTest::qWaitForWindowActive(winfw::WidgetOf(dlg_->m_hWnd))) {
        std::fputs("MonitorSession: the monitor window never became the active one\n", stderr);
        std::abort();
    }
    return *dlg_;
}

void MonitorSession::Tick(UINT id) {
    ++ticks_;
    // The count before and after tells whether this tick asked for a poll. From 4 to 5, it waits
    // until 5 are answered; unchanged, there is nothing to wait for.
    const unsigned asked = dlg_->PollsAsked();
    dlg_->SendMessage(WM_TIMER, id);
    if (dlg_->PollsAsked() != asked) WaitForPoll(dlg_->PollsAsked());
}

void MonitorSession::WaitForPoll(unsigned poll) {
    // Inline, it came back inside the tick. On the thread, its readings
    // come as a posted message, which this loop (or a box's, nested in
    // it) delivers; polls come back in the order asked.
    while (dlg_->GetSafeHwnd() && dlg_->PollsAnswered() < poll) {
        // Sleeps until an event comes instead of spinning. The window is checked again each time
        // round, since an event may have closed it, and its answer count would then not be waited
        // for.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

QWidget* MonitorSession::Widget(int id) { return winfw::WidgetOf(dlg_->GetDlgItem(id)->m_hWnd); }

QComboBox* MonitorSession::List(Sensor sensor) {
    return qobject_cast<QComboBox*>(
        Widget(sensor == Sensor::kSystem ? IDC_SYS_LIMIT : IDC_CPU_LIMIT));
}

void MonitorSession::Settle() { QApplication::processEvents(); }

void MonitorSession::ClickIsa() { QTest::mouseClick(Widget(IDC_LM78_ISA), Qt::LeftButton); }
void MonitorSession::ClickSmb() { QTest::mouseClick(Widget(IDC_LM78_SMB), Qt::LeftButton); }
void MonitorSession::ClickAlarm() { QTest::mouseClick(Widget(IDC_ALARM), Qt::LeftButton); }

void MonitorSession::DropList(Sensor sensor) {
    List(sensor)->showPopup();
    Settle();
}

void MonitorSession::ChooseFromList(Sensor sensor, int index) {
    QComboBox* list = List(sensor);
    QAbstractItemView* view = list->view();
    // The choice is made in the open list and confirmed with Return, as a user makes it; setting
    // the combo box's index from code would not emit its activated signal.
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    Settle();
}

void MonitorSession::EscapeList(Sensor sensor) {
    QTest::keyClick(List(sensor)->view(), Qt::Key_Escape);
    Settle();
}

void MonitorSession::ClickBesideList(Sensor sensor) {
    // Through the window system, as a real click comes: with a list down,
    // Qt hands it to the list, which closes because it fell outside.
    QWidget* window = List(sensor)->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(2, 2));
    Settle();
}

bool MonitorSession::ListShown(Sensor sensor) { return List(sensor)->view()->isVisible(); }

void MonitorSession::TypeIntoLimitField(Sensor sensor, const std::string& text, Then then) {
    QLineEdit* field = List(sensor)->lineEdit();
    field->setFocus();
    // Clears the old text first, or typing 60 over 45 could leave both numbers in the field. An
    // empty text leaves the field blank.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromStdString(text));
    // With neither key sent, the text stays in the field unconfirmed and the field keeps the
    // focus.
    if (then == Then::kTab) QTest::keyClick(field, Qt::Key_Tab);
    if (then == Then::kEnter) QTest::keyClick(field, Qt::Key_Return);
    Settle();
}

bool MonitorSession::WindowOpen() {
    HWND window = dlg_->m_hWnd;
    QWidget* widget = winfw::WidgetOf(window);
    // The widget is tested first, so the window's ended flag is read only when there is a widget
    // behind it.
    return widget && widget->isVisible() && !window->ended;
}

std::string MonitorSession::ShownText(Sensor sensor) {
    return ControlText(sensor == Sensor::kSystem ? IDC_SYS_TEMP : IDC_CPU_TEMP).str();
}

std::string MonitorSession::TipText(Sensor sensor) {
    // The tip is rich text, so that it wraps; it reads back as the plain text.
    const QString tip = Widget(sensor == Sensor::kSystem ? IDC_SYS_TEMP : IDC_CPU_TEMP)->toolTip();
    return winfw::PlainOfTip(tip).toStdString();
}

std::string MonitorSession::ControlTip(int id) {
    return winfw::PlainOfTip(Widget(id)->toolTip()).toStdString();
}

std::string MonitorSession::ControlDescription(int id) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Widget(id));
    return control ? control->text(QAccessible::Description).toStdString() : "(no interface)";
}

std::string MonitorSession::AccessibleDescription(Sensor sensor) {
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(
        Widget(sensor == Sensor::kSystem ? IDC_SYS_TEMP : IDC_CPU_TEMP));
    return reading ? reading->text(QAccessible::Description).toStdString() : "(no interface)";
}

std::string MonitorSession::LimitText(Sensor sensor) {
    // The limit the dialog holds, which can differ from LimitFieldText while typed text is not yet
    // confirmed.
    return (sensor == Sensor::kSystem ? dlg_->m_strSysLimit : dlg_->m_strCpuLimit).str();
}

std::string MonitorSession::LimitFieldText(Sensor sensor) {
    return List(sensor)->currentText().toStdString();
}

CString MonitorSession::ControlText(int id) {
    CString text;
    dlg_->GetDlgItem(id)->GetWindowText(text);
    return text;
}

int MonitorSession::Check(int id) { return int(dlg_->GetDlgItem(id)->SendMessage(BM_GETCHECK)); }

// Records each box and gives the answer the test chose, or IDOK. For an overheating warning it
// also counts boxes that open while one for the same sensor is up, and boxes that no new
// notification announced.
int MonitorSession::ShowBox(const char* text, UINT type) {
    boxes.emplace_back(text);
    boxTypes.push_back(type);
    int result = IDOK;
    for (const Sensor sensor : kSensors) {
        if (std::strcmp(text, WarningText(sensor)) != 0) continue;
        int& up = boxesUp_[SensorIndex(sensor)];
        // The callbacks below may deliver ticks that open another box and so re-enter this
        // function; a count above zero here means the first is still up.
        if (up > 0) ++secondBoxes_;
        // The newest notification must have come since the last warning box and carry the same
        // text. With announced_ at 1 and two notifications the second can count; a further box
        // with still two finds 2 > 2 false and is unannounced.
        const bool announced =
            notifications.size() > announced_ && notifications.back().summary == text;
        if (!announced) ++unannounced_;
        // Updated before the callbacks run, so a nested box cannot claim the same notification.
        announced_ = notifications.size();
        ++up;
        if (onBox) result = onBox(text);
        if (whileBoxUp) whileBoxUp(sensor);
        --up;
        return result;
    }
    return onBox ? onBox(text) : IDOK;
}

}  // namespace kelvane::testing
