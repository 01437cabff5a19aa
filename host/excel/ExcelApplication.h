#pragma once
// "Excel.Application": the spreadsheet program's automation objects as far as a module's export
// drives them, answered by writing an .xlsx workbook with libxlsxwriter.
//
// Application: Visible, SheetsInNewWorkbook, DisplayAlerts, Workbooks, Quit.
// Workbooks: Add. Workbook: ActiveSheet, SaveAs(path), Close.
// Worksheet: Name, Cells(row, column) (the cell's value when assigned, else a Range).
// Range: Select, Value, NumberFormat, NumberFormatLocal, Font.
// Font: Name, Size, FontStyle ("Bold", "Italic", "Bold Italic"), Bold, Italic, Underline
// (2 single, -4142 none), Strikethrough, Color (blue-green-red number), ColorIndex (1..8).
//
// What differs from the program it stands in for:
// - Rows are written in order, to keep memory flat however large the sheet: a cell of a row
//   above the row being written raises. Cells of the row being written may change in any order.
// - The workbook reaches the disk only in SaveAs, under a temporary name beside the target,
//   renamed into place when complete; a workbook never saved leaves no file.
// - Visible = true after SaveAs opens the saved file with the desktop's handler (xdg-open);
//   when none can, it raises, naming the file.
// - Texts arrive in the process's code page and are stored as UTF-8.

#include <memory>
#include <string_view>

#include "rt/Dispatch.h"
#include "rt/automation/ComObj.h"

namespace host {

inline constexpr std::string_view kExcelProgID = "Excel.Application";

rt::DispatchRef NewExcelApplication();
// Registers the class under kExcelProgID for the registrar's lifetime.
std::unique_ptr<rt::TProgIDRegistrar> RegisterExcelApplication();

} // namespace host
