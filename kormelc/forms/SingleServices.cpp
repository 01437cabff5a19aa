// TfrmSingle's services to the rest of the system: what the open mode asks for when the window
// is shown, the unattended data import, links from grid cells to other programs, and the
// attachments of a deleted record.

#include <algorithm>
#include <utility>

#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "forms/ImportDocument.h"
#include "forms/ProgramLink.h"
#include "forms/SingleCF.h"
#include "lang/LangController.h"
#include "lib/AlertLog.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Messages.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

bool editing(const rt::TDataSet* dataSet) {
    // Null-safe: a null data set counts as not editing.
    return dataSet && (dataSet->State() == rt::dsEdit || dataSet->State() == rt::dsInsert);
}

// Writes value into the field, its read-only state lifted for the write.
void writeField(rt::TField& field, const AnsiString& value) {
    // The original read-only state is restored on both paths. On the failure path the exception is
    // rethrown after the state has been put back.
    const bool readOnly = field.ReadOnly();
    field.SetReadOnly(false);
    try {
        field.SetAsString(value);
    } catch (...) {
        field.SetReadOnly(readOnly);
        throw;
    }
    field.SetReadOnly(readOnly);
}

// The "SimpleSql" arguments: the statement, its result columns, the company's database.
Variant simpleSqlArgs(const AnsiString& sql, std::string_view columns, const AnsiString& db) {
    return rt::VarArrayOf({Variant(sql), Variant(AnsiString(columns)), Variant(db), Variant("N")});
}

} // namespace

// Only modes 1, 3, 5, 7, 8 and 11 do anything, and importText is used by mode 11 alone. Modes 7
// and 8 mark the window to close after saving and hand OpenModeParam to the module as default
// values before adding or editing.
void TfrmSingle::RunOpenMode(const AnsiString& importText) {
    TdmSingle* module = SingleModule();
    switch (OpenMode) {
    case 1:
        DoAdd(true);
        break;
    case 3:
        DoEdit();
        break;
    case 5:
        miPrintClick(this);
        break;
    case 7:
    case 8:
        CloseAfterSave = true;
        if (module)
            module->DefaultValues = OpenModeParam;
        if (OpenMode == 7)
            DoAdd(true);
        else
            DoEdit();
        break;
    case 11:
        ImportXml(importText);
        break;
    default:
        break;
    }
}

// An empty import keeps the window open. Otherwise the records are added one by one, and the first
// failure stops the loop.
void TfrmSingle::ImportXml(std::string_view text) {
    if (text.empty()) {
        CloseAfterShow = false;
        return;
    }
    IsKeepOnAdd = false;
    // Whatever happens from here, the window goes once shown.
    struct CloseWhenDone {
        bool& flag;
        // The destructor runs on every exit path, thrown exceptions included, so a parse error or
        // a refused import still closes the window after it is shown.
        ~CloseWhenDone() { flag = true; }
    } closeWhenDone{CloseAfterShow};
    const TImportDocument doc = ParseImportDocument(text);
    TdmSingle* module = SingleModule();
    rt::TClientDataSet* data = MainDataSet();
    if (!module || !data)
        throw EImportDocument("the window has no records to import into");
    auto* body = dynamic_cast<rt::TClientDataSet*>(module->FindComponent("cdsBody1"));
    const bool hasBody = std::any_of(doc.Records.begin(), doc.Records.end(),
                                     [](const TImportRecord& r) { return !r.Body.empty(); });
    // Detail rows this window cannot keep would be lost without a word: the import is refused.
    if (hasBody && !body)
        throw EImportDocument("the import carries body rows, and this window keeps none");
    for (std::size_t r = 0; r < doc.Records.size(); ++r) {
        const TImportRecord& record = doc.Records[r];
        try {
            if (!record.Problem.empty())
                throw EImportDocument(record.Problem);
            if (!DoAdd(true))
                throw EImportDocument("the record cannot be added");
            for (std::size_t f = 0; f < doc.HeadFields.size(); ++f) {
                rt::TField* field = data->FindField(doc.HeadFields[f]);
                if (!field)
                    throw EImportDocument("unknown field " + doc.HeadFields[f]);
                // Head values are taken by position: record.Head[f] belongs to HeadFields[f].
                writeField(*field, record.Head[f]);
            }
            for (const std::vector<AnsiString>& line : record.Body) {
                // Each body line is appended and posted in full before the next line starts.
                body->Append();
                for (std::size_t f = 0; f < doc.BodyFields.size(); ++f) {
                    rt::TField* field = body->FindField(doc.BodyFields[f]);
                    if (!field)
                        throw EImportDocument("unknown body field " + doc.BodyFields[f]);
                    writeField(*field, line[f]);
                }
                body->Post();
            }
            if (!DoSave())
                throw EImportDocument("the record was not saved");
        } catch (const std::exception& e) {
            // The records saved before this one stay; this one is dropped.
            if (body && editing(body))
                body->Cancel();
            // Both the detail row and the main record are left editing mode before the error is
            // passed on. For example, a failure in the third record reads "import row 3: …", and
            // the two records saved before it remain.
            if (editing(data))
                DoCancel(false);
            const AnsiString message =
                "import row " + rt::IntToStr(static_cast<int>(r + 1)) + ": " + e.what();
            WriteAlert(Brokers()->ProgID, message);
            throw EImportDocument(message);
        }
    }
}

// When the base show throws, the close is still posted before the error is rethrown, so an import
// window does not stay open.
void TfrmSingle::FormShow(rt::TObject* Sender) {
    try {
        TfrmBase::FormShow(Sender);
    } catch (...) {
        if (CloseAfterShow)
            rt::PostMessage(Handle(), rt::WM_CLOSE, 0, 0);
        throw;
    }
    // Closing inside the show would free the window under its caller: posted instead.
    if (CloseAfterShow)
        rt::PostMessage(Handle(), rt::WM_CLOSE, 0, 0);
    LoadLinkFields();
}

// ---- Links ----

void TfrmSingle::LoadLinkFields() {
    // The list is emptied first, so a failed read leaves every cell plain.
    LinkFields.clear();
    try {
        const AnsiString sql =
            "SELECT MR004,MR005 FROM ADMMR WHERE MR001= " + rt::QuotedStr(Brokers()->ProgID);
        const Variant rows = Brokers()->CallCounter(
            "SimpleSql", simpleSqlArgs(sql, "MR004,MR005", Brokers()->CompanyDB));
        // Both columns of each row name a link field. Names are trimmed and upper-cased, blank
        // names are dropped and duplicates are skipped. For example, the row (" cust_no ",
        // "CUST_NO") yields the single entry "CUST_NO".
        for (const std::vector<Variant>& row : rt::VarTableRows(rows, 2))
            for (const Variant& value : row) {
                const AnsiString name = rt::UpperCase(rt::Trim(rt::VarToStr(value)));
                if (!name.empty() && !IsLinkField(name))
                    LinkFields.push_back(name);
            }
    } catch (const std::exception& e) {
        // Without the list the cells are plain: the window works on.
        WriteCaught("SingleCF-LinkFields", "LoadLinkFields", e);
    }
}

bool TfrmSingle::IsLinkField(std::string_view name) const {
    // The list holds upper-case names only, so the lookup ignores case.
    const AnsiString upper = rt::UpperCase(AnsiString(name));
    return std::find(LinkFields.begin(), LinkFields.end(), upper) != LinkFields.end();
}

bool TfrmSingle::IsLinkCell(rt::TField* field) const {
    // A cell is a link only in browse mode (FormMode 0), and only when its field is listed and its
    // display text is not blank.
    return FormMode == 0 && field && IsLinkField(field->FieldName()) &&
           !rt::Trim(field->DisplayText()).empty();
}

AnsiString TfrmSingle::LinkHint() const {
    return GetLangMessage(dtClient, "TfrmSingle", "sGridHint",
                          "按住CTRL并单击鼠标以跟踪链接"_cp936);
}

void TfrmSingle::gdHeadCellHover(rt::TObject*, int Row, int Col, rt::TShiftState Shift) {
    if (FormMode != 0)
        return;
    const bool ctrl = Shift.Contains(rt::ssCtrl);
    // Whether the cell is empty is judged from the grid's text of the hovered cell, not from the
    // field's value.
    rt::TField* field = Row >= 0 ? gdHead->Fields(Col) : nullptr;
    const bool link =
        field && IsLinkField(field->FieldName()) && !rt::Trim(gdHead->CellText(Row, Col)).empty();
    if (link) {
        gdHead->SetHint(LinkHint());
        gdHead->SetShowHint(true);
    } else {
        gdHead->SetHint("");
        gdHead->SetShowHint(false);
    }
    // The hand cursor shows only while Ctrl is held over a link cell. The hint alone shows without
    // Ctrl.
    LinkArmed = link && ctrl;
    gdHead->SetCursor(LinkArmed ? rt::crHandPoint : rt::crArrow);
}

void TfrmSingle::gdHeadKeyUp(rt::TObject*, rt::Word&, rt::TShiftState) {
    // Releasing any key disarms the link and restores the arrow cursor, including when Ctrl is let
    // go.
    LinkArmed = false;
    gdHead->SetCursor(rt::crArrow);
}

void TfrmSingle::gdHeadCellClick(rt::TObject*, rt::TShiftState Shift) {
    if (!Shift.Contains(rt::ssCtrl) || !IsLinkCell(gdHead->SelectedField()))
        return;
    OpenLink(gdHead, MainDataSet());
}

void TfrmSingle::OpenLink(rt::TDBGrid* grid, rt::TDataSet* dataSet) {
    // Returns without a word on a missing grid, data set or selected field, a blank value, no
    // configured link, no chosen link or an empty condition.
    if (!grid || !dataSet || !grid->SelectedField())
        return;
    TWaitCursor wait;
    const AnsiString field = grid->SelectedField()->FieldName();
    if (rt::Trim(grid->SelectedField()->AsString()).empty())
        return;
    const AnsiString& prog = Brokers()->ProgID;
    const AnsiString sql = "SELECT * FROM ADMMR AS ADMMR  WHERE MR001=" + rt::QuotedStr(prog) +
                           " and (MR004=" + rt::QuotedStr(field) +
                           " or MR005=" + rt::QuotedStr(field) + ")  order by MR011";
    const std::vector<TProgramLink> links = ProgramLinksOf(Brokers()->CallCounter(
        "SimpleSql", simpleSqlArgs(sql, ProgramLinkColumns, Brokers()->CompanyDB)));
    if (links.empty())
        return;
    // Field names are trimmed before lookup, and a field the data set lacks gives an empty value.
    auto valueOf = [&](const AnsiString& name) {
        rt::TField* f = dataSet->FindField(rt::Trim(name));
        return f ? f->AsString() : AnsiString();
    };
    // The discriminator is taken from the first link row only. When it is blank, an empty value is
    // passed to ChooseProgramLink.
    const AnsiString discriminator = rt::Trim(links.front().Discriminator);
    const TProgramLink* link =
        ChooseProgramLink(links, discriminator.empty() ? AnsiString() : valueOf(discriminator));
    if (!link)
        return;
    const AnsiString condition =
        ProgramLinkCondition(*link, valueOf(link->Source1), valueOf(link->Source2), SqlType);
    if (condition.empty())
        return;
    RunWork(rt::Trim(link->Program), condition);
}

// ---- Delete ----

bool TfrmSingle::DoDelete(bool ask) {
    // The key is built before the base delete, which removes the current record. Each
    // comma-separated key field is trimmed and its values are joined with "||". For example,
    // fields "TA001, TA002" holding "A" and "0001" give "A||0001", and a missing field adds an
    // empty part.
    TdmSingle* module = SingleModule();
    rt::TClientDataSet* data = MainDataSet();
    // The key is read before the record goes.
    AnsiString keys;
    if (module && data && data->Active() && !data->IsEmpty()) {
        const std::string_view names = module->KeyFields;
        std::size_t start = 0;
        bool first = true;
        // Using <= lets the last segment, which has no comma after it, be read. The loop ends once
        // start passes the end of the names.
        while (start <= names.size()) {
            const std::size_t end = std::min(names.find(',', start), names.size());
            rt::TField* field =
                data->FindField(rt::Trim(AnsiString(names.substr(start, end - start))));
            keys += (first ? "" : "||") + (field ? field->AsString() : AnsiString());
            first = false;
            start = end + 1;
        }
    }
    // When the base delete fails, the attachments are left untouched.
    if (!TfrmBase::DoDelete(ask))
        return false;
    if (!keys.empty()) {
        const AnsiString sql =
            " DELETE FROM ATTACH  WHERE Parent = " + rt::QuotedStr(Brokers()->ProgID) +
            "        AND CompanyID = " + rt::QuotedStr(Brokers()->CompanyID) +
            "        AND KeyValues = " + rt::QuotedStr(keys) + " ";
        try {
            // The statement is sent as a one-element array, followed by an empty second argument.
            Brokers()->CallCounter("TransactionSQL",
                                   rt::VarArrayOf({rt::VarArrayOf({Variant(sql)}), Variant("")}));
        } catch (const std::exception& e) {
            // The record is gone; its attachments are only left over.
            WriteCaught("SingleCF-Attach", "DoDelete ATTACH", e);
        }
    }
    // Runs even when no key could be built, so the rest of the form sees the new current record.
    RecordChanged(data);
    return true;
}

} // namespace kc
