/*
 * Tests ParseObjectText, which reads a textual layout of nested object, inherited and inline
 * blocks into an ObjectNode tree. Each node holds ordered properties and children, and every
 * property and node carries its source line. parseValue wraps one value in a single-property form,
 * so value tests supply only the text after "P = " and read back the parsed Value; find looks up a
 * property by exact name. The tests cover every value kind and number and string syntax. They also
 * cover conversion of string text to code page 936, collections, keyword case, the nesting limit,
 * and the message, line, column and offset reported for refused input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ObjectText.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::objtext;
using namespace rt::test;

namespace {

// The value of property P in a one-property form, or a failure naming the parse error.
::testing::AssertionResult parseValue(const std::string& valueText, Value& out) {
    const ParseResult r = ParseObjectText("object Form1: TForm1\n  P = " + valueText + "\nend\n");
    if (!r) {
        return ::testing::AssertionFailure() << r.error << " at line " << r.line;
    }
    // Requiring exactly one property catches a value that ended early and left text parsed as
    // further properties.
    if (r.root->properties.size() != 1) {
        return ::testing::AssertionFailure() << r.root->properties.size() << " properties";
    }
    out = r.root->properties[0].value;
    return ::testing::AssertionSuccess();
}

// Linear scan returning the first property with that exact name, or null when there is none.
const Property* find(const std::vector<Property>& props, std::string_view name) {
    for (const Property& p : props) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

// A layout with nested objects and a value of every kind.
TEST(ObjectText, ReadsAForm) {
    // The trailing numbers mark each line so the recorded line fields below can be checked against
    // them.
    const std::string text = "object frmMain: TfrmMain\n"                    // 1
                             "  Left = 192\n"                                // 2
                             "  Caption = 'Main '#13#10'window'\n"           // 3
                             "  Hint = '\xE4\xB8\xAD\xE6\x96\x87'#20013 +\n" // 4 zhong wen
                             "    'It''s'\n"                                 // 5
                             "  Font.Style = [fsBold, fsItalic]\n"           // 6
                             "  Scale = 1.5\n"                               // 7
                             "  Visible = True\n"                            // 8
                             "  Items.Strings = (\n"                         // 9
                             "    'one'\n"                                   // 10
                             "    'two')\n"                                  // 11
                             "  Columns = <\n"                               // 12
                             "    item\n"                                    // 13
                             "      Caption = 'A'\n"                         // 14
                             "      Width = 40\n"                            // 15
                             "    end\n"                                     // 16
                             "    item\n"                                    // 17
                             "    end>\n"                                    // 18
                             "  Data = {\n"                                  // 19
                             "    0A0B ff\n"                                 // 20
                             "    10}\n"                                     // 21
                             "  ActiveControl = pnlTop.btnOk\n"              // 22
                             "  object pnlTop: TPanel\n"                     // 23
                             "    Align = alTop\n"                           // 24
                             "    object btnOk: TButton\n"                   // 25
                             "      OnClick = btnOkClick\n"                  // 26
                             "    end\n"                                     // 27
                             "  end\n"                                       // 28
                             "  inherited btnBase: TButton [2]\n"            // 29
                             "  end\n"                                       // 30
                             "  inline frame1: TFrame1\n"                    // 31
                             "  end\n"                                       // 32
                             "  object TTimer\n"                             // 33
                             "  end\n"                                       // 34
                             "end\n";
    const ParseResult r = ParseObjectText(text);
    ASSERT_TRUE(r) << r.error << " at " << r.line << ":" << r.column;
    EXPECT_TRUE(r.error.empty());
    const ObjectNode& form = *r.root;
    EXPECT_EQ(form.kind, ObjectKind::Object);
    EXPECT_EQ(form.name, "frmMain");
    EXPECT_EQ(form.className, "TfrmMain");
    EXPECT_EQ(form.line, 1);

    struct Expected {
        const char* name;
        ValueKind kind;
        int line;
    };
    const Expected expected[] = {
        {"Left", ValueKind::Integer, 2},       {"Caption", ValueKind::String, 3},
        {"Hint", ValueKind::String, 4},        {"Font.Style", ValueKind::Set, 6},
        {"Scale", ValueKind::Float, 7},        {"Visible", ValueKind::Identifier, 8},
        {"Items.Strings", ValueKind::List, 9}, {"Columns", ValueKind::Collection, 12},
        {"Data", ValueKind::Binary, 19},       {"ActiveControl", ValueKind::Identifier, 22},
    };
    ASSERT_EQ(form.properties.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Property& p = form.properties[i];
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.value.kind, expected[i].kind) << p.name;
        EXPECT_EQ(p.line, expected[i].line) << p.name;
    }
    EXPECT_EQ(find(form.properties, "Left")->value.integer, 192);
    // #13#10 between the quoted parts inserts CR LF into the text.
    EXPECT_EQ(find(form.properties, "Caption")->value.text, "Main \r\nwindow");
    // UTF-8 zhong wen, then #20013 (zhong again), stored as GBK.
    EXPECT_EQ(HexBytes(find(form.properties, "Hint")->value.text),
              HexBytes("\xD6\xD0\xCE\xC4\xD6\xD0It's"));
    EXPECT_EQ(find(form.properties, "Font.Style")->value.setItems,
              (std::vector<AnsiString>{"fsBold", "fsItalic"}));
    EXPECT_DOUBLE_EQ(find(form.properties, "Scale")->value.number, 1.5);
    EXPECT_EQ(find(form.properties, "Visible")->value.text, "True");
    EXPECT_EQ(find(form.properties, "ActiveControl")->value.text, "pnlTop.btnOk");

    const Value& items = find(form.properties, "Items.Strings")->value;
    ASSERT_EQ(items.list.size(), 2u);
    EXPECT_EQ(items.list[0].kind, ValueKind::String);
    EXPECT_EQ(items.list[0].text, "one");
    EXPECT_EQ(items.list[1].text, "two");

    const Value& columns = find(form.properties, "Columns")->value;
    ASSERT_EQ(columns.items.size(), 2u);
    EXPECT_EQ(columns.items[0].line, 13);
    EXPECT_EQ(columns.items[1].line, 17);
    ASSERT_EQ(columns.items[0].properties.size(), 2u);
    EXPECT_EQ(columns.items[0].properties[0].name, "Caption");
    EXPECT_EQ(columns.items[0].properties[0].value.text, "A");
    EXPECT_EQ(columns.items[0].properties[1].value.integer, 40);
    EXPECT_EQ(columns.items[0].properties[1].line, 15);
    EXPECT_TRUE(columns.items[1].properties.empty());

    // Hex digit pairs are read across whitespace and a line break, in either case, and stored as
    // raw bytes in text.
    EXPECT_EQ(find(form.properties, "Data")->value.text, std::string("\x0A\x0B\xFF\x10", 4));

    // Children keep source order: the inherited block with its [2] index, the inline block, and an
    // object with only a class, whose name is empty.
    ASSERT_EQ(form.children.size(), 4u);
    const ObjectNode& panel = form.children[0];
    EXPECT_EQ(panel.name, "pnlTop");
    EXPECT_EQ(panel.className, "TPanel");
    EXPECT_EQ(panel.line, 23);
    ASSERT_EQ(panel.properties.size(), 1u);
    EXPECT_EQ(panel.properties[0].value.text, "alTop");
    ASSERT_EQ(panel.children.size(), 1u);
    EXPECT_EQ(panel.children[0].name, "btnOk");
    EXPECT_EQ(panel.children[0].line, 25);
    EXPECT_EQ(panel.children[0].properties[0].name, "OnClick");
    EXPECT_EQ(panel.children[0].properties[0].value.text, "btnOkClick");

    EXPECT_EQ(form.children[1].kind, ObjectKind::Inherited);
    EXPECT_EQ(form.children[1].name, "btnBase");
    EXPECT_EQ(form.children[1].className, "TButton");
    EXPECT_EQ(form.children[2].kind, ObjectKind::Inline);
    EXPECT_EQ(form.children[2].className, "TFrame1");
    EXPECT_EQ(form.children[3].name, "");
    EXPECT_EQ(form.children[3].className, "TTimer");
    EXPECT_EQ(form.children[3].line, 33);
}

// '$' starts hex, and '-' may precede it. Hex is taken as a 64-bit pattern, so $FFFFFFFFFFFFFFFF
// yields -1 while $ffffffff yields 4294967295. Decimal integers cover the full Int64 range. A
// point or exponent makes a Float. So does a trailing s, d or c, which is dropped: "36526d" gives
// 36526.0.
TEST(ObjectText, NumberValues) {
    struct Case {
        const char* text;
        ValueKind kind;
        Int64 integer;
        double number;
    };
    const Case cases[] = {
        {"0", ValueKind::Integer, 0, 0},
        {"-12", ValueKind::Integer, -12, 0},
        {"+7", ValueKind::Integer, 7, 0},
        {"$FF", ValueKind::Integer, 255, 0},
        {"$ffffffff", ValueKind::Integer, 4294967295LL, 0},
        {"-$10", ValueKind::Integer, -16, 0},
        {"$FFFFFFFFFFFFFFFF", ValueKind::Integer, -1, 0},
        {"9223372036854775807", ValueKind::Integer, INT64_MAX, 0},
        {"-9223372036854775808", ValueKind::Integer, INT64_MIN, 0},
        {"1.5", ValueKind::Float, 0, 1.5},
        {"-2E3", ValueKind::Float, 0, -2000},
        {"2.5E-2", ValueKind::Float, 0, 0.025},
        {"1e5", ValueKind::Float, 0, 100000},
        {"0.125", ValueKind::Float, 0, 0.125},
        {"1.5s", ValueKind::Float, 0, 1.5},
        {"36526d", ValueKind::Float, 0, 36526},
        {"12.25c", ValueKind::Float, 0, 12.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value v;
        ASSERT_TRUE(parseValue(c.text, v));
        EXPECT_EQ(v.kind, c.kind);
        // Only the field matching the expected kind is compared.
        if (c.kind == ValueKind::Integer) {
            EXPECT_EQ(v.integer, c.integer);
        } else {
            EXPECT_DOUBLE_EQ(v.number, c.number);
        }
    }
}

// Quoted runs, doubled quotes, #n and #$n codes and '+' joins are concatenated into one string. A
// #n code is a Unicode code point, not a byte, and is converted to code page 936 the same way as
// UTF-8 inside quotes. Whatever 936 cannot hold becomes one '?' per character. A UTF-16 surrogate
// pair given as two codes is first combined into one character, so it yields a single '?'; a lone
// surrogate or an invalid UTF-8 byte also gives '?'. #1114111 is the highest code point and is
// accepted, while #1114112 is refused.
TEST(ObjectText, StringValuesAreStoredInCodePage936) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"'abc'", "abc"},
        {"''", ""},
        {"'It''s'", "It's"},
        {"''''", "'"},
        {"#13#10", "\r\n"},
        {"'a'#9'b'", "a\tb"},
        {"#$41#$4a", "AJ"},
        {"#0'x'", std::string("\0x", 2)},
        {"'ab' + 'cd'", "abcd"},
        {"'ab' +\n    'cd' +\n    #33", "abcd!"},
        {"'\xE4\xB8\xAD\xE6\x96\x87'", "\xD6\xD0\xCE\xC4"}, // zhong wen
        {"'\xE8\x93\x8B'", "\xC9\x77"},                     // gai: GBK trail byte 'w'
        {"#20013#25991", "\xD6\xD0\xCE\xC4"},               // code points, not bytes
        {"#183", "\xA1\xA4"},                               // middle dot
        {"#8364", "\x80"},                                  // euro sign
        {"#233", "\xA8\xA6"},                               // e acute (pinyin letter)
        // Not in code page 936: one '?' per character.
        {"'\xF0\x9F\x98\x80'", "?"},
        {"#128512", "?"},
        {"#55357#56832", "?"}, // the same emoji as two UTF-16 units
        {"#55357'x'", "?x"},   // a lone surrogate
        {"#1114111", "?"},
        {"'a\xFF"
         "b'",
         "a?b"}, // invalid UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value v;
        ASSERT_TRUE(parseValue(c.text, v));
        EXPECT_EQ(v.kind, ValueKind::String);
        // Compared as hex, so a mismatch shows the differing bytes rather than unprintable text.
        EXPECT_EQ(HexBytes(v.text), HexBytes(c.expected));
    }
}

// Identifiers may be dotted paths. Set elements are identifiers or numbers kept as text, with
// optional spaces around the commas. List elements are whitespace-separated values of any kind,
// including nested lists, sets and binary. Binary data skips spaces, tabs and CR LF, and empty
// braces give an empty Binary value.
TEST(ObjectText, IdentifierSetListAndBinaryValues) {
    Value v;
    ASSERT_TRUE(parseValue("clBtnFace", v));
    EXPECT_EQ(v.kind, ValueKind::Identifier);
    EXPECT_EQ(v.text, "clBtnFace");
    ASSERT_TRUE(parseValue("Form1.Edit1.Text", v));
    EXPECT_EQ(v.text, "Form1.Edit1.Text");

    struct SetCase {
        const char* text;
        std::vector<AnsiString> items;
    };
    const std::vector<SetCase> sets = {
        {"[]", {}},
        {"[ ]", {}},
        {"[akLeft]", {"akLeft"}},
        {"[ akLeft , akTop ,akRight]", {"akLeft", "akTop", "akRight"}},
        {"[0, 5]", {"0", "5"}},
    };
    for (const SetCase& c : sets) {
        ASSERT_TRUE(parseValue(c.text, v)) << c.text;
        EXPECT_EQ(v.kind, ValueKind::Set) << c.text;
        EXPECT_EQ(v.setItems, c.items) << c.text;
    }

    ASSERT_TRUE(parseValue("()", v));
    EXPECT_EQ(v.kind, ValueKind::List);
    EXPECT_TRUE(v.list.empty());
    ASSERT_TRUE(parseValue("(1 'a' ident [x] (2 3) {FF})", v));
    ASSERT_EQ(v.list.size(), 6u);
    const ValueKind kinds[] = {ValueKind::Integer, ValueKind::String, ValueKind::Identifier,
                               ValueKind::Set,     ValueKind::List,   ValueKind::Binary};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v.list[i].kind, kinds[i]) << i;
    }
    EXPECT_EQ(v.list[4].list.size(), 2u);
    EXPECT_EQ(v.list[4].list[1].integer, 3);

    ASSERT_TRUE(parseValue("{}", v));
    EXPECT_EQ(v.kind, ValueKind::Binary);
    EXPECT_TRUE(v.text.empty());
    ASSERT_TRUE(parseValue("{ 00 7f\r\n  80\tFf }", v));
    EXPECT_EQ(v.text, std::string("\x00\x7F\x80\xFF", 4));
}

TEST(ObjectText, CollectionsNest) {
    Value v;
    ASSERT_TRUE(parseValue("<>", v));
    EXPECT_EQ(v.kind, ValueKind::Collection);
    EXPECT_TRUE(v.items.empty());
    ASSERT_TRUE(parseValue("<\n"
                           "    item\n"
                           "      Title.Caption = 'Code'\n"
                           "      Sub = <\n"
                           "        ITEM\n"
                           "          X = 1\n"
                           "        END>\n"
                           "    end\n"
                           "    item Width = 3 end>",
                           v));
    ASSERT_EQ(v.items.size(), 2u);
    ASSERT_EQ(v.items[0].properties.size(), 2u);
    EXPECT_EQ(v.items[0].properties[0].name, "Title.Caption");
    const Value& sub = v.items[0].properties[1].value;
    ASSERT_EQ(sub.kind, ValueKind::Collection);
    ASSERT_EQ(sub.items.size(), 1u);
    EXPECT_EQ(sub.items[0].properties[0].value.integer, 1);
    EXPECT_EQ(sub.items[0].line, 6); // the form's own lines come first
    EXPECT_EQ(v.items[1].properties[0].value.integer, 3);
}

TEST(ObjectText, LayoutVariants) {
    // Keywords in any case, CR LF line ends, a byte order mark, keywords used as property names.
    const std::string text = "\xEF\xBB\xBFOBJECT Form1: TForm1\r\n"
                             "  Object = 1\r\n"
                             "  Inline.Mode = 2\r\n"
                             "  End = 3\r\n"
                             "  Inherited Child: TChild[0]\r\n"
                             "  END\r\n"
                             "End\r\n\r\n";
    const ParseResult r = ParseObjectText(text);
    ASSERT_TRUE(r) << r.error << " at line " << r.line;
    ASSERT_EQ(r.root->properties.size(), 3u);
    EXPECT_EQ(r.root->properties[0].name, "Object");
    EXPECT_EQ(r.root->properties[1].name, "Inline.Mode");
    EXPECT_EQ(r.root->properties[2].name, "End");
    EXPECT_EQ(r.root->properties[2].line, 4);
    ASSERT_EQ(r.root->children.size(), 1u);
    EXPECT_EQ(r.root->children[0].kind, ObjectKind::Inherited);
    EXPECT_EQ(r.root->children[0].className, "TChild");
    EXPECT_EQ(r.root->children[0].line, 5);
}

// 256 nested objects parse, and the depth found by following first children equals 256; the error
// tests refuse 257. In the same way, 255 nested parentheses parse here while 256 are refused.
TEST(ObjectText, NestingUpToTheLimitIsAccepted) {
    const int limit = 256;
    std::string objects;
    for (int i = 0; i < limit; ++i) {
        objects += "object A: TA\n";
    }
    for (int i = 0; i < limit; ++i) {
        objects += "end\n";
    }
    const ParseResult deep = ParseObjectText(objects);
    ASSERT_TRUE(deep) << deep.error;
    int depth = 1;
    // root is optional, so it is dereferenced before its address is taken.
    for (const ObjectNode* n = &*deep.root; !n->children.empty(); n = &n->children[0]) {
        ++depth;
    }
    EXPECT_EQ(depth, limit);

    const ParseResult lists = ParseObjectText("object A: TA\n  P = " + std::string(limit - 1, '(') +
                                              std::string(limit - 1, ')') + "\nend");
    EXPECT_TRUE(lists) << lists.error;
}

TEST(ObjectText, BadInputIsRefusedWithReasonAndPlace) {
    const int limit = 256;
    std::string tooDeep;
    for (int i = 0; i <= limit; ++i) {
        tooDeep += "object A: TA\n";
    }
    struct Case {
        std::string text;
        std::string reason;
        int line;
        // Zero is used where the column is not asserted.
        int column; // 0: not checked
    };
    // Most value errors point at the start of the value, which is column 10 after "  Left = ".
    // Errors inside a value point at the offending character. In "{0A0}" that is the closing brace
    // at column 14; in "[a b]" it is b at column 10; and in "1.5.2" it is reported at the value
    // start. Too many '<' fail as a missing 'item', not as deep nesting, because '<' cannot start
    // an item. Comments are not accepted at all.
    const std::vector<Case> cases = {
        {"", "Unexpected end of text; 'object' expected", 1, 1},
        {"  \n  ", "Unexpected end of text; 'object' expected", 2, 3},
        {"thing Foo: TFoo\nend", "Expected 'object', 'inherited' or 'inline'", 1, 1},
        {"object Form1: TForm1\n  Caption 'x'\nend", "Expected '=' after property name", 2, 11},
        {"object Form1: TForm1\n  Caption = 'abc\nend", "Unterminated string", 2, 13},
        {"object Form1: TForm1\n  Caption = 'abc", "Unterminated string", 2, 13},
        {"object Form1: TForm1\n  Left = 1\n", "Unexpected end of text; 'end' expected", 3, 1},
        {"object Form1: TForm1\n  object B: TB\n  end\n", "Unexpected end of text; 'end' expected",
         4, 1},
        {"object Form1: TForm1\n  Caption = #1114112\nend", "Invalid character code #1114112", 2,
         13},
        {"object A: TA\n  Caption = 'a'#\nend", "Invalid character code #", 2, 16},
        {"object A: TA\n  Caption = #$\nend", "Invalid character code #$", 2, 13},
        {"object A: TA\n  Caption = #99999999999999999999999999\nend",
         "Invalid character code #99999999999999999999999", 2, 13},
        {tooDeep, "Nesting too deep", limit + 1, 1},
        {"object A: TA\n  P = " + std::string(limit, '('), "Nesting too deep", 2, 0},
        {"object A: TA\n  P = " + std::string(limit, '<'), "Expected 'item' or '>'", 2, 0},
        {"object A: TA\nend\nextra", "Unexpected text after the final 'end'", 3, 1},
        {"object A: TA\nend\nend", "Unexpected text after the final 'end'", 3, 1},
        {"object A: TA\n  Left = 12abc\nend", "Invalid number", 2, 10},
        {"object A: TA\n  Left = 1.5.2\nend", "Invalid number", 2, 10},
        {"object A: TA\n  Left = -\nend", "Invalid number", 2, 10},
        {"object A: TA\n  Left = $\nend", "Invalid number", 2, 10},
        {"object A: TA\n  Left = 99999999999999999999\nend", "Integer value out of range", 2, 10},
        {"object A: TA\n  Left = $10000000000000000\nend", "Integer value out of range", 2, 10},
        {"object A: TA\n  Left = 1E999\nend", "Invalid floating point value", 2, 10},
        {"object A: TA\n  Left = ?\nend", "Expected a value", 2, 10},
        {"object A: TA\n  Left =", "Unexpected end of text; a value expected", 2, 9},
        {"object A: TA\n  Left", "Unexpected end of text; '=' expected", 2, 7},
        {"object A: TA\n  Data = {0A0}\nend", "Odd number of hex digits in binary data", 2, 14},
        {"object A: TA\n  Data = {0G}\nend", "Invalid character in binary data", 2, 12},
        {"object A: TA\n  Data = {0A", "Unexpected end of text; '}' expected", 2, 13},
        {"object A: TA\n  S = [a b]\nend", "Expected ',' or ']'", 2, 10},
        {"object A: TA\n  S = [a,]\nend", "Expected a set element", 2, 10},
        {"object A: TA\n  S = [a", "Unexpected end of text; ']' expected", 2, 9},
        {"object A: TA\n  L = ('a'\n", "Unexpected end of text; ')' expected", 3, 1},
        {"object A: TA\n  C = < foo end >\nend", "Expected 'item' or '>'", 2, 9},
        {"object A: TA\n  C = < item X = 1 >\nend", "Expected a property or 'end'", 2, 20},
        {"object A: TA\n  C = < item X = 1 end", "Unexpected end of text; '>' expected", 2, 23},
        {"object A: TA\n  S = 'a' +\nend", "Expected a string after '+'", 3, 1},
        {"object A: TA\n  S = 'a' + 1\nend", "Expected a string after '+'", 2, 13},
        {"object : TA\nend", "Expected a component name or class name", 1, 8},
        {"object A: 5\nend", "Expected a class name after ':'", 1, 11},
        {"object A: TA [x]\nend", "Expected a number after '['", 1, 15},
        {"object A: TA [1\nend", "Expected ']'", 2, 1},
        {"object A: TA\n  1 = 2\nend", "Expected a property, an object or 'end'", 2, 3},
        // Comments are not part of the format.
        {"object A: TA\n  // note\nend", "Expected a property, an object or 'end'", 2, 3},
        {"object A: TA\n  Font. = 1\nend", "Expected '=' after property name", 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const ParseResult r = ParseObjectText(c.text);
        // A refused parse must never also hand back a partial tree.
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.root.has_value());
        EXPECT_EQ(r.error, c.reason);
        EXPECT_EQ(r.line, c.line);
        if (c.column != 0) {
            EXPECT_EQ(r.column, c.column);
        }
        // The offset must never point beyond the end of the input, even for end-of-text errors.
        EXPECT_LE(r.offset, c.text.size());
    }
}
