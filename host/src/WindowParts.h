#pragma once
// Small builders for the host's own windows, which are laid out in code (they have no layout
// resource): each control is owned by the form and named so tests and scripts can find it.

#include <string_view>

#include "rt/ui/Forms.h"

namespace rt {
class TButton;
class TEdit;
class TLabel;
class TStringGrid;
} // namespace rt

namespace host {

// A button on form; result is its ModalResult (mrNone: only its OnClick acts).
rt::TButton* AddButton(rt::TForm& form, std::string_view name, std::string_view caption,
                       rt::TModalResult result, int left, int top, int width = 80);
// The OK / Cancel pair at the bottom right of form: OK is the default button (Enter), Cancel
// the cancel button (Escape). okResult mrNone leaves closing to OK's OnClick. Answers OK.
rt::TButton* AddOkCancel(rt::TForm& form, rt::TModalResult okResult = rt::mrOk);
rt::TEdit* AddEdit(rt::TForm& form, std::string_view name, int left, int top, int width);
rt::TLabel* AddLabel(rt::TForm& form, std::string_view name, std::string_view caption, int left,
                     int top, int width);
// A read-only grid that selects whole rows, with one row of captions and no fixed column.
rt::TStringGrid* AddRowGrid(rt::TForm& form, std::string_view name, int left, int top, int width,
                            int height);

} // namespace host
