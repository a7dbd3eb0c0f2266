// The desktop's icon files show the very images of the icon compiled into
// the programs, the larger ones scaled up pixel for pixel.

#include <gtest/gtest.h>
#include <ostream>

#include <QImage>
#include <QString>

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

class IconFiles : public ::testing::TestWithParam<IconFile> {};

TEST_P(IconFiles, AreTheEmbeddedImages) {
    const IconFile file = GetParam();
    const QString path = QStringLiteral(KELVANE_ICON_DIR "/%1x%1/kelvane.png").arg(file.size);
    const QImage png = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(png.isNull()) << path.toStdString();
    ASSERT_EQ(png.size(), QSize(file.size, file.size));
    const QImage embedded =
        kelvane::testing::IcoImage(MainframeIcon(), QSize(file.drawnAt, file.drawnAt));
    ASSERT_FALSE(embedded.isNull());

    const int scale = file.size / file.drawnAt;
    int transparent = 0;
    for (int y = 0; y < file.size; ++y) {
        for (int x = 0; x < file.size; ++x) {
            const QColor want = embedded.pixelColor(x / scale, y / scale);
            const QColor got = png.pixelColor(x, y);
            ASSERT_EQ(got.alpha(), want.alpha()) << x << "," << y;
            if (want.alpha() == 0) {
                ++transparent;
                continue;
            }
            ASSERT_EQ(got.rgb(), want.rgb()) << x << "," << y;
        }
    }
    // The background stays see-through.
    EXPECT_GT(transparent, file.size * file.size / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconFiles,
                         ::testing::Values(IconFile{16, 16}, IconFile{32, 32}, IconFile{48, 16},
                                           IconFile{64, 32}),
                         [](const auto& info) { return std::to_string(info.param.size); });

}  // namespace
