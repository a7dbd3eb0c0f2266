// SPDX-License-Identifier: MIT
#include "testing/qt_helpers.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace kelvane::testing {

// Drives real Qt widgets with synthetic key presses and mouse clicks, and measures what they
// paint. CloseWhenShown leaves a polling timer and a flag in file-level state, which WasShown and
// StopWatching then read and clear, so one watch exists at a time and it needs a running event
// loop. The image helpers build on each other: OpaqueBounds scans through BoundsOf, and
// GlyphContrast ranks colours by ContrastRatio, which rests on RelativeLuminance. Lookups that
// find nothing return null or an empty image, or do nothing.
void ChoosePopupItem(QComboBox& combo, const QString& text) {
    const int index = combo.findText(text);
    if (index < 0) return;
    QAbstractItemView* view = combo.view();
    view->setCurrentIndex(combo.model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

namespace {
std::unique_ptr<QTimer> g_watch;
bool g_shown = false;
}  // namespace

void CloseWhenShown(const QString& title, std::function<void(QWidget*)> action) {
    g_shown = false;
    // Replacing the timer destroys the earlier one, and its connection and captured action with
    // it.
    g_watch = std::make_unique<QTimer>();
    g_watch->setInterval(2);
    QObject::connect(g_watch.get(), &QTimer::timeout, [title, action = std::move(action)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title && !g_shown) {
                // Flag and timer are settled before the action runs, because the action may spin
                // an event loop of its own in which this timer would otherwise fire again.
                g_shown = true;
                g_watch->stop();
                action(w);
                return;
            }
        }
    });
    g_watch->start();
}

// Keeps its answer after StopWatching; only the next CloseWhenShown resets it.
bool WasShown() { return g_shown; }

void StopWatching() { g_watch.reset(); }

// The window must already have its native handle, as it does once shown. With an indicator 16 wide
// and a box 20 high, the click lands at (10, 10) in the check box, mapped to window coordinates.
void ClickThroughWindowSystem(QCheckBox& box) {
    QWidget* top = box.window();
    const int indicator = box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      box.mapTo(top, QPoint(indicator / 2 + 2, box.height() / 2)));
}

void TypeInto(QAbstractSpinBox& spin, const QString& text) {
    spin.setFocus();
    // With everything selected, the first typed character replaces the old text.
    spin.selectAll();
    QTest::keyClicks(&spin, text);
    QTest::keyClick(&spin, Qt::Key_Return);
}

QMessageBox* VisibleMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

QPushButton* FindButton(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        // Mnemonic markers are stripped from a copy of the label, so a button labelled "&OK" is
        // found as "OK"; pass the text without ampersands.
        if (b->text().remove('&') == text) return b;
    }
    return nullptr;
}

QImage IcoImage(std::span<const std::uint8_t> ico, QSize size) {
    QByteArray bytes(reinterpret_cast<const char*>(ico.data()), qsizetype(ico.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    // An icon file can hold several sizes, so each image is decoded in turn until one matches.
    do {
        QImage image = reader.read();
        if (image.size() == size) return image.convertToFormat(QImage::Format_ARGB32);
    } while (reader.jumpToNextImage());
    return {};
}

namespace {
template <typename Keep>
QRect BoundsOf(const QImage& image, Keep keep) {
    // A null rectangle united with another yields the other, so the first kept pixel sets the box.
    // Pixels at (2, 3) and (5, 4) give a box at (2, 3), 4 wide and 2 high; no kept pixel leaves it
    // null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (keep(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

QRect OpaqueBounds(const QImage& image) {
    return BoundsOf(image, [](const QColor& c) { return c.alpha() > 0; });
}

QRect OpaqueBounds(const QImage& image, const QColor& background) {
    // rgb() leaves alpha out, so only the colour channels are compared.
    return BoundsOf(image, [&](const QColor& c) { return c.rgb() != background.rgb(); });
}

QImage PaintWithoutChildren(QWidget& window) {
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(window.palette().window().color());
    // The flags omit DrawChildren, which is what keeps the child controls out.
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Taking the larger on top makes the order of arguments irrelevant. White on black gives 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Contrast GlyphContrast(const QImage& field, int frame) {
    const QImage image = field.convertToFormat(QImage::Format_RGB32);
    // A 20 by 10 image with a frame of 3 leaves x 3 to 16 and y 3 to 6, both ends included.
    const QRect inside = image.rect().adjusted(frame, frame, -frame, -frame);
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    }
    Contrast result;
    // A frame that swallows the whole image leaves no pixels: ratio 1 and invalid colours.
    if (counts.empty()) return result;
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](auto& a, auto& b) { return a.second < b.second; });
    result.background = QColor(commonest->first);
    result.glyph = result.background;
    for (const auto& [rgb, count] : counts) {
        const double ratio = ContrastRatio(QColor(rgb), result.background);
        // Antialiased edge pixels blend towards the field and so contrast less than the solid
        // strokes. A field of one colour keeps glyph equal to background and ratio 1.
        if (ratio > result.ratio) {
            result.ratio = ratio;
            result.glyph = QColor(rgb);
        }
    }
    return result;
}

}  // namespace kelvane::testing
