#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kormel::store {
class Database;
}

namespace kormel::schema {

// Work factors of the password hash (Argon2id): libsodium's interactive limits by default.
struct PasswordLimits {
    unsigned long long opsLimit;
    std::size_t memLimit;
    static PasswordLimits interactive();
    static PasswordLimits minimum(); // only for tests and throwaway data
};

// A crypto_pwhash_str string for the password. Hashes and checks take turns: at most two run at
// once in the process, so parallel logins wait rather than each taking the work factor's memory.
std::string hashPassword(std::string_view password,
                         const PasswordLimits& limits = PasswordLimits::interactive());

// Whether the password matches the hash (false for an empty or malformed hash).
bool checkPassword(std::string_view hash, std::string_view password);

// Who a ticket was issued to.
struct TicketOwner {
    std::string user;
    std::string company;         // COMPANIES.COMPANY_ID
    std::string companyDatabase; // COMPANIES.DB_NAME
    std::int64_t expiresAt = 0;  // Unix seconds
};

// Logins, tickets and passwords over the system tables USERS, USER_COMPANIES, COMPANIES and
// TICKETS. A refusal is an empty answer, the same whatever the cause, so a caller cannot tell an
// unknown user from a wrong password. Store failures throw store::StoreError.
class LoginService {
public:
    explicit LoginService(store::Database& db, std::int64_t ticketLifetimeSeconds = 12 * 3600);

    // A new ticket (64 hex digits) when the user exists, is enabled, the password matches and
    // the user may use the company (its COMPANY_ID or DB_NAME, any case); else nothing.
    // Expired tickets are purged first.
    std::optional<std::string> login(std::string_view user, std::string_view password,
                                     std::string_view company);

    // The ticket's owner while it is valid and its user is enabled and still allowed in its
    // company; nothing otherwise. An expired ticket is deleted.
    std::optional<TicketOwner> verify(std::string_view ticket);

    // Ends the ticket; unknown tickets are ignored.
    void logout(std::string_view ticket);

    // Sets a user's password; false when the user does not exist.
    bool setPassword(std::string_view user, std::string_view password);

    // Deletes expired tickets and returns how many.
    std::int64_t purgeExpired();

    // The clock in Unix seconds (tests move it).
    void setClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    void setPasswordLimits(const PasswordLimits& limits) { m_limits = limits; }

private:
    store::Database& m_db; // observer; outlives the service
    std::int64_t m_lifetime;
    std::function<std::int64_t()> m_clock;
    PasswordLimits m_limits;
};

// The hex BLAKE2b-256 hash under which a ticket is stored.
std::string ticketHash(std::string_view ticket);

} // namespace kormel::schema
