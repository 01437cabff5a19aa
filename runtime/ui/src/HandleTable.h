#pragma once
// The table of window handles (small integers) and the queue of posted messages.

#include "rt/ui/Controls.h"

namespace rt::handles {

// A new handle number for control.
HWND Allocate(TWinControl* control);
// Forgets handle (the control is going away).
void Release(HWND handle);
// The control of handle, or nullptr.
TWinControl* Lookup(HWND handle);

// Queues a message for later delivery.
void Post(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers the messages queued so far (not those they post); true when any was queued.
bool DeliverPosted();
// Number of messages waiting.
int PendingPosted();

} // namespace rt::handles
