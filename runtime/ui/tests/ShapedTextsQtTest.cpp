// Texts laid out once for the application: a text kept for a font and a width draws as the
// same text laid out on the spot, in whatever order texts, fonts and widths are asked for.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

#include <vector>

#include "../src/qt/QtShapedTexts.h"

namespace rt::qt {
namespace {

// The simple path: laid out on the spot, elided at the right when wider than width.
ShapedText onTheSpot(const QString& text, const QFont& font, int width) {
    ShapedText whole = ShapeText(text, font);
    if (whole.width <= width)
        return whole;
    return ShapeText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), font);
}

QImage drawn(const ShapedText& shaped, const QFont& font) {
    QImage image(320, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawStaticText(QPointF(2, 4), shaped.text);
    return image;
}

QFont fontOf(int pixels, bool bold, bool underline) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

TEST(ShapedTextsQtTest, AKeptTextDrawsAsTheTextLaidOutOnTheSpot) {
    const std::vector<QFont> fonts = {fontOf(12, false, false), fontOf(12, true, false),
                                      fontOf(12, false, true), fontOf(16, false, false)};
    const std::vector<QString> texts = {
        QStringLiteral("n1"), QStringLiteral("1101"), QStringLiteral("资产取得单"),
        QStringLiteral("a text wider than a narrow column"), QString()};
    const std::vector<int> widths = {400, 60, 12};
    ForgetShapedTexts();
    // Twice: laid out and kept the first time, taken from what was kept the second. The same
    // text goes through every font and width in turn.
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& text : texts)
            for (int width : widths)
                for (const QFont& font : fonts) {
                    SCOPED_TRACE(::testing::Message()
                                 << "pass " << pass << ", \"" << text.toStdString() << "\" in "
                                 << font.toString().toStdString() << " at " << width);
                    int lineHeight = 0;
                    const ShapedText kept = FittedText(text, font, width, lineHeight);
                    const ShapedText fresh = onTheSpot(text, font, width);
                    EXPECT_EQ(lineHeight, QFontMetrics(font).height());
                    EXPECT_EQ(kept.text.text(), fresh.text.text());
                    EXPECT_EQ(kept.width, fresh.width);
                    EXPECT_EQ(drawn(kept, font), drawn(fresh, font));
                }
}

// A font installed or removed may change the glyphs of a text: what was kept goes.
TEST(ShapedTextsQtTest, InstallingAFontForgetsTheKeptTexts) {
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!QDir().exists(file))
        GTEST_SKIP() << "no font file to install";
    ForgetShapedTexts();
    int lineHeight = 0;
    FittedText(QStringLiteral("kept"), fontOf(12, false, false), 100, lineHeight);
    ASSERT_GT(KeptShapedTexts(), 0);
    const int id = QFontDatabase::addApplicationFont(file);
    ASSERT_GE(id, 0);
    EXPECT_EQ(KeptShapedTexts(), 0);
    FittedText(QStringLiteral("kept"), fontOf(12, false, false), 100, lineHeight);
    ASSERT_GT(KeptShapedTexts(), 0);
    QFontDatabase::removeApplicationFont(id);
    EXPECT_EQ(KeptShapedTexts(), 0);
}

} // namespace
} // namespace rt::qt
