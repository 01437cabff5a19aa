// The options dialog's texts: the display examples and the number settings document.

#include <gtest/gtest.h>

#include "forms/OptionsDlg.h"

namespace {

// The example number is 9999999.9: with padding the decimals are filled with zeros (2 gives .90),
// without padding they are dropped, and 0 decimals round it to 10,000,000.
TEST(OptionsDlgTest, ExamplesFollowTheSeparatorThePaddingAndTheDecimals) {
    struct Case {
        bool thousands;
        bool autoZero;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {true, true, 3, "9,999,999.900"},    {true, false, 3, "9,999,999.9"},
        {false, true, 3, "9999999.900"},     {false, false, 3, "9999999.9"},
        {true, true, 2, "9,999,999.90"},     {true, false, 2, "9,999,999.9"},
        {true, true, 0, "10,000,000"},       {false, false, 0, "10000000"},
        {true, true, 6, "9,999,999.900000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kc::NumberExampleText(c.thousands, c.autoZero, c.decimals), c.text)
            << c.thousands << c.autoZero << c.decimals;
}

// The four flags fill the QuantityFieldAutoZero, QuantityFieldThousand, MoneyFieldAutoZero and
// MoneyFieldThousand elements in argument order, joined with two spaces.
TEST(OptionsDlgTest, TheNumberDocumentHoldsAllFourValuesInOrder) {
    EXPECT_EQ(kc::NumberSettingsDocument(true, true, true, false),
              "<NumberFieldsSetting Enabled=\"True\">  "
              "<QuantityFieldAutoZero>True</QuantityFieldAutoZero>  "
              "<QuantityFieldThousand>True</QuantityFieldThousand>  "
              "<MoneyFieldAutoZero>True</MoneyFieldAutoZero>  "
              "<MoneyFieldThousand>False</MoneyFieldThousand></NumberFieldsSetting>");
    EXPECT_NE(kc::NumberSettingsDocument(false, true, false, true)
                  .find("<QuantityFieldAutoZero>False</QuantityFieldAutoZero>  "
                        "<QuantityFieldThousand>True</QuantityFieldThousand>  "
                        "<MoneyFieldAutoZero>False</MoneyFieldAutoZero>"),
              std::string::npos);
}

} // namespace
