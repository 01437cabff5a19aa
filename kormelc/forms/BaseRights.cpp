// The maintenance form's mode machine and what it enables: the state text, the action table,
// the per-component overrides (EX_POWER) and the rights of the record's owner.

#include "data/Brokers.h"
#include "forms/BaseCF.h"
#include "lang/CodeConverter.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Menus.h"

namespace kc {

using rt::AnsiString;

// ExPower is a ';'-separated list of "Name=Y" items. Each component found by name that has a
// published Enabled property is enabled only when the trimmed value is exactly "Y", and disabled
// otherwise. Example: "btnAdd=Y; btnDelete=N" enables btnAdd and disables btnDelete. Items without
// '=' and unknown names are ignored. RefreshActionStates calls this last, so these overrides win
// over the rights.
void ApplyExPower(rt::TComponent& form, std::string_view exPower) {
    std::size_t start = 0;
    while (start <= exPower.size()) {
        const std::size_t end = std::min(exPower.find(';', start), exPower.size());
        const std::string_view item = exPower.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = item.find('=');
        if (item.empty() || equals == std::string_view::npos)
            continue;
        rt::TComponent* target = form.FindComponent(rt::Trim(item.substr(0, equals)));
        if (target && rt::IsPublishedProp(target, "Enabled"))
            rt::SetOrdProp(target, "Enabled", rt::Trim(item.substr(equals + 1)) == "Y" ? 1 : 0);
    }
}

// Either the item or the button may be null; a null one is left alone.
void TfrmBase::enableAction(rt::TMenuItem* item, rt::TToolButton* button, bool enabled) {
    if (item)
        item->SetEnabled(enabled);
    if (button)
        button->SetEnabled(enabled);
}

// Mode 0 shows browse and 1 shows edit; any other value shows insert.
void TfrmBase::SetMode(int mode) {
    FormMode = mode;
    ShowState(mode == 0 ? StateBrowse : mode == 1 ? StateEdit : StateInsert);
}

// Code pages other than 950 and 936 get English text. For those two code pages, the cp936 text is
// passed through ToUIText only when Converted is set. The text goes to status panel 0, and the
// action states are then refreshed.
void TfrmBase::ShowState(int state) {
    const AnsiString codePage = ZvConverter->UICodePage();
    AnsiString text;
    if (codePage != "950" && codePage != "936") {
        text = state == StateEdit ? "Edit" : state == StateInsert ? "Insert" : "Browse";
    } else {
        text = state == StateEdit     ? "更改"_cp936
               : state == StateInsert ? "新增"_cp936
                                      : "浏览"_cp936;
        if (Converted)
            text = rt::VarToStr(ZvConverter->ToUIText(rt::Variant(text)));
    }
    Status->Panels()->Items(0)->SetText(text);
    RefreshActionStates();
}

void TfrmBase::RefreshActionStates() {
    rt::TClientDataSet* data = MainDataSet();
    // Browse holds when there is no main dataset, or it is in neither edit nor insert state.
    // hasData further needs an active dataset that is not both at Bof and at Eof, that is, not
    // empty.
    const bool browse = !data || (data->State() != rt::dsEdit && data->State() != rt::dsInsert);
    const bool hasData = browse && data && data->Active() && !(data->Bof() && data->Eof());
    const TActionRights& r = ActionRights;
    // Each action needs both its ActionRights flag and hasRight. Navigation needs only hasData,
    // and exit only browse. Print has a button but no menu item.
    enableAction(miAdd, btnAdd, browse && r.Add && hasRight(RIGHT_ADD));
    enableAction(miQuery, btnQuery, browse && r.Query && hasRight(RIGHT_QUERY));
    enableAction(miEdit, btnEdit, hasData && r.Edit && hasRight(RIGHT_EDIT));
    enableAction(miDelete, btnDelete, hasData && r.Delete && hasRight(RIGHT_DELETE));
    btnPrint->SetEnabled(hasData && r.Print && hasRight(RIGHT_PRINT));
    enableAction(miFirst, btnFirst, hasData);
    enableAction(miPrior, btnPrior, hasData);
    enableAction(miNext, btnNext, hasData);
    enableAction(miLast, btnLast, hasData);
    miExit->SetEnabled(browse);
    // No form of this program lists document-reference fields.
    miViewItem->SetVisible(false);
    miViewItem->SetEnabled(false);
    m_lastSaveFailed = false;
    ApplyExPower(*this, ExPower);
}

// Query, Add, Print and the other plain powers are always copied into ActionRights. Edit, Delete,
// R40, R41 and R45 are taken from the plain powers only when owner-record rights are off. When
// they are on, the values RecordChanged set from the record's owner are kept.
void TfrmBase::RightsChanged() {
    TActionRights& r = ActionRights;
    r.Query = HasPower(power::Query);
    r.Add = HasPower(power::Add);
    r.Print = HasPower(power::Print);
    r.R32 = HasPower(32);
    r.R33 = HasPower(33);
    r.R34 = HasPower(34);
    r.R35 = HasPower(35);
    r.R43 = HasPower(43);
    r.R44 = HasPower(44);
    if (!HasPower(power::OwnerRecordRights)) {
        r.Edit = HasPower(power::Edit);
        r.Delete = HasPower(power::Delete);
        r.R40 = HasPower(40);
        r.R41 = HasPower(41);
        r.R45 = HasPower(45);
    }
    RefreshActionStates();
}

namespace {

// Returns the trimmed text of the named field. It is empty when the dataset is null, inactive or
// has no such field.
AnsiString fieldText(rt::TDataSet* dataSet, std::string_view name) {
    if (!dataSet || !dataSet->Active())
        return {};
    const rt::TField* field = dataSet->FindField(name);
    return field ? rt::Trim(field->AsString()) : AnsiString();
}

// True when group, in single or double quotes, occurs in the group list.
bool inGroupList(std::string_view groupList, const AnsiString& group) {
    // A substring test: for GroupList "'G1','G2'", group G2 matches, while an empty group never
    // matches.
    if (group.empty())
        return false;
    return groupList.find("'" + group + "'") != std::string_view::npos ||
           groupList.find("\"" + group + "\"") != std::string_view::npos;
}

} // namespace

void TfrmBase::RecordChanged(rt::TDataSet* dataSet) {
    // The row of ownerRights is chosen as follows. Row 0 is used when CREATOR is empty or equals
    // the user ID (compared with SameText). Row 1 is used when the record's USR_GROUP appears
    // quoted in GroupList, and row 2 otherwise. Example: creator U2, current user U1, USR_GROUP G1
    // and GroupList "'G1'" give row 1, so Edit comes from power 47.
    if (HasPower(power::OwnerRecordRights)) {
        // Edit, delete, 40, 41, print and 45 for the user's own records, the records of
        // another user of the user's groups, and the records of other groups.
        static constexpr int ownerRights[3][6] = {
            {38, 39, 40, 41, 42, 45}, {47, 48, 49, 50, 51, 52}, {54, 55, 56, 57, 58, 59}};
        const AnsiString creator = fieldText(dataSet, "CREATOR");
        int owner = 0;
        if (!creator.empty() && !rt::SameText(creator, Brokers()->UserID))
            owner = inGroupList(GroupList, fieldText(dataSet, "USR_GROUP")) ? 1 : 2;
        const int* rights = ownerRights[owner];
        TActionRights& r = ActionRights;
        r.Edit = HasPower(rights[0]);
        r.Delete = HasPower(rights[1]);
        r.R40 = HasPower(rights[2]);
        r.R41 = HasPower(rights[3]);
        r.Print = HasPower(rights[4]);
        r.R45 = HasPower(rights[5]);
    }
    RightsChanged();
    TdmBase* module = BaseModule();
    // Status panel 3 shows "recNo/total" when the dataset is active with RecNo above 0, and
    // otherwise just the total. Example: record 3 of 120 shows "3/120". The total is the module's
    // ServerRecordCount, or 0 when there is no module.
    const int total = module ? module->ServerRecordCount : 0;
    const int recNo = dataSet && dataSet->Active() ? dataSet->RecNo() : 0;
    Status->Panels()->Items(3)->SetText(recNo > 0 ? rt::IntToStr(recNo) + "/" + rt::IntToStr(total)
                                                  : rt::IntToStr(total));
}

} // namespace kc
