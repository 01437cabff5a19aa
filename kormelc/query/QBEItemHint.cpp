// The query window's hint for a field or sort item cut off by its list: the whole text in a
// small pale yellow panel over the item, kept inside the page.

#include <algorithm>

#include "lang/CodeConverter.h"
#include "query/QBEForm.h"
#include "rt/SysUtils.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/ItemPlace.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

void TQBEForm::ListBox1MouseMove(rt::TObject* Sender, rt::TShiftState, int X, int Y) {
    auto* list = dynamic_cast<rt::TWinControl*>(Sender);
    if (!list)
        return;
    const rt::TItemPlace place = rt::ItemPlaceAt(*list, X, Y);
    if (place.Index < 0 || place.TextWidth <= place.Row.Width()) {
        hideItemHint();
        return;
    }
    if (pnlItemHint->Visible() && m_hintList == list && m_hintItem == place.Index)
        return;
    AnsiString text = list == ListBox1 ? ListBox1->Items()->Strings(place.Index)
                                       : ListBox2->Items()->Item(place.Index)->Caption();
    std::replace(text.begin(), text.end(), '\t', ' ');
    lblItemHint->Font()->Assign(list->Font());
    lblItemHint->SetCaption(text);
    // The width the list would need for the item, and the margins of the hint's text.
    const int width = place.TextWidth + 16;
    // Code page 437's fonts reach lower than the row.
    const int height = place.Row.Height() + (ZvConverter->UICodePage() == "437" ? 4 : 0);
    const int room = pnlItemHint->Parent()->ClientWidth();
    int left = list->Left() + place.Row.Left;
    if (left + width > room)
        left = std::max(0, room - width);
    pnlItemHint->SetBounds(left, list->Top() + place.Row.Top, width, height);
    lblItemHint->SetBounds(8, 0, width - 10, height);
    pnlItemHint->SetVisible(true);
    pnlItemHint->BringToFront();
    m_hintList = list;
    m_hintItem = place.Index;
}

void TQBEForm::TabSheet2MouseMove(rt::TObject*, rt::TShiftState, int, int) {
    hideItemHint();
}

void TQBEForm::FormClose(rt::TObject*, rt::TCloseAction&) {
    hideItemHint();
}

void TQBEForm::pnlItemHintMouseDown(rt::TObject*, rt::TMouseButton, rt::TShiftState, int, int) {
    rt::TWinControl* list = m_hintList;
    const int item = m_hintItem;
    hideItemHint();
    if (list == ListBox1 && item < ListBox1->Items()->Count()) {
        for (int i = 0; i < ListBox1->Items()->Count(); ++i)
            ListBox1->SetSelected(i, i == item);
        ListBox1->SetItemIndex(item);
    } else if (list == ListBox2 && item < ListBox2->Items()->Count()) {
        ListBox2->SetSelected(ListBox2->Items()->Item(item));
        ListBox2->SetItemFocused(ListBox2->Items()->Item(item));
    }
    if (list && list->CanFocus())
        list->SetFocus();
}

void TQBEForm::hideItemHint() {
    if (pnlItemHint && pnlItemHint->Visible())
        pnlItemHint->SetVisible(false);
    m_hintList = nullptr;
    m_hintItem = -1;
}

} // namespace kc
