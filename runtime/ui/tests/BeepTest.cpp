// The beep counter of a scope: it counts instead of sounding, and nested scopes count apart.

#include <gtest/gtest.h>

#include "rt/ui/Beep.h"

namespace {

TEST(BeepTest, TheInnermostCounterCountsAndTheOuterOneResumesAfterIt) {
    rt::TScopedBeepCounter outer;
    rt::MessageBeep();
    {
        rt::TScopedBeepCounter inner;
        rt::MessageBeep();
        rt::MessageBeep();
        EXPECT_EQ(inner.Count(), 2);
    }
    rt::MessageBeep();
    EXPECT_EQ(outer.Count(), 2);
}

TEST(BeepTest, WithoutACounterTheBellSoundsWithoutFailing) {
    EXPECT_NO_THROW(rt::MessageBeep());
}

} // namespace
