#pragma once
// Where the items of a list box or a list view lie as the window shows them now: for the
// handlers that follow the mouse over the items (a hint for an item cut off, say). A list gets
// moves without a button held when its OnMouseMove is set before it gets its window.

#include "rt/ui/Controls.h"

namespace rt {

// An item of a list and the row it shows in.
struct TItemPlace {
    // -1: no item lies there.
    int Index = -1;
    // The row in the list's client coordinates, as wide as the list shows it.
    TRect Row;
    // The width the item's text needs, as the list would draw it whole.
    int TextWidth = 0;
};

// The item of a list box or list view at x, y of its item area, in the coordinates the list's
// mouse events give; Index -1 where none lies (or the list has no window).
TItemPlace ItemPlaceAt(const TWinControl& list, int x, int y);

} // namespace rt
