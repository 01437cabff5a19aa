/*
 * Tests the catalogue services against the demo company. It checks the checkValue answers for
 * every shared case, the ten-column program row, queryData, unknown keys, pick lists filtered by
 * typed text and captioned by code page, and nextSequence. It also checks bindPlaceholders with
 * numbered, ? and named parameters, and that it leaves quoted text and comments alone.
 */
#include <gtest/gtest.h>

#include "CatalogueCases.h"
#include "ServicesFixture.h"
#include "kormel/services/Catalogue.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;
using testing::kCheckCases;
using testing::text;

TEST_F(DemoStoreTest, CatalogueKeysAnswerTheDemoCompany) {
    for (const auto& c : kCheckCases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.key);
        auto row = m_services->checkValue(c.service, c.key, c.values);
        // ASSERT stops the case when found differs, so row is only dereferenced when a row came
        // back.
        ASSERT_EQ(row.has_value(), c.found);
        if (c.found) {
            ASSERT_FALSE(row->empty());
            EXPECT_EQ(text(row->front()), c.first);
        }
    }
}

TEST_F(DemoStoreTest, ProgramInformationHasTheTenValuesInOrder) {
    auto row = m_services->checkValue("ADMMB", "06", {"AJSI05", "DEMO"});
    ASSERT_TRUE(row);
    ASSERT_EQ(row->size(), 10u);
    EXPECT_EQ(text((*row)[1]), "AJSR05");                     // print report name
    EXPECT_EQ(text((*row)[7]), "Y");                          // flag
    EXPECT_EQ(text((*row)[8]), "W");                          // kind
    EXPECT_EQ(text((*row)[9]), "Fixed Asset Document Types"); // English name
}

TEST_F(DemoStoreTest, QueryDataAnswersEveryRow) {
    Rows rows = m_services->queryData("NUMFD", "01", {"AJSMB"});
    // For AJSMB the NUMFD 01 query answers three rows; the second row's values are checked here.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(text(rows[1][0]), "UDF51");
    EXPECT_EQ(text(rows[1][1]), "12");
    EXPECT_EQ(text(rows[1][2]), "4");
    // A value with no matching rows gives an empty list, not an error.
    EXPECT_TRUE(m_services->queryData("NUMFD", "01", {"NOTABLE"}).empty());
}

TEST_F(DemoStoreTest, UnknownCatalogueKeyIsAnError) {
    // An unknown key throws instead of answering no row, for both checkValue and queryData.
    EXPECT_THROW(m_services->checkValue("CMSMQ", "99", {"1101"}), ServiceError);
    EXPECT_THROW(m_services->queryData("NOSUCH", "01", {}), ServiceError);
}

TEST_F(DemoStoreTest, PickListFiltersByTypedTextAndCaptionsByCodePage) {
    PickList chinese = m_services->pickList("ACTMA", "69", {""}, "银行", "936");
    // The typed text filters the rows: 银行 keeps exactly accounts 1002 and 100201, in that order.
    ASSERT_EQ(chinese.rows.size(), 2u);
    EXPECT_EQ(text(chinese.rows[0][0]), "1002");
    EXPECT_EQ(text(chinese.rows[1][0]), "100201");
    EXPECT_EQ(chinese.columns, (std::vector<std::string>{"MA001", "MA002"}));
    EXPECT_EQ(chinese.captions, (std::vector<std::string>{"科目编号", "科目名称"}));
    // Code page 936 is expected to give the Chinese captions, and 437 the English ones below.
    EXPECT_EQ(chinese.widths, (std::vector<int>{12, 30}));

    PickList english = m_services->pickList("ACTMA", "69", {""}, "bank", "437");
    EXPECT_EQ(english.captions, (std::vector<std::string>{"Account", "Name"}));
    // The filter only looks at the columns the catalogue names (code and Chinese name).
    EXPECT_TRUE(english.rows.empty());

    // Typed text made only of blanks is expected to keep at least three rows of the list.
    PickList all = m_services->pickList("CMSMQ", "23", {"91", "1"}, "  ", "936");
    EXPECT_GE(all.rows.size(), 3u);
}

TEST_F(DemoStoreTest, NextSequenceIncrementsTheLargestValueKeepingItsWidth) {
    // 9106 is one past the largest MQ001. With MB001 = C0, the next MB002 is 1104. When no row
    // matches ZZ, the answer is 0001, four characters wide.
    EXPECT_EQ(m_services->nextSequence("CMSMQ", {}, {}, "MQ001"), "9106");
    EXPECT_EQ(m_services->nextSequence("AJSMB", {"MB001", "MB002"}, {"C0", ""}, "MB002"), "1104");
    EXPECT_EQ(m_services->nextSequence("AJSMB", {"MB001"}, {"ZZ"}, "MB002"), "0001");
    // A table name holding ';' is refused as a ServiceError; for USERS any exception is accepted.
    EXPECT_THROW(m_services->nextSequence("AJSMB;DROP", {}, {}, "MB002"), ServiceError);
    EXPECT_THROW(m_services->nextSequence("USERS", {}, {}, "USER_ID"), std::exception);
}

struct BindCase {
    const char* text;
    std::vector<std::string> values;
    const char* bound; // nullptr: refused
};

// Numbered, ? and named parameters are tested side by side. :2 with a single value binds '', while
// :0, :100 and an unknown name must be refused.
const BindCase kBindCases[] = {
    {"A = :1 AND B = :2", {"x", "y"}, "A = 'x' AND B = 'y'"},
    {"A = :2", {"x"}, "A = ''"}, // missing value gives ''
    {"A = ? AND B = ?", {"1", "2"}, "A = '1' AND B = '2'"},
    {"A = :1", {"it's"}, "A = 'it''s'"},                    // quotes doubled
    {"A = ':1' AND B = :1", {"v"}, "A = ':1' AND B = 'v'"}, // not inside literals
    {"A = \"x:1\" -- :1\n", {"v"}, "A = \"x:1\" -- :1\n"},  // nor names and comments
    {"A = /* ? */ ?", {"v"}, "A = /* ? */ 'v'"},
    {"C = :company", {}, "C = 'DEMO'"},
    {"A = :0", {}, nullptr},
    {"A = :100", {}, nullptr},
    {"A = :NOSUCH", {}, nullptr},
    {"A = 'unterminated :1", {"v"}, "A = 'unterminated :1"},
};

TEST(PlaceholderTest, BindsValuesAsQuotedLiteralsOutsideQuotesAndComments) {
    for (const auto& c : kBindCases) {
        SCOPED_TRACE(c.text);
        // The only named value is COMPANY, and the :company case expects it to match despite the
        // different case.
        BoundText bound = bindPlaceholders(c.text, c.values, {{"COMPANY", "DEMO"}});
        // A refused case only has to report some error; its text is not compared.
        if (c.bound) {
            EXPECT_EQ(bound.error, "");
            EXPECT_EQ(bound.text, c.bound);
        } else {
            EXPECT_NE(bound.error, "");
        }
    }
}

} // namespace
} // namespace kormel::services
