// The framework dialog base on a real window shown offscreen: caption from the owner, the F2
// message focusing its control, Enter moving on outside memos; and the options dialog's start
// without a maintenance window.

#include <gtest/gtest.h>

#include <memory>

#include "forms/OptionsDlg.h"
#include "forms/ZVDialog.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {
namespace {

template <class T> T* child(rt::TWinControl& parent, const char* name, int top) {
    auto* control = std::make_unique<T>(&parent).release();
    control->SetName(name);
    control->SetParent(&parent);
    control->SetTop(top);
    return control;
}

TEST(ZVDialogTest, TakesTheOwnersCaptionFocusesOnF2AndMovesOnWithEnter) {
    rt::TForm owner(nullptr);
    owner.SetCaption("Owner");
    TfrmZVDialog dialog(&owner);
    auto* first = child<rt::TEdit>(dialog, "edFirst", 0);
    auto* second = child<rt::TEdit>(dialog, "edSecond", 40);
    auto* memo = child<rt::TMemo>(dialog, "mmoNote", 80);
    dialog.DoCreate();
    EXPECT_EQ(dialog.Caption(), "Owner");
    EXPECT_EQ(dialog.Brokers(), nullptr);
    dialog.Show();
    rt::testdriver::Focus(first);
    // A control asks for its F3 window: the dialog focuses it.
    dialog.Perform(rt::WM_USER + 11, 0, reinterpret_cast<rt::LPARAM>(second));
    EXPECT_EQ(dialog.ActiveControl(), second);
    rt::testdriver::Focus(first);
    char enter = '\r';
    dialog.FormKeyPress(&dialog, enter);
    EXPECT_EQ(enter, '\0');
    EXPECT_EQ(dialog.ActiveControl(), second);
    rt::testdriver::Focus(memo);
    enter = '\r';
    dialog.FormKeyPress(&dialog, enter);
    EXPECT_EQ(enter, '\r');
    EXPECT_EQ(dialog.ActiveControl(), memo);
}

TEST(ZVDialogTest, TheOptionsDialogStartsOnItsDefaultsWithoutAMaintenanceWindow) {
    TfrmOptions options;
    options.Show();
    EXPECT_EQ(options.Caption(), "\xD1\xA1\xCF\xEE"); // 选项 in 936
    EXPECT_EQ(options.ClientWidth(), 474);
    EXPECT_EQ(options.ClientHeight(), 272);
    EXPECT_EQ(options.pgMain->ActivePage(), options.tsGeneral);
    EXPECT_TRUE(options.pnlNumber->Visible());
    EXPECT_FALSE(options.pnlMoney->Visible());
    EXPECT_EQ(options.MoneyDecimals(), 2);
    EXPECT_EQ(options.lblMoneyExample->Caption(), "9,999,999.90");
    EXPECT_TRUE(options.KeepOnAdd());
    EXPECT_FALSE(options.ColorManage());
}

} // namespace
} // namespace kc::testing
