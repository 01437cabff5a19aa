// Text measuring through the font metrics of the font the runtime's widgets draw with.

#include <QCoreApplication>
#include <QFontMetrics>
#include <string>
#include <unordered_map>

#include "QtPeer.h"
#include "rt/ui/TextMetrics.h"

namespace rt {

namespace {

// Extents measured before, by font, code page and text: a window measures the same captions
// each time it is shown, and shaping a text costs far more than looking it up.
std::unordered_map<std::string, TTextExtent>& measured() {
    static std::unordered_map<std::string, TTextExtent> extents;
    static const bool cleared = [] {
        // The fonts measured in go with the application.
        qAddPostRoutine([] { measured().clear(); });
        return true;
    }();
    (void)cleared;
    return extents;
}

std::string keyOf(const TFont& font, std::string_view text, Cardinal codePage) {
    std::string key = font.Name();
    key += '\0';
    for (Integer n : {static_cast<Integer>(font.Charset()), font.Height(),
                      static_cast<Integer>(font.Pitch() == fpFixed),
                      static_cast<Integer>(ResolveCodePage(codePage))})
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        key += font.Style().Contains(s) ? '1' : '0';
    key.append(text);
    return key;
}

} // namespace

TTextExtent TextExtent(const TFont& font, std::string_view text, Cardinal codePage) {
    constexpr std::size_t kept = 4096;
    auto& extents = measured();
    std::string key = keyOf(font, text, codePage);
    if (auto it = extents.find(key); it != extents.end())
        return it->second;
    WideString w = AnsiToWide(text, codePage);
    QString s = QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
    QFontMetrics metrics(qt::ToQFont(font));
    TTextExtent extent{metrics.horizontalAdvance(s), metrics.height()};
    if (extents.size() >= kept)
        extents.clear();
    extents.emplace(std::move(key), extent);
    return extent;
}

} // namespace rt
