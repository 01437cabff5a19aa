// A widget (and a combo box's list) shows its control's font and colours whether it inherits them
// from its parent's widget (the control follows its parent and the values agree) or has them set.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TextMetrics.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"

namespace rt::qt {
// The font a widget is given for a control's font (internal to the library, exported).
QFont ToQFont(const TFont& font);
} // namespace rt::qt

namespace rt {
namespace {

// PeerNeeded comes first, so a widget exists even on a form that has not been shown. Returns null
// when the control has no peer.
QWidget* widgetOf(TControl& c) {
    c.PeerNeeded();
    return c.Peer() ? static_cast<QWidget*>(c.Peer()->NativeWidget()) : nullptr;
}

// After ColorToRGB, red is in the low byte, then green, then blue. For example, 0x00FF8000 gives
// red 0x00, green 0x80 and blue 0xFF.
QColor rgbOf(TColor colour) {
    TColor rgb = ColorToRGB(colour);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// What the control says against what its widget shows, empty when they agree.
std::string mismatch(TControl& control) {
    QWidget* w = widgetOf(control);
    if (!w)
        return "no widget";
    const TFont& font = *control.Font();
    std::string out;
    // Heights are compared by magnitude: Height -20 must give a 20-pixel widget font.
    if (w->font().pixelSize() != std::abs(font.Height()))
        out += " size " + std::to_string(w->font().pixelSize());
    if (w->font().bold() != font.Style().Contains(fsBold))
        out += " bold";
    // The family must equal the control's Name exactly, so a substituted face counts as a
    // mismatch.
    if (w->font().family().toStdString() != font.Name())
        out += " family " + w->font().family().toStdString();
    // The text colour is checked against the font's colour in the Active and Inactive groups, for
    // all three text roles. Each role that disagrees adds its own entry.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            if (w->palette().color(group, role) != rgbOf(font.Color()))
                out += " text colour " + w->palette().color(group, role).name().toStdString();
    }
    // The background roles must equal the control's Color in the Disabled group too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            if (w->palette().color(group, role) != rgbOf(control.Color()))
                out += " colour " + w->palette().color(group, role).name().toStdString();
    // A combo box's list, made when first needed, has the box's font.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view()->font() != w->font())
        out += " list font " + std::to_string(combo->view()->font().pixelSize());
    // Empty only when every check passed, which is what the test expects.
    return out;
}

// Every case runs for three child kinds and both showing orders, each on a new form, so 13 cases
// give 78 runs. Both the panel and the child are compared with their own controls, so each run
// checks whatever font and colour the controls end up holding.
TEST(FontColourQtTest, WidgetsShowTheirControlsFontAndColourAsParentsChange) {
    using Step = void (*)(TPanel & parent, TControl & child);
    struct Case {
        const char* name;
        Step step;
    };
    const Case cases[] = {
        {"follows", [](TPanel&, TControl&) {}},
        {"parent's size", [](TPanel& p, TControl&) { p.Font()->SetHeight(-20); }},
        {"parent's style", [](TPanel& p, TControl&) { p.Font()->SetStyle(TFontStyles{fsBold}); }},
        {"parent's face", [](TPanel& p, TControl&) { p.Font()->SetName("Courier New"); }},
        {"parent's font colour", [](TPanel& p, TControl&) { p.Font()->SetColor(clGreen); }},
        {"parent's colour", [](TPanel& p, TControl&) { p.SetColor(clRed); }},
        {"own font off, parent's size",
         [](TPanel& p, TControl& c) {
             // The child stops following before the panel's size and font colour change.
             c.SetParentFont(false);
             p.Font()->SetHeight(-20);
             p.Font()->SetColor(clGreen);
         }},
        {"own colour off, parent's colour",
         [](TPanel& p, TControl& c) {
             c.SetParentColor(false);
             p.SetColor(clRed);
         }},
        {"own size, parent's sizes",
         [](TPanel& p, TControl& c) {
             // The panel passes through the child's own -20 on its way to -9. The child's widget
             // must still show what the child's font holds at the end.
             c.Font()->SetHeight(-20);
             p.Font()->SetHeight(-20);
             p.Font()->SetHeight(-9);
         }},
        {"own size equal to the parent's, parent's size",
         [](TPanel& p, TControl& c) {
             // The child's height is set to the value it already inherits, and then the panel
             // changes. The child is checked against whatever its own font holds afterwards.
             c.Font()->SetHeight(p.Font()->Height());
             p.Font()->SetHeight(-20);
         }},
        {"own colour equal to the parent's, parent's colour",
         [](TPanel& p, TControl& c) {
             c.SetColor(p.Color());
             p.SetColor(clRed);
         }},
        {"own font colour, parent's font colour",
         [](TPanel& p, TControl& c) {
             c.Font()->SetColor(clBlue);
             p.Font()->SetColor(clGreen);
         }},
        {"own then parent's again, parent's font and colour",
         [](TPanel& p, TControl& c) {
             // Own values are set first, then following is switched back on before the panel
             // changes to -15 and red.
             c.Font()->SetHeight(-20);
             c.SetColor(clYellow);
             c.SetParentFont(true);
             c.SetParentColor(true);
             p.Font()->SetHeight(-15);
             p.SetColor(clRed);
         }},
    };
    for (const Case& c : cases)
        for (int kind = 0; kind < 3; ++kind)
            for (bool shownFirst : {true, false}) {
                const std::string label = std::string(c.name) + ", child " + std::to_string(kind) +
                                          (shownFirst ? ", shown first" : ", shown after");
                TForm form;
                form.SetBounds(0, 0, 300, 200);
                auto* panel = new TPanel(&form);
                panel->SetParent(&form);
                panel->SetBounds(0, 0, 280, 180);
                // Kind 0 is an edit, 1 a label and 2 a combo box, whose list view mismatch also
                // checks.
                TControl* child = kind == 0   ? static_cast<TControl*>(new TEdit(&form))
                                  : kind == 1 ? static_cast<TControl*>(new TLabel(&form))
                                              : static_cast<TControl*>(new TComboBox(&form));
                child->SetParent(panel);
                child->SetBounds(10, 10, 120, 24);
                // With shownFirst, the step runs on live widgets. Otherwise the values are set
                // before the form shows and must be in place once it does.
                if (shownFirst)
                    form.Show();
                c.step(*panel, *child);
                if (!shownFirst)
                    form.Show();
                EXPECT_EQ(mismatch(*panel), "") << label << ": the parent";
                EXPECT_EQ(mismatch(*child), "") << label;
                form.Hide();
            }
}

// Sets all five font properties that the font cases vary.
void describe(TFont& font, const char* name, TFontCharset charset, Integer height,
              TFontStyles style, TFontPitch pitch) {
    font.SetName(name);
    font.SetCharset(charset);
    font.SetHeight(height);
    font.SetStyle(style);
    font.SetPitch(pitch);
}

TEST(FontColourQtTest, FontsMadeAgainOrSharedHaveTheDescribedValues) {
    struct Case {
        const char* name;
        TFontCharset charset;
        Integer height;
        TFontStyles style;
        TFontPitch pitch;
    };
    const Case cases[] = {
        {"MS Sans Serif", DEFAULT_CHARSET, -11, {}, fpDefault},
        {"MS Sans Serif", DEFAULT_CHARSET, -12, {}, fpDefault},
        {"MS Sans Serif", DEFAULT_CHARSET, -11, TFontStyles{fsBold}, fpDefault},
        {"MS Sans Serif", DEFAULT_CHARSET, -11, TFontStyles{fsItalic, fsUnderline}, fpDefault},
        {"MS Sans Serif", DEFAULT_CHARSET, -11, TFontStyles{fsStrikeOut}, fpDefault},
        {"MS Sans Serif", GB2312_CHARSET, -11, {}, fpDefault},
        {"MS Sans Serif", CHINESEBIG5_CHARSET, -11, {}, fpDefault},
        {"Courier New", DEFAULT_CHARSET, 13, {}, fpFixed},
        {"Courier New", DEFAULT_CHARSET, 13, {}, fpVariable},
    };
    auto check = [](const Case& c, const QFont& q, const std::string& label) {
        EXPECT_EQ(q.family().toStdString(), c.name) << label;
        // GB2312_CHARSET and CHINESEBIG5_CHARSET give the QFont a second family after the named
        // one. Other charsets give only the name.
        EXPECT_EQ(q.families().size(),
                  c.charset == GB2312_CHARSET || c.charset == CHINESEBIG5_CHARSET ? 2 : 1)
            << label;
        // The sign is dropped: both -11 and 13 become that many pixels.
        EXPECT_EQ(q.pixelSize(), std::abs(c.height)) << label;
        EXPECT_EQ(q.bold(), c.style.Contains(fsBold)) << label;
        EXPECT_EQ(q.italic(), c.style.Contains(fsItalic)) << label;
        EXPECT_EQ(q.underline(), c.style.Contains(fsUnderline)) << label;
        EXPECT_EQ(q.strikeOut(), c.style.Contains(fsStrikeOut)) << label;
        // Only fpFixed gives a fixed-pitch font; fpDefault and fpVariable do not.
        EXPECT_EQ(q.fixedPitch(), c.pitch == fpFixed) << label;
    };
    // Made, met again, changed by a holder, then pushed out by many other fonts and made again.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            const std::string label = std::string(c.name) + " " + std::to_string(c.height) +
                                      ", round " + std::to_string(round);
            TFont font;
            describe(font, c.name, c.charset, c.height, c.style, c.pitch);
            QFont q = qt::ToQFont(font);
            check(c, q, label);
            check(c, qt::ToQFont(font), label + ", again");
            // Flips bold and adds 5 pixels to the held copy, for example 11 to 16. The next
            // ToQFont of the same TFont must still give 11 pixels and the described style.
            q.setBold(!q.bold());
            q.setPixelSize(q.pixelSize() + 5);
            check(c, qt::ToQFont(font), label + ", after a holder's change");
        }
        if (round == 1)
            for (Integer h = 30; h < 60; ++h) {
                TFont other;
                other.SetHeight(-h);
                EXPECT_EQ(qt::ToQFont(other).pixelSize(), h);
            }
    }
}

TEST(FontColourQtTest, TextExtentsMeasuredAgainMatchFreshMeasures) {
    struct Case {
        Integer height;
        TFontStyles style;
        TFontCharset charset;
        const char* text;
        Cardinal codePage;
    };
    // Each differs from the one before it in one thing the extent depends on.
    const Case cases[] = {
        {-12, {}, DEFAULT_CHARSET, "Abc", 1252},
        {-13, {}, DEFAULT_CHARSET, "Abc", 1252},
        {-13, TFontStyles{fsBold}, DEFAULT_CHARSET, "Abc", 1252},
        {-13, TFontStyles{fsBold}, DEFAULT_CHARSET, "Abcd", 1252},
        {-13, TFontStyles{fsBold}, GB2312_CHARSET, "Abcd", 1252},
        {-13, TFontStyles{fsBold}, GB2312_CHARSET, "\xB7\xD6\xC0\xE0", 936},
        {-13, TFontStyles{fsBold}, GB2312_CHARSET, "\xB7\xD6\xC0\xE0", 1252},
        {-13, {}, DEFAULT_CHARSET, "", 1252},
    };
    // Two rounds, so each description is measured a second time after the whole list has been
    // measured once.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            const std::string label = std::string(c.text) + " " + std::to_string(c.height) +
                                      ", round " + std::to_string(round);
            TFont font;
            describe(font, TFont::DefaultName, c.charset, c.height, c.style, fpDefault);
            // The same bytes under another code page give different wide text, which is why the
            // last two non-empty cases differ only in code page.
            WideString w = AnsiToWide(c.text, c.codePage);
            // A metrics object built from a fresh QFont is the reference the library's extent must
            // match.
            QFontMetrics fresh(qt::ToQFont(font));
            TTextExtent e = TextExtent(font, c.text, c.codePage);
            // The width must equal the advance of the text converted with the case's code page.
            // The last case measures an empty string.
            EXPECT_EQ(e.Width, fresh.horizontalAdvance(
                                   QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()))))
                << label;
            // The expected height is the metrics' line height, which does not depend on the text.
            EXPECT_EQ(e.Height, fresh.height()) << label;
        }
}

} // namespace
} // namespace rt
