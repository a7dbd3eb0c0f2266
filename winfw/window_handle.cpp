// SPDX-License-Identifier: MIT
#include "winfw/window_handle.h"

#include <QEventLoop>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "winfw/hooks.h"
#include "winfw/main_window.h"
#include "winfw/posted_messages.h"
#include "winfw/qt_bridge.h"

namespace kelvane::winfw {

// Owns the top-level windows with their trees of child handles, and keeps the tables that tell
// whether a handle is alive and which widget belongs to it. A window enters through AdoptTopLevel
// and leaves through DestroyTopLevel, which sends WM_DESTROY, takes the tree out of the tables and
// then disposes of the widget. Send passes messages to the attached object or to the default
// processing. The tables are shared statics without locks.
Q_LOGGING_CATEGORY(lcWindows, "kelvane.windows", QtWarningMsg)

namespace {

std::unordered_map<const QObject*, WindowHandle*>& ByWidget() {
    static std::unordered_map<const QObject*, WindowHandle*> map;
    return map;
}
// Membership is tested by address alone, so IsWindow can be asked about a handle that has already
// been freed.
std::unordered_set<const WindowHandle*>& Live() {
    static std::unordered_set<const WindowHandle*> set;
    return set;
}
std::vector<std::unique_ptr<WindowHandle>>& TopLevels() {
    static std::vector<std::unique_ptr<WindowHandle>> windows;
    return windows;
}
std::vector<HWND>& ModalStack() {
    static std::vector<HWND> stack;
    return stack;
}
int g_deliveryDepth = 0;

template <typename Visit>
void ForEachInTree(WindowHandle& root, Visit visit) {
    visit(root);
    for (auto& child : root.children) ForEachInTree(*child, visit);
}

}  // namespace

void RegisterWindow(WindowHandle* window) {
    Live().insert(window);
    if (window->widget) ByWidget()[window->widget.data()] = window;
}

// Searches the map by handle, not by widget: the QPointer may already be null when the widget went
// first, and its entry must still go.
void UnregisterWindow(WindowHandle* window) {
    Live().erase(window);
    auto& map = ByWidget();
    for (auto it = map.begin(); it != map.end();) {
        it = it->second == window ? map.erase(it) : std::next(it);
    }
}

bool IsWindow(HWND window) { return window && Live().count(window) != 0; }

HWND HandleOfWidget(const QObject* widget) {
    const auto it = ByWidget().find(widget);
    return it == ByWidget().end() ? nullptr : it->second;
}

HWND LiveWindowOf(const CWnd* object) {
    if (!object) return nullptr;
    for (const WindowHandle* window : Live()) {
        if (window->attached == object) return const_cast<HWND>(window);
    }
    return nullptr;
}

HWND FindChild(HWND dialog, int id) {
    if (!IsWindow(dialog)) return nullptr;
    for (auto& child : dialog->children) {
        if (child->id == id) return child.get();
    }
    return nullptr;
}

HWND AdoptTopLevel(std::unique_ptr<WindowHandle> window) {
    // From now on another thread may have a window to post to.
    PreparePostedMessages();
    HWND handle = window.get();
    // Children are registered along with the root, so the whole tree passes IsWindow before the
    // handle is returned.
    ForEachInTree(*window, [](WindowHandle& w) { RegisterWindow(&w); });
    TopLevels().push_back(std::move(window));
    return handle;
}

void DestroyTopLevel(HWND window, bool deferIfBusy) {
    auto& tops = TopLevels();
    auto it = std::find_if(tops.begin(), tops.end(), [&](auto& w) { return w.get() == window; });
    if (it == tops.end() || window->destroying) return;

    // Owned windows go before their owner, as the window system does it.
    std::vector<HWND> owned;
    for (auto& other : tops) {
        if (other->owner == window) owned.push_back(other.get());
    }
    for (HWND each : owned) DestroyTopLevel(each, deferIfBusy);
    // The window hears of its end while it still stands: what it runs
    // besides its messages (another thread) stops here.
    window->destroying = true;
    Send(window, WM_DESTROY);
    it = std::find_if(tops.begin(), tops.end(), [&](auto& w) { return w.get() == window; });
    if (it == tops.end()) return;
    std::unique_ptr<WindowHandle> root = std::move(*it);
    tops.erase(it);

    // A stale main-window pointer must not outlive its window.
    ForgetMainWindow(root->attached);
    PopModal(root.get());
    if (root->modalLoop) root->modalLoop->exit();
    root->modalLoop = nullptr;

    ForEachInTree(*root, [](WindowHandle& w) {
        StopTimers(w);
        UnregisterWindow(&w);
        DropPosted(&w);
        if (w.attached) w.attached->m_hWnd = nullptr;
        w.attached = nullptr;
        if (w.standIn) w.standIn->m_hWnd = nullptr;
    });

    if (QWidget* widget = root->widget) {
        if (deferIfBusy && InDelivery()) {
            // Code of this window may still be on the stack; let it return first.
            widget->hide();
            widget->deleteLater();
        } else {
            delete widget;
        }
    }
}

void DestroyAllTopLevels() {
    while (!TopLevels().empty()) DestroyTopLevel(TopLevels().back().get());
}

namespace {
TickObserver& Observer() {
    static TickObserver observer;
    return observer;
}
}  // namespace

// Returns the previous observer, so the caller can put it back.
TickObserver detail::ExchangeTickObserver(TickObserver observer) {
    return std::exchange(Observer(), std::move(observer));
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return 0;
    if (message == WM_TIMER && Observer()) {
        Observer()(window, wParam);
        if (!IsWindow(window)) return 0;  // the observer closed it
    }
    if (window->attached) return window->attached->WindowProc(message, wParam, lParam);
    return DefaultProc(window, message, wParam, lParam);
}

void NotifyParent(HWND control, UINT code) {
    if (!IsWindow(control) || !IsWindow(control->parent)) return;
    HWND dialog = control->parent;
    if (dialog->exchangeDepth > 0) return;  // the exchange itself caused it
    DeliveryScope scope;
    // The id fills the low word and the code the high one: id 5 with CBN_SELCHANGE (1) gives
    // 0x00010005.
    Send(dialog, WM_COMMAND, MAKEWPARAM(WORD(control->id), WORD(code)),
         reinterpret_cast<LPARAM>(control));
}

void NotifyParent(const QWidget* control, UINT code) {
    NotifyParent(HandleOfWidget(control), code);
}

// A counter, not a flag, because deliveries nest; only when the outermost scope ends does
// InDelivery turn false.
DeliveryScope::DeliveryScope() { ++g_deliveryDepth; }
DeliveryScope::~DeliveryScope() { --g_deliveryDepth; }
bool InDelivery() { return g_deliveryDepth > 0; }

void PushModal(HWND window) { ModalStack().push_back(window); }

// Removes the window wherever it stands, since it need not be the newest; one that is not on the
// stack changes nothing.
void PopModal(HWND window) {
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
}

HWND NewestModal() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

HWND NewestOpenModal() {
    auto& stack = ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        // Only dialogs are tested for `ended`; a message box counts as open while it is on the
        // stack.
        if ((*it)->kind != WindowKind::Dialog || !(*it)->ended) return *it;
    }
    return nullptr;
}

HWND NewestModalDialog() {
    auto& stack = ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if ((*it)->kind == WindowKind::Dialog) return *it;
    }
    return nullptr;
}

QString FromText(const char* text) { return QString::fromUtf8(text ? text : ""); }

CString ToCString(const QString& text) { return CString(text.toUtf8().toStdString()); }

QString StripMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and copies the next character unexamined, so in "&&" the second one
        // survives. A lone '&' at the very end is dropped.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

QWidget* WidgetOf(HWND window) { return IsWindow(window) ? window->widget.data() : nullptr; }

// Climbs from an inner widget, such as a part of a compound control, to the nearest ancestor that
// has a handle.
HWND WindowOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (HWND handle = HandleOfWidget(w)) return handle;
    }
    return nullptr;
}

}  // namespace kelvane::winfw
