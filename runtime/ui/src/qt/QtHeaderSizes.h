#pragma once
// A header that keeps the sizes it measured for its sections' contents.

#include <QAbstractItemModel>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QVariant>

#include <vector>

namespace rt::qt {

// Qt forgets a header's size hint at every resized section, changed header data and reset,
// and the table view asks for it at each of its layouts: every section's title was measured
// again each time. A section's size follows only what is read here (its text, font, icon,
// size hint, the sort indicator, the header's font and style), so a section whose inputs are
// as before gives the size measured then.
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
        Measured inputs;
        inputs.text = model->headerData(logicalIndex, orientation, Qt::DisplayRole).toString();
        inputs.sectionFont = model->headerData(logicalIndex, orientation, Qt::FontRole);
        inputs.font = this->font();
        inputs.style = this->style();
        inputs.sortIndicator = this->isSortIndicatorShown();
        inputs.enabled = this->isEnabled();
        const auto at = static_cast<std::size_t>(logicalIndex);
        if (at < m_measured.size() && m_measured[at].valid && m_measured[at].inputs == inputs)
            return m_measured[at].size;
        const QSize size = Header::sectionSizeFromContents(logicalIndex);
        if (at >= m_measured.size())
            m_measured.resize(at + 1);
        m_measured[at] = {true, std::move(inputs), size};
        return size;
    }

    bool event(QEvent* event) override {
        // What a style or font change alters is not all in the inputs (a style's settings).
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
            event->type() == QEvent::ScreenChangeInternal)
            m_measured.clear();
        return Header::event(event);
    }

private:
    struct Measured {
        QString text;
        QVariant sectionFont;
        QFont font;
        const QStyle* style = nullptr;
        bool sortIndicator = false;
        bool enabled = false;
        bool operator==(const Measured&) const = default;
    };
    struct Entry {
        bool valid = false;
        Measured inputs;
        QSize size;
    };
    mutable std::vector<Entry> m_measured;
};

} // namespace rt::qt
