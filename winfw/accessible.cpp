// SPDX-License-Identifier: MIT
#include "winfw/accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "winfw/combo_box.h"

namespace kelvane::winfw {
namespace {

// A combo box named by its name, its text being its value; the list and
// the field are its children, and its actions open and close the list.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {
        // Qt then counts a combo box as the controller of whatever object is connected to this
        // signal, and reports that relation.
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return widget()->accessibleName();
            case QAccessible::Value:
                // In an editable box the value is what the field holds now, even typed text that
                // matches no item in the list.
                return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Read from the view on each call, not stored, so it stays right however the list was
        // opened or closed. doAction relies on it to choose between opening and closing.
        state.expanded = Combo()->view() && Combo()->view()->isVisible();
        state.editable = Combo()->isEditable();
        return state;
    }

    // The list is child 0 and the field child 1. This count, child and indexOfChild must keep the
    // same numbering: a box that isn't editable has one child, and child(1) gives null.
    int childCount() const override { return Combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && Combo()->view()) {
            return QAccessible::queryAccessibleInterface(Combo()->view());
        }
        if (index == 1 && Combo()->isEditable()) {
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Compares the widgets behind the interfaces, not the interface pointers, so another
        // interface object for the same widget still matches.
        if (child->object() == Combo()->view()) return 0;
        if (Combo()->isEditable() && child->object() == Combo()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::showMenuAction(),
                QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& action) override {
        if (action != QAccessibleActionInterface::showMenuAction() &&
            action != QAccessibleActionInterface::pressAction()) {
            return;
        }
        // Both action names toggle: a press while the list is showing hides it, and the next one
        // shows it again.
        if (state().expanded) {
            Combo()->hidePopup();
        } else {
            Combo()->showPopup();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast needs no check because the constructor accepts nothing but a QComboBox.
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// Read-only text: its value is the field's text, and nothing in it says
// it can be edited (no editable-text interface, no "editable" state).
class ReadOnlyFieldAccessible : public QAccessibleWidget {
public:
    explicit ReadOnlyFieldAccessible(ReadOnlyField* field)
        : QAccessibleWidget(field, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return widget()->accessibleName();
            case QAccessible::Value:
                // Padding around the text is left out of what is reported: " 55 " is read as "55",
                // while the field keeps its spaces.
                return Field()->text().trimmed();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }

private:
    QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
};

// The class name goes unused because the casts test the object itself, so subclasses match too.
// Null passes the object on to the other factories; a returned interface belongs to Qt, which
// deletes it.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Asked for every object's class; only this library's are answered.
    if (auto* combo = dynamic_cast<ComboBoxWidget*>(object)) return new ComboBoxAccessible(combo);
    if (auto* field = dynamic_cast<ReadOnlyField*>(object)) {
        return new ReadOnlyFieldAccessible(field);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    // The static's initialiser runs on the first call only, so callers may repeat the call freely.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

ReadOnlyField::ReadOnlyField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    // The first field built installs the factory if nothing has done so yet.
    InstallAccessibleInterfaces();
    setReadOnly(true);
}

}  // namespace kelvane::winfw
