// SPDX-License-Identifier: MIT
// The program's message box, and the seam tests put in its place.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <cstdio>
#include <utility>
#include <vector>

#include "winfw/alerts.h"
#include "winfw/hooks.h"
#include "winfw/main_window.h"
#include "winfw/placement.h"
#include "winfw/readable_text.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {
namespace {
MessageBoxHandler& BoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}
// The icon a box's type asks for; an exclamation when it names none.
QMessageBox::Icon IconOf(UINT type) {
    return (type & MB_ICONMASK) == MB_ICONINFORMATION ? QMessageBox::Information
                                                      : QMessageBox::Warning;
}
// A box that opens beside the window it is about, so that what the window
// shows (the readings a warning is about) stays in view.
class BesideBox : public QMessageBox {
public:
    BesideBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* owner,
              QWidget* beside)
        : QMessageBox(icon, caption, text, QMessageBox::Ok, owner), beside_(beside) {}

protected:
    void showEvent(QShowEvent* event) override {
        // The box takes its final size, and Qt centres it, in here; the
        // window is not on screen yet.
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) Place();
    }

private:
    void Place() {
        if (beside_) PlaceWindowBeside(*this, *beside_);
    }

    QPointer<QWidget> beside_;
};

}  // namespace

MessageBoxHandler detail::ExchangeMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(BoxHandler(), std::move(handler));
}

}  // namespace kelvane::winfw

namespace fw = kelvane::winfw;

int AfxMessageBox(const char* text, UINT type, UINT) {
    // The main window's newest popup owns it (and takes no input while it
    // is up); it opens beside the main window.
    HWND owner = fw::NewestModal();
    if (!owner) owner = fw::LiveWindowOf(fw::MainWindow());
    const char* title = fw::ApplicationTitle();
    const char* caption = title ? title : "";
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    if (fw::BoxHandler()) return fw::BoxHandler()({text ? text : "", caption, type, owner});
    if (!QApplication::instance()) {
        // Too early for windows: the text still reaches the user.
        std::fprintf(stderr, "%s: %s\n", caption, text ? text : "");
        return IDOK;
    }

    QWidget* parent = fw::IsWindow(owner) && owner->widget ? owner->widget->window() : nullptr;
    // Beside the main window, whatever box or dialog is up over it.
    HWND main = fw::LiveWindowOf(fw::MainWindow());
    QWidget* beside = main && main->widget ? main->widget->window() : parent;
    // On the heap: its owner may be destroyed while it is up, and takes it along.
    QPointer<QMessageBox> box = new fw::BesideBox(fw::IconOf(type), fw::FromText(caption),
                                                  fw::FromText(text), parent, beside);
    // A text with an option or a path in it is laid out so that neither is
    // broken across lines.
    if (const QString readable = fw::ReadableTip(fw::FromText(text));
        readable.contains(QStringLiteral("<nobr>"))) {
        box->setTextFormat(Qt::RichText);
        box->setText(readable);
    } else {
        box->setTextFormat(Qt::PlainText);
    }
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
