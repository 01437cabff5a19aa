// "Excel.Application" driven by name as the module's export drives it, its workbooks read back
// by openpyxl: typed cells with their number formats, the sheet's name, and the failures
// (rows out of order, a full disk, no program to show the file) that leave no file behind.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExcelApplication.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/testing/SpreadsheetReader.h"
#include "rt/testing/TestSupport.h"

namespace host {
namespace {

using rt::Variant;

// SetUp creates the application, adds a workbook through Workbooks.Add and keeps its ActiveSheet;
// the helpers call the objects by member name. Tests are skipped without python3 because the saved
// files are checked by reading them back.
class ExcelApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rt::test::HavePython())
            GTEST_SKIP() << "python3 is missing: the files cannot be read back";
        m_app = Variant(NewExcelApplication());
        std::vector<Variant> none;
        m_book = rt::OleInvoke(rt::OleGetProperty(m_app, "Workbooks"), "Add", none);
        m_sheet = rt::OleGetProperty(m_book, "ActiveSheet");
    }
    std::string path(const char* name) const { return m_dir.path() + "/" + name; }
    // The no-file tests count what is left in this per-test folder.
    int fileCount() const { return rt::test::FileCount(m_dir.path()); }
    Variant cell(int row, int column) {
        std::vector<Variant> index{Variant(row), Variant(column)};
        // Cells(row, column) is read as an indexed property; indexes start at 1, since put(1, 1)
        // reads back as row 0, column 0.
        return rt::OleGetProperty(m_sheet, "Cells", index);
    }
    void put(int row, int column, const Variant& value) {
        std::vector<Variant> args{Variant(row), Variant(column), value};
        // Writing a cell is a PropertyPut of Cells whose arguments are the row, the column and
        // then the value.
        rt::VarDispatchObject(m_sheet).Invoke("Cells", rt::DispatchKind::PropertyPut, args);
    }
    void format(int row, int column, const char* numberFormat) {
        // The number format is set on the cell object that Cells returns and is read back as that
        // cell's format column.
        rt::OleSetProperty(cell(row, column), "NumberFormatLocal",
                           Variant(rt::AnsiString(numberFormat)));
    }
    void saveAs(const std::string& file) {
        std::vector<Variant> args{Variant(rt::AnsiString(file))};
        rt::OleInvoke(m_book, "SaveAs", args);
    }

    // As a member it is set before SetUp runs, so every test, and the _cp936 literals, work in
    // code page 936.
    rt::test::ScopedEnv m_acp{"KORMEL_ACP", "936"};
    rt::test::TempDir m_dir{"host-excel"};
    Variant m_app, m_book, m_sheet;
};

TEST_F(ExcelApplicationTest, TypedCellsWithTheirFormatsReadBack) {
    // A single sheet named AJSI05 is expected in the read-back file.
    rt::OleSetProperty(m_app, "SheetsInNewWorkbook", Variant(1));
    rt::OleSetProperty(m_sheet, "Name", Variant(rt::AnsiString("AJSI05")));
    put(1, 1, Variant(rt::AnsiString("单别"_cp936)));
    put(1, 2, Variant(rt::AnsiString("Amount")));
    // The "@" format set before "0101" keeps it a string with its leading zero: read back as
    // s,@,"0101".
    format(2, 1, "@");
    put(2, 1, Variant(rt::AnsiString("0101")));
    format(2, 2, "#,##0.00_ ");
    put(2, 2, Variant(1234.5));
    format(2, 3, "0_ ");
    put(2, 3, Variant(7));
    // Cells of the row being written change in any order; the font comes before the value.
    rt::OleSetProperty(rt::OleGetProperty(cell(3, 2), "Font"), "color", Variant(255));
    // -3.0 reads back as the number -3 in General; the font colours set above do not appear in the
    // read-back lines.
    put(3, 2, Variant(-3.0));
    rt::OleSetProperty(rt::OleGetProperty(cell(3, 1), "Font"), "ColorIndex", Variant(3));
    put(3, 1, Variant(rt::AnsiString("Error!")));
    // A boolean is read back with type b and the value true.
    put(3, 3, Variant(true));
    const std::string file = path("book.xlsx");
    saveAs(file);
    EXPECT_EQ(rt::test::ReadSpreadsheet(file), "sheet \"AJSI05\"\n"
                                               "0,0,s,General,\"\\u5355\\u522b\"\n"
                                               "0,1,s,General,\"Amount\"\n"
                                               "1,0,s,@,\"0101\"\n"
                                               "1,1,n,#,##0.00_ ,1234.5\n"
                                               "1,2,n,0_ ,7\n"
                                               "2,0,s,General,\"Error!\"\n"
                                               "2,1,n,General,-3\n"
                                               "2,2,b,General,true\n");
    // Exactly one file after saving: no temporary file is left beside the workbook.
    EXPECT_EQ(fileCount(), 1);
}

// Once row 3 is written, writing row 2 or formatting row 1 throws: rows only move forward, while
// cells of the current row may change in any order.
TEST_F(ExcelApplicationTest, RowsAreWrittenInOrder) {
    put(2, 1, Variant(1));
    put(3, 1, Variant(2));
    EXPECT_THROW(put(2, 2, Variant(3)), rt::EOleException);
    EXPECT_THROW(format(1, 1, "@"), rt::EOleException);
}

TEST_F(ExcelApplicationTest, AWorkbookNeverSavedLeavesNoFile) {
    put(1, 1, Variant(1));
    std::vector<Variant> none;
    // Every Variant is cleared after Quit to release the objects; with no save the folder must
    // stay empty.
    rt::OleInvoke(m_app, "Quit", none);
    m_book = m_sheet = m_app = Variant();
    EXPECT_EQ(fileCount(), 0);
}

TEST_F(ExcelApplicationTest, ASaveThatFailsLeavesNoFile) {
    put(1, 1, Variant(1));
    // SaveAs does not create the missing subfolder; the failed save throws and leaves no partial
    // file.
    EXPECT_THROW(saveAs(path("missing/book.xlsx")), rt::EOleException);
    EXPECT_EQ(fileCount(), 0);
}

// A full disk, as a file size limit of 16 KiB in a child process.
TEST_F(ExcelApplicationTest, AFullDiskLeavesNoFile) {
    const std::string file = path("full.xlsx");
    // The child process carries the file size limit, so the test process is unaffected. Its exit
    // code tells the outcomes apart: 0 the save succeeded, 1 the exception named the file, 2 it
    // did not.
    const int code = rt::test::ExitCodeInChild([this, &file] {
        try {
            // 20000 rows of four text cells make the saved workbook far larger than 16 KiB, and
            // the limit is set only after filling, so it applies to the save alone.
            for (int r = 1; r <= 20000; ++r)
                for (int c = 1; c <= 4; ++c)
                    put(r, c, Variant(rt::AnsiString("text ") + std::to_string(r * 7 + c)));
            rt::test::LimitFileSize(16 * 1024);
            saveAs(file);
            return 0;
        } catch (const rt::EOleException& e) {
            return std::string(e.what()).find("full.xlsx") != std::string::npos ? 1 : 2;
        }
    });
    EXPECT_EQ(code, 1) << "1: the failure named the file";
    EXPECT_EQ(fileCount(), 0);
}

TEST_F(ExcelApplicationTest, ShowingWithoutADesktopHandlerNamesTheFile) {
    const std::string file = path("shown.xlsx");
    put(1, 1, Variant(1));
    saveAs(file);
    // PATH now holds only the folder with the saved workbook, so no program to show it is found;
    // setting Visible must throw with the file's path in the message.
    rt::test::ScopedEnv path("PATH", m_dir.path().c_str());
    try {
        rt::OleSetProperty(m_app, "Visible", Variant(true));
        FAIL() << "no handler, yet shown";
    } catch (const rt::EOleException& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace host
