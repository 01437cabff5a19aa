// The import document reader: the field lists, each record's values, and what it refuses.

#include <gtest/gtest.h>

#include <string>

#include "forms/ImportDocument.h"

namespace kc {
namespace {

// The headfields names are split at | with spaces trimmed; values follow that list, not the
// attribute order, so MB002='1101' MB001='C0' gives {"C0", "1101"}.
TEST(ImportDocumentTest, ReadsTheRecordsInOrder) {
    const TImportDocument doc = ParseImportDocument(
        "<?xml version='1.0'?><root><dataimport headfields='MB001| MB002' bodyfields='TC001'>"
        "<a><head><row MB002='1101' MB001='C0' extra='x'/></head></a>"
        "<!-- skipped -->"
        "<b><head><row MB001='C1' MB002='&amp;2'/></head>"
        "<body><line TC001='1'/><line TC001='2'/></body></b>"
        "</dataimport></root>");
    // Extra attributes, comments and the record element names are ignored, &amp; is decoded, and a
    // record without a body has an empty Body.
    EXPECT_EQ(doc.HeadFields, (std::vector<rt::AnsiString>{"MB001", "MB002"}));
    EXPECT_EQ(doc.BodyFields, (std::vector<rt::AnsiString>{"TC001"}));
    ASSERT_EQ(doc.Records.size(), 2u);
    EXPECT_EQ(doc.Records[0].Head, (std::vector<rt::AnsiString>{"C0", "1101"}));
    EXPECT_TRUE(doc.Records[0].Body.empty());
    EXPECT_EQ(doc.Records[1].Head, (std::vector<rt::AnsiString>{"C1", "&2"}));
    ASSERT_EQ(doc.Records[1].Body.size(), 2u);
    EXPECT_EQ(doc.Records[1].Body[1], (std::vector<rt::AnsiString>{"2"}));
    for (const TImportRecord& record : doc.Records)
        EXPECT_EQ(record.Problem, "");
}

// A record that cannot be imported carries its reason; the others are still read.
TEST(ImportDocumentTest, ABadRecordCarriesItsProblem) {
    // Every record is still listed, the bad ones with a message naming the element and what it
    // lacks.
    const TImportDocument doc =
        ParseImportDocument("<dataimport headfields='MB001|MB002' bodyfields='TC001'>"
                            "<r><head><row MB001='C0'/></head></r>"
                            "<r><body/></r>"
                            "<r><head><row MB001='C0' MB002='1'/></head><body><line/></body></r>"
                            "<r><head><row MB001='C0' MB002='2'/></head></r>"
                            "</dataimport>");
    ASSERT_EQ(doc.Records.size(), 4u);
    EXPECT_EQ(doc.Records[0].Problem, "<row> has no attribute MB002");
    EXPECT_EQ(doc.Records[1].Problem, "<r> has no head/row element");
    EXPECT_EQ(doc.Records[2].Problem, "<line> has no attribute TC001");
    EXPECT_EQ(doc.Records[3].Problem, "");
}

// Each refusal throws EImportDocument whose message contains the reason text; an empty document
// and an unclosed one both count as no XML.
TEST(ImportDocumentTest, RefusesWhatIsNoImport) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no XML"},
        {"<dataimport headfields='MB001'><r>", "no XML"},
        {"<other headfields='MB001'/>", "no dataimport element"},
        {"<dataimport/>", "names no head fields"},
        {"<dataimport headfields='MB001||MB002'/>", "empty field name"},
    };
    // No exception fails the case through ADD_FAILURE; an exception of another type fails the test
    // as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseImportDocument(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EImportDocument& e) {
            EXPECT_NE(std::string(e.Message()).find(c.reason), std::string::npos) << e.Message();
        }
    }
}

} // namespace
} // namespace kc
