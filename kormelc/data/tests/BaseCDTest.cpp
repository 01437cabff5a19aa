// The maintenance data module on an in-memory cdsMain with a scripted host: the audit stamps
// and their revision counter, the window's hooks, the numeric display and entry handlers, the
// currency digits, the display options, the select parsing and the permission check's reading
// of the server's answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "data/BaseCD.h"
#include "kc/testing/FakeHost.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/FieldDefs.h"
#include "rt/data/FieldTypes.h"
#include "rt/data/RemoteServer.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

namespace fs = std::filesystem;

// One column for CreateMain: its name, its field type and its size, which these tests give only
// for string columns and leave at 0 for numeric ones.
struct FieldDef {
    const char* name;
    rt::TFieldType type;
    int size;
};

// A field validator that refuses every value and counts how often it was asked.
struct TRefusingValidator {
    // How many times Validate ran, so a test can tell whether an assignment reached the validator
    // at all.
    int asked = 0;
    // Throws on every call, so any assignment that goes through validation fails. A count still at
    // 0 afterwards proves the values were written without passing through it.
    void Validate(rt::TField*) {
        ++asked;
        throw rt::Exception("refused");
    }
};

// Builds a test form whose broker carries a fixed user, company, group and program, and a TdmBase
// over that form. Counter calls are routed to the per-test services map, and each call is
// recorded.
class BaseCDTest : public ::testing::Test {
protected:
    // The identity set here is what the stamping tests expect back: CREATOR and MODIFIER "DS",
    // COMPANY "DEMO", USR_GROUP "ADMIN". The GetUserDefine test also expects ProgID "AJSI05" among
    // the arguments it checks.
    BaseCDTest() : form(std::make_unique<TBrokerTestForm>()) {
        form->broker->Manager = host.Manager();
        form->broker->Counter = Variant(rt::DispatchRef(host.counter));
        form->broker->UserID = "DS";
        form->broker->CompanyID = "DEMO";
        form->broker->CompanyDB = "DEMO";
        form->broker->UserGroup = "ADMIN";
        form->broker->ProgID = "AJSI05";
        // Two-placeholder templates, label then limit, so an out-of-range entry on a field
        // labelled Quantity reads "Quantity above 99999999.99".
        host.messages["E100280"] = "%s above %s";
        host.messages["E100288"] = "%s below %s";
        module = new TdmBase(form.get());
        module->Brokers = form->broker;
        // A fixed server date, so every CREATE_DATE and MODI_DATE stamp in these tests equals
        // "20260105".
        module->ServerDate = "20260105";
        // The counter's named services, as the host forwards them.
        host.counter->On("GETCOUNTER", [this](std::vector<Variant>& a) {
            // The first argument is the service name. The second is the service's own argument
            // array, and it is stored as the call's only Args entry. That is why tests read
            // Args.at(0) through Texts.
            const AnsiString name = rt::VarToStr(a.at(0));
            serviceCalls.push_back({name, {a.at(1)}});
            const auto it = services.find(name);
            // A service the test has not scripted throws, so any unexpected counter call shows up
            // as a failure instead of an empty answer.
            if (it == services.end())
                throw rt::Exception("no service " + name);
            return it->second(a);
        });
    }

    // The calls of one named counter service, with their argument arrays.
    std::vector<Call> ServiceCalls(std::string_view name) const {
        // Keeps the recorded calls in the order they were made, so index 0 is the first call of
        // that service.
        std::vector<Call> found;
        for (const Call& c : serviceCalls)
            if (c.Name == name)
                found.push_back(c);
        return found;
    }

    // cdsMain as an in-memory table of the given columns.
    void CreateMain(std::initializer_list<FieldDef> defs) {
        // All definitions must be added before CreateDataSet builds the table. Columns appear in
        // the order given.
        for (const FieldDef& d : defs)
            module->cdsMain->FieldDefs()->Add(d.name, d.type, d.size);
        module->cdsMain->CreateDataSet();
    }

    // The columns the stamping code writes when a record is created and when it is modified, plus
    // FLAG as a float for the revision counter.
    void CreateAuditedMain() {
        CreateMain({{"MB001", rt::ftString, 2},
                    {"COMPANY", rt::ftString, 10},
                    {"CREATOR", rt::ftString, 10},
                    {"USR_GROUP", rt::ftString, 10},
                    {"CREATE_DATE", rt::ftString, 17},
                    {"MODIFIER", rt::ftString, 10},
                    {"MODI_DATE", rt::ftString, 17},
                    {"FLAG", rt::ftFloat, 0}});
    }

    rt::TField* Field(std::string_view name) { return module->cdsMain->FieldByName(name); }
    // The reference dynamic_cast throws std::bad_cast if the named field is not numeric, so call
    // it only on float or integer columns.
    AnsiString EditFormat(std::string_view name) {
        return dynamic_cast<rt::TNumericField&>(*Field(name)).EditFormat();
    }

    // The counter answers SimpleSql for CMSMF with these rows of code and four digits.
    void Currencies(std::vector<std::vector<Variant>> rows) {
        // Rows are captured by value, so calling Currencies again replaces the SimpleSql answer
        // for later calls. Each row holds the code and then the price, money, unit-cost and
        // costs-amount digits, in that order; USD 5,2,3,1 gives price 5 and money 2.
        services["SimpleSql"] = [rows](std::vector<Variant>&) {
            std::vector<Variant> list;
            for (const auto& row : rows)
                list.push_back(rt::VarArrayOf(row));
            // With no rows the service answers an empty Variant, which the module reads as an
            // unknown currency with all-zero digits.
            return list.empty() ? Variant() : rt::VarArrayOf(list);
        };
    }

    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    // Declaration order matters. host is built before form, so the constructor body can hand
    // host's Manager and counter to the broker. form is destroyed before host and services, so the
    // module it owns goes first.
    TFakeHost host;
    std::map<AnsiString, TScriptedObject::Answer> services;
    std::vector<Call> serviceCalls;
    // Built in the constructor's initialiser list. It is declared after host, services and
    // serviceCalls, so those already exist when the module is created.
    std::unique_ptr<TBrokerTestForm> form;
    // Owned by the form.
    TdmBase* module = nullptr;
};

// The same module with the launcher's ClientPath in a scratch folder, to read its alert logs.
class BaseCDAlertTest : public BaseCDTest {
protected:
    // dir is declared before registry, so it is initialised first, and registry can point
    // KORMEL_REGISTRY at a file inside it. The base fixture, and with it the module, is complete
    // before the registry file is written.
    BaseCDAlertTest()
        : dir("kc-basecd-alert"),
          registry("KORMEL_REGISTRY", (dir.path() + "/registry.ini").c_str()) {
        // The Log folder that AlertLog reads lies under this client folder.
        const fs::path client = fs::path(dir.path()) / "client";
        fs::create_directories(client);
        // ClientPath is written with a trailing slash.
        std::ofstream(fs::path(dir.path()) / "registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << client.string()
            << "/\n";
    }

    // Today's alert log of a place, without the time stamps ("" when nothing was written).
    AnsiString AlertLog(std::string_view place) const {
        // Only today's file is read, named Alert_<place>_<yyyymmdd>.log, so a test that crosses
        // midnight would look in a new file.
        const fs::path log = fs::path(dir.path()) / "client" / "Log" /
                             ("Alert_" + AnsiString(place) + "_" +
                              rt::FormatDateTime("yyyymmdd", rt::Date()) + ".log");
        std::ostringstream text;
        // An ifstream that fails to open yields no characters, so a place with no log gives an
        // empty string.
        text << std::ifstream(log).rdbuf();
        // Matches the "[yyyy/mm/dd hh:mm:ss:mmm] " prefix of each logged line and removes it. What
        // remains is the message text with its \r\n line ends.
        static const std::regex stamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] )");
        return std::regex_replace(text.str(), stamp, "");
    }

    rt::test::TempDir dir;
    rt::test::ScopedEnv registry;
};

TEST_F(BaseCDTest, LayoutGivesTheMainDatasetsWithTheirHandlers) {
    rt::TClientDataSet* main = module->cdsMain;
    EXPECT_EQ(main->RemoteServer(), static_cast<rt::TCustomRemoteServer*>(module->MIDAS));
    EXPECT_FALSE(main->FetchOnDemand());
    // Before any connection the packet size is 20; connecting to a server replaces it with the
    // server's capped row limit.
    EXPECT_EQ(main->PacketRecords(), 20);
    EXPECT_TRUE(main->OnNewRecord.Assigned());
    EXPECT_TRUE(main->BeforePost.Assigned());
    EXPECT_TRUE(main->BeforeScroll.Assigned());
    EXPECT_TRUE(main->AfterOpen.Assigned());
    EXPECT_EQ(module->dsMain->DataSet(), main);
    EXPECT_EQ(module->cdsMainColor->RemoteServer(),
              static_cast<rt::TCustomRemoteServer*>(module->MIDAS));
    // dsMainColor is left without a dataset; only dsMain is linked, to cdsMain.
    EXPECT_EQ(module->dsMainColor->DataSet(), nullptr);
    // The connection part of the root data module is still there.
    EXPECT_NE(module->cdsSaveCondition, nullptr);
    EXPECT_TRUE(module->FetchOnScroll);
    // All four number display options start switched on until LoadNumberDisplayOptions reads the
    // user's settings.
    EXPECT_TRUE(module->MoneyFieldAutoZero && module->MoneyFieldThousand &&
                module->QuantityFieldAutoZero && module->QuantityFieldThousand);
}

// Covers the defaults that OnNewRecord writes: the audit stamps, FLAG -1 for a record not yet
// sent, and a value for every null column.
TEST_F(BaseCDTest, ANewRecordIsStampedOnceAndItsNullFieldsFilled) {
    CreateMain({{"MB001", rt::ftString, 2},
                {"COMPANY", rt::ftString, 10},
                {"CREATOR", rt::ftString, 10},
                {"USR_GROUP", rt::ftString, 10},
                {"CREATE_DATE", rt::ftString, 17},
                {"FLAG", rt::ftFloat, 0},
                {"QTY", rt::ftInteger, 0},
                {"RATE", rt::ftFloat, 0},
                {"MB001C", rt::ftString, 10}});
    int hooks = 0;
    // A name only code checks write is read-only to the user, not to the defaults.
    Field("MB001C")->SetReadOnly(true);
    // A validator that refuses the default values must not be asked about them.
    TRefusingValidator validator;
    Field("MB001")->OnValidate =
        rt::TFieldNotifyEvent::bind<&TRefusingValidator::Validate>(&validator);
    rt::TClientDataSet* main = module->cdsMain;
    main->Append();
    // Append filled MB001 without running its validator, and the validator is still attached
    // afterwards, so the next user assignment is refused and counted.
    EXPECT_EQ(validator.asked, 0);
    EXPECT_TRUE(Field("MB001")->OnValidate.Assigned()) << "the validator is back";
    EXPECT_THROW(Field("MB001")->SetAsString("C0"), rt::Exception);
    EXPECT_EQ(validator.asked, 1);
    // Detached before Post, so the validator plays no further part in this test.
    Field("MB001")->OnValidate.Clear();
    EXPECT_EQ(Field("COMPANY")->AsString(), "DEMO");
    EXPECT_EQ(Field("CREATOR")->AsString(), "DS");
    EXPECT_EQ(Field("USR_GROUP")->AsString(), "ADMIN");
    EXPECT_EQ(Field("CREATE_DATE")->AsString(), "20260105");
    // A negative FLAG marks a record whose revision has not been sent. A new record starts at -1,
    // and sending flips it to 1, as the server test shows.
    EXPECT_EQ(Field("FLAG")->AsInteger(), -1);
    for (const char* name : {"MB001", "QTY", "RATE", "MB001C"})
        EXPECT_FALSE(Field(name)->IsNull()) << name;
    EXPECT_TRUE(Field("MB001C")->ReadOnly()) << "read-only again";
    // QTY was null and is now filled with 0, like the other columns checked above.
    EXPECT_EQ(Field("QTY")->AsInteger(), 0);
    main->Post();
    // Posting the unsent record again (the window in add mode) keeps its stamp.
    module->FormHooks.Mode = [&] {
        ++hooks;
        return TFormMode::Add;
    };
    main->Edit();
    main->Post();
    // In add mode the second post does not count a revision, so the record is still -1.
    EXPECT_EQ(Field("FLAG")->AsInteger(), -1);
    EXPECT_GT(hooks, 0);
}

TEST_F(BaseCDTest, EditsCountTheRevisionOnceBeforeSendingAndWrapAfter999) {
    CreateAuditedMain();
    module->FormHooks.Mode = [] { return TFormMode::Edit; };
    rt::TClientDataSet* main = module->cdsMain;
    struct Case {
        double stored;
        int afterEdit;
        int sent;
    };
    // The pending value is minus the stored value plus one, and sending makes it positive with
    // 1000 wrapping to 0. For example, stored 998 gives -999 and is sent as 999; stored 999 gives
    // -1000 and is sent as 0.
    for (const Case c :
         {Case{998, -999, 999}, Case{999, -1000, 0}, Case{5, -6, 6}, Case{0, -1, 1}}) {
        // A stored row: no stamp while it is written.
        const auto saved = main->AfterEdit;
        // With AfterEdit and OnNewRecord off, the row is stored as if it came from the server,
        // with FLAG exactly c.stored and no creation stamp.
        main->AfterEdit.Clear();
        main->OnNewRecord.Clear();
        main->Append();
        Field("MB001")->SetAsString("C0");
        Field("FLAG")->SetAsFloat(c.stored);
        main->Post();
        // AfterEdit is restored, so the Edit below stamps MODIFIER and MODI_DATE and counts the
        // revision.
        main->AfterEdit = saved;

        main->Edit();
        // The modifier stamp is written by Edit itself, before Post.
        EXPECT_EQ(Field("MODIFIER")->AsString(), "DS") << c.stored;
        EXPECT_EQ(Field("MODI_DATE")->AsString(), "20260105") << c.stored;
        main->Post();
        EXPECT_EQ(Field("FLAG")->AsInteger(), c.afterEdit) << c.stored;
        main->Edit();
        main->Post();
        // FLAG is already negative, so a second edit before sending leaves it as it is.
        EXPECT_EQ(Field("FLAG")->AsInteger(), c.afterEdit) << "stamped once: " << c.stored;
        // Deleting the row leaves each case to start from an empty table.
        main->Delete();
    }
}

// Without a FLAG column nothing is stamped, neither CREATOR on Append nor MODIFIER on Edit.
TEST_F(BaseCDTest, ATableWithoutFlagIsNeverStamped) {
    CreateMain({{"MB001", rt::ftString, 2},
                {"CREATOR", rt::ftString, 10},
                {"MODIFIER", rt::ftString, 10}});
    module->FormHooks.Mode = [] { return TFormMode::Edit; };
    module->cdsMain->Append();
    EXPECT_EQ(Field("CREATOR")->AsString(), "");
    module->cdsMain->Post();
    module->cdsMain->Edit();
    EXPECT_EQ(Field("MODIFIER")->AsString(), "");
}

TEST_F(BaseCDTest, AnEditInAddModeOrWithoutAWindowIsNotStamped) {
    CreateAuditedMain();
    const auto saved = module->cdsMain->OnNewRecord;
    // With the new-record handler off, the row is stored with FLAG 3 and no stamps.
    module->cdsMain->OnNewRecord.Clear();
    module->cdsMain->Append();
    Field("FLAG")->SetAsFloat(3);
    module->cdsMain->Post();
    module->cdsMain->OnNewRecord = saved;
    // First with no Mode hook set, then with the window in add mode. In neither case does Edit
    // change FLAG or write MODIFIER. Cancel discards each edit.
    for (const bool withWindow : {false, true}) {
        if (withWindow)
            module->FormHooks.Mode = [] { return TFormMode::Add; };
        module->cdsMain->Edit();
        EXPECT_EQ(Field("FLAG")->AsInteger(), 3) << withWindow;
        EXPECT_EQ(Field("MODIFIER")->AsString(), "") << withWindow;
        module->cdsMain->Cancel();
    }
}

TEST_F(BaseCDTest, PendingFlagsOfTheRecordAndAllItsNestedRowsAreFinalisedBeforeSending) {
    // A header with nested lines, each with the revision counter.
    auto addField = [this](rt::TDataSet* data, rt::TField* field, const char* name) {
        field->SetFieldName(name);
        field->SetDataSet(data);
        return field;
    };
    rt::TClientDataSet* head = new rt::TClientDataSet(module);
    addField(head, new rt::TStringField(module), "ID");
    addField(head, new rt::TFloatField(module), "FLAG");
    auto* link =
        static_cast<rt::TDataSetField*>(addField(head, new rt::TDataSetField(module), "LINES"));
    rt::TClientDataSet* lines = new rt::TClientDataSet(module);
    addField(lines, new rt::TStringField(module), "ITEM");
    addField(lines, new rt::TFloatField(module), "FLAG");
    lines->SetDataSetField(link);
    head->CreateDataSet();
    lines->Open();
    // H1 gets FLAG -5 and one line at -2. The lines appended after H2 belong to H2, which is then
    // the current header.
    head->AppendRecord({Variant("H1"), Variant(-5)});
    lines->AppendRecord({Variant("other"), Variant(-2)});
    head->AppendRecord({Variant("H2"), Variant(3)});
    for (const double flag : {-3.0, 2.0, -1000.0, -999.0})
        lines->AppendRecord({Variant("line"), Variant(flag)});
    // The current header is being edited with a pending stamp.
    head->Edit();
    head->FieldByName("FLAG")->SetAsFloat(-4);
    // ApplyDataSet throws here because no provider receives the change log. The flags are
    // finalised before that point.
    try {
        module->ApplyDataSet(head);
    } catch (const rt::Exception&) {
        // No provider takes the change log here; the flags are what this test is about.
    }
    // The pending edit was posted first, which leaves head browsing.
    EXPECT_EQ(head->State(), rt::dsBrowse);
    // Each negative pending value becomes its positive form and 1000 wraps to 0: -4 gives 4, and
    // H2's lines -3, 2, -1000, -999 give 3, 2, 0, 999. Positive values are left alone.
    EXPECT_EQ(head->FieldByName("FLAG")->AsInteger(), 4);
    std::vector<int> flags;
    for (lines->First(); !lines->Eof(); lines->Next())
        flags.push_back(lines->FieldByName("FLAG")->AsInteger());
    EXPECT_EQ(flags, (std::vector<int>{3, 2, 0, 999}));
    head->First();
    // H1 and its line keep -5 and -2, because only the current record and its own nested rows are
    // finalised.
    EXPECT_EQ(head->FieldByName("FLAG")->AsInteger(), -5) << "only the current record is sent";
    lines->First();
    EXPECT_EQ(lines->FieldByName("FLAG")->AsInteger(), -2);
}

TEST_F(BaseCDAlertTest, TheWindowsRefusalKeepsTheRecordInEditAndItsScrollFailuresAreLogged) {
    CreateMain({{"MB001", rt::ftString, 2}});
    bool allow = false;
    int scrolled = 0;
    bool silent = false;
    // A BeforePost hook that answers false cancels the post with EAbort and keeps the record in
    // insert.
    module->FormHooks.BeforePost = [&] { return allow; };
    // Every AfterScroll failure is caught by the module, so First and Last do not throw. Each
    // ordinary exception adds one line to the BaseCD-289 alert log; a silent abort adds none.
    module->FormHooks.AfterScroll = [&] {
        ++scrolled;
        if (silent)
            rt::Abort();
        throw rt::Exception("window failed");
    };
    rt::TClientDataSet* main = module->cdsMain;
    main->Append();
    Field("MB001")->SetAsString("C0");
    EXPECT_THROW(main->Post(), rt::EAbort);
    EXPECT_EQ(main->State(), rt::dsInsert);
    allow = true;
    main->Post();
    EXPECT_EQ(main->State(), rt::dsBrowse);
    main->Append();
    Field("MB001")->SetAsString("C6");
    main->Post();
    EXPECT_NO_THROW(main->First());
    EXPECT_GT(scrolled, 0);
    AnsiString logged;
    // One expected log line for each time the hook ran.
    for (int i = 0; i < scrolled; ++i)
        logged += "after-scroll handler: window failed\r\n";
    EXPECT_EQ(AlertLog("BaseCD-289"), logged);
    // A silent abort has told the user already: it is no failure to log.
    silent = true;
    const int calls = scrolled;
    EXPECT_NO_THROW(main->Last());
    EXPECT_GT(scrolled, calls);
    EXPECT_EQ(AlertLog("BaseCD-289"), logged);
}

TEST_F(BaseCDTest, OutOfRangeEntriesAreReportedAndBecomeZero) {
    CreateMain({{"QTY", rt::ftFloat, 0}});
    Field("QTY")->SetDisplayLabel("Quantity");
    // The expected limits fit 12 total digits less 4 decimals, which leaves 8 integer digits,
    // shown with class 2's two decimals: 99999999.99.
    module->NumberPrecisions()->Add("QTY=12.4");
    module->AddNumberClass(2, "QTY");
    module->BindNumberFormats("cdsMain:QTY", 2, false);
    struct Case {
        const char* typed;
        double stored;
        const char* message;
    };
    // Thousands separators are accepted, and entries are rounded to two decimals: .994 becomes
    // .99, and 1.005 becomes 1.01. Entries out of range, empty or not numbers store 0, but only
    // out-of-range entries show a message.
    const Case cases[] = {
        {"99999999.99", 99999999.99, nullptr},
        {"99,999,999.994", 99999999.99, nullptr},
        {"100000000", 0, "Quantity above 99999999.99"},
        {"-100000000", 0, "Quantity below -99999999.99"},
        {"-99999999.99", -99999999.99, nullptr},
        {"", 0, nullptr},
        {"abc", 0, nullptr},
        {"1.005", 1.01, nullptr},
    };
    module->cdsMain->Append();
    for (const Case& c : cases) {
        // A fresh responder for each entry answers any dialog with OK and records what it was
        // asked, so Asked covers only this entry.
        rt::TScopedModalResponder door;
        door.Answer(rt::mrOk);
        Field("QTY")->SetText(c.typed);
        EXPECT_DOUBLE_EQ(Field("QTY")->AsFloat(), c.stored) << c.typed;
        if (c.message) {
            ASSERT_EQ(door.Asked().size(), 1u) << c.typed;
            EXPECT_NE(door.Asked()[0].Text.find(c.message), AnsiString::npos)
                << door.Asked()[0].Text;
        } else {
            EXPECT_TRUE(door.Asked().empty()) << c.typed;
        }
    }
}

TEST_F(BaseCDTest, DecimalsComeFromPricesThenClassesThenCurrencies) {
    CreateMain({{"CUR", rt::ftString, 4},
                {"PRICE", rt::ftFloat, 0},
                {"AMT", rt::ftFloat, 0},
                {"QTY", rt::ftFloat, 0}});
    // sys068 gives listed price fields 4 decimals. That wins over PRICE's class 3 and over USD's 5
    // price digits.
    form->broker->SysValues()->SetText("sys068=4\r\nSYS003=RMB\r\n");
    Currencies({{Variant("USD"), Variant(5), Variant(2), Variant(3), Variant(1)}});
    // Price fields are matched as whole words regardless of case, so "price" gets 4 while "AM"
    // matches nothing and gives -1.
    module->PriceFields = "PRICE;UNIT";
    module->AddNumberClass(3, "QTY, PRICE");
    // A third argument fixes the class's decimals, which gives WEIGHT 6.
    module->AddNumberClass(1, "WEIGHT", 6);
    // AMT and TAX take the money digits of the currency in CUR, 2 for USD, even though TAX is not
    // a column of cdsMain.
    module->AddCurrencyFields("CUR", TCurrencyDigitType::cdtMoney, "cdsMain:AMT,TAX");
    module->cdsMain->Append();
    Field("CUR")->SetAsString("USD");
    struct Case {
        const char* field;
        int decimals;
    };
    for (const Case c : {Case{"PRICE", 4}, Case{"price", 4}, Case{"QTY", 3}, Case{"WEIGHT", 6},
                         Case{"AMT", 2}, Case{"TAX", 2}, Case{"AM", -1}, Case{"OTHER", -1}})
        EXPECT_EQ(module->GetDecimals(c.field), c.decimals) << c.field;
    // The currency was asked for once.
    EXPECT_EQ(ServiceCalls("SimpleSql").size(), 1u);
}

TEST_F(BaseCDTest, CurrencyDigitsAreAskedOnceAndTheCodeIsQuoted) {
    Currencies({{Variant("USD"), Variant(5), Variant(2), Variant(3), Variant(1)}});
    EXPECT_EQ(module->GetCurrencyDigits("USD", TCurrencyDigitType::cdtPrice), 5);
    EXPECT_EQ(module->GetCurrencyDigits("USD", TCurrencyDigitType::cdtMoney), 2);
    EXPECT_EQ(module->GetCurrencyDigits("USD", TCurrencyDigitType::cdtUnitCost), 3);
    EXPECT_EQ(module->GetCurrencyDigits("USD", TCurrencyDigitType::cdtCostsAmount), 1);
    ASSERT_EQ(ServiceCalls("SimpleSql").size(), 1u);
    // The counter receives the SQL, the column list, the company and "N" in one argument array.
    const std::vector<AnsiString> args = Texts(ServiceCalls("SimpleSql")[0].Args.at(0));
    EXPECT_EQ(args, (std::vector<AnsiString>{"select top 1 MF001,MF003,MF004,MF005,MF006 from "
                                             "$$CMSMF CMSMF where MF001='USD'",
                                             "MF001,MF003,MF004,MF005,MF006", "DEMO", "N"}));

    // An unknown code keeps all-zero digits and is not asked again.
    Currencies({});
    // The single quote is doubled in the SQL, giving 'X''Y'. The code's all-zero answer is then
    // cached, so the second query below asks nothing.
    EXPECT_EQ(module->GetCurrencyDigits("X'Y", TCurrencyDigitType::cdtMoney), 0);
    EXPECT_EQ(module->GetCurrencyDigits("X'Y", TCurrencyDigitType::cdtPrice), 0);
    ASSERT_EQ(ServiceCalls("SimpleSql").size(), 2u);
    EXPECT_EQ(Texts(ServiceCalls("SimpleSql")[1].Args.at(0)).at(0),
              "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='X''Y'");

    // An empty code, or a module with no broker, gives -1 without asking the counter.
    EXPECT_EQ(module->GetCurrencyDigits("", TCurrencyDigitType::cdtMoney), -1);
    module->Brokers = nullptr;
    EXPECT_EQ(module->GetCurrencyDigits("EUR", TCurrencyDigitType::cdtMoney), -1);
}

TEST_F(BaseCDTest, AmountsShowTheirCurrencysDigitsAndTheUsersOptions) {
    CreateMain({{"CUR", rt::ftString, 4},
                {"AMT", rt::ftFloat, 0},
                {"QTY", rt::ftFloat, 0},
                {"NOTE", rt::ftFloat, 0}});
    Currencies({{Variant("JPY"), Variant(0), Variant(0), Variant(0), Variant(0)},
                {Variant("USD"), Variant(4), Variant(2), Variant(4), Variant(2)}});
    module->AddCurrencyFields("CUR", TCurrencyDigitType::cdtMoney, "cdsMain:AMT");
    module->AddNumberClass(3, "QTY");
    module->BindNumberFormats("cdsMain:QTY", 3, false);
    module->BindNumberFormats("cdsMain:NOTE", -1, false);
    module->cdsMain->Append();
    Field("CUR")->SetAsString("JPY");
    // Passing "JPY" names the currency explicitly. Passing "" later makes the module read the code
    // from the CUR field.
    module->RebindCurrencyFormats(module->cdsMain, Field("CUR"), "JPY");
    Field("AMT")->SetAsFloat(1234567.5);
    Field("QTY")->SetAsFloat(1234.5);
    Field("NOTE")->SetAsFloat(2.25);
    // With 0 money digits, 1234567.5 is rounded to 1,234,568.
    EXPECT_EQ(Field("AMT")->DisplayText(), "1,234,568") << "0 money digits: whole numbers";
    // The edit format carries one optional # for each allowed decimal: none for JPY, two for USD.
    EXPECT_EQ(EditFormat("AMT"), "##0.");
    // With auto-zero on, class 3 pads 1234.5 to three decimals, and the thousands option adds the
    // comma.
    EXPECT_EQ(Field("QTY")->DisplayText(), "1,234.500");
    // Bound with -1 decimals, NOTE has no rule: it shows its raw AsString and allows up to seven
    // decimals when edited.
    EXPECT_EQ(Field("NOTE")->DisplayText(), Field("NOTE")->AsString()) << "no rule answers";
    EXPECT_EQ(EditFormat("NOTE"), "##0.#######");

    Field("CUR")->SetAsString("USD");
    module->RebindCurrencyFormats(module->cdsMain, Field("CUR"), "");
    EXPECT_EQ(Field("AMT")->DisplayText(), "1,234,567.50");
    EXPECT_EQ(EditFormat("AMT"), "##0.##");

    // The options are read each time a value is displayed, so turning them off changes the next
    // DisplayText with no rebinding.
    module->QuantityFieldAutoZero = false;
    module->QuantityFieldThousand = false;
    module->MoneyFieldThousand = false;
    EXPECT_EQ(Field("QTY")->DisplayText(), "1234.5");
    EXPECT_EQ(Field("AMT")->DisplayText(), "1234567.50");
    Field("QTY")->Clear();
    EXPECT_EQ(Field("QTY")->DisplayText(), "");
}

TEST_F(BaseCDTest, ACurrencyChangeRebindsItsAmounts) {
    CreateMain({{"CUR", rt::ftString, 4}, {"AMT", rt::ftFloat, 0}});
    Currencies({{Variant("JPY"), Variant(0), Variant(0), Variant(0), Variant(0)},
                {Variant("USD"), Variant(4), Variant(2), Variant(4), Variant(2)}});
    module->AddCurrencyFields("CUR", TCurrencyDigitType::cdtMoney, "cdsMain:AMT");
    // Binding the same field twice keeps a single handler, so one currency change does not rebind
    // its amounts twice.
    module->BindCurrencyChange(Field("CUR"));
    const auto bound = Field("CUR")->OnChange;
    module->BindCurrencyChange(Field("CUR"));
    EXPECT_TRUE(Field("CUR")->OnChange == bound);
    module->cdsMain->Append();
    // Setting CUR fires OnChange, which rebinds AMT to the new currency's money digits.
    Field("CUR")->SetAsString("USD");
    EXPECT_EQ(EditFormat("AMT"), "##0.##");
    Field("CUR")->SetAsString("JPY");
    EXPECT_EQ(EditFormat("AMT"), "##0.");
}

TEST_F(BaseCDAlertTest, DisplayOptionsComeFromTheUsersSettings) {
    struct Case {
        const char* answer;
        std::array<bool, 4> options;
    };
    // "false" and "no" switch an option off and "TRUE" switches one on, regardless of case. An
    // option absent from the answer, and every option when the answer is empty or broken, keeps
    // the value it had (true here).
    const Case cases[] = {
        {"<NumberFieldsSetting><MoneyFieldAutoZero>false</MoneyFieldAutoZero>"
         "<MoneyFieldThousand>TRUE</MoneyFieldThousand><QuantityFieldAutoZero>no"
         "</QuantityFieldAutoZero></NumberFieldsSetting>",
         {false, true, false, true}},
        {"", {true, true, true, true}},
        {"<broken", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        // All four options are reset before each case, so one case cannot carry into the next.
        module->MoneyFieldAutoZero = module->MoneyFieldThousand = true;
        module->QuantityFieldAutoZero = module->QuantityFieldThousand = true;
        services["GetUserDefine"] = [&](auto&) { return Variant(c.answer); };
        module->LoadNumberDisplayOptions();
        EXPECT_EQ(
            (std::array<bool, 4>{module->MoneyFieldAutoZero, module->MoneyFieldThousand,
                                 module->QuantityFieldAutoZero, module->QuantityFieldThousand}),
            c.options)
            << c.answer;
    }
    // The settings are asked for by company, user, program and setting name.
    EXPECT_EQ(Texts(ServiceCalls("GetUserDefine").at(0).Args.at(0)),
              (std::vector<AnsiString>{"DEMO", "DS", "AJSI05", "NumberFieldsSetting"}));

    // A failing service leaves the options as they were, and says so in the alert log.
    module->MoneyFieldThousand = false;
    services["GetUserDefine"] = [](auto&) -> Variant { throw rt::Exception("down"); };
    EXPECT_NO_THROW(module->LoadNumberDisplayOptions());
    EXPECT_FALSE(module->MoneyFieldThousand);
    EXPECT_EQ(AlertLog("BaseNumbers-261"), "NumberFieldsSetting not read: down\r\n");
}

TEST_F(BaseCDTest, PrecisionsAreAddedOnceFromTheValidator) {
    form->broker->Validator = Variant(rt::DispatchRef(host.validator));
    // QueryData fills its fifth argument with rows of field name, total digits and decimals. The
    // module stores each row as "name=total.decimals".
    host.validator->On("QueryData", [](std::vector<Variant>& a) {
        a.at(4) = rt::VarArrayOf({rt::VarArrayOf({Variant("QTY"), Variant(12), Variant(4)}),
                                  rt::VarArrayOf({Variant("AMT"), Variant(16), Variant(2)})});
        return Variant(true);
    });
    // An existing entry is not overwritten, so AMT keeps 10.0 and the list holds just two names.
    module->NumberPrecisions()->Add("AMT=10.0");
    module->LoadNumberPrecisions("AJSMB");
    EXPECT_EQ(module->NumberPrecisions()->Values("QTY"), "12.4");
    EXPECT_EQ(module->NumberPrecisions()->Values("AMT"), "10.0") << "the first entry stays";
    EXPECT_EQ(module->NumberPrecisions()->Count(), 2);
    const Call query = host.validator->CallsOf("QueryData").at(0);
    EXPECT_EQ(rt::VarToStr(query.Args.at(0)), "NUMFD");
    EXPECT_EQ(rt::VarToStr(query.Args.at(1)), "01");
}

TEST_F(BaseCDTest, SelectTextsGiveTheFieldListsAndTheJoin) {
    // The first selected field is dropped and "as" is removed from aliases, leaving " MB002 T,
    // MB003 " with its surrounding spaces.
    module->ParseMasterSelect("select AJSMB.MB001, MB002 as T, MB003 from AJSMB where MB001='C0'");
    EXPECT_EQ(module->MasterFields, " MB002 T, MB003 ");

    struct Case {
        const char* text;
        const char* fields;
        const char* join;
    };
    // Detail fields are upper-cased and likewise lose the first field. The join runs from the word
    // before JOIN up to WHERE or the end of the text, so any word before JOIN is kept. A table
    // name that merely contains LEFT, such as CLEFTS, gives no join.
    const Case cases[] = {
        {"select a.K, (select max(X) from B) as M, C from A a left join B b on a.K=b.K where a.K=1",
         " (SELECT MAX(X) FROM B) M, C ", " LEFT JOIN B B ON A.K=B.K "},
        {"select K, C from A inner join B on A.K=B.K", " C ", " INNER JOIN B ON A.K=B.K"},
        {"select K, C from A rigth join B on A.K=B.K", " C ", " RIGTH JOIN B ON A.K=B.K"},
        {"select K, C from A right join B on A.K=B.K where 1=1", " C ",
         " RIGHT JOIN B ON A.K=B.K "},
        {"select K, C from CLEFTS where K=1", " C ", ""},
        {"select K from A", "", ""},
    };
    for (const Case& c : cases) {
        module->ParseDetailSelect(c.text);
        EXPECT_EQ(module->DetailFields, c.fields) << c.text;
        EXPECT_EQ(module->DetailJoin, c.join) << c.text;
    }
}

TEST_F(BaseCDTest, WholeWordsAreDelimitedByTheListSeparators) {
    // Commas, semicolons, colons, spaces, carriage returns and line feeds separate words. Matching
    // ignores case, a dot is no separator, and an empty word is never found.
    EXPECT_TRUE(ContainsWord("A,B;C:D E\rF\nG", "E"));
    EXPECT_TRUE(ContainsWord("price", "PRICE"));
    EXPECT_FALSE(ContainsWord("PRICES,UNITPRICE", "PRICE"));
    EXPECT_FALSE(ContainsWord("A.B", "A"));
    EXPECT_FALSE(ContainsWord("A,,B", ""));
}

class BaseLimitedTest : public BaseCDAlertTest {
protected:
    // The server settings give the key columns and table for the M11 and D11 prefixes. AppServer
    // is set before cdsMain is created, so its opening already reads GetRecCount's 6.
    BaseLimitedTest() {
        form->broker->ServerSettings()->SetText(
            "M11_KEY=MB001,MB002\r\nM11_TABLE=AJSMB\r\nD11_KEY=MC001\r\nD11_TABLE=AJSMC\r\n");
        module->AppServer = Variant(rt::DispatchRef(server));
        server->On("GetRecCount", [](auto&) { return Variant(6); });
        CreateMain(
            {{"MB001", rt::ftString, 2}, {"MB002", rt::ftString, 4}, {"N", rt::ftInteger, 0}});
        for (const char* type : {"T1", "T2", "T3", "T4", "T5", "T6"}) {
            module->cdsMain->Append();
            Field("MB001")->SetAsString("C0");
            Field("MB002")->SetAsString(type);
            module->cdsMain->Post();
        }
        // The cursor is left on T3, whose keys make the filter the server is asked with, and which
        // each check must restore.
        module->cdsMain->SetRecNo(3);
    }

    std::shared_ptr<TScriptedObject> server = std::make_shared<TScriptedObject>();
};

TEST_F(BaseLimitedTest, TheServersAnswerDecidesAndThePositionIsKept) {
    EXPECT_EQ(module->ServerRecordCount, 6) << "read when cdsMain opened";
    struct Case {
        Variant answer;
        bool passed;
        const char* denied;
    };
    // The server answers a count and a list of keys. When the count matches ServerRecordCount the
    // check passes, and a count of 0 denies "ALL". Otherwise the rows missing from the list are
    // denied: each key is MB001 and MB002 padded to their sizes and joined by a dash, and at most
    // four are named before "...".
    const Case cases[] = {
        {rt::VarArrayOf({Variant(6), Variant("")}), true, ""},
        {rt::VarArrayOf({Variant(0), Variant("")}), false, "ALL"},
        {rt::VarArrayOf({Variant(4), rt::VarArrayOf({Variant("C0-T1  "), Variant("C0-T3  "),
                                                     Variant("C0-T5  "), Variant("C0-T6  ")})}),
         false, "C0-T2  ;C0-T4  "},
        {rt::VarArrayOf({Variant(1), Variant("C0-T1  ")}), false,
         "C0-T2  ;C0-T3  ;C0-T4  ;C0-T5  ;..."},
    };
    for (const Case& c : cases) {
        server->On("GetBaseLimitedRecs", [&](auto&) { return c.answer; });
        AnsiString denied;
        EXPECT_EQ(module->CheckBaseLimited(module->cdsMain, "M11", denied), c.passed) << c.denied;
        EXPECT_EQ(denied, c.denied);
        EXPECT_EQ(module->cdsMain->RecNo(), 3);
        EXPECT_FALSE(module->cdsMain->ControlsDisabled());
    }
    const Call call = server->CallsOf("GetBaseLimitedRecs").at(0);
    // "M11" is given its trailing underscore. The filter uses the current row's M11_KEY columns,
    // qualified by M11_TABLE and quoted as strings, and the third argument is ServerRecordCount.
    EXPECT_EQ(rt::VarToStr(call.Args.at(0)), "M11_");
    EXPECT_EQ(rt::VarToStr(call.Args.at(1)), "AJSMB.MB001='C0' and AJSMB.MB002='T3'");
    EXPECT_EQ(call.Args.at(2).AsInteger(), 6);
}

TEST_F(BaseLimitedTest, FailuresAreLoggedAndPass) {
    AnsiString denied;
    server->On("GetBaseLimitedRecs", [](auto&) -> Variant { throw rt::Exception("no rights"); });
    // A failing server call is logged to BaseCD-876 and the check passes. A prefix that already
    // ends in an underscore is accepted.
    EXPECT_TRUE(module->CheckBaseLimited(module->cdsMain, "M11_", denied));
    EXPECT_NE(AlertLog("BaseCD-876").find("no rights"), std::string::npos)
        << AlertLog("BaseCD-876");

    // An answer that is not an array also passes, and the cursor is restored.
    server->On("GetBaseLimitedRecs", [](auto&) { return Variant("not an array"); });
    EXPECT_TRUE(module->CheckBaseLimited(module->cdsMain, "M11_", denied));
    EXPECT_EQ(module->cdsMain->RecNo(), 3);

    // An empty dataset is not asked about.
    const size_t asked = server->CallsOf("GetBaseLimitedRecs").size();
    rt::TClientDataSet* empty = new rt::TClientDataSet(module);
    empty->FieldDefs()->Add("MB001", rt::ftString, 2);
    empty->CreateDataSet();
    // A dataset with no rows passes without a server call.
    EXPECT_TRUE(module->CheckBaseLimited(empty, "M11", denied));
    EXPECT_EQ(server->CallsOf("GetBaseLimitedRecs").size(), asked);
}

TEST_F(BaseLimitedTest, DetailPrefixesUseTheDetailKeysAndNumbersAreBare) {
    rt::TClientDataSet* body = new rt::TClientDataSet(module);
    body->SetName("cdsBody1");
    body->FieldDefs()->Add("MC001", rt::ftInteger, 0);
    body->CreateDataSet();
    body->Append();
    body->FieldByName("MC001")->SetAsInteger(42);
    body->Post();
    server->On("GetBaseLimitedRecs", [](auto&) {
        return rt::VarArrayOf({Variant(6), Variant("")});
    });
    AnsiString denied;
    // The value 42 can only come from cdsBody1, since cdsMain has no MC001 column. The number is
    // written without quotes, under D11_TABLE.
    EXPECT_TRUE(module->CheckBaseLimited(module->cdsMain, "F1", denied));
    const Call call = server->CallsOf("GetBaseLimitedRecs").at(0);
    EXPECT_EQ(rt::VarToStr(call.Args.at(0)), "F1_");
    EXPECT_EQ(rt::VarToStr(call.Args.at(1)), "AJSMC.MC001=42");
}

} // namespace
} // namespace kc::testing
