// The Qt menu bar follows item changes in place: an item's state set again changes nothing, a
// top item's change updates its own action, a change below the top items touches only an open
// menu, and the bar's actions are made anew only when the visible top items change.

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/TestDriver.h"

#include "../src/ControlPeer.h"

namespace rt {

namespace {

constexpr const char* layout = R"(object frmBar: TForm
  object mmMain: TMainMenu
    object miFile: TMenuItem
      Caption = '&File'
      object miSave: TMenuItem
        Caption = '&Save'
      end
      object miPrint: TMenuItem
        Caption = '&Print'
      end
    end
    object miHelp: TMenuItem
      Caption = '&Help'
      Visible = False
    end
    object miTools: TMenuItem
      Caption = '&Tools'
    end
  end
end
)";

// Counts the actions a widget gains, loses and sees changed.
class ActionCounter : public QObject {
public:
    int added = 0;
    int removed = 0;
    int changed = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded)
            ++added;
        if (event->type() == QEvent::ActionRemoved)
            ++removed;
        if (event->type() == QEvent::ActionChanged)
            ++changed;
        return false;
    }
};

// A main menu that counts the item changes it hears of.
class TCountingMenu : public TMainMenu {
public:
    using TMainMenu::TMainMenu;
    void ItemChanged(TMenuItem* item) override {
        ++changes;
        TMainMenu::ItemChanged(item);
    }
    int changes = 0;
};

class MenuBarQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = TForm::CreateFromLayout<TForm>(nullptr, layout);
        menu = dynamic_cast<TMainMenu*>(form->FindComponent("mmMain"));
        ASSERT_NE(menu, nullptr);
        form->Show();
        testdriver::ProcessMessages();
        window = static_cast<QWidget*>(form->Peer()->NativeWidget());
        bar = window->findChild<QMenuBar*>("menuBar");
        ASSERT_NE(bar, nullptr);
        bar->installEventFilter(&counter);
    }
    void TearDown() override { delete form; }

    TMenuItem* item(const char* name) const {
        return static_cast<TMenuItem*>(form->FindComponent(name));
    }
    QStringList barTexts() const {
        QStringList texts;
        for (QAction* a : bar->actions())
            texts << a->text();
        return texts;
    }

    TForm* form = nullptr;
    TMainMenu* menu = nullptr;
    QWidget* window = nullptr;
    QMenuBar* bar = nullptr;
    ActionCounter counter;
};

TEST_F(MenuBarQtTest, ItemChangesUpdateTheBarInPlace) {
    ASSERT_EQ(barTexts(), (QStringList{"&File", "&Tools"}));
    const QList<QAction*> actions = bar->actions();

    // Below the top items, with no menu open: nothing on the bar moves.
    item("miSave")->SetEnabled(false);
    item("miPrint")->SetCaption("&Print...");
    // A top item: its own action follows.
    item("miTools")->SetEnabled(false);
    EXPECT_FALSE(actions[1]->isEnabled());
    item("miFile")->SetCaption("&Data");
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Data"));
    item("miTools")->SetEnabled(true);
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_EQ(bar->actions(), actions);
    EXPECT_EQ(counter.added + counter.removed, 0) << "no action was made anew";

    // A top item shown: the bar is made anew, in the menu's order.
    item("miHelp")->SetVisible(true);
    EXPECT_EQ(barTexts(), (QStringList{"&Data", "&Help", "&Tools"}));
    EXPECT_GT(counter.added, 0);
}

// Showing a form pushes its visibility to the window twice (with the window's making and
// after it): the push of the visibility the window already has leaves the bar alone, and a
// hidden and shown window shows the bar as it was.
TEST_F(MenuBarQtTest, AVisibilityPushedAgainLeavesTheBarAlone) {
    const QList<QAction*> actions = bar->actions();
    form->Peer()->Changed(PeerChange::Visible);
    EXPECT_EQ(counter.changed, 0);
    form->Hide();
    EXPECT_FALSE(window->isVisible());
    form->Show();
    testdriver::ProcessMessages();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->actions(), actions);
    EXPECT_EQ(barTexts(), (QStringList{"&File", "&Tools"}));
    counter.changed = 0;
    form->Peer()->Changed(PeerChange::Visible);
    EXPECT_EQ(counter.changed, 0);
}

TEST_F(MenuBarQtTest, AnOpenMenuFollowsItsItems) {
    ASSERT_TRUE(menu->OpenMenu(item("miFile")));
    testdriver::ProcessMessages();
    auto* open = window->findChild<QListWidget*>("openMenu");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->count(), 2);
    EXPECT_EQ(bar->activeAction(), bar->actions()[0]);
    EXPECT_TRUE(open->item(1)->flags() & Qt::ItemIsEnabled);
    item("miPrint")->SetEnabled(false);
    EXPECT_FALSE(open->item(1)->flags() & Qt::ItemIsEnabled);
    menu->CloseMenu();
    EXPECT_TRUE(window->findChildren<QListWidget*>("openMenu").isEmpty());
}

TEST(MenuItemChangesTest, AValueSetAgainIsNoChange) {
    TCountingMenu menu;
    auto* owner = new TMenuItem(&menu);
    menu.Items()->Add(owner);
    auto* sub = new TMenuItem(&menu);
    owner->Add(sub);
    menu.changes = 0;
    sub->SetEnabled(true);
    sub->SetVisible(true);
    sub->SetChecked(false);
    sub->SetCaption("");
    sub->SetShortCut(scNone);
    sub->SetImageIndex(-1);
    EXPECT_EQ(menu.changes, 0);
    sub->SetEnabled(false);
    sub->SetEnabled(false);
    sub->SetCaption("Save");
    sub->SetCaption("Save");
    EXPECT_EQ(menu.changes, 2);
}

} // namespace

} // namespace rt
