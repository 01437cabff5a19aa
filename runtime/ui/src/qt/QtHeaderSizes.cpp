// The header section sizes measured, for every header of the application.

#include "QtHeaderSizes.h"

#include "QtAppKept.h"

#include <QHash>
#include <QSet>
#include <QStyle>
#include <utility>
#include <vector>

namespace rt::qt {

namespace {

constexpr qsizetype kSizeLimit = 4096;

struct Store {
    // By text, then the other inputs.
    QHash<QString, std::vector<std::pair<SectionInputs, QSize>>> sizes;
    qsizetype count = 0;
    // The styles whose going makes the sizes go (another may take its place).
    QSet<const QStyle*> watched;

    void clear() {
        sizes.clear();
        count = 0;
    }
};

Store& store() {
    return AppKept<Store>();
}

} // namespace

std::optional<QSize> KeptSectionSize(const SectionInputs& inputs) {
    const Store& kept = store();
    const auto found = kept.sizes.constFind(inputs.text);
    if (found == kept.sizes.cend())
        return std::nullopt;
    for (const auto& [measured, size] : *found)
        if (measured == inputs)
            return size;
    return std::nullopt;
}

void KeepSectionSize(SectionInputs inputs, QSize size) {
    Store& kept = store();
    if (kept.count >= kSizeLimit)
        kept.clear();
    if (inputs.style && !kept.watched.contains(inputs.style)) {
        kept.watched.insert(inputs.style);
        QObject::connect(inputs.style, &QObject::destroyed, [style = inputs.style] {
            store().watched.remove(style);
            store().clear();
        });
    }
    const QString text = inputs.text;
    kept.sizes[text].emplace_back(std::move(inputs), size);
    ++kept.count;
}

void ForgetSectionSizes() {
    store().clear();
}

} // namespace rt::qt
