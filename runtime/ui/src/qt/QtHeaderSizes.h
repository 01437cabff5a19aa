#pragma once
// Headers that keep the sizes measured for their sections' contents.

#include <QAbstractItemModel>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QVariant>

#include <optional>

namespace rt::qt {

// What a header section's size follows: its text, its font, the header's font and style, the
// sort indicator, the header's state and orientation.
struct SectionInputs {
    QString text;
    QVariant sectionFont;
    QFont font;
    const QStyle* style = nullptr;
    bool sortIndicator = false;
    bool enabled = false;
    Qt::Orientation orientation = Qt::Horizontal;
    bool operator==(const SectionInputs&) const = default;
};

// The size measured before for these inputs by any header of the application (nullopt: none).
std::optional<QSize> KeptSectionSize(const SectionInputs& inputs);
void KeepSectionSize(SectionInputs inputs, QSize size);
// Forgets every size measured (a style or a screen changed).
void ForgetSectionSizes();

// Qt forgets a header's size hint at every resized section, changed header data and reset,
// and the table view asks for it at each of its layouts: every section's title was measured
// again each time, and again in each window opened. A section's size follows only what is read
// here (its text, font, icon, size hint, the sort indicator, the header's font and style), so a
// section whose inputs were measured before, in this header or another, gives the size
// measured then.
template <class Header> class KeepsSectionSizes : public Header {
public:
    using Header::Header;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override {
        const QAbstractItemModel* model = this->model();
        if (!model || logicalIndex < 0)
            return Header::sectionSizeFromContents(logicalIndex);
        const Qt::Orientation orientation = this->orientation();
        // An icon or a size of the model's own: measured as Qt does, each time.
        if (model->headerData(logicalIndex, orientation, Qt::SizeHintRole).isValid() ||
            model->headerData(logicalIndex, orientation, Qt::DecorationRole).isValid())
            return Header::sectionSizeFromContents(logicalIndex);
        SectionInputs inputs;
        inputs.text = model->headerData(logicalIndex, orientation, Qt::DisplayRole).toString();
        inputs.sectionFont = model->headerData(logicalIndex, orientation, Qt::FontRole);
        inputs.font = this->font();
        inputs.style = this->style();
        inputs.sortIndicator = this->isSortIndicatorShown();
        inputs.enabled = this->isEnabled();
        inputs.orientation = orientation;
        if (const std::optional<QSize> kept = KeptSectionSize(inputs))
            return *kept;
        const QSize size = Header::sectionSizeFromContents(logicalIndex);
        KeepSectionSize(std::move(inputs), size);
        return size;
    }

    bool event(QEvent* event) override {
        // What a style or screen change alters is not all in the inputs (a style's settings, a
        // screen's resolution); a style may also take the place of one gone.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::ScreenChangeInternal)
            ForgetSectionSizes();
        return Header::event(event);
    }
};

} // namespace rt::qt
