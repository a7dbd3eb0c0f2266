// SPDX-License-Identifier: MIT
#include "winfw/placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kelvane::winfw {

QRect PlaceBeside(const QRect& area, const QRect& anchor, int preferredWidth, int minimumWidth,
                  const std::function<int(int width)>& heightFor, Side first) {
    // QRect's right() is the last pixel inside, hence the + 1. An anchor at left 100, 200 wide,
    // has right() 299, so rightX is 308; in an area from 0 to 999 that leaves 692 on the right and
    // 92 on the left.
    const int rightX = anchor.right() + 1 + kGapBeside;
    const int rightRoom = area.right() + 1 - rightX;
    const int leftRoom = anchor.left() - kGapBeside - area.left();
    const auto leftX = [&](int width) { return anchor.left() - kGapBeside - width; };

    int x = 0;
    int width = preferredWidth;
    const bool fitsRight = preferredWidth <= rightRoom;
    const bool fitsLeft = preferredWidth <= leftRoom;
    if (fitsRight && (first == Side::kRight || !fitsLeft)) {
        x = rightX;
    } else if (fitsLeft) {
        x = leftX(width);
    } else if (minimumWidth <= std::max(rightRoom, leftRoom)) {
        // With that room, a preferred 800 and a minimum of 400 give a width of 692 at x 308.
        width = std::max(rightRoom, leftRoom);
        x = rightRoom >= leftRoom ? rightX : leftX(width);
    } else {
        width = minimumWidth;
        x = std::max(area.left(), area.right() + 1 - width);
    }

    const int height = heightFor(width);
    // The inner max keeps clamp's upper bound from falling below its lower one; a window taller
    // than the area starts at its top.
    const int y =
        std::clamp(anchor.top(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
    return {x, y, width, height};
}

namespace {

// Below `anchor` where there is room, else above it; empty where neither is.
QRect PlaceUnder(const QRect& area, const QRect& anchor, QSize box, bool above) {
    const int y =
        above ? anchor.top() - kGapBeside - box.height() : anchor.bottom() + 1 + kGapBeside;
    if (y < area.top() || y + box.height() > area.bottom() + 1) return {};
    const int x = std::clamp(anchor.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - box.width()));
    return {QPoint(x, y), box};
}

bool FitsBeside(const QRect& area, const QRect& anchor, const QRect& at) {
    return !at.isEmpty() && area.contains(at) && !at.intersects(anchor);
}

// A box that would open on another window's place opens a title bar's
// height down and to the side of it, so both can be seen and reached.
QRect Cascade(const QRect& area, const QRect& anchor, QRect at, std::span<const QRect> others) {
    constexpr int kStep = 24;
    const auto sitsOnOne = [&](const QRect& place) {
        return std::any_of(others.begin(), others.end(), [&](const QRect& other) {
            return std::abs(other.left() - place.left()) < kStep &&
                   std::abs(other.top() - place.top()) < kStep;
        });
    };
    for (int i = 0; i < 16 && sitsOnOne(at); ++i) {
        QRect next = at.translated(kStep, kStep);
        if (!area.contains(next) || (next.intersects(anchor) && !at.intersects(anchor))) {
            next = at.translated(-kStep, kStep);
        }
        if (!area.contains(next) || (next.intersects(anchor) && !at.intersects(anchor))) {
            next = at.translated(kStep, -kStep);
        }
        if (!area.contains(next)) break;
        at = next;
    }
    return at;
}

}  // namespace

QRect PlaceBoxBeside(const QRect& area, const QRect& anchor, QSize box,
                     std::span<const QRect> others) {
    const auto place = [&](Side side) {
        return PlaceBeside(
            area, anchor, box.width(), box.width(), [&](int) { return box.height(); }, side);
    };
    const auto clear = [&](const QRect& at) {
        return std::none_of(others.begin(), others.end(),
                            [&](const QRect& other) { return other.intersects(at); });
    };
    const QRect sides[] = {place(Side::kRight), place(Side::kLeft)};
    for (const QRect& at : sides) {
        if (FitsBeside(area, anchor, at) && clear(at)) return at;
    }
    for (const QRect& at : sides) {
        if (FitsBeside(area, anchor, at)) return Cascade(area, anchor, at, others);
    }
    // No room on either side (a small screen, a large scale): below the
    // window, else above it, so that its readings stay in view.
    const QRect underOrOver[] = {PlaceUnder(area, anchor, box, false),
                                 PlaceUnder(area, anchor, box, true)};
    for (const QRect& at : underOrOver) {
        if (FitsBeside(area, anchor, at) && clear(at)) return at;
    }
    for (const QRect& at : underOrOver) {
        if (FitsBeside(area, anchor, at)) return Cascade(area, anchor, at, others);
    }
    // Nowhere off the window: at the screen's bottom, over the window's
    // lower part (its readings are at the top), on screen whatever happens.
    const int x = std::clamp(anchor.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - box.width()));
    const int y = std::max(area.top(), area.bottom() + 1 - box.height());
    return Cascade(area, anchor, QRect(QPoint(x, y), box), others);
}

void PlaceWindowBeside(QWidget& window, QWidget& anchor) {
    if (!anchor.isVisible() || anchor.isMinimized() || !anchor.screen()) return;
    const QRect area = anchor.screen()->availableGeometry();
    std::vector<QRect> others;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        // A window-modal box is a sheet to Qt; menus and tips are no windows here.
        const bool aWindow = type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
        if (other != &window && other != &anchor && other->isVisible() && !other->isMinimized() &&
            aWindow) {
            others.push_back(other->frameGeometry());
        }
    }
    // Not framed yet: the window manager frames it as it framed the
    // anchor. Its place is given as the inside's, which the window system
    // takes as it is whether or not it knows the frame yet.
    const QRect anchorFrame = anchor.frameGeometry();
    const QSize frame = anchorFrame.size() - anchor.size();
    const QPoint inset = anchor.geometry().topLeft() - anchorFrame.topLeft();
    const QRect placed = PlaceBoxBeside(area, anchorFrame, window.size() + frame, others);
    window.setGeometry(QRect(placed.topLeft() + inset, window.size()));
}

}  // namespace kelvane::winfw
