// Hints: Application's Hint follows the control under the mouse (OnHint), and the hint window
// shows the short hint after HintPause when the control and Application allow it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPushButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

void hover(TControl* c) {
    QWidget* w = widgetOf(c);
    QEnterEvent enter(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &enter);
}

void leave(TControl* c) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(widgetOf(c), &e);
}

// Runs the event loop for ms milliseconds.
void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct HintLog {
    std::vector<std::string> hints;
    void Hint(TObject*) { hints.push_back(Application()->Hint()); }
};

class HintsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Away from the offscreen mouse at (0, 0), so only the test's own hovering counts.
        form.SetBounds(400, 300, 300, 200);
        panel = new TGroupBox(&form);
        panel->SetParent(&form);
        panel->SetBounds(0, 0, 200, 100);
        panel->SetHint("Panel|The panel holds the buttons");
        save = new TButton(&form);
        save->SetParent(panel);
        save->SetBounds(10, 20, 80, 24);
        save->SetHint("Save|Saves the record");
        plain = new TButton(&form);
        plain->SetParent(panel);
        plain->SetBounds(100, 20, 80, 24);
        form.SetShowHint(true);
        Application()->OnHint = TNotifyEvent::bind<&HintLog::Hint>(&log);
        Application()->SetHintPause(50);
        form.Show();
        testdriver::ProcessMessages();
        // Showing the window may move the (offscreen) mouse over it: start from a clean log.
        wait(50);
        log.hints.clear();
    }
    void TearDown() override {
        Application()->OnHint = {};
        Application()->SetShowHint(true);
        Application()->SetHintPause(500);
        QToolTip::hideText();
        form.Hide();
    }

    HintLog log;
    TForm form;
    TGroupBox* panel = nullptr;
    TButton* save = nullptr;
    TButton* plain = nullptr;
};

TEST_F(HintsTest, ApplicationHintTakesTheLongPartOfTheControlOrItsParent) {
    hover(save);
    hover(plain); // no hint of its own: its parent's
    leave(plain);
    EXPECT_EQ(log.hints,
              (std::vector<std::string>{"Saves the record", "The panel holds the buttons", ""}));
    EXPECT_EQ(GetShortHint("Only"), "Only");
    EXPECT_EQ(GetLongHint("Only"), "Only");
}

TEST_F(HintsTest, TheHintWindowShowsTheShortHintAfterThePauseWhenAllowed) {
    struct Case {
        const char* name;
        bool appShowHint;
        bool controlShowHint;
        const char* shown; // "" when no hint window
    };
    const Case cases[] = {
        {"shown", true, true, "Save"},
        {"control says no", true, false, ""},
        {"application says no", false, true, ""},
    };
    for (const Case& c : cases) {
        Application()->SetShowHint(c.appShowHint);
        save->SetShowHint(c.controlShowHint);
        hover(save);
        EXPECT_FALSE(QToolTip::isVisible()) << c.name << ": not before the pause";
        wait(200);
        EXPECT_EQ(QToolTip::isVisible(), c.shown[0] != 0) << c.name;
        if (c.shown[0]) {
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.shown)) << c.name;
        }
        leave(save);
        wait(400); // the tip fades out
        EXPECT_FALSE(QToolTip::isVisible()) << c.name << ": hidden on leaving";
    }
}

} // namespace
} // namespace rt
