#pragma once
// Texts laid out for drawing, kept for the application's life: a window shows the same cell
// texts each time it is opened, and laying a text out costs far more than looking it up.

#include <QFont>
#include <QStaticText>
#include <QString>

namespace rt::qt {

// A text laid out in one font, with its width.
struct ShapedText {
    QStaticText text;
    qreal width = 0;
};

// text laid out in font, elided at the right to width when wider; lineHeight is the font's.
// The same as laying it out on the spot: the text, the font and the width are the key, and
// the texts go when the fonts installed change.
ShapedText FittedText(const QString& text, const QFont& font, int width, int& lineHeight);

// Lays text out in font on the spot (what FittedText keeps).
ShapedText ShapeText(const QString& text, const QFont& font);

// Forgets every text laid out.
void ForgetShapedTexts();
// How many texts are kept (their elided forms counted too).
qsizetype KeptShapedTexts();

} // namespace rt::qt
