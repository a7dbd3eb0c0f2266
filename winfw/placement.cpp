// SPDX-License-Identifier: MIT
#include "winfw/placement.h"

#include <algorithm>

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

QRect PlaceBoxBeside(const QRect& area, const QRect& anchor, QSize box,
                     std::span<const QRect> others) {
    const auto place = [&](Side side) {
        // Preferred and minimum width are the same, so the box is never narrowed.
        return PlaceBeside(
            area, anchor, box.width(), box.width(), [&](int) { return box.height(); }, side);
    };
    const QRect candidates[] = {place(Side::kRight), place(Side::kLeft)};
    const auto clear = [&](const QRect& at) {
        return std::none_of(others.begin(), others.end(),
                            [&](const QRect& other) { return other.intersects(at); });
    };
    for (const QRect& at : candidates) {
        if (!at.intersects(anchor) && clear(at)) return at;
    }
    // Neither place is clear, so the right-first one stands, even over another window.
    return candidates[0];
}

}  // namespace kelvane::winfw
