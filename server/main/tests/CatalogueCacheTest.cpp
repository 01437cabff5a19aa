// The catalogue services keep entries and translated queries between calls: what they answer
// is what the simple path (read and translate on every call) answers, and a change to the
// catalogue, the tables or the limits is seen on the next call, whichever connection made it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CatalogueCases.h"
#include "ServicesFixture.h"
#include "kormel/schema/Demo.h"
#include "kormel/store/PgCluster.h"

namespace kormel::services {
namespace {

using schema::testing::backendName;
using store::Backend;
using testing::kCheckCases;
using testing::text;

// Rows as text, for comparing answers and showing them when they differ.
std::string shown(const Rows& rows) {
    std::string out;
    for (const Row& row : rows) {
        out += "[";
        for (const store::Value& v : row)
            out += (std::holds_alternative<std::monostate>(v) ? "NULL" : text(v)) + "|";
        out += "]";
    }
    return out;
}

std::string shown(const std::optional<Row>& row) {
    return row ? shown(Rows{*row}) : "none";
}

// The demo company on either backend, the services' connection and a second one, as another
// server process on the same store has.
struct DemoStore {
    explicit DemoStore(Backend backend) {
        if (backend == Backend::Postgres) {
            config.backend = Backend::Postgres;
            config.connection = store::testing::PgCluster::shared().createDatabase();
            schema::initDemo(*store::Database::open(config));
        } else {
            config = schema::testing::copyDemoStore(testing::demoTemplate(), folder.path());
        }
        db = store::Database::open(config);
        db->ensureCompany("DEMO");
        other = store::Database::open(config);
        other->ensureCompany("DEMO");
    }

    std::unique_ptr<NamedServices> services(bool cached) {
        auto company = findCompany(*db, "DEMO");
        auto s = std::make_unique<NamedServices>(*db, SessionIdentity{"DS", *company, false});
        s->setCatalogueCache(cached);
        return s;
    }

    testing::TempFolder folder;
    store::StoreConfig config;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::Database> other;
};

class CatalogueCacheTest : public ::testing::TestWithParam<Backend> {};

TEST_P(CatalogueCacheTest, CachedAnswersAreTheSimplePaths) {
    DemoStore demo(GetParam());
    auto cached = demo.services(true);
    auto simple = demo.services(false);
    // Twice round: the first fills the cache, the second answers from it.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : kCheckCases) {
            SCOPED_TRACE(std::string(c.service) + " " + c.key + " round " + std::to_string(round));
            EXPECT_EQ(shown(cached->checkValue(c.service, c.key, c.values)),
                      shown(simple->checkValue(c.service, c.key, c.values)));
            EXPECT_EQ(shown(cached->queryData(c.service, c.key, c.values)),
                      shown(simple->queryData(c.service, c.key, c.values)));
            const PickList a = cached->pickList(c.service, c.key, c.values, "1", "936");
            const PickList b = simple->pickList(c.service, c.key, c.values, "1", "936");
            EXPECT_EQ(shown(a.rows), shown(b.rows));
            EXPECT_EQ(a.columns, b.columns);
            EXPECT_EQ(a.captions, b.captions);
        }
    EXPECT_THROW(cached->checkValue("CMSMQ", "99", {"1101"}), ServiceError);
    EXPECT_THROW(cached->checkValue("CMSMQ", "99", {"1101"}), ServiceError);
    // A text too long to keep is translated on every call, with the same answers.
    for (const std::string& type : {std::string(5000, 'x'), std::string("1101")})
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(shown(cached->checkValue("CMSMQ", "08", {type, "C0"})),
                      shown(simple->checkValue("CMSMQ", "08", {type, "C0"})));
}

// A change to the catalogue or the tables after the cache is warm.
struct Change {
    const char* what;
    bool ownConnection; // made through the services' connection, else through another
    std::vector<std::string> statements;
    // Run before the cache is warmed (through the other connection).
    std::vector<std::string> before = {};
};

const std::string kSet08 = "UPDATE \"sys\".\"QRYCAT\" SET ";
const std::string kWhere08 = " WHERE \"QC001\" = 'CMSMQ' AND \"QC002\" = '08'";
// The answer's columns come by name: the new text answers the codes under the old names.
const std::string kSwapped = kSet08 +
                             "\"QC003\" = 'SELECT MQ001 AS MQ002, MQ003 AS MQ004 FROM $$CMSMQ "
                             "WHERE MQ001 = :1 AND MQ003 = :2'" +
                             kWhere08;
const std::string kRemoved = "DELETE FROM \"sys\".\"QRYCAT\"" + kWhere08;
const std::string kStar = kSet08 +
                          "\"QC003\" = 'SELECT * FROM $$CMSMQ WHERE MQ001 = :1 AND MQ003 = "
                          ":2', \"QC004\" = 'MQ002'" +
                          kWhere08;
const std::string kAddColumn =
    "ALTER TABLE \"c_demo\".\"CMSMQ\" ADD COLUMN \"MQNEW\" VARCHAR(4) DEFAULT 'new'";
const std::string kShowNew = kSet08 + "\"QC004\" = 'MQNEW,MQ002'" + kWhere08;

const Change kChanges[] = {
    {"query text, another connection", false, {kSwapped}},
    {"query text, own connection", true, {kSwapped}},
    {"columns, another connection", false, {kSet08 + "\"QC004\" = 'MQ004'" + kWhere08}},
    {"entry removed, another connection", false, {kRemoved}},
    {"entry removed, own connection", true, {kRemoved}},
    {"table rows, another connection",
     false,
     {"UPDATE \"c_demo\".\"CMSMQ\" SET \"MQ002\" = 'renamed' WHERE \"MQ001\" = '1101'"}},
    // SELECT * is translated, prepared and run before the table gains a column.
    {"table shape, another connection", false, {kAddColumn, kShowNew}, {kStar}},
    {"table shape, own connection", true, {kAddColumn, kShowNew}, {kStar}},
};

TEST_P(CatalogueCacheTest, ChangesAreSeenOnTheNextCall) {
    const std::vector<std::string> values{"1101", "C0"};
    auto answer = [&](NamedServices& s) {
        try {
            return shown(s.checkValue("CMSMQ", "08", values));
        } catch (const ServiceError& e) {
            return std::string("error: ") + e.what();
        }
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        DemoStore demo(GetParam());
        for (const std::string& sql : change.before)
            demo.other->execute(sql);
        auto cached = demo.services(true);
        auto simple = demo.services(false);
        const std::string before = answer(*cached);
        ASSERT_EQ(answer(*cached), before);
        ASSERT_EQ(answer(*simple), before);
        for (const std::string& sql : change.statements)
            (change.ownConnection ? *demo.db : *demo.other).execute(sql);
        const std::string after = answer(*cached);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, answer(*simple));
    }
}

// Lowered limits reach the cached translations, and a cached query still stops at the time
// limit, call after call.
TEST_P(CatalogueCacheTest, LimitsHoldForCachedQueries) {
    DemoStore demo(GetParam());
    auto cached = demo.services(true);
    ASSERT_GT(cached->queryData("CMSMQ", "06", {"C0"}).size(), 1u);
    store::StatementLimits limits = demo.db->limits();
    limits.maxRows = 1;
    demo.db->setLimits(limits);
    for (int i = 0; i < 2; ++i) {
        try {
            cached->queryData("CMSMQ", "06", {"C0"});
            ADD_FAILURE() << "more rows than the limit were answered";
        } catch (const store::StoreError& e) {
            EXPECT_EQ(e.kind(), store::ErrorKind::ResultTooLarge);
        }
    }

    // Uncut, a six-fold join of every row runs for minutes.
    demo.other->execute("INSERT INTO \"sys\".\"QRYCAT\" (\"QC001\", \"QC002\", \"QC003\", "
                        "\"QC004\") VALUES ('SLOW', '01', 'SELECT COUNT(*) AS N FROM $$AJSMB A "
                        "JOIN $$AJSMB B ON 1 = 1 JOIN $$AJSMB C ON 1 = 1 JOIN $$AJSMB D ON 1 = 1 "
                        "JOIN $$AJSMB E ON 1 = 1 JOIN $$AJSMB F ON 1 = 1', 'N')");
    limits.maxRows = 100000;
    limits.timeoutMs = 300;
    demo.db->setLimits(limits);
    const std::vector<std::string> values;
    for (int i = 0; i < 2; ++i) {
        try {
            cached->checkValue("SLOW", "01", values);
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const store::StoreError& e) {
            EXPECT_EQ(e.kind(), store::ErrorKind::Timeout) << e.what();
        }
    }
    // The connection serves the next call.
    EXPECT_TRUE(cached->checkValue("CMSMQ", "08", {"1101", "C0"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueCacheTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

} // namespace
} // namespace kormel::services
