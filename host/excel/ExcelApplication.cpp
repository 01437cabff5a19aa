/*
 * Stands in for a spreadsheet automation object by writing .xlsx files through libxlsxwriter. An
 * application holds workbooks, and each workbook, sheet, range and font object shares one Book,
 * which builds a single sheet in constant-memory mode. Cells therefore go in row by row: the
 * current row waits as pending cells, and it is written when a later row is touched or when the
 * workbook is saved. Range and font objects are views of one row and column: reads go through Peek
 * and change nothing, while writes go through Cell and may flush the row. SaveAs writes to a
 * ".part" file, checks that the archive is whole, renames it into place, and leaves the Book
 * closed for any further call.
 */
#include "ExcelApplication.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rt/CodePage.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/automation/AutoObject.h"

namespace host {

using rt::AnsiString;
using rt::Integer;
using rt::Variant;

namespace {

// The underline values callers pass and GetUnderline returns.
constexpr Integer xlUnderlineStyleNone = -4142;
constexpr Integer xlUnderlineStyleSingle = 2;

// Every failure in this file is raised as an automation exception with E_UNEXPECTED and the source
// "Excel.Application".
[[noreturn]] void fail(const AnsiString& message) {
    throw rt::EOleException(message, rt::E_UNEXPECTED, "Excel.Application");
}

// The look of one cell; the key of its libxlsxwriter format.
struct CellStyle {
    // Held as UTF-8, because the setters convert through utf8Of.
    std::string NumberFormat;
    std::string FontName;
    double FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    // Red-green-blue. Empty means no font colour was set, which is not the same as black.
    std::optional<lxw_color_t> Colour;

    bool operator==(const CellStyle&) const = default;
    // A style with every member at its default needs no libxlsxwriter format, and format() returns
    // nullptr for it.
    bool Plain() const { return *this == CellStyle(); }
};

struct PendingCell {
    Variant Value;
    CellStyle Style;

    // Blank again, keeping the texts' room for the next row's cell.
    void Reset() {
        // Members are cleared one by one rather than assigned a fresh CellStyle, so the strings
        // keep their buffers.
        Value = Variant();
        Style.NumberFormat.clear();
        Style.FontName.clear();
        Style.FontSize = 0;
        Style.Bold = Style.Italic = Style.Underline = Style.Strikethrough = false;
        Style.Colour.reset();
    }
};

// Defined after Book; SaveAs calls it on the finished temporary file.
bool zipComplete(const std::string& path, unsigned long sheetBytes);

// Text of the process's code page as UTF-8; ASCII (most cells) as it is.
std::string utf8Of(const AnsiString& text) {
    // Only text with a byte of 0x80 or above is converted. "abc", for example, comes back as it
    // is.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return rt::AnsiToUtf8(text);
    return text;
}

// A workbook being built: the libxlsxwriter workbook, its one sheet and the row being written.
class Book {
public:
    // Constant-memory mode writes each row to a temporary file as soon as it is complete. This is
    // why Book keeps just one row pending and refuses to go back.
    Book() {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The real name is given in SaveAs; nothing is written before.
        m_workbook = workbook_new_opt("unsaved.xlsx", &options);
        if (!m_workbook)
            fail("Cannot create a workbook");
    }
    // After a SaveAs, m_workbook is null because workbook_close freed it. Only a book that was
    // never saved is freed here.
    ~Book() {
        if (m_workbook)
            lxw_workbook_free(m_workbook);
    }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    const AnsiString& SheetName() const { return m_sheetName; }
    // The name can change only until the sheet exists, which happens at the first flushed row or
    // at SaveAs. It is checked in UTF-8 against libxlsxwriter's rules.
    void SetSheetName(const AnsiString& name) {
        writable();
        if (m_sheet)
            fail("The sheet's name can no longer change");
        const std::string utf8 = rt::AnsiToUtf8(name);
        const lxw_error error = workbook_validate_sheet_name(m_workbook, utf8.c_str());
        if (error != LXW_NO_ERROR)
            fail("Invalid sheet name \"" + name + "\": " + lxw_strerror(error));
        m_sheetName = name;
    }

    // The cell, to be changed; rows above the current one are written already.
    PendingCell& Cell(Integer row, Integer column) {
        // Row and column are 1-based and must fit libxlsxwriter's limits.
        writable();
        if (row < 1 || row > LXW_ROW_MAX || column < 1 || column > LXW_COL_MAX)
            fail("Cell (" + rt::IntToStr(row) + ", " + rt::IntToStr(column) + ") is out of range");
        if (row < m_row)
            fail("Row " + rt::IntToStr(row) + " was written already; rows are written in order");
        // Touching a later row writes the pending one first. For example, setting cells in rows 1,
        // 1 and 3 writes row 1 when row 3 is first touched, and row 2 stays empty.
        if (row > m_row) {
            flushRow();
            m_row = row;
        }
        // Cells are stored by column - 1. The vector only grows, so later rows reuse the slots.
        const auto at = static_cast<std::size_t>(column - 1);
        if (at >= m_cells.size())
            m_cells.resize(at + 1);
        Slot& slot = m_cells[at];
        // m_used records each column once, in the order first touched; flushRow then writes and
        // resets just these slots.
        if (!slot.Used) {
            slot.Used = true;
            m_used.push_back(column);
        }
        // The reference points into m_cells, so callers set a member on it straight away.
        return slot.Cell;
    }
    // The cell's state without changing anything (a blank one for a written row).
    PendingCell Peek(Integer row, Integer column) const {
        // Returns a copy. The column >= 1 test comes before the index is used. Any other row, or a
        // column not yet touched in this row, reads as a blank cell, so the value of a row already
        // written reads back Empty.
        const auto at = static_cast<std::size_t>(column - 1);
        if (row == m_row && column >= 1 && at < m_cells.size() && m_cells[at].Used)
            return m_cells[at].Cell;
        return {};
    }

    void SaveAs(const AnsiString& path) {
        writable();
        if (path.empty())
            fail("SaveAs needs a file name");
        // sheet() runs after the flush so that a book with no cells still saves with its one
        // sheet.
        flushRow();
        sheet();
        const std::string target = rt::ToOsPath(path);
        // The file is built under a ".part" name, so the target is replaced only by an archive
        // that passed the checks below.
        const std::string temp = target + ".part";
        // libxlsxwriter writes to the name given at creation; the target is known only now.
        std::free(m_workbook->filename);
        m_workbook->filename = strdup(temp.c_str());
        // The rows libxlsxwriter keeps in its temporary file so far: the sheet holds at least as
        // many bytes, unless a write failed.
        long rowBytes = 0;
        // The sheet's temporary file exists only in constant-memory mode. Without it, rowBytes
        // stays 0 and the size check below cannot fail on the sheet's size.
        if (std::FILE* rows = m_sheet->optimize_tmpfile) {
            // ftell gives the bytes of row data written so far, which zipComplete later compares
            // with the sheet's stored size. A failed flush or stream error gives the reason in
            // errno.
            if (std::fflush(rows) != 0 || std::ferror(rows) || (rowBytes = std::ftell(rows)) < 0) {
                const AnsiString reason = std::strerror(errno);
                fail("Cannot save " + path + ": " + reason);
            }
        }
        // workbook_close writes and frees the workbook. With m_workbook now null, writable()
        // refuses every later change, including a second SaveAs, whether or not the save succeeds.
        const lxw_error error = workbook_close(m_workbook);
        m_workbook = nullptr;
        if (error != LXW_NO_ERROR) {
            std::remove(temp.c_str());
            fail("Cannot save " + path + ": " + lxw_strerror(error));
        }
        if (!zipComplete(temp, static_cast<unsigned long>(rowBytes))) {
            std::remove(temp.c_str());
            fail("Cannot save " + path +
                 ": the file could not be written whole (is the disk full?)");
        }
        if (std::rename(temp.c_str(), target.c_str()) != 0) {
            const AnsiString reason = std::strerror(errno);
            std::remove(temp.c_str());
            fail("Cannot save " + path + ": " + reason);
        }
        // Set only on success; FullName and SetVisible read it.
        m_savedAs = path;
    }
    const AnsiString& SavedAs() const { return m_savedAs; }

private:
    void writable() const {
        if (!m_workbook)
            fail("The workbook is closed");
    }
    // Created on first need. An empty name passes nullptr, leaving libxlsxwriter to name the
    // sheet, which matches the "Sheet1" that GetName reports.
    lxw_worksheet* sheet() {
        if (!m_sheet) {
            const std::string name = rt::AnsiToUtf8(m_sheetName);
            m_sheet = workbook_add_worksheet(m_workbook, name.empty() ? nullptr : name.c_str());
            if (!m_sheet)
                fail("Cannot add the sheet");
        }
        return m_sheet;
    }
    // Equal styles share one format object, owned by the workbook. The search runs backwards
    // because nearby cells mostly repeat the newest style.
    lxw_format* format(const CellStyle& style) {
        if (style.Plain())
            return nullptr;
        // A sheet uses a handful of styles: the last one found first.
        for (auto it = m_formats.rbegin(); it != m_formats.rend(); ++it)
            if (it->first == style)
                return it->second;
        // Only members that differ from their defaults are set on the new format.
        lxw_format* f = workbook_add_format(m_workbook);
        if (!style.NumberFormat.empty())
            format_set_num_format(f, style.NumberFormat.c_str());
        if (!style.FontName.empty())
            format_set_font_name(f, style.FontName.c_str());
        if (style.FontSize > 0)
            format_set_font_size(f, style.FontSize);
        if (style.Bold)
            format_set_bold(f);
        if (style.Italic)
            format_set_italic(f);
        if (style.Underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (style.Strikethrough)
            format_set_font_strikeout(f);
        if (style.Colour)
            format_set_font_color(f, *style.Colour);
        m_formats.emplace_back(style, f);
        return f;
    }
    // A row with no used cells returns before sheet(), so it neither creates the sheet nor writes
    // anything.
    void flushRow() {
        if (m_used.empty())
            return;
        lxw_worksheet* ws = sheet();
        const auto row = static_cast<lxw_row_t>(m_row - 1);
        // Columns are written in ascending order. The sort runs only when the order of first touch
        // was not already ascending.
        if (!std::is_sorted(m_used.begin(), m_used.end()))
            std::sort(m_used.begin(), m_used.end());
        for (const Integer column : m_used) {
            const PendingCell& cell = m_cells[static_cast<std::size_t>(column - 1)].Cell;
            const auto col = static_cast<lxw_col_t>(column - 1);
            lxw_format* f = format(cell.Style);
            const Variant& v = cell.Value;
            lxw_error error = LXW_NO_ERROR;
            // Booleans are tested before numbers. An Empty or Null value with no style writes
            // nothing, one with a style writes a blank styled cell, and any other value is written
            // as UTF-8 text.
            if (v.Type() == rt::varBoolean)
                error = worksheet_write_boolean(ws, row, col, v.AsBoolean(), f);
            else if (rt::VarIsNumeric(v))
                error = worksheet_write_number(ws, row, col, v.AsDouble(), f);
            else if (v.IsEmpty() || v.IsNull())
                error = f ? worksheet_write_blank(ws, row, col, f) : LXW_NO_ERROR;
            else
                error = worksheet_write_string(ws, row, col, utf8Of(v.AsString()).c_str(), f);
            if (error != LXW_NO_ERROR)
                fail("Cannot write cell (" + rt::IntToStr(m_row) + ", " + rt::IntToStr(column) +
                     "): " + lxw_strerror(error));
        }
        // Slots are reset only after the whole row is written, and the vector keeps its size for
        // the next row.
        for (const Integer column : m_used) {
            Slot& slot = m_cells[static_cast<std::size_t>(column - 1)];
            slot.Used = false;
            slot.Cell.Reset();
        }
        m_used.clear();
    }

    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    AnsiString m_sheetName;
    std::vector<std::pair<CellStyle, lxw_format*>> m_formats;
    // 0 means no row yet. The first Cell call moves to its row, and the flush of row 0 returns at
    // once because nothing is used.
    Integer m_row = 0;
    // The current row's cells by column - 1, kept from row to row so that writing a row
    // allocates nothing; the columns used in it, in the order first written.
    struct Slot {
        PendingCell Cell;
        bool Used = false;
    };
    std::vector<Slot> m_cells;
    std::vector<Integer> m_used;
    AnsiString m_savedAs;
};

// libxlsxwriter does not report every failed write (a full disk, a file size limit): rows it
// could not keep in its temporary file are left out, and an archive cut short still closes. The
// file is whole when it ends with the directory's end record (written last, saying where the
// directory starts and how long it is) and the sheet's entry holds at least the rows' bytes.
bool zipComplete(const std::string& path, unsigned long sheetBytes) {
    // The file is closed on every return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    // 22 bytes is the size of the archive's end record, which holds no comment here.
    if (size < 22)
        return false;
    std::string data(22, '\0');
    const auto readAt = [&file, &data](long at, std::size_t length) {
        data.assign(length, '\0');
        return std::fseek(file.get(), at, SEEK_SET) == 0 &&
               std::fread(data.data(), 1, length, file.get()) == length;
    };
    const auto u16 = [&data](std::size_t at) {
        return static_cast<unsigned long>(static_cast<unsigned char>(data[at])) |
               static_cast<unsigned long>(static_cast<unsigned char>(data[at + 1])) << 8;
    };
    const auto u32 = [&u16](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const auto end = static_cast<unsigned long>(size - 22);
    // The end record must sit in the last 22 bytes with its signature, and the directory's start
    // (offset 16) plus its length (offset 12) must equal that position. For a 1000-byte file, the
    // record is at 978, so a directory starting at 900 must be 78 bytes long.
    if (!readAt(static_cast<long>(end), 22) || u32(0) != 0x06054b50UL || u32(12) + u32(16) != end)
        return false;
    const unsigned long directory = u32(16);
    if (!readAt(static_cast<long>(directory), end - directory))
        return false;
    // Each directory entry is 46 fixed bytes, followed by a name, an extra field and a comment
    // whose lengths are at offsets 28, 30 and 32. The walk stops at the first entry without the
    // directory signature.
    for (std::size_t at = 0; at + 46 <= data.size() && u32(at) == 0x02014b50UL;
         at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32)) {
        // This compares exactly the entry's name length against the literal, so it matches only
        // that exact name. The uncompressed size at offset 24 must then hold at least the rows'
        // bytes.
        if (data.compare(at + 46, u16(at + 28), "xl/worksheets/sheet1.xml") == 0)
            return u32(at + 24) >= sheetBytes;
    }
    // With no sheet entry, the file does not count as whole.
    return false;
}

// The blue-green-red number the program uses for colours, as libxlsxwriter's red-green-blue.
lxw_color_t fromBgr(Integer bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    // Swaps the low and high bytes: BGR 0x0000FF becomes 0xFF0000. The swap is its own inverse, so
    // GetColor uses it to turn a stored colour back.
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

lxw_color_t fromColourIndex(Integer index) {
    static constexpr lxw_color_t palette[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                              0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    // Only indexes 1 to 8 have a palette entry; any other index fails.
    if (index < 1 || index > 8)
        fail("Unsupported colour index " + rt::IntToStr(index));
    return palette[index - 1];
}

// A font is a view of one cell. Getters peek, and setters go through Book::Cell, so setting a font
// on a row already written fails, and setting one on a later row writes the pending row.
class TExcelFont : public rt::TAutoObject<TExcelFont> {
public:
    TExcelFont(std::shared_ptr<Book> book, Integer row, Integer column)
        : m_book(std::move(book)), m_row(row), m_column(column) {
        property("Name", &TExcelFont::GetName, &TExcelFont::SetName);
        property("Size", &TExcelFont::GetSize, &TExcelFont::SetSize);
        property("FontStyle", &TExcelFont::GetFontStyle, &TExcelFont::SetFontStyle);
        property("Bold", &TExcelFont::GetBold, &TExcelFont::SetBold);
        property("Italic", &TExcelFont::GetItalic, &TExcelFont::SetItalic);
        property("Underline", &TExcelFont::GetUnderline, &TExcelFont::SetUnderline);
        property("Strikethrough", &TExcelFont::GetStrikethrough, &TExcelFont::SetStrikethrough);
        property("Color", &TExcelFont::GetColor, &TExcelFont::SetColor);
        property("ColorIndex", &TExcelFont::GetColorIndex, &TExcelFont::SetColorIndex);
    }

    AnsiString GetName() { return peek().FontName; }
    void SetName(const AnsiString& v) { style().FontName = utf8Of(v); }
    double GetSize() { return peek().FontSize; }
    void SetSize(double v) { style().FontSize = v; }
    AnsiString GetFontStyle() {
        const CellStyle s = peek();
        return s.Bold && s.Italic ? "Bold Italic"
               : s.Bold           ? "Bold"
               : s.Italic         ? "Italic"
                                  : "Regular";
    }
    void SetFontStyle(const AnsiString& v) {
        CellStyle& s = style();
        // Matches substrings: "Bold Italic" sets both, and "Regular" clears both.
        s.Bold = v.find("Bold") != AnsiString::npos;
        s.Italic = v.find("Italic") != AnsiString::npos;
    }
    bool GetBold() { return peek().Bold; }
    void SetBold(bool v) { style().Bold = v; }
    bool GetItalic() { return peek().Italic; }
    void SetItalic(bool v) { style().Italic = v; }
    Integer GetUnderline() {
        return peek().Underline ? xlUnderlineStyleSingle : xlUnderlineStyleNone;
    }
    // Both 0 and xlUnderlineStyleNone clear the underline; any other value sets a single
    // underline.
    void SetUnderline(Integer v) { style().Underline = v != xlUnderlineStyleNone && v != 0; }
    bool GetStrikethrough() { return peek().Strikethrough; }
    void SetStrikethrough(bool v) { style().Strikethrough = v; }
    Integer GetColor() {
        const CellStyle s = peek();
        // With no colour set, this returns 0, the same as black.
        return s.Colour ? static_cast<Integer>(fromBgr(static_cast<Integer>(*s.Colour))) : 0;
    }
    void SetColor(Integer v) { style().Colour = fromBgr(v); }
    // Always 0; the index a colour was set from is not kept.
    Integer GetColorIndex() { return 0; }
    void SetColorIndex(Integer v) { style().Colour = fromColourIndex(v); }

private:
    CellStyle peek() const { return m_book->Peek(m_row, m_column).Style; }
    CellStyle& style() { return m_book->Cell(m_row, m_column).Style; }

    std::shared_ptr<Book> m_book;
    Integer m_row;
    Integer m_column;
};

class TExcelRange : public rt::TAutoObject<TExcelRange> {
public:
    TExcelRange(std::shared_ptr<Book> book, Integer row, Integer column)
        : m_book(std::move(book)), m_row(row), m_column(column) {
        method("Select", &TExcelRange::Select);
        property("Value", &TExcelRange::GetValue, &TExcelRange::SetValue);
        property("NumberFormat", &TExcelRange::GetNumberFormat, &TExcelRange::SetNumberFormat);
        property("NumberFormatLocal", &TExcelRange::GetNumberFormat, &TExcelRange::SetNumberFormat);
        property("Font", &TExcelRange::GetFont);
        property("Row", &TExcelRange::GetRow);
        property("Column", &TExcelRange::GetColumn);
    }

    // Selecting changes nothing in the file.
    bool Select() { return true; }
    // Peek never flushes, so reading a value does not end the current row.
    Variant GetValue() { return m_book->Peek(m_row, m_column).Value; }
    void SetValue(const Variant& v) { m_book->Cell(m_row, m_column).Value = v; }
    AnsiString GetNumberFormat() {
        const std::string f = m_book->Peek(m_row, m_column).Style.NumberFormat;
        // An empty format reads as "General" and is converted back from UTF-8.
        return f.empty() ? AnsiString("General") : rt::Utf8ToAnsi(f);
    }
    void SetNumberFormat(const AnsiString& v) {
        m_book->Cell(m_row, m_column).Style.NumberFormat = utf8Of(v);
    }
    // Each call makes a new font object for the same cell and book.
    Variant GetFont() { return rt::CreateAutoObject<TExcelFont>(m_book, m_row, m_column); }
    Integer GetRow() { return m_row; }
    Integer GetColumn() { return m_column; }
    // Makes a range nobody else holds any more stand for another cell.
    void MoveTo(Integer row, Integer column) {
        m_row = row;
        m_column = column;
    }

private:
    std::shared_ptr<Book> m_book;
    Integer m_row;
    Integer m_column;
};

class TExcelWorksheet : public rt::TAutoObject<TExcelWorksheet> {
public:
    explicit TExcelWorksheet(std::shared_ptr<Book> book) : m_book(std::move(book)) {
        property("Name", &TExcelWorksheet::GetName, &TExcelWorksheet::SetName);
        property("Cells", &TExcelWorksheet::GetCells, &TExcelWorksheet::SetCells);
    }
    AnsiString GetName() { return m_book->SheetName().empty() ? "Sheet1" : m_book->SheetName(); }
    void SetName(const AnsiString& v) { m_book->SetSheetName(v); }
    // A spare whose only holder is this array is moved to the new cell and handed out again.
    // Otherwise a new range replaces the older of the two slots. For example, while two ranges are
    // still held elsewhere, a third call overwrites slot 0.
    Variant GetCells(Integer row, Integer column) {
        // A cell's range is mostly asked for, used once and let go (an export asks for one
        // or two a cell): one that only this sheet still holds is handed out again.
        for (std::shared_ptr<TExcelRange>& spare : m_spareRanges) {
            if (spare && spare.use_count() == 1) {
                spare->MoveTo(row, column);
                return Variant(rt::DispatchRef(spare));
            }
        }
        auto range = std::make_shared<TExcelRange>(m_book, row, column);
        m_spareRanges[m_nextSpare] = range;
        m_nextSpare = (m_nextSpare + 1) % m_spareRanges.size();
        return Variant(rt::DispatchRef(std::move(range)));
    }
    void SetCells(Integer row, Integer column, const Variant& value) {
        // Writes straight into the book without creating a range object.
        m_book->Cell(row, column).Value = value;
    }

private:
    std::shared_ptr<Book> m_book;
    std::array<std::shared_ptr<TExcelRange>, 2> m_spareRanges;
    std::size_t m_nextSpare = 0;
};

class TExcelApplication;

class TExcelWorkbook : public rt::TAutoObject<TExcelWorkbook> {
public:
    explicit TExcelWorkbook(std::shared_ptr<Book> book) : m_book(std::move(book)) {
        property("ActiveSheet", &TExcelWorkbook::GetActiveSheet);
        method("SaveAs", &TExcelWorkbook::SaveAs);
        method("Close", &TExcelWorkbook::Close);
        property("FullName", &TExcelWorkbook::GetFullName);
    }
    // Each call makes a new sheet object over the same book. Spare ranges are not shared between
    // these objects.
    Variant GetActiveSheet() { return rt::CreateAutoObject<TExcelWorksheet>(m_book); }
    void SaveAs(const AnsiString& path) { m_book->SaveAs(path); }
    // Does nothing. The book stays in the application's list until Quit.
    void Close() {}
    AnsiString GetFullName() { return m_book->SavedAs(); }

private:
    std::shared_ptr<Book> m_book;
};

// What one application holds: its workbooks, the newest last.
struct AppState {
    std::vector<std::shared_ptr<Book>> Books;
    bool Visible = false;
    Integer SheetsInNewWorkbook = 1;
};

class TExcelWorkbooks : public rt::TAutoObject<TExcelWorkbooks> {
public:
    explicit TExcelWorkbooks(std::shared_ptr<AppState> app) : m_app(std::move(app)) {
        method("Add", &TExcelWorkbooks::Add);
        property("Count", &TExcelWorkbooks::GetCount);
    }
    // SheetsInNewWorkbook plays no part here, since SetSheets accepts only 1.
    Variant Add() {
        auto book = std::make_shared<Book>();
        m_app->Books.push_back(book);
        return rt::CreateAutoObject<TExcelWorkbook>(book);
    }
    Integer GetCount() { return static_cast<Integer>(m_app->Books.size()); }

private:
    std::shared_ptr<AppState> m_app;
};

class TExcelApplication : public rt::TAutoObject<TExcelApplication> {
public:
    TExcelApplication() : m_app(std::make_shared<AppState>()) {
        property("Visible", &TExcelApplication::GetVisible, &TExcelApplication::SetVisible);
        property("SheetsInNewWorkbook", &TExcelApplication::GetSheets,
                 &TExcelApplication::SetSheets);
        property("DisplayAlerts", &TExcelApplication::GetDisplayAlerts,
                 &TExcelApplication::SetDisplayAlerts);
        property("Workbooks", &TExcelApplication::GetWorkbooks);
        method("Quit", &TExcelApplication::Quit);
    }

    bool GetVisible() { return m_app->Visible; }
    // Showing the program shows the saved workbooks, each with the desktop's handler.
    void SetVisible(bool v) {
        m_app->Visible = v;
        if (!v)
            return;
        for (const auto& book : m_app->Books) {
            if (book->SavedAs().empty())
                continue;
            // A result of 32 or less is a failure. A workbook never saved was skipped above.
            if (rt::ShellExecute("open", book->SavedAs()) <= 32)
                fail("No program could open " + book->SavedAs());
        }
    }
    Integer GetSheets() { return m_app->SheetsInNewWorkbook; }
    void SetSheets(Integer v) {
        // Any value other than 1 fails and leaves the setting unchanged.
        if (v != 1)
            fail("Only workbooks of one sheet are supported");
        m_app->SheetsInNewWorkbook = v;
    }
    // Alerts always read as off, and setting them does nothing.
    bool GetDisplayAlerts() { return false; }
    void SetDisplayAlerts(bool) {}
    Variant GetWorkbooks() { return rt::CreateAutoObject<TExcelWorkbooks>(m_app); }
    // Workbooks never saved are dropped without a file.
    void Quit() { m_app->Books.clear(); }

private:
    std::shared_ptr<AppState> m_app;
};

} // namespace

rt::DispatchRef NewExcelApplication() {
    return std::make_shared<TExcelApplication>();
}

std::unique_ptr<rt::TProgIDRegistrar> RegisterExcelApplication() {
    // Registers the program identifier with a factory that creates a separate application, with
    // its own workbooks, on every call.
    return std::make_unique<rt::TProgIDRegistrar>(kExcelProgID,
                                                  [] { return NewExcelApplication(); });
}

} // namespace host
