// The Qt border: text decoded by the font's code page, typed text encoded back, PNG grabs.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"

namespace rt {
namespace {

// PeerNeeded creates the peer first if there is none. The result is nullptr when there is still no
// peer or the widget is not a W, so callers assert on it.
template <class W> W* widgetOf(TControl* c) {
    c->PeerNeeded();
    return c->Peer() ? qobject_cast<W*>(static_cast<QWidget*>(c->Peer()->NativeWidget())) : nullptr;
}

// The charset is set before the bytes, and the widget must show them decoded by it. The first two
// cases reach the same shown text from different bytes under different charsets.
TEST(CodePageBorderTest, CaptionBytesAreDecodedWithTheFontsCharset) {
    struct Case {
        TFontCharset charset;
        const char* bytes;
        const char16_t* shown;
    };
    // "中文" in GBK and "中文" in Big5: the same characters from different bytes.
    const Case cases[] = {
        {GB2312_CHARSET, "\xD6\xD0\xCE\xC4", u"中文"},
        {CHINESEBIG5_CHARSET, "\xA4\xA4\xA4\xE5", u"中文"},
        {ANSI_CHARSET, "Plain", u"Plain"},
    };
    TForm form;
    // The controls of every case stay on the one form. Each round adds a new label and edit and
    // shows the form again.
    for (const Case& c : cases) {
        auto* label = new TLabel(&form);
        label->SetParent(&form);
        label->Font()->SetCharset(c.charset);
        label->SetCaption(c.bytes);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->Font()->SetCharset(c.charset);
        edit->SetText(c.bytes);
        form.Show();
        QLabel* ql = widgetOf<QLabel>(label);
        QLineEdit* qe = widgetOf<QLineEdit>(edit);
        ASSERT_NE(ql, nullptr);
        ASSERT_NE(qe, nullptr);
        EXPECT_EQ(ql->text(), QString::fromUtf16(c.shown)) << int(c.charset);
        EXPECT_EQ(qe->text(), QString::fromUtf16(c.shown)) << int(c.charset);
    }
    form.Hide();
}

TEST(CodePageBorderTest, ChangingTheCharsetRedecodesAndTypedTextIsEncodedBack) {
    TForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->Font()->SetCharset(CHINESEBIG5_CHARSET);
    form.Show();
    testdriver::ProcessMessages();
    // TypeText goes to the active control, so the edit must be focused before typing.
    ASSERT_EQ(form.ActiveControl(), edit);
    testdriver::TypeText("\xA4\xA4"); // Big5 "中"
    EXPECT_EQ(edit->Text(), "\xA4\xA4");
    QLineEdit* qe = widgetOf<QLineEdit>(edit);
    EXPECT_EQ(qe->text(), QString::fromUtf16(u"中"));
    // The user types into the widget directly: the control gets Big5 bytes.
    qe->setFocus();
    {
        qe->setText(QString());
        // A plain setText does not raise textEdited in Qt, so the signal is emitted by hand as
        // user typing would. The control's Text is expected to follow it, encoded in the font's
        // charset.
        emit qe->textEdited(QString::fromUtf16(u"文"));
    }
    EXPECT_EQ(edit->Text(), "\xA4\xE5");
    // Same bytes, other charset: the widget shows what they mean in GBK.
    edit->SetText("\xD6\xD0");
    // The charset changes after the text is set: the widget must decode the same bytes again
    // without a new SetText.
    edit->Font()->SetCharset(GB2312_CHARSET);
    EXPECT_EQ(qe->text(), QString::fromUtf16(u"中"));
    form.Hide();
}

// The caption keeps its '&', and only the hint's part before '|' becomes the tooltip. The password
// char turns into password echo mode, and the native window takes the form's title and client
// size. Hide must hide the window.
TEST(CodePageBorderTest, StateIsMirroredIntoTheWidgets) {
    TForm form;
    form.SetCaption("Title");
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(5, 6, 70, 20);
    button->SetCaption("&Save");
    button->SetEnabled(false);
    button->SetHint("Save it|Saves the record");
    button->SetShowHint(true);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetPasswordChar('*');
    edit->SetReadOnly(true);
    form.Show();
    auto* qb = widgetOf<QPushButton>(button);
    auto* qe = widgetOf<QLineEdit>(edit);
    ASSERT_NE(qb, nullptr);
    ASSERT_NE(qe, nullptr);
    EXPECT_EQ(qb->geometry(), QRect(5, 6, 70, 20));
    EXPECT_EQ(qb->text(), QStringLiteral("&Save"));
    EXPECT_FALSE(qb->isEnabled());
    EXPECT_EQ(qb->toolTip(), QStringLiteral("Save it"));
    EXPECT_EQ(qe->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(qe->isReadOnly());
    auto* window = static_cast<QWidget*>(form.Peer()->NativeWidget());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(window->size(), QSize(form.ClientWidth(), form.ClientHeight()));
    EXPECT_TRUE(window->isVisible());
    form.Hide();
    EXPECT_FALSE(window->isVisible());
}

TEST(GrabTest, GrabToPngWritesAnImageWithTheFormsContent) {
    TForm form;
    // Without a border the grabbed image is expected to be exactly 200×100, so the pixel positions
    // below fall in known places.
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 200, 100);
    form.SetColor(clWhite);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAlign(alTop);
    panel->SetColor(clNavy);
    panel->SetHeight(30);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(10, 50, 100, 20);
    label->Font()->SetCharset(GB2312_CHARSET);
    label->SetCaption("\xD6\xD0\xCE\xC4");
    form.Show();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string path = (dir.path() + "/form.png").toStdString();
    ASSERT_TRUE(testdriver::GrabToPng(&form, path));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PNG file starts with this fixed eight-byte signature.
    EXPECT_EQ(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    file.close();
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(200, 100));
    // (100,10) lies in the 30-pixel top panel. (190,90) lies below the panel and outside the
    // label.
    EXPECT_EQ(image.pixelColor(100, 10), QColor(0, 0, 0x80)) << "the navy panel";
    EXPECT_EQ(image.pixelColor(190, 90), QColor(Qt::white)) << "the form's background";
    // The label drew something (glyphs) in its area.
    int dark = 0;
    // Counts pixels with lightness below 128 in the label's 100×20 rectangle. More than ten means
    // glyphs were drawn.
    for (int y = 50; y < 70; ++y)
        for (int x = 10; x < 110; ++x)
            if (image.pixelColor(x, y).lightness() < 128)
                ++dark;
    EXPECT_GT(dark, 10);
    form.Hide();
}

} // namespace
} // namespace rt
