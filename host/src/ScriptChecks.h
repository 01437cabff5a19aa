#pragma once
// The expectations of scripted sessions on a program's window, and the direct item choice; each
// raises rt::Exception with the reason when it does not hold (or cannot be done).

#include <string_view>

#include "rt/Types.h"
#include "rt/ui/Controls.h"
#include "rt/ui/Forms.h"

namespace host {

// A component of form by name: the form itself, a component it owns, else a dotted path from
// the application's forms. Raises naming what was not found.
rt::TComponent& FindScriptComponent(rt::TCustomForm& form, const rt::AnsiString& name);
// The same, for commands that need a control.
rt::TControl& FindScriptControl(rt::TCustomForm& form, const rt::AnsiString& name);

// The control's Enabled or Visible property is expected.
// PATTERN (a shell pattern; a relative one under the client folder) names exactly one file,
// which is not empty and has no temporary ".part" file beside it; with present false, no file
// matches it.
void ExpectFiles(std::string_view clientFolder, std::string_view pattern, bool present);
void ExpectEnabled(const rt::TControl& control, bool expected);
void ExpectVisible(const rt::TControl& control, bool expected);
// The control's Color is colour (a name such as clRed or a number).
void ExpectColor(const rt::TControl& control, std::string_view colour);
// The form's published FormMode (0 browse, 1 edit, 2 add) is mode.
void ExpectFormMode(const rt::TCustomForm& form, int mode);
// Panel (0-based) of the form's first status bar shows text (a simple panel counts as panel 0).
void ExpectStatusText(const rt::TCustomForm& form, int panel, std::string_view text);
// The published property (a dotted path such as Font.Name allowed) reads as text.
void ExpectProperty(const rt::TComponent& component, std::string_view property,
                    std::string_view text);

// The field of the current record reads text (AsString). field is FIELD of the form's main
// dataset cdsMain, or DATASET.FIELD; a dataset is looked up on the form, then in the data modules
// the form owns, and a dotted DATASET as a path from the application's forms.
void ExpectData(rt::TCustomForm& form, std::string_view field, std::string_view text);
// Item index (0-based) of a combo box, list box or radio group is text.
void ExpectItem(const rt::TControl& control, int index, std::string_view text);
// Picks the item whose text is item, as the user's click or arrow key would (the control's
// OnClick/OnSelect/OnChange run); a list view's item by its caption. Raises when the control is
// disabled or has no such item.
void SelectItem(rt::TControl& control, std::string_view item);
// A grid's cell shows text: row 1 is the first data row and 0 the titles; column is a number
// from 1 (fixed columns and the indicator not counted) or a field name (a data grid) or title.
void ExpectCell(rt::TControl& grid, int row, std::string_view column, std::string_view text);
// Column of a data grid is wide enough for its title and for the text of every fetched row, as
// the window system measures them in the grid's fonts: nothing is cut short.
void ExpectColumnFits(rt::TControl& grid, std::string_view column);
// The grid's current cell shows whole in its window: inside the grid's cell area and every
// control around it. With a column (as for ExpectCell, "" for any) the current cell is in it.
void ExpectCellShown(rt::TControl& grid, std::string_view column);
// Puts text into a string grid's cell as the user would: the cell is clicked; a pick-list
// cell's list is opened and stepped with Down to the item text, a check cell toggled with Space
// until it reads text ("1" or "0"), any other cell typed into and left with Enter. Raises when
// the grid refuses the cell or the text.
void EnterCell(rt::TControl& grid, int row, std::string_view column, std::string_view text);
// Clicks data row (from 1) and column of a data grid as the user would, with Ctrl held down
// when ctrl; raises when the grid does not move there.
void ClickCell(rt::TControl& grid, int row, std::string_view column, bool ctrl);
// The mouse comes to rest over data row (from 1) and column of a data grid, with Ctrl held down
// when ctrl, as the window reports a move there.
void HoverCell(rt::TControl& grid, int row, std::string_view column, bool ctrl);
// The grid has rows data rows (a data grid: those fetched so far; a string grid: its non-fixed
// rows).
void ExpectRows(rt::TControl& grid, int rows);

// The sub-items of a menu item (or of a menu's top level) as "|"-separated captions, each with
// " [x]" when checked and " [off]" when disabled; hidden items are left out.
rt::AnsiString MenuItemsText(const rt::TComponent& menu);
// The menu's sub-items read text (see MenuItemsText).
void ExpectMenu(const rt::TComponent& menu, std::string_view text);
// Clicks the visible, enabled sub-item of menu captioned caption (accelerator marks ignored).
void ClickMenuSubItem(rt::TComponent& menu, std::string_view caption);

} // namespace host
