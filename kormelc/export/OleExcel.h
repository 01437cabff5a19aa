#pragma once
// TOLEExcel: the spreadsheet program driven through automation ("Excel.Application"): a new
// workbook of one sheet, typed cells with number formats and fonts, saved under a name. Each
// operation raises (rt::Exception) when the program or the call fails.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace kc {

inline constexpr std::string_view ExcelProgID = "Excel.Application";

enum class TNumberType { tp_Number1, tp_Number2, tp_Number3, tp_Number4, tp_Number5 };

// A cell's font; a null font leaves the sheet's own.
struct TExcelFont {
    rt::AnsiString Name;
    int Size = 9;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

class TOLEExcel {
public:
    TOLEExcel();
    // Disconnects (the program quits when AutoCloseExcel is set).
    ~TOLEExcel();
    TOLEExcel(const TOLEExcel&) = delete;
    TOLEExcel& operator=(const TOLEExcel&) = delete;

    bool AutoCloseExcel = true;
    bool ExceptRaise = true;
    std::uint8_t Decimals = 0;
    char DecimalSeparator = '.';
    // The thousands separator of number formats; empty for none.
    rt::AnsiString ThousandSign = ",";
    TNumberType NumberType = TNumberType::tp_Number4;
    rt::AnsiString UICodePage = "936";

    // true: creates the program's object; false: quits it (AutoCloseExcel) and lets go of it.
    void Connect(bool connect);
    bool Connected() const { return m_connected; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    void NewWorkbook();
    void SetSheetName(std::string_view name);
    void SaveWorkbook(std::string_view path);
    // Rows and columns from 1.
    void WriteText(int row, int column, const TExcelFont* font, bool asText, std::string_view text);
    void WriteInteger(int row, int column, bool formatted, int value);
    void WriteFloat(int row, int column, const TExcelFont* font, bool formatted, double value);
    // A cell that could not be written: "Error!" in red.
    void WriteError(int row, int column);

    // The number format of Decimals, ThousandSign and NumberType ("#,##0.00_ ").
    rt::AnsiString NumberFormatText() const;

private:
    // The late-bound calls of a cell write. They reuse one argument list: an export makes
    // three a cell (the cell's range, its number format, its value).
    rt::Variant cell(int row, int column) const;
    void put(const rt::Variant& object, std::string_view name, rt::Variant value) const;
    // Selects A1 before a cell's number format is set, as the program expects; once a sheet,
    // since nothing the export does moves the selection.
    void selectFirstCell() const;
    void setFont(const rt::Variant& cell, const TExcelFont& font) const;
    // A value without a range at hand: the sheet's Cells(row, column) assigned.
    void setValue(int row, int column, rt::Variant&& value) const;
    // NumberFormatText as a Variant, worked out again only when what it is made of changed:
    // every amount cell of an export sets it.
    const rt::Variant& numberFormat() const;

    rt::Variant m_application;
    rt::Variant m_workbook;
    rt::Variant m_sheet;
    bool m_connected = false;
    bool m_visible = false;
    mutable bool m_firstCellSelected = false;
    mutable std::vector<rt::Variant> m_args;
    struct NumberFormatMemo {
        bool Known = false;
        std::uint8_t Decimals = 0;
        rt::AnsiString ThousandSign;
        TNumberType NumberType = TNumberType::tp_Number4;
        rt::Variant Text;
    };
    mutable NumberFormatMemo m_numberFormat;
};

} // namespace kc
