// SPDX-License-Identifier: MIT
#include "winfw/dialog_widget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "winfw/combo_box.h"
#include "winfw/icon.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {
namespace {

bool AnyListOpen(HWND dialog) {
    for (auto& child : dialog->children) {
        if (child->kind == WindowKind::ComboBox && child->widget &&
            static_cast<ComboBoxWidget*>(child->widget.data())->IsDroppedDown()) {
            return true;
        }
    }
    return false;
}

// Goes by the template's style bits, not by the button Qt currently marks as default, which can
// move with the focus. The first enabled match in template order wins; a disabled one is passed
// over, so Enter then falls back to a plain IDOK.
QPushButton* DefaultButton(HWND dialog) {
    for (auto& child : dialog->children) {
        if (child->kind == WindowKind::PushButton &&
            (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && child->widget &&
            child->widget->isEnabled()) {
            return static_cast<QPushButton*>(child->widget.data());
        }
    }
    return nullptr;
}

}  // namespace

DialogWidget::DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // The dialog filters its own events too, so a key still reaches DialogKey when no control has
    // the focus.
    installEventFilter(this);
}

void DialogWidget::WatchKeys(QWidget* control) { control->installEventFilter(this); }

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    // True ends the event here: the control never sees a key the dialog has used.
    if (event->type() == QEvent::KeyPress && DialogKey(watched, *static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool DialogWidget::DialogKey(QObject* receiver, const QKeyEvent& key) {
    HWND dialog = HandleOfWidget(this);
    if (!dialog) return false;
    // The keypad flag is masked out, so Enter on the numeric keypad counts as unmodified.
    const auto modifiers = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                              Qt::AltModifier | Qt::MetaModifier);
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // An open list takes Enter as its choice, a focused button as its click.
            if (modifiers != Qt::NoModifier || AnyListOpen(dialog)) return false;
            // Left to the button itself: with the focus on a Cancel button, Enter clicks Cancel
            // and not the default button.
            if (qobject_cast<QPushButton*>(receiver)) return false;
            DeliveryScope scope;
            if (QPushButton* button = DefaultButton(dialog)) {
                // The click comes back through the `clicked` connection made in BuildDialogWindow,
                // so Enter and the mouse notify the dialog the same way.
                button->click();
            } else {
                // Also without an OK button: Enter means OK to the dialog.
                Send(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            return true;
        }
        case Qt::Key_Escape: {
            if (modifiers != Qt::NoModifier || AnyListOpen(dialog)) return false;
            DeliveryScope scope;
            Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return true;
        }
        case Qt::Key_F1: {
            if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
                return false;
            DeliveryScope scope;
            Send(dialog, WM_COMMAND, MAKEWPARAM(WORD(ID_HELP), 0), 0);
            return true;
        }
        default:
            return false;
    }
}

void DialogWidget::paintEvent(QPaintEvent*) {
    HWND dialog = HandleOfWidget(this);
    if (!dialog) return;
    QPainter painter(this);
    PaintSurface surface{&painter, this};
    PaintSurface* outer = dialog->surface;
    // The surface lives on this stack frame, so the pointer must not outlast the call; the former
    // value is kept for a paint nested in another.
    dialog->surface = &surface;
    {
        DeliveryScope scope;
        Send(dialog, WM_PAINT);
    }
    // The WM_PAINT handler may have destroyed the dialog's handle, so it is looked up again before
    // being written to.
    if (HandleOfWidget(this) == dialog) dialog->surface = outer;
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    HWND dialog = HandleOfWidget(this);
    if (!dialog) {
        // With no handle left to answer SC_CLOSE, Qt may close the widget at once.
        event->accept();
        return;
    }
    // The dialog decides: its map sees SC_CLOSE, and by default it cancels.
    event->ignore();
    DeliveryScope scope;
    Send(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    HWND dialog = HandleOfWidget(this);
    if (!dialog) return;
    DeliveryScope scope;
    // The menu is placed by screen coordinates, not the widget's own.
    ShowSystemMenu(dialog, event->globalPos());
}

}  // namespace kelvane::winfw
