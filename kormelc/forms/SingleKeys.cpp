// The single-table form's keys and pages: paging with Ctrl+Tab, Enter through the page-end
// controls to the save, the calculator keys, and the page access rules.

#include <algorithm>

#include "controls/FDBGrid.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

std::vector<rt::TWinControl*> FindPageEndControls(rt::TPageControl& pages) {
    int count = std::min(pages.PageCount(), MaxEndControlPages);
    if (count > 0 && rt::SameText(pages.Pages(count - 1)->Name(), BrowsePageName)) {
        --count;
        if (count > 0 && rt::SameText(pages.Pages(count - 1)->Name(), UDFPageName))
            --count;
    }
    std::vector<rt::TWinControl*> ends;
    for (int p = 0; p < count; ++p) {
        rt::TTabSheet* page = pages.Pages(p);
        rt::TWinControl* end = nullptr;
        for (int i = 0; i < page->ControlCount(); ++i) {
            auto* control = dynamic_cast<rt::TWinControl*>(page->Controls(i));
            if (!control || !control->Visible() || !control->Enabled())
                continue;
            if (!end || control->TabOrder() > end->TabOrder())
                end = control;
        }
        if (end)
            ends.push_back(end);
    }
    return ends;
}

namespace {

bool isNumericField(const rt::TField* field) {
    if (!field)
        return false;
    switch (field->DataType()) {
    case rt::ftSmallint:
    case rt::ftInteger:
    case rt::ftWord:
    case rt::ftFloat:
    case rt::ftCurrency:
    case rt::ftLargeint:
        return true;
    default:
        return false;
    }
}

// The numeric field the calculator keys act on in control: a bound edit's field or the grid's
// selected field; nullptr otherwise.
rt::TField* calculatorField(rt::TWinControl* control) {
    if (auto* edit = dynamic_cast<rt::TDBEdit*>(control))
        return isNumericField(edit->Field()) ? edit->Field() : nullptr;
    if (auto* grid = dynamic_cast<rt::TDBGrid*>(control))
        return isNumericField(grid->SelectedField()) ? grid->SelectedField() : nullptr;
    return nullptr;
}

} // namespace

rt::TTabSheet* TfrmSingle::pageAfter(bool forward) const {
    rt::TTabSheet* current = pgHead->ActivePage();
    const bool editMode = FormMode != 0;
    if (forward) {
        rt::TTabSheet* next = pgHead->FindNextPage(current, true, true);
        if (editMode && (next == tbsBrowse || !next))
            return tbsHead1;
        return next;
    }
    if (editMode && current == tbsHead1) {
        // The last page before the browse page whose tab shows.
        for (int p = tbsBrowse->PageIndex() - 1; p > 0; --p)
            if (pgHead->Pages(p)->TabVisible())
                return pgHead->Pages(p);
        return tbsHead1;
    }
    rt::TTabSheet* previous = pgHead->FindNextPage(current, false, true);
    if (editMode && previous == tbsBrowse)
        previous = pgHead->FindNextPage(previous, false, true);
    return previous;
}

void TfrmSingle::selectPage(rt::TTabSheet* page) {
    if (!page || page == pgHead->ActivePage())
        return;
    bool allow = true;
    pgHeadChanging(pgHead, allow);
    if (!allow)
        return;
    pgHead->SetActivePage(page);
    pgHeadChange(pgHead);
}

void TfrmSingle::pgHeadChanging(rt::TObject*, bool& AllowChange) {
    // However the page changes (keys, a click on a tab), the focused control's value goes into
    // the record before its page is hidden, as leaving the control would do; a value the field
    // refuses keeps the user on the page.
    rt::TClientDataSet* data = MainDataSet();
    if (data && data->Active() && (data->State() == rt::dsEdit || data->State() == rt::dsInsert)) {
        try {
            data->UpdateRecord();
        } catch (const rt::Exception& e) {
            // The page stays and the refusal is shown as any handler's error would be (a
            // message the check showed itself ends in a silent abort).
            AllowChange = false;
            rt::Application()->HandleException(this, e);
            return;
        }
    }
    m_previousPage = pgHead->ActivePage();
}

void TfrmSingle::pgHeadChange(rt::TObject*) {
    rt::TTabSheet* page = pgHead->ActivePage();
    if (!page)
        return;
    const int index = page->PageIndex();
    bool refused = false;
    if (FormMode != 0 && page == tbsBrowse && IsFocusPageOne)
        refused = true;
    // Rights 16 to 29 lock pages 1 to 14; page 0 is always open.
    if (index >= 1 && index <= 14 && HasPower(15 + index))
        refused = true;
    if (refused && m_previousPage && m_previousPage != page)
        pgHead->SetActivePage(m_previousPage);
    // A focus left on the hidden page (or on no control the Tab key reaches, such as the tool
    // bar) moves to the first control of the shown page, so the keyboard goes on there: the
    // grid on the browse page.
    rt::TTabSheet* shown = pgHead->ActivePage();
    rt::TWinControl* active = ActiveControl();
    const bool stranded = !active || !active->CanFocus() || !active->TabStop();
    if (shown && shown->CanFocus() && stranded && !shown->ContainsControl(active))
        shown->SelectNext(nullptr, true, true);
}

void TfrmSingle::FormKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift) {
    const bool ctrl = Shift.Contains(rt::ssCtrl);
    if (Key == rt::VK_RETURN && IsInGrid(ActiveControl()) && pgHead->ActivePage() == tbsBrowse) {
        Key = 0;
        pgHead->SetActivePage(tbsHead1);
        pgHeadChange(pgHead);
        return;
    }
    const bool shift = Shift.Contains(rt::ssShift);
    if (ctrl && ((Key == rt::VK_TAB && !shift) || Key == rt::VK_NEXT)) {
        Key = 0;
        selectPage(pageAfter(true));
        return;
    }
    if (ctrl && ((Key == rt::VK_TAB && shift) || Key == rt::VK_PRIOR)) {
        Key = 0;
        selectPage(pageAfter(false));
        return;
    }
    TfrmBase::FormKeyDown(Sender, Key, Shift);
}

void TfrmSingle::FormKeyPress(rt::TObject* Sender, char& Key) {
    rt::TWinControl* active = ActiveControl();
    if ((Key == '+' || Key == '*' || Key == '/') && calculatorField(active)) {
        Key = 0;
        Calculate(active);
        return;
    }
    rt::TClientDataSet* data = MainDataSet();
    const bool editingData =
        data && data->Active() && data->State() != rt::dsBrowse && data->State() != rt::dsInactive;
    if (Key == '\r' && editingData && active && !dynamic_cast<rt::TCustomMemo*>(active) &&
        !dynamic_cast<rt::TDBMemo*>(active)) {
        auto* radio = dynamic_cast<rt::TRadioButton*>(active);
        rt::TWinControl* group = radio ? radio->Parent() : nullptr;
        if (active == LastControl || (radio && group && group == LastControl)) {
            Key = 0;
            DoSave();
            return;
        }
        const auto isEnd = [this](rt::TWinControl* c) {
            return c && std::find(PageEndControls.begin(), PageEndControls.end(), c) !=
                            PageEndControls.end();
        };
        if (isEnd(active) || (radio && isEnd(group))) {
            Key = 0;
            rt::TTabSheet* next = pageAfter(true);
            selectPage(next);
            if (next && pgHead->ActivePage() == next)
                next->SelectNext(nullptr, true, true);
            return;
        }
        if (radio) {
            Key = 0;
            SelectNext(group ? group : active, true, true);
            return;
        }
    }
    TfrmBase::FormKeyPress(Sender, Key);
}

} // namespace kc
