// The query window's saved conditions: the list, saving, opening, deleting and renaming them
// through the application server, restoring the window from a condition text, and the list's
// view styles.

#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/RadicalCD.h"
#include "lang/CodeConverter.h"
#include "lib/AlertLog.h"
#include "lib/TypedDates.h"
#include "query/DocuConditionCF.h"
#include "query/QBEForm.h"
#include "rt/CodePage.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// Characters of text in the process's code page (a double-byte character counts once).
int characterCount(std::string_view text) {
    // CharLength is called with a 1-based index, hence i runs from 1 to size. Each step advances
    // at least one byte so the loop always ends. Two single-byte characters and one double-byte
    // character give 3.
    int count = 0;
    for (int i = 1; i <= static_cast<int>(text.size());) {
        i += std::max(1, rt::CharLength(text, i));
        ++count;
    }
    return count;
}

// The method's answer: "" on success, else the server's error text.
AnsiString serverAnswer(const Variant& answer) {
    // An empty or null answer means success.
    return rt::VarIsEmptyOrNull(answer) ? AnsiString() : rt::VarToStr(answer);
}

} // namespace

// ---- Restoring ----

bool TQBEForm::ApplySavedCondition(int page, std::string_view text) {
    // The text arrives in the database's code page and is converted before parsing. A page outside
    // 0..2 is refused with the parser's error, and the window is left as it was.
    m_restoreError.clear();
    const AnsiString incoming = rt::VarToStr(ZvConverter->FromDBText(Variant(AnsiString(text))));
    const SavedConditionRead read = ReadSavedCondition(page, incoming);
    if (page < 0 || page > 2) {
        m_restoreError = read.error;
        return false;
    }
    setPage(page);
    const SavedCondition& saved = read.condition;
    cbTopRow->SetText(saved.topRows);
    if (page == 0) {
        // The flag keeps the loop's cell writes from triggering sg1SetEditText and select-cell
        // checks. fieldChosen is called right after the field cell is set, because it clears the
        // value cell and must run before the operator and value are written.
        m_restoring = true;
        clearRows();
        int row = 1;
        for (const GridRow& cells : saved.rows) {
            // A field the window does not offer stops the restoring there.
            if (!m_catalogue.FindCaption(rt::Trim(cells[0]))) {
                m_restoreError =
                    "The saved condition names the unknown field \"" + rt::Trim(cells[0]) + "\"";
                break;
            }
            if (row >= sg1->RowCount()) {
                sg1->SetRowCount(row + 1);
                prepareRow(row);
            }
            sg1->SetCells(0, row, rt::Trim(cells[0]));
            fieldChosen(row);
            sg1->SetCells(1, row, cells[1]);
            // Any case of "Y" ticks the box; everything else unticks it.
            if (sg1->CellCheck(2, row))
                sg1->SetCells(2, row, rt::SameText(rt::Trim(cells[2]), "Y") ? "1" : "0");
            else
                sg1->SetCells(2, row, rt::Trim(cells[2]).empty() ? AnsiString() : cells[2]);
            sg1->SetCells(3, row, cells[3]);
            ++row;
        }
        m_restoring = false;
    } else {
        ListBox2->Items()->Clear();
        Memo1->SetText(saved.mainText);
        for (const SavedSortItem& item : saved.sortItems) {
            // Only the fields the window offers may order the rows.
            const std::size_t tab = item.item.find('\t');
            const AnsiString expression = rt::Trim(item.item.substr(tab + 1));
            bool offered = false;
            for (const AnsiString& field : m_fieldItems) {
                const std::size_t fieldTab = field.find('\t');
                if (fieldTab != AnsiString::npos &&
                    rt::SameText(rt::Trim(field.substr(fieldTab + 1)), expression))
                    offered = true;
            }
            if (!offered) {
                m_restoreError =
                    "The saved condition sorts by the unknown field \"" + expression + "\"";
                break;
            }
            AddSortItem(item.item, item.descending);
        }
        // The detail page is shown only if nothing failed so far and the check box is visible.
        if (m_restoreError.empty() && saved.detail && chkBody->Visible()) {
            chkBody->SetChecked(true);
            TabSheet3->SetTabVisible(true);
        }
        Memo2->SetText(saved.detailText);
        refreshLogicGroup();
    }
    if (m_restoreError.empty())
        m_restoreError = read.error;
    return m_restoreError.empty();
}

SavedCondition TQBEForm::currentCondition() const {
    // Captures every page, whatever page is active. WriteSavedCondition receives m_page
    // separately.
    SavedCondition condition;
    condition.topRows = cbTopRow->Text();
    condition.rows = GridRows();
    condition.mainText = Memo1->Text();
    for (int i = 0; i < ListBox2->Items()->Count(); ++i) {
        const rt::TListItem* item = ListBox2->Items()->Item(i);
        condition.sortItems.push_back({item->Caption(), item->Checked()});
    }
    condition.detail = chkBody->Checked();
    condition.detailText = Memo2->Text();
    return condition;
}

// ---- Server calls ----

bool TQBEForm::SaveCondition(std::string_view name, bool replace) {
    // Every failure, including a server error text, is logged and turned into false.
    try {
        if (!Links.module || !Links.brokers)
            throw rt::Exception("No application server");
        // Closing the editor commits text still being typed into the grid.
        if (sg1->EditorMode())
            sg1->SetEditorMode(false);
        const AnsiString text = WriteSavedCondition(m_page, currentCondition());
        const AnsiString today = rt::FormatDateTime("yyyymmdd", rt::Date());
        // Positional arguments: name, user, today as yyyymmdd, program, condition text, page and
        // the replace flag. The name and text are in the database's code page.
        const Variant values = rt::VarArrayOf(
            {ZvConverter->ToDBText(Variant(AnsiString(name))), Variant(Links.brokers->UserID),
             Variant(today), Variant(Links.brokers->ProgID), ZvConverter->ToDBText(Variant(text)),
             Variant(m_page), Variant(replace)});
        const AnsiString error =
            serverAnswer(Links.module->AppServer.Call("InsertConTable", values));
        if (!error.empty())
            throw rt::Exception(error);
        return true;
    } catch (const std::exception& e) {
        WriteAlert("ZvQBE-SaveCondition", e.what(), "D");
        return false;
    }
}

void TQBEForm::LoadConditionList() {
    // Without a server automation object the list is left untouched.
    if (!Links.module || !Links.brokers || !IsAutomationObject(Links.module->AppServer))
        return;
    const TWaitCursor wait;
    const rt::TViewStyle style = lstCondition->ViewStyle();
    lstCondition->Items()->BeginUpdate();
    // The guard ends the update and restores the view style even when the server call or the
    // dataset throws. The list style is used only while filling.
    struct EndUpdate {
        rt::TListView* view;
        rt::TViewStyle style;
        ~EndUpdate() {
            view->Items()->EndUpdate();
            view->SetViewStyle(style);
        }
    } restore{lstCondition, style};
    lstCondition->SetViewStyle(rt::vsList);
    lstCondition->Items()->Clear();
    // The server call comes first; closing and reopening cdsSaveCondition then refetches its rows.
    Links.module->AppServer.Call("LoadTable", rt::VarArrayOf({Variant(Links.brokers->UserID),
                                                              Variant(Links.brokers->ProgID)}));
    rt::TClientDataSet* saved = Links.module->cdsSaveCondition;
    saved->Close();
    saved->Open();
    const int dateStyle = Links.module->DateFormatType;
    const AnsiString separator = Links.module->DateSeparator;
    for (saved->First(); !saved->Eof(); saved->Next()) {
        rt::TListItem* item = lstCondition->Items()->Add();
        AnsiString caption = saved->FieldByName("NCONDITION")->AsString();
        // Captions are converted to the interface's code page only when m_translated is set.
        if (m_translated)
            caption = rt::VarToStr(ZvConverter->FromDBText(Variant(caption)));
        item->SetCaption(caption);
        item->SetImageIndex(0);
        const AnsiString date = saved->FieldByName("CREATE_DATE")->AsString();
        // A valid compact date is shown in the user's date style; anything else is shown as
        // stored.
        item->SubItems()->Add(IsValidCompactDate(date)
                                  ? DateToTypedStr(dateStyle, separator, CompactStrToDate(date))
                                  : date);
    }
}

AnsiString TQBEForm::conditionNameAt(const rt::TListItem* item) const {
    // Turns the caption back into the database's code page so it matches NCONDITION. A null item
    // gives "".
    return item ? rt::VarToStr(ZvConverter->ToDBText(Variant(item->Caption()))) : AnsiString();
}

namespace {

// Moves saved to the record named name; false when there is none.
bool locateCondition(rt::TClientDataSet* saved, std::string_view name) {
    // Scans from the first record. It stops on a match; otherwise the cursor is left at Eof.
    if (!saved || !saved->Active())
        return false;
    for (saved->First(); !saved->Eof(); saved->Next())
        if (saved->FieldByName("NCONDITION")->AsString() == name)
            return true;
    return false;
}

} // namespace

// ---- Handlers ----

void TQBEForm::btnInsertClick(rt::TObject*) {
    if (sg1->EditorMode())
        sg1->SetEditorMode(false);
    // On the grid page, a value the grid would refuse stops the save before any name is asked for.
    if (m_page == 0 && !validateValueCell(sg1->Row()))
        return;
    const std::vector<AnsiString> answer = AskConditionName(this, Links.brokers);
    // answer[0] is the name and answer[1] is "1" when an existing condition may be replaced.
    if (answer.size() < 2 || answer[0].empty())
        return;
    if (!SaveCondition(answer[0], answer[1] == "1")) {
        showMessage(QBEMessage::SaveFailed);
        return;
    }
    // Reloading shows the new or replaced entry; listeners are then told the set changed.
    LoadConditionList();
    if (Links.conditionsChanged)
        Links.conditionsChanged();
}

void TQBEForm::btnOpenClick(rt::TObject*) {
    rt::TListItem* item = lstCondition->Selected();
    if (!item || !Links.module)
        return;
    rt::TClientDataSet* saved = Links.module->cdsSaveCondition;
    if (!locateCondition(saved, conditionNameAt(item)))
        return;
    const int page = saved->FieldByName("ActivePage")->AsInteger();
    const AnsiString text = saved->FieldByName("VCONDITION")->AsString();
    if (!ApplySavedCondition(page, text)) {
        WriteAlert("ZvQBE-Open", m_restoreError, "D");
        showMessage(QBEMessage::OpenFailed);
    }
}

void TQBEForm::btnDeleteClick(rt::TObject*) {
    rt::TListItem* item = lstCondition->Selected();
    if (!item || !Links.module || !Links.brokers)
        return;
    // Only an explicit Yes deletes.
    if (rt::MessageDlg(Message(QBEMessage::ConfirmDelete) + item->Caption(), rt::mtConfirmation,
                       {rt::mbYes, rt::mbNo}) != rt::mrYes)
        return;
    const AnsiString error = serverAnswer(Links.module->AppServer.Call(
        "DeleteConTable",
        rt::VarArrayOf({Variant(conditionNameAt(item)), Variant(Links.brokers->UserID),
                        Variant(Links.brokers->ProgID)})));
    // A server error is raised after the delete was confirmed, and the list is not reloaded.
    if (!error.empty())
        throw rt::Exception(error);
    LoadConditionList();
    if (Links.conditionsChanged)
        Links.conditionsChanged();
}

void TQBEForm::lstConditionEdited(rt::TObject*, rt::TListItem* Item, AnsiString& S) {
    // S carries the new caption, and assigning S back to oldCaption undoes the edit. The checks
    // run in order: blank, too long, unchanged, then taken by another item (exact case), then the
    // server.
    if (!Item || !Links.module || !Links.brokers)
        return;
    const AnsiString oldCaption = Item->Caption();
    auto refuse = [&](QBEMessage message) {
        showMessage(message);
        S = oldCaption;
    };
    if (rt::Trim(S).empty())
        return refuse(QBEMessage::BlankName);
    // The length is counted in characters, not bytes.
    if (characterCount(S) > MaxConditionNameChars)
        return refuse(QBEMessage::LongName);
    if (S == oldCaption)
        return;
    for (int i = 0; i < lstCondition->Items()->Count(); ++i) {
        const rt::TListItem* other = lstCondition->Items()->Item(i);
        if (other != Item && other->Caption() == S)
            return refuse(QBEMessage::NameExists);
    }
    const AnsiString oldName = conditionNameAt(Item);
    const AnsiString newName = rt::VarToStr(ZvConverter->ToDBText(Variant(S)));
    const Variant user(Links.brokers->UserID);
    const Variant program(Links.brokers->ProgID);
    // ChangeConName gets the old key array and the new key array.
    const AnsiString error = serverAnswer(Links.module->AppServer.Call(
        "ChangeConName", rt::VarArrayOf({Variant(oldName), user, program}),
        rt::VarArrayOf({Variant(newName), user, program})));
    if (!error.empty()) {
        // The caption is put back before the exception leaves the handler.
        refuse(QBEMessage::RenameFailed);
        throw rt::Exception(error);
    }
    rt::TClientDataSet* saved = Links.module->cdsSaveCondition;
    // The local record is renamed so Open and Delete can locate the new name without reloading.
    // ReadOnly is lifted only for the edit and then restored.
    if (locateCondition(saved, oldName)) {
        // The local copy follows the server; it is never applied back.
        const bool readOnly = saved->ReadOnly();
        saved->SetReadOnly(false);
        saved->Edit();
        saved->FieldByName("NCONDITION")->SetAsString(newName);
        saved->Post();
        saved->SetReadOnly(readOnly);
    }
    if (Links.conditionRenamed)
        Links.conditionRenamed(oldCaption, S);
}

// ---- View styles ----

void TQBEForm::setViewStyle(rt::TViewStyle style) {
    lstCondition->SetViewStyle(style);
    // The check mark goes to the item whose position equals the style's value, so this array must
    // keep the enumeration's order.
    rt::TMenuItem* items[] = {miViewIcon, miViewSmallIcon, miViewList, miViewReport};
    for (int i = 0; i < 4; ++i)
        items[i]->SetChecked(i == static_cast<int>(style));
}

void TQBEForm::ToolButton1Click(rt::TObject*) {
    // Large icons, small icons, list, details, and round again.
    switch (lstCondition->ViewStyle()) {
    case rt::vsIcon:
        // Each step goes through an Execute handler, so the menu check marks follow the button.
        ViewSmallIconExecute(ToolButton1);
        break;
    case rt::vsSmallIcon:
        ViewListExecute(ToolButton1);
        break;
    case rt::vsList:
        ViewReportExecute(ToolButton1);
        break;
    case rt::vsReport:
        ViewIconExecute(ToolButton1);
        break;
    }
}

void TQBEForm::ViewIconExecute(rt::TObject*) {
    setViewStyle(rt::vsIcon);
}

void TQBEForm::ViewSmallIconExecute(rt::TObject*) {
    setViewStyle(rt::vsSmallIcon);
}

void TQBEForm::ViewListExecute(rt::TObject*) {
    setViewStyle(rt::vsList);
}

void TQBEForm::ViewReportExecute(rt::TObject*) {
    setViewStyle(rt::vsReport);
}

} // namespace kc
