// SPDX-License-Identifier: MIT
#pragma once
// Small helpers for tests that drive real widgets.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QMessageBox;
class QPushButton;
class QWidget;

namespace kelvane::testing {

// With the list dropped down, chooses the item with this text as a user
// would (keyboard), which accepts the choice.
void ChoosePopupItem(QComboBox& combo, const QString& text);

// Watches for a visible top-level window with this title; the first time
// one shows, runs `action` on it (from inside whatever loop is running).
void CloseWhenShown(const QString& title, std::function<void(QWidget*)> action);
bool WasShown();
void StopWatching();

// A click on the check box's box, delivered the way the window system
// delivers one, so that a window blocked by a modal box does not get it
// (an event sent straight to the widget would). A wide check box takes
// clicks on its box and label only, hence the box.
void ClickThroughWindowSystem(QCheckBox& box);

// Replaces the spin box's text by typing, then Enter.
void TypeInto(QAbstractSpinBox& spin, const QString& text);

// The message box on screen, if any.
QMessageBox* VisibleMessageBox();

QPushButton* FindButton(QWidget* window, const QString& text);

// The image of this size in an .ico file.
QImage IcoImage(std::span<const std::uint8_t> ico, QSize size);
// The box around the pixels that are not transparent (or, given a
// background, that differ from it).
QRect OpaqueBounds(const QImage& image);
QRect OpaqueBounds(const QImage& image, const QColor& background);
// What the window paints of its own, without its child controls.
QImage PaintWithoutChildren(QWidget& window);

// WCAG 2: the relative luminance of a colour, and the contrast ratio of
// two (1 to 21).
double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);
// Text on a plain field, as in an image of the field with its frame: the
// field's colour (the commonest inside the frame), the glyphs' (the one
// there that contrasts most with it) and their contrast ratio.
struct Contrast {
    QColor glyph;
    QColor background;
    double ratio = 1;
};
Contrast GlyphContrast(const QImage& field, int frame = 3);

}  // namespace kelvane::testing
