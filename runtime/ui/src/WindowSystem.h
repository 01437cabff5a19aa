#pragma once
// What the Qt-free runtime asks of the window system (implemented in src/qt). All functions
// do nothing useful when no QApplication exists.

#include <functional>

#include "rt/Graphics.h"

namespace rt::windowsystem {

// True when a QApplication exists (peers can be made).
bool Available();
// Creates the QApplication when none exists yet (the host's explicit start).
void Initialize(int& argc, char** argv);
// Processes pending window-system events once.
void ProcessEvents();
// Runs a nested event loop until done() answers true (checked after each event batch).
void RunModalLoop(const std::function<bool()>& done);
// Arranges for Application's posted messages to be delivered from the event loop.
void WakeUp();
// The screen's size in pixels (1024 x 768 without a window system).
int ScreenWidth();
int ScreenHeight();
// Mirrors Screen->Cursor (crDefault removes the override).
void SetOverrideCursor(TCursor cursor);
// True when no person can answer a window (offscreen or minimal platform).
bool Headless();
// Sounds the bell.
void Beep();

} // namespace rt::windowsystem
