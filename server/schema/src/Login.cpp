/*
 * Hashes and checks passwords with libsodium and issues, verifies and ends login tickets over the
 * system tables. login looks up the user and checks the password, using a decoy hash when there is
 * no usable one so that refusals cost similar time. It then checks the company, purges expired
 * tickets and stores only the BLAKE2b hash of a new random ticket. verify and logout hash the
 * presented ticket the same way to find its row. Every password hash or check holds one of two
 * process-wide HashTurn slots while it runs.
 */
#include "kormel/schema/Login.h"

#include <sodium.h>

#include <array>
#include <ctime>
#include <semaphore>
#include <stdexcept>

#include "Placeholders.h"
#include "kormel/sql/Ascii.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"

namespace kormel::schema {
namespace {

constexpr std::size_t TicketBytes = 32;

// sodium_init runs once per process through the static; if it failed, every later call throws.
void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

std::string toHex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex writes a terminating NUL, so the buffer has one extra byte, which is dropped
    // afterwards.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// Accepts only what toHex makes of a ticket: exactly 64 characters from 0-9 and lowercase a-f.
// Anything else is refused before any hashing or query.
bool isTicketText(std::string_view ticket) {
    if (ticket.size() != TicketBytes * 2)
        return false;
    for (char c : ticket)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// NULL and non-text values become the empty string, which callers read as no hash or as not
// disabled.
std::string text(const store::Value& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    return {};
}

// A hash of a password nobody has, checked for unknown users so that a refusal costs the same
// time whether or not the user exists.
const std::string& decoyHash() {
    static const std::string hash = hashPassword("decoy password for unknown users");
    return hash;
}

// Each hash or check takes the memory of its work factor (64 MiB interactive): at most this many
// run at once, the others wait their turn, so parallel logins cannot add memory without bound.
constexpr std::ptrdiff_t kConcurrentHashes = 2;

// Holds a process-wide semaphore slot for its lifetime; a third concurrent hash or check blocks in
// the constructor until one finishes.
class HashTurn {
public:
    HashTurn() { slots().acquire(); }
    ~HashTurn() { slots().release(); }
    HashTurn(const HashTurn&) = delete;
    HashTurn& operator=(const HashTurn&) = delete;

private:
    static std::counting_semaphore<kConcurrentHashes>& slots() {
        static std::counting_semaphore<kConcurrentHashes> instance(kConcurrentHashes);
        return instance;
    }
};

std::int64_t systemClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

} // namespace

PasswordLimits PasswordLimits::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordLimits PasswordLimits::minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::string hashPassword(std::string_view password, const PasswordLimits& limits) {
    initSodium();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // The slot is released when turn leaves scope, including when the throw below unwinds.
    const HashTurn turn;
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), limits.opsLimit,
                              limits.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return std::string(out.data());
}

bool checkPassword(std::string_view hash, std::string_view password) {
    initSodium();
    // An empty hash, or one too long to fit crypto_pwhash_STRBYTES with its terminator, is refused
    // without hashing.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const std::string terminated(hash); // the library reads a NUL-terminated string
    const HashTurn turn;
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

std::string ticketHash(std::string_view ticket) {
    initSodium();
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(ticket.data()), ticket.size(),
                       nullptr, 0);
    return toHex(digest.data(), digest.size());
}

LoginService::LoginService(store::Database& db, std::int64_t ticketLifetimeSeconds)
    : m_db(db), m_lifetime(ticketLifetimeSeconds), m_clock(systemClock),
      m_limits(PasswordLimits::interactive()) {
    initSodium();
    decoyHash(); // made now, so the first refusal of an unknown user takes no longer than later
                 // ones
}

std::optional<std::string> LoginService::login(std::string_view user, std::string_view password,
                                               std::string_view company) {
    const store::ResultSet users =
        m_db.query(detail::forBackend(
                       m_db, "SELECT \"PASSWORD_HASH\", \"DISABLED\" FROM \"sys\".\"USERS\" WHERE "
                             "\"USER_ID\" = ?1"),
                   {std::string(user)});
    if (users.rows.empty()) {
        checkPassword(decoyHash(), password);
        return std::nullopt;
    }
    const std::string hash = text(users.rows[0][0]);
    // Only the exact value "Y" disables a user; NULL, empty or any other value counts as enabled.
    const bool enabled = text(users.rows[0][1]) != "Y";
    // The password is checked even for a disabled user or an empty stored hash, so every refusal
    // past this point costs one hash check.
    const bool matches = checkPassword(hash.empty() ? decoyHash() : hash, password);
    if (!matches || !enabled || hash.empty())
        return std::nullopt;

    // The requested company is upper-cased and compared with the upper-cased COMPANY_ID and
    // DB_NAME, so "demo" matches DEMO. The ticket records the COMPANY_ID found, whichever column
    // matched.
    const store::ResultSet companies = m_db.query(
        detail::forBackend(
            m_db,
            "SELECT c.\"COMPANY_ID\" FROM \"sys\".\"COMPANIES\" c JOIN "
            "\"sys\".\"USER_COMPANIES\" u ON u.\"COMPANY_ID\" = c.\"COMPANY_ID\" WHERE "
            "u.\"USER_ID\" = ?1 AND (UPPER(c.\"COMPANY_ID\") = ?2 OR UPPER(c.\"DB_NAME\") = ?2)"),
        {std::string(user), sql::upperAscii(company)});
    if (companies.rows.empty())
        return std::nullopt;

    // Expired tickets are removed here, on successful logins, and by direct calls to purgeExpired.
    purgeExpired();
    std::array<unsigned char, TicketBytes> random{};
    randombytes_buf(random.data(), random.size());
    std::string ticket = toHex(random.data(), random.size());
    // Only the hex text returned to the caller carries the secret: the raw bytes are wiped and the
    // table keeps ticketHash of that text.
    sodium_memzero(random.data(), random.size());
    const std::int64_t now = m_clock();
    // The expiry is now + m_lifetime; with the default lifetime, a ticket issued at 1000 expires
    // at 44200.
    m_db.execute(
        detail::forBackend(
            m_db, "INSERT INTO \"sys\".\"TICKETS\" (\"TICKET_HASH\", \"USER_ID\", "
                  "\"COMPANY_ID\", \"ISSUED_AT\", \"EXPIRES_AT\") VALUES (?1, ?2, ?3, ?4, ?5)"),
        {ticketHash(ticket), std::string(user), text(companies.rows[0][0]), now, now + m_lifetime});
    return ticket;
}

std::optional<TicketOwner> LoginService::verify(std::string_view ticket) {
    if (!isTicketText(ticket))
        return std::nullopt;
    const std::string hash = ticketHash(ticket);
    // The user must still be enabled and still be allowed in the ticket's company.
    const store::ResultSet r = m_db.query(
        detail::forBackend(
            m_db, "SELECT t.\"TICKET_HASH\", t.\"USER_ID\", t.\"COMPANY_ID\", c.\"DB_NAME\", "
                  "t.\"EXPIRES_AT\" FROM \"sys\".\"TICKETS\" t JOIN \"sys\".\"COMPANIES\" c ON "
                  "c.\"COMPANY_ID\" = t.\"COMPANY_ID\" JOIN \"sys\".\"USERS\" u ON "
                  "u.\"USER_ID\" = t.\"USER_ID\" JOIN \"sys\".\"USER_COMPANIES\" uc ON "
                  "uc.\"USER_ID\" = t.\"USER_ID\" AND uc.\"COMPANY_ID\" = t.\"COMPANY_ID\" "
                  "WHERE t.\"TICKET_HASH\" = ?1 AND COALESCE(u.\"DISABLED\", 'N') <> 'Y'"),
        {hash});
    if (r.rows.empty())
        return std::nullopt;
    const std::string stored = text(r.rows[0][0]);
    // The lookup already matched; the constant-time compare keeps the check independent of
    // how the backend compares texts.
    if (stored.size() != hash.size() || sodium_memcmp(stored.data(), hash.data(), hash.size()) != 0)
        return std::nullopt;
    // A missing or non-integer expiry counts as expired, and so does an expiry equal to the clock,
    // which matches purgeExpired's <= test.
    const auto* expires = std::get_if<std::int64_t>(&r.rows[0][4]);
    if (expires == nullptr || *expires <= m_clock()) {
        logout(ticket);
        return std::nullopt;
    }
    return TicketOwner{text(r.rows[0][1]), text(r.rows[0][2]), text(r.rows[0][3]), *expires};
}

void LoginService::logout(std::string_view ticket) {
    if (!isTicketText(ticket))
        return;
    m_db.execute(
        detail::forBackend(m_db, "DELETE FROM \"sys\".\"TICKETS\" WHERE \"TICKET_HASH\" = ?1"),
        {ticketHash(ticket)});
}

bool LoginService::setPassword(std::string_view user, std::string_view password) {
    const std::string hash = hashPassword(password, m_limits);
    // execute returns the number of rows changed, and zero means no such USER_ID. The hash is
    // computed first, so an unknown user still costs one hash.
    return m_db.execute(
               detail::forBackend(m_db, "UPDATE \"sys\".\"USERS\" SET \"PASSWORD_HASH\" = ?1 WHERE "
                                        "\"USER_ID\" = ?2"),
               {hash, std::string(user)}) > 0;
}

std::int64_t LoginService::purgeExpired() {
    return m_db.execute(
        detail::forBackend(m_db, "DELETE FROM \"sys\".\"TICKETS\" WHERE \"EXPIRES_AT\" <= ?1"),
        {m_clock()});
}

} // namespace kormel::schema
