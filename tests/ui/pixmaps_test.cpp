// The status balls, the toolbar glyphs and the bridge between core images and QImage.
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "ui/platform/pixmaps.h"

namespace kivak::ui {
namespace {

TEST(StatusBalls, ColourHighlightShadeAndTransparentBackground) {
    struct Ball {
        QRgb colour;
        QRgb shade;
    };
    // Indexed by ball number, so the table needs an entry for each number below kStatusBallCount.
    // The shade keeps the hue, with 131 where the colour has 255.
    const Ball balls[] = {{qRgb(0, 255, 255), qRgb(0, 131, 131)},
                          {qRgb(255, 255, 0), qRgb(131, 131, 0)},
                          {qRgb(255, 0, 0), qRgb(131, 0, 0)}};
    for (int i = 0; i < kStatusBallCount; ++i) {
        SCOPED_TRACE(i);
        QImage ball = statusBallImage(i);
        ASSERT_EQ(ball.size(), QSize(16, 16));
        for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
            EXPECT_EQ(qAlpha(ball.pixel(corner)), 0);
        EXPECT_EQ(ball.pixel(7, 7), balls[i].colour);
        // The 2x2 highlight sits up and left of the centre, the shade on the lower right rim.
        int white = 0;
        // Counts pure white in the upper left quarter only; four pixels there are the 2x2
        // highlight.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                white += ball.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_EQ(white, 4);
        EXPECT_EQ(ball.pixel(12, 10), balls[i].shade);
        EXPECT_EQ(ball.pixel(2, 7), balls[i].colour);
        // About 13 pixels across.
        int across = 0;
        // Only fully opaque pixels of row 7 count, so a half-transparent rim would not widen the
        // ball.
        for (int x = 0; x < 16; ++x)
            across += qAlpha(ball.pixel(x, 7)) == 255;
        EXPECT_EQ(across, 13);

        EXPECT_EQ(statusBall(i).size(), QSize(16, 16));
    }
    // The valid numbers run from 0 to kStatusBallCount - 1; one step outside at either end gives a
    // null pixmap instead of a ball.
    EXPECT_TRUE(statusBall(-1).isNull());
    EXPECT_TRUE(statusBall(kStatusBallCount).isNull());
}

TEST(ToolbarGlyphs, SizesTransparencyAndDisabledPictures) {
    struct Glyph {
        ToolbarGlyph which;
        QSize size;
        // Where true, the QIcon must carry the disabled picture itself. Where false, the icon's
        // disabled look is not compared, though toolbarGlyphPixmap must still give a picture that
        // differs from the enabled one.
        bool ownDisabledPicture;
    };
    const Glyph glyphs[] = {{ToolbarGlyph::AddBtn, {24, 24}, false},
                            {ToolbarGlyph::DelBtn, {16, 16}, true},
                            {ToolbarGlyph::EditBtn, {16, 16}, true},
                            {ToolbarGlyph::AddIconBtn, {14, 14}, false},
                            {ToolbarGlyph::DelIconBtn, {16, 16}, true}};
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(static_cast<int>(g.which));
        EXPECT_EQ(toolbarGlyphSize(g.which), g.size);
        QImage enabled = toolbarGlyphPixmap(g.which).toImage();
        QImage disabled = toolbarGlyphPixmap(g.which, false).toImage();
        ASSERT_EQ(enabled.size(), g.size);
        ASSERT_EQ(disabled.size(), g.size);
        EXPECT_EQ(qAlpha(enabled.pixel(0, g.size.height() - 1)), 0) << "bottom left is transparent";
        EXPECT_NE(enabled, disabled);
        QIcon icon = toolbarGlyph(g.which);
        EXPECT_EQ(icon.pixmap(g.size).toImage(), enabled);
        if (g.ownDisabledPicture) {
            EXPECT_EQ(icon.pixmap(g.size, QIcon::Disabled).toImage(), disabled);
        }
    }
    // Both delete buttons share one enabled picture.
    EXPECT_EQ(toolbarGlyphPixmap(ToolbarGlyph::DelIconBtn).toImage(),
              toolbarGlyphPixmap(ToolbarGlyph::DelBtn).toImage());
}

TEST(ImageBridge, RoundTripKeepsStraightAlphaAndOpaqueFormatsGainFullAlpha) {
    // The half-transparent values show whether alpha stays straight: premultiplied, 0x80FF0000
    // would be stored as 0x80800000.
    kivak::Image image{3, 2, {0xFF102030, 0x80FF0000, 0x00000000, 0x01FFFFFF, 0xFFFFFFFF, 0x7F00FF00}};
    QImage q = toQImage(image);
    ASSERT_EQ(q.format(), QImage::Format_ARGB32);
    EXPECT_EQ(q.pixel(1, 0), 0x80FF0000u);
    EXPECT_EQ(fromQImage(q), image);

    // This format has no alpha channel, so the bridge must fill in 0xFF: qRgb(1, 2, 3) becomes
    // 0xFF010203.
    QImage rgb(2, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(1, 2, 3));
    rgb.setPixel(1, 0, qRgb(250, 251, 252));
    EXPECT_EQ(fromQImage(rgb), (kivak::Image{2, 1, {0xFF010203, 0xFFFAFBFC}}));

    // A 2x2 image needs four pixels and gets three, so the result is a null image. An empty image
    // and a null QImage stand for each other in both directions.
    EXPECT_TRUE(toQImage(kivak::Image{2, 2, {1, 2, 3}}).isNull()) << "pixels that do not fill the size";
    EXPECT_TRUE(toQImage(kivak::Image{}).isNull());
    EXPECT_EQ(fromQImage(QImage()), kivak::Image{});
}

TEST(FridgePicture, IsThePixelArtEnlargedPixelByPixelToTheNearestWholeFactor) {
    const QImage art = ui::builtInImage("fridge.xpm").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(art.size(), QSize(50, 75));
    const struct {
        qreal ratio;
        // The ratio rounded to a whole number: 1.25 gives 1, 1.5 gives 2, and 0.5 still gives 1.
        int factor;
    } cases[] = {{1.0, 1}, {1.25, 1}, {1.5, 2}, {2.0, 2}, {3.0, 3}, {0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap picture = fridgePicture(c.ratio);
        // The pixmap carries the whole factor, not the screen's ratio. At 1.5 it has 100x150
        // pixels marked with ratio 2, so its logical size stays 50x75.
        EXPECT_EQ(picture.devicePixelRatio(), c.factor);
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(50, 75));
        const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), art.size() * c.factor);
        // Integer division maps a block of factor by factor pixels to one art pixel: at factor 2,
        // columns 98 and 99 both come from 49. Smooth scaling would blend colours at the block
        // edges and fail here.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), art.pixel(x / c.factor, y / c.factor)) << x << "," << y;
    }
}

} // namespace
} // namespace kivak::ui
