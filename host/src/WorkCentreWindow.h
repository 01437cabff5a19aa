#pragma once
// The work-centre window: the programs the user may run, when the host is started without one.

#include <vector>

#include "Programs.h"
#include "rt/ui/Forms.h"

namespace rt {
class TEdit;
class TStringGrid;
} // namespace rt

namespace host {

// A filter edit over a grid of program codes and names; typing filters (code or name contains
// the text), Up/Down move, Enter or a double click opens the chosen program, Escape closes.
class TfrmWorkCentre : public rt::TForm {
    RT_CLASS(TfrmWorkCentre, rt::TForm)
public:
    explicit TfrmWorkCentre(std::vector<ProgramEntry> programs);
    ~TfrmWorkCentre() override;

    rt::TEdit* FilterEdit() const { return m_filter; }
    rt::TStringGrid* Grid() const { return m_grid; }
    // Programs shown now.
    int RowCount() const { return static_cast<int>(m_shown.size()); }
    const ProgramEntry& Program(int index) const;
    // Makes row index (0-based) the chosen one; false when there is no such row.
    bool ChooseRow(int index);
    // The chosen program; nullptr when the list is empty.
    const ProgramEntry* ChosenProgram() const;

private:
    void refill();
    void filterChange(rt::TObject* sender);
    void filterKeyDown(rt::TObject* sender, rt::Word& key, rt::TShiftState shift);
    void openClick(rt::TObject* sender);

    std::vector<ProgramEntry> m_programs;
    std::vector<const ProgramEntry*> m_shown;
    rt::TEdit* m_filter = nullptr;
    rt::TStringGrid* m_grid = nullptr;
};

// Shows the work-centre window over programs; the chosen program's code, "" when it was closed
// or the list is empty.
rt::AnsiString ChooseProgram(std::vector<ProgramEntry> programs);

} // namespace host
