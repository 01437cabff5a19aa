/*
 * Exercises TStringList through its public methods: positional edits with attached objects, index
 * errors, sorted mode and duplicate handling, case-insensitive search, sorting, name=value lines,
 * Text/CommaText/DelimitedText conversion, change events and file loading and saving. Most tests
 * are table-driven: a local Case struct, an array of cases, and a loop that builds a fresh list
 * for each case and tags every expectation with that case so a failure names it. listErrorOf turns
 * an EStringListError into its message so tables can compare errors as plain strings, and fill
 * appends lines in order. Two fixtures supply a ChangeLog bound to the list's OnChanging and
 * OnChange events, and a temporary directory for files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/StringList.h"
#include "rt/TypInfo.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// Adds each line through the TStrings interface in the given order. On a sorted list the lines
// therefore land in sort order, and equal lines follow the list's Duplicates setting rather than
// their position in lines.
void fill(TStrings& list, const Lines& lines) {
    for (const auto& line : lines)
        list.Add(line);
}

// The message of the EStringListError that action raises, or "" when it raises none.
std::string listErrorOf(const std::function<void()>& action) {
    // Only EStringListError is caught here; any other exception leaves the helper and fails the
    // test instead of being read as "no error".
    try {
        action();
    } catch (const EStringListError& e) {
        return e.Message();
    }
    return "";
}

// Any TObject to hang on lines.
struct Tag : TObject {};

} // namespace

// Mixes all four ways of adding. Add "one" lands at 0 and AddObject "three" at 1. InsertObject
// then puts "two" at 1, and Insert puts "zero" at 0. Each object moves with its line, so b ends at
// 2 and c at 3.
TEST(StringList, AddInsertDeleteKeepLinesAndObjectsTogether) {
    TStringList list;
    Tag a, b, c;
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.AddObject("three", &c), 1);
    list.InsertObject(1, "two", &b);
    list.Insert(0, "zero");
    list.SetObjects(0, &a);
    EXPECT_EQ(LinesOf(list), (Lines{"zero", "one", "two", "three"}));
    EXPECT_EQ(list.Objects(0), &a);
    // A line added without an object carries a null object, as "one" did.
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_EQ(list.IndexOfObject(&b), 2);

    // Deleting index 1 removes "one" together with its null object; b and c each shift down by
    // one, to 1 and 2.
    list.Delete(1);
    EXPECT_EQ(LinesOf(list), (Lines{"zero", "two", "three"}));
    EXPECT_EQ(list.Objects(1), &b);
    EXPECT_EQ(list.Objects(2), &c);
    EXPECT_EQ(list.IndexOfObject(&a), 0);

    // SetStrings replaces only the text; the object at that index stays attached.
    list.SetStrings(1, "TWO");
    EXPECT_EQ(list.Strings(1), "TWO");
    EXPECT_EQ(list.Objects(1), &b);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOfObject(&a), -1);
}

TEST(StringList, IndexOutsideTheListRaisesWithTheIndex) {
    struct Case {
        const char* what;
        std::function<void(TStringList&)> action;
        const char* message;
    };
    // Every case runs against a fresh list ["a","b"], so Count is 2 and 2 is the first bad index
    // for reads. Insert accepts Count itself as an append, so the test uses 3 to go past the end.
    // Each message carries the offending index, and SetCapacity below Count raises its own
    // capacity message.
    const Case cases[] = {
        {"Get(-1)", [](TStringList& l) { (void)l.Strings(-1); }, "List index out of bounds (-1)"},
        {"Get(Count)", [](TStringList& l) { (void)l[2]; }, "List index out of bounds (2)"},
        {"Put", [](TStringList& l) { l.SetStrings(5, "x"); }, "List index out of bounds (5)"},
        {"Objects", [](TStringList& l) { (void)l.Objects(2); }, "List index out of bounds (2)"},
        {"SetObjects", [](TStringList& l) { l.SetObjects(-3, nullptr); },
         "List index out of bounds (-3)"},
        {"Delete", [](TStringList& l) { l.Delete(2); }, "List index out of bounds (2)"},
        {"Insert past end", [](TStringList& l) { l.Insert(3, "x"); },
         "List index out of bounds (3)"},
        {"Insert before start", [](TStringList& l) { l.Insert(-1, "x"); },
         "List index out of bounds (-1)"},
        {"Exchange", [](TStringList& l) { l.Exchange(0, 2); }, "List index out of bounds (2)"},
        {"Names", [](TStringList& l) { (void)l.Names(7); }, "List index out of bounds (7)"},
        {"ValueFromIndex", [](TStringList& l) { (void)l.ValueFromIndex(2); },
         "List index out of bounds (2)"},
        {"Capacity below Count", [](TStringList& l) { l.SetCapacity(1); },
         "List capacity out of bounds (1)"},
    };
    for (const auto& c : cases) {
        TStringList list;
        fill(list, {"a", "b"});
        EXPECT_EQ(listErrorOf([&] { c.action(list); }), c.message) << c.what;
        // After the error the list must be unchanged: no partial insert, delete or exchange took
        // place.
        EXPECT_EQ(LinesOf(list), (Lines{"a", "b"})) << c.what;
    }
}

// Sorted lists compare ignoring case, so "apple", "Apple" and "APPLE" are equal, as are "fig" and
// "FIG". dupIgnore keeps the first spelling and drops the later ones. dupAccept keeps both.
// dupError raises on the first equal line but keeps the lines added before it.
TEST(StringList, SortedAddFollowsDuplicates) {
    struct Case {
        TDuplicates mode;
        Lines added;
        Lines expected;
        bool raises;
    };
    const Case cases[] = {
        {dupIgnore, {"pear", "Apple", "fig", "apple", "FIG"}, {"Apple", "fig", "pear"}, false},
        // An accepted duplicate goes before the equal ones.
        {dupAccept, {"pear", "Apple", "fig", "apple"}, {"apple", "Apple", "fig", "pear"}, false},
        {dupError, {"pear", "Apple", "fig"}, {"Apple", "fig", "pear"}, false},
        {dupError, {"pear", "Apple", "APPLE"}, {"Apple", "pear"}, true},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.mode);
        // Adding continues after a failure, and error keeps the last message seen, so a raising
        // case only needs one of its adds to fail.
        std::string error;
        for (const auto& s : c.added) {
            const std::string e = listErrorOf([&] { list.Add(s); });
            if (!e.empty())
                error = e;
        }
        EXPECT_EQ(LinesOf(list), c.expected) << static_cast<int>(c.mode);
        EXPECT_EQ(error, c.raises ? "String list does not allow duplicates" : "");
    }
}

// Add returns the index where the line sits in sort order: "a" goes before "b" and "c", so it
// lands at 0. "C" equals the existing "c", now at index 2. Its index comes back while Count stays
// 3, which shows the default Duplicates setting ignores equal lines.
TEST(StringList, DuplicateIgnoredByAddReturnsTheExistingIndex) {
    TStringList list;
    list.SetSorted(true);
    fill(list, {"b", "c"});
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("C"), 2);
    EXPECT_EQ(list.Count(), 3);
}

// Turning Sorted on reorders the lines already present at once. After that, operations that name a
// position raise instead of breaking the order.
TEST(StringList, SortedListRefusesPositionalChanges) {
    TStringList list;
    fill(list, {"c", "a", "b"});
    list.SetSorted(true);
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));
    const char* message = "Operation not allowed on sorted string list";
    EXPECT_EQ(listErrorOf([&] { list.Insert(0, "z"); }), message);
    EXPECT_EQ(listErrorOf([&] { list.SetStrings(0, "z"); }), message);
    // Move deletes and re-inserts, so the insert refuses after the delete happened.
    EXPECT_EQ(listErrorOf([&] { list.Move(0, 2); }), message);

    // Turning Sorted off keeps the current order and allows positional inserts again.
    list.SetSorted(false);
    list.Insert(0, "z");
    EXPECT_EQ(list[0], "z");
}

// Search ignores case in both modes. Unsorted, the lines keep their insertion order, so "Charlie"
// is at 1. Sorted, the order is alpha, bravo, Charlie, Delta, so it moves to 2. An empty string
// matches no line.
TEST(StringList, IndexOfAndFindIgnoreCase) {
    for (bool sorted : {false, true}) {
        TStringList list;
        fill(list, {"Delta", "Charlie", "alpha", "bravo"});
        list.SetSorted(sorted);
        const int charlie = sorted ? 2 : 1;
        EXPECT_EQ(list.IndexOf("CHARLIE"), charlie) << sorted;
        EXPECT_EQ(list.IndexOf("charlie"), charlie) << sorted;
        EXPECT_EQ(list.IndexOf("echo"), -1) << sorted;
        EXPECT_EQ(list.IndexOf(""), -1) << sorted;
    }

    TStringList sorted;
    fill(sorted, {"b", "d", "f"});
    sorted.SetSorted(true);
    struct Case {
        const char* s;
        bool found;
        int index;
    };
    // Find on a sorted list reports whether the string is present and, either way, sets the index
    // where it is or would be inserted. "c" falls between "b" (0) and "d" (1), giving 1; "g" lies
    // past all three, giving Count, 3.
    const Case cases[] = {{"a", false, 0}, {"B", true, 0}, {"c", false, 1}, {"D", true, 1},
                          {"e", false, 2}, {"F", true, 2}, {"g", false, 3}};
    for (const auto& c : cases) {
        int index = -1;
        EXPECT_EQ(sorted.Find(c.s, index), c.found) << c.s;
        EXPECT_EQ(index, c.index) << c.s;
    }
}

// Sort only promises case-insensitive order, and "b" and "B" may come in either order, so the loop
// compares lowered first letters rather than exact lines.
TEST(StringList, SortOrdersIgnoringCaseAndCustomSortUsesTheComparison) {
    TStringList list;
    fill(list, {"b", "C", "a", "B", "c", "A"});
    list.Sort();
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(std::tolower(list[i - 1][0]), std::tolower(list[i][0])) << list.Text();

    TStringList numbers;
    fill(numbers, {"10", "9", "100", "1", "25"});
    // The comparison receives the list and two indexes and returns a sign like strcmp. Subtracting
    // a's number from b's puts larger numbers first, giving descending numeric order instead of
    // text order, where "100" would sort before "25".
    numbers.CustomSort([](TStringList* l, int a, int b) {
        return std::atoi(l->Strings(b).c_str()) - std::atoi(l->Strings(a).c_str());
    });
    EXPECT_EQ(LinesOf(numbers), (Lines{"100", "25", "10", "9", "1"}));
}

TEST(StringList, CustomSortSurvivesAnInconsistentComparison) {
    // Always "less": a quicksort without bounds would run off the list.
    Lines lines;
    for (int i = 0; i < 50; ++i)
        lines.push_back(std::to_string(i));
    TStringList list;
    fill(list, lines);
    // Returning -1 for every pair claims each line is less than every other, a comparison no
    // consistent order satisfies.
    list.CustomSort([](TStringList*, int, int) { return -1; });
    Lines after = LinesOf(list);
    // The order after an inconsistent comparison is unspecified, so both copies are sorted and
    // compared as multisets: every line must still be present exactly once.
    std::sort(after.begin(), after.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(after, lines);
}

TEST(StringList, MoveExchangeAssignAddStringsAndEquals) {
    TStringList list;
    Tag tag;
    fill(list, {"a", "b", "c", "d"});
    list.SetObjects(0, &tag);
    // Move(0, 2) takes "a" out and puts it back at index 2 with its tag, giving b, c, a, d.
    // Exchange then swaps both lines and objects.
    list.Move(0, 2);
    EXPECT_EQ(LinesOf(list), (Lines{"b", "c", "a", "d"}));
    EXPECT_EQ(list.Objects(2), &tag);
    list.Exchange(2, 3);
    EXPECT_EQ(LinesOf(list), (Lines{"b", "c", "d", "a"}));
    EXPECT_EQ(list.Objects(3), &tag);

    TStringList copy;
    copy.Add("old");
    // Assign replaces "old" entirely and carries the object pointers over along with the text.
    copy.Assign(&list);
    EXPECT_TRUE(copy.Equals(&list));
    EXPECT_EQ(copy.Objects(3), &tag);
    copy.SetStrings(0, "B");
    EXPECT_FALSE(copy.Equals(&list)) << "Equals compares case-sensitively";

    // Appending the list to itself takes only the four lines present when the call began, so Count
    // becomes 8 rather than growing without end, and index 4 repeats the first line, "B".
    copy.AddStrings(&copy);
    EXPECT_EQ(copy.Count(), 8);
    EXPECT_EQ(copy[4], "B");
}

TEST(StringList, NamesAndValues) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    // The name is everything before the first '=' and the value everything after it, with no
    // trimming. A line without '=' has both an empty name and an empty value.
    const Case cases[] = {
        {"key=value", "key", "value"}, {"url=a=b=c", "url", "a=b=c"},       {"empty=", "empty", ""},
        {"=lonely", "", "lonely"},     {" spaced = x ", " spaced ", " x "}, {"no equals", "", ""},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.Add(c.line);
        EXPECT_EQ(list.Names(0), c.name) << c.line;
        EXPECT_EQ(list.ValueFromIndex(0), c.value) << c.line;
    }

    TStringList list;
    // "plain" has no '=', so IndexOfName skips it even when searched by its whole text. Name
    // lookups ignore case and take the first match, so "host" finds "Host=one" at 1, never
    // "host=two".
    fill(list, {"plain", "Host=one", "Port=80", "host=two", "Path=/a=b"});
    EXPECT_EQ(list.IndexOfName("HOST"), 1);
    EXPECT_EQ(list.IndexOfName("plain"), -1);
    EXPECT_EQ(list.Values("host"), "one");
    EXPECT_EQ(list.Values("path"), "/a=b");
    EXPECT_EQ(list.Values("missing"), "");

    // For an existing name, SetValues rewrites the whole line using the caller's spelling of the
    // name, so "Port=80" becomes "PORT=8080". For an unknown name it appends a new line at the
    // end, index 5.
    list.SetValues("PORT", "8080");
    EXPECT_EQ(list[2], "PORT=8080");
    list.SetValues("User", "sa");
    EXPECT_EQ(list[5], "User=sa");
    list.SetValues("host", "");
    EXPECT_EQ(LinesOf(list), (Lines{"plain", "PORT=8080", "host=two", "Path=/a=b", "User=sa"}))
        << "an empty value removes the first line of that name";
    // An empty value for a name that no line has leaves the list as it was.
    list.SetValues("nothing", "");
    EXPECT_EQ(list.Count(), 5);
}

TEST(StringList, TextSplitsAtEveryLineEndAndEndsEachLineWithCrLf) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // CR LF, a lone CR and a lone LF each end a line. CR LF counts as one end, but LF CR counts as
    // two, hence the empty line in "a\n\rb". A final line end adds no empty line after it, and
    // "\r\r\n" is a lone CR followed by a CR LF.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"x\r\r\ny", {"x", "", "y"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        // "previous" shows that SetText replaces the lines instead of appending to them.
        list.Add("previous");
        list.SetText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines) << c.text;
    }

    TStringList list;
    fill(list, {"one", "", "three"});
    // Every line, including the last and any empty one, ends with CR LF; an empty list gives "".
    EXPECT_EQ(list.Text(), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(TStringList().Text(), "");

    // The std::string built with an explicit length keeps its NUL, and SetText splits only at the
    // LF.
    list.SetText(std::string("a\0b\nc", 5));
    EXPECT_EQ(list[0], std::string("a\0b", 3)) << "NUL bytes stay in the line";
}

TEST(StringList, CommaTextQuotesWhereNeeded) {
    struct Case {
        Lines lines;
        const char* text;
    };
    // A line is quoted when it holds a blank, a tab, a comma or a quote, and quotes inside it are
    // doubled. An empty line is quoted only when it is the sole line, since "" would read back as
    // no lines at all; between commas it stays bare. High bytes need no quoting. Every text parses
    // back to its lines.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
        {{"\xD6\xD0\xCE\xC4", "b"}, "\xD6\xD0\xCE\xC4,b"},
    };
    for (const auto& c : cases) {
        TStringList list;
        fill(list, c.lines);
        EXPECT_EQ(list.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(LinesOf(back), c.lines) << c.text;
    }
}

TEST(StringList, CommaTextParsingSplitsAtCommasAndBlanks) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // Unquoted blanks and tabs separate items like commas do, and blanks around a comma are
    // dropped. A comma with nothing before it yields an empty line, but a trailing comma followed
    // only by blanks yields none. A closing quote directly followed by text ends the item, and an
    // unclosed quote takes the rest of the text.
    const Case cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  a ,  b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"\"a b\"c,d", {"a b", "c", "d"}},
        {"\"quote \"\" inside\"", {"quote \" inside"}},
        {"\"unterminated", {"unterminated"}},
        {"a, ", {"a"}},
        {"\"\",\"\"", {"", ""}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines) << c.text;
    }
    TStringList list;
    // The text has length 6 with a NUL after "b"; parsing stops at the NUL, so ",c" is never read.
    list.SetCommaText(std::string("a,b\0,c", 6));
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b"})) << "the text ends at a NUL";
}

// With ';' and '\'' set, "a,b" needs no quotes, "it's" is quoted with its quote doubled, and "c;d"
// is quoted because it contains the delimiter. CommaText always uses a comma and a double quote.
TEST(StringList, DelimitedTextUsesDelimiterAndQuoteChar) {
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    fill(list, {"a,b", "it's", "c;d"});
    EXPECT_EQ(list.DelimitedText(), "a,b;'it''s';'c;d'");
    TStringList back;
    back.SetDelimiter(';');
    back.SetQuoteChar('\'');
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(LinesOf(back), LinesOf(list));
    EXPECT_EQ(list.CommaText(), "\"a,b\",it's,c;d") << "CommaText ignores the settings";
}

TEST(StringList, DelimiterInsideADoubleByteCharacterDoesNotSplit) {
    // ScopedEnv sets KORMEL_ACP for this test's scope, and with it the delimiter scan treats the
    // pair of bytes as one character. "b c" is quoted only because of its blank.
    ScopedEnv acp("KORMEL_ACP", "936");
    // 0x81 0x7C is one GBK character whose second byte is '|'.
    const Lines lines = {"\x81\x7C", "b c"};
    TStringList list;
    list.SetDelimiter('|');
    fill(list, lines);
    EXPECT_EQ(list.DelimitedText(), "\x81\x7C|\"b c\"");
    TStringList back;
    back.SetDelimiter('|');
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(LinesOf(back), lines);
}

namespace {

// Records the change events of a list.
struct ChangeLog : TObject {
    // Event names in the order the list fired them.
    std::vector<std::string> events;
    void changing(TObject*) { events.push_back("changing"); }
    void changed(TObject*) { events.push_back("changed"); }
};

class StringListEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Bound before each test, so every list operation in a test logs into log.
        list.OnChanging = TNotifyEvent::bind<&ChangeLog::changing>(&log);
        list.OnChange = TNotifyEvent::bind<&ChangeLog::changed>(&log);
    }
    using Events = std::vector<std::string>;
    TStringList list;
    ChangeLog log;
};

} // namespace

TEST_F(StringListEvents, EachChangeNotifiesBeforeAndAfter) {
    list.Add("a");
    EXPECT_EQ(log.events, (Events{"changing", "changed"}));
    log.events.clear();
    // The first Clear empties a one-line list and fires both events; the second finds nothing to
    // remove and fires none.
    list.Clear();
    list.Clear();
    EXPECT_EQ(log.events, (Events{"changing", "changed"})) << "clearing an empty list is silent";
}

// Updates nest. While the update count is above zero, a single "changing" is logged however many
// changes happen, and "changed" waits until the outermost EndUpdate brings the count back to zero.
// SetText and SetCommaText each count as one change even though they add several lines.
TEST_F(StringListEvents, UpdatesNotifyOnceAtTheOutermostEnd) {
    list.BeginUpdate();
    list.BeginUpdate();
    EXPECT_EQ(list.UpdateCount(), 2);
    list.Add("a");
    list.Add("b");
    list.EndUpdate();
    list.Delete(0);
    EXPECT_EQ(log.events, (Events{"changing"}));
    list.EndUpdate();
    EXPECT_EQ(log.events, (Events{"changing", "changed"}));
    EXPECT_EQ(list.UpdateCount(), 0);

    log.events.clear();
    list.SetText("x\ny\nz");
    list.SetCommaText("p,q");
    EXPECT_EQ(log.events, (Events{"changing", "changed", "changing", "changed"}));
}

// The sorted dupError list already holds "x", so AddStrings raises on its only line. The update
// count is back to 0 and the event pair still fired, so the update ends on the exception path too.
TEST_F(StringListEvents, FailedChangeStillEndsTheUpdate) {
    TStringList other;
    other.Add("x");
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    list.Add("x");
    log.events.clear();
    EXPECT_THROW(list.AddStrings(&other), EStringListError);
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(log.events, (Events{"changing", "changed"}));
}

namespace {

class StringListFiles : public ::testing::Test {
protected:
    // Binary mode makes CR LF arrive as two bytes, so the test sees exactly what SaveToFile wrote.
    std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A fresh temporary directory for each test, constructed with the fixture.
    const TempDir tmp{"kormel-strings"};
};

} // namespace

// SaveToFile writes each line's bytes unchanged, followed by CR LF. Loading an LF-only file
// without a final line end yields two lines and replaces "old".
TEST_F(StringListFiles, SaveAndLoadKeepBytes) {
    TStringList list;
    fill(list, {"\xD6\xD0\xCE\xC4", "", "last"});
    list.SaveToFile(tmp.path() + "/list.txt");
    EXPECT_EQ(readBytes(tmp.path() + "/list.txt"), "\xD6\xD0\xCE\xC4\r\n\r\nlast\r\n");

    {
        std::ofstream out(tmp.path() + "/unix.txt", std::ios::binary);
        out << "one\ntwo";
    }
    TStringList loaded;
    loaded.Add("old");
    // A name composed with '\' reaches the same file.
    std::string backslashed = tmp.path() + "\\unix.txt";
    loaded.LoadFromFile(backslashed);
    EXPECT_EQ(LinesOf(loaded), (Lines{"one", "two"}));
}

// A failed load raises EFOpenError naming the path and leaves the list as it was; saving into a
// missing folder raises EFCreateError.
TEST_F(StringListFiles, MissingFileRaisesWithItsName) {
    TStringList list;
    list.Add("kept");
    const std::string name = tmp.path() + "/missing.txt";
    try {
        list.LoadFromFile(name);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + name);
    }
    EXPECT_EQ(LinesOf(list), (Lines{"kept"}));
    EXPECT_THROW(list.SaveToFile(tmp.path() + "/no/such/folder.txt"), EFCreateError);
}

// ClassName gives the exact name, while FindClass matches ignoring case, so "tstrings" still finds
// the registered TStrings.
TEST(StringList, ClassesAreRegistered) {
    TStringList list;
    EXPECT_EQ(list.ClassName(), "TStringList");
    EXPECT_TRUE(list.Is<TStrings>());
    ASSERT_NE(FindClass("tstrings"), nullptr);
    EXPECT_TRUE(GetClass("TStringList").InheritsFrom(TPersistent::StaticClass()));
}
