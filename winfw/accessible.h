// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: what assistive technology is told of the controls
// whose Qt interfaces say the wrong thing. Qt 6.4 names an editable combo
// box by its text on Linux, whatever its accessible name says, so a limit
// box read "55" once a refresh had put the limit in; and a read-only line
// edit is reported both "editable" and "read only". Installed once the
// application object exists (Qt's own factory, made with it, is asked
// after the ones installed later).

#include <QLineEdit>

namespace kelvane::winfw {

// Puts this library's interfaces ahead of Qt's; once is enough.
void InstallAccessibleInterfaces();

// A field the program writes and the user only reads: reachable by Tab
// where the template makes it a tab stop, and told to assistive technology
// as read-only text, named by its label.
class ReadOnlyField : public QLineEdit {
public:
    ReadOnlyField(const QString& text, QWidget* parent);
};

}  // namespace kelvane::winfw
