// The window side of layout controls: a splitter dragged with real mouse events, and a scroll
// box whose scroll bars and client widget follow the control (and move it when used).

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

#include "../src/ControlPeer.h"

namespace rt {
namespace {

QWidget* widgetOf(TControl* c) {
    c->PeerNeeded();
    return static_cast<QWidget*>(c->Peer()->NativeWidget());
}

void mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(LayoutQtTest, DraggingTheSplitterWidgetResizesTheTopPanel) {
    TForm form;
    form.SetClientWidth(300);
    form.SetClientHeight(300);
    auto* top = new TPanel(&form);
    top->SetParent(&form);
    top->SetAlign(alTop);
    top->SetHeight(100);
    auto* splitter = new TSplitter(&form);
    splitter->SetParent(&form);
    splitter->SetTop(200);
    splitter->SetAlign(alTop);
    splitter->SetHeight(4);
    auto* rest = new TPanel(&form);
    rest->SetParent(&form);
    rest->SetAlign(alClient);
    form.Show();
    testdriver::ProcessMessages();
    QWidget* w = widgetOf(splitter);
    EXPECT_EQ(w->cursor().shape(), Qt::SplitVCursor);
    // Each move is in the splitter's own (moving) coordinates, as Qt reports them.
    mouse(w, QEvent::MouseButtonPress, QPoint(10, 2), Qt::LeftButton);
    mouse(w, QEvent::MouseMove, QPoint(10, 42), Qt::LeftButton);
    EXPECT_EQ(top->Height(), 140);
    EXPECT_EQ(w->geometry().top(), 140);
    mouse(w, QEvent::MouseMove, QPoint(10, -28), Qt::LeftButton);
    EXPECT_EQ(top->Height(), 110);
    mouse(w, QEvent::MouseButtonRelease, QPoint(10, -28), Qt::NoButton);
    EXPECT_EQ(rest->Top(), 114);
    EXPECT_EQ(widgetOf(rest)->geometry().top(), 114);
    form.Hide();
}

TEST(LayoutQtTest, TheScrollBoxsBarsFollowAndMoveItsChildren) {
    TForm form;
    form.SetClientWidth(300);
    form.SetClientHeight(300);
    auto* box = new TScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(10, 10, 200, 100);
    auto* edit = new TEdit(&form);
    edit->SetParent(box);
    edit->SetBounds(5, 250, 80, 20);
    form.Show();
    testdriver::ProcessMessages();
    QWidget* frame = widgetOf(box);
    QScrollBar* vertical = nullptr;
    for (QScrollBar* bar : frame->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical)
            vertical = bar;
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_EQ(vertical->maximum(), 270 - box->ClientHeight());
    // The edit's widget sits in the clipped client area, at its own (client) position.
    QWidget* editWidget = widgetOf(edit);
    EXPECT_NE(editWidget->parentWidget(), frame);
    EXPECT_EQ(editWidget->parentWidget()->size(), QSize(box->ClientWidth(), box->ClientHeight()));
    vertical->setValue(100); // as the user drags the bar
    EXPECT_EQ(box->VertScrollBar()->Position(), 100);
    EXPECT_EQ(edit->Top(), 150);
    EXPECT_EQ(editWidget->geometry().top(), 150);
    box->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(vertical->value(), 0);
    form.Hide();
}

} // namespace
} // namespace rt
