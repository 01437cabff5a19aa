// The single-table form's colour conditions: the administrator's document read when the window
// is shown, cells of the browse grid and the entry controls coloured from the colour dataset,
// and the colour filter (its window on the tool button and its menu).

#include <memory>

#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "lang/CodeConverter.h"
#include "lib/AlertLog.h"
#include "query/ColorManage.h"
#include "query/ColorSwatch.h"
#include "query/QBEForm.h"
#include "query/ZvColorQBE.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/Menus.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The colour document of the program, "" when there is none.
AnsiString ColorDocument(TBrokers& brokers) {
    const AnsiString sql =
        "SELECT NH003 FROM $$ADMNH WHERE NH001 = " + rt::QuotedStr(rt::UpperCase(brokers.ProgID));
    const Variant answer = brokers.CallCounter(
        "SimpleSQL",
        rt::VarArrayOf({Variant(sql), Variant("NH003"), Variant(brokers.CompanyDB), Variant("N")}));
    for (const std::vector<Variant>& row : rt::VarTableRows(answer, 1))
        return rt::VarToStr(row[0]);
    return {};
}

} // namespace

// Each call rebuilds the colour state from scratch: the menu is emptied and the old components are
// dropped, so nothing from an earlier load survives. This holds even when colour management is now
// off.
void TfrmSingle::loadColorManage() {
    pmColorCondition->Items()->Clear();
    // Shown again: the controls' own look is what the new components keep.
    if (ColorComponents)
        ColorComponents->RestoreInitialLook();
    // From here ColorComponents is empty. If the constructor below throws, it stays empty and the
    // menu, images and filter window are built without conditions.
    ColorComponents.reset();
    TdmSingle* module = SingleModule();
    if (IsColorManage && module) {
        try {
            // The key fields go in with the document so the components can match rows of the
            // colour dataset to records by their keys.
            ColorComponents = std::make_unique<TColorComponents>(
                this, "head", ColorDocument(*Brokers()), module->KeyFields);
            // The controls' look is recorded before any colour is painted. This is what
            // RestoreInitialLook later returns them to.
            ColorComponents->SaveInitialLook();
        } catch (const EColorManageError& e) {
            // The window works on without colours.
            WriteAlert(Brokers()->ProgID, AnsiString("Colour document: ") + e.what());
            // A colour-document error is both logged and shown to the user. Any other exception is
            // only recorded through WriteCaught.
            rt::MessageDlg(e.Message(), rt::mtError, {rt::mbOK});
        } catch (const std::exception& e) {
            WriteCaught("SingleColorManage-load", "colour document", e);
        }
    }
    // The grid's component is looked up by the grid's name with an empty second argument. It is
    // null when there are no components.
    TColorComponent* grid = ColorComponents ? ColorComponents->Find(gdHead->Name(), "") : nullptr;
    if (!imgColorCondition) {
        // The image list is made once and kept across loads, with the form passed as its owner. It
        // is released from the unique_ptr at once, so the unique_ptr never deletes it.
        imgColorCondition = std::make_unique<rt::TImageList>(this).release();
        imgColorCondition->SetName("imgColorCondition");
        pmColorCondition->SetImages(imgColorCondition);
    }
    // Clearing on every load lets image indexes follow the new items' order. For example, three
    // conditions get images 0, 1 and 2.
    imgColorCondition->Clear();
    if (grid) {
        // Each condition gets one item named mnuColor0, mnuColor1, and so on. Its tag is the
        // condition's index, which mnuColorClick uses to select that condition.
        for (std::size_t i = 0; i < grid->Conditions.size(); ++i) {
            auto* item = std::make_unique<rt::TMenuItem>(this).release();
            item->SetName("mnuColor" + std::to_string(i));
            item->SetCaption(rt::VarToStr(FromDBText(Variant(grid->Conditions[i].Msg))));
            item->SetTag(static_cast<int>(i));
            item->SetImageIndex(imgColorCondition->Add(ColorConditionSwatch(grid->Conditions[i])));
            item->OnClick = rt::TNotifyEvent::bind<&TfrmSingle::mnuColorClick>(this);
            pmColorCondition->Items()->Add(item);
        }
        // The filter window is built only once, with the conditions of the first load that found a
        // grid. Later loads keep it.
        if (!ColorQBEForm) {
            ColorQBEForm =
                std::make_unique<TColorQBEForm>(this, grid->Conditions, IsColorManage, Brokers())
                    .release();
            // Made after the window was translated: its own package now, not when first shown.
            TranslateForm(ColorQBEForm, true);
        }
    }
    if (btnColorQuery) {
        // The button shows only when colour management is on, the query button is visible and a
        // filter window exists. The tool bar lays out again so no gap is left.
        btnColorQuery->SetVisible(IsColorManage && btnQuery->Visible() && ColorQBEForm);
        ToolBar1->LayoutButtons();
    }
    // Runs whether or not colours loaded, so the current record is coloured from the fresh state.
    if (module)
        module->RefreshRowColour();
}

void TfrmSingle::installColourHooks(TSingleFormHooks& hooks) {
    // Before colours are evaluated, the controls go back to their saved look. Otherwise a colour
    // from an earlier record would stay on a control that no condition now matches.
    hooks.EvaluateColours = [this] {
        if (ColorComponents)
            ColorComponents->RestoreInitialLook();
    };
    // Controls are painted from the given colour row only while colour management is on and
    // components exist.
    hooks.ApplyRowColour = [this](rt::TDataSet* colourRow) {
        if (ColorComponents && IsColorManage)
            ColorComponents->ColorControls(colourRow);
    };
}

void TfrmSingle::colourCell(rt::TField* field, rt::TFont* font, rt::TColor& brush) {
    TdmSingle* module = SingleModule();
    // Cells are coloured only in browse mode (FormMode 0), with an open colour dataset and known
    // key fields. Otherwise the brush and font stay as the caller set them.
    if (!IsColorManage || !ColorComponents || !module || FormMode != 0 ||
        !module->cdsMainColor->Active() || module->KeyFields.empty())
        return;
    // KeyFields is comma-separated, while FieldValues is given a semicolon list. For example,
    // "NO,LINE" becomes "NO;LINE".
    const AnsiString keys = rt::StringReplace(module->KeyFields, ",", ";", rt::rfReplaceAll);
    ColorComponents->ColorCell(gdHead, field, brush, font, module->cdsMainColor,
                               module->cdsMain->FieldValues(keys));
}

AnsiString TfrmSingle::colourRowHint(int row) {
    TdmSingle* module = SingleModule();
    if (!IsColorManage || !ColorComponents || !module || row < 0 ||
        !module->cdsMainColor->Active() || module->KeyFields.empty())
        return {};
    const AnsiString keys = rt::StringReplace(module->KeyFields, ",", ";", rt::rfReplaceAll);
    // The grid shows the dataset from its first record: row r is record r + 1, read in a visit
    // so the current record and the bound controls stay.
    Variant keyValues;
    // The current row's keys are read in place. A row at or past RowCount leaves keyValues
    // unassigned before it goes to RowMessage.
    if (row == gdHead->CurrentRow())
        keyValues = module->cdsMain->FieldValues(keys);
    else if (row < gdHead->RowCount())
        module->cdsMain->VisitRecord(row + 1,
                                     [&] { keyValues = module->cdsMain->FieldValues(keys); });
    const AnsiString msg = ColorComponents->RowMessage(gdHead, module->cdsMainColor, keyValues);
    // An empty message is returned as it is. Only a non-empty one is converted from database text.
    return msg.empty() ? msg : rt::VarToStr(FromDBText(Variant(msg)));
}

void TfrmSingle::ColorFilter() {
    TdmSingle* module = SingleModule();
    TColorComponent* grid = ColorComponents ? ColorComponents->Find(gdHead->Name(), "") : nullptr;
    if (!module || !grid)
        return;
    // The condition the colours narrow: the last query's, not the last colour filter's.
    if (LastWhere != m_colorWhere)
        m_colorBaseWhere = LastWhere;
    // The condition in force before this filter, reopened if the filter fails.
    const AnsiString previous = LastWhere;
    // The selected conditions are combined with the base condition, not with the previous colour
    // filter. So choosing a second colour replaces the first rather than narrowing it.
    const AnsiString where =
        ColorFilterWhere(grid->Conditions, m_colorBaseWhere, AnsiString(Brokers()->CompanyDB));
    AnsiString failure;
    try {
        // A top-row limit from the query window is sent to the server only for SqlType 0 with an
        // automation AppServer.
        if (SqlType == 0 && IsAutomationObject(module->AppServer) && queryWindow())
            module->AppServer.Call("SetTopRow", QBEForm->GetTopRows());
        OpenMain(module->cdsMain, FilterWhere(where), LastOrder);
        // OpenMain can report a failure through LastQueryFailure as well as by throwing, so both
        // are gathered into failure.
        failure = LastQueryFailure;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty()) {
        // Recording the condition this filter produced lets the next call tell whether a new query
        // has since changed LastWhere.
        m_colorWhere = LastWhere;
        gdHead->Invalidate();
        return;
    }
    WriteAlert(Brokers()->ProgID, "Colour filter: " + failure);
    Brokers()->ShowMessageCode("E", "000032", 2, false, 936, {"颜色筛选出错！！"_cp936});
    // On failure the dataset is reopened with the condition it had before.
    OpenMain(module->cdsMain, previous, LastOrder);
}

void TfrmSingle::mnuColorClick(rt::TObject* Sender) {
    auto* item = dynamic_cast<rt::TMenuItem*>(Sender);
    TColorComponent* grid = ColorComponents ? ColorComponents->Find(gdHead->Name(), "") : nullptr;
    if (!item || !grid)
        return;
    // Exactly one condition ends up selected: the one matching the clicked item's tag. For
    // example, tag 1 among three conditions gives false, true, false.
    for (std::size_t i = 0; i < grid->Conditions.size(); ++i)
        grid->Conditions[i].Selected = static_cast<int>(i) == item->Tag();
    ColorFilter();
}

void TfrmSingle::btnColorQueryClick(rt::TObject*) {
    TColorComponent* grid = ColorComponents ? ColorComponents->Find(gdHead->Name(), "") : nullptr;
    if (!grid || !ColorQBEForm)
        return;
    if (!ColorQBEForm->Execute(IsColorManage, grid->Conditions))
        return;
    // When the user turns colour management off in the window, the colours are undone, the flag is
    // cleared and the button is hidden. The filter still runs afterwards.
    if (!ColorQBEForm->ColorManage()) {
        ColorComponents->RestoreInitialLook();
        IsColorManage = false;
        if (btnColorQuery)
            btnColorQuery->SetVisible(false);
        ToolBar1->LayoutButtons();
    }
    ColorFilter();
}

} // namespace kc
