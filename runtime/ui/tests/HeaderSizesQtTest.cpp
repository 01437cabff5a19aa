// A header that keeps its sections' measured sizes gives the sizes Qt's own header measures,
// whatever changed in between: titles, fonts, icons, size hints, sort indicator, style, sections.

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The header is internal to the library.
#include "../src/qt/QtHeaderSizes.h"

namespace rt {
namespace {

class Plain : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    QSize contents(int section) const { return sectionSizeFromContents(section); }
};

class Keeping : public qt::KeepsSectionSizes<QHeaderView> {
public:
    using KeepsSectionSizes::KeepsSectionSizes;
    QSize contents(int section) const { return sectionSizeFromContents(section); }
};

struct Step {
    std::string what;
    // Changes the model, or both headers alike.
    std::function<void(QStandardItemModel&, QHeaderView&, Qt::Orientation)> change;
};

// Both headers share one model, so a model change in a step is seen by both; a header-only change
// is applied to each header separately. Each step's state carries into the later steps: for
// example, the large header font stays in force from "the header's font" until "the font back"
// puts the application font back.
TEST(HeaderSizesQtTest, KeptSizesAreTheSizesQtMeasures) {
    // Declared before the loop, so the style outlives every header that is given it in "another
    // style".
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(windows);
    QPixmap icon(20, 20);
    icon.fill(Qt::red);
    // Six points larger than the application font, so a measured size has to change when this font
    // is applied.
    QFont large = QApplication::font();
    large.setPointSize(large.pointSize() + 6);
    const std::vector<Step> steps = {
        {"as made", [](auto&, auto&, auto) {}},
        {"a longer title",
         [](QStandardItemModel& m, QHeaderView&, Qt::Orientation o) {
             m.setHeaderData(1, o, QStringLiteral("A much longer title"));
         }},
        {"an empty title", [](QStandardItemModel& m, QHeaderView&,
                              Qt::Orientation o) { m.setHeaderData(2, o, QString()); }},
        {"a section's own font",
         [large](QStandardItemModel& m, QHeaderView&, Qt::Orientation o) {
             // FontRole gives one section its own font, apart from the header's font set in the
             // next step.
             m.setHeaderData(1, o, large, Qt::FontRole);
         }},
        {"the header's font",
         [large](QStandardItemModel&, QHeaderView& h, Qt::Orientation) { h.setFont(large); }},
        {"the sort indicator",
         [](QStandardItemModel&, QHeaderView& h, Qt::Orientation) {
             // The sort indicator on section 0 takes room beside the title, so a size kept from
             // before it was shown no longer fits that section.
             h.setSortIndicatorShown(true);
             h.setSortIndicator(0, Qt::DescendingOrder);
         }},
        {"an icon", [icon](QStandardItemModel& m, QHeaderView&,
                           Qt::Orientation o) { m.setHeaderData(2, o, icon, Qt::DecorationRole); }},
        {"the icon gone",
         [](QStandardItemModel& m, QHeaderView&, Qt::Orientation o) {
             // An empty QVariant clears the icon, so the size has to shrink back rather than keep
             // the icon's room.
             m.setHeaderData(2, o, QVariant(), Qt::DecorationRole);
         }},
        {"a size of the model's",
         [](QStandardItemModel& m, QHeaderView&, Qt::Orientation o) {
             // A SizeHintRole size comes from the model, not from measuring the title.
             m.setHeaderData(0, o, QSize(77, 33), Qt::SizeHintRole);
         }},
        {"another style", [&windows](QStandardItemModel&, QHeaderView& h,
                                     Qt::Orientation) { h.setStyle(windows.get()); }},
        {"a section inserted before the others",
         [](QStandardItemModel& m, QHeaderView&, Qt::Orientation o) {
             // Inserting at 0 moves every existing title to the next index, so a size kept for an
             // index now belongs to another title.
             if (o == Qt::Horizontal)
                 m.insertColumn(0);
             else
                 m.insertRow(0);
             m.setHeaderData(0, o, QStringLiteral("New"));
         }},
        {"the first section removed",
         [](QStandardItemModel& m, QHeaderView&, Qt::Orientation o) {
             if (o == Qt::Horizontal)
                 m.removeColumn(0);
             else
                 m.removeRow(0);
         }},
        {"disabled",
         [](QStandardItemModel&, QHeaderView& h, Qt::Orientation) { h.setEnabled(false); }},
        {"the font back", [](QStandardItemModel&, QHeaderView& h,
                             Qt::Orientation) { h.setFont(QApplication::font()); }},
    };
    // Each orientation gets a fresh 4 by 4 model and fresh headers, so the vertical run starts
    // from the same titles as the horizontal one.
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        QStandardItemModel model(4, 4);
        for (int i = 0; i < 4; ++i)
            model.setHeaderData(i, orientation, QStringLiteral("Title %1").arg(i));
        Plain plain(orientation);
        Keeping keeping(orientation);
        plain.setModel(&model);
        keeping.setModel(&model);
        for (const Step& step : steps) {
            step.change(model, plain, orientation);
            step.change(model, keeping, orientation);
            // Twice: measured, then kept.
            for (int pass = 0; pass < 2; ++pass) {
                // Counts must agree before sizes are compared, since a section change could leave
                // the headers with different numbers of sections.
                ASSERT_EQ(plain.count(), keeping.count()) << step.what;
                for (int i = 0; i < plain.count(); ++i)
                    EXPECT_EQ(plain.contents(i), keeping.contents(i))
                        << step.what << ", " << (orientation == Qt::Horizontal ? "column" : "row")
                        << " " << i << ", pass " << pass;
                // The whole header's size hint is built from its section sizes, so it is compared
                // as well.
                EXPECT_EQ(plain.sizeHint(), keeping.sizeHint()) << step.what;
            }
        }
    }
}

// Counts the sections Qt measures.
class Counting : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    // Mutable because the measuring override is const.
    mutable int measured = 0;

protected:
    // Every measurement Qt makes of a section passes through here and is counted, then Qt's own
    // result is returned.
    QSize sectionSizeFromContents(int section) const override {
        ++measured;
        return QHeaderView::sectionSizeFromContents(section);
    }
};

// Wrapping Counting shows how often the keeping layer falls through to Qt's measurement.
class KeepingCounted : public qt::KeepsSectionSizes<Counting> {
public:
    using KeepsSectionSizes::KeepsSectionSizes;
    QSize contents(int section) const { return sectionSizeFromContents(section); }
};

// The sizes are kept for every header: another header over the same titles (the grid of a
// window opened again) measures nothing anew and gives Qt's sizes; one in another font or
// style measures its own, and a style gone takes its sizes with it.
TEST(HeaderSizesQtTest, AnotherHeaderTakesTheSizesOneMeasured) {
    // Clears the store shared by all headers, so sizes kept by earlier tests cannot make the first
    // header skip measuring.
    qt::ForgetSectionSizes();
    QStandardItemModel model(1, 4);
    for (int i = 0; i < 4; ++i)
        model.setHeaderData(i, Qt::Horizontal, QStringLiteral("Title %1").arg(i));
    Plain plain(Qt::Horizontal);
    plain.setModel(&model);
    KeepingCounted first(Qt::Horizontal);
    first.setModel(&model);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first.contents(i), plain.contents(i));
    EXPECT_GT(first.measured, 0);

    KeepingCounted second(Qt::Horizontal);
    second.setModel(&model);
    // Reset after setModel, so only the contents calls below are counted.
    second.measured = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second.contents(i), plain.contents(i)) << "column " << i;
    EXPECT_EQ(second.measured, 0);

    QFont large = QApplication::font();
    large.setPointSize(large.pointSize() + 6);
    // A different font means different inputs, so the second header has to measure again instead
    // of reusing the first header's sizes.
    second.setFont(large);
    plain.setFont(large);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second.contents(i), plain.contents(i)) << "column " << i << " in a large font";
    EXPECT_GT(second.measured, 0);

    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(windows);
    // The raw pointer lets the test look up the entry after the style has been freed.
    const QStyle* gone = windows.get();
    {
        // Scoped so this header is destroyed first; the entry it stored must still be there at the
        // lookup below.
        KeepingCounted styled(Qt::Horizontal);
        styled.setModel(&model);
        styled.setStyle(windows.get());
        // Measures column 0 under the Windows style, storing an entry tied to that style.
        styled.contents(0);
    }
    // These inputs match what the styled header measured: title 0, the application font, the
    // Windows style, enabled.
    qt::SectionInputs inputs;
    inputs.text = QStringLiteral("Title 0");
    inputs.font = QApplication::font();
    inputs.style = gone;
    inputs.enabled = true;
    ASSERT_TRUE(qt::KeptSectionSize(inputs).has_value());
    // Freeing the style must drop the entries kept for it, so the same lookup now finds nothing.
    windows.reset();
    EXPECT_FALSE(qt::KeptSectionSize(inputs).has_value());
}

} // namespace
} // namespace rt
