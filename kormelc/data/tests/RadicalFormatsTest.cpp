// The root data module's field handlers bound to the fields of a real client dataset: what a
// stored value shows, what typed text stores, and what the validators refuse with which message.

#include <gtest/gtest.h>

#include <memory>

#include "data/RadicalCD.h"
#include "kc/testing/FakeHost.h"
#include "rt/DateUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

using rt::TField;

// Fixture: one client dataset with a field per stored form (string, date, float, integer and
// date-time), and message templates for the date, time, month and year refusals; no handler is
// bound until a test binds one.
class RadicalFormatsTest : public ::testing::Test {
protected:
    RadicalFormatsTest() : form(std::make_unique<TBrokerTestForm>()) {
        form->broker->Manager = host.Manager();
        host.messages["E000005"] = "Bad date";
        host.messages["E100187"] = "Bad time";
        host.messages["E100002"] = "Bad month";
        host.messages["E200820"] = "Bad year";
        module = new TdmRadical(form.get());
        module->Brokers = form->broker;
        data = new rt::TClientDataSet(module);
        struct Def {
            const char* name;
            rt::TFieldType type;
            int size;
        };
        // String sizes match the stored forms: 8 for yyyymmdd, 4 for hhmm or mmdd, 6 for yyyymm,
        // 17 for a date-time with milliseconds.
        const Def defs[] = {
            {"SDATE", rt::ftString, 8}, {"DDATE", rt::ftDate, 0},    {"TM", rt::ftString, 4},
            {"DY", rt::ftString, 2},    {"MON", rt::ftString, 2},    {"MD", rt::ftString, 4},
            {"YM", rt::ftString, 6},    {"YR", rt::ftString, 4},     {"PCT", rt::ftFloat, 0},
            {"SECS", rt::ftInteger, 0}, {"STAMP", rt::ftString, 17}, {"STAMPDT", rt::ftDateTime, 0},
            {"AMOUNT", rt::ftFloat, 0}};
        for (const Def& d : defs)
            data->FieldDefs()->Add(d.name, d.type, d.size);
        data->CreateDataSet();
    }

    TField* Field(std::string_view name) { return data->FieldByName(name); }

    // Binds the module's published handlers named prefix + "GetText"/"SetText"/"Validate" (or
    // the given names) to the field, by name as layouts do.
    TField* Bind(std::string_view fieldName, std::string_view getText, std::string_view setText,
                 std::string_view validate = {}) {
        TField* field = Field(fieldName);
        // Handlers are found by name in the module's class info and bound to this module instance,
        // as a layout would connect them.
        const rt::TClassInfo& cls = TdmRadical::StaticClass();
        if (!getText.empty())
            field->OnGetText.SetMethod(cls.FindMethod(getText)->Bind(module));
        if (!setText.empty())
            field->OnSetText.SetMethod(cls.FindMethod(setText)->Bind(module));
        if (!validate.empty())
            field->OnValidate.SetMethod(cls.FindMethod(validate)->Bind(module));
        return field;
    }

    // Types text into the field of a new record and expects the validator's refusal with
    // message text; the field keeps its earlier value.
    void ExpectRefused(TField* field, std::string_view text, const char* message) {
        // The responder answers OK to the single message the validator shows; the abort that
        // follows must leave the field's value unchanged.
        rt::TScopedModalResponder door;
        door.Answer(rt::mrOk);
        // Captured first, so the check also holds for a field that already held a value.
        const rt::Variant before = field->Value();
        EXPECT_THROW(field->SetText(text), rt::EAbort) << text;
        ASSERT_EQ(door.Asked().size(), 1u) << text;
        EXPECT_NE(door.Asked()[0].Text.find(message), AnsiString::npos) << door.Asked()[0].Text;
        EXPECT_EQ(field->Value(), before) << "the value was not accepted";
    }

    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    TFakeHost host;
    std::unique_ptr<TBrokerTestForm> form;
    // Owned by the form, as the form owns its data module; the dataset by the module.
    TdmRadical* module = nullptr;
    rt::TClientDataSet* data = nullptr;
};

// Style 1 with "-" shows yyyy-mm-dd and accepts parts without leading zeros: "2011-6-25" stores
// 20110625.
TEST_F(RadicalFormatsTest, StringDatesShowTypeAndValidateInStyleOne) {
    module->DateFormatType = 1;
    module->DateSeparator = "-";
    TField* date = Bind("SDATE", "DateFieldGetText", "DateFieldSetText", "DateFieldValidate");
    data->Append();
    date->SetAsString("20110626");
    EXPECT_EQ(date->DisplayText(), "2011-06-26");
    date->SetText("2011-6-25");
    EXPECT_EQ(date->AsString(), "20110625");
    ExpectRefused(date, "2011-02-30", "Bad date");
    EXPECT_EQ(date->AsString(), "20110625");
    // 1752-12-31 is a real date yet refused, so the accepted range starts after it.
    ExpectRefused(date, "1752-12-31", "Bad date");
    // Empty or unparsable text nulls the field instead of refusing it; "2011-0-1" with month 0 is
    // cleared, while 2011-02-30 reaches the validator.
    for (const char* cleared : {"", "2011-0-1", "abc"}) {
        date->SetAsString("20110625");
        date->SetText(cleared);
        EXPECT_TRUE(date->IsNull()) << cleared;
        EXPECT_EQ(date->DisplayText(), "");
    }
}

// On a true date field the text runs on: February 30 is February 28 plus 2 days, stored as
// 2011-03-02 without a refusal.
TEST_F(RadicalFormatsTest, DateFieldsRunOnPastTheMonthsEnd) {
    module->DateSeparator = "-";
    TField* date = Bind("DDATE", "DateFieldGetText", "DateFieldSetText", "DateFieldValidate");
    data->Append();
    date->SetText("2011-02-30");
    EXPECT_EQ(date->AsDateTime(), rt::EncodeDate(2011, 3, 2));
    EXPECT_EQ(date->DisplayText(), "2011-03-02");
    date->SetText("2011-x-01");
    EXPECT_TRUE(date->IsNull());
}

// Style 4 shows the year less 1911 unpadded (2011 gives 100, 2010 gives 99), style 5 pads it to
// three digits (1999 gives 088), style 2 is mm/dd/yyyy and style 3 dd/mm/yyyy.
TEST_F(RadicalFormatsTest, RocStylesShowAndReadTheRocYear) {
    TField* date = Bind("SDATE", "DateFieldGetText", "DateFieldSetText", "DateFieldValidate");
    data->Append();
    struct Case {
        int style;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {{4, "20110626", "100/06/26"},
                          {4, "20101231", "99/12/31"},
                          {5, "19990101", "088/01/01"},
                          {2, "20110626", "06/26/2011"},
                          {3, "20110626", "26/06/2011"}};
    for (const Case& c : cases) {
        module->DateFormatType = c.style;
        date->SetAsString(c.stored);
        EXPECT_EQ(date->DisplayText(), c.shown) << c.style;
        // Clearing before typing back shows that the stored value comes from the shown text alone.
        date->Clear();
        date->SetText(c.shown);
        EXPECT_EQ(date->AsString(), c.stored) << "typed back in style " << c.style;
    }
}

TEST_F(RadicalFormatsTest, TimesDaysAndMonths) {
    TField* time = Bind("TM", "TimeFieldGetText", "TimeFieldSetText", "TimeFieldValidate");
    TField* day = Bind("DY", "", "DayFieldSetText", "DayFieldValidate");
    TField* month = Bind("MON", "", "MonthFieldSetText", "MonthFieldValidate");
    data->Append();
    // "7:5" pads each part to two digits, stored as 0705 and shown as 07:05; hour 24 is refused.
    time->SetText("7:5");
    EXPECT_EQ(time->AsString(), "0705");
    EXPECT_EQ(time->DisplayText(), "07:05");
    ExpectRefused(time, "24:00", "Bad time");
    // Blanks around the colon alone count as empty.
    time->SetText("  :  ");
    EXPECT_TRUE(time->IsNull());

    day->SetText("9");
    EXPECT_EQ(day->AsString(), "09");
    ExpectRefused(day, "32", "Bad date");
    // A non-number is not refused with a message; it throws a conversion error instead.
    EXPECT_THROW(day->SetText("x"), rt::EConvertError);
    day->SetText(" ");
    EXPECT_TRUE(day->IsNull());

    month->SetText("12");
    EXPECT_EQ(month->AsString(), "12");
    ExpectRefused(month, "13", "Bad month");
    // Both 13 and 0 fall outside 1 to 12.
    ExpectRefused(month, "0", "Bad month");
}

// Called directly on a posted record, the validator asks nothing though 9999 is no valid time,
// since the dataset is browsing.
TEST_F(RadicalFormatsTest, ValidatorsLeaveBrowsedRecordsAlone) {
    TField* time = Bind("TM", "", "", "TimeFieldValidate");
    data->Append();
    // Unbound before 9999 is set, so the bad value can be posted.
    data->FieldByName("TM")->OnValidate.Clear();
    time->SetAsString("9999");
    data->Post();
    rt::TScopedModalResponder door;
    EXPECT_NO_THROW(module->TimeFieldValidate(time));
    EXPECT_TRUE(door.Asked().empty());
}

// Style 3 reads month-days day first ("26/6" stores 0626, shows 26/06) and refuses April 31; style
// 2 year-months read mm/yyyy and refuse month 13 and year 1700; under style 4 a year is typed and
// shown as 100 for 2011.
TEST_F(RadicalFormatsTest, MonthDaysYearMonthsAndYears) {
    module->DateFormatType = 3;
    TField* md = Bind("MD", "MDFieldGetText", "MDFieldSetText", "MDFieldValidate");
    TField* ym = Bind("YM", "YMFieldGetText", "YMFieldSetText", "YMFieldValidate");
    TField* year = Bind("YR", "YearFieldGetText", "YearFieldSetText");
    data->Append();
    md->SetText("26/6");
    EXPECT_EQ(md->AsString(), "0626");
    EXPECT_EQ(md->DisplayText(), "26/06");
    ExpectRefused(md, "31/4", "Bad date");
    md->SetText("  /  ");
    EXPECT_TRUE(md->IsNull());

    module->DateFormatType = 2;
    ym->SetText("06/2011");
    EXPECT_EQ(ym->AsString(), "201106");
    EXPECT_EQ(ym->DisplayText(), "06/2011");
    ExpectRefused(ym, "13/2011", "Bad month");
    ExpectRefused(ym, "01/1700", "Bad year");
    ym->SetText("/2011");
    EXPECT_TRUE(ym->IsNull());

    module->DateFormatType = 4;
    year->SetText("100");
    EXPECT_EQ(year->AsString(), "2011");
    EXPECT_EQ(year->DisplayText(), "100");
    EXPECT_EQ(module->YearFieldEditMask(), "99;1; ");
}

// A ROC year-month shows the month first; typed back as shown it used to be read year first and
// stored as another month of another year without a message.
TEST_F(RadicalFormatsTest, RocYearMonthTypedBackAsShownKeepsItsValue) {
    TField* ym = Bind("YM", "YMFieldGetText", "YMFieldSetText");
    data->Append();
    for (const int style : {4, 5}) {
        SCOPED_TRACE(style);
        module->DateFormatType = style;
        ym->SetAsString("201106");
        const AnsiString shown = ym->DisplayText();
        // In styles 4 and 5 a year-month shows month first with the year unpadded: 201106 shows as
        // 06/100 in both.
        EXPECT_EQ(shown, "06/100");
        ym->SetText(shown);
        EXPECT_EQ(ym->AsString(), "201106");
        // Without a validator bound, the entry itself refuses what does not fit.
        ExpectRefused(ym, "100/06", "Bad month");
        EXPECT_EQ(ym->AsString(), "201106");
    }
}

// A percent is stored as a fraction and both shown and edited with two decimals and a sign: 12.50%
// stores 0.125.
TEST_F(RadicalFormatsTest, PercentSecondsAndTimestamps) {
    TField* pct = Bind("PCT", "PercentFieldGetText", "PercentFieldSetText");
    TField* secs = Bind("SECS", "SecondFldGetText", "SecondFldSetText");
    TField* stamp = Bind("STAMP", "DateTimeFieldGetText", "");
    TField* stampDt = Bind("STAMPDT", "DateTimeFieldGetText", "");
    data->Append();
    pct->SetText("12.50%");
    EXPECT_DOUBLE_EQ(pct->AsFloat(), 0.125);
    EXPECT_EQ(pct->DisplayText(), "12.50%");
    EXPECT_EQ(pct->Text(), "12.50%");

    // Seconds show as signed hhhh:mm:ss, so -61 shows one minute one second negative; 0001:02:05
    // is 3600 + 120 + 5 = 3725, and minute 75 is refused.
    secs->SetAsInteger(-61);
    EXPECT_EQ(secs->DisplayText(), "-0000:01:01");
    secs->SetText("0001:02:05");
    EXPECT_EQ(secs->AsInteger(), 3725);
    ExpectRefused(secs, "0001:75:00", "Bad time");

    module->DateSeparator = "/";
    // Seventeen digits split into date, time and milliseconds, with the module's separator in the
    // date.
    stamp->SetAsString("20110626134502007");
    EXPECT_EQ(stamp->DisplayText(), "2011/06/26 13:45:02:007");
    stamp->SetAsString("2011");
    EXPECT_EQ(stamp->DisplayText(), "2011") << "no date-time: shown as stored";
    // A real date-time field shows the same text, with 7 milliseconds padded to 007.
    stampDt->SetAsDateTime(rt::EncodeDateTime(2011, 6, 26, 13, 45, 2, 7));
    EXPECT_EQ(stampDt->DisplayText(), "2011/06/26 13:45:02:007");
    // The percent display is checked again after the other fields changed, then shows empty once
    // cleared.
    EXPECT_EQ(pct->DisplayText(), "12.50%");
    pct->Clear();
    EXPECT_EQ(pct->DisplayText(), "");
}

// The display format uses thousands grouping and the given decimals (3 gives #,##0.000), a
// negative count keeps the earlier format, and the edit format has no grouping.
TEST_F(RadicalFormatsTest, NumberFormatsOnNumericFieldsOnly) {
    auto* amount = dynamic_cast<rt::TNumericField*>(Field("AMOUNT"));
    ASSERT_NE(amount, nullptr);
    module->NumberFieldDisplayFormat(amount, 3);
    EXPECT_EQ(amount->DisplayFormat(), "#,##0.000");
    module->NumberFieldDisplayFormat(amount, -1);
    EXPECT_EQ(amount->DisplayFormat(), "#,##0.000") << "negative decimals leave the format";
    module->NumberFieldEditFormat(amount);
    EXPECT_EQ(amount->EditFormat(), "##0.#######");
    // A non-numeric field and a null pointer are both accepted without an exception.
    EXPECT_NO_THROW(module->NumberFieldDisplayFormat(Field("TM"), 2));
    EXPECT_NO_THROW(module->NumberFieldDisplayFormat(nullptr, 2));
}

} // namespace
} // namespace kc::testing
