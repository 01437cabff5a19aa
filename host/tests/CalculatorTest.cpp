// The pick-list service's calculator.

#include <gtest/gtest.h>

#include <string>

#include "Calculator.h"
#include "rt/Exceptions.h"

namespace host {
namespace {

TEST(Calculator, EvaluatesArithmetic) {
    struct Case {
        const char* text;
        double value;
    };
    // The cases cover precedence, unary signs, leading dots and zeros, and left associativity:
    // "8-2-1" must give 5, not 7, and "16/4/2" must give 2, not 8. 0.1*3 is compared with the same
    // double product rather than with 0.3.
    const Case cases[] = {
        {"1+2*3", 7},  {"(1+2)*3", 9}, {" 10 / 4 ", 2.5}, {"-3+5", 2},
        {"--3", 3},    {"2*-3", -6},   {"8-2-1", 5},      {"16/4/2", 2},
        {"1.5+.5", 2}, {"+(2)", 2},    {"007", 7},        {"0.1*3", 0.1 * 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EvaluateExpression(c.text), c.value) << c.text;
    // Whole results are written without a fractional part, and others without trailing zeros.
    EXPECT_EQ(CalcValueText("100/4"), "25");
    EXPECT_EQ(CalcValueText("1/8"), "0.125");
}

TEST(Calculator, RefusesFaultyTextNamingThePosition) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Positions are 1-based. An unexpected end is reported one past the last character, so "1+"
    // gives 3. Division by zero points at the '/' operator, and the limits are 64 levels of
    // nesting and 4096 characters. The 400-digit operands lie beyond the range of a double.
    const Case cases[] = {
        {"", "empty expression at position 1"},
        {"1+", "unexpected end at position 3"},
        {"2*(3+4", "unexpected end at position 7"},
        {"1.2.3", "unexpected '.' at position 4"},
        {"5/(2-2)", "division by zero at position 2"},
        {"abc", "unexpected 'a' at position 1"},
        {"1 2", "unexpected '2' at position 3"},
        {std::string(100, '(') + "1" + std::string(100, ')'), "nesting deeper than 64"},
        {std::string(5000, '1'), "longer than 4096"},
        {std::string(400, '9') + "*" + std::string(400, '9'), "out of range"},
    };
    for (const Case& c : cases) {
        try {
            EvaluateExpression(c.text);
            // Reached only when nothing was thrown. Inputs are cut to 20 characters so the long
            // cases stay readable in the output.
            ADD_FAILURE() << "accepted " << c.text.substr(0, 20);
        } catch (const rt::Exception& e) {
            // A substring match lets the message carry more text than the expected phrase.
            EXPECT_NE(e.Message().find(c.message), std::string::npos)
                << c.text.substr(0, 20) << ": " << e.Message();
        }
    }
}

} // namespace
} // namespace host
