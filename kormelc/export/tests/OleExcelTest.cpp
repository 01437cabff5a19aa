// The number formats the spreadsheet automation writes; a missing program.

#include <gtest/gtest.h>

#include "export/OleExcel.h"

namespace kc {
namespace {

// Each case sets the three settings on a fresh, unconnected TOLEExcel; NumberFormatText depends on
// them alone. For example, tp_Number4 with 3 decimals and no thousands sign loses the "#,##" group
// and gives "0.000_ ".
TEST(OleExcelTest, NumberFormatText) {
    const struct {
        TNumberType type;
        int decimals;
        const char* thousands;
        const char* format;
    } cases[] = {
        {TNumberType::tp_Number4, 2, ",", "#,##0.00_ "},
        {TNumberType::tp_Number4, 0, ",", "#,##0_ "},
        {TNumberType::tp_Number4, 3, "", "0.000_ "},
        {TNumberType::tp_Number1, 2, ",", "#,##0.00_);(#,##0.00)"},
        {TNumberType::tp_Number2, 0, "", "0_);(0)"},
        {TNumberType::tp_Number3, 1, ",", "#,##0.0;#,##0.0"},
        {TNumberType::tp_Number3, 0, "", "0;0"},
        {TNumberType::tp_Number5, 2, ",", "#,##0.00_ ;-#,##0.00 "},
        {TNumberType::tp_Number5, 0, "", "0_ ;-0 "},
    };
    for (const auto& c : cases) {
        TOLEExcel excel;
        excel.NumberType = c.type;
        excel.Decimals = static_cast<std::uint8_t>(c.decimals);
        excel.ThousandSign = c.thousands;
        EXPECT_EQ(excel.NumberFormatText(), c.format);
    }
}

TEST(OleExcelTest, AMissingProgramIsAnError) {
    TOLEExcel excel;
    // No "Excel.Application" is registered in this test program.
    EXPECT_ANY_THROW(excel.Connect(true));
    // A failed Connect leaves the object reporting that it is not connected.
    EXPECT_FALSE(excel.Connected());
}

} // namespace
} // namespace kc
