// SPDX-License-Identifier: MIT
#pragma once
// One run of the monitor window on a fresh run's state, driven the way a
// user and the timer drive it: the program's resources, a port backend,
// ticks delivered as WM_TIMER, clicks and keys through Qt's input on the
// real widgets, and the bell, the warning boxes and the desktop
// notifications recorded instead of shown. The tests, the soak, the fuzzer
// and the benchmarks all drive the program through it; it asserts nothing
// itself.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/ports.h"
#include "monitor/bus_worker.h"
#include "monitor/monitor_dlg.h"
#include "winfw/hooks.h"
#include "winfw/resources.h"

class CMonitorBus;
class QComboBox;
class QWidget;

namespace kelvane::testing {

// Where a session's bus work runs unless it says otherwise: on the bus
// thread when the program was started with --bus=thread (as CTest runs the
// suites that run on both, a second time), else inline.
BusMode DefaultBusMode();
const char* BusModeName(BusMode mode);

// Runs `conversation` as the monitor runs its bus work, its port accesses
// going to `ports`, and returns once it has ended.
void RunOnBus(io::PortBackend& ports, const std::function<void()>& conversation,
              BusMode mode = DefaultBusMode());
// The same for a conversation with a result: OnBus(ports, [] { return SmbProbe(); }).
template <typename Conversation>
auto OnBus(io::PortBackend& ports, Conversation conversation) {
    decltype(conversation()) result{};
    RunOnBus(ports, [&] { result = conversation(); });
    return result;
}

enum class Sensor { kSystem, kCpu };
inline constexpr Sensor kSensors[] = {Sensor::kSystem, Sensor::kCpu};
const char* SensorName(Sensor sensor);
// 0 for the system sensor, 1 for the CPU: the place of each in a pair.
inline int SensorIndex(Sensor sensor) { return sensor == Sensor::kSystem ? 0 : 1; }

// The warning text each sensor's box carries.
const char* WarningText(Sensor sensor);

class MonitorSession {
public:
    // Where the ticks come from: the window's own poll timer as well as
    // Tick(), or Tick() alone, so that a run replays exactly.
    enum class Ticks { kTimerToo, kOnlyTick };

    // Program-start state on `ports`; the window is not made yet. `bus`:
    // the bus thread, as in the programs, or the bus work inline, each
    // conversation run before the call that asked for it returns.
    explicit MonitorSession(io::PortBackend& ports, BusMode bus = DefaultBusMode());
    ~MonitorSession();
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // Starts the bus and the start-up detection on it, then builds and
    // initialises the window, which takes the detection's readings. Where
    // the program's application object is linked in, the window is its
    // main window, as in a real run. It returns once the window is the
    // active one. A window that cannot be made (or activated) ends the
    // process with a line saying so.
    CMonitorDlg& Open(Ticks ticks = Ticks::kTimerToo);
    // The settings store the window is opened with (none unless given).
    void UseSettings(CSettingsStore* store) { settings_ = store; }
    // The autostart switch the window is opened with (none unless given).
    void UseAutostart(CAutostart* autostart) { autostart_ = autostart; }
    // The tray the window is opened with (none unless given).
    void UseTray(CTray* tray) { tray_ = tray; }
    CMonitorDlg& dlg() { return *dlg_; }
    BusMode Bus() const { return busMode_; }

    // A tick; on the bus thread, it returns once the tick's poll has come
    // back (serving events meanwhile), so that a test sees what it did.
    void Tick(UINT id = IDT_POLL);
    int TicksDelivered() const { return ticks_; }
    // Serves events until the poll numbered `poll` (dlg().PollsAsked())
    // has come back, or the window is gone.
    void WaitForPoll(unsigned poll);

    // The user's gestures.
    void ClickIsa();
    void ClickSmb();
    void ClickAlarm();
    void DropList(Sensor sensor);
    // With the list down: the entry at `index` (0 is "30"), taken with
    // the keyboard; Escape; a click on the window beside the list.
    void ChooseFromList(Sensor sensor, int index);
    void EscapeList(Sensor sensor);
    void ClickBesideList(Sensor sensor);
    bool ListShown(Sensor sensor);
    // Clears the limit's field and types `text` into it, then leaves the
    // field with Tab, presses Enter in it, or stays in it.
    enum class Then { kTab, kEnter, kStay };
    void TypeIntoLimitField(Sensor sensor, const std::string& text, Then then = Then::kTab);

    // What the window shows.
    CString ControlText(int id);
    std::string ShownText(Sensor sensor);
    // A reading's box as the pointer and a screen reader find it: its
    // tooltip, and its accessible description as Qt's accessibility
    // interface gives it to the bus.
    std::string TipText(Sensor sensor);
    // Any control's tooltip and accessible description (the status boxes').
    std::string ControlTip(int id);
    std::string ControlDescription(int id);
    std::string AccessibleDescription(Sensor sensor);
    std::string LimitText(Sensor sensor);
    std::string LimitFieldText(Sensor sensor);
    int Check(int id);
    bool Checked(int id) { return Check(id) == BST_CHECKED; }
    // The window is up and has not been told to end: the program runs on.
    bool WindowOpen();

    // Each warning box shown, in order. `onBox` runs while it is "up" (it
    // may deliver nested ticks) and gives the box's result; unset, boxes
    // are acknowledged at once. `whileBoxUp` runs likewise for a sensor's
    // warning box, which is then acknowledged.
    std::vector<std::string> boxes;
    std::vector<UINT> boxTypes;  // each box's type, as the program asked for it
    std::function<int(const char* text)> onBox;
    std::function<void(Sensor)> whileBoxUp;
    int beeps = 0;
    // Each desktop notification asked for, in order.
    struct Notification {
        std::string summary;
        std::string body;
        std::string icon;
    };
    std::vector<Notification> notifications;
    // The summaries of notifications withdrawn, in order.
    std::vector<std::string> withdrawn;
    // Warning boxes that opened without a notification of their own, with
    // the box's text, asked for since the box before.
    int UnannouncedBoxes() const { return unannounced_; }
    // Boxes of each sensor on screen now, and a count of every box shown
    // while another of the same sensor was still up.
    int BoxesUp(Sensor sensor) const { return boxesUp_[SensorIndex(sensor)]; }
    int SecondBoxes() const { return secondBoxes_; }

private:
    CSettingsStore* settings_ = nullptr;
    CAutostart* autostart_ = nullptr;
    CTray* tray_ = nullptr;
    QWidget* Widget(int id);
    QComboBox* List(Sensor sensor);
    // Lets queued notifications (a list's close-up) reach the window.
    static void Settle();
    int ShowBox(const char* text, UINT type);

    io::PortBackend& backend_;
    BusMode busMode_;
    io::ScopedPorts ports_;
    winfw::ScopedResourceModule resources_;
    winfw::ScopedBeepHandler beepHandler_;
    winfw::ScopedMessageBoxHandler boxHandler_;
    winfw::ScopedNotificationHandler notificationHandler_;
    std::unique_ptr<CMonitorBus> bus_;  // outlives the window, which stops it
    std::unique_ptr<CMonitorDlg> dlg_;
    int ticks_ = 0;
    int boxesUp_[2] = {0, 0};
    int secondBoxes_ = 0;
    std::size_t announced_ = 0;  // notifications a box has accounted for
    int unannounced_ = 0;
};

}  // namespace kelvane::testing
