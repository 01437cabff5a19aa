#pragma once

#include <cstdint>
#include <ctime>

namespace kormel::store {

// A point on the monotonic clock after which a statement must stop; 0 ms means never.
class Deadline {
public:
    Deadline() = default;
    explicit Deadline(std::uint32_t ms)
        : m_set(ms != 0), m_at(nowNs() + std::int64_t(ms) * 1000000) {}

    bool passed() const { return m_set && nowNs() >= m_at; }
    bool set() const { return m_set; }

private:
    static std::int64_t nowNs() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    bool m_set = false;
    std::int64_t m_at = 0;
};

} // namespace kormel::store
