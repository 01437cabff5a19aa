#pragma once
// Drives forms as a person would, for tests and scripts: keys and characters become real
// window-system key events sent to the focused control's widget, clicks real mouse events,
// so key preview, OnKeyDown clearing, focus moves and OnChange all run their normal path.

#include <string_view>

#include "rt/ui/Forms.h"

namespace rt::testdriver {

// The control that receives keys: the active form's active control (or the form itself).
TWinControl* FocusedControl();
// Presses and releases a virtual key with shift state on the focused control.
void SendKey(Word key, TShiftState shift = {});
// Presses and releases a virtual key on control, which is focused first.
void SendKeyTo(TWinControl* control, Word key, TShiftState shift = {});
// Types text (bytes in the focused control's code page) one character at a time.
void TypeText(std::string_view bytes);
// Sends the characters of text straight to control's widget, wherever the focus is: stray
// input, such as keys aimed at a disabled control, which the window system hands no further.
void TypeTextInto(TWinControl* control, std::string_view bytes);
// Focuses control (its form becomes the active form) and processes the events.
void Focus(TWinControl* control);
// Clicks the middle of control with the left button.
void Click(TControl* control);
// Clicks control with the left button at x, y of its client area.
void ClickAt(TControl* control, int x, int y);
void DblClick(TControl* control);
// Moves the mouse, no button held, to x, y of control's client area (the widget there gets it).
void MoveMouse(TControl* control, int x, int y);
// Moves the mouse, no button held, over the middle of item index of a list box or list view.
void MoveOverItem(TControl* list, int index);
// Drags item from of a list view with the left button and drops it on item to (-1: below the
// last item): press, move and release on the list's item area.
void DragItem(TControl* list, int from, int to);
// Handles pending events and posted messages.
void ProcessMessages();
// The component named by a dotted path starting at a form or data module ("frmMain.btnOk");
// nullptr when a step is missing.
TComponent* FindByPath(std::string_view path);
// Writes a PNG image of the control (a form: its client area) as the window system paints it
// to path; false when it could not.
bool GrabToPng(TControl* control, std::string_view path);

// Where a grid's current cell lies and the part of the grid's cell area its window shows (clipped
// by every control around it), both in the window's coordinates; false when the control is no
// grid shown in a widget or has no current cell.
bool CurrentCellInWindow(TControl* grid, TRect& cell, TRect& shown);

} // namespace rt::testdriver
