// The find dialog component.

#include "query/ZvSearch.h"

#include "query/ZvSearchDlg.h"
#include "query/ZvUserIntl.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/DataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using S = TzvSearchDialog;

// Published properties for streaming. Each default registered here equals the member's initialiser
// in the header, so the two must change together. The grid and the intl object are set through
// their setters, so the free-notification links are also made when a stream sets them.
RT_REGISTER_CLASS(TzvSearchDialog, [](rt::ClassBuilder<S>& b) {
    b.string("Caption", &S::Caption, &S::Caption);
    b.boolean("CaseSensitive", &S::CaseSensitive, &S::CaseSensitive).SetDefault(0);
    b.enumeration("Direction", &S::Direction, &S::Direction, {"sdForward", "sdBackward"})
        .SetDefault(sdForward);
    b.object("SearchGrid", &S::SearchGrid, &S::SetSearchGrid);
    b.boolean("ShowMessages", &S::ShowMessages, &S::ShowMessages).SetDefault(1);
    b.enumeration("SortFields", &S::SortFields, &S::SortFields,
                  {"sfSortByFieldName", "sfSortByFieldNo"})
        .SetDefault(sfSortByFieldName);
    b.enumeration("Origin", &S::Origin, &S::Origin, {"soFromCursor", "soFromBeginning"})
        .SetDefault(soFromCursor);
    b.object("UserIntl", &S::UserIntl, &S::SetUserIntl);
    b.boolean("WholeWordsOnly", &S::WholeWordsOnly, &S::WholeWordsOnly).SetDefault(0);
    b.boolean("ScriptsAlike", &S::ScriptsAlike, &S::ScriptsAlike).SetDefault(0);
    b.event("BeforeSearch", &S::BeforeSearch);
    b.event("AfterSearch", &S::AfterSearch);
    b.event("OnInitDialog", &S::OnInitDialog);
    b.event("OnSelectField", &S::OnSelectField);
})

AnsiString NotFoundText(const TZvUserMessages& messages, std::string_view text) {
    // A plain replacement: a translated template with other "%" directives stays readable.
    return rt::StringReplace(messages.SearchedTextNotFound, "%s", text, {});
}

// m_messages holds the built-in messages that Messages() falls back to while no UserIntl is set.
TzvSearchDialog::TzvSearchDialog(rt::TComponent* owner)
    : rt::TComponent(owner), m_messages(std::make_unique<TZvUserMessages>()) {}

TzvSearchDialog::~TzvSearchDialog() = default;

// Drops the free notification on the old grid and asks for one on the new grid, so Notification
// can clear m_grid when that grid is destroyed. Setting the same grid again changes nothing.
void TzvSearchDialog::SetSearchGrid(rt::TDBGrid* grid) {
    if (m_grid == grid)
        return;
    if (m_grid)
        m_grid->RemoveFreeNotification(this);
    m_grid = grid;
    if (m_grid)
        m_grid->FreeNotification(this);
}

void TzvSearchDialog::SetUserIntl(TZvUserIntl* intl) {
    if (m_intl == intl)
        return;
    if (m_intl)
        m_intl->RemoveFreeNotification(this);
    m_intl = intl;
    if (m_intl)
        m_intl->FreeNotification(this);
}

// Clears whichever linked component is being removed, so SearchGrid and UserIntl stop returning it
// once it is destroyed.
void TzvSearchDialog::Notification(rt::TComponent* component, rt::TOperation operation) {
    rt::TComponent::Notification(component, operation);
    if (operation != rt::opRemove)
        return;
    if (component == m_grid)
        m_grid = nullptr;
    if (component == m_intl)
        m_intl = nullptr;
}

const TZvUserMessages& TzvSearchDialog::Messages() const {
    return m_intl ? *m_intl->UserMessages() : *m_messages;
}

// Grid, data source and dataset are checked in turn. A missing link or a closed dataset gives the
// same error, so callers may dereference SearchGrid once this returns.
void TzvSearchDialog::CheckDataSet() const {
    rt::TDataSource* source = m_grid ? m_grid->DataSource() : nullptr;
    if (!source || !source->DataSet() || !source->DataSet()->Active())
        throw ESearchError(Messages().DataSetNotActive);
}

// CheckDataSet runs before the window exists, so an error here shows no window. keep is declared
// after window and is therefore destroyed first. It reads the text box while the box still exists,
// and it clears m_window even when ShowModal throws.
bool TzvSearchDialog::Execute() {
    CheckDataSet();
    TfrmSearchDlg window(*this);
    m_window = &window;
    // The typed text is kept however the window ends.
    struct TKeepText {
        TzvSearchDialog& dialog;
        TfrmSearchDlg& window;
        ~TKeepText() {
            dialog.m_searchText = window.cbbText->Text();
            dialog.m_window = nullptr;
        }
    } keep{*this, window};
    return window.ShowModal() == rt::mrOk;
}

} // namespace kc
