#pragma once
// Where the board panel goes once the monitor is on screen. The monitor
// keeps its own place (centred) and stays on top, so a panel it overlaps
// loses the overlapped part: the panel goes beside it, to the right where
// it fits, else to the left, else narrowed (down to its minimum) into the
// roomier side. Only a screen too small even for that puts the panel as far
// right as it can go, at its minimum width, partly under the monitor.

#include <QRect>
#include <functional>

namespace kelvane::sim::panel {

inline constexpr int kGapToMonitor = 8;

// All in frame geometry (title bar and borders included): `area` is the
// screen's available area, `monitor` the monitor's frame, and `heightFor`
// the panel's height at a width (a narrower panel may wrap into more lines).
QRect PlacePanel(const QRect& area, const QRect& monitor, int preferredWidth, int minimumWidth,
                 const std::function<int(int width)>& heightFor);

}  // namespace kelvane::sim::panel
