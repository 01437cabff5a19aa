// The data-file decoder (values, escapes, refusals with file and line) and loading into tables.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "SchemaFixture.h"
#include "kormel/schema/TableFile.h"
#include "kormel/store/Transaction.h"

namespace kormel::schema::tests {
namespace {

using Row = std::vector<std::optional<std::string>>;

TEST(TableFileParse, ValuesEscapesAndNulls) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> columns;
        std::vector<Row> rows;
        std::vector<std::size_t> lines;
    };
    const std::vector<Case> cases = {
        {"header only", "A\tB\n", {"A", "B"}, {}, {}},
        {"no final newline", "A\tB\n1\t2", {"A", "B"}, {Row{"1", "2"}}, {2}},
        {"empty values and NULL",
         "A\tB\tC\n\t\\N\t\n",
         {"A", "B", "C"},
         {Row{"", std::nullopt, ""}},
         {2}},
        {"escapes", "A\nx\\ty\\nz\\r\\\\\\x07\\x1F\n", {"A"}, {Row{"x\ty\nz\r\\\x07\x1F"}}, {2}},
        {"escaped N is text", "A\n\\\\N\n", {"A"}, {Row{"\\N"}}, {2}},
        {"CRLF lines and BOM",
         "\xEF\xBB\xBF"
         "A\tB\r\n1\t2\r\n",
         {"A", "B"},
         {Row{"1", "2"}},
         {2}},
        {"UTF-8 kept", "MB002C\n资产取得单\n", {"MB002C"}, {Row{"资产取得单"}}, {2}},
        {"empty line in a one-column file is an empty value",
         "A\n\nx\n",
         {"A"},
         {Row{""}, Row{"x"}},
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableFile file = parseTableFile(c.text, "T.tsv");
        EXPECT_EQ(c.columns, file.columns);
        EXPECT_EQ(c.rows, file.rows);
        EXPECT_EQ(c.lines, file.rowLines);
    }
}

// Each refusal must throw TableFileError whose text starts with file:line, and whose file() gives
// the name alone.
TEST(TableFileParse, BadInputIsRefusedWithFileAndLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Header names must be upper-case, unique, and not empty or \N. The value count per line must
    // match the columns, so a blank line in a two-column file is "1 value". \x takes exactly two
    // hex digits up to 7F. CR, NUL and 0x7F are refused, as are truncated, overlong, surrogate or
    // out-of-range UTF-8, each reported by the first byte.
    const std::vector<Case> cases = {
        {"", "X.tsv:1: empty file: the first line must name the columns"},
        {"A\tb\n", "X.tsv:1: column 2 has no upper-case name"},
        {"A\t\n", "X.tsv:1: column 2 has no upper-case name"},
        {"A\t\\N\n", "X.tsv:1: column 2 has no upper-case name"},
        {"1A\n", "X.tsv:1: column 1 has no upper-case name"},
        {"A\tA\n", "X.tsv:1: column A is named twice"},
        {"A\tB\n1\t2\n3\n", "X.tsv:3: 1 value, 2 columns expected"},
        {"A\tB\n1\t2\t3\n", "X.tsv:2: 3 values, 2 columns expected"},
        {"A\tB\n\n", "X.tsv:2: 1 value, 2 columns expected"},
        {"A\n1\\\n", "X.tsv:2: backslash at the end in value 1"},
        {"A\tB\n1\t\\q\n", "X.tsv:2: unknown escape \\q in value 2"},
        {"A\n\\Nx\n", "X.tsv:2: \\N inside a longer value in value 1"},
        {"A\n\\x8F\n", "X.tsv:2: \\x needs two hex digits 00 to 7F in value 1"},
        {"A\n\\x4\n", "X.tsv:2: \\x needs two hex digits 00 to 7F in value 1"},
        {"A\n\\xZZ\n", "X.tsv:2: \\x needs two hex digits 00 to 7F in value 1"},
        {"A\nx\ry\n", "X.tsv:2: control character 0x0D in value 1"},
        {std::string("A\nx\0y\n", 6), "X.tsv:2: control character 0x00 in value 1"},
        {"A\n\x7F\n", "X.tsv:2: control character 0x7F in value 1"},
        {"A\n\xC3\x28\n", "X.tsv:2: invalid UTF-8 byte 0xC3 in value 1"},
        {"A\n\xE4\xB8\n", "X.tsv:2: invalid UTF-8 byte 0xE4 in value 1"},
        {"A\n\xC0\x80\n", "X.tsv:2: invalid UTF-8 byte 0xC0 in value 1"},
        {"A\n\xED\xA0\x80\n", "X.tsv:2: invalid UTF-8 byte 0xED in value 1"},
        {"A\n\xF4\x90\x80\x80\n", "X.tsv:2: invalid UTF-8 byte 0xF4 in value 1"},
        {"A\n\xFF\n", "X.tsv:2: invalid UTF-8 byte 0xFF in value 1"},
    };
    // ADD_FAILURE fires only if parsing returns. An exception other than TableFileError would
    // leave the loop and fail the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parseTableFile(c.text, "X.tsv");
            ADD_FAILURE() << "accepted";
        } catch (const TableFileError& e) {
            EXPECT_EQ(c.message, std::string(e.what()));
            EXPECT_EQ("X.tsv", e.file());
        }
    }
}

// tableOfFile drops the folder and the extension. A name with neither comes back unchanged.
TEST(TableFileParse, TableIsTheFileNameWithoutFolderAndExtension) {
    EXPECT_EQ("AJSMB", tableOfFile("demo/company/AJSMB.tsv"));
    EXPECT_EQ("ADMMB", tableOfFile("ADMMB.tsv"));
    EXPECT_EQ("X", tableOfFile("X"));
}

// Each test gets sys.T with a 4-character key, an integer, a double, and a text column S that is
// NOT NULL with default 'def'.
class TableFileLoad : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        db->execute("CREATE TABLE \"sys\".\"T\" (\"K\" VARCHAR(4) NOT NULL PRIMARY KEY, "
                    "\"N\" INTEGER, \"D\" DOUBLE PRECISION, \"S\" TEXT NOT NULL DEFAULT 'def')");
    }

    // Rows are ordered by K so comparisons do not depend on insert order.
    std::vector<std::vector<store::Value>> rows() {
        return db->query("SELECT \"K\", \"N\", \"D\", \"S\" FROM \"sys\".\"T\" ORDER BY \"K\"")
            .rows;
    }
};

TEST_P(TableFileLoad, TextValuesBecomeTheColumnsTypesAndMissingColumnsTakeDefaults) {
    // "5" becomes the integer 5, "-2" becomes the double -2.0, and \N becomes null (monostate). S
    // is absent from the file and takes 'def'. The call returns the 2 rows loaded.
    const TableFile file = parseTableFile("K\tN\tD\na\t5\t1.5\nb\t\\N\t-2\n", "T.tsv");
    EXPECT_EQ(2u, loadTable(*db, "sys", "T", file));
    const std::vector<std::vector<store::Value>> expected = {
        {std::string("a"), std::int64_t{5}, 1.5, std::string("def")},
        {std::string("b"), std::monostate{}, -2.0, std::string("def")}};
    EXPECT_EQ(expected, rows());
}

TEST_P(TableFileLoad, FailuresNameTheFileAndLineAndLoadNothing) {
    struct Case {
        const char* name;
        std::string table;
        std::string text;
        std::string message; // the start of the error text
    };
    const std::vector<Case> cases = {
        {"missing table", "NOPE", "K\nx\n", "T.tsv: table sys.NOPE does not exist"},
        {"unknown column", "T", "K\tX\na\t1\n", "T.tsv:1: table T has no column X"},
        {"duplicate key", "T", "K\na\nb\na\n", "T.tsv:4: "},
        {"NULL into NOT NULL", "T", "K\tS\na\tx\nb\t\\N\n", "T.tsv:3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadTable(*db, "sys", c.table, parseTableFile(c.text, "T.tsv"));
            ADD_FAILURE() << "loaded";
        } catch (const TableFileError& e) {
            EXPECT_EQ(c.message, std::string(e.what()).substr(0, c.message.size())) << e.what();
        }
        // After any failure the table must be empty. Even rows before the bad line, such as a and
        // b in the duplicate-key case, are not kept.
        EXPECT_TRUE(rows().empty()) << "a failed load left rows behind";
    }
}

// With KeepExisting, row a keeps N=1 instead of taking 2, while the new row b is added with 3.
TEST_P(TableFileLoad, KeepExistingLeavesStoredRowsAlone) {
    loadTable(*db, "sys", "T", parseTableFile("K\tN\na\t1\n", "T.tsv"));
    loadTable(*db, "sys", "T", parseTableFile("K\tN\na\t2\nb\t3\n", "T.tsv"),
              LoadMode::KeepExisting);
    const std::vector<std::vector<store::Value>> r = rows();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(store::Value(std::int64_t{1}), r[0][1]);
    EXPECT_EQ(store::Value(std::int64_t{3}), r[1][1]);
}

TEST_P(TableFileLoad, FileOnDiskIsReadAndAMissingFileIsNamed) {
    // mkdtemp replaces the XXXXXX in the string's own buffer with a new folder's name.
    std::string folder = (std::filesystem::temp_directory_path() / "kormel-tsv-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    const std::filesystem::path path = std::filesystem::path(folder) / "T.tsv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "K\tN\nz\t9\n";
    }
    // loadTableFile takes the table name T from the file name and returns the 1 row loaded.
    EXPECT_EQ(1u, loadTableFile(*db, "sys", path));
    // The file is removed after loading, so the second read must fail while the loaded row stays.
    std::filesystem::remove(path);
    EXPECT_EQ(1u, rows().size());
    try {
        loadTableFile(*db, "sys", path);
        ADD_FAILURE() << "read a missing file";
    } catch (const TableFileError& e) {
        // A missing file is reported as its path followed by ": cannot be read", with no line
        // number.
        EXPECT_EQ(path.string() + ": cannot be read", e.what());
    }
    std::filesystem::remove_all(folder);
}

KORMEL_BOTH_BACKENDS(TableFileLoad);

} // namespace
} // namespace kormel::schema::tests
