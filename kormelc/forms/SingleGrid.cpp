// The single-table form's browse grid (selection column, title sorting, title and cell
// colours), the key and required colours of the entry controls, and the calculator.

#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "lib/PropUtils.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

// A case-insensitive match with MultiSelectedField marks the selection column. A grid with no
// selected field never matches.
bool TfrmSingle::isSelectionColumn() const {
    const rt::TField* field = gdHead->SelectedField();
    return field && rt::SameText(field->FieldName(), MultiSelectedField);
}

void TfrmSingle::toggleSelection() {
    rt::TClientDataSet* data = MainDataSet();
    // With no open, non-empty dataset there is no row to toggle.
    if (!data || !data->Active() || data->IsEmpty())
        return;
    gdHead->ToggleCurrentRowSelected();
    gdHead->Invalidate();
}

void TfrmSingle::gdHeadColEnter(rt::TObject*) {
    // Only the selection column can be edited in the grid; entering any other column makes it
    // read-only.
    gdHead->SetReadOnly(!isSelectionColumn());
}

void TfrmSingle::gdHeadDblClick(rt::TObject*) {
    if (isSelectionColumn()) {
        toggleSelection();
        return;
    }
    // A double click outside the selection column opens the first entry page. pgHeadChange is then
    // called so its access rules and focus move apply.
    pgHead->SetActivePage(tbsHead1);
    pgHeadChange(pgHead);
}

void TfrmSingle::gdHeadKeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState Shift) {
    // Ctrl over a link cell arms the link.
    if (Shift.Contains(rt::ssCtrl) && FormMode == 0 && gdHead->Hint() == LinkHint()) {
        LinkArmed = true;
        gdHead->SetCursor(rt::crHandPoint);
    }
    // Only the space key in the selection column goes further. Key is zeroed so the grid does not
    // also act on the space.
    if (Key != rt::VK_SPACE || !isSelectionColumn())
        return;
    Key = 0;
    toggleSelection();
    // Action states follow the changed selection.
    RefreshActionStates();
}

void TfrmSingle::gdHeadTitleButtonClick(rt::TObject*, AnsiString AFieldName) {
    TdmSingle* module = SingleModule();
    // The selection column is never sorted.
    if (!module || rt::SameText(AFieldName, MultiSelectedField))
        return;
    module->SortByField(AFieldName);
}

void TfrmSingle::gdHeadCalcTitleImage(rt::TObject*, rt::TField* Field,
                                      rt::TTitleImageAttributes& TitleImageAttributes) {
    TdmSingle* module = SingleModule();
    if (!module || !Field || Field != module->SortField())
        return;
    // Only the current sort field gets a title image: 0 when ascending, 1 when descending.
    TitleImageAttributes.ImageIndex = module->SortAscending() ? 0 : 1;
}

void TfrmSingle::gdHeadCalcTitleAttributes(rt::TObject*, AnsiString AFieldName, rt::TFont*,
                                           rt::TAlignment&, rt::TColor& ATitleColor) {
    TdmSingle* module = SingleModule();
    // A title whose name appears among the key fields gets the key colour.
    if (module && ContainsWord(module->KeyFields, AFieldName))
        ATitleColor = KeyFieldColor;
}

void TfrmSingle::gdHeadCalcCellColors(rt::TObject*, rt::TField* Field, rt::TGridDrawState, bool,
                                      rt::TFont* AFont, rt::TColor& ABrush) {
    if (!AFont)
        return;
    // Every cell starts as black, plain text before the colour conditions apply. The link style is
    // set last, so it overrides any condition colour on link cells.
    AFont->SetColor(rt::clBlack);
    AFont->SetStyle({});
    colourCell(Field, AFont, ABrush);
    // A cell that links to another program reads as a link.
    if (IsLinkCell(Field)) {
        AFont->SetColor(rt::clBlue);
        AFont->SetStyle({rt::fsUnderline});
    }
}

void TfrmSingle::miSelectAllClick(rt::TObject*) {
    rt::TClientDataSet* data = MainDataSet();
    TdmSingle* module = SingleModule();
    if (!data || !module || !data->Active())
        return;
    pgHead->SetActivePage(tbsBrowse);
    pgHead->SetAlign(rt::alClient);
    // OnDataChange is detached during the walk so its handlers do not run for each record.
    // Controls are disabled for the same reason.
    const TSavedDataSourceEvents saved = SaveDataSourceEvents(module->dsMain);
    module->dsMain->OnDataChange.Clear();
    const rt::TBookmark here = data->GetBookmark();
    data->DisableControls();
    try {
        // Only rows not yet selected are toggled, so rows already selected stay selected.
        for (data->First(); !data->Eof(); data->Next())
            if (!gdHead->RowSelected(data->GetBookmark()))
                gdHead->ToggleCurrentRowSelected();
        data->GotoBookmark(here);
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, AnsiString("SelectAll: ") + e.what());
    }
    // These run after the try whether or not the walk failed, so controls and events always come
    // back.
    data->EnableControls();
    RestoreDataSourceEvents(module->dsMain, saved);
    gdHead->Invalidate();
}

void TfrmSingle::miUnSelectAllClick(rt::TObject*) {
    // Clears every selection mark and repaints.
    gdHead->UnselectAll();
    gdHead->Invalidate();
}

void TfrmSingle::colourEntryControls() {
    TdmSingle* module = SingleModule();
    if (!module)
        return;
    AnsiString required;
    const AnsiString entries = RequiredFields;
    std::size_t start = 0;
    // RequiredFields holds entries of the form "dataset:fields" separated by ';', and only cdsMain
    // entries count. For example, "cdsMain:A,B;cdsDetail:C; cdsMain :D" gives "A,B,D". Using <=
    // lets the last entry be read; when find returns npos, min clamps end to size and start passes
    // it.
    while (start <= entries.size()) {
        const std::size_t end = std::min(entries.find(';', start), entries.size());
        const AnsiString entry = entries.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = entry.find(':');
        if (colon != AnsiString::npos && rt::SameText(rt::Trim(entry.substr(0, colon)), "cdsMain"))
            required += (required.empty() ? "" : ",") + entry.substr(colon + 1);
    }
    // Bound combos, radio groups and check boxes take only the key colour.
    ColorControlsByFields(this, required, ",", RequiredEntryColor);
    // This pass runs after the required pass, so a field in both lists is coloured with
    // KeyFieldColor last.
    ColorControlsByFields(this, module->KeyFields, ",", KeyFieldColor);
    FitGridColumns(gdHead);
}

// ---- Calculator ----

AnsiString CalculatorFieldValue(const rt::TField& field, std::string_view value) {
    // A field whose Text differs from its DisplayText and ends in '%' takes the calculator result
    // as a fraction. For example, "0.15" becomes "15". Any other field gets the result unchanged.
    const AnsiString text = field.Text();
    if (text != field.DisplayText() && !text.empty() && text.back() == '%')
        return rt::FloatToStr(rt::StrToFloat(rt::Trim(value)) * 100);
    return AnsiString(value);
}

namespace {

// A null field, a field without a dataset, or a dataset outside edit or insert gives false.
bool writable(const rt::TField* field) {
    const rt::TDataSet* data = field ? field->DataSet() : nullptr;
    return data && field->CanModify() &&
           (data->State() == rt::dsEdit || data->State() == rt::dsInsert);
}

} // namespace

void TfrmSingle::btnCalcClick(rt::TObject*) {
    Calculate(ActiveControl());
}

void TfrmSingle::Calculate(rt::TWinControl* control) {
    // The calculator is a help: whatever fails leaves the record as it is.
    try {
        // TDBEdit is tested before TCustomEdit so a bound edit works through its field.
        if (auto* edit = dynamic_cast<rt::TDBEdit*>(control)) {
            rt::TField* field = edit->Field();
            // A bound edit passes its field's Text, not the edit's own text, to the calculator.
            const AnsiString result = Brokers()->GetCalcValue(field ? field->Text() : edit->Text());
            if (result.empty() || !edit->Enabled() || edit->ReadOnly())
                return;
            // An unbound edit takes the result directly. A bound one changes its field only when
            // the field can be written.
            if (!field)
                edit->SetText(result);
            else if (writable(field))
                field->SetText(CalculatorFieldValue(*field, result));
            return;
        }
        if (auto* edit = dynamic_cast<rt::TCustomEdit*>(control)) {
            const AnsiString result = Brokers()->GetCalcValue(edit->Text());
            if (!result.empty() && edit->Enabled())
                edit->SetText(result);
            return;
        }
        if (auto* grid = dynamic_cast<rt::TDBGrid*>(control)) {
            rt::TField* field = grid->SelectedField();
            const AnsiString result = Brokers()->GetCalcValue(field ? field->Text() : "");
            if (!result.empty() && writable(field))
                field->SetText(CalculatorFieldValue(*field, result));
            return;
        }
        // For any other control the calculator is still opened, with an empty value, and its
        // result is ignored.
        Brokers()->GetCalcValue("");
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, AnsiString("Calculator: ") + e.what());
    }
}

} // namespace kc
