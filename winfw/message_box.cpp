// The program's message box and bell, and the seams tests put in their place.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <utility>

#include "winfw/app.h"
#include "winfw/hooks.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {
namespace {
MessageBoxHandler& BoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}
BeepHandler& BellHandler() {
    static BeepHandler handler;
    return handler;
}
std::unique_ptr<DesktopBell> RealDesktopBell() {
    return std::make_unique<DesktopBell>(&MakeCanberraEventSounds, [] { QApplication::beep(); });
}
// Made at the first beep; its sound-server connection lives as long as it.
std::unique_ptr<DesktopBell>& TheDesktopBell() {
    static std::unique_ptr<DesktopBell> bell;
    return bell;
}
}  // namespace

MessageBoxHandler detail::ExchangeMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(BoxHandler(), std::move(handler));
}

BeepHandler detail::ExchangeBeepHandler(BeepHandler handler) {
    return std::exchange(BellHandler(), std::move(handler));
}

std::unique_ptr<DesktopBell> detail::ExchangeDesktopBell(std::unique_ptr<DesktopBell> bell) {
    return std::exchange(TheDesktopBell(), std::move(bell));
}

}  // namespace kelvane::winfw

namespace fw = kelvane::winfw;

int AfxMessageBox(const char* text, UINT type, UINT) {
    // The main window's newest popup owns it, so it comes up over what the
    // user is looking at.
    HWND owner = fw::NewestModal();
    if (!owner) owner = fw::LiveWindowOf(AfxGetMainWnd());
    CWinApp* app = AfxGetApp();
    const char* caption = app && app->m_pszAppName ? app->m_pszAppName : "";
    type |= MB_ICONEXCLAMATION;
    if (fw::BoxHandler()) return fw::BoxHandler()({text ? text : "", caption, type, owner});
    if (!QApplication::instance()) {
        // Too early for windows: the text still reaches the user.
        std::fprintf(stderr, "%s: %s\n", caption, text ? text : "");
        return IDOK;
    }

    QWidget* parent = fw::IsWindow(owner) && owner->widget ? owner->widget->window() : nullptr;
    // On the heap: its owner may be destroyed while it is up, and takes it along.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, fw::FromText(caption),
                                                fw::FromText(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // Modal to its owner only; the simulator's panel stays usable.
    box->setWindowModality(Qt::WindowModal);
    fw::WindowHandle handle;
    handle.kind = fw::WindowKind::MessageBox;
    handle.widget = box.data();
    handle.owner = owner;
    fw::RegisterWindow(&handle);
    fw::PushModal(&handle);
    qCDebug(fw::lcWindows) << "message box" << box->text();
    box->exec();  // ticks keep arriving in here
    fw::PopModal(&handle);
    fw::UnregisterWindow(&handle);
    delete box.data();
    return IDOK;  // however it was dismissed
}

BOOL MessageBeep(UINT type) {
    if (fw::BellHandler()) {
        fw::BellHandler()(type);
    } else if (QApplication::instance()) {
        auto& bell = fw::TheDesktopBell();
        if (!bell) bell = fw::RealDesktopBell();
        bell->Ring();
    }
    return TRUE;
}
