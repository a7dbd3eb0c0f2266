// SPDX-License-Identifier: MIT
// The default processing of each kind of window: what a message does when
// no object's map takes it.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "winfw/combo_box.h"
#include "winfw/dialog_builder.h"
#include "winfw/icon.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {

namespace {

// Text messages carry a char pointer inside the integer lParam, so the sender's buffer must stay
// alive until the call returns.
const char* TextArg(LPARAM lParam) { return reinterpret_cast<const char*>(lParam); }

// Unlike the Windows convention of a char buffer with its size in wParam, lParam here points to a
// CString, which is assigned whole; passing a plain char buffer would corrupt memory. The result
// is the length of the stored string, or 0 with nothing written when the pointer is null.
LRESULT ReturnText(LPARAM lParam, const QString& text) {
    auto* out = reinterpret_cast<CString*>(lParam);
    if (!out) return 0;
    *out = ToCString(text);
    return out->GetLength();
}

// Closing runs in stages: SC_CLOSE sends WM_CLOSE, which sends the IDCANCEL command. Each stage is
// a message of its own, so a dialog can step in at any of them. Nothing here hides or destroys the
// widget; that is left to whatever handles IDCANCEL.
LRESULT DialogProc(HWND window, QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system, so they are
            // masked off before comparing: 0xF063 counts as 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    Send(window, WM_CLOSE);
                    break;
                case SC_MINIMIZE:
                    widget->showMinimized();
                    break;
                case SC_RESTORE:
                    widget->showNormal();
                    break;
                default:
                    break;
            }
            return 0;
        case WM_CLOSE:
            Send(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        case WM_SETICON:
            return SetWindowIcon(window, wParam, reinterpret_cast<HICON>(lParam));
        case WM_ICONERASEBKGND:
            return EraseIconBackground(window, reinterpret_cast<HDC>(wParam));
        case WM_SETTEXT:
            widget->setWindowTitle(FromText(TextArg(lParam)));
            return TRUE;
        case WM_GETTEXT:
            return ReturnText(lParam, widget->windowTitle());
        default:
            // WM_PAINT (Qt paints the controls), WM_TIMER, WM_QUERYDRAGICON, ...
            return 0;
    }
}

// Serves check boxes and push buttons alike. A button that is not checkable ignores BM_SETCHECK
// and reads as BST_UNCHECKED.
LRESULT ButtonProc(QAbstractButton* button, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_GETCHECK:
            return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Programmatic: no click notification follows.
            if (button->isCheckable()) button->setChecked(wParam != BST_UNCHECKED);
            return 0;
        case WM_SETTEXT:
            button->setText(FromText(TextArg(lParam)));
            return TRUE;
        case WM_GETTEXT:
            return ReturnText(lParam, button->text());
        default:
            return 0;
    }
}

// ComboBoxWidget reports failure as a negative index; here that becomes CB_ERR.
LRESULT ComboProc(ComboBoxWidget* combo, UINT message, WPARAM wParam, LPARAM lParam) {
    // A caller's -1 arrives as a huge unsigned wParam and narrows back to -1. CB_SETCURSEL with -1
    // therefore clears the selection, and still answers CB_ERR although the clearing worked.
    const int index = int(wParam);
    switch (message) {
        case CB_ADDSTRING:
            return combo->AddString(FromText(TextArg(lParam)));
        case CB_GETCOUNT:
            return combo->count();
        case CB_GETCURSEL:
            return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
        case CB_SETCURSEL: {
            const int selected = combo->SetCurSel(index);
            return selected >= 0 ? selected : CB_ERR;
        }
        case CB_GETLBTEXT:
            // Qt returns an empty string for an index out of range, which would look like an item
            // with empty text.
            if (index < 0 || index >= combo->count()) return CB_ERR;
            return ReturnText(lParam, combo->itemText(index));
        case CB_GETLBTEXTLEN:
            if (index < 0 || index >= combo->count()) return CB_ERR;
            // Counts UTF-8 bytes, not characters: "é" gives 2.
            return combo->itemText(index).toUtf8().size();
        case CB_SELECTSTRING: {
            // The search starts after the given item and wraps round. With three items, a start of
            // 1 tries 2, 0, 1, and a start of -1 tries 0, 1, 2.
            const int found =
                combo->SelectString(int(std::intptr_t(wParam)), FromText(TextArg(lParam)));
            return found >= 0 ? found : CB_ERR;
        }
        case CB_GETDROPPEDSTATE:
            return combo->IsDroppedDown() ? TRUE : FALSE;
        // Unlike the list operations, this does notify: CBN_DROPDOWN goes out before the list
        // shows, and the closing notifications follow later from the event loop.
        case CB_SHOWDROPDOWN:
            if (wParam)
                combo->showPopup();
            else
                combo->hidePopup();
            return TRUE;
        case WM_SETTEXT:
            // Has no effect on a combo box that is not editable, yet the answer is TRUE all the
            // same.
            combo->SetText(FromText(TextArg(lParam)));
            return TRUE;
        case WM_GETTEXT:
            return ReturnText(lParam, combo->currentText());
        default:
            return 0;
    }
}

// The selection lives in the window record because QSlider has none; it is stored unchecked
// against the range.
LRESULT TrackbarProc(HWND window, QSlider* slider, UINT message, LPARAM lParam) {
    const int value = int(lParam);
    switch (message) {
        case TBM_GETPOS:
            return slider->value();
        case TBM_SETPOS:
            // Qt clamps the value to the current range, so set the range first: with a maximum of
            // 100, a position of 150 becomes 100 and stays there when the maximum is raised later.
            slider->setValue(value);
            return 0;
        case TBM_GETRANGEMIN:
            return slider->minimum();
        case TBM_GETRANGEMAX:
            return slider->maximum();
        case TBM_SETRANGEMIN:
            slider->setMinimum(value);
            return 0;
        case TBM_SETRANGEMAX:
            slider->setMaximum(value);
            return 0;
        case TBM_SETSELSTART:
            window->selectionStart = value;
            return 0;
        case TBM_SETSELEND:
            window->selectionEnd = value;
            return 0;
        case TBM_GETSELSTART:
            return window->selectionStart;
        case TBM_GETSELEND:
            return window->selectionEnd;
        default:
            return 0;
    }
}

}  // namespace

// A dead handle, or one whose widget is gone, answers 0. Past that check, the static casts rely on
// each window's kind matching the class of its widget; a mismatch would be undefined behaviour.
LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window) || !window->widget) return 0;
    QWidget* widget = window->widget;
    switch (window->kind) {
        case WindowKind::Dialog:
            return DialogProc(window, widget, message, wParam, lParam);
        case WindowKind::CheckBox:
        case WindowKind::PushButton:
            return ButtonProc(static_cast<QAbstractButton*>(widget), message, wParam, lParam);
        case WindowKind::GroupBox:
            if (message == WM_SETTEXT) {
                static_cast<QGroupBox*>(widget)->setTitle(FromText(TextArg(lParam)));
                return TRUE;
            }
            if (message == WM_GETTEXT)
                return ReturnText(lParam, static_cast<QGroupBox*>(widget)->title());
            return 0;
        case WindowKind::StaticText: {
            auto* label = static_cast<QLabel*>(widget);
            if (message == WM_SETTEXT) {
                // Static text is written and read through this helper and StaticText, not through
                // the label directly, and the window's style goes along with it.
                SetStaticText(label, window->style, FromText(TextArg(lParam)));
                return TRUE;
            }
            if (message == WM_GETTEXT) return ReturnText(lParam, StaticText(label));
            return 0;
        }
        case WindowKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            if (message == WM_SETTEXT) {
                edit->setText(FromText(TextArg(lParam)));
                return TRUE;
            }
            if (message == WM_GETTEXT) return ReturnText(lParam, edit->text());
            return 0;
        }
        case WindowKind::ComboBox:
            return ComboProc(static_cast<ComboBoxWidget*>(widget), message, wParam, lParam);
        case WindowKind::Trackbar:
            return TrackbarProc(window, static_cast<QSlider*>(widget), message, lParam);
        case WindowKind::MessageBox:
            // A message box gets no IDCANCEL command; its widget is closed directly.
            if (message == WM_CLOSE) widget->close();
            return 0;
        case WindowKind::StaticIcon:
            return 0;
    }
    return 0;
}

}  // namespace kelvane::winfw
