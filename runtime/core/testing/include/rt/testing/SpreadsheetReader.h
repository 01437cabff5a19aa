#pragma once
// Reads a spreadsheet file back with Python's own readers (xlrd for .xls, openpyxl for .xlsx),
// not ours: one line per cell, "row,column,type,number format,value" (rows and columns from 0,
// type s text, n number, b boolean; texts with non-ASCII characters as \uXXXX), after a first
// line "sheet NAME". Tests skip only when python3 itself is missing. And a full disk's stand-in
// for the tests of writers: a file size limit in a child process.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace rt::test {

inline constexpr const char* readSpreadsheetScript = R"PY(
import json, sys
path = sys.argv[1]
def show(v):
    return json.dumps(v, ensure_ascii=True)
if path.endswith(".xlsx"):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    print("sheet", show(sheet.title))
    for row in sheet.iter_rows():
        for c in row:
            if c.value is not None:
                print(f"{c.row - 1},{c.column - 1},{c.data_type},{c.number_format},{show(c.value)}")
else:
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    print("sheet", show(sheet.name))
    kinds = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_BOOLEAN: "b"}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in kinds:
                print(f"{r},{c},{kinds[cell.ctype]},,{show(cell.value)}")
)PY";

// The system's python3, which Debian's python3-xlrd and python3-openpyxl serve (one of a
// version manager found first on PATH would not see them); else the one on PATH.
inline std::string Python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

inline bool HavePython() {
    return std::system((Python() + " --version >/dev/null 2>&1").c_str()) == 0;
}

// The reader's lines, or "error: ..." with its messages when it failed.
inline std::string ReadSpreadsheet(const std::string& path) {
    const std::string command =
        Python() + " -c '" + std::string(readSpreadsheetScript) + "' '" + path + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        if (::pclose(pipe) != 0)
            return "error: " + output;
    }
    return output;
}

// The files in a folder (a writer that failed leaves none).
inline int FileCount(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// A full disk's stand-in: files of this process may not grow past bytes; a write past it fails
// (EFBIG) instead of ending the process.
inline void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Runs work in a child process (where a limit stays) and answers its result; -1 when the child
// did not end normally.
inline int ExitCodeInChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace rt::test
