// The canvas over a QPainter.

#include "QtCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "QtPeer.h"

namespace rt::qt {

// Draws for TCanvas through a borrowed QPainter: the constructor saves the painter's state and
// shifts its origin, and the destructor restores it, so a canvas must live only while its painter
// paints. Text is converted from the canvas's code page to UTF-16 before drawing. Straight lines
// and frames are filled rectangles; images arrive as encoded bytes decoded on each call.
QtCanvas::QtCanvas(QPainter& painter, QPoint origin, Cardinal codePage)
    : TCanvas(codePage), m_painter(painter) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.translate(-origin);
}

QtCanvas::~QtCanvas() {
    m_painter.restore();
}

QString QtCanvas::decode(std::string_view text) const {
    WideString w = AnsiToWide(text, CodePage());
    return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

void QtCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    const int width = Pen()->Width();
    const QColor color = ToQColor(Pen()->Color());
    // Straight lines are the pen's width wide to the right of (or below) them, as rules are.
    if (x1 == x2) {
        m_painter.fillRect(QRect(x1, std::min(y1, y2 + 1), width, std::abs(y2 - y1)), color);
        return;
    }
    if (y1 == y2) {
        m_painter.fillRect(QRect(std::min(x1, x2 + 1), y1, std::abs(x2 - x1), width), color);
        return;
    }
    m_painter.setPen(QPen(color, width));
    m_painter.drawLine(x1, y1, x2, y2);
}

void QtCanvas::FillRect(const TRect& r) {
    if (Brush()->Style() == bsSolid)
        m_painter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush()->Color()));
}

// Edges are one pixel wide in the brush colour; Right and Bottom are exclusive, hence Right - 1
// and Bottom - 1. Empty rectangles draw nothing.
void QtCanvas::FrameRect(const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    const QColor color = ToQColor(Brush()->Color());
    m_painter.fillRect(QRect(r.Left, r.Top, r.Width(), 1), color);
    m_painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), color);
    m_painter.fillRect(QRect(r.Left, r.Top, 1, r.Height()), color);
    m_painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), color);
}

void QtCanvas::drawText(int x, int y, const QString& text) {
    const QFont font = ToQFont(*Font());
    const QFontMetrics metrics(font);
    m_painter.setFont(font);
    m_painter.setPen(ToQColor(Font()->Color()));
    // y is the top of the text, so the baseline is one ascent below it.
    m_painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void QtCanvas::TextOut(int x, int y, std::string_view text) {
    const QString s = decode(text);
    if (Brush()->Style() == bsSolid) {
        const QFontMetrics metrics(ToQFont(*Font()));
        m_painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                           ToQColor(Brush()->Color()));
    }
    drawText(x, y, s);
}

void QtCanvas::TextRect(const TRect& clip, int x, int y, std::string_view text) {
    m_painter.save();
    m_painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()),
                          Qt::IntersectClip);
    FillRect(clip);
    drawText(x, y, decode(text));
    m_painter.restore();
}

void QtCanvas::Draw(int x, int y, std::string_view imageBytes, bool transparent) {
    QImage image;
    if (imageBytes.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(imageBytes.data()),
                                                  static_cast<int>(imageBytes.size())))
        return;
    if (transparent && image.height() > 0 && image.width() > 0) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Every pixel exactly the colour of the bottom-left one is cleared.
        const QRgb key = image.pixel(0, image.height() - 1);
        for (int row = 0; row < image.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col)
                if (line[col] == key)
                    line[col] = qRgba(0, 0, 0, 0);
        }
    }
    m_painter.drawImage(QPoint(x, y), image);
}

} // namespace rt::qt
