#pragma once
// The system beep. A test (or a script) counts the beeps of a scope with TScopedBeepCounter
// instead of hearing them; without one the window system sounds its bell.

namespace rt {

// Sounds the system beep once.
void MessageBeep();

// Counts the beeps given while it lives (the innermost counter only); it silences them.
class TScopedBeepCounter {
public:
    TScopedBeepCounter();
    ~TScopedBeepCounter();
    TScopedBeepCounter(const TScopedBeepCounter&) = delete;
    TScopedBeepCounter& operator=(const TScopedBeepCounter&) = delete;

    int Count() const { return m_count; }

private:
    friend void MessageBeep();
    TScopedBeepCounter* m_previous;
    int m_count = 0;
};

} // namespace rt
