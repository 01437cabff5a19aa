// The query window's advanced page: the field, operator and value boxes that add condition lines
// to the memo, and the sort lists.

#include "data/RadicalCD.h"
#include "query/AdvancedCondition.h"
#include "query/QBEForm.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

namespace {

// Field items are "label<TAB>expression". This returns the trimmed text after the first tab, or
// the whole item trimmed when it has no tab.
AnsiString expressionOf(std::string_view item) {
    const std::size_t tab = item.find('\t');
    return rt::Trim(tab == std::string_view::npos ? item : item.substr(tab + 1));
}

} // namespace

// Bundles the main page's controls with the main dataset's table, select list and parallel item
// and name lists, so the shared editor methods below serve both pages; detailEditor does the same
// for the detail page.
TQBEForm::AdvancedEditor TQBEForm::mainEditor() {
    return {cboField, CbOperator,    cboValue,    ckbValue,     rgLogic,      Memo1,
            cdsTemp,  m_mainDataSet, m_tableName, m_selectList, m_fieldItems, m_fieldNames};
}

TQBEForm::AdvancedEditor TQBEForm::detailEditor() {
    return {cboField2,     CbOperator2,  cboValue2,        ckbValue2,          rgLogic2,
            Memo2,         cdsTemp2,     m_detail.dataSet, m_detail.tableName, m_detail.selectList,
            m_detailItems, m_detailNames};
}

void TQBEForm::fillFieldLists() {
    // The lists are cleared first so a form with no main dataset shows empty field and sort lists
    // instead of stale ones.
    m_fieldItems.clear();
    m_fieldNames.clear();
    if (m_mainDataSet) {
        AdvancedFieldList lists =
            FillFieldLists(*m_mainDataSet, m_tableName, m_selectList, m_labelWidth);
        m_fieldItems = std::move(lists.items);
        m_fieldNames = std::move(lists.fieldNames);
    }
    fillEditorFields(mainEditor());
    rt::TStringList items;
    for (const AnsiString& item : m_fieldItems)
        items.Add(item);
    // ListBox1 gets the same items as cboField, so its captions carry the "label<TAB>expression"
    // form that DoCondition later splits.
    ListBox1->Items()->Assign(&items);
}

void TQBEForm::SetupDetail(const TQBEDetail& detail) {
    m_detail = detail;
    m_detailItems.clear();
    m_detailNames.clear();
    if (m_detail.dataSet) {
        AdvancedFieldList lists = FillFieldLists(*m_detail.dataSet, m_detail.tableName,
                                                 m_detail.selectList, m_labelWidth);
        m_detailItems = std::move(lists.items);
        m_detailNames = std::move(lists.fieldNames);
    } else {
        // With no detail dataset the whole detail record is reset, so no stale table or key fields
        // reach CombinedWhere.
        m_detail = {};
    }
    fillEditorFields(detailEditor());
    const bool offered = m_detail.dataSet != nullptr;
    // Unchecking goes through chkBodyClick, which hides the detail tab and moves to page 1, before
    // the box itself is hidden; a checked, hidden box would make Execute use the combined text.
    if (!offered && chkBody->Checked()) {
        chkBody->SetChecked(false);
        chkBodyClick(chkBody);
    }
    chkBody->SetVisible(offered);
}

void TQBEForm::fillEditorFields(const AdvancedEditor& editor) {
    rt::TStringList items;
    for (const AnsiString& item : editor.items)
        items.Add(item);
    editor.field->Items()->Assign(&items);
    // editorFieldChanged is called directly so the value box is set up for the first field; with
    // an empty list the value box is left as it was.
    if (!editor.items.empty()) {
        editor.field->SetItemIndex(0);
        editorFieldChanged(editor);
    }
}

void TQBEForm::cboFieldChange(rt::TObject*) {
    editorFieldChanged(mainEditor());
}

void TQBEForm::cboField2Change(rt::TObject*) {
    editorFieldChanged(detailEditor());
}

void TQBEForm::editorFieldChanged(const AdvancedEditor& editor) {
    const int index = editor.field->ItemIndex();
    rt::TField* qbe = editor.scratch->FindField("QBE");
    // Index selects from names, which runs parallel to the combo's items. The method returns early
    // if the scratch dataset has no QBE field yet or no dataset is set.
    if (!qbe || index < 0 || index >= static_cast<int>(editor.names.size()) || !editor.dataSet)
        return;
    // The scratch record must be in edit or insert state before its field can be cleared or
    // written.
    if (editor.scratch->State() != rt::dsEdit && editor.scratch->State() != rt::dsInsert)
        editor.scratch->Edit();
    // The previous field's handlers, mask and value are removed first, so a date conversion cannot
    // carry over to a text field.
    qbe->OnGetText = {};
    qbe->OnSetText = {};
    qbe->OnValidate = {};
    qbe->SetEditMask("");
    qbe->Clear();
    // The key filter is reset here and bound again only for numeric kinds.
    editor.value->OnKeyPress = {};
    const AnsiString& name = editor.names[static_cast<std::size_t>(index)];
    rt::TField* field = editor.dataSet->FindField(name);
    if (!field)
        return;
    if (IsAdvancedNumericKind(field->DataType()))
        editor.value->OnKeyPress = rt::TKeyPressEvent::bind<&TQBEForm::ForFloatKeyPress>(this);
    // CREATE_DATE and MODI_DATE are always dates, whatever the field source says. Without
    // Links.fields every other field is plain.
    const bool auditDate = rt::SameText(name, "CREATE_DATE") || rt::SameText(name, "MODI_DATE");
    const FieldEntryKind kind = auditDate      ? FieldEntryKind::Date
                                : Links.fields ? Links.fields->EntryKind(*field)
                                               : FieldEntryKind::Plain;
    // Only the data module's date, year-month and year conversions apply to the value box; a
    // field's other handlers belong to its record.
    if (TdmRadical* module = Links.module) {
        // Without a data module no conversion is bound, and the value box accepts free text. The
        // Year case binds no validator.
        switch (kind) {
        case FieldEntryKind::Date:
            qbe->SetEditMask(module->DateFieldEditMask());
            qbe->OnGetText = rt::TFieldGetTextEvent::bind<&TdmRadical::DateFieldGetText>(module);
            qbe->OnSetText = rt::TFieldSetTextEvent::bind<&TdmRadical::DateFieldSetText>(module);
            qbe->OnValidate = rt::TFieldNotifyEvent::bind<&TdmRadical::DateFieldValidate>(module);
            break;
        case FieldEntryKind::YearMonth:
            qbe->SetEditMask(module->YMFieldEditMask());
            qbe->OnGetText = rt::TFieldGetTextEvent::bind<&TdmRadical::YMFieldGetText>(module);
            qbe->OnSetText = rt::TFieldSetTextEvent::bind<&TdmRadical::YMFieldSetText>(module);
            qbe->OnValidate = rt::TFieldNotifyEvent::bind<&TdmRadical::YMFieldValidate>(module);
            break;
        case FieldEntryKind::Year:
            qbe->SetEditMask(module->YearFieldEditMask());
            qbe->OnGetText = rt::TFieldGetTextEvent::bind<&TdmRadical::YearFieldGetText>(module);
            qbe->OnSetText = rt::TFieldSetTextEvent::bind<&TdmRadical::YearFieldSetText>(module);
            break;
        case FieldEntryKind::Plain:
            break;
        }
    }
    // A check-box field shows ckbValue instead of the combo. The scratch field starts at "N", the
    // layout's ValueUnchecked, so an untouched box still yields a non-empty value at assign.
    const bool check = Links.fields && Links.fields->IsCheckBox(*field);
    const AnsiString pick = Links.fields ? Links.fields->PickList(*field) : AnsiString();
    rt::TStringList lines;
    lines.SetText(pick);
    editor.value->Items()->Assign(&lines);
    // With a pick list the combo is drop-down-list only, so just listed lines can be chosen;
    // without one, free typing is allowed.
    editor.value->SetStyle(pick.empty() ? rt::csDropDown : rt::csDropDownList);
    editor.value->SetVisible(!check);
    editor.check->SetVisible(check);
    if (check)
        qbe->SetAsString("N");
}

void TQBEForm::ForFloatKeyPress(rt::TObject* Sender, char& Key) {
    // Backspace, digits and '-' pass at any position; '.' passes only while the control's text has
    // no dot yet. Any other key is swallowed by setting Key to 0.
    if (Key == '\b' || Key == '-' || (Key >= '0' && Key <= '9'))
        return;
    const auto* control = dynamic_cast<const rt::TControl*>(Sender);
    if (Key == '.' && control && control->Text().find('.') == AnsiString::npos)
        return;
    Key = 0;
}

void TQBEForm::BbAssignClick(rt::TObject*) {
    editorAssign(mainEditor());
}

void TQBEForm::BbAssign2Click(rt::TObject*) {
    editorAssign(detailEditor());
}

void TQBEForm::editorAssign(const AdvancedEditor& editor) {
    const int index = editor.field->ItemIndex();
    rt::TField* qbe = editor.scratch->FindField("QBE");
    if (!qbe || index < 0 || index >= static_cast<int>(editor.names.size()) || !editor.dataSet)
        return;
    // The value box's edit is posted to the scratch field first; a refused value stops here.
    try {
        // UpdateRecord posts the value box's text into the QBE field, which runs the data module's
        // set-text and validate handlers bound in editorFieldChanged; they refuse a value by
        // raising EAbort.
        editor.scratch->UpdateRecord();
    } catch (const rt::EAbort&) {
        return;
    }
    // A null field counts as empty and gets the empty-value message.
    const AnsiString value = qbe->IsNull() ? AnsiString() : qbe->AsString();
    if (value.empty()) {
        showMessage(QBEMessage::EmptyValue);
        if (editor.value->Visible() && editor.value->CanFocus())
            editor.value->SetFocus();
        return;
    }
    const AnsiString& name = editor.names[static_cast<std::size_t>(index)];
    const rt::TField* field = editor.dataSet->FindField(name);
    AdvancedLineInput input;
    input.fieldName = name;
    // items and names share indexes, so the expression comes from the same field as name.
    input.expression = expressionOf(editor.items[static_cast<std::size_t>(index)]);
    // A name the dataset no longer has is treated as a string field.
    input.dataType = field ? field->DataType() : rt::ftString;
    // With no operator selected the first one is used.
    input.operatorIndex = std::max(0, editor.op->ItemIndex());
    input.value = value;
    const auto line = AdvancedLine(input, {editor.tableName, editor.selectList, Links.sqlType});
    // AdvancedLine gives no line when the value cannot be written for the field, and then the memo
    // is left unchanged.
    if (!line)
        return;
    // The memo lines are copied, extended by AppendConditionLine with the chosen logic word, and
    // assigned back as a whole.
    std::vector<AnsiString> lines;
    for (int i = 0; i < editor.memo->Lines()->Count(); ++i)
        lines.push_back(editor.memo->Lines()->Strings(i));
    // "AND" is the default when no logic button is selected.
    const AnsiString logic = editor.logic->ItemIndex() >= 0
                                 ? editor.logic->Items()->Strings(editor.logic->ItemIndex())
                                 : "AND";
    AppendConditionLine(lines, logic, *line);
    rt::TStringList memo;
    for (const AnsiString& text : lines)
        memo.Add(text);
    editor.memo->Lines()->Assign(&memo);
    refreshLogicGroup();
}

void TQBEForm::BBClearClick(rt::TObject*) {
    Memo1->Lines()->Clear();
    refreshLogicGroup();
}

void TQBEForm::BBClear2Click(rt::TObject*) {
    Memo2->Lines()->Clear();
    refreshLogicGroup();
}

void TQBEForm::Memo1Change(rt::TObject*) {
    refreshLogicGroup();
}

void TQBEForm::Memo2Change(rt::TObject*) {
    refreshLogicGroup();
}

// Each logic group is enabled only while its memo holds non-blank text.
void TQBEForm::refreshLogicGroup() {
    rgLogic->SetEnabled(!rt::Trim(Memo1->Text()).empty());
    rgLogic2->SetEnabled(!rt::Trim(Memo2->Text()).empty());
}

void TQBEForm::chkBodyClick(rt::TObject*) {
    // Checking shows the detail tab and moves to it; unchecking hides the tab and returns to the
    // advanced page.
    TabSheet3->SetTabVisible(chkBody->Checked());
    setPage(chkBody->Checked() ? 2 : 1);
}

// ---- Sort lists ----

bool TQBEForm::AddSortItem(std::string_view item, bool descending) {
    // Captions are compared exactly, so an item already in the sort list is not added twice, and
    // the call returns false.
    for (int i = 0; i < ListBox2->Items()->Count(); ++i)
        if (ListBox2->Items()->Item(i)->Caption() == item)
            return false;
    rt::TListItem* added = ListBox2->Items()->Add();
    added->SetCaption(item);
    // An item's check box means descending; DoCondition reads Checked into each SortItem.
    added->SetChecked(descending);
    return true;
}

void TQBEForm::ListBox1DblClick(rt::TObject*) {
    // Every selected field is added in list order, and ones already present are skipped without
    // notice.
    for (int i = 0; i < ListBox1->Items()->Count(); ++i)
        if (ListBox1->Selected(i))
            AddSortItem(ListBox1->Items()->Strings(i), false);
}

void TQBEForm::ListBox2DblClick(rt::TObject*) {
    // Only the selected item is removed; with none selected nothing happens.
    if (rt::TListItem* item = ListBox2->Selected())
        item->Delete();
}

void TQBEForm::MoveSortItem(int delta) {
    const int from = ListBox2->ItemIndex();
    // Targets off either end are ignored by MoveSortItemTo, so Ctrl+Up on the first item does
    // nothing.
    if (from >= 0)
        MoveSortItemTo(from, from + delta);
}

void TQBEForm::MoveSortItemTo(int from, int to) {
    rt::TListItems& items = *ListBox2->Items();
    // Out-of-range indexes or no move leave the list unchanged.
    if (from < 0 || from >= items.Count() || to < 0 || to >= items.Count() || from == to)
        return;
    const AnsiString caption = items.Item(from)->Caption();
    const bool descending = items.Item(from)->Checked();
    const int step = to > from ? 1 : -1;
    // Items in between take their neighbour's caption and check one step toward from, and the
    // saved item is then written at to. Example: A,B,C,D moved from 0 to 2 becomes B,C,A,D.
    for (int i = from; i != to; i += step) {
        items.Item(i)->SetCaption(items.Item(i + step)->Caption());
        items.Item(i)->SetChecked(items.Item(i + step)->Checked());
    }
    rt::TListItem* moved = items.Item(to);
    moved->SetCaption(caption);
    moved->SetChecked(descending);
    ListBox2->SetSelected(moved);
    ListBox2->SetItemFocused(moved);
}

void TQBEForm::ListBox2MouseDown(rt::TObject*, rt::TMouseButton Button, rt::TShiftState, int X,
                                 int Y) {
    const rt::TListItem* item = ListBox2->GetItemAt(X, Y);
    // A drag starts only with the left button on an item; otherwise m_dragFrom is -1 and the
    // mouse-up does nothing.
    m_dragFrom = Button == rt::mbLeft && item ? item->Index() : -1;
}

void TQBEForm::ListBox2MouseUp(rt::TObject*, rt::TMouseButton Button, rt::TShiftState, int X,
                               int Y) {
    const rt::TListItem* under = ListBox2->GetItemAt(X, Y);
    // The release point must lie in the list's client area.
    const bool inside =
        X >= 0 && Y >= 0 && X < ListBox2->ClientWidth() && Y < ListBox2->ClientHeight();
    // Let go on the item it started from, it was a click.
    const bool moved = !under || under->Index() != m_dragFrom;
    bool accept = false;
    // The drag-over and drop handlers are called directly, so a plain press, move and release
    // reorders the list.
    if (Button == rt::mbLeft && m_dragFrom >= 0 && inside && moved)
        ListBox2DragOver(ListBox2, ListBox2, X, Y, accept);
    if (accept)
        ListBox2DragDrop(ListBox2, ListBox2, X, Y);
    // Reset so a later mouse-up without a matching press moves nothing.
    m_dragFrom = -1;
}

void TQBEForm::ListBox2DragOver(rt::TObject*, rt::TObject* Source, int, int, bool& Accept) {
    Accept = Source == ListBox2;
}

void TQBEForm::ListBox2DragDrop(rt::TObject*, rt::TObject* Source, int X, int Y) {
    if (Source != ListBox2 || m_dragFrom < 0)
        return;
    const rt::TListItem* under = ListBox2->GetItemAt(X, Y);
    // A drop on empty space moves the item to the last position.
    MoveSortItemTo(m_dragFrom, under ? under->Index() : ListBox2->Items()->Count() - 1);
}

void TQBEForm::ListBox2KeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState Shift) {
    // Ctrl+Up and Ctrl+Down move the selected item and Delete removes it through the same path as
    // a double-click; Key is set to 0 so the list does not also act on the key.
    if (Shift.Contains(rt::ssCtrl) && (Key == rt::VK_UP || Key == rt::VK_DOWN)) {
        MoveSortItem(Key == rt::VK_UP ? -1 : 1);
        Key = 0;
    } else if (Key == rt::VK_DELETE) {
        ListBox2DblClick(ListBox2);
        Key = 0;
    }
}

} // namespace kc
