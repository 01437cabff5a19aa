// The radio group tells descendants when its Items change (not while it is being loaded).

#include <gtest/gtest.h>

#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"

namespace rt {
namespace {

// Counts ItemsChanged calls and keeps the ItemIndex seen at the latest call.
class TCountingRadioGroup : public TRadioGroup {
public:
    using TRadioGroup::TRadioGroup;
    int changes = 0;
    // Starts at -2, apart from the -1 the test expects to see.
    int indexSeen = -2;

protected:
    void ItemsChanged() override {
        ++changes;
        indexSeen = ItemIndex();
    }
};

TEST(RadioGroupItemsChangedTest, FiresAfterTheIndexIsCheckedAndNotWhileLoading) {
    TForm form(nullptr);
    auto* group = new TCountingRadioGroup(&form);
    group->Items()->Add("a");
    group->Items()->Add("b");
    EXPECT_EQ(group->changes, 2);
    group->SetItemIndex(1);
    // With item 1 selected and then deleted, one item is left. The index must already read -1 when
    // the hook runs.
    group->Items()->Delete(1);
    EXPECT_EQ(group->changes, 3);
    EXPECT_EQ(group->indexSeen, -1) << "the index is already checked against the new count";

    // While loading, Add raises no change. After Loaded, the next Add raises one again.
    group->Loading();
    group->Items()->Add("c");
    EXPECT_EQ(group->changes, 3);
    static_cast<TControl*>(group)->Loaded();
    group->Items()->Add("d");
    EXPECT_EQ(group->changes, 4);
}

} // namespace
} // namespace rt
