// What the common controls' widgets show: status panel texts, tabs, and a grab of a form with
// Chinese text in its status bar.

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"

namespace rt {
namespace {

// Calls PeerNeeded first, so even a control that has not been realised yet gets its peer before
// the widget is read. The result is null only when the control still has no peer after that. The
// native handle is cast to QWidget.
QWidget* widgetOf(TControl* c) {
    c->PeerNeeded();
    return c->Peer() ? static_cast<QWidget*>(c->Peer()->NativeWidget()) : nullptr;
}

// Returns the texts of the QLabel children that sit directly under the widget, in findChildren
// order. Labels nested deeper are not included, so a status bar's panels are read one label each.
QStringList labelTexts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        out << l->text();
    return out;
}

// Each panel shows as one label. Simple mode replaces them all with a single label holding
// SimpleText. Leaving simple mode builds the labels again from the panels that remain.
TEST(ComCtrlsQtTest, StatusBarShowsItsPanelsOrItsSimpleText) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* bar = new TStatusBar(&form);
    bar->SetParent(&form);
    // The GB2312 charset tells the bar how to turn the panel's byte string into Unicode. The check
    // further down expects the first label to hold the same text as UTF-8.
    bar->Font()->SetCharset(GB2312_CHARSET);
    bar->Panels()->Add()->SetText("\xBE\xCD\xD0\xF7"); // "就绪" in GBK
    bar->Panels()->Add()->SetText("2");
    form.Show();
    // The widgets are built and laid out only once queued messages run, so the labels are read
    // after this.
    testdriver::ProcessMessages();
    QWidget* w = widgetOf(bar);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(labelTexts(w), (QStringList{QString::fromUtf8("就绪"), "2"}));
    bar->Panels()->Items(1)->SetText("changed");
    // QStringList::value returns an empty string for a missing index. A missing second label
    // therefore fails the comparison instead of reading out of range.
    EXPECT_EQ(labelTexts(w).value(1), "changed");
    bar->SetSimpleText("simple");
    bar->SetSimplePanel(true);
    EXPECT_EQ(labelTexts(w), QStringList{"simple"});
    bar->SetSimplePanel(false);
    // This runs after simple mode is turned off, so panel 0 is deleted from the panel list. Only
    // the second panel is left, with the text it was given earlier.
    bar->Panels()->Delete(0);
    EXPECT_EQ(labelTexts(w), QStringList{"changed"});
    form.Hide();
}

// With page "Two" hidden, the bar has two tabs, and tab index 1 has to be mapped back to page
// index 2.
TEST(ComCtrlsQtTest, TabsListTheVisiblePagesAndAClickTurnsThePage) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    const char* captions[] = {"One", "Two", "Three"};
    for (const char* caption : captions) {
        auto* sheet = new TTabSheet(&form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pc);
    }
    // The tab is hidden before the form is shown, so the tab bar is built without it. Tab indexes
    // then skip it, and tab 1 is "Three".
    pc->Pages(1)->SetTabVisible(false);
    form.Show();
    testdriver::ProcessMessages();
    auto* tabs = widgetOf(pc)->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Three");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Emitting tabBarClicked directly runs the page control's click handling without any mouse
    // event. The control must translate tab 1 into page 2 and make that page active.
    emit tabs->tabBarClicked(1);
    EXPECT_EQ(pc->ActivePage(), pc->Pages(2));
    EXPECT_EQ(tabs->currentIndex(), 1);
    form.Hide();
}

TEST(ComCtrlsQtTest, AHiddenPagesControlsGetTheirWidgetsWhenThePageIsShown) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    std::vector<TEdit*> edits;
    for (int i = 0; i < 2; ++i) {
        auto* sheet = new TTabSheet(&form);
        sheet->SetPageControl(pc);
        auto* edit = new TEdit(&form);
        edit->SetParent(sheet);
        edits.push_back(edit);
    }
    form.Show();
    testdriver::ProcessMessages();
    // After show, only the active first page has realised its edit. The edit on the second page
    // still has no peer.
    EXPECT_TRUE(edits[0]->PeerAllocated());
    EXPECT_FALSE(edits[1]->PeerAllocated());
    // The control keeps its state without a widget, and the widget shows it once made.
    edits[1]->SetText("typed while hidden");
    // With no widget yet, Text is answered from the control's own state.
    EXPECT_EQ(edits[1]->Text(), "typed while hidden");
    // Turning to page 1 shows that sheet, and that is when its children's widgets are made.
    // ProcessMessages lets the creation and the layout run.
    pc->SetActivePageIndex(1);
    testdriver::ProcessMessages();
    ASSERT_TRUE(edits[1]->PeerAllocated());
    auto* line = qobject_cast<QLineEdit*>(widgetOf(edits[1]));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "typed while hidden");
    EXPECT_TRUE(line->isVisible());
    // Focus set on the newly realised edit must reach the form, which records it as ActiveControl.
    edits[1]->SetFocus();
    testdriver::ProcessMessages();
    EXPECT_EQ(form.ActiveControl(), edits[1]);
    form.Hide();
}

TEST(ComCtrlsQtTest, ASheetKeepsThePageControlsDisplayAreaWhateverSizeItIsAsked) {
    // The name labels a failing case through SCOPED_TRACE. Each resize is a captureless lambda, so
    // it converts to the plain function pointer.
    struct Case {
        const char* name;
        void (*resize)(TTabSheet&);
    };
    const Case cases[] = {
        {"SetWidth", [](TTabSheet& s) { s.SetWidth(5600); }},
        {"SetClientWidth", [](TTabSheet& s) { s.SetClientWidth(5600); }},
        {"SetHeight", [](TTabSheet& s) { s.SetHeight(3000); }},
        {"SetClientHeight", [](TTabSheet& s) { s.SetClientHeight(10); }},
        {"SetBounds", [](TTabSheet& s) { s.SetBounds(40, 50, 5600, 3000); }},
        {"SetLeft", [](TTabSheet& s) { s.SetLeft(-300); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each case, so a resize in one case cannot leave state for the next.
        TForm form;
        form.SetBounds(0, 0, 400, 300);
        auto* pc = new TPageControl(&form);
        pc->SetParent(&form);
        // alClient makes the page control follow the form's size. The end of the loop relies on
        // this when it resizes the form.
        pc->SetAlign(alClient);
        auto* sheet = new TTabSheet(&form);
        sheet->SetPageControl(pc);
        // A control filling the sheet, as the browse grid does: it must stay inside the window.
        auto* edit = new TEdit(&form);
        edit->SetParent(sheet);
        edit->SetAlign(alClient);
        form.Show();
        testdriver::ProcessMessages();
        const TRect area = pc->DisplayRect();
        // A zero-width area would let the later equalities hold for the wrong reason, so the loop
        // stops here if there is no area.
        ASSERT_GT(area.Width(), 0);
        c.resize(*sheet);
        testdriver::ProcessMessages();
        // Whatever was asked for, for example a width of 5600 or a left of -300, the sheet's
        // bounds come back to the display area. The edit aligned to the client follows, both in
        // its own Width and in its widget.
        EXPECT_EQ(sheet->BoundsRect(), area);
        EXPECT_EQ(edit->Width(), area.Width());
        // QRect takes left, top, width and height, so the rect is built from DisplayRect's parts
        // for comparison with the widget's geometry.
        EXPECT_EQ(widgetOf(sheet)->geometry(),
                  QRect(area.Left, area.Top, area.Width(), area.Height()));
        EXPECT_EQ(widgetOf(edit)->width(), area.Width());
        // The page control still lays it out when it is itself resized.
        form.SetBounds(0, 0, 500, 360);
        testdriver::ProcessMessages();
        EXPECT_EQ(sheet->BoundsRect(), pc->DisplayRect());
        // This check shows that resizing the form really changed the display area. Without it, the
        // equality above could just be comparing the old rect.
        EXPECT_NE(pc->DisplayRect(), area);
        form.Hide();
    }
}

// With no page control, the requested bounds hold. SetClientWidth(260) after SetBounds(10, 20,
// 150, 90) gives right = 10 + 260 = 270 and bottom = 20 + 90 = 110.
TEST(ComCtrlsQtTest, ASheetWithoutAPageControlTakesTheSizeItIsGiven) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* sheet = new TTabSheet(&form);
    sheet->SetParent(&form);
    sheet->SetBounds(10, 20, 150, 90);
    sheet->SetClientWidth(260);
    form.Show();
    testdriver::ProcessMessages();
    // Rect takes left, top, right and bottom, while QRect takes left, top, width and height. That
    // is why the same sheet reads (10, 20, 270, 110) here and (10, 20, 260, 90) below.
    EXPECT_EQ(sheet->BoundsRect(), Rect(10, 20, 270, 110));
    EXPECT_EQ(widgetOf(sheet)->geometry(), QRect(10, 20, 260, 90));
    // Taken out of its page control, a sheet sizes freely again.
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    sheet->SetPageControl(pc);
    // Joining a page control snaps the sheet at once to that control's display area, with no
    // message processing needed.
    EXPECT_EQ(sheet->BoundsRect(), pc->DisplayRect());
    // Parenting the sheet straight onto the form detaches it. From then on SetWidth is no longer
    // overridden by DisplayRect.
    sheet->SetParent(&form);
    sheet->SetWidth(333);
    EXPECT_EQ(sheet->Width(), 333);
    form.Hide();
}

// A press near the right edge of a tbsDropDown button, where the arrow part lies, pops up its
// DropdownMenu.
TEST(ComCtrlsQtTest, DropDownEndOfAToolButtonOpensItsMenu) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    auto* menu = new TPopupMenu(&form);
    auto* button = new TToolButton(&form);
    button->SetParent(bar);
    button->SetStyle(tbsDropDown);
    button->SetDropdownMenu(menu);
    form.Show();
    testdriver::ProcessMessages();
    // PopupComponent is checked before the press, so the later check shows it was the press that
    // set it, not showing the form.
    EXPECT_EQ(menu->PopupComponent(), nullptr);
    QWidget* w = widgetOf(button);
    ASSERT_NE(w, nullptr);
    // The press lands 3 pixels in from the right edge and 5 down, inside the arrow part. Its
    // global position is mapped from the same local point.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(w->width() - 3, 5),
                      w->mapToGlobal(QPointF(w->width() - 3, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers synchronously, so the menu state can be checked straight away without
    // processing messages.
    QCoreApplication::sendEvent(w, &press);
    EXPECT_EQ(menu->PopupComponent(), button);
    // The menu opens at the button's bottom edge, at Top plus Height.
    EXPECT_EQ(menu->PopupY(), button->Top() + button->Height());
    form.Hide();
}

// Renders the form to a PNG and counts dark pixels, to show the status text was actually painted
// and not only stored.
TEST(ComCtrlsQtTest, GrabShowsChineseStatusText) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    // A white background with a black font lets a gray threshold of 128 tell glyph pixels from
    // background.
    form.SetColor(clWhite);
    auto* bar = new TStatusBar(&form);
    bar->SetParent(&form);
    bar->SetColor(clWhite);
    bar->Font()->SetCharset(GB2312_CHARSET);
    bar->Font()->SetColor(clBlack);
    bar->Panels()->Add()->SetText("\xD6\xD0\xCE\xC4\xD7\xB4\xCC\xAC"); // "中文状态"
    // A width of 200 matches the x range the scan below covers.
    bar->Panels()->Items(0)->SetWidth(200);
    // With pbNone there is no bevel, so no frame line can be counted among the dark pixels.
    bar->Panels()->Items(0)->SetBevel(pbNone);
    form.Show();
    testdriver::ProcessMessages();
    // QTemporaryDir removes the directory, and the PNG in it, when it goes out of scope at the end
    // of the test.
    QTemporaryDir dir;
    QString path = dir.filePath("form.png");
    ASSERT_TRUE(testdriver::GrabToPng(&form, path.toStdString()));
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    // Dark pixels in the status bar's strip: the glyphs were drawn.
    int dark = 0;
    // Scans the rows of the bar's strip across x from 0 to 199. Both limits are clipped to the
    // image in case the grab is smaller than the form.
    for (int y = bar->Top(); y < bar->Top() + bar->Height() && y < image.height(); ++y)
        for (int x = 0; x < 200 && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    // More than 10 dark pixels is taken as proof that glyphs were drawn.
    EXPECT_GT(dark, 10);
    // The area above the bar stays background.
    int above = 0;
    // The scan stops 5 rows above the bar's top, leaving a margin so the bar's edge is not
    // counted. If Top is below 5, the loop does not run at all.
    for (int y = 0; y < bar->Top() - 5; ++y)
        for (int x = 0; x < 200 && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++above;
    EXPECT_EQ(above, 0);
    form.Hide();
}

} // namespace
} // namespace rt
