// SPDX-License-Identifier: MIT
// The yardstick for start-to-window: a bare Qt dialog, shown as soon as the
// application exists, until SIGTERM.

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("bare Qt window"));
    dialog.show();
    return application.exec();
}
