// The document-type data module against the real application server, in this process on a
// scratch copy of the demo company and over TCP on a PostgreSQL demo company. The code checks, the
// account pick-lists and the message texts are answered by the server's own services; the pick-list
// stand-in takes the first row the server lists, as an accountant pressing Enter would.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "kc/testing/FakeHost.h"
#include "kc/testing/ServerScratch.h"
#include "kormel/app/Session.h"
#include "kormel/schema/Demo.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/Database.h"
#include "lib/DataUtils.h"
#include "module/KormelCD.h"
#include "rt/CodePage.h"
#include "rt/VariantItems.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

// Client text (code page 936) of a UTF-8 literal.
AnsiString gbk(std::string_view utf8) {
    // Turns UTF-8 test literals into the client's code-page-936 text, so they can be compared with
    // field labels, names and messages as the module holds them.
    return rt::Utf8ToAnsi(utf8, 936);
}

// Flattens a variant array into strings, item by item in order; used to record a pick-list's
// filter values in a form that can be compared with a vector.
std::vector<AnsiString> texts(const Variant& list) {
    std::vector<AnsiString> result;
    for (const Variant& item : rt::VarArrayItems(list))
        result.push_back(rt::VarToStr(item));
    return result;
}

// Hands every call to the server's services object, counting the calls by member.
class TCountingServices : public rt::IDispatch {
public:
    // Every call is forwarded to target unchanged, so the server's answers reach the module as
    // they would without the wrapper.
    explicit TCountingServices(rt::DispatchRef target) : m_target(std::move(target)) {}

    // Only method calls are recorded; property reads and writes pass through without being
    // counted. Arguments go on by reference, so anything the target writes back into them reaches
    // the caller.
    Variant Invoke(std::string_view name, rt::DispatchKind kind,
                   std::vector<Variant>& args) override {
        if (kind == rt::DispatchKind::Method)
            Calls.push_back(AnsiString(name));
        return m_target->Invoke(name, kind, args);
    }

    // Compares names without regard to case, so "checkvalue" and "CheckValue" both count toward
    // the same member.
    int CountOf(std::string_view name) const {
        int count = 0;
        for (const AnsiString& call : Calls)
            count += rt::SameText(call, name) ? 1 : 0;
        return count;
    }

    // Every recorded method name in call order, with duplicates kept; tests compare counts taken
    // before and after an action, so earlier calls never need clearing.
    std::vector<AnsiString> Calls;

private:
    rt::DispatchRef m_target;
};

// One pick-list the module opened: the table, the query and its filter values.
struct Pick {
    AnsiString Table;
    AnsiString Query;
    std::vector<AnsiString> Values;
};

// Where the module's server runs: in this process on a copy of the demo store (SQLite), or
// behind a socket on a PostgreSQL demo company.
enum class TServerKind { InProcessSqlite, TcpPostgres };

// Each test runs twice, once for each server kind in the instantiation at the end, against a
// server set up afresh by SetUp.
class KormelServerTest : public ::testing::TestWithParam<TServerKind> {
protected:
    // The broker's validator, counter, manager and pick-list window must all be set before
    // LoadSysInfo and ConnectServer, because the module reaches the server only through them.
    void SetUp() override {
        // The scratch copy's store is the default; the PostgreSQL branch replaces it with a fresh
        // demo company before anything is built on it.
        store = scratch.Store();
        if (GetParam() == TServerKind::TcpPostgres) {
            store =
                kormel::schema::testing::freshStore(kormel::store::Backend::Postgres, "kc-kormel");
            kormel::schema::initDemo(store);
            // Port 0 is passed and the bound port is read back after Start, so the launcher
            // written for the module names whichever port the socket server actually got.
            listening = std::make_unique<rt::TSocketServer>(
                "127.0.0.1", 0, [this](const rt::HandshakeInfo& info) -> rt::DispatchRef {
                    // A handshake for the lookup server gets its own object; every other handshake
                    // opens a session on the same store the test reads, so what the module saves
                    // is visible to StoredRemarks.
                    if (info.ServerName == LookupServerProgID)
                        return std::make_shared<kormel::app::TLookupServer>();
                    kormel::app::SessionContext context;
                    context.store = store;
                    context.trusted = true;
                    context.peer = info.PeerAddress;
                    return kormel::app::createSession(context);
                });
            listening->Start();
            scratch.WriteLauncher("localhost", listening->Port());
        } else {
            scratch.WriteLauncher();
        }
        GiveDemoIdentity(broker);
        broker.UserGroup = "ADMIN";
        // The services object sits in this process on the same store for both server kinds, so
        // code checks, counters and messages are answered without crossing the socket.
        services = std::make_shared<kormel::services::TKormelServices>(store);
        // Only the validator is wrapped, which lets a test count the CheckValue calls a clear
        // makes; calls through the counter go straight to services and are not counted.
        validator = std::make_shared<TCountingServices>(services);
        broker.Validator = Variant(rt::DispatchRef(validator));
        broker.Counter = Variant(rt::DispatchRef(services));
        // Answers a fixed product number to every ProductID request.
        manager->On("ProductID", [](auto&) { return Variant(3); });
        // The two arguments the module passes go on with code page "936" appended, so the message
        // comes back in client text and matches gbk() in the assertions.
        manager->On("GetMessage", [this](std::vector<Variant>& a) {
            std::vector<Variant> args{a.at(0), a.at(1), Variant("936")};
            return services->Invoke("GetMessage", rt::DispatchKind::Method, args);
        });
        broker.Manager = Variant(rt::DispatchRef(manager));
        // Any pick-list the module opens is answered at once with the server's first row, and the
        // request is logged in picks.
        f2Window->On("F2GetData", [this](std::vector<Variant>& a) { return firstPicked(a.at(0)); });
        broker.F2Window = Variant(rt::DispatchRef(f2Window));
        // ASSERT inside SetUp ends the test here, so no test body runs with a module that was
        // never connected.
        ASSERT_TRUE(broker.LoadSysInfo());
        // The module is built last, after every broker object and scripted answer is in place.
        module = Connect();
    }

    // The module is released first, while the server it connected to is still running.
    void TearDown() override {
        module.reset();
        if (listening)
            listening->Stop();
    }

    // Each call builds an independent module on the shared broker; every module it returns writes
    // into the same refusals list and reads the same mode field, which the concurrent-save test
    // relies on.
    std::unique_ptr<TdmKormel> Connect() {
        auto connected = std::make_unique<TdmKormel>();
        connected->Brokers = &broker;
        // The mode is read when asked, not copied, so a test changes the module's idea of the
        // window mode just by assigning mode.
        connected->FormHooks.Mode = [this] { return mode; };
        // Errors are collected instead of shown, so a refused save can be asserted by counting
        // refusals.
        connected->SingleHooks.ShowError = [this](std::string_view message) {
            refusals.emplace_back(message);
        };
        connected->KormelHooks.RefreshNatureState = [this] { ++natureRefreshes; };
        // A failed connection is recorded as a failure but the module is still returned, and later
        // assertions then fail.
        EXPECT_TRUE(connected->ConnectServer());
        connected->RefreshServerDate();
        return connected;
    }

    // The server's pick-list for the request, answered with its first row.
    Variant firstPicked(const Variant& request) {
        // Request items 0, 1 and 2 are the table, the query and the filter values; F2Data takes
        // table, query, item 6, values, item 4 and the code page in that order.
        const Variant values = rt::VarArrayItem(request, 2);
        picks.push_back({rt::VarToStr(rt::VarArrayItem(request, 0)),
                         rt::VarToStr(rt::VarArrayItem(request, 1)), texts(values)});
        std::vector<Variant> args{rt::VarArrayItem(request, 0), rt::VarArrayItem(request, 1),
                                  rt::VarArrayItem(request, 6), values,
                                  rt::VarArrayItem(request, 4), Variant("936")};
        const Variant list = services->Invoke("F2Data", rt::DispatchKind::Method, args);
        // Item 3 of the server's answer holds the rows. With none, an empty variant is returned
        // and nothing is picked; otherwise a one-element array of the first row, as pressing Enter
        // on the top line would give.
        const Variant rows = rt::VarArrayItem(list, 3);
        if (rt::VarArrayCount(rows) == 0)
            return {};
        return rt::VarArrayOf({rt::VarArrayItem(rows, 0)});
    }

    // Looks up by name on the module's main data set; a name it does not have is left to
    // FieldByName to handle.
    rt::TField* Field(std::string_view name) { return module->cdsMain->FieldByName(name); }
    AnsiString Text(std::string_view name) { return Field(name)->AsString(); }

    // A new record of nature, as the window starts one in add mode.
    void Add(std::string_view nature) {
        // The mode is set before Append because the module reads it through FormHooks.Mode while
        // it fills the new record's defaults.
        mode = TFormMode::Add;
        module->cdsMain->Append();
        // The nature is written after the defaults, so it replaces the default nature and the
        // nature-dependent fields follow it.
        Field("MB001")->SetAsString(nature);
    }

    // The stored rows of a document type, read from the store itself: MB019 of each.
    std::vector<std::string> StoredRemarks(std::string_view nature, std::string_view type) {
        // Reads the store directly instead of through the module, so it sees only what the server
        // actually committed.
        auto db = kormel::store::Database::open(store);
        db->ensureCompany("DEMO");
        const kormel::store::ResultSet result =
            db->query("SELECT \"MB019\" FROM \"c_demo\".\"AJSMB\" WHERE \"MB001\" = '" +
                      std::string(nature) + "' AND \"MB002\" = '" + std::string(type) + "'");
        std::vector<std::string> remarks;
        for (const auto& row : result.rows) {
            const auto* text = std::get_if<std::string>(&row.at(0));
            // A cell that is not a string, such as a null remark, is counted as an empty string,
            // so each stored row still adds one entry.
            remarks.push_back(text ? *text : std::string());
        }
        return remarks;
    }

    // Declared first so it exists before SetUp copies its store and writes the launcher into it.
    ServerScratch scratch{"kc-kormel"};
    kormel::store::StoreConfig store;
    std::unique_ptr<rt::TSocketServer> listening;
    TBrokers broker;
    std::shared_ptr<kormel::services::TKormelServices> services;
    std::shared_ptr<TCountingServices> validator;
    std::shared_ptr<TScriptedObject> manager = std::make_shared<TScriptedObject>();
    std::shared_ptr<TScriptedObject> f2Window = std::make_shared<TScriptedObject>();
    std::unique_ptr<TdmKormel> module;
    TFormMode mode = TFormMode::Browse;
    std::vector<Pick> picks;
    std::vector<AnsiString> refusals;
    int natureRefreshes = 0;
};

// The field order, labels, sizes, widths and read-only flags are those the server sends for the
// data set; the selection column is added in front of them by the client.
TEST_P(KormelServerTest, TheServerOpenedDataSetHasTheDeclaredFieldsAndTheSelectionColumn) {
    rt::TClientDataSet* main = module->cdsMain;
    ASSERT_TRUE(main->Active());
    ASSERT_GT(main->RecordCount(), 0);
    EXPECT_EQ(main->ProviderName(), "pvdMain");

    std::string order;
    for (int i = 0; i < main->FieldCount(); ++i)
        order += main->Fields()->Fields(i)->FieldName() + " ";
    EXPECT_EQ(order,
              "MultiSelected MB001 MB002 MB002C MB003 MB003C MB006 MB006C MB048 MB005C MB021 "
              "MB018 MB022 MB019 MB007 MB007C MB012 MB012C MB013 MB013C MB008 MB008C MB015 "
              "MB015C MB014 MB014C MB016 MB016C MB004 MB005 MB020 MB017 MB011 MB010 MB009 "
              "COMPANY CREATOR USR_GROUP MODIFIER CREATE_DATE MODI_DATE FLAG UDF01 UDF02 UDF03 "
              "UDF04 UDF05 UDF06 UDF07 UDF08 UDF09 UDF10 UDF11 UDF12 UDF51 UDF52 UDF53 UDF54 "
              "UDF55 UDF56 UDF57 UDF58 UDF59 UDF60 UDF61 UDF62 ");

    struct Shown {
        const char* name;
        const char* label;
        int size;
        int width;
        bool readOnly;
    };
    // The five name fields of the entry and sale accounts are read-only, while MB006C is not; the
    // expected flags keep that difference.
    for (const Shown& s : {Shown{"MB001", "单据性质", 2, 12, false},
                           Shown{"MB002", "单别", 4, 4, false},
                           Shown{"MB002C", "单别名称", 10, 10, false},
                           Shown{"MB003", "凭证单别", 4, 4, false},
                           Shown{"MB006", "对方科目", 20, 20, false},
                           Shown{"MB006C", "会计科目名称", 60, 60, false},
                           Shown{"MB048", "凭证生成方式", 1, 6, false},
                           Shown{"MB005C", "账款科目缺省顺序", 1, 14, false},
                           Shown{"MB021", "同单号科目汇总", 1, 1, false},
                           Shown{"MB018", "借方摘要来源", 6, 6, false},
                           Shown{"MB022", "贷方摘要来源", 6, 6, false},
                           Shown{"MB019", "备注", 255, 20, false},
                           Shown{"MB007", "借方会计科目(税额)", 20, 20, false},
                           Shown{"MB012", "贷方会计科目(账款)", 20, 20, false},
                           Shown{"MB013", "贷方会计科目(费用)", 20, 20, false},
                           Shown{"MB008", "出售收入科目", 20, 20, false},
                           Shown{"MB008C", "会计科目名称", 60, 60, true},
                           Shown{"MB015", "出售税额科目", 20, 20, false},
                           Shown{"MB015C", "会计科目名称", 60, 60, true},
                           Shown{"MB014", "清理费用科目", 20, 20, false},
                           Shown{"MB014C", "会计科目名称", 60, 60, true},
                           Shown{"MB016", "清理税额科目", 20, 20, false},
                           Shown{"MB016C", "会计科目名称", 60, 60, true}}) {
        SCOPED_TRACE(s.name);
        const rt::TField* field = Field(s.name);
        EXPECT_TRUE(field->Visible());
        EXPECT_EQ(field->DisplayLabel(), gbk(s.label));
        EXPECT_EQ(field->Size(), s.size);
        EXPECT_EQ(field->DisplayWidth(), s.width);
        EXPECT_EQ(field->ReadOnly(), s.readOnly);
    }
    // Every field from MB004 to the last one is expected to be hidden, which covers the
    // bookkeeping and user-defined columns.
    for (int i = main->Fields()->IndexOf(Field("MB004")); i < main->FieldCount(); ++i)
        EXPECT_FALSE(main->Fields()->Fields(i)->Visible())
            << main->Fields()->Fields(i)->FieldName();
    EXPECT_EQ(Field("CREATE_DATE")->DisplayWidth(), 23);
    EXPECT_EQ(Field("MB005C")->FieldKind(), rt::fkCalculated);
    EXPECT_EQ(Field("FLAG")->DataType(), rt::ftFloat);
    EXPECT_EQ(Field("UDF62")->DataType(), rt::ftFloat);

    // Each line names a field, then the control that edits it, then that control's settings; the
    // check box stores Y and N.
    EXPECT_EQ(module->ControlType()->Text(),
              "MB021;CheckBox;Y;N\r\nMB004;CustomEdit;cboMB004G\r\nMB001;CustomEdit;cboMB001G\r\n"
              "MB005;CustomEdit;cboMB005G\r\nMB005C;CustomEdit;cboMB005G\r\n"
              "MB048;CustomEdit;cboMB048G\r\n");

    // The selection column shows the grid's selection on the rows the server sent.
    rt::TField* selected = module->MultiSelectField();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(main->Fields()->Fields(0), selected);
    bool gridSelects = false;
    // The column asks the hook each time it is worked out, so switching gridSelects and moving to
    // the next row turns N into Y without touching any stored data.
    module->SingleHooks.IsRecordSelected = [&] { return gridSelects; };
    EXPECT_EQ(selected->DisplayText(), "N");
    gridSelects = true;
    main->Next();
    EXPECT_EQ(selected->DisplayText(), "Y");

    // It survives a new query and is never sent: an edit saves.
    ReQuery(main, "AJSMB.MB001 = 'C0'", "");
    EXPECT_EQ(module->MultiSelectField(), selected);
    mode = TFormMode::Edit;
    main->Edit();
    Field("MB019")->SetAsString("with the selection column");
    // The save must succeed although the data set carries a client-only column; the first refusal,
    // if any, is printed to explain a failure.
    ASSERT_TRUE(module->ApplyDataSet(main)) << (refusals.empty() ? "" : refusals[0]);
    EXPECT_EQ(StoredRemarks("C0", Text("MB002")),
              std::vector<std::string>{"with the selection column"});
}

TEST_P(KormelServerTest, ANewRecordStartsAsDepreciationAfterTheCarriedOverValues) {
    rt::TClientDataSet* main = module->cdsMain;
    // MB001 and MB048 are carried over too, yet the expected defaults below still show C6 and 1,
    // so the fixed defaults win over carried values for these fields.
    module->CarryOver()->Add("MB001");
    module->CarryOver()->Add("MB019");
    module->CarryOver()->Add("MB048");
    mode = TFormMode::Add;
    const int refreshesBefore = natureRefreshes;
    main->Append();
    // Appending settles the window's nature state at least once, through RefreshNatureState.
    EXPECT_GT(natureRefreshes, refreshesBefore) << "the default nature settles the window";
    struct Default {
        const char* field;
        const char* value;
    };
    const Default defaults[] = {{"MB001", "C6"}, {"MB048", "1"}, {"MB005", "1"},
                                {"MB020", "1"},  {"MB021", "N"}, {"MB005C", "1"}};
    for (const Default& d : defaults)
        EXPECT_EQ(Text(d.field), d.value) << d.field;

    // Saved as an acquisition with vouchers summarised, the next record still starts as C6
    // with the fixed defaults; other carried values stay.
    Field("MB001")->SetAsString("C0");
    Field("MB002")->SetAsString("1104");
    Field("MB006")->SetAsString("1601");
    Field("MB048")->SetAsString("2");
    Field("MB019")->SetAsString("carried remark");
    main->Post();
    ASSERT_TRUE(module->ApplyDataSet(main)) << (refusals.empty() ? "" : refusals[0]);
    // The carried value keeps a trailing space after the code.
    EXPECT_EQ(module->CarryOver()->Values("MB001"), "C0 ");
    main->Append();
    for (const Default& d : defaults)
        EXPECT_EQ(Text(d.field), d.value) << d.field;
    // MB019 is carried over, while MB002 and MB006 are not and start empty.
    EXPECT_EQ(Text("MB019"), "carried remark");
    EXPECT_EQ(Text("MB002"), "");
    EXPECT_EQ(Text("MB006"), "");
    main->Cancel();
}

// MB005C is worked out from MB005 and MB001 together: order 1 shows 3 for C4 and 1 for the other
// natures, order 2 shows 2, and an empty or unknown order shows nothing.
TEST_P(KormelServerTest, ThePayablesSourceFollowsTheOrderAndTheNature) {
    struct Case {
        const char* order;
        const char* nature;
        const char* shown;
    };
    Add("C6");
    // One record is reused for every case; both fields are written each time, so each row of the
    // table stands alone.
    for (const Case c :
         {Case{"1", "C6", "1"}, Case{"1", "C4", "3"}, Case{"1", "CC", "1"}, Case{"2", "C4", "2"},
          Case{"2", "C0", "2"}, Case{"", "C4", ""}, Case{"3", "C6", ""}}) {
        Field("MB005")->SetAsString(c.order);
        Field("MB001")->SetAsString(c.nature);
        EXPECT_EQ(Text("MB005C"), c.shown) << c.order << " " << c.nature;
    }
    module->cdsMain->Cancel();

    // A saved depreciation type turned into a sale: 1 becomes 3 while editing, and browsed
    // rows show theirs too.
    rt::TClientDataSet* main = module->cdsMain;
    // Ordered by nature descending, so the first row is a C6 and the last a C4, both with order 1.
    ReQuery(main, "AJSMB.MB001 IN ('C6', 'C4') AND AJSMB.MB005 = '1'", "AJSMB.MB001 DESC");
    ASSERT_GT(main->RecordCount(), 1);
    ASSERT_EQ(Text("MB001"), "C6");
    EXPECT_EQ(Text("MB005C"), "1");
    mode = TFormMode::Edit;
    main->Edit();
    Field("MB001")->SetAsString("C4");
    // Changing the nature while editing recomputes the shown order at once; Cancel brings back the
    // stored C6 and with it 1.
    EXPECT_EQ(Text("MB005C"), "3");
    main->Cancel();
    EXPECT_EQ(Text("MB005C"), "1");
    main->Last();
    EXPECT_EQ(Text("MB001"), "C4");
    // A browsed C4 row shows 3 from its stored order 1, without any editing.
    EXPECT_EQ(Text("MB005C"), "3");
}

// A code assignment and what it leads to: the name the server answers, or a message with the
// field keeping its old value and name.
struct CodeCase {
    // The nature the record is added with, which decides which codes the server accepts.
    const char* nature;
    const char* field;
    const char* typed;
    // The name field's value when accepted (UTF-8); nullptr when refused.
    const char* name;
    // The message shown when refused (UTF-8).
    const char* message;
};

// A refused code raises EAbort after a single error dialog, leaving both the code and its name
// field as they were.
TEST_P(KormelServerTest, EveryCodeIsCheckedAgainstTheServerAndARefusedOneKeepsTheOldValue) {
    const char* const noType = "单别不存在或不符合单据性质! ";
    const char* const noAccount = "会计科目不存在或不是明细科目! ";
    // Each row is a nature, a field, the typed code, and either the name the server gives or the
    // message it shows; a nullptr name marks a refusal.
    const CodeCase cases[] = {
        {"C0", "MB002", "1104", "盘盈取得单", nullptr},
        {"C0", "MB002", "1201", nullptr, noType}, // a type of another nature
        {"C0", "MB002", "1199", nullptr, noType}, // no longer valid
        {"C0", "MB002", "ZZ99", nullptr, noType}, // unknown
        {"C0", "MB002", "1101", nullptr, "[单别]已经存在, 不可重复输入! "},
        {"C4", "MB002", "1504", "拍卖出售单", nullptr},
        {"C0", "MB003", "9102", "转账凭证", nullptr},
        {"C0", "MB003", "9105", nullptr, noType},                      // not a general voucher
        {"C0", "MB003", "1101", nullptr, noType},                      // not a voucher type
        {"C0", "MB006", "1601", "固定资产", nullptr},                  // a summary account will do
        {"C0", "MB006", "9999", nullptr, noAccount},                   // disused
        {"C0", "MB006", "1601019999999999999999", nullptr, noAccount}, // cut to 20, unknown
        {"CC", "MB007", "222101", "应交税费-进项税额", nullptr},
        {"CC", "MB007", "2221", nullptr, noAccount}, // a summary account takes no entries
        {"CC", "MB012", "220201", "应付账款-应付设备款", nullptr},
        {"CC", "MB012", "2202", nullptr, noAccount},
        {"CC", "MB013", "2241", "其他应付款", nullptr},
        {"CC", "MB013", "7777", nullptr, noAccount},
        {"C4", "MB008", "6051", "其他业务收入", nullptr},
        {"C4", "MB008", "6301", nullptr, noAccount},
        {"C4", "MB015", "222102", "应交税费-销项税额", nullptr},
        {"C4", "MB015", "9999", nullptr, noAccount},
        {"C4", "MB014", "671102", "营业外支出-清理费用", nullptr},
        {"C4", "MB014", "6711", nullptr, noAccount},
        {"C4", "MB016", "222103", "应交税费-进项税额转出", nullptr},
        {"C4", "MB016", "X", nullptr, noAccount},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        Add(c.nature);
        // A value first, so a refusal has something to keep; written past the check and the
        // read-only state, as a saved record brings it.
        const std::string nameField = std::string(c.field) + "C";
        // The check is set aside and put back, so "OLD" is written without being sent to the
        // server for checking.
        const rt::TFieldNotifyEvent check = Field(c.field)->OnValidate;
        Field(c.field)->OnValidate.Clear();
        SetFieldText(Field(c.field), "OLD", false);
        Field(c.field)->OnValidate = check;
        // The name field is filled the same way; a refusal must leave this text in place.
        SetFieldText(Field(nameField), "old name", false);
        // The responder records every modal dialog raised within this scope; mrOk is scripted only
        // for the refusal case, which expects exactly one error dialog.
        rt::TScopedModalResponder door;
        if (c.message) {
            door.Answer(rt::mrOk);
            // Not a refused-field check's own message: only the table's.
            EXPECT_THROW(Field(c.field)->SetAsString(c.typed), rt::EAbort);
            ASSERT_EQ(door.Asked().size(), 1u);
            EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
            EXPECT_EQ(door.Asked()[0].Text, gbk(c.message));
            EXPECT_EQ(Text(c.field), "OLD");
            EXPECT_EQ(Text(nameField), "old name");
        } else {
            Field(c.field)->SetAsString(c.typed);
            EXPECT_TRUE(door.Asked().empty());
            EXPECT_EQ(Text(c.field), c.typed);
            EXPECT_EQ(Text(nameField), gbk(c.name));
        }
        // Each case ends with Cancel, so the next Add starts from a clean data set.
        module->cdsMain->Cancel();
    }
}

// Typed text first goes through the field's pick-list, which is answered with its first row; the
// picked code is stored and then checked, and the name comes from that check.
TEST_P(KormelServerTest, TypedAccountsAreResolvedThroughTheirPickLists) {
    struct Case {
        const char* field;
        const char* typed;
        // An empty query means no pick-list was opened and the typed code was stored as typed.
        const char* query; // "" when the typed text is stored as it is
        std::vector<AnsiString> values;
        const char* stored;
        const char* name;
    };
    const Case cases[] = {
        // The counter account's list holds every valid account: the summary account first.
        {"MB006", "1601", "68", {"1601"}, "1601", "固定资产"},
        // The entry accounts' lists hold detail accounts only.
        {"MB007", "2221", "78", {"2221", "N"}, "222101", "应交税费-进项税额"},
        {"MB012", "2202", "78", {"2202", "N"}, "220201", "应付账款-应付设备款"},
        {"MB013", "224", "78", {"224", "N"}, "2241", "其他应付款"},
        {"MB008", "605", "78", {"605", "N"}, "6051", "其他业务收入"},
        {"MB015", "22210", "78", {"22210", "N"}, "222101", "应交税费-进项税额"},
        {"MB014", "671102", "", {}, "671102", "营业外支出-清理费用"},
        {"MB016", "222103", "", {}, "222103", "应交税费-进项税额转出"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // picks is cleared per case, so each case sees only the lists that its own typing opened.
        picks.clear();
        Add("C4");
        rt::TScopedModalResponder door;
        Field(c.field)->SetText(c.typed);
        // No dialog is raised for any accepted code.
        EXPECT_TRUE(door.Asked().empty());
        if (*c.query) {
            ASSERT_EQ(picks.size(), 1u);
            EXPECT_EQ(picks[0].Table, "ACTMA");
            EXPECT_EQ(picks[0].Query, c.query);
            EXPECT_EQ(picks[0].Values, c.values);
        } else {
            EXPECT_TRUE(picks.empty());
        }
        EXPECT_EQ(Text(c.field), c.stored);
        EXPECT_EQ(Text(std::string(c.field) + "C"), gbk(c.name));
        module->cdsMain->Cancel();
    }

    // Text no list holds is kept as typed and then refused by the check.
    Add("C0");
    Field("MB006")->SetText("1601");
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    // No list holds "8", so it is kept as typed and refused by the check; the account and name
    // from the earlier "1601" stay.
    EXPECT_THROW(Field("MB006")->SetText("8"), rt::EAbort);
    EXPECT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(Text("MB006"), "1601");
    EXPECT_EQ(Text("MB006C"), gbk("固定资产"));
    module->cdsMain->Cancel();
}

// An empty account is written without a check or a pick-list, and its name field is emptied too.
TEST_P(KormelServerTest, ClearingAnAccountClearsItsNameWithoutAskingTheServer) {
    Add("C0");
    Field("MB006")->SetText("1601");
    Field("MB007")->SetText("222101");
    ASSERT_EQ(Text("MB006C"), gbk("固定资产"));
    // Counts are taken after both accounts were set, so only the calls made by clearing would
    // change them.
    const int checks = validator->CountOf("CheckValue");
    const std::size_t lists = picks.size();
    for (const char* field : {"MB006", "MB007"}) {
        Field(field)->SetText("");
        EXPECT_EQ(Text(field), "") << field;
        EXPECT_EQ(Text(std::string(field) + "C"), "") << field;
    }
    EXPECT_EQ(validator->CountOf("CheckValue"), checks);
    EXPECT_EQ(picks.size(), lists);
    module->cdsMain->Cancel();
}

// Each scroll refreshes the window's nature state once, and so does each change of the nature
// while editing.
TEST_P(KormelServerTest, TheWindowSettlesItsNatureStateOnEveryScrollAndNatureChange) {
    rt::TClientDataSet* main = module->cdsMain;
    ASSERT_GT(main->RecordCount(), 2);
    int before = natureRefreshes;
    // Next and Last each add exactly one refresh.
    main->Next();
    EXPECT_EQ(natureRefreshes, before + 1);
    main->Last();
    EXPECT_EQ(natureRefreshes, before + 2);

    mode = TFormMode::Edit;
    main->Edit();
    before = natureRefreshes;
    Field("MB001")->SetAsString("CC");
    EXPECT_EQ(natureRefreshes, before + 1);
    main->Cancel();
}

// Three refusals, each checked against the store itself: a refused field, a refused post, and a
// save refused by the server.
TEST_P(KormelServerTest, ARefusedSaveLeavesNothingOfItOnTheServer) {
    rt::TClientDataSet* main = module->cdsMain;

    // A refused account never reaches the server: the old one is saved.
    ReQuery(main, "AJSMB.MB001 = 'C0' AND AJSMB.MB002 = '1101'", "");
    ASSERT_EQ(main->RecordCount(), 1);
    const AnsiString account = Text("MB006");
    mode = TFormMode::Edit;
    main->Edit();
    {
        rt::TScopedModalResponder door;
        door.Answer(rt::mrOk);
        // The scope ends before the remark is edited, so the responder records only the refusal's
        // dialog.
        EXPECT_THROW(Field("MB006")->SetAsString("9999"), rt::EAbort);
    }
    Field("MB019")->SetAsString("edited");
    // The apply sends the row with its old account and the new remark.
    ASSERT_TRUE(module->ApplyDataSet(main));
    ReQuery(main, "AJSMB.MB001 = 'C0' AND AJSMB.MB002 = '1101'", "");
    EXPECT_EQ(Text("MB006"), account);
    EXPECT_EQ(Text("MB019"), "edited");

    // The window's check before the post refuses: nothing is sent.
    module->FormHooks.BeforePost = [] { return false; };
    Add("C0");
    Field("MB002")->SetAsString("1104");
    Field("MB019")->SetAsString("refused before the post");
    // The record stays in insert mode with its values, and nothing reaches the store.
    EXPECT_THROW(main->Post(), rt::EAbort);
    EXPECT_EQ(main->State(), rt::dsInsert);
    EXPECT_EQ(Text("MB019"), "refused before the post");
    main->Cancel();
    module->FormHooks.BeforePost = nullptr;
    EXPECT_TRUE(StoredRemarks("C0", "1104").empty());

    // Another user configures the same type first: the server refuses this one whole, the
    // other stays as it was saved and this record keeps its values for correction.
    Add("C0");
    Field("MB002")->SetAsString("1104");
    Field("MB006")->SetAsString("1601");
    Field("MB019")->SetAsString("second");
    // Posted only locally: the row waits among the data set's changes until ApplyDataSet sends it.
    main->Post();
    // A second module on the same broker plays the other user; it writes into the same refusals
    // list, hence the clear after its own save.
    auto other = Connect();
    // The other module reads the same mode field as the first, so it is set to Add before that
    // module appends.
    mode = TFormMode::Add;
    other->cdsMain->Append();
    other->cdsMain->FieldByName("MB001")->SetAsString("C0");
    other->cdsMain->FieldByName("MB002")->SetAsString("1104");
    other->cdsMain->FieldByName("MB006")->SetAsString("160102");
    other->cdsMain->FieldByName("MB019")->SetAsString("first");
    other->cdsMain->Post();
    ASSERT_TRUE(other->ApplyDataSet(other->cdsMain));
    refusals.clear();
    // The other user's row was saved first under the same nature and type, so this apply is
    // refused with one message.
    EXPECT_FALSE(module->ApplyDataSet(main));
    EXPECT_EQ(refusals.size(), 1u);
    EXPECT_EQ(Text("MB019"), "second");
    // The local change stays pending, so the record can be corrected and sent again.
    EXPECT_GT(main->ChangeCount(), 0);
    EXPECT_EQ(StoredRemarks("C0", "1104"), std::vector<std::string>{"first"});
    // The second module is released inside the test, before TearDown stops the socket server.
    other.reset();
}

// Runs every test of the suite once per server kind, naming each run after its kind.
INSTANTIATE_TEST_SUITE_P(Servers, KormelServerTest,
                         ::testing::Values(TServerKind::InProcessSqlite, TServerKind::TcpPostgres),
                         [](const ::testing::TestParamInfo<TServerKind>& info) {
                             return info.param == TServerKind::InProcessSqlite ? "InProcessSqlite"
                                                                               : "TcpPostgres";
                         });

} // namespace
} // namespace kc::testing
