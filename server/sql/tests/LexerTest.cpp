// How the lexer splits the spellings the client's texts mix: database prefixes against
// decimals, "$$" glued to a name, national and doubled quotes, bracketed names.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "kormel/sql/Lexer.h"

namespace {

using namespace kormel::sql;

// Tokens as "kind:value", End left out.
std::vector<std::string> lex(std::string_view text) {
    // Any refusal is reported as a non-fatal failure with its reason, and the tokens that did come
    // back are still turned into strings, so a case also shows how its token list differs.
    const LexResult result = tokenize(text);
    EXPECT_FALSE(result.refusal.refused()) << result.refusal.reason;
    std::vector<std::string> out;
    for (const Token& t : result.tokens) {
        const char* kind = "";
        switch (t.kind) {
        case TokenKind::End:
            // `continue` here skips to the next token, not out of the switch. End carries no text,
            // so every expected list can leave it out.
            continue;
        case TokenKind::Identifier:
            kind = "id";
            break;
        case TokenKind::QuotedIdentifier:
            kind = "qid";
            break;
        case TokenKind::Integer:
            kind = "int";
            break;
        case TokenKind::Decimal:
            kind = "dec";
            break;
        case TokenKind::String:
            kind = "str";
            break;
        case TokenKind::Company:
            kind = "company";
            break;
        case TokenKind::Symbol:
            kind = "sym";
            break;
        case TokenKind::Semicolon:
            kind = "semi";
            break;
        }
        // For example, an Identifier holding DEMO becomes "id:DEMO". A kind missing from the
        // switch keeps the empty label and shows as ":value".
        out.push_back(std::string(kind) + ":" + t.value);
    }
    return out;
}

// Names come back upper-cased, bare or quoted ("demo" → DEMO, "[Key Values]" → KEY VALUES). ".."
// is one symbol, so "1..2" gives two integers rather than a decimal. Short decimals are filled out
// (".5" → 0.5, "5." → 5.0) while exponent forms keep their spelling. A quote prefix N drops out,
// but a lone N is a name. Comments disappear.
TEST(Lexer, SplitsTheClientsSpellings) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"DEMO..AJSMB", {"id:DEMO", "sym:..", "id:AJSMB"}},
        {"demo.dbo.ajsmb", {"id:DEMO", "sym:.", "id:DBO", "sym:.", "id:AJSMB"}},
        {"$$CMSMF CMSMF", {"company:$$", "id:CMSMF", "id:CMSMF"}},
        {"$$..CMSMF", {"company:$$", "sym:..", "id:CMSMF"}},
        {"1..2", {"int:1", "sym:..", "int:2"}},
        {"1.5 .5 5. 1e5 2E-3", {"dec:1.5", "dec:0.5", "dec:5.0", "dec:1e5", "dec:2E-3"}},
        {"A.MB001", {"id:A", "sym:.", "id:MB001"}},
        {"'it''s' N'中文' n'x' ''", {"str:it's", "str:中文", "str:x", "str:"}},
        {"[Key Values] \"Parent\" [中]", {"qid:KEY VALUES", "qid:PARENT", "qid:中"}},
        {"a<>b!=c<=d>=e||f",
         {"id:A", "sym:<>", "id:B", "sym:!=", "id:C", "sym:<=", "id:D", "sym:>=", "id:E", "sym:||",
          "id:F"}},
        {"x -- note\n/* block\n */ y;", {"id:X", "id:Y", "semi:;"}},
        {"N = 1", {"id:N", "sym:=", "int:1"}},
        {"#TMP 名称_1", {"id:#TMP", "id:名称_1"}},
        {"5-3", {"int:5", "sym:-", "int:3"}},
    };
    // The trace names the text, so a failing case can be found among the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lex(c.text), c.tokens);
    }
}

TEST(Lexer, TokensKnowTheirPlace) {
    const LexResult result = tokenize("a\n  bc\r\n名 d");
    ASSERT_EQ(result.tokens.size(), 5u);
    const std::vector<std::tuple<std::size_t, unsigned, unsigned>> expected = {
        {0, 1, 1}, {4, 2, 3}, {8, 3, 1}, {12, 3, 5}, {13, 3, 6}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.tokens[i].pos.offset, std::get<0>(expected[i]));
        EXPECT_EQ(result.tokens[i].pos.line, std::get<1>(expected[i]));
        EXPECT_EQ(result.tokens[i].pos.column, std::get<2>(expected[i]));
    }
}

} // namespace
