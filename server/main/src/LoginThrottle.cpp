/*
 * Throttles login attempts by counting failures per user name and per client address, each in its
 * own table, both guarded by one mutex. A caller runs admit before an attempt and then finish with
 * the same user, address and outcome; admit reserves a pending slot in both tables that finish
 * releases. Repeated failures lock an entry for a time that doubles with each further failure, up
 * to a ceiling. Idle entries are dropped only when a table fills.
 */
#include "kormel/services/LoginThrottle.h"

#include <algorithm>
#include <chrono>

#include "TextUtil.h"

namespace kormel::services {

namespace {

// Entries kept per table; idle ones are dropped first when it is full.
constexpr std::size_t kMaxEntries = 50000;
// Bytes of a user name that count: no stored user has a longer one.
constexpr std::size_t kMaxUserKey = 128;

// Monotonic seconds, so changes to the wall clock neither shorten nor extend a lock; used when no
// clock is given.
std::int64_t steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Builds the wait text for a refusal: 1 gives "1 second", 30 gives "30 seconds".
std::string seconds(std::int64_t n) {
    return n == 1 ? "1 second" : std::to_string(n) + " seconds";
}

} // namespace

// An empty clock falls back to steadySeconds; a caller may pass its own source of seconds.
LoginThrottle::LoginThrottle(LoginThrottleLimits limits, std::function<std::int64_t()> clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : steadySeconds) {}

// Returns 0 when another attempt may start, else the seconds to wait. Attempts still in flight
// count alongside failures, so with limit 5, 3 failures and 2 pending, a further concurrent
// attempt waits 1 second rather than passing the limit.
std::int64_t LoginThrottle::wait(Entry& entry, int limit, std::int64_t now) const {
    if (entry.lockedUntil > now)
        return entry.lockedUntil - now;
    // Failures are forgotten only when none are pending and forgetSeconds have passed since the
    // last one.
    if (entry.failures > 0 && entry.pending == 0 &&
        entry.lastFailure + m_limits.forgetSeconds <= now)
        entry.failures = 0;
    if (entry.failures + entry.pending < limit)
        return 0;
    // A lock that ran out allows one attempt at a time; a further failure locks again, longer.
    if (entry.failures >= limit && entry.pending == 0)
        return 0;
    return 1;
}

void LoginThrottle::failed(Entry& entry, int limit, std::int64_t now) const {
    ++entry.failures;
    entry.lastFailure = now;
    if (entry.failures < limit)
        return;
    // Each failure past the limit doubles the lock, with at most 20 doublings so the shift stays
    // small: with lockSeconds 60 and limit 5, failures 5, 6 and 7 lock for 60, 120 and 240
    // seconds, never longer than maxLockSeconds.
    const int doublings = std::min(entry.failures - limit, 20);
    const std::int64_t lock = std::min<std::int64_t>(
        static_cast<std::int64_t>(m_limits.lockSeconds) << doublings, m_limits.maxLockSeconds);
    entry.lockedUntil = now + lock;
}

// Returns whether a new entry fits; a full table first drops entries with nothing pending, no
// running lock and failures old enough to be forgotten.
bool LoginThrottle::room(Table& table, std::int64_t now) const {
    if (table.size() < kMaxEntries)
        return true;
    std::erase_if(table, [&](const auto& item) {
        const Entry& e = item.second;
        return e.pending == 0 && e.lockedUntil <= now &&
               e.lastFailure + m_limits.forgetSeconds <= now;
    });
    return table.size() < kMaxEntries;
}

std::string LoginThrottle::admit(std::string_view user, std::string_view address) {
    // Only the first 128 bytes count, upper-cased, so user names that differ only in ASCII case
    // share an entry.
    const std::string userKey = upperAscii(user.substr(0, kMaxUserKey));
    std::lock_guard guard(m_lock);
    const std::int64_t now = m_clock();
    auto userAt = m_users.find(userKey);
    auto addressAt = m_addresses.find(address);
    // A new entry is refused rather than added when its table cannot make room, so neither table
    // ever holds more than kMaxEntries entries.
    if ((userAt == m_users.end() && !room(m_users, now)) ||
        (addressAt == m_addresses.end() && !room(m_addresses, now)))
        return "Too many failed logins on this server: try again later";
    if (userAt == m_users.end())
        userAt = m_users.emplace(userKey, Entry{}).first;
    if (addressAt == m_addresses.end())
        addressAt = m_addresses.emplace(std::string(address), Entry{}).first;

    // The address is checked before the user, so the address message is the one returned when both
    // must wait.
    if (const std::int64_t w = wait(addressAt->second, m_limits.failuresPerAddress, now))
        return "Too many failed logins from this address: try again in " + seconds(w);
    if (const std::int64_t w = wait(userAt->second, m_limits.failuresPerUser, now))
        return "Too many failed logins for this user: try again in " + seconds(w);
    // The admitted attempt counts as pending in both tables until finish is called.
    ++userAt->second.pending;
    ++addressAt->second.pending;
    return {};
}

void LoginThrottle::finish(std::string_view user, std::string_view address, bool succeeded) {
    const std::string userKey = upperAscii(user.substr(0, kMaxUserKey));
    std::lock_guard guard(m_lock);
    const std::int64_t now = m_clock();
    if (auto at = m_users.find(userKey); at != m_users.end()) {
        Entry& e = at->second;
        // Clamped at zero so a finish without a matching admit cannot make pending negative.
        e.pending = std::max(e.pending - 1, 0);
        // Success clears the user's failures and lock but not the address's, so one good login
        // from an address does not erase failures it ran up against other users.
        if (succeeded) {
            e.failures = 0;
            e.lockedUntil = 0;
        } else {
            failed(e, m_limits.failuresPerUser, now);
        }
    }
    if (auto at = m_addresses.find(address); at != m_addresses.end()) {
        Entry& e = at->second;
        e.pending = std::max(e.pending - 1, 0);
        if (!succeeded)
            failed(e, m_limits.failuresPerAddress, now);
    }
}

} // namespace kormel::services
