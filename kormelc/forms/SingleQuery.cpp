// The single-table form's queries: the query window (F6), the menu of saved conditions on
// btnQuery, and how the form tells the query window about its entry controls.

#include <memory>
#include <utility>

#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "lang/CodeConverter.h"
#include "lib/AlertLog.h"
#include "query/QBEForm.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Menus.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The form's entry controls as the query window sees them.
class TSingleQueryFields : public IQueryFieldSource {
public:
    // Keeps a reference to the form and a pointer to its data module. The form must outlive this
    // object, and a null module makes every field read as plain entry.
    TSingleQueryFields(const rt::TComponent& form, const TdmRadical* module)
        : m_form(form), m_module(module) {}

    // Finds the first combo box on the form that is bound to this very field object (the pointers
    // are compared, not the names) and joins its items with newlines, with no trailing one. For
    // example, items "A" and "B" give "A\nB". No matching combo and a combo with no items both
    // give an empty string.
    AnsiString PickList(const rt::TField& field) const override {
        for (int i = 0; i < m_form.ComponentCount(); ++i) {
            const auto* combo = dynamic_cast<const rt::TDBComboBox*>(m_form.Components(i));
            if (!combo || combo->Field() != &field)
                continue;
            AnsiString lines;
            for (int n = 0; n < combo->Items()->Count(); ++n)
                lines += (n ? "\n" : "") + combo->Items()->Strings(n);
            return lines;
        }
        return {};
    }

    // True as soon as any check box on the form is bound to the same field object.
    bool IsCheckBox(const rt::TField& field) const override {
        for (int i = 0; i < m_form.ComponentCount(); ++i)
            if (const auto* box = dynamic_cast<const rt::TDBCheckBox*>(m_form.Components(i));
                box && box->Field() == &field)
                return true;
        return false;
    }

    // Tells the entry kind from which of the module's set-text handlers the field carries. Each
    // handler is bound to this same module instance so that the comparison can match. The date
    // handler is tested first, and a field with any other handler, or none, is plain.
    FieldEntryKind EntryKind(const rt::TField& field) const override {
        if (!m_module)
            return FieldEntryKind::Plain;
        // The event binding takes a non-const object, while the module is only read here.
        auto* module = const_cast<TdmRadical*>(m_module);
        if (field.OnSetText == rt::TFieldSetTextEvent::bind<&TdmRadical::DateFieldSetText>(module))
            return FieldEntryKind::Date;
        if (field.OnSetText == rt::TFieldSetTextEvent::bind<&TdmRadical::YMFieldSetText>(module))
            return FieldEntryKind::YearMonth;
        if (field.OnSetText == rt::TFieldSetTextEvent::bind<&TdmRadical::YearFieldSetText>(module))
            return FieldEntryKind::Year;
        return FieldEntryKind::Plain;
    }

private:
    const rt::TComponent& m_form;
    const TdmRadical* m_module;
};

} // namespace

// Builds nothing unless the module exists and its main list is open, so the query window can stay
// null after this call.
void TfrmSingle::setupQueryWindow() {
    TdmSingle* module = SingleModule();
    if (!module || !module->cdsMain->Active())
        return;
    setupQueryWindowOn(*module);
}

// The due flag is read and cleared only while no window exists. It is cleared even when no module
// is found, so a later call does not retry. The result may still be null.
TQBEForm* TfrmSingle::queryWindow() {
    // Due from a showing that found cdsMain open: set up as that showing would have, even if
    // the list has been closed since (its fields stay).
    if (!QBEForm && std::exchange(m_queryWindowDue, false))
        if (TdmSingle* module = SingleModule())
            setupQueryWindowOn(*module);
    return QBEForm;
}

// Creates the window and its links only on the first call. Every call, the first included, runs
// Setup again against the module's current list.
void TfrmSingle::setupQueryWindowOn(TdmSingle& module) {
    if (!QBEForm) {
        m_queryFields = std::make_unique<TSingleQueryFields>(*this, &module);
        QBEForm = std::make_unique<TQBEForm>(this).release();
        QBEForm->SetName("QBEForm");
        // The window reads the form's controls through m_queryFields, which the form holds, so
        // that object must live as long as the window uses it.
        QBEForm->Links.fields = m_queryFields.get();
        QBEForm->Links.module = &module;
        QBEForm->Links.brokers = Brokers();
        QBEForm->Links.sqlType = SqlType;
        QBEForm->Links.conditionsChanged = [this] { BuildConditionMenu(); };
        // Renames every menu item whose caption equals the old name, not only the first.
        QBEForm->Links.conditionRenamed = [this](std::string_view oldName,
                                                 std::string_view newName) {
            for (int i = 0; i < mnCondition->Items()->Count(); ++i) {
                rt::TMenuItem* item = mnCondition->Items()->Items(i);
                if (item->Caption() == oldName)
                    item->SetCaption(newName);
            }
        };
    }
    // Only standard exceptions are logged and swallowed here; any other exception still propagates
    // to the caller.
    try {
        QBEForm->Setup(module.cdsMain, module.MainTable, SqlType != 0, "", module.KeyFields);
    } catch (const std::exception& e) {
        // The saved-condition list could not be read; the window works without it.
        WriteCaught("SingleCF-QBESetup", "Setup of the query window", e);
    }
}

void TfrmSingle::showBrowsePage() {
    pgHead->SetActivePage(tbsBrowse);
    // Focus moves only when the grid can take it.
    if (gdHead->CanFocus())
        gdHead->SetFocus();
}

// Returns true only when the list opened without error. A failure comes either from
// LastQueryFailure after OpenMain or from an exception, and either one is shown in a converted
// error dialog followed by the broker's message code. QBEForm must already exist, because it
// supplies the top-row count.
bool TfrmSingle::runQuery(std::string_view where, std::string_view order) {
    TdmSingle* module = SingleModule();
    if (!module)
        return false;
    AnsiString failure;
    try {
        // The wait cursor lives only inside the try block, so it is gone before any error dialog
        // appears.
        const TWaitCursor wait;
        if (SqlType == 0 && IsAutomationObject(module->AppServer))
            module->AppServer.Call("SetTopRow", QBEForm->GetTopRows());
        OpenMain(module->cdsMain, FilterWhere(where), order);
        failure = LastQueryFailure;
        // The form leaves its current mode only when the query succeeded.
        if (failure.empty())
            SetMode(0);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty())
        return true;
    ZvConverter->ConvertedMessageDlg(rt::VarToStr(ToUIText(Variant(failure))), rt::mtError,
                                     {rt::mbOK});
    Brokers()->ShowMessageCode("W", "000001", 2, false, 936, {""});
    return false;
}

// Returns false only when no query window could be had. A cancelled window or a failed query still
// returns true, and the browse page is shown in either case.
bool TfrmSingle::DoQuery() {
    // The window keeps what the user set between showings; it is set up once.
    if (!queryWindow())
        setupQueryWindow();
    if (!QBEForm)
        return false;
    const AnsiString limit = rt::Trim(Brokers()->GetSysValue("SYS151"));
    // The limit is accepted only as one to nine digits, so std::stoi cannot overflow an int. For
    // example, "500" sets 500 rows, while "", "-5" or "1e3" leave the window's previous limit
    // unchanged.
    if (!limit.empty() && limit.size() <= 9 &&
        limit.find_first_not_of("0123456789") == AnsiString::npos)
        QBEForm->SetTopRows(std::stoi(limit));
    AnsiString where;
    AnsiString order;
    if (QBEForm->Execute(where, order))
        runQuery(where, order);
    showBrowsePage();
    return true;
}

// Runs only against an automation app server. The menu is cleared before loading, so a failed load
// leaves an empty menu and a plain button.
void TfrmSingle::BuildConditionMenu() {
    TdmSingle* module = SingleModule();
    if (!module || !IsAutomationObject(module->AppServer))
        return;
    mnCondition->Items()->Clear();
    rt::TClientDataSet* saved = module->cdsSaveCondition;
    try {
        module->AppServer.Call(
            "LoadTable", rt::VarArrayOf({Variant(Brokers()->UserID), Variant(Brokers()->ProgID)}));
        saved->Close();
        saved->Open();
    } catch (const std::exception& e) {
        WriteCaught("SingleCF-ConditionMenu", "LoadTable", e);
    }
    int index = 0;
    if (saved->Active()) {
        // index counts the saved rows and names the items mnu0, mnu1 and so on. After the loop it
        // tells whether any condition exists.
        for (saved->First(); !saved->Eof(); saved->Next(), ++index) {
            auto* item = std::make_unique<rt::TMenuItem>(this).release();
            item->SetName("mnu" + std::to_string(index));
            item->SetCaption(
                rt::VarToStr(FromDBText(Variant(saved->FieldByName("NCONDITION")->AsString()))));
            item->OnClick = rt::TNotifyEvent::bind<&TfrmSingle::mnConditionClick>(this);
            mnCondition->Items()->Add(item);
        }
    }
    // btnQuery drops down the menu only when at least one saved condition was loaded; otherwise it
    // is a plain button with no menu.
    btnQuery->SetStyle(index > 0 ? rt::tbsDropDown : rt::tbsButton);
    btnQuery->SetDropdownMenu(index > 0 ? mnCondition : nullptr);
    ToolBar1->LayoutButtons();
}

void TfrmSingle::mnConditionClick(rt::TObject* Sender) {
    TdmSingle* module = SingleModule();
    auto* item = dynamic_cast<rt::TMenuItem*>(Sender);
    // When no query window can be had, the method returns before the browse page is shown.
    if (!module || !item || !queryWindow())
        return;
    const AnsiString name = rt::VarToStr(FromUIText(Variant(item->Caption())));
    rt::TClientDataSet* saved = module->cdsSaveCondition;
    bool found = false;
    if (saved->Active()) {
        saved->First();
        // The search stops at the first row whose name matches, so with duplicate names the first
        // saved row is used. found stays false when the list is closed or nothing matches, and
        // then only the browse page is shown.
        while (!saved->Eof() && !(found = saved->FieldByName("NCONDITION")->AsString() == name))
            saved->Next();
    }
    if (found) {
        const int page = saved->FieldByName("ActivePage")->AsInteger();
        const AnsiString text = saved->FieldByName("VCONDITION")->AsString();
        // When the saved page and text cannot be restored, nothing is run. The reason goes both to
        // the alert log and to an error dialog.
        if (QBEForm->ApplySavedCondition(page, text)) {
            AnsiString where;
            AnsiString order;
            QBEForm->RunCondition(where, order);
            runQuery(where, order);
        } else {
            WriteAlert(Brokers()->ProgID,
                       "Saved condition " + name + ": " + QBEForm->LastRestoreError());
            ZvConverter->ConvertedMessageDlg(
                rt::VarToStr(ToUIText(Variant(QBEForm->Message(QBEMessage::OpenFailed) + " " +
                                              QBEForm->LastRestoreError()))),
                rt::mtError, {rt::mbOK});
            Brokers()->ShowMessageCode("W", "000001", 2, false, 936, {""});
        }
    }
    showBrowsePage();
}

} // namespace kc
