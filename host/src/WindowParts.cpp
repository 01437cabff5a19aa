// Builders for the host's windows.

#include "WindowParts.h"

#include <memory>

#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace host {

// Creates a button owned by form, shows it on form and gives it a fixed height of 26. The
// unique_ptr only guards construction; release hands the control to form, which was passed as its
// owner, so the caller must not delete the returned pointer.
rt::TButton* AddButton(rt::TForm& form, std::string_view name, std::string_view caption,
                       rt::TModalResult result, int left, int top, int width) {
    auto* button = std::make_unique<rt::TButton>(&form).release();
    button->SetName(name);
    button->SetCaption(caption);
    button->SetModalResult(result);
    button->SetParent(&form);
    button->SetBounds(left, top, width, 26);
    return button;
}

// Places the pair with an 8-pixel margin at the right and bottom: each button is 80 wide with 10
// between them. For a 420 x 380 client area, top = 346 and right = 412, so OK sits at 242 and
// Cancel at 332.
rt::TButton* AddOkCancel(rt::TForm& form, rt::TModalResult okResult) {
    const int top = form.ClientHeight() - 34;
    const int right = form.ClientWidth() - 8;
    rt::TButton* ok = AddButton(form, "btnOK", "OK", okResult, right - 170, top);
    // Default makes Enter press OK and Cancel makes Escape press Cancel, so the keys act without
    // the caller binding them.
    ok->SetDefault(true);
    AddButton(form, "btnCancel", "Cancel", rt::mrCancel, right - 80, top)->SetCancel(true);
    return ok;
}

// The edit is 24 high and has no caption; the caller reads and sets its text.
rt::TEdit* AddEdit(rt::TForm& form, std::string_view name, int left, int top, int width) {
    auto* edit = std::make_unique<rt::TEdit>(&form).release();
    edit->SetName(name);
    edit->SetParent(&form);
    edit->SetBounds(left, top, width, 24);
    return edit;
}

rt::TLabel* AddLabel(rt::TForm& form, std::string_view name, std::string_view caption, int left,
                     int top, int width) {
    auto* label = std::make_unique<rt::TLabel>(&form).release();
    label->SetName(name);
    label->SetCaption(caption);
    label->SetParent(&form);
    label->SetBounds(left, top, width, 20);
    return label;
}

// Takes the grid's current options and changes only two of them: whole rows are selected and cells
// cannot be edited. With no fixed column, column 0 holds data.
rt::TStringGrid* AddRowGrid(rt::TForm& form, std::string_view name, int left, int top, int width,
                            int height) {
    auto* grid = std::make_unique<rt::TStringGrid>(&form).release();
    grid->SetName(name);
    grid->SetParent(&form);
    grid->SetBounds(left, top, width, height);
    rt::TGridOptions options = grid->Options();
    options << rt::goRowSelect;
    options >> rt::goEditing;
    grid->SetOptions(options);
    grid->SetFixedCols(0);
    return grid;
}

} // namespace host
