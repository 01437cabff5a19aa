#pragma once
// TCanvas: what a control draws on while the window system paints it: a pen for lines, a brush
// for fills and text backgrounds, a font for text, and a pen position. Coordinates are the
// control's client coordinates; the window system hands a canvas to the control's drawing
// steps and takes it back when the paint ends.
//
// Deviations from the platform:
// - Only the drawing the runtime's controls need: lines, filled and framed rectangles, text and
//   images from file bytes. Pens are solid (no modes or styles), brushes solid or clear.
// - Text bytes are read in the canvas's code page (the control's).
// - Draw with transparent leaves out the colour of the image's bottom-left pixel, as the
//   platform's bitmaps do in their automatic transparent mode.

#include <string_view>

#include "rt/CodePage.h"
#include "rt/Graphics.h"
#include "rt/ui/Controls.h"
#include "rt/ui/TextMetrics.h"

namespace rt {

enum TBrushStyle { bsSolid, bsClear };

class TPen {
public:
    TColor Color() const { return m_color; }
    void SetColor(TColor v) { m_color = v; }
    // Width in pixels (at least 1).
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v > 0 ? v : 1; }

private:
    TColor m_color = clBlack;
    int m_width = 1;
};

class TBrush {
public:
    TColor Color() const { return m_color; }
    void SetColor(TColor v) { m_color = v; }
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle v) { m_style = v; }

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

class TCanvas {
public:
    explicit TCanvas(Cardinal codePage = CP_ACP) : m_codePage(codePage) {}
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen* Pen() { return &m_pen; }
    TBrush* Brush() { return &m_brush; }
    TFont* Font() { return &m_font; }
    Cardinal CodePage() const { return m_codePage; }

    int PenPosX() const { return m_penX; }
    int PenPosY() const { return m_penY; }
    void MoveTo(int x, int y) {
        m_penX = x;
        m_penY = y;
    }
    // A line in the pen from the pen position up to (not including) x, y, which becomes the
    // pen position.
    void LineTo(int x, int y);

    // Fills r (right and bottom edges excluded) with the brush.
    virtual void FillRect(const TRect& r) = 0;
    // A one-pixel border just inside r in the brush colour.
    virtual void FrameRect(const TRect& r) = 0;
    // Writes text in the font with its top left at x, y; the brush fills behind it unless clear.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // As TextOut, with nothing drawn outside clip (which the brush fills first unless clear).
    virtual void TextRect(const TRect& clip, int x, int y, std::string_view text) = 0;
    // Draws the image file bytes (PNG or BMP) at their size with the top left at x, y.
    virtual void Draw(int x, int y, std::string_view imageBytes, bool transparent = false) = 0;

    TTextExtent TextExtent(std::string_view text) const {
        return rt::TextExtent(m_font, text, m_codePage);
    }
    int TextWidth(std::string_view text) const { return TextExtent(text).Width; }
    int TextHeight(std::string_view text) const { return TextExtent(text).Height; }

protected:
    // A line in the pen from x1, y1 up to (not including) x2, y2.
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;

private:
    TPen m_pen;
    TBrush m_brush;
    TFont m_font;
    Cardinal m_codePage;
    int m_penX = 0;
    int m_penY = 0;
};

inline void TCanvas::LineTo(int x, int y) {
    DrawLine(m_penX, m_penY, x, y);
    MoveTo(x, y);
}

} // namespace rt
