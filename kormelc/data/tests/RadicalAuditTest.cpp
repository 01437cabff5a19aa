// The audit columns' labels, date-time display and visibility, and the code-page conversion
// handlers bound to the text fields of the module's client datasets.

#include <gtest/gtest.h>

#include <memory>

#include "data/RadicalCD.h"
#include "kc/testing/LangTestSupport.h"
#include "lang/CodeConverter.h"
#include "rt/Cp936Literal.h"
#include "rt/TypInfo.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"

namespace kc {
namespace {

using rt::AnsiString;

// The module owns the dataset, as it owns the extra dataset in the conversion test that gets bound
// with it. The audit columns are 17-character strings, enough for a stamp like
// "20110626134502007". MB001, MB004 and MB005 give a string, a memo and an integer field.
class RadicalAuditTest : public ::testing::Test {
protected:
    RadicalAuditTest() : module(std::make_unique<TdmRadical>()) {
        data = new rt::TClientDataSet(module.get());
        for (const char* name : {"COMPANY", "CREATOR", "CREATE_DATE", "MODI_DATE", "FLAG"})
            data->FieldDefs()->Add(name, rt::ftString, 17);
        data->FieldDefs()->Add("MB001", rt::ftString, 4);
        data->FieldDefs()->Add("MB004", rt::ftMemo);
        data->FieldDefs()->Add("MB005", rt::ftInteger);
        data->CreateDataSet();
    }

    rt::TField* Field(std::string_view name) { return data->FieldByName(name); }

    std::unique_ptr<TdmRadical> module;
    rt::TClientDataSet* data = nullptr;
};

// Matching ignores letter case but needs the whole name: "COMPANY_" and "DATE" fail, as does empty
// text.
TEST_F(RadicalAuditTest, AuditColumnsAreKnownWithoutRegardToCase) {
    for (const char* name :
         {"COMPANY", "creator", "Usr_Group", "CREATE_DATE", "modifier", "MODI_DATE", "flag"})
        EXPECT_TRUE(IsAuditColumn(name)) << name;
    for (const char* name : {"", "MB001", "COMPANY_", "DATE"})
        EXPECT_FALSE(IsAuditColumn(name)) << name;
}

// Without LanguageText each audit column gets its built-in default label, and a column that is not
// an audit column keeps its field name.
TEST_F(RadicalAuditTest, LabelsComeFromTheLanguageServiceWithChineseDefaults) {
    module->SetAuditLabels(data);
    EXPECT_EQ(Field("COMPANY")->DisplayLabel(), "公司编号"_cp936);
    EXPECT_EQ(Field("CREATE_DATE")->DisplayLabel(), "录入日期"_cp936);
    EXPECT_EQ(Field("FLAG")->DisplayLabel(), "标识"_cp936);
    EXPECT_EQ(Field("MB001")->DisplayLabel(), "MB001");

    // With LanguageText set, the label is whatever it returns for the class name section and keys
    // such as sCreator. This lambda ignores the third argument.
    module->LanguageText = [](std::string_view section, std::string_view key, std::string_view) {
        return AnsiString(section) + "." + AnsiString(key);
    };
    module->SetAuditLabels(data);
    EXPECT_EQ(Field("CREATOR")->DisplayLabel(), "TdmRadical.sCreator");
    EXPECT_EQ(Field("MODI_DATE")->DisplayLabel(), "TdmRadical.sModiDate");

    // The two date columns show their stamps in the date style.
    const auto dateTime =
        rt::TFieldGetTextEvent::bind<&TdmRadical::DateTimeFieldGetText>(module.get());
    // SetAuditLabels also binds DateTimeFieldGetText to both date columns only; CREATOR gets no
    // handler.
    EXPECT_EQ(Field("CREATE_DATE")->OnGetText, dateTime);
    EXPECT_EQ(Field("MODI_DATE")->OnGetText, dateTime);
    EXPECT_FALSE(Field("CREATOR")->OnGetText.Assigned());
    data->Append();
    // The 17-digit stamp reads as year, month, day, hour, minute, second and three-digit
    // milliseconds, shown as "2011/06/26 13:45:02:007".
    Field("CREATE_DATE")->SetAsString("20110626134502007");
    EXPECT_EQ(Field("CREATE_DATE")->DisplayText(), "2011/06/26 13:45:02:007");
}

// With false, an audit field is hidden and left writable. With true, it is shown and made
// read-only. MB001 keeps its visibility and writability either way.
TEST_F(RadicalAuditTest, ShowAuditColumnsSetsExactlyTheAuditFields) {
    module->ShowAuditColumns(data, false);
    EXPECT_FALSE(Field("CREATOR")->Visible());
    EXPECT_FALSE(Field("FLAG")->ReadOnly());
    EXPECT_TRUE(Field("MB001")->Visible());
    module->ShowAuditColumns(data, true);
    EXPECT_TRUE(Field("CREATOR")->Visible());
    EXPECT_TRUE(Field("FLAG")->ReadOnly());
    EXPECT_FALSE(Field("MB001")->ReadOnly());
}

// Binding reaches string and memo fields in each dataset the module owns, including the separately
// created own. It skips the integer MB005. A field that already has an OnGetText keeps it and gets
// no OnSetText either.
TEST_F(RadicalAuditTest, CodeConversionBindsOnlyTextFieldsWithoutHandlers) {
    auto* own = new rt::TClientDataSet(module.get());
    own->FieldDefs()->Add("NAME", rt::ftString, 10);
    own->CreateDataSet();
    const auto time = rt::TFieldGetTextEvent::bind<&TdmRadical::TimeFieldGetText>(module.get());
    Field("FLAG")->OnGetText = time;

    module->BindCodeConversion();
    const auto getText = rt::TFieldGetTextEvent::bind<&TdmRadical::DOGetText>(module.get());
    const auto setText = rt::TFieldSetTextEvent::bind<&TdmRadical::DOSetText>(module.get());
    for (rt::TField* field : {Field("MB001"), Field("MB004"), own->FieldByName("NAME")}) {
        EXPECT_EQ(field->OnGetText, getText) << field->FieldName();
        EXPECT_EQ(field->OnSetText, setText) << field->FieldName();
    }
    EXPECT_FALSE(Field("MB005")->OnGetText.Assigned()) << "not a text field";
    EXPECT_EQ(Field("FLAG")->OnGetText, time) << "its own handler stays";
    EXPECT_FALSE(Field("FLAG")->OnSetText.Assigned());

    // Without a converter the texts pass unchanged.
    data->Append();
    // No CodeConverter is assigned here, so typed and shown text pass through the bound handlers
    // unchanged.
    Field("MB001")->SetText("A1");
    EXPECT_EQ(Field("MB001")->AsString(), "A1");
    EXPECT_EQ(Field("MB001")->DisplayText(), "A1");
}

// A Big5 interface over a GB database: stored texts show in Big5 and typed Big5 is stored in GB;
// labels reach the interface's code page.
TEST(RadicalCodePageTest, TextFieldsAndLabelsCrossTheCodePages) {
    // The two byte strings are the pair this converter is expected to map between. The GB one is
    // stored and the Big5 one is shown and typed.
    const std::string gbFaPiao = "\xB7\xA2\xC6\xB1", big5FaPiao = "\xB5\x6F\xB2\xBC";
    langtest::TClientFolder folder("936", "950", "936");
    TdmRadical module;
    TCodeConverter converter;
    // Stops the test when the converter has no translator to work with.
    ASSERT_NE(converter.Translator(), nullptr);
    module.CodeConverter = &converter;
    auto* data = new rt::TClientDataSet(&module);
    data->FieldDefs()->Add("MB003", rt::ftString, 20);
    data->FieldDefs()->Add("CREATOR", rt::ftString, 10);
    data->CreateDataSet();
    rt::TField* name = data->FieldByName("MB003");
    name->SetDisplayLabel(gbFaPiao);

    // Binding also converts the display label already set on the field, not only values read or
    // typed later.
    module.BindCodeConversion();
    EXPECT_EQ(name->DisplayLabel(), big5FaPiao);
    data->Append();
    name->SetAsString(gbFaPiao);
    EXPECT_EQ(name->DisplayText(), big5FaPiao);
    EXPECT_EQ(name->Text(), big5FaPiao);
    name->SetText(big5FaPiao);
    EXPECT_EQ(name->AsString(), gbFaPiao);

    module.SetAuditLabels(data);
    // Labels set after binding are converted too: the expected text is the default label passed
    // through GBToBig5Text, and it must differ from the unconverted default.
    EXPECT_EQ(data->FieldByName("CREATOR")->DisplayLabel(), converter.GBToBig5Text("录入者"_cp936));
    EXPECT_NE(data->FieldByName("CREATOR")->DisplayLabel(), "录入者"_cp936);
}

TEST_F(RadicalAuditTest, EveryHandlerIsPublishedByName) {
    const rt::TClassInfo& cls = TdmRadical::StaticClass();
    for (const char* name :
         {"TimeFieldGetText", "TimeFieldSetText",    "TimeFieldValidate",    "DayFieldSetText",
          "DayFieldValidate", "MonthFieldSetText",   "MonthFieldValidate",   "DateFieldGetText",
          "DateFieldSetText", "DateFieldValidate",   "MDFieldGetText",       "MDFieldSetText",
          "MDFieldValidate",  "YMFieldGetText",      "YMFieldSetText",       "YMFieldValidate",
          "YearFieldGetText", "YearFieldSetText",    "PercentFieldGetText",  "PercentFieldSetText",
          "SecondFldGetText", "SecondFldSetText",    "DateTimeFieldGetText", "DOGetText",
          "DOSetText",        "BarCodeFieldSetText", "CustomerFieldSetText", "ProviderFieldSetText",
          "CostFieldSetText", "DateFieldEditMask"})
        EXPECT_NE(cls.FindMethod(name), nullptr) << name;
    // Bound by name the handler is the same as bound in code.
    const rt::TMethodInfo* byName = cls.FindMethod("datefieldgettext");
    ASSERT_NE(byName, nullptr);
    // Lookup by name ignores case. Binding the method found this way must give the same method as
    // binding DateFieldGetText in code.
    EXPECT_EQ(byName->Bind(module.get()),
              rt::TFieldGetTextEvent::bind<&TdmRadical::DateFieldGetText>(module.get()).Method());
}

} // namespace
} // namespace kc
