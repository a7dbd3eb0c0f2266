// SPDX-License-Identifier: MIT
// A dialog template made into widgets: the window from the template's
// style, its size from dialog units of the template's font, and every
// control a direct child of the window in template order, so later ones
// lie above earlier ones and tab order is template order.

#include "winfw/dialog_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstring>
#include <utility>
#include <vector>

#include "winfw/accessible.h"
#include "winfw/combo_box.h"
#include "winfw/dialog_widget.h"
#include "winfw/icon.h"
#include "winfw/paint.h"
#include "winfw/trackbar.h"

namespace kelvane::winfw {
namespace {

constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD kStaticCenter = 0x01;
constexpr DWORD kStaticRight = 0x02;
constexpr DWORD kComboTypeMask = 0x03;
constexpr DWORD kComboDropDownList = 0x03;  // no field to type in
constexpr const char* kTextProperty = "kelvaneWindowText";

bool IsClass(const DialogItem& item, const char* name) {
    return item.windowClass && std::strcmp(item.windowClass, name) == 0;
}

QFont TemplateFont(const DialogTemplate& dialog) {
    QFont font = QApplication::font();
    const char* face = dialog.fontFace;
    if (face && std::strcmp(face, "Fixedsys") == 0) {
        font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    } else if (face && std::strcmp(face, "MS Sans Serif") == 0) {
        font.setStyleHint(QFont::SansSerif);
    } else if (face && *face) {
        font.setFamily(QString::fromUtf8(face));
    }
    if (dialog.pointSize > 0) font.setPointSize(dialog.pointSize);
    font.setWeight(dialog.weight > 0 ? QFont::Weight(std::clamp(dialog.weight, 1, 1000))
                                     : QFont::Normal);
    font.setItalic(dialog.italic);
    return font;
}

// Rounded a * b / c, as the window system scales dialog units.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

struct DialogUnits {
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const int alphabet = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX = std::max(1, (alphabet + 26) / 52);
        baseY = std::max(1, metrics.height());
    }
    int X(int units) const { return MulDiv(units, baseX, 4); }
    int Y(int units) const { return MulDiv(units, baseY, 8); }
    QRect Rect(const DialogItem& item) const {
        return QRect(X(item.x), Y(item.y), X(item.cx), Y(item.cy));
    }
    int baseX;
    int baseY;
};

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialog, bool owned) {
    // Owned dialogs stay out of the task bar unless the template asks for an entry.
    Qt::WindowFlags flags = owned && !(dialog.exStyle & WS_EX_APPWINDOW) ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (dialog.style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (dialog.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (dialog.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (dialog.style & DS_SYSMODAL) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// The kind of control a template item makes.
WindowKind KindOf(const DialogItem& item) {
    if (IsClass(item, WC_BUTTON)) {
        switch (item.style & BS_TYPEMASK) {
            case BS_AUTOCHECKBOX:
                return WindowKind::CheckBox;
            case BS_GROUPBOX:
                return WindowKind::GroupBox;
            default:
                return WindowKind::PushButton;
        }
    }
    if (IsClass(item, WC_STATIC)) {
        return (item.style & kStaticTypeMask) == SS_ICON ? WindowKind::StaticIcon
                                                         : WindowKind::StaticText;
    }
    if (IsClass(item, WC_EDIT)) return WindowKind::Edit;
    if (IsClass(item, WC_COMBOBOX)) return WindowKind::ComboBox;
    if (IsClass(item, TRACKBAR_CLASS)) return WindowKind::Trackbar;
    return WindowKind::StaticText;  // an unknown class shows at least its text
}

// Tab stops take Tab and clicks, other controls clicks only, and text,
// frames and icons neither. A read-only field takes a click, so that its
// text can be selected and copied; an indicator takes nothing.
Qt::FocusPolicy FocusPolicyFor(const DialogItem& item, WindowKind kind) {
    if (kind == WindowKind::Trackbar && (item.style & TBS_READONLY)) return Qt::NoFocus;
    if (item.style & WS_TABSTOP) return Qt::StrongFocus;
    switch (kind) {
        case WindowKind::Edit:
            return (item.style & ES_READONLY) ? Qt::ClickFocus : Qt::NoFocus;
        case WindowKind::StaticText:
        case WindowKind::StaticIcon:
        case WindowKind::GroupBox:
            return Qt::NoFocus;
        default:
            return Qt::ClickFocus;
    }
}

QWidget* MakeControl(const DialogItem& item, WindowKind kind, QWidget* dialog,
                     const DialogUnits& units) {
    const QString text = FromText(item.text);
    QRect rect = units.Rect(item);
    QWidget* widget = nullptr;
    switch (kind) {
        case WindowKind::CheckBox:
            widget = new QCheckBox(text, dialog);
            break;
        case WindowKind::PushButton: {
            auto* button = new QPushButton(text, dialog);
            // A focused button takes Enter as its own click.
            button->setAutoDefault(true);
            button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            widget = button;
            break;
        }
        case WindowKind::GroupBox:
            // Only a frame with a title; the controls inside stay the dialog's.
            widget = new QGroupBox(text, dialog);
            break;
        case WindowKind::StaticText: {
            auto* label = new QLabel(dialog);
            label->setTextFormat(Qt::PlainText);
            const DWORD type = item.style & kStaticTypeMask;
            Qt::Alignment align = Qt::AlignLeft;
            if (type == kStaticCenter) align = Qt::AlignHCenter;
            if (type == kStaticRight) align = Qt::AlignRight;
            label->setAlignment(align | Qt::AlignTop);
            label->setWordWrap(type <= kStaticRight);
            SetStaticText(label, item.style, text);
            widget = label;
            break;
        }
        case WindowKind::StaticIcon: {
            auto* label = new QLabel(dialog);
            const int size = GetSystemMetrics(SM_CXICON);
            if (HICON icon = LoadIcon(UINT(item.textOrdinal))) label->setPixmap(icon->Pixmap(size));
            rect.setSize(QSize(size, size));  // an icon static takes the icon's size
            widget = label;
            break;
        }
        case WindowKind::Edit: {
            // Read-only is drawn as any field, at full contrast; disabled is greyed.
            if (item.style & ES_READONLY) {
                widget = new ReadOnlyField(text, dialog);
            } else {
                auto* edit = new QLineEdit(text, dialog);
                edit->setReadOnly(item.style & WS_DISABLED);
                widget = edit;
            }
            break;
        }
        case WindowKind::ComboBox: {
            const bool editable = (item.style & kComboTypeMask) != kComboDropDownList;
            auto* combo = new ComboBoxWidget(dialog, editable, item.style & CBS_SORT);
            // The template's height is that of the open list; the field has its own.
            rect.setHeight(combo->sizeHint().height());
            widget = combo;
            break;
        }
        case WindowKind::Trackbar: {
            auto* slider = item.style & TBS_READONLY ? new IndicatorSlider(dialog)
                                                     : new QSlider(Qt::Horizontal, dialog);
            slider->setRange(0, 100);
            slider->setPageStep(20);
            if (item.style & TBS_NOTICKS) {
                slider->setTickPosition(QSlider::NoTicks);
            } else if (item.style & TBS_AUTOTICKS) {
                slider->setTickPosition((item.style & TBS_BOTH) ? QSlider::TicksBothSides
                                                                : QSlider::TicksBelow);
            }
            widget = slider;
            break;
        }
        case WindowKind::Dialog:
        case WindowKind::MessageBox:
            return nullptr;
    }
    widget->setGeometry(rect);

    widget->setFocusPolicy(FocusPolicyFor(item, kind));
    if (item.style & WS_DISABLED) widget->setEnabled(false);
    if (!(item.style & WS_VISIBLE)) widget->setVisible(false);
    return widget;
}

bool TakesLabel(WindowKind kind) {
    return kind == WindowKind::Edit || kind == WindowKind::ComboBox || kind == WindowKind::Trackbar;
}

// The text as a reader hears it: without the access key's '&' and without
// the padding around it.
QString OwnName(const DialogItem& item, WindowKind kind) {
    const QString own = FromText(item.text);
    if (kind == WindowKind::StaticText && (item.style & SS_NOPREFIX)) return own.trimmed();
    return StripMnemonic(own).trimmed();
}

// A field is named by the static text standing nearest to its left on its
// row, as a reader of the window would name it. Measured on the widgets,
// so a combo box counts with its field, not its list. That label is also
// the field's buddy: assistive technology reports the field as labelled by
// it, and the label's access key moves the focus to the field. The rule is
// where the label stands, not the window system's "the next control in the
// template", because a template's order is its tab and stacking order and
// a label may well come after its field there. A label names one field at
// most: the first that finds it.
void NameFieldsByLabels(WindowHandle& dialog) {
    for (auto& field : dialog.children) {
        if (!TakesLabel(field->kind) || !field->widget) continue;
        const QRect at = field->widget->geometry();
        WindowHandle* best = nullptr;
        for (auto& label : dialog.children) {
            if (label->kind != WindowKind::StaticText || !label->widget) continue;
            const QRect r = label->widget->geometry();
            const bool sameRow =
                r.top() < at.top() + at.height() && at.top() < r.top() + r.height();
            const bool leftOf = r.left() + r.width() <= at.left();
            if (!sameRow || !leftOf || label->widget->accessibleName().isEmpty()) continue;
            const QWidget* was = best ? best->widget.data() : nullptr;
            if (!was || r.left() + r.width() > was->x() + was->width()) best = label.get();
        }
        if (!best) continue;
        auto* label = static_cast<QLabel*>(best->widget.data());
        field->widget->setAccessibleName(label->accessibleName());
        if (!label->buddy()) {
            label->setBuddy(field->widget);
            // With a buddy the label shows its access key and answers it.
            SetStaticText(label, best->style, StaticText(label));
        }
    }
}

}  // namespace

void SetStaticText(QLabel* label, DWORD style, const QString& text) {
    label->setProperty(kTextProperty, text);
    if (label->buddy()) {
        // Qt reads '&' as the access key of a label with a buddy.
        label->setText((style & SS_NOPREFIX) ? QString(text).replace(u'&', QStringLiteral("&&"))
                                             : text);
    } else {
        label->setText((style & SS_NOPREFIX) ? text : StripMnemonic(text));
    }
}

QString StaticText(const QLabel* label) { return label->property(kTextProperty).toString(); }

std::unique_ptr<WindowHandle> BuildDialogWindow(const DialogResource& resource, QWidget* owner) {
    const DialogTemplate& dialog = *resource.dialog;
    auto* widget = new DialogWidget(owner, WindowFlagsFor(dialog, owner != nullptr));
    const QFont font = TemplateFont(dialog);
    widget->setFont(font);
    const DialogUnits units(font);
    const QSize client(units.X(dialog.cx), units.Y(dialog.cy));
    if (dialog.style & WS_THICKFRAME) {
        widget->resize(client);
    } else {
        widget->setFixedSize(client);
    }
    widget->setWindowTitle(FromText(dialog.caption));
    widget->setAccessibleName(FromText(dialog.caption).trimmed());

    auto root = std::make_unique<WindowHandle>();
    root->kind = WindowKind::Dialog;
    root->widget = widget;
    root->style = dialog.style;
    root->resource = &resource;

    QWidget* previousStop = nullptr;
    std::vector<std::pair<QWidget*, QString>> givenNames;
    for (const DialogItem& item : dialog.items) {
        const WindowKind kind = KindOf(item);
        QWidget* control = MakeControl(item, kind, widget, units);
        if (!control) continue;
        control->setAccessibleName(OwnName(item, kind));
        if (item.accessibleName) givenNames.emplace_back(control, FromText(item.accessibleName));
        widget->WatchKeys(control);
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
            widget->WatchKeys(combo->lineEdit());
        }
        if (control->focusPolicy() & Qt::TabFocus) {
            if (previousStop) QWidget::setTabOrder(previousStop, control);
            previousStop = control;
        }
        auto child = std::make_unique<WindowHandle>();
        child->kind = kind;
        child->widget = control;
        child->id = item.id;
        child->style = item.style;
        child->parent = root.get();
        if (kind == WindowKind::CheckBox || kind == WindowKind::PushButton) {
            // Qt toggles a check box before `clicked`, as the program expects.
            QObject::connect(static_cast<QAbstractButton*>(control), &QAbstractButton::clicked,
                             control, [control] { NotifyParent(control, BN_CLICKED); });
        }
        root->children.push_back(std::move(child));
    }
    NameFieldsByLabels(*root);
    // A name the template gives wins over the one a label gives; the label
    // stays the field's buddy.
    for (auto& [control, name] : givenNames) control->setAccessibleName(name);
    return root;
}

}  // namespace kelvane::winfw
