// SPDX-License-Identifier: MIT
// Where a window goes beside another, as a function of the screen and the
// other's frame: the board panel beside the monitor, which is centred and
// stays on top, so the panel must never lie under it while the screen has
// room beside it; and a warning box beside the monitor, so that the
// readings stay in view.

#include "winfw/placement.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRect>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "winfw/readable_text.h"

namespace {

using kelvane::winfw::PlaceBeside;
using kelvane::winfw::PlaceBoxBeside;
using kelvane::winfw::Side;

// A panel that wants 460 pixels and makes do with 330; it wraps into more
// lines, so grows taller, once narrower than it wants.
constexpr int kPreferred = 460;
constexpr int kMinimum = 330;
int HeightFor(int width) { return width >= kPreferred ? 700 : 740; }

struct PlacementCase {
    const char* name;
    QRect area;     // the screen's available area
    QRect monitor;  // the monitor's frame
    QRect placed;   // the panel's frame
    friend void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsThePanelBesideTheMonitorAndOnScreen) {
    const PlacementCase& c = GetParam();
    const QRect placed = PlaceBeside(c.area, c.monitor, kPreferred, kMinimum, HeightFor);
    EXPECT_EQ(placed, c.placed);
}

// The monitor's frame is 347 x 239 pixels under a common window manager.
INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    ::testing::Values(
        // 1600 x 900, monitor centred: room on the right for all of it,
        // moved up to keep its bottom on screen.
        PlacementCase{"WideScreen", {0, 0, 1600, 900}, {626, 330, 347, 239}, {981, 200, 460, 700}},
        PlacementCase{
            "MonitorAtTheRightEdge", {0, 0, 1600, 900}, {1253, 0, 347, 239}, {785, 0, 460, 700}},
        // 1280 x 1024: 459 pixels on the right, 458 on the left.
        PlacementCase{"Screen1280NarrowedIntoTheRoomierSide",
                      {0, 0, 1280, 1024},
                      {466, 392, 347, 239},
                      {821, 284, 459, 740}},
        PlacementCase{"Screen1024NarrowedToWhatIsLeft",
                      {0, 0, 1024, 768},
                      {338, 264, 347, 239},
                      {693, 28, 331, 740}},
        PlacementCase{"LeftIsRoomier", {0, 0, 1024, 768}, {400, 0, 347, 239}, {0, 0, 392, 740}},
        // A dock on the left, a bar at the top: the available area is less
        // than the screen.
        PlacementCase{
            "DockOnTheLeft", {64, 0, 1216, 1024}, {530, 392, 347, 239}, {64, 284, 458, 740}},
        PlacementCase{"BarAtTheTop", {0, 30, 1600, 870}, {626, 0, 347, 239}, {981, 30, 460, 700}},
        // Only partly beside it, at the narrowest, as far right as it goes.
        PlacementCase{
            "NoRoomOnEitherSide", {0, 0, 800, 600}, {226, 180, 347, 239}, {470, 0, 330, 740}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, NeverOverlapsTheMonitorWhereverItIsOnA1280PixelScreen) {
    // Wherever the monitor stands, one side has at least the minimum.
    const QRect area(0, 0, 1280, 1024);
    for (int x = area.left(); x + 347 <= area.right() + 1; x += 7) {
        const QRect monitor(x, 300, 347, 239);
        const QRect placed = PlaceBeside(area, monitor, kPreferred, kMinimum, HeightFor);
        SCOPED_TRACE("monitor at x = " + std::to_string(x));
        EXPECT_FALSE(placed.intersects(monitor));
        EXPECT_TRUE(area.contains(placed));
        EXPECT_GE(placed.width(), kMinimum);
    }
}

}  // namespace

namespace {

// The warning box: 292 x 136 pixels with its frame under a common window
// manager, beside a centred monitor of 347 x 239, on the screens the panel
// placement handles; now and then with the simulator's panel beside the
// monitor too.
constexpr QSize kBox(292, 136);

struct BoxCase {
    const char* name;
    QRect area;
    QRect monitor;
    std::vector<QRect> others;
    QRect placed;
    friend void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }
};

class BoxPlacement : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxPlacement, KeepsTheBoxClearOfTheMonitorAndOnScreen) {
    const BoxCase& c = GetParam();
    const QRect placed = PlaceBoxBeside(c.area, c.monitor, kBox, c.others);
    EXPECT_EQ(placed, c.placed);
    EXPECT_FALSE(placed.intersects(c.monitor));
    EXPECT_TRUE(c.area.contains(placed));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BoxPlacement,
    ::testing::Values(
        BoxCase{"Screen1024", {0, 0, 1024, 768}, {338, 264, 347, 239}, {}, {693, 264, 292, 136}},
        BoxCase{"Screen1280", {0, 0, 1280, 1024}, {466, 392, 347, 239}, {}, {821, 392, 292, 136}},
        // The panel on the right: the box takes the left.
        BoxCase{"Screen1024WithThePanel",
                {0, 0, 1024, 768},
                {338, 264, 347, 239},
                {{693, 28, 331, 740}},
                {38, 264, 292, 136}},
        BoxCase{"Screen1280WithThePanel",
                {0, 0, 1280, 1024},
                {466, 392, 347, 239},
                {{821, 284, 459, 740}},
                {166, 392, 292, 136}},
        // Windows on both sides: beside the monitor all the same, on the right.
        BoxCase{"WindowsOnBothSides",
                {0, 0, 1280, 1024},
                {466, 392, 347, 239},
                {{821, 284, 459, 740}, {0, 300, 400, 400}},
                {821, 392, 292, 136}},
        // The monitor at the right edge: the box on its left.
        BoxCase{
            "MonitorAtTheRightEdge", {0, 0, 1024, 768}, {677, 0, 347, 239}, {}, {377, 0, 292, 136}},
        // Low on the screen: moved up to keep the box's bottom on it.
        BoxCase{"MonitorAtTheBottom",
                {0, 0, 1024, 768},
                {338, 700, 347, 68},
                {},
                {693, 632, 292, 136}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxPlacement, NeverCoversTheMonitorWhereverItIsOnA1024PixelScreen) {
    const QRect area(0, 0, 1024, 768);
    for (int x = area.left(); x + 347 <= area.right() + 1; x += 7) {
        const QRect monitor(x, 264, 347, 239);
        SCOPED_TRACE("monitor at x = " + std::to_string(x));
        const QRect placed = PlaceBoxBeside(area, monitor, kBox, {});
        EXPECT_FALSE(placed.intersects(monitor));
        EXPECT_TRUE(area.contains(placed));
    }
}

}  // namespace

namespace {

// A tip wraps at a readable width, never inside an option, a path or a
// command's argument, and reads back as the text it came from.
TEST(ReadableTip, WrapsAtAReadableWidthKeepingOptionsAndPathsWhole) {
    const QString plain = QStringLiteral(
        "The LM78 (system temperature) cannot be read on this computer.\n\n"
        "No kernel SMBus adapter for the host at 0x5F00, and no PIIX4-family SMBus function is "
        "on the PCI bus, so the I/O ports are left alone; --bus=i2c-dev:N reads the sensors "
        "through another adapter (i2cdetect -l lists them), and /dev/i2c-0 is the first. "
        "A < B & C.");
    const QString tip = kelvane::winfw::ReadableTip(plain);
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    EXPECT_EQ(kelvane::winfw::PlainOfTip(tip), plain);
    EXPECT_EQ(kelvane::winfw::ReadableTip(QString()), QString());

    // Laid out at widths from about twenty characters to wide (a word longer
    // than the line is cut wherever it must be), no option or path is cut.
    const QStringList whole = {"--bus=i2c-dev:N", "/dev/i2c-0", "PIIX4-family", "-l", "I/O"};
    for (int width = 160; width <= 600; width += 7) {
        QTextDocument document;
        document.setHtml(tip);
        document.setTextWidth(width);
        (void)document.size();  // lays it out
        QStringList lines;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                lines << block.text().mid(line.textStart(), line.textLength()).remove(u'\u2060');
            }
        }
        for (const QString& word : whole) {
            const bool inOneLine = std::any_of(lines.begin(), lines.end(),
                                               [&](const QString& l) { return l.contains(word); });
            EXPECT_TRUE(inOneLine) << word.toStdString() << " cut at width " << width << ": "
                                   << lines.join(" | ").toStdString();
        }
    }

    // As the toolkit lays a tip out: word-wrapped, no wider than about 80
    // characters, where the plain text would be one line of all of them.
    QLabel label;
    label.setWordWrap(Qt::mightBeRichText(tip));
    label.setText(tip);
    const int readable = label.fontMetrics().averageCharWidth() * 82;
    EXPECT_LE(label.sizeHint().width(), readable);
    EXPECT_GT(label.fontMetrics().horizontalAdvance(plain), 2 * readable);
}

}  // namespace
