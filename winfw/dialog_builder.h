// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: a dialog template made into widgets.

#include <QString>
#include <memory>

#include "winfw/window_handle.h"

class QLabel;

namespace kelvane::winfw {

// The dialog's top-level widget with all its controls, sized from the
// template's dialog units; hidden, not yet registered. `owner` becomes
// the Qt parent of an owned dialog.
std::unique_ptr<WindowHandle> BuildDialogWindow(const DialogResource& resource, QWidget* owner);

// A static keeps the text it was given and shows it by its style's prefix rule.
void SetStaticText(QLabel* label, DWORD style, const QString& text);
QString StaticText(const QLabel* label);

}  // namespace kelvane::winfw
