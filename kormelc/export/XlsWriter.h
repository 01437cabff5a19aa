#pragma once
// TXlsWriter: a spreadsheet file in the BIFF8 format (".xls") with one sheet of text and number
// cells and no formats, written as the rows come (memory stays flat however many rows).
//
// The file is written under a temporary name beside the target and renamed into place by
// Close; a writer destroyed without a successful Close removes what it wrote, so a failed or
// cancelled export leaves no half-written file. Texts are in the process's code page.
// Limits of the format: 65,536 rows, 256 columns; a text is cut at 8,000 characters (one cell
// record holds at most 8,224 bytes).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "rt/Types.h"

namespace kc {

class TXlsWriter {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;

    // Opens the temporary file beside path. Raises rt::Exception when it cannot be created.
    TXlsWriter(std::string_view path, std::string_view sheetName);
    ~TXlsWriter();
    TXlsWriter(const TXlsWriter&) = delete;
    TXlsWriter& operator=(const TXlsWriter&) = delete;

    // Row and column from 0. Raises rt::Exception outside the format's limits or when the
    // file cannot be written.
    void WriteText(int row, int column, std::string_view text);
    void WriteNumber(int row, int column, double value);
    // Finishes the file and renames it to the target (replacing an older one). Raises
    // rt::Exception on failure, after removing the temporary file.
    void Close();
    const std::string& Path() const { return m_path; }

private:
    void record(std::uint16_t type, std::string_view body);
    void cell(int row, int column);
    void put(const void* data, std::size_t size);
    void finish();
    void fail(std::string_view what);

    std::string m_path;
    std::string m_temp;
    std::string m_sheetName;
    std::FILE* m_file = nullptr;
    // Bytes of the workbook stream written so far; where the sheet's dimensions are.
    std::uint64_t m_streamSize = 0;
    std::uint64_t m_dimensionsAt = 0;
    int m_rows = 0;
    int m_columns = 0;
    bool m_closed = false;
};

} // namespace kc
