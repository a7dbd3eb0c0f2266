/*
 * Settles the panel's width and x first, since the height depends on the width, then fits y to the
 * screen.
 */
#include "sim/panel/panel_placement.h"

#include <algorithm>

namespace kelvane::sim::panel {

QRect PlacePanel(const QRect& area, const QRect& monitor, int preferredWidth, int minimumWidth,
                 const std::function<int(int width)>& heightFor) {
    // QRect::right() is the last column inside, hence the + 1: a monitor at 100, 400 wide, gives
    // 508.
    const int rightX = monitor.right() + 1 + kGapToMonitor;
    const int rightRoom = area.right() + 1 - rightX;
    const int leftRoom = monitor.left() - kGapToMonitor - area.left();

    int x = 0;
    int width = preferredWidth;
    if (preferredWidth <= rightRoom) {
        x = rightX;
    } else if (preferredWidth <= leftRoom) {
        x = monitor.left() - kGapToMonitor - width;
    } else if (minimumWidth <= std::max(rightRoom, leftRoom)) {
        width = std::max(rightRoom, leftRoom);
        x = rightRoom >= leftRoom ? rightX : monitor.left() - kGapToMonitor - width;
    } else {
        width = minimumWidth;
        x = std::max(area.left(), area.right() + 1 - width);
    }

    const int height = heightFor(width);
    // The inner max keeps clamp's bounds in order when the panel is taller than the area; y is
    // then the area's top.
    const int y =
        std::clamp(monitor.top(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
    return {x, y, width, height};
}

}  // namespace kelvane::sim::panel
