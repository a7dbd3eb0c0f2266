// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: the top-level widget of a dialog. It turns Qt's events
// into the dialog's messages: painting, the window manager's close, the
// dialog keys (Enter, Escape, F1) and the system menu.

#include <QWidget>

namespace kelvane::winfw {

class DialogWidget : public QWidget {
public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags);

    // Dialog keys pressed in `control` reach the dialog first.
    void WatchKeys(QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool DialogKey(QObject* receiver, const QKeyEvent& key);
};

}  // namespace kelvane::winfw
