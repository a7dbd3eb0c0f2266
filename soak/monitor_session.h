#pragma once
// One run of the monitor window, driven the way a user and the timer drive
// it: ticks delivered as WM_TIMER, clicks and keys through Qt's input on the
// real widgets, warning boxes recorded instead of shown. The soak and the
// fuzzer both drive the program through it; it asserts nothing itself.

#include <functional>
#include <memory>
#include <string>

#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "winfw/resources.h"

class QComboBox;
class QWidget;

namespace kelvane::soak {

enum class Sensor { kSystem, kCpu };
inline constexpr Sensor kSensors[] = {Sensor::kSystem, Sensor::kCpu};
const char* SensorName(Sensor sensor);
// 0 for the system sensor, 1 for the CPU: the place of each in a pair.
inline int SensorIndex(Sensor sensor) { return sensor == Sensor::kSystem ? 0 : 1; }

// The warning text each sensor's box carries.
const char* WarningText(Sensor sensor);

class MonitorSession {
public:
    // Program-start state on `ports`; the window is not made yet.
    explicit MonitorSession(io::PortBackend& ports);
    ~MonitorSession();
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // Builds and initialises the window, so the start-up detection runs.
    // The window's own poll timer is stopped: every tick comes from Tick(),
    // so a run replays exactly.
    bool Open();
    CMonitorDlg& dlg() { return *dlg_; }

    void Tick();
    int TicksDelivered() const { return ticks_; }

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
    // Types over the limit's field, then leaves it with Tab.
    void TypeIntoLimitField(Sensor sensor, const std::string& text);

    // What the window shows.
    std::string ShownText(Sensor sensor);
    std::string LimitText(Sensor sensor);
    std::string LimitFieldText(Sensor sensor);
    bool Checked(int id);

    // Runs while a sensor's warning box is up (it may tick); the box is
    // acknowledged when it returns. Unset, boxes are acknowledged at once.
    std::function<void(Sensor)> whileBoxUp;
    // Boxes of each sensor on screen now, and a count of every box shown
    // while another of the same sensor was still up.
    int BoxesUp(Sensor sensor) const { return boxesUp_[SensorIndex(sensor)]; }
    int SecondBoxes() const { return secondBoxes_; }
    long BoxesShown() const { return boxesShown_; }
    long Beeps() const { return beeps_; }

private:
    QWidget* Widget(int id);
    QComboBox* List(Sensor sensor);
    // Lets queued notifications (a list's close-up) reach the window.
    static void Settle();
    int ShowBox(const char* text);

    io::ScopedPorts ports_;
    winfw::ScopedResourceModule resources_;
    std::unique_ptr<CMonitorDlg> dlg_;
    int ticks_ = 0;
    int boxesUp_[2] = {0, 0};
    int secondBoxes_ = 0;
    long boxesShown_ = 0;
    long beeps_ = 0;
};

}  // namespace kelvane::soak
