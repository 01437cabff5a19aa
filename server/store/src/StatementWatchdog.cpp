#include "StatementWatchdog.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kormel::store {

namespace {

struct Watched {
    Deadline deadline;
    std::function<bool()> callerGone;
    std::function<void()> interrupt;
    std::atomic<StopReason>* reason;
    bool stopped = false;
};

// The watchdog thread starts with the first statement watched and sleeps while nothing runs.
// It is never destroyed: connection threads may still run statements while the process exits.
class Watchdog {
public:
    static Watchdog& instance() {
        static Watchdog* const watchdog = new Watchdog;
        return *watchdog;
    }

    std::uint64_t add(Watched watched) {
        std::lock_guard lock(m_mutex);
        const std::uint64_t id = ++m_lastId;
        m_watched.emplace(id, std::move(watched));
        m_addedSinceTick = true;
        if (!m_started) {
            m_started = true;
            std::thread([this] { loop(); }).detach();
        }
        // Only a sleeping watchdog needs waking: a ticking one sees the statement at its next
        // tick. Waking it for every statement cost a thread switch per statement.
        if (m_sleeping)
            m_wake.notify_one();
        return id;
    }

    // Once this returns, the statement's interrupt is not running and will not run.
    void remove(std::uint64_t id) {
        std::lock_guard lock(m_mutex);
        m_watched.erase(id);
    }

private:
    Watchdog() = default;

    void loop() {
        std::unique_lock lock(m_mutex);
        int idleTicks = 0;
        for (;;) {
            // It keeps ticking a while after the last statement ended, as statements usually
            // come in runs, and then sleeps until one is added.
            idleTicks = m_watched.empty() && !m_addedSinceTick ? idleTicks + 1 : 0;
            m_addedSinceTick = false;
            if (idleTicks > kIdleTicksBeforeSleep) {
                m_sleeping = true;
                m_wake.wait(lock, [this] { return !m_watched.empty(); });
                m_sleeping = false;
                idleTicks = 0;
            } else {
                m_wake.wait_for(lock, std::chrono::milliseconds(StatementWatchdog::kTickMs));
            }
            for (auto& [id, w] : m_watched) {
                if (w.stopped)
                    continue;
                StopReason why = StopReason::None;
                if (w.deadline.passed())
                    why = StopReason::TimeLimit;
                else if (w.callerGone && w.callerGone())
                    why = StopReason::CallerGone;
                if (why == StopReason::None)
                    continue;
                w.stopped = true;
                w.reason->store(why);
                w.interrupt();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, Watched> m_watched;
    std::uint64_t m_lastId = 0;
    bool m_started = false;
    bool m_sleeping = false;       // waiting for a statement, not ticking
    bool m_addedSinceTick = false; // a statement came since the last tick
    static constexpr int kIdleTicksBeforeSleep = 50;
};

} // namespace

StatementWatchdog::Watch::Watch(Deadline deadline, std::function<bool()> callerGone,
                                std::function<void()> interrupt, std::atomic<StopReason>& reason) {
    reason.store(StopReason::None);
    if (!deadline.set() && !callerGone)
        return;
    m_id = Watchdog::instance().add(
        Watched{deadline, std::move(callerGone), std::move(interrupt), &reason});
}

StatementWatchdog::Watch::~Watch() {
    if (m_id != 0)
        Watchdog::instance().remove(m_id);
}

} // namespace kormel::store
