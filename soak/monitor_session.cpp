/*
 * Hosts one monitor dialog and stands in for the user, the timer and the message boxes around it.
 * The constructor resets the global state and routes beeps and boxes to this object; Open() must
 * then succeed before any tick, gesture or query, since these use the dialog unchecked. Gestures
 * reach the real widgets through the dialog's control ids. A warning box comes back into ShowBox,
 * which may run whileBoxUp, so one tick can nest inside another.
 */
#include "soak/monitor_session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <cstring>

#include "monitor/monitoring_state.h"
#include "res/resources.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"

namespace kelvane::soak {

const char* SensorName(Sensor sensor) { return sensor == Sensor::kSystem ? "system" : "CPU"; }

const char* WarningText(Sensor sensor) {
    return sensor == Sensor::kSystem ? "The system is overheating!" : "The CPU is overheating!";
}

MonitorSession::MonitorSession(io::PortBackend& ports)
    : ports_(ports), resources_(KelvaneResources()) {
    // The state is global, so without this a second session in the same process would start from
    // what the first one left.
    g_state = {};
    winfw::SetBeepHandler([this](UINT) { ++beeps_; });
    winfw::SetMessageBoxHandler(
        [this](const winfw::MessageBoxRequest& box) { return ShowBox(box.text); });
}

MonitorSession::~MonitorSession() {
    // The dialog goes first, while its beeps and boxes still have handlers. Those capture `this`,
    // so they must be gone before the object is.
    dlg_.reset();
    winfw::SetBeepHandler(nullptr);
    winfw::SetMessageBoxHandler(nullptr);
}

bool MonitorSession::Open() {
    dlg_ = std::make_unique<CMonitorDlg>();
    if (!dlg_->Create()) return false;
    dlg_->KillTimer(IDT_POLL);
    return true;
}

void MonitorSession::Tick() {
    ++ticks_;
    dlg_->SendMessage(WM_TIMER, IDT_POLL);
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
    // This only moves the highlight; the Return key below is what makes the list take the entry as
    // chosen.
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

void MonitorSession::TypeIntoLimitField(Sensor sensor, const std::string& text) {
    QLineEdit* field = List(sensor)->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(text));
    QTest::keyClick(field, Qt::Key_Tab);
    Settle();
}

std::string MonitorSession::ShownText(Sensor sensor) {
    CString text;
    dlg_->GetDlgItem(sensor == Sensor::kSystem ? IDC_SYS_TEMP : IDC_CPU_TEMP)->GetWindowText(text);
    return text.str();
}

std::string MonitorSession::LimitText(Sensor sensor) {
    return (sensor == Sensor::kSystem ? dlg_->m_strSysLimit : dlg_->m_strCpuLimit).str();
}

std::string MonitorSession::LimitFieldText(Sensor sensor) {
    return List(sensor)->currentText().toStdString();
}

bool MonitorSession::Checked(int id) {
    return dlg_->GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

int MonitorSession::ShowBox(const char* text) {
    ++boxesShown_;
    for (const Sensor sensor : kSensors) {
        if (std::strcmp(text, WarningText(sensor)) != 0) continue;
        int& up = boxesUp_[SensorIndex(sensor)];
        // Tested before the increment: if whileBoxUp ticks and the same sensor warns again, the
        // inner call finds `up` at 1, counts a second box and raises it to 2. A box of the other
        // sensor has its own count and adds nothing here.
        if (up > 0) ++secondBoxes_;
        ++up;
        if (whileBoxUp) whileBoxUp(sensor);
        --up;
    }
    return IDOK;
}

}  // namespace kelvane::soak
