#pragma once
// TdmSingle: the data module of a window that maintains one table through cdsMain. Over the
// maintenance base it reports and logs the changes the server refuses, carries values of the
// last added record into the next one, fills defaults (the window's default values, the user's
// screen settings and the user-defined fields' value queries) into new records, numbers the
// last key field on the server when asked to, offers the multi-select column and sorting by a
// clicked column, refreshes the row colours and checks the data permission of a nested
// dataset.
//
// The window reaches it through TSingleFormHooks; unset hooks behave as a window without
// colours, selection, sorting or settings. The carried-over values live in SingleCarryOver.cpp,
// the defaults in SingleDefaults.cpp, the sorting in SingleSort.cpp, the multi-select column in
// SingleMultiSelect.cpp, colours and permission in SingleColours.cpp and the helpers of the
// spreadsheet exports in SingleExportSupport.cpp and SingleExport.cpp.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "data/BaseCD.h"
#include "export/UDFFields.h"
#include "rt/StringList.h"
#include "rt/data/Reconcile.h"

namespace kc {

class TMT_Doc;
class TfrmShowStatus;
class TOLEExcel;

// What the single-table data module needs of its window.
struct TSingleFormHooks {
    // The window shows row colours (colour management on).
    std::function<bool()> ShowsRowColours;
    // The window fetches its colour rows anew: for the record just added, else for the current
    // key values.
    std::function<void(bool added)> RefreshColourRows;
    // The window's colour components re-evaluate, then colour with the located colour row.
    std::function<void()> EvaluateColours;
    std::function<void(rt::TDataSet* colourRow)> ApplyRowColour;
    // The window's initial query condition has not run yet.
    std::function<bool()> InitialConditionPending;
    // The window lets a click on a column title sort the rows.
    std::function<bool()> AllowsSorting;
    // The window's grid has the current record of cdsMain selected.
    std::function<bool()> IsRecordSelected;
    // Clears the multi-selection of the window's grid.
    std::function<void()> UnselectAll;
    // Shows a refusal of the server as an error with an OK button.
    std::function<void(std::string_view message)> ShowError;
    // The user's screen settings and the window they apply to (both not owned).
    std::function<const TMT_Doc*()> SettingsDocument;
    std::function<rt::TComponent*()> SettingsForm;
    // The launcher's client folder, ending with "\" (the exports' folder is below it).
    std::function<rt::AnsiString()> ClientPath;
    // A translatable text of the window's own package (key, built-in default).
    std::function<rt::AnsiString(std::string_view key, std::string_view defaultText)> FormText;
};

// The alert log line tag of the sort's failures.
inline constexpr std::string_view SortAlertTag = "Single-763:";
// The name of the multi-select column.
inline constexpr std::string_view MultiSelectedField = "MultiSelected";

class TdmSingle : public TdmBase {
    RT_CLASS(TdmSingle, TdmBase)
public:
    explicit TdmSingle(rt::TComponent* owner = nullptr);
    ~TdmSingle() override;

    // ---- State ----
    TSingleFormHooks SingleHooks;
    // field=value lines: the fields carried from the last added record into the next one;
    // values keep a trailing space ("" for null). The window fills the names.
    rt::TStringList* CarryOver() const { return m_carryOver.get(); }
    // A two-row array: row 0 field names, row 1 values, assigned to every new record.
    rt::Variant DefaultValues;
    // Number of comma-separated names in KeyFields.
    int KeyFieldCount = 0;
    bool AutoNumberMode() const { return m_autoNumber; }
    // The multi-select column once created; nullptr before.
    rt::TField* MultiSelectField() const { return m_multiSelect; }
    bool MultiSelectVisible() const { return m_multiSelectVisible; }
    // The field the rows are sorted by; nullptr when none (or cdsMain is closed).
    rt::TField* SortField() const;
    // True while the rows are in ascending order of the sort field.
    bool SortAscending() const;

    // ---- Virtual operations ----
    // Carried-over values, default values, the user's settings, then user-defined fields.
    void NewRecordHook() override;
    // The base step, the key count and, in auto-number mode, the auto-number field.
    void SetKeyFields(std::string_view names) override;
    // The base answer, then the permission of a dataset nested in cdsMain ("H11").
    bool CheckDataPermission() override;
    // In auto-number mode the last key field is numbered by the server and not required.
    virtual void SetAutoNumberMode(bool flag);
    // Assigns each name/value pair of DefaultValues to the cdsMain field of that name.
    virtual void ApplyDefaultValues();
    virtual rt::AnsiString GetAutoNumberField() const { return m_autoNumberField; }
    // The user-defined fields a new record is filled with: the enabled definitions without
    // related fields of the program, read through the counter's SimpleSQL.
    virtual TUDFFields UserFieldDefaults();
    // The message of a value the user-defined field could not take, shown as E/000032: the
    // window's text "sUDFError" with the field's display label.
    void ReportUDFWriteError(rt::TField& field);

    // The base send; after an added record was saved its carried-over values are taken; then
    // the colour rows are refreshed when the window shows them.
    bool ApplyDataSet(rt::TClientDataSet* dataSet) override;

    // ---- Carried-over values ----
    void RememberCarryOver();
    // Switches auto-number mode off and writes the values back into cdsMain.
    void RestoreCarryOver();
    // Every carried value becomes a single space.
    void ClearCarryOver();

    // ---- Grid ----
    void SetMultiSelectVisible(bool flag);
    // Sorts cdsMain by the field (ascending, then descending on the same field); an unknown or
    // empty name restores the order before the first sort.
    void SortByField(std::string_view fieldName);
    // Fetches colour rows as needed and applies the colour of the current record.
    void RefreshRowColour();

    // ---- Helpers of the exports ----
    // Fetches packets until the server sends no more rows, then moves to the first row.
    void FetchAll(rt::TClientDataSet* dataSet);
    // The decimals of the first number class 0 to 10 listing the field, else defaultValue.
    int GetClassDecimals(std::string_view fieldName, int defaultValue) const;
    // The value, or for a field shown through a combo box of the window the display part of
    // the first item containing it.
    void GetComboDisplayText(rt::TDataSet* dataSet, rt::AnsiString& text, std::string_view value,
                             std::string_view fieldName) const;
    // Binds the fields listed under "SYS003" per digit type with the local currency's digits.
    void BindSystemCurrencyFormats();

    // ---- Spreadsheet exports (SingleExport.cpp) ----
    // The visible fields of dataSet's rows to a workbook of the spreadsheet program
    // ("Excel.Application"): typed cells, with the number formats of the fields' classes when
    // numberFormatting; saved as ProgID_yyyymmddhhnnss.xlsx in ExportFolder, then offered to
    // be shown. Nothing for an empty dataset. False only when an unexpected error ended it.
    bool ExportToExcel(rt::TClientDataSet* dataSet, bool numberFormatting);
    // The same rows to a plain .xls file of texts and numbers (ProgID_yyyymmddhhnnss.xls),
    // then offered to be opened with the desktop's handler.
    bool ExportToXls(rt::TClientDataSet* dataSet);
    // The user's data folder: the client folder + "c_Data\" + user ID + "\".
    rt::AnsiString ExportFolder() const;
    // Called with the progress window once an export shows it (tests cancel through it).
    std::function<void(TfrmShowStatus& status)> OnExportProgress;

    // ---- Handlers (published) ----
    void cdsMainBeforeOpen(rt::TDataSet* DataSet);
    void cdsMainAfterScroll(rt::TDataSet* DataSet);
    void cdsMainReconcileError(rt::TClientDataSet* DataSet, rt::EReconcileError* E,
                               rt::TUpdateKind UpdateKind, rt::TReconcileAction& Action);
    void MultiSelectedGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);

private:
    rt::AnsiString selectedLabel(std::string_view codePage) const;
    // One cell of ExportToExcel's rows, by the field's type.
    void writeExcelCell(TOLEExcel& excel, rt::TDataSet* dataSet, rt::TField* field, int row,
                        int column, bool numberFormatting) const;
    // Writes the carried-over values into cdsMain's current record; failures are ignored.
    void writeCarryOver();
    // Creates the multi-select column on a closed cdsMain with persistent fields.
    void ensureMultiSelectField();
    // Fills the user-defined-field defaults; the first failing write is reported.
    void fillUserFieldDefaults();
    rt::AnsiString text(std::string_view key, std::string_view defaultText) const;

    std::unique_ptr<rt::TStringList> m_carryOver;
    bool m_autoNumber = false;
    rt::AnsiString m_autoNumberField;
    rt::TField* m_multiSelect = nullptr;
    bool m_multiSelectVisible = true;
    // By name: cdsMain's dynamic fields are made anew at every open.
    rt::AnsiString m_sortFieldName;
    // The index field names and index name in force before the first sort.
    rt::AnsiString m_savedIndexFields;
    rt::AnsiString m_savedIndexName;
};

} // namespace kc
