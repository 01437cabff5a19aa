#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "Deadline.h"

namespace kormel::store {

// Why a running statement was stopped from outside.
enum class StopReason : int { None, TimeLimit, CallerGone };

// One thread that watches the statements running in the process and stops a statement (through
// its backend's interrupt, which is safe from another thread) when its time limit passes or the
// client it works for has gone. It stops statements however they spend their time: in one
// expensive expression, in a sort, or waiting in the backend.
class StatementWatchdog {
public:
    // Watches one statement for as long as it lives: interrupt() is called at most once, from
    // the watchdog thread, never after the Watch is gone. reason tells the statement why.
    class Watch {
    public:
        Watch(Deadline deadline, std::function<bool()> callerGone, std::function<void()> interrupt,
              std::atomic<StopReason>& reason);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        std::uint64_t m_id = 0;
    };

    // How often the watchdog looks while statements run.
    static constexpr int kTickMs = 20;
};

} // namespace kormel::store
