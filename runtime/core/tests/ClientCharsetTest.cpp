#include <gtest/gtest.h>

#include <string>

// Client code is compiled with code page 936 as its execution character set, so the design
// texts of forms are GBK bytes exactly as they were designed.
TEST(ClientCharset, ChineseLiteralIsGbkBytes) {
    const std::string text = "中文";
    EXPECT_EQ(text, std::string("\xD6\xD0\xCE\xC4"));
}
