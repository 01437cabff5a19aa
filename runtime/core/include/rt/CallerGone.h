#pragma once
// Whether the caller of the call this thread serves has gone away. A server sets the check
// around each call it runs for a client, so that long work done for the call (a statement) can
// be stopped from a watchdog thread once nobody waits for its answer.

#include <functional>

namespace rt {

// Answers true once the caller has gone; callable from any thread while the call runs.
using CallerGoneCheck = std::function<bool()>;

// The check of the call this thread serves; an empty function outside a call.
const CallerGoneCheck& CurrentCallerGoneCheck();

// Sets the thread's check for its lifetime and puts the previous one back after.
class CallerScope {
public:
    explicit CallerScope(CallerGoneCheck check);
    ~CallerScope();
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    CallerGoneCheck m_previous;
};

} // namespace rt
