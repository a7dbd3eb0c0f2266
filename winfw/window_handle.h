// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: what a window handle stands for. A handle ties a widget
// to the kind of window the program thinks it is, its id, its dialog, and
// the object (if any) that takes its messages; the framework keeps the
// per-window state the program expects the window system to keep.

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "winfw/cwnd.h"
#include "winfw/menu.h"
#include "winfw/resources.h"

class QEventLoop;
class QTimer;

namespace kelvane::winfw {

// "kelvane.windows": windows shown, boxes opened, signals taken (debug).
Q_DECLARE_LOGGING_CATEGORY(lcWindows)

enum class WindowKind {
    Dialog,
    MessageBox,
    CheckBox,
    PushButton,
    GroupBox,
    StaticText,
    StaticIcon,
    Edit,
    ComboBox,
    Trackbar,
};

struct TimerSlot {
    QTimer* timer = nullptr;  // a child of the window's widget
    bool pending = false;     // a tick is queued and not yet delivered
};

struct WindowHandle {
    WindowKind kind = WindowKind::Dialog;
    QPointer<QWidget> widget;
    int id = -1;
    DWORD style = 0;
    HWND parent = nullptr;  // a control's dialog
    HWND owner = nullptr;   // a top-level window's owner
    CWnd* attached = nullptr;
    std::vector<std::unique_ptr<WindowHandle>> children;  // in template order
    // What GetDlgItem hands out for a child no object is bound to.
    std::unique_ptr<CWnd> standIn;
    std::map<UINT_PTR, TimerSlot> timers;
    std::unique_ptr<CMenu> systemMenu;

    // Dialogs.
    const DialogResource* resource = nullptr;
    int exchangeDepth = 0;  // > 0 while UpdateData runs
    PaintSurface* surface = nullptr;
    HICON icons[2] = {nullptr, nullptr};  // ICON_SMALL, ICON_BIG
    QEventLoop* modalLoop = nullptr;      // while DoModal serves it
    bool ended = false;
    bool destroying = false;  // told WM_DESTROY, on its way out
    std::intptr_t result = -1;

    // Trackbars: the selection range, which QSlider lacks.
    int selectionStart = 0;
    int selectionEnd = 0;
};

// Registry of live windows. Handles are looked up by widget, so a widget
// that outlives its handle (deleted later) finds nothing and stays quiet.
void RegisterWindow(WindowHandle* window);
void UnregisterWindow(WindowHandle* window);
bool IsWindow(HWND window);
HWND HandleOfWidget(const QObject* widget);  // this exact widget
// The live window the object is attached to; never dereferences `object`.
HWND LiveWindowOf(const CWnd* object);
HWND FindChild(HWND dialog, int id);

// Top-level windows the framework owns until DestroyTopLevel.
HWND AdoptTopLevel(std::unique_ptr<WindowHandle> window);
// `deferIfBusy`: the window's own code may still be running (a handler that
// destroys its window), so its widget is deleted once the loop is back.
void DestroyTopLevel(HWND window, bool deferIfBusy = true);
void DestroyAllTopLevels();

// Message delivery: the attached object's WindowProc, else the default.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND(id, code) from a control to its dialog; dropped while the
// dialog exchanges data.
void NotifyParent(HWND control, UINT code);
void NotifyParent(const QWidget* control, UINT code);

// Marks the stack as being inside a delivery that started in a Qt event or
// signal: a window destroyed meanwhile must not have its widget deleted
// under the code that is still running in it.
class DeliveryScope {
public:
    DeliveryScope();
    ~DeliveryScope();
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};
bool InDelivery();

// Open modal windows (dialogs and message boxes), newest last.
void PushModal(HWND window);
void PopModal(HWND window);
HWND NewestModal();
HWND NewestModalDialog();
// The newest that has not been told to end: an ended dialog stays on the
// stack until its loop returns.
HWND NewestOpenModal();

// Timers (timers.cpp).
void StopTimers(WindowHandle& window);

// The system menu (menu.cpp): the window's items, made on first use, and
// its stand-in popup, whose choice becomes WM_SYSCOMMAND.
CMenu* SystemMenuOf(HWND window);
void ShowSystemMenu(HWND window, const QPoint& globalPosition);

// Text helpers shared by the builder and the default processing.
QString FromText(const char* text);
CString ToCString(const QString& text);
// "&File" -> "File", "&&" -> "&": how a prefixed caption reads.
QString StripMnemonic(const QString& text);

}  // namespace kelvane::winfw
