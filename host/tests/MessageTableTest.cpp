// The manager's message texts: every kind and code the module shows, in both languages.

#include <algorithm>
#include <string>

#include "HostFixture.h"
#include "rt/Exceptions.h"

namespace host::testing {
namespace {

using rt::Variant;

// Counts non-overlapping "%s" occurrences, resuming the search two characters past each match; for
// example, "a %s b %s" finds one at 2 and another at 7, giving 2.
int placeholders(const std::string& text) {
    int n = 0;
    for (std::size_t p = text.find("%s"); p != std::string::npos; p = text.find("%s", p + 2))
        ++n;
    return n;
}

class MessageTableTest : public HostFixture {
protected:
    // A session whose interface code page is codePage.
    std::unique_ptr<THostSession> sessionIn(const char* codePage) {
        // The ini file is written before ReadHostConfig runs, so the new session reads this
        // UICodePage; the database code page is kept at 936 either way.
        writeFile(client() / "VantorC.ini",
                  std::string("[CodePage]\nUICodePage=") + codePage + "\nDBCodePage=936\n");
        auto session = std::make_unique<THostSession>(demoOptions(), ReadHostConfig(), m_log);
        session->LogIn();
        return session;
    }
};

// Every kind and code listed must give a non-empty text in both the 936 and the 437 session, with
// as many "%s" as the module passes; English texts must be pure ASCII, and Chinese ones must
// differ from them.
TEST_F(MessageTableTest, EveryCodeTheModuleUsesHasATextInBothLanguages) {
    struct Case {
        const char* kind;
        const char* code;
        int arguments; // "%s" the module passes
    };
    const Case cases[] = {
        {"C", "000001", 0}, {"C", "000002", 0}, {"C", "000004", 0}, {"D", "000001", 0},
        {"D", "000002", 0}, {"E", "000001", 1}, {"E", "000002", 1}, {"E", "000003", 1},
        {"E", "000004", 0}, {"E", "000005", 0}, {"E", "000007", 0}, {"E", "000008", 0},
        {"E", "000032", 1}, {"E", "000033", 0}, {"E", "000037", 1}, {"E", "000038", 0},
        {"E", "100002", 0}, {"E", "100007", 0}, {"E", "100009", 0}, {"E", "100187", 0},
        {"E", "100280", 2}, {"E", "100288", 2}, {"E", "200570", 0}, {"E", "200571", 1},
        {"E", "200820", 0}, {"W", "000001", 1}, {"W", "000004", 1}, {"W", "000005", 1},
        {"W", "100079", 1},
    };
    const std::unique_ptr<THostSession> chinese = sessionIn("936");
    // The Chinese session is built first, because building the English one rewrites the ini file
    // that it reads.
    const std::unique_ptr<THostSession> english = sessionIn("437");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.code);
        const std::string zh =
            chinese->Manager().Call("GetMessage", Variant(c.kind), Variant(c.code)).AsString();
        EXPECT_EQ(chinese->Context().LastMessageKind, c.kind);
        EXPECT_EQ(chinese->Context().LastMessageCode, c.code);
        const std::string en =
            english->Manager().Call("GetMessage", Variant(c.kind), Variant(c.code)).AsString();
        ASSERT_FALSE(zh.empty());
        ASSERT_FALSE(en.empty());
        EXPECT_EQ(placeholders(zh), c.arguments) << zh;
        EXPECT_EQ(placeholders(en), c.arguments) << en;
        // English texts are plain ASCII; the Chinese ones are not (bar the bare "%s").
        EXPECT_TRUE(std::all_of(en.begin(), en.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x80;
        })) << en;
        // A text that is only "%s" has no language of its own, so it may equal the English one.
        if (zh != "%s") {
            EXPECT_NE(zh, en);
        }
    }
}

// An unknown code answers an empty text, yet kind E and code 999999 are still recorded.
TEST_F(MessageTableTest, TheLastCodeAskedIsNotedEvenWithoutAText) {
    const std::unique_ptr<THostSession> session = sessionIn("936");
    EXPECT_EQ(session->Manager().Call("GetMessage", Variant("E"), Variant("999999")).AsString(),
              "");
    EXPECT_EQ(session->Context().LastMessageKind, "E");
    EXPECT_EQ(session->Context().LastMessageCode, "999999");
}

} // namespace
} // namespace host::testing
