/*
 * Drives the session's providers through client datasets and through TAppServerClient. It runs on
 * both backends, with SQLite-only tests for behaviour that does not depend on the backend. Rows
 * are seeded with addRow and sessions log in through the fixture. Each check reads back either
 * through keysOf on the client or through storedText and count on the store. ReconcileLog collects
 * the per-change errors of ApplyUpdates, LoggedLines collects the server's error log, and
 * ColourProviderTest adds the colour document that pvdColor reads.
 */
#include <cmath>
#include <map>
#include <set>

#include "AppFixture.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/sql/Parser.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/data/AppServer.h"
#include "rt/data/Reconcile.h"

namespace kormel::app::tests {

namespace {

// What OnReconcileError saw.
struct ReconcileLog {
    std::vector<std::string> messages;
    void Handle(rt::TClientDataSet*, rt::EReconcileError* e, rt::TUpdateKind,
                rt::TReconcileAction& action) {
        // Records the error's message and answers raSkip, so ApplyUpdates goes on with the other
        // changes and this change stays in the change log.
        messages.push_back(e->Message());
        action = rt::raSkip;
    }
    void bind(rt::TClientDataSet* cds) {
        // Binds Handle to this object, so the log must outlive every ApplyUpdates call of the
        // dataset it is bound to.
        cds->OnReconcileError = rt::TReconcileErrorEvent::bind<&ReconcileLog::Handle>(this);
    }
};

// The MB001|MB002 keys of every row of the dataset, from the first.
std::vector<std::string> keysOf(rt::TClientDataSet& cds) {
    std::vector<std::string> keys;
    // Starts from the first row and walks to the end, so the dataset is left at Eof.
    cds.First();
    while (!cds.Eof()) {
        keys.push_back(cds.FieldByName("MB001")->AsString() + "|" +
                       cds.FieldByName("MB002")->AsString());
        cds.Next();
    }
    return keys;
}

rt::Variant request(const char* condition, const char* order) {
    // A data request is a two-element array: condition, then order. The tests pass an empty text
    // when they give no condition or no order.
    return rt::VarArrayOf({rt::Variant(condition), rt::Variant(order)});
}

void setText(rt::TClientDataSet& cds, const char* field, std::string_view value) {
    cds.FieldByName(field)->SetAsString(value);
}

} // namespace

// ---- both backends: round trip and conflicts ----

TEST_P(AppTest, ClientDataSetReadsPacketsAndAppliesChanges) {
    // Even i gives C0, so 13 of the 25 rows (T100, T102 up to T124) match the request below.
    for (int i = 0; i < 25; ++i)
        addRow(i % 2 ? "C6" : "C0", "T" + std::to_string(100 + i), "r");
    auto s = session();
    auto c = client(s, "pvdMain", 4);
    c.data->DataRequest(request("AJSMB.MB001 = 'C0'", "AJSMB.MB002 desc"));
    c.data->Open();
    // Open fetches only the first packet of 4 rows, yet GetRecCount reports all 13 matching rows.
    EXPECT_EQ(c.data->RecordCount(), 4);
    EXPECT_EQ(c.data->FieldByName("MB002")->AsString(), "T124");
    EXPECT_EQ(s->GetRecCount(), 13);
    // GetNextPacket answers the number of rows it added; 0 means every matching row has been
    // fetched.
    while (c.data->GetNextPacket() > 0) {
    }
    const auto keys = keysOf(*c.data);
    ASSERT_EQ(keys.size(), 13u);
    EXPECT_EQ(keys.front(), "C0|T124");
    EXPECT_EQ(keys.back(), "C0|T100");

    // Insert, change and delete in one change set.
    c.data->Append();
    setText(*c.data, "MB001", "C0");
    setText(*c.data, "MB002", "NEW1");
    setText(*c.data, "MB019", "added");
    c.data->Post();
    ASSERT_TRUE(c.data->Locate("MB002", rt::Variant("T110"), {}));
    c.data->Edit();
    setText(*c.data, "MB019", "changed");
    c.data->Post();
    ASSERT_TRUE(c.data->Locate("MB002", rt::Variant("T112"), {}));
    c.data->Delete();
    // ApplyUpdates answers the error count. With none, the change log is emptied and every change
    // is stored.
    EXPECT_EQ(c.data->ApplyUpdates(0), 0);
    EXPECT_EQ(c.data->ChangeCount(), 0);
    EXPECT_EQ(storedText(R"(SELECT "MB019" FROM "c_demo"."AJSMB" WHERE "MB002" = 'NEW1')"),
              "added");
    EXPECT_EQ(storedText(R"(SELECT "MB019" FROM "c_demo"."AJSMB" WHERE "MB002" = 'T110')"),
              "changed");
    EXPECT_EQ(count(R"("MB002" = 'T112')"), 0);
}

TEST_P(AppTest, ChangeOfARowAnotherUserChangedIsRefusedAndNothingCommitted) {
    addRow("C6", "A1", "first");
    addRow("C6", "A2", "second");
    auto first = session();
    // Two sessions on the same store, so each client holds its own copy of the rows.
    auto second = session();
    auto mine = client(first);
    auto theirs = client(second);
    mine.data->Open();
    theirs.data->Open();

    ASSERT_TRUE(theirs.data->Locate("MB002", rt::Variant("A1"), {}));
    theirs.data->Edit();
    setText(*theirs.data, "MB019", "theirs");
    theirs.data->Post();
    // Their change is committed. A1's stored remark is now theirs, while mine still holds first.
    ASSERT_EQ(theirs.data->ApplyUpdates(0), 0);

    ReconcileLog log;
    log.bind(mine.data.get());
    ASSERT_TRUE(mine.data->Locate("MB002", rt::Variant("A2"), {}));
    mine.data->Edit();
    setText(*mine.data, "MB019", "mine too");
    mine.data->Post();
    // This change rests on A1's old remark and must be refused as changed by another user.
    ASSERT_TRUE(mine.data->Locate("MB002", rt::Variant("A1"), {}));
    mine.data->Edit();
    setText(*mine.data, "MB019", "mine");
    mine.data->Post();
    // One error across the two changes. The accepted A2 change is not stored either, and both stay
    // in the change log because the handler skips.
    EXPECT_EQ(mine.data->ApplyUpdates(0), 1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("changed by another user"), std::string::npos)
        << log.messages[0];
    EXPECT_EQ(storedText(R"(SELECT "MB019" FROM "c_demo"."AJSMB" WHERE "MB002" = 'A1')"), "theirs");
    EXPECT_EQ(storedText(R"(SELECT "MB019" FROM "c_demo"."AJSMB" WHERE "MB002" = 'A2')"), "second")
        << "the accepted change of the same set is not committed";
    EXPECT_EQ(mine.data->ChangeCount(), 2);
}

TEST_P(AppTest, DuplicateKeyIsAReconcileErrorNotAFailure) {
    addRow("C6", "A1", "x");
    auto s = session();
    auto c = client(s);
    c.data->Open();
    ReconcileLog log;
    log.bind(c.data.get());
    c.data->Append();
    setText(*c.data, "MB001", "C6");
    setText(*c.data, "MB002", "A1");
    c.data->Post();
    // Inserting an existing key gives a reconcile error carrying the message, not an exception out
    // of ApplyUpdates.
    EXPECT_EQ(c.data->ApplyUpdates(0), 1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("Key violation"), std::string::npos) << log.messages[0];
    EXPECT_EQ(count(), 1);
}

TEST_P(AppTest, DeltasAClientWouldNotSendAreRefusedByTheServer) {
    addRow("C6", "A1", "x");
    auto s = session();
    // Talks to the provider as a client would, but builds delta packets by hand so the server
    // receives what a dataset would not send.
    rt::TAppServerClient server(rt::Variant(rt::DispatchRef(s)), "pvdMain");
    // Only the field definitions are used here. The insert lambda gives every field other than the
    // two keys an empty variant.
    const rt::PacketFieldDefs defs = server.GetRecords(0).Defs;
    const int mb001 = rt::FindPacketField(defs, "MB001");
    const int mb002 = rt::FindPacketField(defs, "MB002");
    ASSERT_GE(mb001, 0);
    ASSERT_GE(mb002, 0);
    auto insert = [&](rt::Variant nature, rt::Variant type) {
        rt::DeltaEntry e;
        e.Kind = rt::PacketUpdateKind::Insert;
        e.NewValues.assign(defs.size(), rt::Variant());
        e.NewValues[static_cast<std::size_t>(mb001)] = std::move(nature);
        e.NewValues[static_cast<std::size_t>(mb002)] = std::move(type);
        return e;
    };
    struct Case {
        const char* what;
        rt::DeltaEntry entry;
        int widen; // Size the client claims for MB002 (0: as sent)
        const char* expected;
    };
    Case cases[] = {
        {"null key", insert(rt::Variant::Null(), rt::Variant("B1")), 0,
         "Field 'MB001' must have a value"},
        {"text past the column size", insert(rt::Variant("C6"), rt::Variant("TOOLONG")), 50,
         "longer than 4 bytes"},
    };
    for (Case& c : cases) {
        rt::DeltaPacket delta;
        delta.Defs = defs;
        // The delta claims MB002 is 50 bytes wide. The 7-byte TOOLONG must still be refused
        // against the column's 4 bytes, so the check rests on the server's own size.
        if (c.widen)
            delta.Defs[static_cast<std::size_t>(mb002)].Size = c.widen;
        delta.Entries.push_back(c.entry);
        int errorCount = 0;
        const rt::ErrorsPacket errors = server.ApplyUpdates(delta, 0, errorCount);
        EXPECT_EQ(errorCount, 1) << c.what;
        ASSERT_EQ(errors.Entries.size(), 1u) << c.what;
        EXPECT_NE(errors.Entries[0].Message.find(c.expected), std::string::npos)
            << c.what << ": " << errors.Entries[0].Message;
        // Each refused insert leaves only the seeded row.
        EXPECT_EQ(count(), 1) << c.what;
    }

    // A packet without the MB002 field does not carry the whole key. The call must fail as a whole
    // with an exception, not as one per-change error.
    rt::DeltaPacket keyless;
    for (const auto& d : defs)
        if (d.Name != "MB002")
            keyless.Defs.push_back(d);
    rt::DeltaEntry e;
    e.Kind = rt::PacketUpdateKind::Insert;
    e.NewValues.assign(keyless.Defs.size(), rt::Variant());
    keyless.Entries.push_back(e);
    int errorCount = 0;
    EXPECT_THROW(server.ApplyUpdates(keyless, 0, errorCount), rt::EOleException);
}

TEST_P(AppTest, KeysetPacketsMatchOneReadOfAllRowsForEveryOrder) {
    // Duplicate sort values and nulls, so the key breaks ties and nulls sort at one end.
    const char* remarks[] = {"b", nullptr, "a", "b", nullptr, "c", "a", "b", "c", nullptr, "a"};
    // (i * 7) % 11 takes each value from 0 to 10 once as i goes from 0 to 10, so MB002 runs K10 to
    // K20 with no repeats; i = 2 gives 14 % 11 = 3, so K13. MB001 is C2 for i = 0, 3, 6 and 9.
    // FLAG cycles through 0, 0.5, 1 and 1.5.
    for (int i = 0; i < 11; ++i)
        addRow(i % 3 ? "C1" : "C2", "K" + std::to_string(10 + (i * 7) % 11), remarks[i],
               (i % 4) * 0.5);
    auto s = session();
    // The orders cover the default, ascending and descending on a nullable column, two columns, a
    // real column, expressions, key columns named in the order, and lower-case names.
    const char* orders[] = {"",
                            "AJSMB.MB019 asc",
                            "AJSMB.MB019 desc",
                            "AJSMB.MB019 desc,AJSMB.MB002 desc",
                            "AJSMB.FLAG desc, MB002",
                            "SUBSTRING(AJSMB.MB002 ,2,1 ) desc, UPPER(MB019)",
                            "MB002 desc, AJSMB.MB001", // key columns named in the order
                            "ajsmb.mb001 desc, MB019"};
    for (const char* order : orders) {
        // -1 reads every row in the first fetch, which gives the reference order for this order
        // text.
        auto whole = client(s, "pvdMain", -1);
        whole.data->DataRequest(request("", order));
        whole.data->Open();
        const auto expected = keysOf(*whole.data);
        ASSERT_EQ(expected.size(), 11u) << order;

        // Packets of one row cross every change of sort value; larger ones take rows after
        // the last one from more than one sort level at once.
        for (int packetRows : {1, 2, 4}) {
            auto paged = client(s, "pvdMain", packetRows);
            paged.data->DataRequest(request("", order));
            paged.data->Open();
            while (paged.data->GetNextPacket() > 0) {
            }
            // Reading in packets of any size must give exactly the same sequence as the single
            // read.
            EXPECT_EQ(keysOf(*paged.data), expected) << order << ", packets of " << packetRows;
        }
    }
}

// Runs every AppTest once on SQLite and once on Postgres, each named by backendName.
INSTANTIATE_TEST_SUITE_P(Backends, AppTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

// ---- SQLite: paging, refusals, texts, rights ----

TEST_F(AppSqliteTest, ARequestIsParsedOnceHoweverManyPacketsReadIt) {
    for (int i = 0; i < 20; ++i)
        addRow(i % 2 ? "C1" : "C2", "K" + std::to_string(10 + i), i % 3 ? "r" : nullptr);
    auto s = session();
    // The provider parses its own select when it is first used.
    auto first = client(s, "pvdMain", -1);
    // Opening once here makes the provider parse its own select before the parse count is taken.
    first.data->Open();

    auto paged = client(s, "pvdMain", 2);
    const std::uint64_t before = sql::parseCount();
    paged.data->DataRequest(request("AJSMB.MB001 = 'C1'", "AJSMB.MB019 desc, MB002"));
    paged.data->Open();
    // Open brings the first packet of 2 and four more calls bring the rest: 10 rows in 5 packets.
    // The loop counts the calls that added rows.
    int packets = 1;
    while (paged.data->GetNextPacket() > 0)
        ++packets;
    EXPECT_EQ(paged.data->RecordCount(), 10);
    EXPECT_EQ(s->GetRecCount(), 10);
    EXPECT_EQ(packets, 5);
    EXPECT_EQ(sql::parseCount() - before, 2u) << "the condition and the order, once each";
}

// A request sent again is served from what the provider kept of it: no parse, the same rows
// as a session that never saw it, and rows stored in between are read (statements are kept,
// not results).
TEST_F(AppSqliteTest, ARequestSentAgainIsNotParsedAgainAndReadsTheCurrentRows) {
    for (int i = 0; i < 12; ++i)
        addRow(i % 3 ? "C1" : "C2", "K" + std::to_string(10 + i), i % 2 ? "r" : nullptr);
    struct Step {
        const char* condition;
        const char* order;
        int packetRows;
    };
    // Steps 3 and 4 repeat step 1's texts, step 4 with larger packets. Step 5 changes only the
    // order, so it counts as a new text; step 6 repeats step 2.
    const Step steps[] = {{"AJSMB.MB001 = 'C1'", "AJSMB.MB002 desc", 3},
                          {"AJSMB.MB001 = 'C2'", "", 2},
                          {"AJSMB.MB001 = 'C1'", "AJSMB.MB002 desc", 3},
                          {"AJSMB.MB001 = 'C1'", "AJSMB.MB002 desc", 5},
                          {"AJSMB.MB001 = 'C1'", "AJSMB.MB002", 3},
                          {"AJSMB.MB001 = 'C2'", "", 2}};
    const auto readAll = [&](const std::shared_ptr<TKormelSession>& session, const Step& step) {
        auto c = client(session, "pvdMain", step.packetRows);
        c.data->DataRequest(request(step.condition, step.order));
        c.data->Open();
        while (c.data->GetNextPacket() > 0) {
        }
        return keysOf(*c.data);
    };
    auto s = session();
    std::set<std::string> seen;
    // The second round repeats every text, so none of its steps may parse.
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            const std::string texts = std::string(step.condition) + "|" + step.order;
            SCOPED_TRACE(texts + ", packets of " + std::to_string(step.packetRows));
            const std::uint64_t before = sql::parseCount();
            const auto keys = readAll(s, step);
            // Texts seen before, in this round or the one before, must be served without any
            // parse.
            if (!seen.insert(texts).second) {
                EXPECT_EQ(sql::parseCount() - before, 0u);
            }
            // A new session that never saw the request must read the same keys.
            EXPECT_EQ(keys, readAll(session(), step));
            EXPECT_FALSE(keys.empty());
        }
        // Rows stored between two rounds show in the second.
        addRow("C1", "K0" + std::to_string(round), "new");
        // K0 and K9 sort before and after the existing K-numbers, so the new rows fall at the ends
        // of the orders and not only in the middle.
        addRow("C2", "K9" + std::to_string(round), "new");
    }
}

TEST_F(AppSqliteTest, RowLimitCapsTheRowsAndTheCount) {
    for (int i = 0; i < 12; ++i)
        addRow("C6", "T" + std::to_string(10 + i), "r");
    auto s = session();
    // SetTopRow(5) caps both the rows delivered across packets and GetRecCount. SetTopRow(0) below
    // lifts the cap for the next client.
    s->SetTopRow(5);
    auto c = client(s, "pvdMain", 3);
    c.data->Open();
    while (c.data->GetNextPacket() > 0) {
    }
    EXPECT_EQ(c.data->RecordCount(), 5);
    EXPECT_EQ(s->GetRecCount(), 5);
    s->SetTopRow(0);
    auto all = client(s, "pvdMain", 3);
    all.data->Open();
    while (all.data->GetNextPacket() > 0) {
    }
    EXPECT_EQ(all.data->RecordCount(), 12);
}

TEST_F(AppSqliteTest, HostileDataRequestsAreRefusedAndTheLastGoodOneStays) {
    addRow("C6", "A1", "x");
    addRow("C0", "B1", "y");
    auto s = session();
    rt::Variant app{rt::DispatchRef(s)};
    // A good request comes first, and the provider keeps it.
    rt::AppServerDataRequest(app, "pvdMain", request("AJSMB.MB001 = 'C0'", ""));
    // Each text tries a different way out: a second statement, another database, a table outside
    // the program, a system table, a function call, or parentheses that close the condition early.
    const char* hostile[] = {
        "1=1; DELETE FROM AJSMB",
        "MB001 IN (SELECT MB001 FROM OTHERDB..AJSMB)",
        "MB001 IN (SELECT USER_ID FROM USERS)",
        "MB001 IN (SELECT PASSWORD_HASH FROM sys.USERS)",
        "XP_CMDSHELL('ls') = 1",
        "1=1) OR (1=1",
    };
    for (const char* text : hostile) {
        EXPECT_THROW(rt::AppServerDataRequest(app, "pvdMain", request(text, "")), rt::EOleException)
            << text;
    }
    // The order text is checked as well; a statement chained after it is refused.
    EXPECT_THROW(rt::AppServerDataRequest(app, "pvdMain", request("", "MB001; DROP TABLE AJSMB")),
                 rt::EOleException);
    auto c = client(s);
    c.data->Open();
    // A client that sends no request reads with the last accepted one, so only the C0 row comes
    // back.
    EXPECT_EQ(keysOf(*c.data), std::vector<std::string>{"C0|B1"});
}

TEST_F(AppSqliteTest, GbkTextIsStoredAsUtf8AndReadBackAsGbk) {
    auto s = session();
    auto c = client(s);
    c.data->Open();
    c.data->Append();
    setText(*c.data, "MB001", "C6");
    setText(*c.data, "MB002", "G1");
    setText(*c.data, "MB019", "\xB9\xCC\xB6\xA8\xD7\xCA\xB2\xFA"); // 固定资产 in GBK
    c.data->Post();
    ASSERT_EQ(c.data->ApplyUpdates(0), 0);
    // Stored as UTF-8, not in the client's bytes.
    EXPECT_EQ(storedText(R"(SELECT "MB019" FROM "c_demo"."AJSMB" WHERE "MB002" = 'G1')"),
              "固定资产");

    auto again = client(s);
    // The condition also arrives in GBK and is converted before it runs, so the LIKE prefix
    // matches the stored UTF-8 text. The field comes back in the client's bytes.
    again.data->DataRequest(request("MB019 LIKE '\xB9\xCC%'", ""));
    again.data->Open();
    ASSERT_EQ(again.data->RecordCount(), 1);
    EXPECT_EQ(again.data->FieldByName("MB019")->AsString(), "\xB9\xCC\xB6\xA8\xD7\xCA\xB2\xFA");
}

TEST_F(AppSqliteTest, TextThatIsNotGbkIsRefusedAndNotStored) {
    auto s = session();
    auto c = client(s);
    c.data->Open();
    ReconcileLog log;
    log.bind(c.data.get());
    c.data->Append();
    setText(*c.data, "MB001", "C6");
    setText(*c.data, "MB002", "G2");
    // Not valid in the client's code page. The refusal names the field, and no row is stored.
    setText(*c.data, "MB019", "ok\x81\x20");
    c.data->Post();
    EXPECT_EQ(c.data->ApplyUpdates(0), 1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("MB019"), std::string::npos) << log.messages[0];
    EXPECT_EQ(count(), 0);
}

TEST_F(AppSqliteTest, UnlimitedMaxErrorsStillCommitsNothingAndNamesEveryChange) {
    addRow("C6", "A1", "x");
    auto s = session();
    auto c = client(s);
    c.data->Open();
    ReconcileLog log;
    log.bind(c.data.get());
    c.data->Append();
    setText(*c.data, "MB001", "C6");
    setText(*c.data, "MB002", "N1");
    c.data->Post();
    c.data->Append();
    setText(*c.data, "MB001", "C6");
    setText(*c.data, "MB002", "A1");
    c.data->Post();
    // -1 sets no error limit. N1 is valid and A1 is a duplicate, yet both changes are reported as
    // errors and N1 is not committed.
    EXPECT_EQ(c.data->ApplyUpdates(-1), 2);
    EXPECT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(count(), 1) << "N1 was not committed";
    EXPECT_EQ(c.data->ChangeCount(), 2) << "both changes stay in the log";
}

TEST_F(AppSqliteTest, MissingValuesAndRightsAreRefusedPerChange) {
    addRow("C6", "A1", "x");
    struct Case {
        const char* user;
        const char* what;
        const char* nature; // MB001 of a new row; nullptr: no insert, change A1 instead
        const char* expected;
    };
    // READER's rights come from VIEW's AJSI05 row. Each case opens a new session and then checks
    // that A1 still has its remark x.
    const Case cases[] = {
        {"READER", "insert without the add right", "C6", "may not add"},
        {"READER", "change without the edit right", nullptr, "may not change"},
    };
    for (const Case& k : cases) {
        auto s = session(k.user);
        auto c = client(s);
        c.data->Open();
        ReconcileLog log;
        log.bind(c.data.get());
        if (k.nature) {
            c.data->Append();
            setText(*c.data, "MB001", k.nature);
            setText(*c.data, "MB002", "Z9");
            c.data->Post();
        } else {
            ASSERT_TRUE(c.data->Locate("MB002", rt::Variant("A1"), {}));
            c.data->Edit();
            setText(*c.data, "MB019", "edited");
            c.data->Post();
        }
        EXPECT_EQ(c.data->ApplyUpdates(0), 1) << k.what;
        ASSERT_EQ(log.messages.size(), 1u) << k.what;
        EXPECT_NE(log.messages[0].find(k.expected), std::string::npos)
            << k.what << ": " << log.messages[0];
        EXPECT_EQ(count(), 1) << k.what;
        EXPECT_EQ(storedText(R"(SELECT "MB019" FROM "c_demo"."AJSMB" WHERE "MB002" = 'A1')"), "x")
            << k.what;
    }
}

// Inserts reuse one checked INSERT per set of columns with the values bound; a session
// without it checks and renders every insert with its values. Both store the same rows and
// refuse the same changes.
TEST_F(AppSqliteTest, PreparedInsertsStoreWhatTheSimplePathStores) {
    auto sessionWith = [&](bool prepared) {
        SessionContext context;
        context.store = config;
        context.trusted = true;
        // Selects between reusing one checked INSERT per set of columns and checking and rendering
        // each insert alone.
        context.preparedInserts = prepared;
        auto s = std::make_shared<TKormelSession>(context);
        if (s->Connect(loginArray("AJSI05", "ADMIN", "DEMO", "DEMO")) != 0)
            throw std::runtime_error("login refused");
        return s;
    };
    auto prepared = sessionWith(true);
    auto simple = sessionWith(false);
    // The field definitions from one session serve both sessions, since both read the same
    // provider.
    const rt::PacketFieldDefs defs =
        rt::TAppServerClient(rt::Variant(rt::DispatchRef(prepared)), "pvdMain").GetRecords(0).Defs;
    // An insert of the named fields; every other field is left out (Empty).
    using Fields = std::vector<std::pair<const char*, rt::Variant>>;
    auto insert = [&](const Fields& fields) {
        rt::DeltaEntry e;
        e.Kind = rt::PacketUpdateKind::Insert;
        e.NewValues.assign(defs.size(), rt::Variant());
        for (const auto& [name, value] : fields) {
            const int at = rt::FindPacketField(defs, name);
            if (at < 0)
                throw std::runtime_error(std::string("no field ") + name);
            e.NewValues[static_cast<std::size_t>(at)] = value;
        }
        return e;
    };
    // A text converted to code page 936, as a client would send it.
    const std::string gbk = rt::Utf8ToAnsi("资产取得单", 936);
    struct Case {
        const char* what;
        bool commits; // else a change is refused and nothing is stored
        std::vector<rt::DeltaEntry> entries;
    };
    // The cases include NaN, -1e300 and an integer into real columns, an empty text next to NULL,
    // and a set where one bad change must keep a good one out of the store.
    const Case cases[] = {
        {"texts, GBK text, NULL and left-out fields",
         true,
         {insert({{"MB001", "P1"}, {"MB002", "A1"}, {"MB019", rt::Variant(gbk)}}),
          insert({{"MB001", "P1"}, {"MB002", "A2"}, {"MB019", rt::Variant::Null()}}),
          insert({{"MB001", "P1"}, {"MB002", "A3"}, {"MB019", ""}, {"MB003", "X"}})}},
        {"numbers into real columns",
         true,
         {insert({{"MB001", "P1"}, {"MB002", "B1"}, {"FLAG", 1.5}, {"UDF51", 2}}),
          insert({{"MB001", "P1"}, {"MB002", "B2"}, {"FLAG", 0.1}, {"UDF51", -1e300}}),
          insert({{"MB001", "P1"}, {"MB002", "B3"}, {"FLAG", std::nan("")}})}},
        {"a key twice",
         false,
         {insert({{"MB001", "P1"}, {"MB002", "C1"}}), insert({{"MB001", "P1"}, {"MB002", "C1"}})}},
        {"a missing key and text that is not GBK",
         false,
         {insert({{"MB001", "P1"}, {"MB002", rt::Variant::Null()}}),
          insert({{"MB001", "P1"}, {"MB002", "D2"}, {"MB019", "\xFF\xFF"}}),
          insert({{"MB001", "P1"}, {"MB002", "D1"}})}},
    };
    // The rows the case stored and the refusals it met, as text.
    auto outcome = [&](const std::shared_ptr<TKormelSession>& s, const Case& c) {
        // Applies the case with no error limit. It then writes the error count, each message, and
        // every P1 row with each value tagged by its stored type: r for real, i for integer,
        // quotes for text.
        rt::TAppServerClient client(rt::Variant(rt::DispatchRef(s)), "pvdMain");
        rt::DeltaPacket delta;
        delta.Defs = defs;
        delta.Entries = c.entries;
        int errorCount = 0;
        const rt::ErrorsPacket errors = client.ApplyUpdates(delta, -1, errorCount);
        std::string out = std::to_string(errorCount) + " refused:";
        for (const auto& e : errors.Entries)
            out += " " + e.Message + ";";
        const auto rows =
            db->query(R"(SELECT * FROM "c_demo"."AJSMB" WHERE "MB001" = 'P1' ORDER BY "MB002")");
        for (const auto& row : rows.rows) {
            out += "\n";
            for (const auto& v : row) {
                if (const auto* t = std::get_if<std::string>(&v))
                    out += "'" + *t + "'";
                else if (const auto* d = std::get_if<double>(&v))
                    out += std::to_string(*d) + "r";
                else if (const auto* i = std::get_if<std::int64_t>(&v))
                    out += std::to_string(*i) + "i";
                else
                    out += "NULL";
                out += "|";
            }
        }
        // Removes the P1 rows, so the other session and the next case start from the same store.
        db->execute(R"(DELETE FROM "c_demo"."AJSMB" WHERE "MB001" = 'P1')");
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fast = outcome(prepared, c);
        EXPECT_EQ(fast, outcome(simple, c));
        // A line break means at least one row was stored, and this must agree with commits.
        EXPECT_EQ(fast.find('\n') != std::string::npos, c.commits) << fast;
    }
}

TEST_F(AppSqliteTest, ColourProviderDeliversTheKeysAndAnEmptyColourColumn) {
    addRow("C6", "A1", "x");
    auto s = session();
    // No colour document is stored in this test, so gdHead must exist yet be empty.
    auto c = client(s, "pvdColor");
    c.data->DataRequest(request("AJSMB.MB002 = 'A1'", ""));
    c.data->Open();
    ASSERT_EQ(c.data->RecordCount(), 1);
    EXPECT_EQ(c.data->FieldByName("MB001")->AsString(), "C6");
    ASSERT_NE(c.data->FindField("gdHead"), nullptr);
    EXPECT_EQ(c.data->FieldByName("gdHead")->AsString(), "");
}

} // namespace kormel::app::tests

namespace kormel::app::tests {

namespace {

// The lines the server logs while it lives.
struct LoggedLines {
    std::vector<std::string> lines;
    LoggedLines() {
        // Installs a sink for the server's error log for the object's lifetime. The destructor
        // removes it, so the log never calls into a destroyed vector.
        setErrorLog([this](const std::string& line) { lines.push_back(line); });
    }
    ~LoggedLines() { setErrorLog(nullptr); }
    bool has(std::string_view piece) const {
        for (const std::string& l : lines)
            if (l.find(piece) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

// Derives from AppTest to reuse its per-backend setup, and is instantiated for both backends
// below.
class ColourProviderTest : public AppTest {
protected:
    void setDocument(const std::string& xml) {
        // Single quotes are doubled, so the XML can be spliced as a SQL text literal into the
        // ADMNH row of program AJSI05.
        std::string quotedXml;
        for (char c : xml)
            quotedXml += c == '\'' ? std::string("''") : std::string(1, c);
        db->execute(
            R"(INSERT INTO "c_demo"."ADMNH" ("NH001","NH002","NH003") VALUES ('AJSI05','c',')" +
            quotedXml + "')");
    }
    // MB002 → the delivered text of column, for every row.
    std::map<std::string, std::string> delivered(const char* column, const char* where = "") {
        // A new session for each call, so the document is read at that login. Packets of 2 make
        // every read cross packet boundaries.
        auto s = session();
        auto c = client(s, "pvdColor", 2);
        c.data->DataRequest(request(where, ""));
        c.data->Open();
        while (c.data->GetNextPacket() > 0) {
        }
        std::map<std::string, std::string> texts;
        for (c.data->First(); !c.data->Eof(); c.data->Next())
            texts[c.data->FieldByName("MB002")->AsString()] =
                c.data->FieldByName(column)->AsString();
        return texts;
    }
};

// Rows get the text of the first condition they meet, packet by packet; the other component's
// column is filled independently; a disabled component gives no column.
TEST_P(ColourProviderTest, EachRowGetsTheFirstConditionItMeets) {
    addRow("C4", "A1", nullptr);
    addRow("C6", "A2", nullptr);
    addRow("C0", "A3", "kept");
    addRow("C4", "A4", "kept");
    addRow("C0", "A5", "kept");
    setDocument(R"xml(<colormanager><head>
      <component name="gdHead" enable="Y">
        <condition value="MB001='C4'" colorx="16777215" bkcolor="255" msg="出售;类" bold="Y"/>
        <condition value="MB019 IS NULL" colorx="0" bkcolor="65535" msg="无备注" italic="Y"/>
      </component>
      <component name="edMB019" enable="Y">
        <condition value="MB019 = 'kept'" colorx="red" bkcolor="255"/>
      </component>
      <component name="edMB003" enable="N">
        <condition value="1=1" colorx="0" bkcolor="255"/>
      </component>
    </head></colormanager>)xml");
    // The gdHead texts after conversion back from code page 936. The fields come in the order
    // bkcolor, colorx, bold, italic, msg, with unset flags given as N, and the ';' inside msg is
    // delivered as ','.
    const std::string red = "bkcolor=255;colorx=16777215;bold=Y;italic=N;msg=出售,类;";
    const std::string yellow = "bkcolor=65535;colorx=0;bold=N;italic=Y;msg=无备注;";
    // A1 and A4 are C4. A2 has no remark and is not C4. A3 and A5 meet neither condition.
    const std::map<std::string, std::string> expected = {
        {"A1", red}, {"A2", yellow}, {"A3", ""}, {"A4", red}, {"A5", ""}};
    auto grid = delivered("gdHead");
    for (auto& [key, text] : grid)
        text = rt::AnsiToUtf8(text, 936);
    EXPECT_EQ(grid, expected);
    // colorx "red" is not a number and is delivered empty; the component's rows are those with the
    // remark kept.
    EXPECT_EQ(delivered("edMB019"), (std::map<std::string, std::string>{
                                        {"A1", ""},
                                        {"A2", ""},
                                        {"A3", "bkcolor=255;colorx=;bold=N;italic=N;msg=;"},
                                        {"A4", "bkcolor=255;colorx=;bold=N;italic=N;msg=;"},
                                        {"A5", "bkcolor=255;colorx=;bold=N;italic=N;msg=;"}}));
    // The client's own condition narrows the rows; the colours stay the rows' own.
    EXPECT_EQ(delivered("gdHead", "AJSMB.MB019 IS NULL").size(), 2u);
    auto s = session();
    auto c = client(s, "pvdColor");
    c.data->Open();
    // The disabled component gives no field at all.
    EXPECT_EQ(c.data->FindField("edMB003"), nullptr);
}

// Conditions that reach past the program's table or carry a statement are refused at login
// and logged; one that fails when run colours nothing; the others still colour, and the packet
// arrives whole.
TEST_P(ColourProviderTest, FaultyConditionsColourNothingAndAreLogged) {
    addRow("C4", "A1", nullptr);
    addRow("C6", "A2", "r");
    setDocument(R"xml(<colormanager><head><component name="gdHead" enable="Y">
        <condition value="MB002 IN (SELECT MQ001 FROM CMSMQ)" bkcolor="1"/>
        <condition value="MB001 = 'C4'; DELETE FROM AJSMB" bkcolor="2"/>
        <condition value="EXISTS (SELECT 1 FROM sys.USERS)" bkcolor="3"/>
        <condition value="NOSUCHCOLUMN = 1" bkcolor="4"/>
        <condition value="MB001 = 'C6'" bkcolor="5"/>
      </component>
      <component name="gd Head;DROP" enable="Y"><condition value="1=1" bkcolor="6"/></component>
    </head></colormanager>)xml");
    // Installed before delivered logs in, so the refusals logged at login are caught.
    LoggedLines log;
    const auto texts = delivered("gdHead");
    // A1 is C4, but the C4 condition is refused and no other condition both runs and matches, so
    // A1 gets nothing.
    EXPECT_EQ(texts.at("A1"), "");
    EXPECT_EQ(texts.at("A2"), "bkcolor=5;colorx=;bold=N;italic=N;msg=;");
    EXPECT_TRUE(log.has("MB002 IN (SELECT MQ001 FROM CMSMQ)\" of gdHead refused"));
    EXPECT_TRUE(log.has("DELETE FROM AJSMB\" of gdHead refused"));
    EXPECT_TRUE(log.has("sys.USERS)\" of gdHead refused"));
    EXPECT_TRUE(log.has("NOSUCHCOLUMN = 1"));
    // The second component's name is refused, so its 1=1 condition colours nothing.
    EXPECT_TRUE(log.has("\"gd Head;DROP\" is no plain name"));
    // The DELETE inside the refused condition never ran, so both rows remain.
    EXPECT_EQ(count(), 2);
}

// A document that is not a colour document is logged; the rows come without colours.
TEST_P(ColourProviderTest, ADocumentThatCannotBeReadGivesNoColours) {
    addRow("C4", "A1", nullptr);
    // An unclosed document, text that is not XML, the wrong root element, and a document with an
    // entity declaration.
    for (const char* document : {"<colormanager><head>", "not xml", "<other/>",
                                 "<!DOCTYPE colormanager [<!ENTITY x \"y\">]><colormanager/>"}) {
        SCOPED_TRACE(document);
        // One document at a time: the one from the previous step is removed first.
        db->execute(R"(DELETE FROM "c_demo"."ADMNH")");
        setDocument(document);
        LoggedLines log;
        const auto texts = delivered("gdHead");
        EXPECT_EQ(texts, (std::map<std::string, std::string>{{"A1", ""}}));
        EXPECT_TRUE(log.has("pvdColor AJSI05: the colour document is")) << log.lines.size();
    }
}

// Runs the colour tests once on each backend.
INSTANTIATE_TEST_SUITE_P(Backends, ColourProviderTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

} // namespace kormel::app::tests
