// Logins and tickets on both backends: refusals that look alike, expiry, forged tickets, logout,
// password changes, and tickets checked by a second server sharing the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemaFixture.h"
#include "kormel/schema/Login.h"
#include "kormel/schema/Schema.h"
#include "kormel/sql/Ascii.h"

namespace kormel::schema::tests {
namespace {

// Each test starts with the system schema, two companies and three users who share one hash of
// "secret". DS is enabled, OFF is disabled, and NEW is enabled with an empty hash. All three have
// rights on DEMO and none on ACME.
class LoginCore : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        createSystemSchema(*db);
        const std::string hash = hashPassword("secret", PasswordLimits::minimum());
        db->execute("INSERT INTO \"sys\".\"COMPANIES\" (\"COMPANY_ID\", \"NAME\", \"DB_NAME\") "
                    "VALUES ('DEMO', 'Demo', 'DEMODB'), ('ACME', 'Acme', 'ACME')");
        // sql() turns ?1 into $1 on PostgreSQL. The single parameter fills both hash slots.
        db->execute(
            sql("INSERT INTO \"sys\".\"USERS\" (\"USER_ID\", \"NAME\", \"GROUP_ID\", "
                "\"PASSWORD_HASH\", \"DISABLED\") VALUES ('DS', 'Admin', 'ADMIN', ?1, "
                "'N'), ('OFF', 'Gone', 'ADMIN', ?1, 'Y'), ('NEW', 'New', 'ADMIN', '', 'N')"),
            {hash});
        db->execute("INSERT INTO \"sys\".\"USER_COMPANIES\" (\"USER_ID\", \"COMPANY_ID\") VALUES "
                    "('DS', 'DEMO'), ('OFF', 'DEMO'), ('NEW', 'DEMO')");
        // 3600 is the ticket lifetime in seconds, as the expiry checks show: expiresAt is now +
        // 3600.
        service = std::make_unique<LoginService>(*db, 3600);
        // The clock reads the fixture's now, so tests move time by changing now instead of
        // waiting.
        service->setClock([this] { return now; });
        service->setPasswordLimits(PasswordLimits::minimum());
    }

    std::int64_t now = 1700000000;
    std::unique_ptr<LoginService> service;
};

TEST_P(LoginCore, AcceptedLoginGivesATicketNamingUserAndCompany) {
    // The company can be named by its id in either case or by its database name. All three resolve
    // to DEMO with database DEMODB.
    for (const char* company : {"DEMO", "demo", "DEMODB"}) {
        SCOPED_TRACE(company);
        const auto ticket = service->login("DS", "secret", company);
        ASSERT_TRUE(ticket.has_value());
        EXPECT_EQ(64u, ticket->size());
        const auto owner = service->verify(*ticket);
        ASSERT_TRUE(owner.has_value());
        EXPECT_EQ("DS", owner->user);
        EXPECT_EQ("DEMO", owner->company);
        EXPECT_EQ("DEMODB", owner->companyDatabase);
        EXPECT_EQ(now + 3600, owner->expiresAt);
    }
    // Only the hash of a ticket is stored.
    const auto ticket = service->login("DS", "secret", "DEMO");
    // Searching by the raw ticket finds no row, while searching by ticketHash(ticket) finds
    // exactly one.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"sys\".\"TICKETS\" WHERE \"TICKET_HASH\" = ?1",
                        {*ticket}));
    EXPECT_EQ(1, scalar("SELECT COUNT(*) FROM \"sys\".\"TICKETS\" WHERE \"TICKET_HASH\" = ?1",
                        {ticketHash(*ticket)}));
}

// The cases fail for different reasons, but each must give only an empty optional, so a caller
// cannot tell which check refused.
TEST_P(LoginCore, EveryRefusalLooksTheSame) {
    struct Case {
        const char* why;
        const char* user;
        const char* password;
        const char* company;
    };
    for (const Case& c :
         {Case{"wrong password", "DS", "Secret", "DEMO"}, Case{"empty password", "DS", "", "DEMO"},
          Case{"unknown user", "NOBODY", "secret", "DEMO"},
          Case{"user in other case", "ds", "secret", "DEMO"},
          Case{"disabled user", "OFF", "secret", "DEMO"},
          Case{"user without password", "NEW", "", "DEMO"},
          Case{"company without rights", "DS", "secret", "ACME"},
          Case{"unknown company", "DS", "secret", "NOPE"},
          Case{"password with trailing NUL", "DS", "secret\0", "DEMO"}}) {
        SCOPED_TRACE(c.why);
        // A char* literal ends at its NUL, so this case builds the 7-byte string explicitly.
        const std::string password = std::string(c.why) == "password with trailing NUL"
                                         ? std::string("secret\0", 7)
                                         : std::string(c.password);
        EXPECT_FALSE(service->login(c.user, password, c.company).has_value());
    }
    // No refused login may leave a ticket row behind.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"sys\".\"TICKETS\""));
}

TEST_P(LoginCore, ExpiredForgedAndLoggedOutTicketsAreRefused) {
    const std::string ticket = *service->login("DS", "secret", "DEMO");
    std::string flipped = ticket;
    // Changes one character and keeps the length at 64.
    flipped[10] = flipped[10] == 'a' ? 'b' : 'a';
    const std::string upper = sql::upperAscii(ticket);
    // The candidates are: empty, 64 zeros, one character changed, one short, one long, the
    // upper-case form (or a longer string when upper-casing changes nothing), the stored hash, a
    // leading quote, and an embedded NUL.
    for (const std::string& forged :
         {std::string(), std::string(64, '0'), flipped, ticket.substr(0, 63), ticket + "0",
          upper == ticket ? ticket + "x" : upper, ticketHash(ticket),
          std::string(ticket).replace(0, 1, "'"), std::string(ticket).replace(5, 1, 1, '\0')}) {
        SCOPED_TRACE(forged);
        EXPECT_FALSE(service->verify(forged).has_value());
    }

    // For a ticket issued at T, T+3599 verifies and T+3600 does not, so expiry takes effect at
    // exactly now + 3600.
    now += 3599;
    EXPECT_TRUE(service->verify(ticket).has_value());
    now += 1;
    EXPECT_FALSE(service->verify(ticket).has_value()) << "valid at its expiry second";
    // An expired ticket goes when presented; one nobody presents goes with the purge.
    EXPECT_EQ(0, service->purgeExpired());
    // At T+3600 this ticket expires at T+7200. Moving now to T+7200 makes the purge remove it,
    // returning 1, without the ticket ever being presented.
    ASSERT_TRUE(service->login("DS", "secret", "DEMO"));
    now += 3600;
    EXPECT_EQ(1, service->purgeExpired());

    // Back to T+3600 so the next ticket is fresh for the logout check.
    now -= 3600;
    const std::string second = *service->login("DS", "secret", "DEMO");
    service->logout(second);
    // Logging out a string that is no ticket must not throw.
    service->logout("not a ticket");
    EXPECT_FALSE(service->verify(second).has_value());
}

// The second service opens its own Database on the same config and is built without a lifetime,
// yet it verifies the ticket, so ticket state lives in the store. Its logout also ends the ticket
// for the first service.
TEST_P(LoginCore, TicketIsValidOnAnotherServerSharingTheStore) {
    const std::string ticket = *service->login("DS", "secret", "DEMO");
    auto otherDb = store::Database::open(config);
    LoginService other(*otherDb);
    other.setClock([this] { return now; });
    const auto owner = other.verify(ticket);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ("DS", owner->user);
    other.logout(ticket);
    EXPECT_FALSE(service->verify(ticket).has_value());
}

TEST_P(LoginCore, SetPasswordReplacesTheOldOne) {
    // NEW starts with an empty hash, which refuses every login. setPassword gives it a working
    // password.
    EXPECT_TRUE(service->setPassword("NEW", "first"));
    EXPECT_TRUE(service->login("NEW", "first", "DEMO").has_value());
    EXPECT_TRUE(service->setPassword("NEW", "second"));
    EXPECT_FALSE(service->login("NEW", "first", "DEMO").has_value());
    EXPECT_TRUE(service->login("NEW", "second", "DEMO").has_value());
    // An unknown user gives false.
    EXPECT_FALSE(service->setPassword("NOBODY", "x"));
}

TEST(PasswordHash, FormatAndChecks) {
    const std::string hash = hashPassword("口令 with UTF-8", PasswordLimits::minimum());
    // rfind at position 0 checks that the hash begins with "$argon2id$".
    EXPECT_EQ(0u, hash.rfind("$argon2id$", 0)) << hash;
    EXPECT_TRUE(checkPassword(hash, "口令 with UTF-8"));
    // Two hashes of the same password differ, so each call uses its own salt.
    EXPECT_NE(hash, hashPassword("口令 with UTF-8", PasswordLimits::minimum())) << "no salt";
    for (const std::string& bad : {std::string(), std::string("plain"),
                                   hash.substr(0, hash.size() - 2), std::string(200, 'x')}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(checkPassword(bad, "口令 with UTF-8"));
    }
    // A prefix of the right password is refused.
    EXPECT_FALSE(checkPassword(hash, "口令"));
}

KORMEL_BOTH_BACKENDS(LoginCore);

} // namespace
} // namespace kormel::schema::tests
