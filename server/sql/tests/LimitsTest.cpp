// Inputs a text file cannot hold well: raw bytes, and texts generated to be huge or deep.
// Each must be refused with its place, quickly and without exhausting the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kormel/sql/FrontEnd.h"
#include "kormel/sql/Parser.h"

namespace {

using namespace kormel::sql;

// A session of company DEMO whose company tables are AJSMB and AJSMC.
Policy demoPolicy() {
    Policy policy;
    policy.companyDatabase = "DEMO";
    policy.companyTables = {"AJSMB", "AJSMC"};
    return policy;
}

// Texts long enough to reach the other limits.
Policy roomyPolicy() {
    Policy policy = demoPolicy();
    // 16 MiB lets the generated texts pass the length check, so the depth and IN-list limits are
    // what refuse them.
    policy.limits.maxTextLength = 16 * 1024 * 1024;
    return policy;
}

// Checks the text as a condition with AJSMB visible and renders it for SQLite, with schema c_demo
// for the company and sys for the system.
Translation condition(const std::string& text, const Policy& policy = demoPolicy()) {
    return translateCondition(text, {"AJSMB"}, policy, {Dialect::Sqlite, "c_demo", "sys"});
}

// Reserving once keeps the loop from reallocating while building texts of tens of thousands of
// pieces.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct ByteCase {
    const char* name;
    std::string text;
    std::size_t offset;
    const char* reason;
};

TEST(Limits, BadBytesAreRefusedWhereTheyStand) {
    using namespace std::string_literals;
    // The `s` suffix keeps the embedded NULs; a plain literal would end at the first one. In
    // "[MB\0001]" the octal escape takes "000", so the '1' stays and the NUL is at offset 3. The
    // other offsets count the same way. In "MB001 = 'a'", the quote is at 8, 'a' at 9 and the byte
    // after it at 10. "MB001 = 1 AND " is 14 bytes, so the cut-off sequence starts at 14.
    const std::vector<ByteCase> cases = {
        {"NUL between tokens", "MB001 = 'a'\0 OR 1=1"s, 11, "NUL byte in statement text"},
        {"NUL inside a literal", "MB001 = 'a\0b'"s, 10, "NUL byte in statement text"},
        {"NUL inside a quoted name", "[MB\0001] = 'a'"s, 3, "NUL byte in statement text"},
        {"stray continuation byte in a name", "MB\x80 = 'a'", 2,
         "Invalid UTF-8 byte in statement text"},
        {"lone lead byte starting a name", "\xE5 = 'a'", 0, "Invalid UTF-8 byte in statement text"},
        {"overlong encoding in a literal", "MB001 = 'a\xC0\x80'", 10,
         "Invalid UTF-8 byte in statement text"},
        {"surrogate in a literal", "MB001 = '\xED\xA0\x80'", 9,
         "Invalid UTF-8 byte in statement text"},
        {"sequence cut off by the end", "MB001 = 1 AND \xE5\x90", 14,
         "Invalid UTF-8 byte in statement text"},
        {"code page 936 bytes in a literal", "MB001 = '\xB9\xCC'", 9,
         "Invalid UTF-8 byte in statement text"},
        {"control character", "MB001 = 1 \x01", 10, "Control character in statement text"},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Translation t = condition(c.text);
        EXPECT_EQ(t.refusal.reason, c.reason);
        EXPECT_EQ(t.refusal.pos.offset, c.offset);
        // A refused text must render nothing, not even part of the SQL.
        EXPECT_TRUE(t.rendered.sql.empty());
    }
}

// The value holds multi-byte UTF-8 sequences, one of them four bytes long. The non-ASCII column
// name is quoted into the SQL, while the value goes only into parameter ?1, unchanged.
TEST(Limits, ValidUtf8IsKeptByteForByte) {
    const std::string value = "\xE5\x9B\xBA\xE5\xAE\x9A \xF0\x9F\x98\x80";
    const Translation t = condition("名称 = N'" + value + "'");
    ASSERT_FALSE(t.refusal.refused()) << t.refusal.reason;
    EXPECT_EQ(t.rendered.sql, "\"名称\" = ?1");
    ASSERT_EQ(t.rendered.parameters.size(), 1u);
    EXPECT_EQ(t.rendered.parameters[0].value, value);
}

TEST(Limits, PositionsCountLinesAndBytes) {
    const Translation t = condition("MB001 = 'a'\r\n  AND 名 = @x");
    EXPECT_EQ(t.refusal.reason, "Unexpected character '@'");
    EXPECT_EQ(t.refusal.pos.line, 2u);
    EXPECT_EQ(t.refusal.pos.column, 13u); // the Chinese character counts three bytes
    EXPECT_EQ(t.refusal.pos.offset, 25u);
}

// Deep texts of every nesting kind: refused at the limit, never a stack overflow.
TEST(Limits, DeepNestingIsRefusedNotRecursedInto) {
    // Ten thousand levels of each kind, far more than the depth limit allows.
    const std::size_t n = 10000;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"parentheses", repeat("(", n) + "1=1" + repeat(")", n)},
        {"NOT", repeat("NOT ", n) + "1=1"},
        {"unary minus", "MB010 = " + repeat("- ", n) + "1"},
        {"sub-selects",
         repeat("MB001 IN (SELECT MC001 FROM AJSMC WHERE ", n) + "1=1" + repeat(")", n)},
        {"function calls", repeat("UPPER(", n) + "MB001" + repeat(")", n) + " = 'A'"},
        {"CASE", repeat("CASE WHEN 1=1 THEN ", n) + "1" + repeat(" END", n) + " = 1"},
        {"operator chain", "MB010 = " + repeat("1 + ", n) + "1"},
        {"concatenation chain", "MB001 = " + repeat("'a' || ", n) + "'a'"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // The roomy policy matters: the sub-select text alone is about 400 000 bytes, which the
        // default length limit might refuse first.
        const Translation t = condition(text, roomyPolicy());
        EXPECT_EQ(t.refusal.reason, "Expression nesting is too deep");
        // The refusal points inside the text, at the nesting, not past its end.
        EXPECT_LT(t.refusal.pos.offset, text.size());
        // A policy asking for more depth than the stack can give still gets a refusal.
        Policy reckless = roomyPolicy();
        reckless.limits.maxDepth = 1000000;
        // Even with the policy's depth raised to a million, the text is still refused, so depth
        // stays bounded below what that policy asks for.
        EXPECT_EQ(condition(text, reckless).refusal.reason, "Expression nesting is too deep");
    }
}

TEST(Limits, NestingUpToTheLimitIsAccepted) {
    Policy policy = demoPolicy();
    policy.limits.maxDepth = 50;
    // Forty parentheses stay within fifty levels, counting the comparison inside.
    const Translation t = condition(repeat("(", 40) + "MB001 = 'a'" + repeat(")", 40), policy);
    EXPECT_FALSE(t.refusal.refused()) << t.refusal.reason;
    EXPECT_EQ(t.rendered.sql, "\"MB001\" = ?1");
}

TEST(Limits, LongAndOrRunsStayFlat) {
    // Five thousand comparisons joined by alternating OR and AND; such a chain must not count as
    // nesting. Each literal becomes one parameter, so there are n of them and the last is v4999.
    const std::size_t n = 5000;
    std::string text = "MB001 = 'v0'";
    for (std::size_t i = 1; i < n; ++i)
        text += (i % 2 ? " OR MB001 = 'v" : " AND MB001 = 'v") + std::to_string(i) + "'";
    const Translation t = condition(text);
    ASSERT_FALSE(t.refusal.refused()) << t.refusal.reason;
    ASSERT_EQ(t.rendered.parameters.size(), n);
    EXPECT_EQ(t.rendered.parameters.back().value, "v" + std::to_string(n - 1));
}

TEST(Limits, InListLengthFollowsThePolicy) {
    const auto inList = [](std::size_t n) {
        // Builds "MB010 IN (0,1,…,n-1)".
        std::string text = "MB010 IN (0";
        for (std::size_t i = 1; i < n; ++i)
            text += "," + std::to_string(i);
        return text + ")";
    };
    // A thousand values pass under the default limits. A hundred thousand need the roomy policy to
    // get past the length check, and are then refused at offset 0, where the condition begins.
    EXPECT_FALSE(condition(inList(1000)).refusal.refused());
    const Translation huge = condition(inList(100000), roomyPolicy());
    EXPECT_EQ(huge.refusal.reason, "IN list has more values than this service allows");
    EXPECT_EQ(huge.refusal.pos.offset, 0u);
}

TEST(Limits, OverlongTextIsRefusedBeforeItIsRead) {
    Policy policy = demoPolicy();
    // The first text is 9 + 100 + 1 = 110 bytes and is refused at offset 64, the first byte past
    // the limit. The second, at 60 bytes, passes.
    policy.limits.maxTextLength = 64;
    const Translation t = condition("MB001 = '" + std::string(100, 'x') + "'", policy);
    EXPECT_EQ(t.refusal.reason, "Statement text is too long");
    EXPECT_EQ(t.refusal.pos.offset, 64u);
    EXPECT_FALSE(condition("MB001 = '" + std::string(50, 'x') + "'", policy).refusal.refused());
}

TEST(Limits, ParseResultsCarryNothingWhenRefused) {
    // The 17-byte text stops after "(", so the refusal sits at offset 17, the end.
    const ConditionResult c = parseCondition("MB001 = 'a' AND (");
    EXPECT_EQ(c.refusal.reason, "Unexpected end of text");
    EXPECT_EQ(c.refusal.pos.offset, 17u);
    EXPECT_EQ(c.condition, nullptr);
    // The dangling ", ," stops the parse, and no items from before it are kept.
    const OrderResult o = parseOrderBy("MB001, ,");
    EXPECT_EQ(o.refusal.reason, "Unexpected ','");
    EXPECT_TRUE(o.items.empty());
}

} // namespace
