// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: the drop-down combo box. It keeps the list the way the
// program's combo boxes behave (sorted insertion, prefix selection, typed
// text never joining the list) and turns the user's doings into the
// notifications the program's dialog listens to.

#include <QComboBox>

namespace kelvane::winfw {

class ComboBoxWidget : public QComboBox {
public:
    ComboBoxWidget(QWidget* parent, bool editable, bool sorted);

    // The list operations, none of which notifies.
    int AddString(const QString& text);
    int SelectString(int startAfter, const QString& text);  // -1 when none
    int SetCurSel(int index);                               // -1 clears
    void SetText(const QString& text);
    bool IsDroppedDown() const { return open_; }

    void showPopup() override;
    void hidePopup() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Quiet;
    void Notify(unsigned code);
    void ListClosed();
    void FinishClose();

    bool sorted_;
    bool quiet_ = false;    // a change the program made, not the user
    bool open_ = false;     // the list is showing
    bool closing_ = false;  // closed, outcome not yet told
    bool chosen_ = false;   // the user accepted an item while closing
    bool watchingList_ = false;
};

}  // namespace kelvane::winfw
