// The two spreadsheet exports of the single-table data module: through the spreadsheet
// program's automation (typed cells, number formats) and to a plain .xls file.
//
// Both take the visible fields of every row (all packets fetched) with the progress window
// shown; the window's Cancel stops the export and nothing is saved. A file reaches its name
// only complete (the writers write under a temporary name and rename), so a cancelled or
// failed export leaves no half-written file.

#include <memory>
#include <vector>

#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "export/OleExcel.h"
#include "export/ShowStatusCF.h"
#include "export/XlsWriter.h"
#include "lib/AlertLog.h"
#include "rt/Cp936Literal.h"
#include "rt/DateUtils.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Dialogs.h"

namespace kc {

using rt::AnsiString;

namespace {

// The decimals of a number field in no class.
constexpr int unclassedDecimals = 7;

// A message naming a file or folder, as this system writes its paths.
AnsiString withFile(const AnsiString& text, const AnsiString& file) {
    // With no replace-all flag only the first %s is replaced, and the path is given in the
    // operating system's form.
    return rt::StringReplace(text, "%s", rt::ToOsPath(file), 0);
}

// The visible fields but the multi-select column, whose marks are the grid's, not data.
std::vector<rt::TField*> exportedFields(rt::TDataSet* dataSet, const rt::TField* multiSelect) {
    // The dataset's field order becomes the column order of both exports.
    std::vector<rt::TField*> fields;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (rt::TField* field = dataSet->Fields()->Fields(i);
            field->Visible() && field != multiSelect)
            fields.push_back(field);
    return fields;
}

// The rows laid out for an export: every packet fetched, the controls quiet and the progress
// shown; afterwards the dataset is back on its record.
class TExportRows {
public:
    // The bookmark is taken before FetchAll moves the cursor, so the destructor can return to the
    // record the user was on.
    TExportRows(TdmSingle& module, rt::TClientDataSet* dataSet, const AnsiString& caption)
        : m_dataSet(dataSet), m_bookmark(dataSet->GetBookmark()) {
        m_dataSet->DisableControls();
        m_status = std::make_unique<TfrmShowStatus>();
        m_status->ShowProgress(caption, 0, m_dataSet->RecordCount());
        // FetchAll loads every remaining packet and moves to the first record. The progress
        // maximum is set again because RecordCount grows as packets arrive.
        module.FetchAll(m_dataSet);
        m_status->SetMaximum(m_dataSet->RecordCount());
        // When OnExportProgress is set, it gets the status window before any row is written.
        if (module.OnExportProgress)
            module.OnExportProgress(*m_status);
    }
    ~TExportRows() {
        // A failed return to the bookmark is only logged, because the destructor must not throw
        // and must still re-enable the controls and close the progress.
        try {
            if (m_dataSet->BookmarkValid(m_bookmark))
                m_dataSet->GotoBookmark(m_bookmark);
        } catch (const std::exception& e) {
            WriteCaught("SingleExport-60", "record not restored after the export", e);
        }
        m_dataSet->EnableControls();
        m_status->CloseProgress();
    }
    // Copying is deleted so that the cleanup in the destructor runs only once.
    TExportRows(const TExportRows&) = delete;
    TExportRows& operator=(const TExportRows&) = delete;

    TfrmShowStatus& Status() { return *m_status; }
    bool Cancelled() const { return m_status->Cancelled(); }

private:
    rt::TClientDataSet* m_dataSet;
    rt::TBookmark m_bookmark;
    std::unique_ptr<TfrmShowStatus> m_status;
};

} // namespace

// "c_Data" as the launcher lays the client folder out (the grid layouts' folder too): on a file
// system where case counts, "c_data" would be a second folder beside it.
AnsiString TdmSingle::ExportFolder() const {
    // Example: client path C:\K and user U1 give C:\K\c_Data\U1\. Without the ClientPath hook the
    // client part is empty, and without Brokers the user part is empty.
    const AnsiString client = SingleHooks.ClientPath ? SingleHooks.ClientPath() : AnsiString();
    const AnsiString user = Brokers ? Brokers->UserID : AnsiString();
    return rt::IncludeTrailingBackslash(rt::IncludeTrailingBackslash(client) + "c_Data\\" + user);
}

namespace {

AnsiString exportFileName(const AnsiString& folder, const AnsiString& program,
                          std::string_view extension) {
    // A name is the folder, the program id, an underscore, the local time down to the second as
    // fourteen digits, and the extension.
    return folder + program + "_" + rt::FormatDateTime("yyyymmddhhnnss", rt::Now()) +
           AnsiString(extension);
}

} // namespace

bool TdmSingle::ExportToExcel(rt::TClientDataSet* dataSet, bool numberFormatting) {
    // A null, closed or empty dataset counts as done: the method returns true and shows no
    // message.
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return true;
    const AnsiString program = Brokers ? Brokers->ProgID : AnsiString();
    const auto error = [](const AnsiString& message) {
        rt::MessageDlg(message, rt::mtError, {rt::mbOK});
    };
    try {
        TOLEExcel excel;
        excel.ThousandSign = ",";
        excel.UICodePage = "950";
        try {
            // A failure while starting the program, hiding it, creating the workbook or naming the
            // sheet is logged and shown in one message. The method then returns true, so the
            // caller treats the case as handled.
            excel.Connect(true);
            excel.SetVisible(false);
            excel.NewWorkbook();
            excel.SetSheetName(program);
        } catch (const std::exception& e) {
            WriteCaught("SingleExport-120", "spreadsheet program not started", e);
            error(text("sFailedCreateExcell", "创建新的 EXCEL 文件"_cp936));
            return true;
        }
        // The braces limit TExportRows to the writing loop, so the record, controls and progress
        // are restored before any dialog below appears.
        bool cancelled = false;
        {
            TExportRows rows(*this, dataSet,
                             text("sConvertStat", "查询结果转 Excel 文件进度"_cp936));
            const std::vector<rt::TField*> fields = exportedFields(dataSet, MultiSelectField());
            // Row 1 holds the display labels, one column per exported field, starting at column 1;
            // data starts at row 2.
            for (std::size_t c = 0; c < fields.size(); ++c)
                excel.WriteText(1, static_cast<int>(c) + 1, nullptr, false,
                                fields[c]->DisplayLabel());
            int row = 2;
            // Cancel is checked before each row is written. After a cancel, the rows already
            // written go no further, because the workbook is never saved.
            for (; !dataSet->Eof(); dataSet->Next(), ++row) {
                if (rows.Cancelled()) {
                    cancelled = true;
                    break;
                }
                for (std::size_t c = 0; c < fields.size(); ++c) {
                    const int column = static_cast<int>(c) + 1;
                    // A cell that fails to write is logged and marked with WriteError, and the
                    // rest of the row is still written.
                    try {
                        writeExcelCell(excel, dataSet, fields[c], row, column, numberFormatting);
                    } catch (const std::exception& e) {
                        WriteCaught("SingleExport-140", "cell not written", e);
                        excel.WriteError(row, column);
                    }
                }
                rows.Status().StepProgress();
            }
        }
        // Disconnecting without a save leaves no file. The method returns true because the user
        // chose to stop.
        if (cancelled) {
            excel.Connect(false);
            rt::MessageDlg(text("sExportCancelled", "转出已取消，没有保存文件。"_cp936),
                           rt::mtInformation, {rt::mbOK});
            return true;
        }
        const AnsiString folder = ExportFolder();
        // The folder is created only after every row is written. If it cannot be created, the
        // message names the folder and the method returns true.
        if (!rt::ForceDirectories(folder)) {
            error(withFile(text("sCreateDirError", "创建目录%s失败!"_cp936), folder));
            return true;
        }
        const AnsiString file = exportFileName(folder, program, ".xlsx");
        try {
            excel.SaveWorkbook(file);
        } catch (const std::exception& e) {
            error(withFile(text("sSaveAsError", "保存为----> %s 失败!"_cp936), file) + "\r" +
                  e.what());
            return true;
        }
        // Any answer but Yes disconnects and leaves the saved file closed. Yes makes the hidden
        // program visible with the workbook.
        if (rt::MessageDlg(
                withFile(text("sOpenDoc", "转出文档: \r%s\r\r是否打开文档?"_cp936), file),
                rt::mtConfirmation, {rt::mbYes, rt::mbNo}) != rt::mrYes) {
            excel.Connect(false);
            return true;
        }
        try {
            excel.SetVisible(true);
        } catch (const std::exception& e) {
            WriteCaught("SingleExport-170", "workbook not shown", e);
            error(withFile(text("sNoOpener", "没有可以打开文档的程序:\r%s"_cp936), file));
        }
        return true;
    } catch (const std::exception& e) {
        WriteCaught("SingleExport-175", "spreadsheet export", e);
        error(e.what());
        return false;
    }
}

void TdmSingle::writeExcelCell(TOLEExcel& excel, rt::TDataSet* dataSet, rt::TField* field, int row,
                               int column, bool numberFormatting) const {
    // A null value leaves its cell empty, whatever the field type.
    if (field->IsNull())
        return;
    switch (field->DataType()) {
    case rt::ftString:
    case rt::ftWideString: {
        AnsiString shown;
        // String values go through the combo display text, so a stored code appears as the item
        // text of a bound combo box.
        GetComboDisplayText(dataSet, shown, field->DisplayText(), field->FieldName());
        excel.WriteText(row, column, nullptr, true, shown);
        return;
    }
    case rt::ftSmallint:
    case rt::ftInteger:
        // Decimals persists on the writer from cell to cell, so it is set just before each integer
        // write and each formatted float write.
        excel.Decimals = 0;
        excel.WriteInteger(row, column, true, field->AsInteger());
        return;
    case rt::ftBoolean:
        excel.WriteText(row, column, nullptr, true, field->AsBoolean() ? "Y" : "N");
        return;
    case rt::ftFloat:
    case rt::ftCurrency:
    case rt::ftBCD: {
        // Fields whose edit mask is the percent mask keep their display text, so the cell shows
        // what the grid shows.
        if (!field->EditMask().empty() && field->EditMask() == PercentFieldEditMask()) {
            excel.WriteText(row, column, nullptr, true, field->DisplayText());
            return;
        }
        // Without number formatting, a float is written as text taken from AsString.
        if (!numberFormatting) {
            excel.WriteText(row, column, nullptr, true, field->AsString());
            return;
        }
        // A field in no number class gets 7 decimals.
        const int decimals = GetClassDecimals(field->FieldName(), unclassedDecimals);
        if (decimals < 0) {
            excel.WriteFloat(row, column, nullptr, false, field->AsFloat());
            return;
        }
        excel.Decimals = static_cast<std::uint8_t>(decimals);
        excel.WriteFloat(row, column, nullptr, true, field->AsFloat());
        return;
    }
    case rt::ftFixedChar:
        excel.WriteText(row, column, nullptr, true, field->DisplayText());
        return;
    // Any type not listed here, for example a date field, leaves the cell empty.
    default:
        return;
    }
}

// Unlike ExportToExcel, this method creates the folder and the writer before it reads any row, so
// a bad folder fails before the long fetch.
bool TdmSingle::ExportToXls(rt::TClientDataSet* dataSet) {
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return true;
    const AnsiString program = Brokers ? Brokers->ProgID : AnsiString();
    const AnsiString folder = ExportFolder();
    if (!rt::ForceDirectories(folder)) {
        rt::MessageDlg(withFile(text("sXlsCreateDirError", "创建目录：%s 失败!"_cp936), folder),
                       rt::mtError, {rt::mbOK});
        return true;
    }
    const AnsiString file = exportFileName(folder, program, ".xls");
    std::unique_ptr<TXlsWriter> writer;
    try {
        // Failing to create the writer is the only way this method returns false; every later
        // failure shows a message and returns true.
        writer = std::make_unique<TXlsWriter>(file, program);
    } catch (const std::exception& e) {
        WriteCaught("SingleExport-245", "export file not created", e);
        rt::MessageDlg("create file: " + rt::ToOsPath(file) + "  failed!\r" + e.what(), rt::mtError,
                       {rt::mbOK});
        return false;
    }
    try {
        bool cancelled = false;
        {
            TExportRows rows(*this, dataSet,
                             text("sConvertStat", "查询结果转 Excel 文件进度"_cp936));
            const std::vector<rt::TField*> fields = exportedFields(dataSet, MultiSelectField());
            for (std::size_t c = 0; c < fields.size(); ++c)
                writer->WriteText(0, static_cast<int>(c), fields[c]->DisplayLabel());
            // Rows and columns are zero-based here: the header is in row 0 and the data starts at
            // row 1.
            for (int row = 1; !dataSet->Eof(); dataSet->Next(), ++row) {
                if (rows.Cancelled()) {
                    cancelled = true;
                    break;
                }
                for (std::size_t c = 0; c < fields.size(); ++c) {
                    rt::TField* field = fields[c];
                    const int column = static_cast<int>(c);
                    if (field->IsNull())
                        continue;
                    switch (field->DataType()) {
                    case rt::ftSmallint:
                    case rt::ftInteger:
                    case rt::ftFloat:
                        // Smallint, integer and float values are written as doubles through
                        // AsFloat. Currency and BCD values fall to the default branch and are
                        // written as display text.
                        writer->WriteNumber(row, column, field->AsFloat());
                        break;
                    case rt::ftBoolean:
                        writer->WriteText(row, column, field->AsBoolean() ? "Y" : "N");
                        break;
                    default: {
                        AnsiString shown;
                        GetComboDisplayText(dataSet, shown, field->DisplayText(),
                                            field->FieldName());
                        writer->WriteText(row, column, shown);
                    }
                    }
                }
                rows.Status().StepProgress();
            }
        }
        if (cancelled) {
            // The writer is released without Close, so the export file is never completed.
            writer.reset();
            rt::MessageDlg(text("sExportCancelled", "转出已取消，没有保存文件。"_cp936),
                           rt::mtInformation, {rt::mbOK});
            return true;
        }
        // Close finishes the file. A throw from it is caught below like any other write failure.
        writer->Close();
    } catch (const std::exception& e) {
        writer.reset();
        WriteCaught("SingleExport-290", "export file not written", e);
        rt::MessageDlg(withFile(text("sSaveAsError", "保存为----> %s 失败!"_cp936), file) + "\r" +
                           e.what(),
                       rt::mtError, {rt::mbOK});
        return true;
    }
    // ShellExecute results of 32 or less are the Windows failure codes. They are reported as
    // having no program that can open the file.
    if (rt::MessageDlg(withFile(text("sOpenDoc", "转出文档: \r%s\r\r是否打开文档?"_cp936), file),
                       rt::mtConfirmation, {rt::mbYes, rt::mbNo}) == rt::mrYes &&
        rt::ShellExecute("open", file) <= 32)
        rt::MessageDlg(withFile(text("sNoOpener", "没有可以打开文档的程序:\r%s"_cp936), file),
                       rt::mtError, {rt::mbOK});
    return true;
}

} // namespace kc
