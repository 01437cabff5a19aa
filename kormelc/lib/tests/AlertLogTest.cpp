// Alert logs: file naming by source and period, folder choice from the launcher's registry
// values, line formats, and the exception blocks of the generator log.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <system_error>

#include "LogTestSupport.h"
#include "lang/LangReader.h"
#include "lib/AlertLog.h"
#include "lib/DBErrors.h"
#include "lib/PropUtils.h"
#include "rt/Cp936Literal.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"

namespace kc {
namespace {

using AlertLogTest = test::LogFixture;

// The period letter picks the date part: "M" gives yyyymm, "Y" gives yyyy, and "D", an unknown
// letter or an empty period all give yyyymmdd. A source ending in ".sav" gets no ".log" extension,
// and spaces in a source are kept.
TEST(AlertFileNameTest, NamesFollowSourceAndPeriod) {
    const TDateTime march5 = rt::EncodeDate(2011, 3, 5);
    struct Case {
        std::string source, period, expected;
    };
    const Case cases[] = {
        {"libstrs", "M", "L\\Alert_libstrs_201103.log"},
        {"libstrs", "D", "L\\Alert_libstrs_20110305.log"},
        {"libstrs", "Y", "L\\Alert_libstrs_2011.log"},
        {"libstrs", "x", "L\\Alert_libstrs_20110305.log"},
        {"libstrs", "", "L\\Alert_libstrs_20110305.log"},
        {"Class knlRadical-311", "D", "L\\Alert_Class knlRadical-311_20110305.log"},
        {"AJSI05.sav", "D", "L\\Alert_AJSI05.sav_20110305"},
        {"AJSI05.sav", "M", "L\\Alert_AJSI05.sav_201103"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlertFileName("L", c.source, c.period, march5), c.expected) << c.source;
}

// If the month rolled over between the two writes they would land in different files, which is
// what the before/after check guards against.
TEST_F(AlertLogTest, WriteAlertAppendsStampedLinesBelowClientPath) {
    std::string before = rt::FormatDateTime("yyyymm", rt::Now());
    ASSERT_TRUE(WriteAlert("libstrs", "first", "M"));
    ASSERT_TRUE(WriteAlert("libstrs", "second", "M"));
    std::string after = rt::FormatDateTime("yyyymm", rt::Now());
    ASSERT_EQ(before, after) << "the month changed during the test";

    std::string text = readFile(clientPath() + "Log/Alert_libstrs_" + before + ".log");
    // regex_match must cover the whole file, so the file must hold exactly these two lines, each
    // with a millisecond stamp and CRLF.
    static const std::regex lines(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] first\r\n)"
                                  R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] second\r\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST_F(AlertLogTest, FoldersComeFromClientPathThenServerPathThenFallbacks) {
    const std::string module = rt::ExtractFilePath(rt::GetModuleFileName(nullptr));
    struct Case {
        std::string client, server, alert, generator;
    };
    // Client paths with and without a trailing slash give the same folder. The server path is used
    // only when the client path is empty; with both empty, the alert log uses the module folder
    // and the generator log uses dir() + "/tmp".
    const Case cases[] = {
        {"/c/", "/s/", "/c\\Log", "/c\\Log"},
        {"/c", "/s", "/c\\Log", "/c\\Log"},
        {"", "/s/", "/s\\Log", "/s\\Log"},
        {"", "", rt::ExcludeTrailingBackslash(module) + "\\Log", dir() + "/tmp\\Log"},
    };
    for (const Case& c : cases) {
        setRegistry(c.client, c.server);
        EXPECT_EQ(AlertLogFolder(), c.alert) << c.client << "|" << c.server;
        EXPECT_EQ(VARNOXLogFolder(), c.generator) << c.client << "|" << c.server;
    }
}

TEST_F(AlertLogTest, GeneratorLogFallsBackToFixedFolderForAnOverlongTempPath) {
    setRegistry("", "");
    // A 301-character TMPDIR pushes the generator log onto the fixed folder.
    rt::test::ScopedEnv tmp("TMPDIR", ("/" + std::string(300, 't')).c_str());
    EXPECT_EQ(VARNOXLogFolder(), "C:\\Temp\\Log");
}

TEST_F(AlertLogTest, WritersReportFailureWhenTheFolderCannotBeMade) {
    std::string blocker = dir() + "/blocker";
    // A file named like the wanted folder makes creating the log folder fail.
    std::ofstream(blocker) << "a file, not a folder";
    setRegistry(blocker + "/", "");
    // Both writers report that failure as false rather than raising.
    EXPECT_FALSE(WriteAlert("libstrs", "lost", "D"));
    EXPECT_FALSE(WriteVARNOXAlert("lost"));
}

TEST_F(AlertLogTest, WriteAlertCreatesMissingParents) {
    std::string deep = dir() + "/a/b/c/";
    // All three missing levels a/b/c must be created before the yearly log file can be written.
    setRegistry(deep, "");
    ASSERT_TRUE(WriteAlert("knlBase-103", "x", "Y"));
    EXPECT_TRUE(std::filesystem::exists(deep + "Log/Alert_knlBase-103_" +
                                        rt::FormatDateTime("yyyy", rt::Now()) + ".log"));
}

TEST_F(AlertLogTest, WriteVARNOXAlertUsesShortDateAndLongTime) {
    ASSERT_TRUE(WriteVARNOXAlert("hello"));
    // Unlike WriteAlert lines, the generator log's stamp has no milliseconds.
    static const std::regex line(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] hello\r\n)");
    std::string text = readFile(generatorLogPath());
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

// The message f raises.
std::string reasonOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // This placeholder makes the comparison fail visibly if the raw call stops raising.
    return "(nothing raised)";
}

// Each wrapper swallows a bad property write and logs it to Alert_<place>_<today>.log. The
// expected line is the case's description plus the message the raw rt call raises for the same
// input.
TEST_F(AlertLogTest, FailuresSwallowedOnPurposeAreWrittenUnderTheirPlace) {
    rt::TComponent owner;
    auto* field = rt::Create<rt::TStringField>(&owner);
    field->SetName("cdsMainMB001");
    TComponentRead reader(field, nullptr);
    const std::string today = rt::FormatDateTime("yyyymmdd", rt::Now());
    struct Case {
        const char* place;
        std::function<void()> swallowing, raising;
        std::string what;
    };
    const Case cases[] = {
        {"PropUtils-42", [&] { SetPropString(field, "Alignment", "taNowhere"); },
         [&] { rt::SetPropString(field, "Alignment", "taNowhere"); },
         "cdsMainMB001.Alignment := taNowhere"},
        {"PropUtils-67", [&] { SetPropOrdinal(field, "FieldName", 3); },
         [&] { rt::SetPropOrdinal(field, "FieldName", 3); }, "cdsMainMB001.FieldName := 3"},
        {"LangReader-182",
         [&] {
             reader.ApplyAttribute({"Alignment", "taNowhere"});
         },
         [&] { rt::SetPropString(field, "Alignment", "taNowhere"); },
         "attribute Alignment=taNowhere"},
    };
    // Removing the timestamp lets the rest of the line be compared exactly.
    static const std::regex stamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] )");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_NO_THROW(c.swallowing());
        const std::string log =
            readFile(clientPath() + "Log/Alert_" + c.place + "_" + today + ".log");
        EXPECT_EQ(std::regex_replace(log, stamp, ""), c.what + ": " + reasonOf(c.raising) + "\r\n");
    }
    // The failed writes leave the field's defaults in place: left-justified alignment and an empty
    // FieldName.
    EXPECT_EQ(field->Alignment(), rt::taLeftJustify);
    EXPECT_EQ(field->FieldName(), "");
}

TEST_F(AlertLogTest, ASilentAbortIsNoFailureToWrite) {
    // An EAbort leaves no line in the log, while an ordinary Exception is logged as "message:
    // reason".
    WriteCaught("knlBase-103", "quiet", rt::EAbort("Operation aborted"));
    WriteCaught("knlBase-103", "loud", rt::Exception("failed"));
    const std::string log = readFile(clientPath() + "Log/Alert_knlBase-103_" +
                                     rt::FormatDateTime("yyyymmdd", rt::Now()) + ".log");
    EXPECT_EQ(log.find("quiet"), std::string::npos) << log;
    EXPECT_NE(log.find("loud: failed\r\n"), std::string::npos) << log;
}

const std::string Dashes = "----------------------------------";

struct ExceptionCase {
    const char* name;
    const std::exception* error;
    std::string source, message, expected;
};

TEST_F(AlertLogTest, LogExceptionWritesOneBlockPerCall) {
    // Three engine entries are numbered 01 to 03 in order, followed by their count.
    EDBEngineError db({{10024, "Key violation"}, {-5, "Table is read only"}, {3, "third"}});
    EWin32Error os("Access denied", 5);
    EInOutErrorCode io("File not found", 2);
    rt::EInOutError plainIo("Disk full");
    rt::EConvertError convert("'x' is not a valid integer value");
    std::runtime_error foreign("boom");
    const std::string crlf = "\r\n";
    // A source of " " prints no " on ... " part, just like an empty one. A programmer message
    // comes last. An exception outside the framework's own types is printed by type name with a
    // single numbered message, and an I/O error without a code prints code 0.
    const ExceptionCase cases[] = {
        {"nothing", nullptr, " ", "", Dashes + Dashes + crlf},
        {"source only", nullptr, "knlBase-103", "", Dashes + " on knlBase-103 " + Dashes + crlf},
        {"programmer message", nullptr, "", "check it",
         Dashes + Dashes + crlf + "Programer Message: check it" + crlf},
        {"engine error", &db, "Save", "",
         Dashes + " on Save " + Dashes + crlf + "讯息信息:"_cp936 + crlf +
             "EDBEngineError Error 01: Code: 10024, Message: Key violation" + crlf +
             "EDBEngineError Error 02: Code: -5, Message: Table is read only" + crlf +
             "EDBEngineError Error 03: Code: 3, Message: third" + crlf + "ErrorMessage Count: 3" +
             crlf},
        {"win32 error", &os, "", "m",
         Dashes + Dashes + crlf + "讯息信息:"_cp936 + crlf +
             "EWin32Error Error 01: Code: 5, Message: Access denied" + crlf +
             "ErrorMessage Count: 1" + crlf + "Programer Message: m" + crlf},
        {"io error", &io, "", "",
         Dashes + Dashes + crlf + "讯息信息:"_cp936 + crlf +
             "EInOutError Error 01: Code: 2, Message: File not found" + crlf +
             "ErrorMessage Count: 1" + crlf},
        {"io error without code", &plainIo, "", "",
         Dashes + Dashes + crlf + "讯息信息:"_cp936 + crlf +
             "EInOutError Error 01: Code: 0, Message: Disk full" + crlf + "ErrorMessage Count: 1" +
             crlf},
        {"other error", &convert, "", "",
         Dashes + Dashes + crlf + "讯息信息:"_cp936 + crlf +
             "Exception is EConvertError\r\nMessage 01: 'x' is not a valid integer value" + crlf +
             "ErrorMessage Count: 1" + crlf},
        {"foreign error", &foreign, "", "",
         Dashes + Dashes + crlf + "讯息信息:"_cp936 + crlf +
             "Exception is std::runtime_error\r\nMessage 01: boom" + crlf +
             "ErrorMessage Count: 1" + crlf},
    };
    for (const ExceptionCase& c : cases) {
        std::error_code ec;
        // The log is deleted before each call so that generatorLogEntries sees only this call's
        // block. The error_code overload keeps a missing file from raising.
        std::filesystem::remove(generatorLogPath(), ec);
        LogException(c.error, c.source, c.message);
        EXPECT_EQ(generatorLogEntries(), c.expected) << c.name;
    }
}

} // namespace
} // namespace kc
