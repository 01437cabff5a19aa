// The system beep and the counter that takes its place under test.

#include "rt/ui/Beep.h"

#include "WindowSystem.h"

namespace rt {

namespace {

// The counter of the innermost scope; the user-interface thread's only.
TScopedBeepCounter*& currentCounter() {
    thread_local TScopedBeepCounter* counter = nullptr;
    return counter;
}

} // namespace

TScopedBeepCounter::TScopedBeepCounter() : m_previous(currentCounter()) {
    currentCounter() = this;
}

TScopedBeepCounter::~TScopedBeepCounter() {
    currentCounter() = m_previous;
}

void MessageBeep() {
    if (TScopedBeepCounter* counter = currentCounter()) {
        ++counter->m_count;
        return;
    }
    windowsystem::Beep();
}

} // namespace rt
