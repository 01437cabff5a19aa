// The conditions a link row builds for the linked program, and which row a click follows.

#include <gtest/gtest.h>

#include "forms/ProgramLink.h"
#include "rt/Variant.h"

namespace kc {
namespace {

// Builds a link row whose target program is always AJSI05; the separator defaults to empty.
TProgramLink link(const char* s1, const char* s2, const char* t1, const char* t2,
                  const char* sep = "") {
    TProgramLink l;
    l.Source1 = s1;
    l.Source2 = s2;
    l.Target1 = t1;
    l.Target2 = t2;
    l.Separator = sep;
    l.Program = "AJSI05";
    return l;
}

// With equal sources only the first value is used, and an empty one gives no condition; a split
// with a separator cuts each target by the part's length (C0 is 2, 1101 is 4), and dialect 1 joins
// with ||.
TEST(ProgramLinkTest, BuildsTheConditionOfEachShape) {
    struct Case {
        const char* what;
        TProgramLink link;
        const char* a;
        const char* b;
        int dialect;
        const char* condition;
    };
    const Case cases[] = {
        {"one field to one field", link("MB002", "MB002", "MQ001", "MQ001"), "1101", "", 0,
         "MQ001='1101'"},
        {"one field, its value empty", link("MB002", "MB002", "MQ001", "MQ001"), "", "x", 0, ""},
        {"two fields to two fields", link("MB001", "MB002", "TA001", "TA002"), "C0", "1101", 0,
         "TA001='C0' and TA002='1101'"},
        {"two fields, both empty", link("MB001", "MB002", "TA001", "TA002"), "", "", 0, ""},
        {"two fields joined into one", link("MB001", "MB002", "TA001", "TA001", "-"), "C0", "1101",
         0, "TA001='C0-1101'"},
        {"two fields joined without a separator", link("MB001", "MB002", "TA001", "TA001"), "C0",
         "1101", 1, "TA001='C01101'"},
        {"one field split in two, dialect 0", link("MB002", "MB002", "TA001", "TA002", "-"),
         "C0-1101", "", 0, "SUBSTRING(TA001,1,2)+'-'+SUBSTRING(TA002,1,4)='C0-1101'"},
        {"one field split in two, dialect 1", link("MB002", "MB002", "TA001", "TA002", "-"),
         "C0-1101", "", 1, "TA001||'-'||TA002='C0-1101'"},
        {"one field over two without a separator, dialect 0",
         link("MB002", "MB002", "TA001", "TA002"), "C0110199998888777766", "", 0,
         "TA001TA002='C01101999988887'"},
        {"one field over two without a separator, dialect 1",
         link("MB002", "MB002", "TA001", "TA002"), "C01101", "", 1, "TA001||TA002='C01101'"},
        // A quote in a value stays inside its literal.
        {"a value with a quote", link("MB002", "MB002", "MQ001", "MQ001"), "11'01", "", 0,
         "MQ001='11''01'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgramLinkCondition(c.link, c.a, c.b, c.dialect), c.condition);
    }
}

// A row is picked when its value, trimmed, equals the key, so " C1 " matches C1; an unknown or
// empty key picks none.
TEST(ProgramLinkTest, TheDiscriminatorPicksTheRow) {
    std::vector<TProgramLink> links(3, link("MB006", "MB006", "MA001", "MA001"));
    links[0].Discriminator = "MB001";
    links[0].Value = "";
    links[1].Value = " C1 ";
    links[2].Value = "C0";
    EXPECT_EQ(ChooseProgramLink(links, "C0"), &links[2]);
    EXPECT_EQ(ChooseProgramLink(links, "C1"), &links[1]);
    EXPECT_EQ(ChooseProgramLink(links, "C9"), nullptr);
    EXPECT_EQ(ChooseProgramLink(links, ""), nullptr);
    // With the first row's discriminator only a space, that row is chosen for C0 ahead of the
    // third row.
    links[0].Discriminator = " ";
    EXPECT_EQ(ChooseProgramLink(links, "C0"), &links[0]);
    EXPECT_EQ(ChooseProgramLink({}, ""), nullptr);
}

TEST(ProgramLinkTest, ReadsTheRowsOfTheAnswer) {
    // One answer row of ten elements: position 4 is the program and position 9 the order.
    const rt::Variant rows = rt::VarArrayOf({rt::VarArrayOf(
        {rt::Variant("cap"), rt::Variant(""), rt::Variant("MB002"), rt::Variant("MB002"),
         rt::Variant("AJSI05"), rt::Variant("MB002"), rt::Variant("MB002"), rt::Variant(""),
         rt::Variant(""), rt::Variant("0001")})});
    const std::vector<TProgramLink> links = ProgramLinksOf(rows);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].Program, "AJSI05");
    EXPECT_EQ(links[0].Target1, "MB002");
    EXPECT_EQ(links[0].Order, "0001");
    // An empty variant gives no rows.
    EXPECT_TRUE(ProgramLinksOf(rt::Variant()).empty());
}

} // namespace
} // namespace kc
