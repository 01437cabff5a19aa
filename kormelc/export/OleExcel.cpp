/*
 * Drives the spreadsheet program through late-bound automation calls. Connect(true) creates the
 * application object, NewWorkbook makes a one-sheet workbook and keeps its active sheet, and the
 * Write methods then fill cells of that sheet before SaveWorkbook stores it. A plain value is one
 * Cells property put, while a formatted or fonted value first fetches the cell's range, then sets
 * number format, font and value on it. All cell calls share one mutable argument vector, a
 * once-per-sheet selection flag and a memo of the number format. The destructor disconnects,
 * quitting the program when AutoCloseExcel is set.
 */
#include "export/OleExcel.h"

#include <vector>

#include "lib/AlertLog.h"
#include "rt/Dispatch.h"
#include "rt/automation/ComObj.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// Values given to Font.Underline for on and off. red goes to Font.color of negative amounts and
// redIndex to Font.ColorIndex of error cells.
constexpr int xlUnderlineStyleSingle = 2;
constexpr int xlUnderlineStyleNone = -4142;
constexpr int red = 255;
constexpr int redIndex = 3;

Variant get(const Variant& object, std::string_view name) {
    return rt::OleGetProperty(object, name);
}

// The result of the invoked method is discarded, and with no arguments an empty list is passed.
void call(const Variant& object, std::string_view name, std::vector<Variant> args = {}) {
    rt::OleInvoke(object, name, args);
}

// Built once on first use and shared by every cell write, so no new Variant is made per cell.
const Variant& textFormat() {
    static const Variant format(AnsiString("@"));
    return format;
}

const Variant& integerFormat() {
    static const Variant format(AnsiString("0_ "));
    return format;
}

} // namespace

TOLEExcel::TOLEExcel() = default;

// Quit may throw. The exception is logged, never rethrown, since it is raised during destruction.
TOLEExcel::~TOLEExcel() {
    try {
        Connect(false);
    } catch (const std::exception& e) {
        WriteCaught("OleExcel-40", "the spreadsheet program did not quit", e);
    }
}

// Both directions are idempotent: connecting twice keeps the first object, and disconnecting while
// disconnected does nothing.
void TOLEExcel::Connect(bool connect) {
    if (connect) {
        if (m_connected)
            return;
        m_application = rt::CreateOleObject(ExcelProgID);
        m_connected = true;
        return;
    }
    if (!m_connected)
        return;
    m_connected = false;
    m_firstCellSelected = false;
    // The object is copied before the members are cleared, so sheet and workbook are let go first.
    // The state is already disconnected even if Quit then throws.
    const Variant application = m_application;
    m_sheet = Variant();
    m_workbook = Variant();
    m_application = Variant();
    if (AutoCloseExcel)
        call(application, "Quit");
}

// The flag is kept while disconnected, but the property is sent only to a live application.
void TOLEExcel::SetVisible(bool visible) {
    m_visible = visible;
    if (m_connected)
        rt::OleSetProperty(m_application, "Visible", Variant(visible));
}

void TOLEExcel::NewWorkbook() {
    // Set before Add so that the new workbook is created with a single sheet.
    rt::OleSetProperty(m_application, "SheetsInNewWorkbook", Variant(1));
    std::vector<Variant> none;
    m_workbook = rt::OleInvoke(get(m_application, "Workbooks"), "Add", none);
    m_sheet = get(m_workbook, "ActiveSheet");
    m_firstCellSelected = false;
}

void TOLEExcel::SetSheetName(std::string_view name) {
    rt::OleSetProperty(m_sheet, "Name", Variant(AnsiString(name)));
}

void TOLEExcel::SaveWorkbook(std::string_view path) {
    call(m_workbook, "SaveAs", {Variant(AnsiString(path))});
}

// Reuses m_args, so its result must be used before the next cell call refills the vector.
Variant TOLEExcel::cell(int row, int column) const {
    m_args.resize(2);
    m_args[0] = Variant(row);
    m_args[1] = Variant(column);
    return rt::VarDispatchObject(m_sheet).Invoke("Cells", rt::DispatchKind::PropertyGet, m_args);
}

void TOLEExcel::put(const Variant& object, std::string_view name, Variant value) const {
    m_args.resize(1);
    m_args[0] = std::move(value);
    rt::VarDispatchObject(object).Invoke(name, rt::DispatchKind::PropertyPut, m_args);
}

// NewWorkbook and disconnecting clear the flag, so each new sheet selects A1 once before its first
// number format.
void TOLEExcel::selectFirstCell() const {
    if (m_firstCellSelected)
        return;
    call(cell(1, 1), "Select");
    m_firstCellSelected = true;
}

// Cells(row, column) = value in one property put with three arguments, which avoids fetching the
// range first.
void TOLEExcel::setValue(int row, int column, Variant&& value) const {
    m_args.resize(3);
    m_args[0] = Variant(row);
    m_args[1] = Variant(column);
    m_args[2] = std::move(value);
    rt::VarDispatchObject(m_sheet).Invoke("Cells", rt::DispatchKind::PropertyPut, m_args);
}

// FontStyle is set only when bold or italic, otherwise the sheet's style stays. Underline,
// strikethrough and size are always set. The colour is not touched, so red set before this call
// remains.
void TOLEExcel::setFont(const Variant& target, const TExcelFont& font) const {
    const Variant f = get(target, "Font");
    rt::OleSetProperty(f, "Name", Variant(font.Name));
    AnsiString style = font.Bold && font.Italic ? "Bold Italic"
                       : font.Bold              ? "Bold"
                       : font.Italic            ? "Italic"
                                                : "";
    if (!style.empty())
        rt::OleSetProperty(f, "FontStyle", Variant(style));
    rt::OleSetProperty(f, "Underline",
                       Variant(font.Underline ? xlUnderlineStyleSingle : xlUnderlineStyleNone));
    rt::OleSetProperty(f, "Strikethrough", Variant(font.StrikeOut));
    rt::OleSetProperty(f, "Size", Variant(font.Size));
}

void TOLEExcel::WriteText(int row, int column, const TExcelFont* font, bool asText,
                          std::string_view text) {
    // Without text format or font, a single put is enough.
    if (!asText && !font) {
        setValue(row, column, Variant(AnsiString(text)));
        return;
    }
    const Variant target = cell(row, column);
    if (asText) {
        selectFirstCell();
        put(target, "NumberFormatLocal", textFormat());
    }
    if (font)
        setFont(target, *font);
    put(target, "Value", Variant(AnsiString(text)));
}

void TOLEExcel::WriteInteger(int row, int column, bool formatted, int value) {
    if (!formatted) {
        setValue(row, column, Variant(value));
        return;
    }
    const Variant target = cell(row, column);
    selectFirstCell();
    put(target, "NumberFormatLocal", integerFormat());
    put(target, "Value", Variant(value));
}

void TOLEExcel::WriteFloat(int row, int column, const TExcelFont* font, bool formatted,
                           double value) {
    if (!formatted && !font) {
        setValue(row, column, Variant(value));
        return;
    }
    const Variant target = cell(row, column);
    // For example, with Decimals 2 and ThousandSign "," under tp_Number4, the format is "#,##0.00_
    // ".
    if (formatted) {
        selectFirstCell();
        put(target, "NumberFormatLocal", numberFormat());
    }
    if (font) {
        // Red only when a font is given: a negative value without a font keeps the sheet's colour.
        if (value < 0)
            rt::OleSetProperty(get(target, "Font"), "color", Variant(red));
        setFont(target, *font);
    }
    put(target, "Value", Variant(value));
}

void TOLEExcel::WriteError(int row, int column) {
    // The colour is set on the range before the text is written through Cells.
    rt::OleSetProperty(get(cell(row, column), "Font"), "ColorIndex", Variant(redIndex));
    setValue(row, column, Variant(AnsiString("Error!")));
}

// Recomputed on first use and whenever Decimals, ThousandSign or NumberType differs from the memo.
// The returned reference stays valid until the next change.
const Variant& TOLEExcel::numberFormat() const {
    NumberFormatMemo& memo = m_numberFormat;
    if (!memo.Known || memo.Decimals != Decimals || memo.ThousandSign != ThousandSign ||
        memo.NumberType != NumberType) {
        memo.Text = Variant(NumberFormatText());
        memo.Decimals = Decimals;
        memo.ThousandSign = ThousandSign;
        memo.NumberType = NumberType;
        memo.Known = true;
    }
    return memo.Text;
}

// Example: Decimals 0 gives z "0", ThousandSign "," gives g "#,##", so n is "#,##0". tp_Number1
// then yields "#,##0_);(#,##0)", and tp_Number5 with an empty ThousandSign yields "0_ ;-0 ".
AnsiString TOLEExcel::NumberFormatText() const {
    const AnsiString z = Decimals == 0 ? AnsiString("0") : "0." + AnsiString(Decimals, '0');
    const AnsiString g = ThousandSign.empty() ? AnsiString() : "#" + ThousandSign + "##";
    const AnsiString n = g + z;
    switch (NumberType) {
    case TNumberType::tp_Number1:
    case TNumberType::tp_Number2:
        return n + "_);(" + n + ")";
    case TNumberType::tp_Number3:
        return n + ";" + n;
    case TNumberType::tp_Number4:
        return n + "_ ";
    case TNumberType::tp_Number5:
        return n + "_ ;-" + n + " ";
    }
    // Reached only for a value outside the listed enumerators, giving the bare pattern.
    return n;
}

} // namespace kc
