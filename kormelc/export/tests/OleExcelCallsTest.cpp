// TOLEExcel's cell writes (one argument list reused, A1 selected once a sheet, a value set on
// the range at hand) against the same writes made call by call (new arguments each time, A1
// selected before every number format, values through the sheet's Cells): a stand-in for the
// spreadsheet program keeps each cell's end state, and both must leave the same sheets.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "export/OleExcel.h"
#include "rt/Dispatch.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"

namespace kc {
namespace {

using rt::AnsiString;
using rt::Integer;
using rt::Variant;

// A cell as the program would keep it; FormatWithA1Selected is false when its number format
// was set while A1 was not the sheet's selection.
struct CellState {
    // Holds the number format text last set through NumberFormatLocal; it stays empty when neither
    // path formatted the cell.
    AnsiString Format;
    // Holds the variant type of the last value put, so the same digits written once as a number
    // and once as text make the two cells unequal.
    rt::TVarType ValueType = rt::varEmpty;
    AnsiString Value;
    AnsiString FontName;
    AnsiString FontStyle;
    Integer FontSize = 0;
    Integer Underline = 0;
    bool Strikethrough = false;
    // A value of -1 here and in ColourIndex means the matching font property was never set on the
    // cell.
    Integer Colour = -1;
    Integer ColourIndex = -1;
    // Starts true, and only FakeRange::SetFormat sets it to false. Nothing sets it back to true,
    // so one format made away from A1 marks the cell for good.
    bool FormatWithA1Selected = true;

    // The defaulted comparison covers every field, so the test's comparison of the Cells maps
    // catches any difference in value type, font or format.
    bool operator==(const CellState&) const = default;
};

// One is made per workbook added. The book, sheet, range and font objects made for that workbook
// all write into it.
struct SheetState {
    AnsiString Name;
    AnsiString SavedAs;
    // Stays empty until some range's Select runs. SetFormat compares it with (1, 1), so a sheet
    // where nothing was selected counts as not having A1 selected.
    std::optional<std::pair<Integer, Integer>> Selected;
    // Keyed by (row, column). An entry appears as soon as anything calls cell(), even to read a
    // value or to fetch the font, so merely touching a cell already leaves a default entry behind.
    std::map<std::pair<Integer, Integer>, CellState> Cells;
};

using Recording = std::vector<std::shared_ptr<SheetState>>;

// Has no state of its own. Each property getter and setter reads or writes one field of the
// referenced cell.
class FakeFont : public rt::TAutoObject<FakeFont> {
public:
    // Keeps a reference into the sheet's std::map. Inserting other cells later does not move the
    // map's nodes, so the reference stays valid while the sheet lives.
    explicit FakeFont(CellState& cell) : m_cell(cell) {
        property("Name", &FakeFont::GetName, &FakeFont::SetName);
        property("FontStyle", &FakeFont::GetStyle, &FakeFont::SetStyle);
        property("Size", &FakeFont::GetSize, &FakeFont::SetSize);
        property("Underline", &FakeFont::GetUnderline, &FakeFont::SetUnderline);
        property("Strikethrough", &FakeFont::GetStrikethrough, &FakeFont::SetStrikethrough);
        property("Color", &FakeFont::GetColour, &FakeFont::SetColour);
        property("ColorIndex", &FakeFont::GetColourIndex, &FakeFont::SetColourIndex);
    }
    AnsiString GetName() { return m_cell.FontName; }
    void SetName(const AnsiString& v) { m_cell.FontName = v; }
    AnsiString GetStyle() { return m_cell.FontStyle; }
    void SetStyle(const AnsiString& v) { m_cell.FontStyle = v; }
    Integer GetSize() { return m_cell.FontSize; }
    void SetSize(Integer v) { m_cell.FontSize = v; }
    Integer GetUnderline() { return m_cell.Underline; }
    void SetUnderline(Integer v) { m_cell.Underline = v; }
    bool GetStrikethrough() { return m_cell.Strikethrough; }
    void SetStrikethrough(bool v) { m_cell.Strikethrough = v; }
    Integer GetColour() { return m_cell.Colour; }
    void SetColour(Integer v) { m_cell.Colour = v; }
    Integer GetColourIndex() { return m_cell.ColourIndex; }
    void SetColourIndex(Integer v) { m_cell.ColourIndex = v; }

private:
    CellState& m_cell;
};

// Stands for exactly one cell of a shared sheet. No multi-cell range is modelled.
class FakeRange : public rt::TAutoObject<FakeRange> {
public:
    FakeRange(std::shared_ptr<SheetState> sheet, Integer row, Integer column)
        : m_sheet(std::move(sheet)), m_at(row, column) {
        method("Select", &FakeRange::Select);
        property("Value", &FakeRange::GetValue, &FakeRange::SetValue);
        property("NumberFormatLocal", &FakeRange::GetFormat, &FakeRange::SetFormat);
        property("Font", &FakeRange::GetFont);
    }
    // Records this cell as the sheet's selection, which SetFormat reads later.
    void Select() { m_sheet->Selected = m_at; }
    AnsiString GetValue() { return cell().Value; }
    // Stores both the type and the text. So Variant(4) and Variant("4") end in different ValueType
    // values, even where their Value text matches.
    void SetValue(const Variant& v) {
        cell().ValueType = v.Type();
        cell().Value = rt::VarToStr(v);
    }
    AnsiString GetFormat() { return cell().Format; }
    // The format is always stored. The flag drops to false whenever the selection is not exactly
    // (1, 1), including the case where no selection was ever made: after Select on (2, 3),
    // formatting any cell clears its flag.
    void SetFormat(const AnsiString& v) {
        cell().Format = v;
        if (m_sheet->Selected != std::pair<Integer, Integer>(1, 1))
            cell().FormatWithA1Selected = false;
    }
    // Each call makes a new font object, bound to the same cell entry.
    Variant GetFont() {
        // The font object refers to the cell; the sheet outlives every call of a case.
        return rt::CreateAutoObject<FakeFont>(cell());
    }

private:
    // Uses operator[], so the first access to a position inserts a default CellState.
    CellState& cell() { return m_sheet->Cells[m_at]; }

    std::shared_ptr<SheetState> m_sheet;
    std::pair<Integer, Integer> m_at;
};

// Exposes Cells as an indexed property. A get returns a new range object for the given row and
// column. A put writes the value through a temporary range, with no selection or format.
class FakeSheet : public rt::TAutoObject<FakeSheet> {
public:
    explicit FakeSheet(std::shared_ptr<SheetState> sheet) : m_sheet(std::move(sheet)) {
        property("Name", &FakeSheet::GetName, &FakeSheet::SetName);
        property("Cells", &FakeSheet::GetCells, &FakeSheet::SetCells);
    }
    AnsiString GetName() { return m_sheet->Name; }
    void SetName(const AnsiString& v) { m_sheet->Name = v; }
    Variant GetCells(Integer row, Integer column) {
        return rt::CreateAutoObject<FakeRange>(m_sheet, row, column);
    }
    // The temporary FakeRange is built only to reuse SetValue. The cell ends with the same
    // ValueType and Value as a put through the range's Value property would leave.
    void SetCells(Integer row, Integer column, const Variant& v) {
        FakeRange(m_sheet, row, column).SetValue(v);
    }

private:
    std::shared_ptr<SheetState> m_sheet;
};

// A workbook with a single sheet. Every ActiveSheet read wraps the same SheetState in a new
// FakeSheet.
class FakeBook : public rt::TAutoObject<FakeBook> {
public:
    explicit FakeBook(std::shared_ptr<SheetState> sheet) : m_sheet(std::move(sheet)) {
        property("ActiveSheet", &FakeBook::GetActiveSheet);
        method("SaveAs", &FakeBook::SaveAs);
    }
    Variant GetActiveSheet() { return rt::CreateAutoObject<FakeSheet>(m_sheet); }
    // Only records the path; no file is written.
    void SaveAs(const AnsiString& path) { m_sheet->SavedAs = path; }

private:
    std::shared_ptr<SheetState> m_sheet;
};

// Each Add appends a new SheetState, so the recording's order is the order in which workbooks were
// added: index 0 is "first" and index 1 is "second".
class FakeBooks : public rt::TAutoObject<FakeBooks> {
public:
    // Keeps a reference to the recording. The test's Recording locals outlive both paths that use
    // it.
    explicit FakeBooks(Recording& recording) : m_recording(recording) {
        method("Add", &FakeBooks::Add);
    }
    Variant Add() {
        m_recording.push_back(std::make_shared<SheetState>());
        return rt::CreateAutoObject<FakeBook>(m_recording.back());
    }

private:
    Recording& m_recording;
};

// Visible and SheetsInNewWorkbook accept writes and ignore them, and their getters return fixed
// values. Only the workbooks and what is written into them end up in the recording.
class FakeApplication : public rt::TAutoObject<FakeApplication> {
public:
    explicit FakeApplication(Recording& recording) : m_recording(recording) {
        property("Visible", &FakeApplication::GetVisible, &FakeApplication::SetVisible);
        property("SheetsInNewWorkbook", &FakeApplication::GetSheets, &FakeApplication::SetSheets);
        property("Workbooks", &FakeApplication::GetWorkbooks);
        method("Quit", &FakeApplication::Quit);
    }
    bool GetVisible() { return false; }
    void SetVisible(bool) {}
    Integer GetSheets() { return 1; }
    void SetSheets(Integer) {}
    // Each read of Workbooks makes a new FakeBooks over the same recording.
    Variant GetWorkbooks() { return rt::CreateAutoObject<FakeBooks>(m_recording); }
    void Quit() {}

private:
    Recording& m_recording;
};

// Selects which TOLEExcel write, and which hand-made call sequence, a Write stands for.
enum class Kind { Text, Integer, Float, Error };

// The cases use aggregate initialisation in field order. For example, {Text, 1, 1, false, false,
// 0, "Code"} gives formatted false, withFont false, number 0 and text "Code", and every later
// field keeps its default.
struct Write {
    Kind kind;
    int row;
    int column;
    // Texts: as text ("@"); numbers: with their number format.
    bool formatted = true;
    bool withFont = false;
    double number = 0;
    const char* text = "";
    int decimals = 2;
    TNumberType type = TNumberType::tp_Number4;
    const char* thousands = ",";
};

// Derives the font from the cell position, so neighbouring cells get different mixes. Row 2,
// column 2 gives size 11, bold and italic, with neither underline nor strikeout, because 2 % 3 is
// not 0.
TExcelFont fontOf(const Write& w) {
    TExcelFont font;
    font.Name = "SimSun";
    font.Size = 9 + w.column;
    font.Bold = w.row % 2 == 0;
    font.Italic = w.column % 2 == 0;
    font.Underline = w.column % 3 == 0;
    font.StrikeOut = w.row % 3 == 0;
    return font;
}

// Decimals is narrowed to an unsigned byte, so values above 255 would wrap. The cases stay within
// 0 to 7.
void applyNumberSettings(TOLEExcel& excel, const Write& w) {
    excel.Decimals = static_cast<std::uint8_t>(w.decimals);
    excel.NumberType = w.type;
    excel.ThousandSign = w.thousands;
}

// The writes through TOLEExcel, on two workbooks one after the other.
void throughOleExcel(const std::vector<Write>& writes) {
    // Connect needs a program registered under ExcelProgID. The test registers a FakeApplication
    // factory around each call of this function.
    TOLEExcel excel;
    excel.Connect(true);
    // Both workbooks go through one TOLEExcel object. The per-sheet A1 selection has to happen
    // again on the second book, or its cells would fail the FormatWithA1Selected check.
    for (const char* name : {"first", "second"}) {
        excel.NewWorkbook();
        excel.SetSheetName("AJSI05");
        for (const Write& w : writes) {
            const TExcelFont font = fontOf(w);
            // WriteInteger takes no font, so integer writes carry none on this path; CallByCall
            // skips fonts for integers to match.
            const TExcelFont* f = w.withFont ? &font : nullptr;
            // The settings are applied before every kind of write, because each Write may carry
            // its own decimals, number type and thousands sign.
            applyNumberSettings(excel, w);
            switch (w.kind) {
            case Kind::Text:
                excel.WriteText(w.row, w.column, f, w.formatted, w.text);
                break;
            case Kind::Integer:
                excel.WriteInteger(w.row, w.column, w.formatted, static_cast<int>(w.number));
                break;
            case Kind::Float:
                excel.WriteFloat(w.row, w.column, f, w.formatted, w.number);
                break;
            case Kind::Error:
                excel.WriteError(w.row, w.column);
                break;
            }
        }
        // The other path passes the same name to SaveAs, and the test compares the two recorded
        // SavedAs values.
        excel.SaveWorkbook(name);
    }
}

// The same writes, each call made on its own with new arguments.
class CallByCall {
public:
    explicit CallByCall(Variant sheet) : m_sheet(std::move(sheet)) {}

    // A fresh TOLEExcel is made for each write and never connected. It is used only to turn w's
    // settings into NumberFormatText.
    void Do(const Write& w) {
        TOLEExcel settings;
        applyNumberSettings(settings, w);
        switch (w.kind) {
        case Kind::Text:
            // An empty Variant as the format tells formatted() to skip the selection and format
            // steps.
            formatted(w, w.formatted ? Variant(AnsiString("@")) : Variant(),
                      Variant(AnsiString(w.text)));
            break;
        case Kind::Integer:
            // Integers use this fixed format text rather than the number settings.
            formatted(w, w.formatted ? Variant(AnsiString("0_ ")) : Variant(),
                      Variant(static_cast<int>(w.number)));
            break;
        case Kind::Float:
            // The format comes from the settings. For tp_Number4 with 2 decimals and ",", this
            // gives "#,##0.00_ ", as OleExcelTest checks.
            formatted(w, w.formatted ? Variant(settings.NumberFormatText()) : Variant(),
                      Variant(w.number));
            break;
        // An error cell gets its font's ColorIndex set, then the text "Error!" through Cells, with
        // no selection and no number format.
        case Kind::Error:
            set(get(cell(w.row, w.column), "Font"), "ColorIndex", Variant(3));
            value(w.row, w.column, Variant(AnsiString("Error!")));
            break;
        }
    }

private:
    static Variant get(const Variant& object, const char* name) {
        return rt::OleGetProperty(object, name);
    }
    static void set(const Variant& object, const char* name, const Variant& v) {
        rt::OleSetProperty(object, name, v);
    }
    // Passes row and column as index arguments of Cells. Each call returns a new range object for
    // that position.
    Variant cell(int row, int column) const {
        std::vector<Variant> index{Variant(row), Variant(column)};
        return rt::OleGetProperty(m_sheet, "Cells", index);
    }
    // Puts the value through the sheet's indexed Cells property, with the value as the last
    // argument, rather than through the range's Value property.
    void value(int row, int column, const Variant& v) const {
        std::vector<Variant> args{Variant(row), Variant(column), v};
        rt::VarDispatchObject(m_sheet).Invoke("Cells", rt::DispatchKind::PropertyPut, args);
    }
    // The order is: fetch the target, select A1 and set the format, set the font, then put the
    // value last.
    void formatted(const Write& w, const Variant& format, const Variant& v) const {
        const Variant target = cell(w.row, w.column);
        if (!format.IsEmpty()) {
            std::vector<Variant> none;
            // A1 is selected before every single format, so on this path every formatted cell
            // keeps FormatWithA1Selected true. The target was fetched first, and it names a
            // position, so the selection does not change which cell it is.
            rt::OleInvoke(cell(1, 1), "Select", none);
            set(target, "NumberFormatLocal", format);
        }
        // Integers are excluded even when withFont is set, to match WriteInteger, which takes no
        // font.
        if (w.withFont && w.kind != Kind::Integer) {
            const TExcelFont font = fontOf(w);
            // Only a negative amount with a font gets a colour. In the fonts case, -12.5 at (3, 1)
            // gets 255 while 12.5 at (3, 2) keeps -1. The separate Font object still writes into
            // the same cell.
            if (w.kind == Kind::Float && w.number < 0)
                set(get(target, "Font"), "color", Variant(255));
            const Variant f = get(target, "Font");
            set(f, "Name", Variant(font.Name));
            // Bold plus italic gives "Bold Italic". With neither set, the style stays unset and
            // FontStyle keeps its empty default. For example, row 3, column 1 is odd in both, so
            // no style is written.
            const char* style = font.Bold && font.Italic ? "Bold Italic"
                                : font.Bold              ? "Bold"
                                : font.Italic            ? "Italic"
                                                         : "";
            if (*style)
                set(f, "FontStyle", Variant(AnsiString(style)));
            set(f, "Underline", Variant(font.Underline ? 2 : -4142));
            set(f, "Strikethrough", Variant(font.StrikeOut));
            set(f, "Size", Variant(font.Size));
        }
        value(w.row, w.column, v);
    }

    // The sheet's dispatch variant; every call in this class goes through it.
    Variant m_sheet;
};

// Mirrors throughOleExcel one call at a time: for each book it sets the sheet count, adds a
// workbook, names the active sheet, writes each cell and saves under the same name.
void callByCall(const std::vector<Write>& writes) {
    const Variant application = rt::CreateOleObject(ExcelProgID);
    for (const char* name : {"first", "second"}) {
        rt::OleSetProperty(application, "SheetsInNewWorkbook", Variant(1));
        std::vector<Variant> none;
        const Variant book =
            rt::OleInvoke(rt::OleGetProperty(application, "Workbooks"), "Add", none);
        const Variant sheet = rt::OleGetProperty(book, "ActiveSheet");
        rt::OleSetProperty(sheet, "Name", Variant(AnsiString("AJSI05")));
        // A new CallByCall is bound to each workbook's own sheet.
        CallByCall calls(sheet);
        for (const Write& w : writes)
            calls.Do(w);
        std::vector<Variant> path{Variant(AnsiString(name))};
        rt::OleInvoke(book, "SaveAs", path);
    }
}

TEST(OleExcelCallsTest, CellWritesLeaveTheSheetsTheCallsOneByOneLeave) {
    using enum Kind;
    const std::string longText(40, 'L');
    const struct {
        const char* name;
        std::vector<Write> writes;
    } cases[] = {
        {"titles and texts",
         {{Text, 1, 1, false, false, 0, "Code"},
          {Text, 1, 2, false, true, 0, "Name"},
          {Text, 2, 1, true, false, 0, "0101"},
          {Text, 2, 2, true, true, 0, "Bold and italic"},
          {Text, 2, 3, true, false, 0, longText.c_str()},
          {Text, 2, 4, true, false, 0, ""}}},
        {"integers",
         {{Integer, 2, 1, true, false, 7},
          {Integer, 2, 2, false, false, -3},
          {Integer, 3, 1, true, false, 0},
          {Integer, 3, 2, true, false, 2147483647}}},
        {"amounts in every number format",
         {{Float, 2, 1, true, false, 1234.5, "", 2, TNumberType::tp_Number4, ","},
          {Float, 2, 2, true, false, -0.125, "", 0, TNumberType::tp_Number1, ""},
          {Float, 2, 3, true, false, 1e9, "", 3, TNumberType::tp_Number2, ","},
          {Float, 2, 4, true, false, 42.0, "", 1, TNumberType::tp_Number3, ","},
          {Float, 2, 5, true, false, -7.75, "", 4, TNumberType::tp_Number5, ","},
          {Float, 2, 6, true, false, 3.0, "", 7, TNumberType::tp_Number1, ","},
          {Float, 2, 7, false, false, 0.1}}},
        {"fonts on amounts, negative ones red",
         {{Float, 3, 1, true, true, -12.5},
          {Float, 3, 2, true, true, 12.5},
          {Float, 3, 3, false, true, -1.0},
          {Float, 4, 4, false, true, 2.0}}},
        {"errors among written cells, rows in order",
         {{Text, 2, 1, true, false, 0, "A"},
          {Error, 2, 2},
          {Float, 2, 3, true, false, 5.5, "", 2},
          {Error, 3, 1},
          {Integer, 3, 2, true, false, 9},
          {Float, 3, 3, true, false, 5.5, "", 0}}},
        {"a cell written twice keeps its last value and format",
         {{Text, 2, 1, true, false, 0, "first"},
          {Float, 2, 1, true, false, 8.25, "", 3},
          {Integer, 2, 2, false, false, 4},
          {Text, 2, 2, true, false, 0, "then text"}}},
    };
    // Each case starts with two empty recordings, one for each path.
    for (const auto& c : cases) {
        Recording fast, simple;
        {
            // The factory captures this path's recording by reference. Each path runs in its own
            // block with its own registration, so the two paths never record into the same vector.
            const rt::TProgIDRegistrar program(ExcelProgID, [&fast] {
                return rt::DispatchRef(std::make_shared<FakeApplication>(fast));
            });
            throughOleExcel(c.writes);
        }
        {
            const rt::TProgIDRegistrar program(ExcelProgID, [&simple] {
                return rt::DispatchRef(std::make_shared<FakeApplication>(simple));
            });
            callByCall(c.writes);
        }
        // Each path must have added exactly two workbooks, one for "first" and one for "second".
        ASSERT_EQ(fast.size(), 2u) << c.name;
        ASSERT_EQ(simple.size(), 2u) << c.name;
        for (std::size_t book = 0; book < 2; ++book) {
            EXPECT_EQ(fast[book]->Name, simple[book]->Name) << c.name;
            EXPECT_EQ(fast[book]->SavedAs, simple[book]->SavedAs) << c.name;
            // Guards against both paths leaving no cells at all, which would make the comparison
            // below pass trivially.
            EXPECT_FALSE(simple[book]->Cells.empty()) << c.name;
            // Map equality compares the keys and every CellState field. A cell touched by only one
            // path, even just by reading it, fails here.
            EXPECT_TRUE(fast[book]->Cells == simple[book]->Cells) << c.name << ", book " << book;
            // Only the TOLEExcel path is checked for the A1 flag. The call-by-call path selects A1
            // before every format by construction.
            for (const auto& [at, cell] : fast[book]->Cells)
                EXPECT_TRUE(cell.FormatWithA1Selected)
                    << c.name << ", book " << book << ", cell " << at.first << "," << at.second;
        }
    }
}

} // namespace
} // namespace kc
