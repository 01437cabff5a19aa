// The page control's tab strip gives its tabs the width set without a style sheet: it lays
// its tabs out and draws them as a strip with the "QTabBar::tab { width }" sheet does.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "../src/qt/QtTabStrip.h"

namespace rt::qt {
namespace {

void fill(QTabBar& bar, const QStringList& captions, int current, int width) {
    for (const QString& caption : captions)
        bar.addTab(caption);
    bar.setCurrentIndex(current);
    bar.setGeometry(0, 0, width, 24);
    bar.show();
}

TEST(TabStripQtTest, TabsOfTheWidthSetAreTheTabsOfTheStyleSheet) {
    const struct {
        const char* what;
        int tabWidth;
        QStringList captions;
        int current;
        int barWidth;
    } cases[] = {
        {"wide tabs", 150, {"详细字段", "进货/改良科目", "出售/报废科目", "信息浏览"}, 3, 760},
        {"tabs narrower than their text", 40, {"a long caption", "another long one"}, 0, 300},
        {"more tabs than fit", 120, {"one", "two", "three", "four", "five"}, 1, 400},
        {"one tab", 80, {"only"}, 0, 200},
    };
    // In a window of other colours, as a page control's strip is.
    QWidget window;
    QPalette colours = window.palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        colours.setColor(role, QColor(196, 193, 185));
    colours.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    window.setPalette(colours);
    window.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheeted = std::make_unique<QTabBar>(&window);
        sheeted->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(c.tabWidth));
        fill(*sheeted, c.captions, c.current, c.barWidth);
        auto owned = std::make_unique<TabStrip>(&window);
        TabStrip& strip = *owned;
        strip.SetTabWidth(c.tabWidth);
        fill(strip, c.captions, c.current, c.barWidth);
        for (int i = 0; i < strip.count(); ++i)
            EXPECT_EQ(strip.tabRect(i), sheeted->tabRect(i)) << "tab " << i;
        EXPECT_EQ(strip.grab().toImage(), sheeted->grab().toImage());
    }
}

// A width set after the tabs are there, or taken away, lays them out again.
TEST(TabStripQtTest, ChangingTheWidthLaysTheTabsOutAgain) {
    const QStringList captions{"first", "second", "third"};
    TabStrip strip;
    fill(strip, captions, 0, 200);
    QTabBar sheeted;
    fill(sheeted, captions, 0, 200);
    QTabBar natural;
    fill(natural, captions, 0, 200);
    const QRect before = strip.tabRect(1);
    EXPECT_EQ(before, natural.tabRect(1));
    strip.SetTabWidth(90);
    sheeted.setStyleSheet(QStringLiteral("QTabBar::tab { width: 90px; }"));
    EXPECT_NE(strip.tabRect(1), before);
    for (int i = 0; i < strip.count(); ++i)
        EXPECT_EQ(strip.tabRect(i), sheeted.tabRect(i)) << "tab " << i;
    strip.SetTabWidth(0);
    for (int i = 0; i < strip.count(); ++i)
        EXPECT_EQ(strip.tabRect(i), natural.tabRect(i)) << "tab " << i;
}

} // namespace
} // namespace rt::qt
