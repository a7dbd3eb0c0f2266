// SPDX-License-Identifier: MIT
// The desktop's icon files are the icon compiled into the programs: each
// PNG shows the embedded image it is drawn from, pixel for pixel (the two
// largest with each pixel a square of 2 or 4), the scalable one draws the
// 64-pixel image's pixels as unit squares, and every file keeps the
// drawing's rules: the program's 16 colours on a see-through background,
// closed by a black outline.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>
#include <ostream>

#include "res/icon_data.h"
#include "testing/qt_helpers.h"

namespace {

struct IconFile {
    int size;
    int drawnAt;  // the embedded image it is made of
};

void PrintTo(const IconFile& f, std::ostream* out) {
    *out << f.size << "x" << f.size << " from the " << f.drawnAt << "-pixel image";
}

// The sizes made of an embedded image; 24 pixels has a drawing of its own.
const IconFile kFromEmbedded[] = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 64}, {256, 64}};
const int kEverySize[] = {16, 24, 32, 48, 64, 128, 256};

QImage IconPng(int size) {
    const QString path = QStringLiteral(KELVANE_ICON_DIR "/%1x%1/kelvane.png").arg(size);
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

QImage Embedded(int size) { return kelvane::testing::IcoImage(MainframeIcon(), QSize(size, size)); }

// Each pixel of `image` is the embedded pixel it covers.
void ExpectScaledFrom(const QImage& image, const QImage& embedded) {
    ASSERT_FALSE(embedded.isNull());
    const int scale = image.width() / embedded.width();
    ASSERT_EQ(image.size(), embedded.size() * scale);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor want = embedded.pixelColor(x / scale, y / scale);
            const QColor got = image.pixelColor(x, y);
            ASSERT_EQ(got.alpha(), want.alpha()) << x << "," << y;
            if (want.alpha() != 0) {
                ASSERT_EQ(got.rgb(), want.rgb()) << x << "," << y;
            }
        }
    }
}

class IconFiles : public ::testing::TestWithParam<IconFile> {};

TEST_P(IconFiles, AreTheEmbeddedImages) {
    const IconFile file = GetParam();
    const QImage png = IconPng(file.size);
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.size(), QSize(file.size, file.size));
    ExpectScaledFrom(png, Embedded(file.drawnAt));
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconFiles, ::testing::ValuesIn(kFromEmbedded),
                         [](const auto& info) { return std::to_string(info.param.size); });

class IconDrawings : public ::testing::TestWithParam<int> {};

TEST_P(IconDrawings, KeepTheDrawingsRules) {
    const int size = GetParam();
    const QImage png = IconPng(size);
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.size(), QSize(size, size));
    // The colours of the 16-colour images.
    QSet<QRgb> palette;
    const QImage embedded = Embedded(32);
    for (int y = 0; y < embedded.height(); ++y) {
        for (int x = 0; x < embedded.width(); ++x) {
            if (embedded.pixelColor(x, y).alpha() == 255) palette.insert(embedded.pixel(x, y));
        }
    }
    ASSERT_TRUE(palette.contains(qRgb(0, 0, 0)));

    const auto seeThrough = [&](int x, int y) {
        return x < 0 || y < 0 || x >= png.width() || y >= png.height() ||
               png.pixelColor(x, y).alpha() == 0;
    };
    int transparent = 0;
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            const QColor colour = png.pixelColor(x, y);
            if (colour.alpha() == 0) {
                ++transparent;
                continue;
            }
            ASSERT_EQ(colour.alpha(), 255) << x << "," << y;
            ASSERT_TRUE(palette.contains(png.pixel(x, y))) << x << "," << y;
            const bool edge = seeThrough(x - 1, y) || seeThrough(x + 1, y) ||
                              seeThrough(x, y - 1) || seeThrough(x, y + 1);
            if (edge) {
                ASSERT_EQ(colour.rgb(), qRgb(0, 0, 0)) << "outline at " << x << "," << y;
            }
        }
    }
    // The background stays see-through.
    EXPECT_GT(transparent, png.width() * png.height() / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconDrawings, ::testing::ValuesIn(kEverySize),
                         [](const auto& info) { return std::to_string(info.param); });

// The scalable icon, drawn square by square as its viewBox's pixels.
TEST(ScalableIcon, DrawsThe64PixelImagesPixelsAsSquares) {
    QFile file(QStringLiteral(KELVANE_ICON_DIR "/scalable/kelvane.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&file);
    QImage drawn;
    QPainter painter;
    int squares = 0;
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attributes = svg.attributes();
        if (svg.name() == u"svg") {
            EXPECT_EQ(svg.namespaceUri(), u"http://www.w3.org/2000/svg");
            EXPECT_EQ(attributes.value("viewBox"), u"0 0 64 64");
            EXPECT_EQ(attributes.value("shape-rendering"), u"crispEdges");
            drawn = QImage(64, 64, QImage::Format_ARGB32);
            drawn.fill(Qt::transparent);
            painter.begin(&drawn);
        } else if (svg.name() == u"rect") {
            ASSERT_TRUE(painter.isActive()) << "a square outside the drawing";
            const QRect square(attributes.value("x").toInt(), attributes.value("y").toInt(),
                               attributes.value("width").toInt(),
                               attributes.value("height").toInt());
            ASSERT_FALSE(square.isEmpty());
            painter.fillRect(square, QColor(attributes.value("fill").toString()));
            ++squares;
        }
    }
    ASSERT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    painter.end();
    ASSERT_GT(squares, 0);
    ExpectScaledFrom(drawn, Embedded(64));
}

}  // namespace
