// The user-defined field definitions against a scripted counter service: the select text,
// reading rows of any shape, resolving related entries against the main table, the parameters
// and answer of a value query, the write rules of a pass (a refused query, a text too long, a
// text that is no number) and the hooking of the related fields' change handlers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "export/UDFFields.h"
#include "kc/testing/FakeHost.h"
#include "rt/Exceptions.h"
#include "rt/StringList.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldTypes.h"
#include "rt/testing/TestSupport.h"

namespace kc::testing {
namespace {

// Counts the changes of the field it is hooked to, as a window's own handler would.
class ChangeCounter {
public:
    void Changed(rt::TField*) { ++count; }
    int count = 0;
};

// Connects the broker to a fake host whose counter service answers the GETCOUNTER call by service
// name. It also builds a main dataset holding one appended record.
class UDFFieldsTest : public ::testing::Test {
protected:
    UDFFieldsTest() : form(std::make_unique<TBrokerTestForm>()) {
        TBrokers& b = *form->broker;
        b.Manager = host.Manager();
        b.Counter = Variant(rt::DispatchRef(host.counter));
        // The test of ReadUDFFields expects this value as the third query argument.
        b.CompanyID = "DEMO";
        b.CompanyDB = "DEMO";
        b.ProgID = "AJSI05";
        // ReadUDFFields is given no table name, yet its test expects AJSMB entries to resolve
        // against the main dataset.
        b.ServerSettings()->Add("M11_TABLE=AJSMB");
        // Records the service name and the second argument of every call. SimpleSQL returns the
        // current definitions, QueryUDFData returns answer for the first item of its argument
        // array, and any other service name throws.
        host.counter->On("GETCOUNTER", [this](std::vector<Variant>& a) {
            const AnsiString name = rt::VarToStr(a.at(0));
            calls.push_back({name, {a.at(1)}});
            if (name == "SimpleSQL")
                return definitions;
            if (name == "QueryUDFData")
                return answer(rt::VarToStr(rt::VarArrayItem(a.at(1), 0)));
            throw rt::Exception("no service " + name);
        });
        struct Def {
            const char* name;
            rt::TFieldType type;
            int size;
        };
        // Two short text columns, two text columns of 255, and two float columns. A size of 0
        // leaves the field type's default size.
        for (const Def& d : {Def{"MB001", rt::ftString, 2}, Def{"MB002", rt::ftString, 4},
                             Def{"UDF01", rt::ftString, 255}, Def{"UDF02", rt::ftString, 255},
                             Def{"UDF51", rt::ftFloat, 0}, Def{"UDF52", rt::ftFloat, 0}}) {
            rt::TField* field = rt::CreateFieldOfType(d.type, main.get());
            field->SetFieldName(d.name);
            if (d.size > 0)
                field->SetSize(d.size);
            field->SetDataSet(main.get());
        }
        // The dataset is created first and then put into append mode, so the tests can set fields
        // on a current record.
        main->CreateDataSet();
        main->Append();
    }

    rt::TField* Field(const char* name) { return main->FieldByName(name); }

    // One definition row as the server sends it.
    static Variant Row(const char* column, const char* query, const char* related) {
        return rt::VarArrayOf({Variant(column), Variant(query), Variant(related)});
    }
    static Variant Rows(std::initializer_list<Variant> rows) {
        return rt::VarArrayOf(std::vector<Variant>(rows));
    }

    // The answer of a value query: a table of one value, keyed by the query text.
    std::function<Variant(const AnsiString& query)> answer = [](const AnsiString& query) {
        return rt::VarArrayOf({rt::VarArrayOf({Variant("=" + query)})});
    };
    // The parameter array of the n-th value query asked.
    std::vector<AnsiString> Parameters(std::size_t n) const {
        std::vector<AnsiString> values;
        std::size_t seen = 0;
        for (const Call& c : calls) {
            // The || short-circuits before seen++ when the name differs, so seen counts only
            // QueryUDFData calls.
            if (c.Name != "QueryUDFData" || seen++ != n)
                continue;
            for (const Variant& v : rt::VarArrayItems(rt::VarArrayItem(c.Args.at(0), 4)))
                values.push_back(rt::VarToStr(v));
        }
        return values;
    }

    // Declared before host and form, so the variable is set while they are built, and it stays set
    // for the whole fixture.
    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    TFakeHost host;
    Variant definitions;
    std::vector<Call> calls;
    std::unique_ptr<TBrokerTestForm> form;
    std::unique_ptr<rt::TClientDataSet> main = std::make_unique<rt::TClientDataSet>(nullptr);
};

// The third argument chooses the TL012 condition: "Y" gives TL012 <> '', "N" gives TL012 = '', and
// an empty value gives 1=1.
TEST(UDFDefinitionSql, FiltersByRelatedEntriesKindAndProgram) {
    const AnsiString related = UDFDefinitionSql("AJSI05", "Z01", "Y");
    EXPECT_EQ(related, " SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON "
                       "TK001 = TL001 AND TL010 = 'Y'  WHERE  TL012 <> ''  AND TK003 = 'Y' AND "
                       "TL005 = 'Z01' AND TL003 = 'AJSI05' ORDER BY TL011 ");
    EXPECT_NE(UDFDefinitionSql("AJSI05", "Z01", "N").find("WHERE  TL012 = ''  AND"),
              AnsiString::npos);
    EXPECT_NE(UDFDefinitionSql("AJSI05", "Z01", "").find("WHERE  1=1  AND"), AnsiString::npos);
    // The program is a quoted literal, never part of the statement.
    EXPECT_NE(UDFDefinitionSql("A'B", "Z01", "Y").find("TL003 = 'A''B'"), AnsiString::npos);
}

// The table part is matched without regard to case or surrounding spaces, and the last character
// of the field part is dropped. So "MB002A" and "MB002x" give MB002, and "MB001;" gives MB001.
// "MB002" becomes "MB00", which does not exist, "AJSMB.A" leaves nothing, and another table
// resolves to nothing.
TEST_F(UDFFieldsTest, RelatedEntriesResolveOnlyToFieldsOfTheMainTable) {
    const struct {
        const char* entry;
        const char* field; // nullptr: unresolved
    } cases[] = {
        {"AJSMB.MB002A", "MB002"},   {"ajsmb.MB001;", "MB001"},
        {" AJSMB .MB002x", "MB002"}, {"CMSMQ.MB002A", nullptr},
        {"AJSMB.MB002", nullptr},    {"MB002A", nullptr},
        {"AJSMB.", nullptr},         {"AJSMB.A", nullptr},
        {"AJSMB.NOPEA", nullptr},    {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUDFRelated(c.entry, main.get(), "AJSMB"),
                  c.field ? Field(c.field) : nullptr)
            << c.entry;
    // A null dataset resolves nothing.
    EXPECT_EQ(ResolveUDFRelated("AJSMB.MB002A", nullptr, "AJSMB"), nullptr);
}

// Of the five rows, three survive. A row with an empty column name and a cell that is no array are
// dropped, a one-cell row is kept with empty cells, and " UDF02 " is trimmed.
TEST_F(UDFFieldsTest, DefinitionRowsOfAnyShapeAreReadWithoutFailing) {
    const TUDFFields read = ParseUDFDefinitions(
        Rows({Row(" UDF02 ", "Q2", "AJSMB.MB002A;;OTHER.XA;AJSMB.MB001B"), Row("", "Q0", ""),
              rt::VarArrayOf({Variant("UDF51")}), Variant("not a row"), Row("UDF01", "Q1", "")}),
        main.get(), "AJSMB");
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Items[0].FieldName, "UDF02");
    EXPECT_EQ(read.Items[0].ValueQuery, "Q2");
    // The empty entry between the two ';' is dropped, but the unresolved "OTHER.XA" is kept with a
    // null field.
    ASSERT_EQ(read.Items[0].RelatedFields.size(), 3u) << "empty entries are dropped";
    EXPECT_EQ(read.Items[0].RelatedFields[1].Name, "OTHER.XA");
    EXPECT_EQ(read.Items[0].RelatedFields[1].Field, nullptr);
    EXPECT_EQ(read.Items[0].RelatedFields[2].Field, Field("MB001"));
    EXPECT_EQ(read.Items[1].FieldName, "UDF51") << "a short row has empty cells";
    EXPECT_EQ(read.Items[1].ValueQuery, "");
    EXPECT_TRUE(read.Items[2].RelatedFields.empty());

    // A null value, a string, a number and an empty table each give no definitions.
    for (const Variant& odd : {Variant(), Variant("text"), Variant(7), Rows({})})
        EXPECT_EQ(ParseUDFDefinitions(odd, main.get(), "AJSMB").Count(), 0);
}

// Reading makes exactly one SimpleSQL call with four arguments: the select text, its column list,
// the company database, and "N". Comparing that text with UDFDefinitionSql shows UDFKind standing
// for "Z01".
TEST_F(UDFFieldsTest, ReadingAsksTheCompanyDatabaseForTheProgramsDefinitions) {
    definitions = Rows({Row("UDF02", "Q2", "AJSMB.MB002A")});
    const TUDFFields read = ReadUDFFields(*form->broker, main.get(), "AJSI05", UDFKind, "Y");
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items[0].RelatedFields.at(0).Field, Field("MB002"));
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<Variant> args = rt::VarArrayItems(calls[0].Args.at(0));
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(rt::VarToStr(args[0]), UDFDefinitionSql("AJSI05", "Z01", "Y"));
    EXPECT_EQ(rt::VarToStr(args[1]), "TL006,TL013,TL012");
    EXPECT_EQ(rt::VarToStr(args[2]), "DEMO");
    EXPECT_EQ(rt::VarToStr(args[3]), "N");
}

// Parameters follow the order of the related entries. A resolved entry gives its field's current
// text. An unresolved one is looked up by name in the values list, and becomes "" when no list is
// given.
TEST_F(UDFFieldsTest, AValueQueryGetsTheRelatedValuesInOrderAndAnswersItsFirstCell) {
    const TUDFFields read = ParseUDFDefinitions(
        Rows({Row("UDF02", "Q", "AJSMB.MB002A;OTHER.KEYA;AJSMB.MB001B")}), main.get(), "AJSMB");
    Field("MB001")->SetAsString("C0");
    Field("MB002")->SetAsString("1104");
    rt::TStringList values;
    values.Add("OTHER.KEYA=from the list");
    EXPECT_EQ(EvaluateUDF(*form->broker, read.Items[0], main.get(), &values), "=Q");
    EXPECT_EQ(Parameters(0), (std::vector<AnsiString>{"1104", "from the list", "C0"}));
    EXPECT_EQ(EvaluateUDF(*form->broker, read.Items[0], main.get()), "=Q");
    EXPECT_EQ(Parameters(1), (std::vector<AnsiString>{"1104", "", "C0"}));

    // Only a table whose first row is a non-empty array yields text, and that text is the first
    // cell of the first row. Every other shape gives "".
    const struct {
        const char* what;
        Variant answer;
        const char* text;
    } answers[] = {
        {"nothing found", Variant(), ""},
        {"no rows", Rows({}), ""},
        {"a row that is no array", Rows({Variant("flat")}), ""},
        {"an empty row", Rows({Rows({})}), ""},
        {"several rows and columns",
         Rows({Rows({Variant("first"), Variant("second")}), Rows({Variant("next")})}), "first"},
    };
    for (const auto& a : answers) {
        // Captures a by reference; a stays in scope until EvaluateUDF returns.
        answer = [&](const AnsiString&) { return a.answer; };
        EXPECT_EQ(EvaluateUDF(*form->broker, read.Items[0], main.get()), a.text) << a.what;
    }
}

// First pass: UDF01's query is refused and left null without a report. UDF51 gets "not a number"
// and is reported as "Years". UDF02 is cut to 255 characters. UDF52 also fails, but goes
// unreported as the second failure. UDF99 has no column, so there are four queries.
TEST_F(UDFFieldsTest, APassWritesEveryValueItCanAndReportsOnlyTheFirstThatDoesNotFit) {
    const std::string longText(300, 'x');
    // 254 single bytes, then a double-byte character that the 255th byte would split.
    const std::string splitText = std::string(254, 'y') + "\xb5\xa5" + "zz";
    answer = [&](const AnsiString& query) -> Variant {
        if (query == "refused")
            throw rt::EOleException("the server refused the value query", 0);
        if (query == "long")
            return Rows({Rows({Variant(longText)})});
        if (query == "split")
            return Rows({Rows({Variant(splitText)})});
        if (query == "number")
            return Rows({Rows({Variant("12.5")})});
        return Rows({Rows({Variant("not a number")})});
    };
    // The report callback receives the field, and the test records its display label.
    Field("UDF51")->SetDisplayLabel("Years");
    Field("UDF52")->SetDisplayLabel("Rate");
    const TUDFFields defs = ParseUDFDefinitions(
        Rows({Row("UDF01", "refused", ""), Row("UDF51", "text", ""), Row("UDF02", "long", ""),
              Row("UDF52", "text", ""), Row("UDF99", "long", "")}),
        main.get(), "AJSMB");
    std::vector<AnsiString> reported;
    // An empty filter runs every definition.
    RunUDFPass(*form->broker, defs, main.get(), {},
               [&](rt::TField& field) { reported.push_back(field.DisplayLabel()); });
    EXPECT_TRUE(Field("UDF01")->IsNull()) << "a refused query writes nothing";
    EXPECT_EQ(Field("UDF02")->AsString(), longText.substr(0, 255));
    EXPECT_TRUE(Field("UDF51")->IsNull());
    EXPECT_EQ(reported, (std::vector<AnsiString>{"Years"})) << "once per pass";
    // A definition whose column the dataset lacks is not asked for.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const Call& c) { return c.Name == "QueryUDFData"; }),
              4);

    // Second pass: the split text stops before the double-byte character, "12.5" parses as a
    // float, and UDF52's failure is this pass's first, so "Rate" is reported.
    reported.clear();
    const TUDFFields more = ParseUDFDefinitions(
        Rows({Row("UDF02", "split", ""), Row("UDF51", "number", ""), Row("UDF52", "text", "")}),
        main.get(), "AJSMB");
    RunUDFPass(*form->broker, more, main.get(), {},
               [&](rt::TField& field) { reported.push_back(field.DisplayLabel()); });
    EXPECT_EQ(Field("UDF02")->AsString(), std::string(254, 'y')) << "no half character";
    EXPECT_DOUBLE_EQ(Field("UDF51")->AsFloat(), 12.5);
    EXPECT_EQ(reported, (std::vector<AnsiString>{"Rate"})) << "each pass reports its own";
}

// Only UDF02 lists MB001, through "AJSMB.MB001A", so only its query runs. UDF01, which lists
// MB002, stays null. The report callback is left empty.
TEST_F(UDFFieldsTest, APassRunsOnlyTheDefinitionsTheFilterLets) {
    const TUDFFields defs = ParseUDFDefinitions(
        Rows({Row("UDF01", "by type", "AJSMB.MB002A"), Row("UDF02", "by nature", "AJSMB.MB001A")}),
        main.get(), "AJSMB");
    rt::TField* changed = Field("MB001");
    RunUDFPass(*form->broker, defs, main.get(),
               [&](const TUDFField& item) { return item.Relates(changed, main.get()); }, {});
    EXPECT_TRUE(Field("UDF01")->IsNull());
    EXPECT_EQ(Field("UDF02")->AsString(), "=by nature");
    EXPECT_FALSE(defs.Items[0].Relates(Field("UDF51"), main.get()))
        << "a field no definition lists computes nothing";
}

// Hook stores each related field's existing handler and installs the hook. The second listing of
// MB002 stores nothing, and the unresolved CMSMQ entry hooks nothing. When the moved-to object is
// destroyed, MB002 gets its own handler back and MB001 is left with none.
TEST_F(UDFFieldsTest, HookingKeepsEachFieldsHandlerAndGivesItBackAtTheEnd) {
    ChangeCounter own;
    ChangeCounter hooked;
    const auto ownHandler = rt::TFieldNotifyEvent::bind<&ChangeCounter::Changed>(&own);
    const auto hookHandler = rt::TFieldNotifyEvent::bind<&ChangeCounter::Changed>(&hooked);
    Field("MB002")->OnChange = ownHandler;
    {
        TUDFFields defs =
            ParseUDFDefinitions(Rows({Row("UDF01", "Q1", "AJSMB.MB002A;CMSMQ.MQ001A"),
                                      Row("UDF02", "Q2", "AJSMB.MB002A;AJSMB.MB001A")}),
                                main.get(), "AJSMB");
        defs.Hook(hookHandler);
        EXPECT_EQ(defs.Items[0].RelatedFields[0].PriorOnChange, ownHandler);
        EXPECT_FALSE(defs.Items[1].RelatedFields[0].PriorOnChange.Assigned())
            << "the second listing of a field keeps no hook as its handler";
        // Each change reaches only the hook, giving two counts in total, while the field's own
        // handler is not called.
        Field("MB002")->SetAsString("1104");
        Field("MB001")->SetAsString("C0");
        EXPECT_EQ(hooked.count, 2);
        EXPECT_EQ(own.count, 0);
        // Moving transfers the hook. The moved-from object no longer counts as hooked, so only the
        // moved-to object restores the handlers at the end of the block.
        TUDFFields moved = std::move(defs);
        EXPECT_TRUE(moved.Hooked());
        EXPECT_FALSE(defs.Hooked());
    }
    EXPECT_EQ(Field("MB002")->OnChange, ownHandler);
    EXPECT_FALSE(Field("MB001")->OnChange.Assigned());
    // With the handler restored, changes reach the own counter again and the hook count stays at
    // 2.
    Field("MB002")->SetAsString("1103");
    EXPECT_EQ(own.count, 1);
    EXPECT_EQ(hooked.count, 2);
}

} // namespace
} // namespace kc::testing
