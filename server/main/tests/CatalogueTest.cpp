#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "kormel/services/Catalogue.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;
using testing::text;

struct CheckCase {
    const char* service;
    const char* key;
    std::vector<std::string> values;
    bool found;
    const char* first; // first value of the answer when found
};

// Every service/key pair the client uses, against the demo company.
const CheckCase kCheckCases[] = {
    {"CMSMQ", "06", {"C0"}, true, "1101"},
    {"CMSMQ", "08", {"1101", "C0"}, true, "资产取得单"},
    {"CMSMQ", "08", {"1101", "C4"}, false, ""}, // type of another nature
    {"CMSMQ", "08", {"9101", "91"}, true, "记账凭证"},
    {"CMSMQ", "08", {"9999", "C0"}, false, ""},
    {"CMSMQ", "08", {"1101' OR '1'='1", "C0"}, false, ""}, // quotes stay inside the value
    {"cmsmq", "08", {"1101", "C0"}, true, "资产取得单"},   // names ignore case
    {"CMSMQ", "23", {"91", "1"}, true, "9101"},
    {"CMSMQ", "25", {"9101", "91", "1"}, true, "记账凭证"},
    {"CMSMQ", "25", {"1101", "91", "1"}, false, ""}, // an asset type is no voucher type
    {"ACTMA", "01", {"1002"}, true, "银行存款"},     // summary accounts exist
    {"ACTMA", "01", {""}, false, ""},
    {"ACTMA", "06", {"1002"}, false, ""}, // but are not detail accounts
    {"ACTMA", "06", {"100201"}, true, "银行存款-工商银行"},
    {"ACTMA", "09", {}, true, "1001"},
    {"ACTMA", "66", {"1601"}, true, "1601"},
    {"ACTMA", "67", {"银行"}, true, "1002"},
    {"ACTMA", "68", {"1601"}, true, "1601"},
    {"ACTMA", "69", {"银行"}, true, "1002"},
    {"ACTMA", "78", {"1601"}, true, "160101"}, // detail accounts only
    {"ACTMA", "79", {"银行"}, true, "100201"},
    {"AJSMB", "01", {"C0", "1101"}, true, "1101"},
    {"AJSMB", "01", {"C4", "1101"}, false, ""},
    {"AJSMB", "02", {}, true, "C0"}, // every configured type, in key order
    {"ADMMB", "06", {"ajsi05", "DEMO"}, true, "固定资产单据性质设置"},
    {"ADMMB", "06", {"NOPROG", "DEMO"}, false, ""},
    {"NUMFD", "01", {"AJSMB"}, true, "FLAG"},
    {"DOCUS", "01", {"出售类单别", "DS", "AJSI05"}, true, "出售类单别"},
    // The session's own conditions, whatever user the caller names.
    {"DOCUS", "01", {"出售类单别", "LIN", "AJSI05"}, true, "出售类单别"},
    {"DOCUS", "01", {"出售类单别", "DS", "CMSI11"}, false, ""},
    {"ADMMD", "03", {"AJSMB"}, true, "UDF01"},
    {"COPMA", "61", {"K00"}, true, "K001"},
    {"COPMA", "62", {"华东"}, true, "K001"},
    {"PURMA", "01", {"V"}, true, "V001"},
    {"PURMA", "02", {"迅达"}, true, "V002"},
    {"PURMA", "61", {"V00"}, true, "V001"},
    {"PURMA", "62", {"精工"}, true, "V001"},
    {"INVMB", "63", {"6901234567908"}, true, "A-0002"}, // by bar code
    {"INVMB", "64", {"车床"}, true, "A-0001"},
    {"INVMH", "01", {"2000000000022"}, true, "A-0003"},
};

TEST_F(DemoStoreTest, CatalogueKeysAnswerTheDemoCompany) {
    for (const auto& c : kCheckCases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.key);
        auto row = m_services->checkValue(c.service, c.key, c.values);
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
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(text(rows[1][0]), "UDF51");
    EXPECT_EQ(text(rows[1][1]), "12");
    EXPECT_EQ(text(rows[1][2]), "4");
    EXPECT_TRUE(m_services->queryData("NUMFD", "01", {"NOTABLE"}).empty());
}

TEST_F(DemoStoreTest, UnknownCatalogueKeyIsAnError) {
    EXPECT_THROW(m_services->checkValue("CMSMQ", "99", {"1101"}), ServiceError);
    EXPECT_THROW(m_services->queryData("NOSUCH", "01", {}), ServiceError);
}

TEST_F(DemoStoreTest, PickListFiltersByTypedTextAndCaptionsByCodePage) {
    PickList chinese = m_services->pickList("ACTMA", "69", {""}, "银行", "936");
    ASSERT_EQ(chinese.rows.size(), 2u);
    EXPECT_EQ(text(chinese.rows[0][0]), "1002");
    EXPECT_EQ(text(chinese.rows[1][0]), "100201");
    EXPECT_EQ(chinese.columns, (std::vector<std::string>{"MA001", "MA002"}));
    EXPECT_EQ(chinese.captions, (std::vector<std::string>{"科目编号", "科目名称"}));
    EXPECT_EQ(chinese.widths, (std::vector<int>{12, 30}));

    PickList english = m_services->pickList("ACTMA", "69", {""}, "bank", "437");
    EXPECT_EQ(english.captions, (std::vector<std::string>{"Account", "Name"}));
    // The filter only looks at the columns the catalogue names (code and Chinese name).
    EXPECT_TRUE(english.rows.empty());

    PickList all = m_services->pickList("CMSMQ", "23", {"91", "1"}, "  ", "936");
    EXPECT_GE(all.rows.size(), 3u);
}

TEST_F(DemoStoreTest, NextSequenceIncrementsTheLargestValueKeepingItsWidth) {
    EXPECT_EQ(m_services->nextSequence("CMSMQ", {}, {}, "MQ001"), "9106");
    EXPECT_EQ(m_services->nextSequence("AJSMB", {"MB001", "MB002"}, {"C0", ""}, "MB002"), "1104");
    EXPECT_EQ(m_services->nextSequence("AJSMB", {"MB001"}, {"ZZ"}, "MB002"), "0001");
    EXPECT_THROW(m_services->nextSequence("AJSMB;DROP", {}, {}, "MB002"), ServiceError);
    EXPECT_THROW(m_services->nextSequence("USERS", {}, {}, "USER_ID"), std::exception);
}

struct BindCase {
    const char* text;
    std::vector<std::string> values;
    const char* bound; // nullptr: refused
};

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
        BoundText bound = bindPlaceholders(c.text, c.values, {{"COMPANY", "DEMO"}});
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
