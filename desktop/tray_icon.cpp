// SPDX-License-Identifier: MIT
#include "desktop/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

namespace kelvane::desktop {
namespace {

// The warning colour, and the calm one; white text reads on both at more
// than 4.5:1.
const QColor kWarning(0xB0, 0x00, 0x20);
const QColor kCalm(0x20, 0x3A, 0x60);

// The text as big as the icon holds it.
QIcon NumberIcon(const QString& text, bool warning) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(warning ? kWarning : kCalm);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(size);
        // Narrowed until the text fits the square.
        for (int px = size; px > 4; --px) {
            font.setPixelSize(px);
            if (QFontMetrics(font).horizontalAdvance(text) <= size - size / 8) break;
        }
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Qt asks the session bus for a StatusNotifierItem watcher as the icon is
// made; with no bus known, the bus library would launch one (dbus-launch,
// which opens the display of its own accord). A program with no bus gets
// none started for it: the X11 tray needs none.
void NoBusLaunched() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-has-no-session-bus");
}

}  // namespace

struct TrayIcon::Impl {
    Actions actions;
    // The application owns the icon, and its menu: they go with it.
    QPointer<QSystemTrayIcon> icon;
    QPointer<QMenu> menu;
    QAction* showOrHide = nullptr;
    QAction* alarm = nullptr;

    void Make() {
        NoBusLaunched();
        icon = new QSystemTrayIcon(qApp);
        icon->setObjectName(QStringLiteral("kelvaneTray"));
        menu = new QMenu;
        QObject::connect(icon, &QObject::destroyed, menu, &QObject::deleteLater);
        showOrHide = menu->addAction(QStringLiteral("Hide window"));
        alarm = menu->addAction(QStringLiteral("Alarm"));
        alarm->setCheckable(true);
        menu->addSeparator();
        QAction* quit = menu->addAction(QStringLiteral("Quit"));
        // Queued: the window may end while the menu is still up.
        QObject::connect(
            showOrHide, &QAction::triggered, icon, [this] { Call(actions.showOrHide); },
            Qt::QueuedConnection);
        QObject::connect(
            alarm, &QAction::triggered, icon, [this] { Call(actions.switchAlarm); },
            Qt::QueuedConnection);
        QObject::connect(
            quit, &QAction::triggered, icon, [this] { Call(actions.quit); }, Qt::QueuedConnection);
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger) Call(actions.showOrHide);
                         });
        icon->setContextMenu(menu);
    }
    static void Call(const std::function<void()>& action) {
        if (action) action();
    }
};

TrayIcon::TrayIcon(Actions actions) : impl_(std::make_unique<Impl>()) {
    impl_->actions = std::move(actions);
}

TrayIcon::~TrayIcon() { delete impl_->icon.data(); }

void TrayIcon::Show(const TrayView& view) {
    if (!QApplication::instance()) return;
    if (!impl_->icon) impl_->Make();
    QSystemTrayIcon& icon = *impl_->icon;
    icon.setIcon(NumberIcon(QString::fromStdString(view.iconText), view.warning));
    icon.setToolTip(QString::fromStdString(view.tooltip));
    impl_->showOrHide->setText(view.windowShown ? QStringLiteral("Hide window")
                                                : QStringLiteral("Show window"));
    impl_->alarm->setChecked(view.alarm);
    // Only where the desktop has a tray; asked again each time, so a tray
    // that starts later gets the icon.
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon.show();
}

QSystemTrayIcon* TrayIcon::QtIcon() const { return impl_->icon.data(); }

}  // namespace kelvane::desktop
