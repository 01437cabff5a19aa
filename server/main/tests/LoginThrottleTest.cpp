#include <gtest/gtest.h>

#include <string>

#include "kormel/services/LoginThrottle.h"

namespace kormel::services {
namespace {

class LoginThrottleTest : public ::testing::Test {
protected:
    LoginThrottleTest() : m_throttle(limits(), [this] { return m_now; }) {}

    static LoginThrottleLimits limits() {
        LoginThrottleLimits l;
        l.failuresPerUser = 3;
        l.failuresPerAddress = 5;
        l.lockSeconds = 60;
        l.maxLockSeconds = 200;
        l.forgetSeconds = 900;
        return l;
    }

    // One attempt that fails; false when it was refused before the password.
    bool fail(const char* user, const char* address = "10.0.0.1") {
        if (!m_throttle.admit(user, address).empty())
            return false;
        m_throttle.finish(user, address, false);
        return true;
    }

    std::int64_t m_now = 1000;
    LoginThrottle m_throttle;
};

TEST_F(LoginThrottleTest, AUserIsLockedAfterItsFailuresAndLongerEachTime) {
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fail("DS"));
    // Any spelling, any address.
    EXPECT_EQ(m_throttle.admit("ds", "10.0.0.2"),
              "Too many failed logins for this user: try again in 60 seconds");
    m_now += 59;
    EXPECT_EQ(m_throttle.admit("DS", "10.0.0.3"),
              "Too many failed logins for this user: try again in 1 second");
    // Once the lock ran out one attempt may go; failing it locks for twice as long, up to the
    // longest lock.
    m_now += 1;
    EXPECT_TRUE(fail("DS", "10.0.0.4"));
    EXPECT_NE(m_throttle.admit("DS", "10.0.0.5").find("in 120 seconds"), std::string::npos);
    m_now += 120;
    EXPECT_TRUE(fail("DS", "10.0.0.6"));
    EXPECT_NE(m_throttle.admit("DS", "10.0.0.7").find("in 200 seconds"), std::string::npos);
    // A success ends the count.
    m_now += 200;
    ASSERT_EQ(m_throttle.admit("DS", "10.0.0.8"), "");
    m_throttle.finish("DS", "10.0.0.8", true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fail("DS", "10.0.0.9"));
}

TEST_F(LoginThrottleTest, AttemptsInProgressCountAsFailures) {
    // Parallel guesses are admitted only up to the limit.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_throttle.admit("LIN", "10.0.1." + std::to_string(i)), "");
    EXPECT_NE(m_throttle.admit("LIN", "10.0.1.9"), "");
    for (int i = 0; i < 3; ++i)
        m_throttle.finish("LIN", "10.0.1." + std::to_string(i), false);
    EXPECT_NE(m_throttle.admit("LIN", "10.0.1.9").find("in 60 seconds"), std::string::npos);
}

TEST_F(LoginThrottleTest, AnAddressGuessingManyNamesIsLocked) {
    for (const char* user : {"A", "B", "C", "D", "E"})
        EXPECT_TRUE(fail(user));
    EXPECT_EQ(m_throttle.admit("CHEN", "10.0.0.1"),
              "Too many failed logins from this address: try again in 60 seconds");
    EXPECT_EQ(m_throttle.admit("CHEN", "10.0.0.2"), "");
    m_throttle.finish("CHEN", "10.0.0.2", true);
    // A success of the guesser's own account does not reset its address.
    m_now += 60;
    ASSERT_EQ(m_throttle.admit("CHEN", "10.0.0.1"), "");
    m_throttle.finish("CHEN", "10.0.0.1", true);
    EXPECT_TRUE(fail("F"));
    EXPECT_NE(m_throttle.admit("CHEN", "10.0.0.1"), "");
}

TEST_F(LoginThrottleTest, OldFailuresAreForgotten) {
    EXPECT_TRUE(fail("DS"));
    EXPECT_TRUE(fail("DS"));
    m_now += 900;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(fail("DS"));
    EXPECT_EQ(m_throttle.admit("DS", "10.0.0.1"), "");
}

} // namespace
} // namespace kormel::services
