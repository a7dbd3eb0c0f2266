// SPDX-License-Identifier: MIT
#include "winfw/dialog.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "winfw/dialog_builder.h"
#include "winfw/main_window.h"
#include "winfw/placement.h"
#include "winfw/qt_bridge.h"
#include "winfw/window_handle.h"

namespace fw = kelvane::winfw;

namespace {

// The window a new dialog belongs to: its parent, else the main window.
CWnd* OwnerFor(CWnd* parent, const CWnd* self) {
    if (parent && fw::IsWindow(parent->m_hWnd)) return parent;
    CWnd* main = fw::MainWindow();
    // The main window pointer may be stale; only a live window counts.
    if (main && main != self && fw::LiveWindowOf(main)) return main;
    return nullptr;
}

// The first tab stop the user sets: a read-only field in the Tab order is
// there to be read, not to start on.
void FocusFirstTabStop(HWND dialog) {
    for (auto& child : dialog->children) {
        QWidget* widget = child->widget;
        const bool readOnly = child->kind == fw::WindowKind::Edit && (child->style & ES_READONLY);
        if ((child->style & WS_TABSTOP) && (child->style & WS_VISIBLE) && widget &&
            widget->isEnabled() && !readOnly) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void Place(HWND dialog, HWND owner) {
    QWidget* widget = dialog->widget;
    const fw::DialogTemplate& dialogTemplate = *dialog->resource->dialog;
    const DWORD style = dialogTemplate.style;
    QWidget* ownerWidget = fw::IsWindow(owner) && owner->widget ? owner->widget->window() : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect();

    const bool atOrigin = dialogTemplate.x == 0 && dialogTemplate.y == 0;
    const bool placedByStyle = style & (DS_ABSALIGN | DS_CENTER | DS_CENTERMOUSE);
    // OnInitDialog may have put the window where it wants it.
    if (widget->testAttribute(Qt::WA_Moved)) return;
    // A box the program opens over its window opens beside it instead, so
    // that what the window shows stays in view.
    if (atOrigin && !placedByStyle && ownerWidget && ownerWidget->isVisible() &&
        !ownerWidget->isMinimized()) {
        fw::PlaceWindowBeside(*widget, *ownerWidget);
        return;
    }
    if ((style & DS_CENTER) || (atOrigin && !placedByStyle)) {
        QRect area = desk;
        if (!(style & DS_CENTER) && ownerWidget && ownerWidget->isVisible() &&
            ownerWidget->isEnabled() && !ownerWidget->isMinimized()) {
            area = ownerWidget->frameGeometry();
        }
        QRect frame(QPoint(), widget->frameGeometry().size());
        frame.moveCenter(area.center());
        if (!desk.isEmpty()) {
            // Keep the title bar reachable.
            frame.moveLeft(std::clamp(frame.left(), desk.left(),
                                      std::max(desk.left(), desk.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), desk.top(),
                                     std::max(desk.top(), desk.bottom() - frame.height())));
        }
        widget->move(frame.topLeft());
    }
    // Other placements keep Qt's choice; the program's templates are centred.
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() { DestroyWindow(); }

namespace {

// Builds the window and binds `dialog` to it; null when the template is missing.
HWND BuildFor(CDialog& dialog, UINT templateId, CWnd* owner) {
    const fw::DialogResource* resource = fw::FindDialog(templateId);
    if (!resource || !resource->dialog) return nullptr;
    HWND ownerWindow = owner ? owner->m_hWnd : nullptr;
    QWidget* ownerWidget =
        fw::IsWindow(ownerWindow) && ownerWindow->widget ? ownerWindow->widget->window() : nullptr;
    auto root = fw::BuildDialogWindow(*resource, ownerWidget);
    root->owner = ownerWidget ? fw::WindowOf(ownerWidget) : nullptr;
    HWND window = fw::AdoptTopLevel(std::move(root));
    dialog.Attach(window);
    return window;
}

// Initialises, focuses, places and shows; false when the window went
// during initialisation.
bool InitAndShow(HWND window, HWND owner) {
    using fw::lcWindows;
    const LRESULT focusFirst = fw::Send(window, WM_INITDIALOG);
    if (!fw::IsWindow(window)) return false;
    if (focusFirst) FocusFirstTabStop(window);
    if (window->ended) return true;
    Place(window, owner);
    // The main window names the desktop entry's icon, as task bars expect.
    if (CWnd* main = fw::MainWindow(); main && main->m_hWnd == window) {
        window->widget->setWindowIconText(QGuiApplication::desktopFileName());
    }
    window->widget->show();
    window->widget->activateWindow();
    qCDebug(lcWindows) << "shown" << window->widget->windowTitle().trimmed();
    return true;
}

}  // namespace

std::intptr_t CDialog::DoModal() {
    CWnd* owner = OwnerFor(parent_, this);
    HWND window = BuildFor(*this, templateId_, owner);
    if (!window) return -1;
    // Modal to its owner only: other windows (the simulator's panel) stay usable.
    window->widget->setWindowModality(Qt::WindowModal);
    QEventLoop loop;
    window->modalLoop = &loop;
    fw::PushModal(window);
    if (InitAndShow(window, owner ? owner->m_hWnd : nullptr) && !window->ended) {
        loop.exec(QEventLoop::DialogExec);
    }
    // Destroyed from outside meanwhile: there is no result to give.
    if (!fw::IsWindow(window)) return -1;
    window->modalLoop = nullptr;
    fw::PopModal(window);
    const std::intptr_t result = window->ended ? window->result : -1;
    // Its loop has returned, so none of its handlers is still running.
    fw::DestroyTopLevel(window, false);
    return result;
}

BOOL CDialog::Create() {
    if (fw::IsWindow(m_hWnd)) return FALSE;
    CWnd* owner = OwnerFor(parent_, this);
    HWND window = BuildFor(*this, templateId_, owner);
    if (!window) return FALSE;
    return InitAndShow(window, owner ? owner->m_hWnd : nullptr) ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) {
    HWND window = m_hWnd;
    if (!fw::IsWindow(window)) return;
    window->ended = true;
    window->result = result;
    if (window->widget) window->widget->hide();
    if (window->modalLoop) window->modalLoop->exit();
}

void CDialog::DestroyWindow() {
    if (fw::IsWindow(m_hWnd)) fw::DestroyTopLevel(m_hWnd);
    m_hWnd = nullptr;
}

BOOL CDialog::OnInitDialog() {
    HWND window = m_hWnd;
    // The template's list contents, then the members into the controls.
    if (fw::IsWindow(window) && window->resource) {
        fw::ForEachInitRecord(window->resource->initData, [&](const fw::InitRecord& record) {
            if (record.message != DLGINIT_CB_ADDSTRING) return;
            HWND control = fw::FindChild(window, record.controlId);
            if (!control) return;
            // The data is the item's text, possibly with its terminating zero.
            std::string text(reinterpret_cast<const char*>(record.data.data()), record.data.size());
            if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
            fw::Send(control, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        });
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

const kelvane::winfw::MessageMap* CDialog::GetMessageMap() const { return GetThisMessageMap(); }

const kelvane::winfw::MessageMap* CDialog::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {
        fw::MapCommand<&CDialog::OnOK>(BN_CLICKED, IDOK),
        fw::MapCommand<&CDialog::OnCancel>(BN_CLICKED, IDCANCEL),
    };
    static const MessageMap map{nullptr, entries};
    return &map;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog's own first: initialisation, then the generic dialog default.
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::DefWindowProc(message, wParam, lParam);
}
