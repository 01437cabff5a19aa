// The work-centre window.

#include "WorkCentreWindow.h"

#include <algorithm>

#include "HostLanguage.h"
#include "WindowParts.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace host {

RT_REGISTER_CLASS(TfrmWorkCentre)

TfrmWorkCentre::TfrmWorkCentre(std::vector<ProgramEntry> programs)
    : rt::TForm(nullptr), m_programs(std::move(programs)) {
    // The client area is 420 x 380: the filter spans the top, the grid runs from 38 to 334, and
    // the buttons sit on row 346 with the same 8-pixel margins that AddOkCancel uses.
    SetName("frmWorkCentre");
    SetCaption("Kormel");
    SetPosition(rt::poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(380);
    m_filter = AddEdit(*this, "edtFilter", 8, 8, 404);
    m_grid = AddRowGrid(*this, "grdPrograms", 8, 38, 404, 296);
    m_grid->SetColCount(2);
    m_grid->SetColWidths(0, 90);
    m_grid->SetColWidths(1, 300);
    // A double click and the Open button share openClick, so both open only when a row is chosen.
    m_grid->OnDblClick = rt::TNotifyEvent::bind<&TfrmWorkCentre::openClick>(this);
    // mrNone keeps Open from closing the window on its own; openClick decides whether to close.
    rt::TButton* open = AddButton(*this, "btnOpen", "Open", rt::mrNone, 242, 346);
    open->SetDefault(true);
    open->OnClick = rt::TNotifyEvent::bind<&TfrmWorkCentre::openClick>(this);
    AddButton(*this, "btnClose", "Close", rt::mrCancel, 332, 346)->SetCancel(true);
    m_filter->OnChange = rt::TNotifyEvent::bind<&TfrmWorkCentre::filterChange>(this);
    m_filter->OnKeyDown = rt::TKeyEvent::bind<&TfrmWorkCentre::filterKeyDown>(this);
    // Translation runs after every control exists so that their captions can be replaced. The grid
    // captions are set later in refill, through HostLanguageText.
    TranslateHostWindow(*this, "TfrmWorkCentre");
    SetActiveControl(m_filter);
    refill();
}

TfrmWorkCentre::~TfrmWorkCentre() = default;

// Keeps the programs whose code or name contains the trimmed filter, ignoring case; an empty
// filter keeps all of them. m_shown points into m_programs, which never changes after
// construction, so those pointers stay valid.
void TfrmWorkCentre::refill() {
    const rt::AnsiString text = rt::UpperCase(rt::Trim(m_filter->Text()));
    m_shown.clear();
    for (const ProgramEntry& p : m_programs)
        if (text.empty() || rt::UpperCase(p.Code).find(text) != rt::AnsiString::npos ||
            rt::UpperCase(p.Name).find(text) != rt::AnsiString::npos)
            m_shown.push_back(&p);
    // Row 0 is the caption row, so the grid needs at least 2 rows to have a fixed row. 0 matches
    // give 2 rows, with row 1 blanked below; 3 matches give 4 rows.
    m_grid->SetRowCount(std::max(2, RowCount() + 1));
    m_grid->SetFixedRows(1);
    m_grid->SetCells(0, 0, HostLanguageText("TfrmWorkCentre", "sProgram", "Program"));
    m_grid->SetCells(1, 0, HostLanguageText("TfrmWorkCentre", "sName", "Name"));
    // Blanking row 1 clears text left over from an earlier filter when nothing matches. When
    // something matches, the loop overwrites it.
    m_grid->SetCells(0, 1, "");
    m_grid->SetCells(1, 1, "");
    for (int r = 0; r < RowCount(); ++r) {
        m_grid->SetCells(0, r + 1, m_shown[static_cast<std::size_t>(r)]->Code);
        m_grid->SetCells(1, r + 1, m_shown[static_cast<std::size_t>(r)]->Name);
    }
    // After each filter change the first match becomes the chosen row.
    if (RowCount() > 0)
        m_grid->SetRow(1);
}

const ProgramEntry& TfrmWorkCentre::Program(int index) const {
    if (index < 0 || index >= RowCount())
        throw rt::EListError("Program row out of range");
    return *m_shown[static_cast<std::size_t>(index)];
}

bool TfrmWorkCentre::ChooseRow(int index) {
    if (index < 0 || index >= RowCount())
        return false;
    // Grid rows are one higher than program indexes because of the caption row.
    m_grid->SetRow(index + 1);
    return true;
}

const ProgramEntry* TfrmWorkCentre::ChosenProgram() const {
    const int row = m_grid->Row() - 1;
    // Answers null when the grid row is the caption row or past the matches, for example when the
    // list is empty but the grid still has its blank row 1.
    return row >= 0 && row < RowCount() ? m_shown[static_cast<std::size_t>(row)] : nullptr;
}

void TfrmWorkCentre::filterChange(rt::TObject*) {
    refill();
}

// Up and Down move the chosen row while focus stays in the filter edit. Setting key to 0 stops the
// edit from handling the key. At the first or last row the key passes through.
void TfrmWorkCentre::filterKeyDown(rt::TObject*, rt::Word& key, rt::TShiftState) {
    const int row = m_grid->Row() - 1;
    if (key == rt::VK_UP && row > 0) {
        ChooseRow(row - 1);
        key = 0;
    } else if (key == rt::VK_DOWN && row + 1 < RowCount()) {
        ChooseRow(row + 1);
        key = 0;
    }
}

void TfrmWorkCentre::openClick(rt::TObject*) {
    // Only a chosen row closes the window with mrOk, so Enter on an empty list does nothing.
    if (ChosenProgram() != nullptr)
        SetModalResult(rt::mrOk);
}

rt::AnsiString ChooseProgram(std::vector<ProgramEntry> programs) {
    TfrmWorkCentre window(std::move(programs));
    if (window.ShowModal() != rt::mrOk || window.ChosenProgram() == nullptr)
        return "";
    // The code is returned as a copy, so it stays valid after the window is destroyed.
    return window.ChosenProgram()->Code;
}

} // namespace host
