// Text measuring through the font metrics of the font the runtime's widgets draw with.

#include <QFontMetrics>

#include "QtPeer.h"
#include "rt/ui/TextMetrics.h"

namespace rt {

TTextExtent TextExtent(const TFont& font, std::string_view text, Cardinal codePage) {
    WideString w = AnsiToWide(text, codePage);
    QString s = QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
    QFontMetrics metrics(qt::ToQFont(font));
    return {metrics.horizontalAdvance(s), metrics.height()};
}

} // namespace rt
