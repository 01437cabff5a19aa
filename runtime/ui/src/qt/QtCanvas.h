#pragma once
// The canvas a control draws on while one of its widgets paints: a QPainter moved so that the
// control's client coordinates land where the widget shows them.

#include <QPainter>
#include <QPoint>

#include "rt/ui/Canvas.h"

namespace rt::qt {

class QtCanvas : public TCanvas {
public:
    // origin: where the painted widget's top left lies in the control's client coordinates.
    QtCanvas(QPainter& painter, QPoint origin, Cardinal codePage);
    ~QtCanvas() override;

    void FillRect(const TRect& r) override;
    void FrameRect(const TRect& r) override;
    void TextOut(int x, int y, std::string_view text) override;
    void TextRect(const TRect& clip, int x, int y, std::string_view text) override;
    void Draw(int x, int y, std::string_view imageBytes, bool transparent) override;

protected:
    void DrawLine(int x1, int y1, int x2, int y2) override;

private:
    QString decode(std::string_view text) const;
    void drawText(int x, int y, const QString& text);

    QPainter& m_painter;
};

} // namespace rt::qt
