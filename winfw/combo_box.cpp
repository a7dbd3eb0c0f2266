// SPDX-License-Identifier: MIT
#include "winfw/combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include "winfw/accessible.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {

// Marks changes made on the program's behalf, which tell nobody.
class ComboBoxWidget::Quiet {
public:
    explicit Quiet(ComboBoxWidget& combo) : combo_(combo), was_(combo.quiet_) {
        combo.quiet_ = true;
    }
    ~Quiet() { combo_.quiet_ = was_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    ComboBoxWidget& combo_;
    bool was_;
};

ComboBoxWidget::ComboBoxWidget(QWidget* parent, bool editable, bool sorted)
    : QComboBox(parent), sorted_(sorted) {
    InstallAccessibleInterfaces();
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    if (editable) {
        // No inline completion: the field shows what the user typed, no more.
        setCompleter(nullptr);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Notify(CBN_EDITCHANGE); });
    }
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!quiet_) Notify(CBN_SELCHANGE);
    });
    // Only a choice from the list is accepted; Qt also "activates" an item
    // whose text was typed into the field, which must not count.
    connect(this, &QComboBox::activated, this, [this] {
        if (!open_ && !closing_) return;
        chosen_ = true;
        Notify(CBN_SELENDOK);
    });
}

int ComboBoxWidget::AddString(const QString& text) {
    Quiet quiet(*this);
    int index = count();
    if (sorted_) {
        // Case-insensitive order; an equal item goes after those already there.
        index = 0;
        while (index < count() &&
               QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    const bool hadSelection = currentIndex() >= 0;
    const QString field = currentText();
    insertItem(index, text);
    // Qt selects the first item put into an empty list; the program's lists don't.
    if (!hadSelection && currentIndex() >= 0) {
        setCurrentIndex(-1);
        if (isEditable()) setEditText(field);
    }
    return index;
}

int ComboBoxWidget::SelectString(int startAfter, const QString& text) {
    const int n = count();
    if (text.isEmpty() || n == 0) return -1;
    const int start = (startAfter < 0 || startAfter >= n) ? -1 : startAfter;
    for (int k = 1; k <= n; ++k) {
        const int index = (start + k) % n;
        if (itemText(index).startsWith(text, Qt::CaseInsensitive)) return SetCurSel(index);
    }
    return -1;
}

int ComboBoxWidget::SetCurSel(int index) {
    Quiet quiet(*this);
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        if (isEditable()) setEditText(QString());
        return -1;
    }
    setCurrentIndex(index);
    // Also when it was selected already: the field shows the item again.
    if (isEditable()) setEditText(itemText(index));
    return index;
}

void ComboBoxWidget::SetText(const QString& text) {
    Quiet quiet(*this);
    if (isEditable()) setEditText(text);
}

void ComboBoxWidget::showPopup() {
    if (open_) return;
    // The program may fill the list on this, so it comes first.
    if (closing_) FinishClose();  // an earlier close is told first
    Notify(CBN_DROPDOWN);
    QComboBox::showPopup();
    QWidget* list = view() ? view()->window() : nullptr;
    if (list && !watchingList_) {
        list->installEventFilter(this);
        watchingList_ = true;
    }
    open_ = true;
    // An empty list does not open; it still closes as far as the program knows.
    if (!list || !list->isVisible()) ListClosed();
}

void ComboBoxWidget::hidePopup() {
    QComboBox::hidePopup();
    if (open_) ListClosed();
}

bool ComboBoxWidget::eventFilter(QObject* watched, QEvent* event) {
    // The list can also go away without hidePopup (the window losing focus).
    if (event->type() == QEvent::Hide && open_ && view() && watched == view()->window()) {
        ListClosed();
    }
    return QComboBox::eventFilter(watched, event);
}

void ComboBoxWidget::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the list is no loss of focus to the program.
    if (event->reason() != Qt::PopupFocusReason) Notify(CBN_KILLFOCUS);
}

void ComboBoxWidget::ListClosed() {
    open_ = false;
    closing_ = true;
    chosen_ = false;
    // Qt reports the chosen item right after hiding the list; wait for it
    // before telling whether the list closed with or without a choice.
    QMetaObject::invokeMethod(
        this, [this] { FinishClose(); }, Qt::QueuedConnection);
}

void ComboBoxWidget::FinishClose() {
    if (!closing_) return;
    closing_ = false;
    if (!chosen_) Notify(CBN_SELENDCANCEL);
    Notify(CBN_CLOSEUP);
}

void ComboBoxWidget::Notify(unsigned code) { NotifyParent(this, code); }

}  // namespace kelvane::winfw
