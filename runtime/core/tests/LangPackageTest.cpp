// Language packages: declared encodings, refusals with reasons, and element selection.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rt/LangPackage.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

using test::U8;

// 中国 in the code pages involved.
const std::string gbZhongGuo = "\xD6\xD0\xB9\xFA";
// The three byte strings act as fixtures in this file. Each test compares the bytes as given, so a
// mistyped byte breaks the matching cases rather than any decoding.
const std::string big5ZhongGuoTrad = "\xA4\xA4\xB0\xEA"; // 中國
const std::string gbkZhongGuoTrad = "\xD6\xD0\x87\xF8";  // 中國 in GBK

// Builds UTF-16 bytes that start with a byte order mark in the chosen order, then splits each code
// unit into high and low bytes. For u'<' (0x003C), little-endian appends 3C 00 and big-endian
// appends 00 3C. A character outside the basic plane arrives as two char16_t units and is written
// as two units.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

// Each case sets the process code page through KORMEL_ACP and expects the Caption bytes in that
// code page, whatever encoding the package itself uses. The Big5-on-936 case takes Big5 bytes in
// and expects the different GBK bytes out. Entity and numeric character references are resolved
// before the conversion.
TEST(LangPackageTest, DeclaredEncodingsGiveTheProcessCodePage) {
    struct Case {
        const char* name;
        const char* acp;
        std::string bytes;
        std::string caption;
    };
    const Case cases[] = {
        {"UTF-8 without declaration", "936", U8(u8"<f Caption=\"中国\"/>"), gbZhongGuo},
        {"UTF-8 declared", "936",
         U8(u8"<?xml version=\"1.0\" encoding=\"utf-8\"?><f Caption=\"中国\"/>"), gbZhongGuo},
        {"UTF-8 with BOM", "936", "\xEF\xBB\xBF" + U8(u8"<f Caption=\"中国\"/>"), gbZhongGuo},
        {"GB2312", "936",
         "<?xml version=\"1.0\" encoding=\"GB2312\"?><f Caption=\"" + gbZhongGuo + "\"/>",
         gbZhongGuo},
        {"GBK, single quotes", "936",
         "<?xml version='1.0' encoding='gbk'?><f Caption='" + gbZhongGuo + "'/>", gbZhongGuo},
        {"GB18030", "936",
         "<?xml version=\"1.0\" encoding=\"GB18030\"?><f Caption=\"" + gbZhongGuo + "\"/>",
         gbZhongGuo},
        {"Big5 on a GB process", "936",
         "<?xml version=\"1.0\" encoding=\"Big5\"?><f Caption=\"" + big5ZhongGuoTrad + "\"/>",
         gbkZhongGuoTrad},
        {"Big5 on a Big5 process", "950",
         "<?xml version=\"1.0\" encoding=\"BIG5\"?><f Caption=\"" + big5ZhongGuoTrad + "\"/>",
         big5ZhongGuoTrad},
        {"UTF-8 on a Big5 process", "950", U8(u8"<f Caption=\"中國\"/>"), big5ZhongGuoTrad},
        {"UTF-16LE with BOM", "936",
         Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><f Caption=\"中国\"/>", false),
         gbZhongGuo},
        {"UTF-16BE with BOM", "936", Utf16(u"<f Caption=\"中国\"/>", true), gbZhongGuo},
        {"entities and character references", "936", "<f Caption=\"a&amp;b&lt;&#x4E2D;&#22269;\"/>",
         "a&b<" + gbZhongGuo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop body, so every case parses with only its own code page set.
        test::ScopedEnv acp("KORMEL_ACP", c.acp);
        const TLangParseResult result = TLangDocument::Parse(c.bytes);
        // ASSERT stops at the first failing case, so Document is never dereferenced after a
        // refused parse.
        ASSERT_TRUE(result) << result.Reason;
        const TLangAttribute* caption =
            result.Document->DocumentElement()->FindAttribute("Caption");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->Value, c.caption);
    }
}

TEST(LangPackageTest, BadPackagesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><f/>",
         "Unsupported encoding \"KOI8-R\""},
        {"internal entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE f [<!ENTITY x \"xxxxxxxx\">]>\n<f Caption=\"&x;\"/>",
         "DOCTYPE"},
        {"external entity",
         "<!DOCTYPE f [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><f Caption=\"&secret;\"/>",
         "DOCTYPE"},
        {"external DTD", "<!DOCTYPE f SYSTEM \"http://example.invalid/f.dtd\"><f/>", "DOCTYPE"},
        {"mismatched end tag", "<f>\n  <lblTitle Caption=\"x\">\n</f>", "line 3"},
        {"unquoted attribute", "<f Caption=x/>", "line 1, column"},
        {"empty", "", "No document element"},
        {"two top-level elements", "<f/><g/>", "Only one top level element"},
        {"UTF-16 declared without BOM", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><f/>",
         "byte order mark"},
        {"odd UTF-16", std::string("\xFF\xFE<\0f\0/\0>", 9), "odd number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLangParseResult result = TLangDocument::Parse(c.bytes);
        // EXPECT rather than ASSERT, so Reason is still checked and printed for every case.
        EXPECT_FALSE(result);
        EXPECT_NE(result.Reason.find(c.reason), std::string::npos) << result.Reason;
    }
}

// SelectElement returns the first element in document order with exactly the given name,
// case-sensitive, including nested ones. So the btnSave inside Panel wins over the later sibling.
// ElementCount of 7 counts TfrmSingle, Panel, both btnSave, both sFailed and BTNSAVE; the comment
// is not counted. SelectAttribute keeps looking past a same-named element that lacks the
// attribute: the first sFailed has no Msg, so the second answers.
TEST(LangPackageTest, SelectionFollowsDocumentOrder) {
    test::ScopedEnv acp("KORMEL_ACP", "936");
    const TLangParseResult result = TLangDocument::Parse(
        "<TfrmSingle Caption=\"root\">\n"
        "  <Panel><btnSave Caption=\"nested\" Hint=\"h\" Caption2=\"c\"/><!-- note --></Panel>\n"
        "  <btnSave Caption=\"later\"/>\n"
        "  <sFailed Other=\"no\"/>\n"
        "  <sFailed Msg=\"second\"/>\n"
        "  <BTNSAVE Caption=\"other case\"/>\n"
        "</TfrmSingle>");
    ASSERT_TRUE(result) << result.Reason;
    const TLangDocument& doc = *result.Document;
    EXPECT_EQ(doc.DocumentElement()->Name(), "TfrmSingle");
    EXPECT_EQ(doc.ElementCount(), 7);

    const TLangElement* save = doc.SelectElement("btnSave");
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->AttributeCount(), 3);
    const char* order[] = {"Caption", "Hint", "Caption2"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(save->Attributes(i)->Name, order[i]);
    EXPECT_EQ(save->Attributes(0)->Value, "nested");
    // Attributes(i) yields null outside 0 to count-1, on both sides.
    EXPECT_EQ(save->Attributes(3), nullptr);
    EXPECT_EQ(save->Attributes(-1), nullptr);
    EXPECT_EQ(doc.SelectElement("BTNSAVE")->Attributes(0)->Value, "other case");
    EXPECT_EQ(doc.SelectElement("btnsave"), nullptr);
    EXPECT_EQ(doc.SelectElement("TfrmSingle"), doc.DocumentElement());

    ASSERT_NE(doc.SelectAttribute("sFailed", "Msg"), nullptr);
    EXPECT_EQ(doc.SelectAttribute("sFailed", "Msg")->Value, "second");
    EXPECT_EQ(doc.SelectAttribute("sMissing", "Msg"), nullptr);
    EXPECT_EQ(doc.SelectAttribute("btnSave", "Msg"), nullptr);
}

// The package is written in binary mode, so its CR LF line ends and GB bytes reach LoadFromFile
// unchanged, and the GB2312 declaration is honoured. A missing file is refused with its path in
// the reason. A directory path is also refused.
TEST(LangPackageTest, FilesAreReadAsBytes) {
    test::ScopedEnv acp("KORMEL_ACP", "936");
    const test::TempDir folder("lngfile");
    const std::string gbPackage =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<f Caption=\"" + gbZhongGuo + "\"/>\r\n";
    const std::string file = folder.path() + "/TfrmA.Lng";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // LoadFromFile opens it.
    std::ofstream(file, std::ios::binary) << gbPackage;
    const TLangParseResult result = TLangDocument::LoadFromFile(file);
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(result.Document->DocumentElement()->Attributes(0)->Value, gbZhongGuo);

    const std::string missing = folder.path() + "/none.Lng";
    const TLangParseResult none = TLangDocument::LoadFromFile(missing);
    EXPECT_FALSE(none);
    EXPECT_NE(none.Reason.find(missing), std::string::npos) << none.Reason;
    EXPECT_FALSE(TLangDocument::LoadFromFile(folder.path()));
}

// ParseText takes text already in the process code page and ignores the declared encoding. The GB
// bytes come back unchanged even though Big5 is declared. Malformed nesting is still refused.
TEST(LangPackageTest, TextInMemoryIsInTheProcessCodePage) {
    test::ScopedEnv acp("KORMEL_ACP", "936");
    // The declaration names another encoding, but the text is already in the process's one.
    const TLangParseResult result = TLangDocument::ParseText(
        "<?xml version=\"1.0\" encoding=\"Big5\"?><f Caption=\"" + gbZhongGuo + "\"/>");
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(result.Document->DocumentElement()->Attributes(0)->Value, gbZhongGuo);
    EXPECT_FALSE(TLangDocument::ParseText("<f><g></f>"));
}

} // namespace
} // namespace rt
