// The texts laid out for drawing, by font.

#include "QtShapedTexts.h"

#include "QtAppKept.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <deque>
#include <utility>

namespace rt::qt {

namespace {

// The texts of one font, and their elided forms by width.
struct FontTexts {
    // Compared with == by textsIn to find a font's entry; lineHeight is measured once, when the
    // entry is made.
    QFont font;
    int lineHeight = 0;
    QHash<QString, ShapedText> shaped;
    // Keyed by text and target width, so the same text fitted to 100 and to 80 pixels gives two
    // entries; the elided string is shaped again through shaped.
    QHash<std::pair<QString, int>, QString> elided;
};

// kTextLimit bounds the summed shaped and elided entries of all fonts, and kFontLimit the number
// of fonts; both are checked only when a new font is added.
constexpr qsizetype kTextLimit = 8192;
constexpr std::size_t kFontLimit = 16;

struct Store {
    // A deque: a font's texts stay where they are while others are added.
    std::deque<FontTexts> fonts;
    // Incremented on every insert into any font's shaped or elided table; reset only by clear.
    qsizetype texts = 0;

    void clear() {
        fonts.clear();
        texts = 0;
    }
};

Store& store() {
    Store& kept = AppKept<Store>();
    // The static runs once per process, so the clearing is connected only if a QGuiApplication
    // exists at the first call.
    static const bool watched = [] {
        // A font installed or removed may change the glyphs a text is drawn with.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app,
                             [] { AppKept<Store>().clear(); });
        return true;
    }();
    (void)watched;
    return kept;
}

FontTexts& textsIn(const QFont& font) {
    Store& kept = store();
    for (FontTexts& texts : kept.fonts)
        if (texts.font == font)
            return texts;
    // Past either limit the whole store is dropped, not one font; an existing font's tables are
    // never trimmed here.
    if (kept.texts > kTextLimit || kept.fonts.size() >= kFontLimit)
        kept.clear();
    FontTexts& made = kept.fonts.emplace_back();
    made.font = font;
    made.lineHeight = QFontMetrics(font).height();
    return made;
}

const ShapedText& shapedIn(FontTexts& texts, const QString& text) {
    auto found = texts.shaped.find(text);
    if (found == texts.shaped.end()) {
        found = texts.shaped.insert(text, ShapeText(text, texts.font));
        ++store().texts;
    }
    return *found;
}

} // namespace

ShapedText ShapeText(const QString& text, const QFont& font) {
    ShapedText laid;
    laid.text.setText(text);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.text.prepare(QTransform(), font);
    laid.width = laid.text.size().width();
    return laid;
}

ShapedText FittedText(const QString& text, const QFont& font, int width, int& lineHeight) {
    FontTexts& texts = textsIn(font);
    lineHeight = texts.lineHeight;
    const ShapedText& whole = shapedIn(texts, text);
    // A text 120 pixels wide asked to fit 100 falls through to elision; at 100 or less it is
    // returned whole.
    if (whole.width <= width)
        return whole;
    const auto key = std::make_pair(text, width);
    auto elided = texts.elided.find(key);
    if (elided == texts.elided.end()) {
        elided =
            texts.elided.insert(key, QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        ++store().texts;
    }
    // The elided form is shaped and kept like any other text, so it also counts towards
    // kTextLimit.
    return shapedIn(texts, *elided);
}

void ForgetShapedTexts() {
    store().clear();
}

qsizetype KeptShapedTexts() {
    return store().texts;
}

} // namespace rt::qt
