#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kormel::services {

// When failed logins lock a user name or an address.
struct LoginThrottleLimits {
    // Failed logins of one user name, from anywhere, before the name is locked.
    int failuresPerUser = 5;
    // Failed logins from one address, for any names, before the address is locked.
    int failuresPerAddress = 20;
    // The first lock; each further failure while over the limit doubles it, up to maxLockSeconds.
    int lockSeconds = 60;
    int maxLockSeconds = 900;
    // Failures are forgotten this long after the last one.
    int forgetSeconds = 900;
};

// Counts failed logins per user name (ASCII case ignored, so spellings of one name share a
// count) and per address, and refuses further attempts while either is locked. An attempt in
// progress counts as a failure until it ends, so parallel guesses cannot slip past the limit.
// The count for a user name goes when a login under it succeeds; an address keeps its count
// (a guesser's own account must not reset it). Thread-safe; memory is bounded by forgetting
// idle entries and by a cap on the entries kept.
class LoginThrottle {
public:
    explicit LoginThrottle(LoginThrottleLimits limits = {},
                           std::function<std::int64_t()> clock = nullptr);

    // Empty when user may try to log in from address now (the attempt is then in progress and
    // must be ended with finish); else the text that refuses it.
    std::string admit(std::string_view user, std::string_view address);
    // Ends an admitted attempt.
    void finish(std::string_view user, std::string_view address, bool succeeded);

private:
    struct Entry {
        int failures = 0;
        int pending = 0;
        std::int64_t lastFailure = 0;
        std::int64_t lockedUntil = 0;
    };
    using Table = std::map<std::string, Entry, std::less<>>;

    // Seconds until the entry may try again (0: now), forgetting old failures first.
    std::int64_t wait(Entry& entry, int limit, std::int64_t now) const;
    void failed(Entry& entry, int limit, std::int64_t now) const;
    // Room for one more entry, dropping idle ones when the table is full.
    bool room(Table& table, std::int64_t now) const;

    LoginThrottleLimits m_limits;
    std::function<std::int64_t()> m_clock;
    std::mutex m_lock;
    Table m_users;
    Table m_addresses;
};

} // namespace kormel::services
