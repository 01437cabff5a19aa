// The canvas over a painter: which pixels lines, fills, frames, clipped text and images cover,
// in the control's coordinates however far the painted widget lies from the control's origin.

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/ui/Canvas.h"

// The Qt canvas is internal to the library.
#include "../src/qt/QtCanvas.h"
#include "ImageBytesQt.h"

namespace rt {
namespace {

// The image's background and the colour the tests draw in.
const QColor white(255, 255, 255);
const QColor red(255, 0, 0);

// Draws on a white 40 x 30 image whose top left is (origin, origin) in the canvas's
// coordinates, and lists the non-white pixels in the canvas's coordinates.
std::vector<QPoint> drawn(const std::function<void(TCanvas&)>& draw, int origin = 0,
                          QImage* out = nullptr) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(white);
    {
        // The painter lives in this scope so that it has finished painting before the pixels are
        // read.
        QPainter painter(&image);
        qt::QtCanvas canvas(painter, QPoint(origin, origin), CP_ACP);
        draw(canvas);
    }
    // Rows top to bottom, then columns left to right: the same order rect() gives, so the two
    // lists compare equal.
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != white)
                points.emplace_back(x + origin, y + origin);
    if (out)
        *out = image;
    return points;
}

// Right and bottom are excluded. rect(3, 2, 4, 6) gives (3,2), (3,3), (3,4) and (3,5).
std::vector<QPoint> rect(int left, int top, int right, int bottom) {
    std::vector<QPoint> points;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            points.emplace_back(x, y);
    return points;
}

// Draws in red and checks the pixels, also on a widget further right and down.
void expectDrawn(const std::function<void(TCanvas&)>& draw, const std::vector<QPoint>& expected) {
    // Brush and pen are both set to red, so fills and lines show up as non-white pixels.
    auto red = [&draw](TCanvas& canvas) {
        canvas.Brush()->SetColor(clRed);
        canvas.Pen()->SetColor(clRed);
        draw(canvas);
    };
    EXPECT_EQ(drawn(red), expected);
    // With origin 2 the image starts at canvas (2, 2), so expected points with x or y below 2 fall
    // outside it; the rest keep their order.
    std::vector<QPoint> shifted;
    for (const QPoint& p : expected)
        if (p.x() >= 2 && p.y() >= 2)
            shifted.push_back(p);
    EXPECT_EQ(drawn(red, 2), shifted);
}

TEST(CanvasQtTest, LinesCoverTheirPixelsWithoutTheEndPoint) {
    // "up" runs from (3,6) to (3,2) and covers y 3 to 6: the start is drawn, the end left out. A
    // 2-pixel pen at x 5 covers x 5 and 6.
    const struct {
        const char* what;
        QPoint from;
        QPoint to;
        int width;
        std::vector<QPoint> expected;
    } cases[] = {
        {"down", {3, 2}, {3, 6}, 1, rect(3, 2, 4, 6)},
        {"up", {3, 6}, {3, 2}, 1, rect(3, 3, 4, 7)},
        {"two pixels wide to the right", {5, 1}, {5, 3}, 2, rect(5, 1, 7, 3)},
        {"across", {2, 4}, {7, 4}, 1, rect(2, 4, 7, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectDrawn(
            [&c](TCanvas& canvas) {
                canvas.Pen()->SetWidth(c.width);
                canvas.MoveTo(c.from.x(), c.from.y());
                canvas.LineTo(c.to.x(), c.to.y());
            },
            c.expected);
    }
}

TEST(CanvasQtTest, FillsAndFramesCoverTheirPixels) {
    {
        SCOPED_TRACE("fill, right and bottom left out");
        // Rect(1, 2, 4, 5) fills x 1 to 3 and y 2 to 4, nine pixels.
        expectDrawn([](TCanvas& c) { c.FillRect(Rect(1, 2, 4, 5)); }, rect(1, 2, 4, 5));
    }
    {
        SCOPED_TRACE("clear brush fills nothing");
        expectDrawn(
            [](TCanvas& c) {
                c.Brush()->SetStyle(bsClear);
                c.FillRect(Rect(1, 2, 4, 5));
            },
            {});
    }
    SCOPED_TRACE("frame just inside");
    // The 3 x 3 ring of Rect(1, 1, 4, 4): eight pixels, with the centre (2, 2) left out.
    expectDrawn([](TCanvas& c) { c.FrameRect(Rect(1, 1, 4, 4)); },
                {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}});
}

TEST(CanvasQtTest, LineToMovesThePen) {
    QImage image;
    drawn(
        [](TCanvas& c) {
            c.Pen()->SetColor(clRed);
            c.MoveTo(1, 1);
            c.LineTo(1, 5);
            EXPECT_EQ(c.PenPosX(), 1);
            EXPECT_EQ(c.PenPosY(), 5);
            c.LineTo(6, 5);
        },
        0, &image);
    EXPECT_EQ(image.pixelColor(1, 4), red);
    // The first line leaves out its end point (1, 5), but the second line starts there, so it is
    // drawn.
    EXPECT_EQ(image.pixelColor(1, 5), red) << "the second line starts where the first ended";
    EXPECT_EQ(image.pixelColor(5, 5), red);
    // The end point of the second line is left out.
    EXPECT_EQ(image.pixelColor(6, 5), white);
}

TEST(CanvasQtTest, TextRectFillsItsClipAndWritesNothingOutside) {
    QImage image;
    std::vector<QPoint> points = drawn(
        [](TCanvas& c) {
            c.Brush()->SetColor(clYellow);
            c.Font()->SetHeight(-20);
            c.Font()->SetColor(clBlack);
            // At this height "WWW" is wider than the 10-pixel clip, so some of it must be cut off.
            EXPECT_GT(c.TextWidth("WWW"), 12);
            c.TextRect(Rect(5, 5, 15, 25), 5, 5, "WWW");
        },
        0, &image);
    EXPECT_EQ(points, rect(5, 5, 15, 25)) << "text beyond the clip is cut off";
    int ink = 0;
    for (const QPoint& p : points)
        ink += image.pixelColor(p) != QColor(255, 255, 0);
    EXPECT_GT(ink, 0) << "the text itself";

    // Without a brush only the glyphs are drawn, not the box behind them.
    TTextExtent extent;
    points = drawn([&extent](TCanvas& c) {
        c.Brush()->SetStyle(bsClear);
        c.Font()->SetHeight(-20);
        extent = c.TextExtent("I");
        c.TextOut(2, 2, "I");
    });
    EXPECT_FALSE(points.empty());
    // Glyph pixels cover less than half the text's extent, so the box behind them was not filled.
    EXPECT_LT(static_cast<int>(points.size()), extent.Width * extent.Height / 2);
}

TEST(CanvasQtTest, TransparentDrawLeavesOutTheBottomLeftColour) {
    // A blue square with a green bottom-left corner pixel and a red top-left one.
    QImage square(4, 4, QImage::Format_RGB32);
    square.fill(QColor(0, 0, 255));
    square.setPixelColor(0, 3, QColor(0, 255, 0));
    square.setPixelColor(0, 0, red);
    const std::string file = PngBytes(square);
    QImage image;
    // The 4 x 4 square at (10, 10) covers x and y 10 to 13, so (14, 13) stays white.
    drawn([&file](TCanvas& c) { c.Draw(10, 10, file, false); }, 0, &image);
    EXPECT_EQ(image.pixelColor(10, 13), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(10, 10), red);
    EXPECT_EQ(image.pixelColor(13, 13), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(14, 13), white);

    // With transparency on, the bottom-left pixel's colour, green, is left out, while the red
    // top-left pixel is still drawn.
    drawn([&file](TCanvas& c) { c.Draw(10, 10, file, true); }, 0, &image);
    EXPECT_EQ(image.pixelColor(10, 13), white) << "the transparent colour";
    EXPECT_EQ(image.pixelColor(10, 10), red);
    EXPECT_EQ(image.pixelColor(11, 13), QColor(0, 0, 255));

    // Bytes that are not an image draw nothing.
    EXPECT_TRUE(drawn([](TCanvas& c) { c.Draw(0, 0, "not an image", false); }).empty());
}

} // namespace
} // namespace rt
