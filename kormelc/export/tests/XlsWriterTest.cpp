// The plain .xls writer, read back by xlrd: cells, the sheet's name, a file past the size where
// the compound file needs extra allocation sectors, and failures that leave no file behind.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "export/XlsWriter.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/testing/SpreadsheetReader.h"
#include "rt/testing/TestSupport.h"

namespace kc {
namespace {

namespace fs = std::filesystem;

class XlsWriterTest : public ::testing::Test {
protected:
    // Reading the files back needs the interpreter, so without it every test is skipped instead of
    // failing.
    void SetUp() override {
        if (!rt::test::HavePython())
            GTEST_SKIP() << "python3 is missing: the files cannot be read back";
    }
    std::string path(const char* name) const { return m_dir.path() + "/" + name; }
    int fileCount() const { return rt::test::FileCount(m_dir.path()); }

    rt::test::ScopedEnv m_acp{"KORMEL_ACP", "936"};
    rt::test::TempDir m_dir{"kc-xls"};
};

// Cells are written out of order, with (2, 1) before (2, 0), and they read back sorted by row and
// then column. The empty text still reads back as a string cell.
TEST_F(XlsWriterTest, CellsAndSheetNameReadBack) {
    const std::string file = path("out.xls");
    {
        TXlsWriter writer(file, "AJSI05");
        writer.WriteText(0, 0, "单别"_cp936);
        writer.WriteText(0, 1, "Amount");
        writer.WriteText(1, 0, "1101");
        writer.WriteNumber(1, 1, 1234.5);
        writer.WriteNumber(2, 1, -0.25);
        writer.WriteText(2, 0, "");
        writer.Close();
    }
    EXPECT_EQ(rt::test::ReadSpreadsheet(file), "sheet \"AJSI05\"\n"
                                               "0,0,s,,\"\\u5355\\u522b\"\n"
                                               "0,1,s,,\"Amount\"\n"
                                               "1,0,s,,\"1101\"\n"
                                               "1,1,n,,1234.5\n"
                                               "2,0,s,,\"\"\n"
                                               "2,1,n,,-0.25\n");
    // Only out.xls is in the folder, so no temporary file is left after Close.
    EXPECT_EQ(fileCount(), 1);
}

// An empty name becomes "Sheet1", '/' and ':' become '_', and a 36-character name is cut to its
// first 31 characters.
TEST_F(XlsWriterTest, SheetNamesAreMadeValid) {
    const struct {
        const char* given;
        const char* read;
    } cases[] = {
        {"", "\"Sheet1\""},
        {"a/b:c", "\"a_b_c\""},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "\"abcdefghijklmnopqrstuvwxyz01234\""},
    };
    for (const auto& c : cases) {
        // Every case reuses one path, so each writer replaces the previous file.
        const std::string file = path("names.xls");
        TXlsWriter writer(file, c.given);
        writer.WriteNumber(0, 0, 1);
        writer.Close();
        const std::string read = rt::test::ReadSpreadsheet(file);
        EXPECT_EQ(read.substr(0, read.find('\n')), std::string("sheet ") + c.read) << c.given;
    }
}

// 65,536 rows of 8 numbers: a workbook stream of 9 MB, whose allocation table needs more
// sectors than the header lists.
TEST_F(XlsWriterTest, TheLargestSheetReadsBack) {
    const std::string file = path("large.xls");
    TXlsWriter writer(file, "Large");
    // Every value is r * 10 + c, so the last cell of row 65535 holds 655357.
    for (int r = 0; r < TXlsWriter::MaxRows; ++r)
        for (int c = 0; c < 8; ++c)
            writer.WriteNumber(r, c, r * 10.0 + c);
    // Row MaxRows and column MaxColumns are each one past the last index, and the writer rejects
    // both.
    EXPECT_THROW(writer.WriteNumber(TXlsWriter::MaxRows, 0, 1), rt::Exception);
    EXPECT_THROW(writer.WriteNumber(0, TXlsWriter::MaxColumns, 1), rt::Exception);
    writer.Close();
    // 109 × 128 × 512 is 7,143,424 bytes; the file must be larger than that.
    EXPECT_GT(fs::file_size(file), 109u * 128u * 512u);
    const std::string read = rt::test::ReadSpreadsheet(file);
    // The read-back output must not begin with "error".
    ASSERT_EQ(read.rfind("error", 0), std::string::npos) << read.substr(0, 2000);
    EXPECT_NE(read.find("\n0,7,n,,7.0\n"), std::string::npos);
    EXPECT_NE(read.find("\n65535,7,n,,655357.0\n"), std::string::npos);
}

// The writer is destroyed without Close, and neither the file nor a temporary file remains.
TEST_F(XlsWriterTest, AWriterNotClosedLeavesNoFile) {
    {
        TXlsWriter writer(path("cancelled.xls"), "S");
        writer.WriteText(0, 0, "x");
    }
    EXPECT_EQ(fileCount(), 0);
}

TEST_F(XlsWriterTest, AFolderThatCannotBeWrittenIsReported) {
    // The constructor itself throws when the folder does not exist, and nothing is created.
    EXPECT_THROW(TXlsWriter(path("missing/out.xls"), "S"), rt::Exception);
    EXPECT_EQ(fileCount(), 0);
}

// A full disk, as a file size limit of 64 KiB in a child process: the write fails, the
// failure is reported and the temporary file is gone.
TEST_F(XlsWriterTest, AFullDiskLeavesNoFile) {
    const std::string file = path("full.xls");
    // The size limit is applied inside a child process, so the test process keeps its own limit.
    const int code = rt::test::ExitCodeInChild([&file] {
        rt::test::LimitFileSize(64 * 1024);
        try {
            TXlsWriter writer(file, "S");
            for (int r = 0; r < 10000; ++r)
                writer.WriteNumber(r, 0, r);
            writer.Close();
            return 0;
        } catch (const rt::Exception& e) {
            // The child exits with 1 only when the error message names the file, with 2 for any
            // other message, and with 0 if all writes succeeded.
            return std::string(e.what()).find("full.xls") != std::string::npos ? 1 : 2;
        }
    });
    EXPECT_EQ(code, 1) << "1: the failure named the file";
    EXPECT_EQ(fileCount(), 0);
}

} // namespace
} // namespace kc
