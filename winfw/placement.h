// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: where a window goes beside another that stays in view
// (the simulator's panel beside the monitor, a warning box beside the
// window it warns from). Pure geometry, all in frame geometry (title bar
// and borders included).

#include <QRect>
#include <QSize>
#include <functional>
#include <span>

class QWidget;

namespace kelvane::winfw {

inline constexpr int kGapBeside = 8;

enum class Side { kRight, kLeft };

// Beside `anchor`, inside `area` (the screen's available area): on the
// `first` side where it fits, else on the other, else narrowed (down to
// `minimumWidth`) into the roomier side. Only a screen too small even for
// that puts it as far right as it can go, at its minimum width, partly over
// the anchor. `heightFor` gives its height at a width (a narrower window
// may wrap into more lines); it is moved up as far as needed to keep its
// bottom on screen.
QRect PlaceBeside(const QRect& area, const QRect& anchor, int preferredWidth, int minimumWidth,
                  const std::function<int(int width)>& heightFor, Side first = Side::kRight);

// A box of a fixed size beside `anchor`: on the right or the left,
// whichever leaves `others` (the program's other windows) uncovered, the
// right first; where neither does, on a side where it covers the anchor
// not. Where neither side has room, below the anchor, else above it; only
// where none of these has room, at the screen's bottom, over the anchor's
// lower part. Always on screen; a box that would open on the place of one
// of `others` (a box already up) cascades from it instead.
QRect PlaceBoxBeside(const QRect& area, const QRect& anchor, QSize box,
                     std::span<const QRect> others);

// Puts `window`, about to show (not framed yet), beside `anchor` as
// PlaceBoxBeside has it, clear of the program's other windows where it
// can be; nothing when the anchor is not on screen.
void PlaceWindowBeside(QWidget& window, QWidget& anchor);

}  // namespace kelvane::winfw
