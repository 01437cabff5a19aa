// A provider: delivers the rows of one select as data packets through a keyset cursor (each
// packet continues after the last row's sort values and key, so no packet rescans the rows
// before it) and applies change sets to the table it writes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ColourRules.h"
#include "SessionState.h"
#include "kormel/sql/Ast.h"
#include "kormel/sql/Renderer.h"
#include "kormel/store/ResultSet.h"
#include "rt/Variant.h"
#include "rt/data/DataPacket.h"

namespace kormel::app {

// Why a change was refused, as the ErrorCode of an error entry.
namespace ApplyError {
inline constexpr int RecordChanged = 1;
inline constexpr int RecordNotFound = 2;
inline constexpr int KeyViolation = 3;
inline constexpr int RequiredField = 4;
inline constexpr int Constraint = 5;
inline constexpr int ReadOnly = 6;
inline constexpr int TooLong = 7;
inline constexpr int BadText = 8;
inline constexpr int NotPermitted = 9;
inline constexpr int NotApplied = 10;
} // namespace ApplyError

// Who a stored record belongs to: its CREATOR and USR_GROUP.
struct RecordOwner {
    std::string creator;
    std::string group;
};

// Changes one AS_ApplyUpdates may carry.
inline constexpr std::size_t kMaxChangesPerApply = 10000;

struct ProviderSpec {
    std::string name;
    // The provider's SELECT in the client dialect (trusted: it comes from the program registry
    // or this server); its FROM table is the one the provider writes.
    std::string selectText;
    // The table written by AS_ApplyUpdates; empty: read-only.
    std::string writeTable;
    std::vector<std::string> keyFields;
    // What the select and the client's conditions may read.
    sql::Policy policy;
    // Applies the data request [condition, order]; otherwise a request is ignored.
    bool acceptsRequests = true;
    // Obeys the session's SetTopRow limit.
    bool obeysTopRows = false;
    // Asked before each change with the owner of the stored record it changes or deletes
    // (nullptr for inserts, for a table that keeps no owner and for a record that is not
    // there): a non-empty answer refuses the change (e.g. missing rights).
    std::function<std::string(rt::PacketUpdateKind kind, const RecordOwner* owner)> permission;
    // The server writes the audit columns of the written table (creator, group, company and
    // dates on insert; modifier and date on change) from the session, whatever the client
    // sends.
    bool stampsAudit = false;
    // Columns of the select (text literals) that each delivered row fills with the attribute
    // text of the first rule it meets; a rule that fails colours nothing and is logged.
    std::vector<ColourColumn> colourColumns;
};

class Provider {
public:
    Provider(ProviderSpec spec, SessionEnv& env);

    const std::string& name() const { return m_spec.name; }

    // AS_GetRecords: count rows (-1 all that remain, 0 definitions only).
    rt::Variant getRecords(int count, int options, int& recsOut);
    // AS_DataRequest: stores [condition, order] for the next start. The texts are checked now
    // so a hostile text is refused at once.
    void dataRequest(const rt::Variant& data);
    // AS_ApplyUpdates: an errors packet; nothing is committed when a change is refused.
    rt::Variant applyUpdates(const rt::Variant& delta, int maxErrors, int& errorCount);
    // The rows the current request selects (after the top limit).
    std::int64_t recordCount();
    const rt::PacketFieldDefs& fieldDefs();

private:
    struct Column {
        rt::PacketFieldDef def;
        // Stored in the written table (else read-only for changes).
        bool written = false;
        store::ColumnType storeType = store::ColumnType::Text;
    };
    struct Cursor {
        bool open = false;
        bool exhausted = false;
        std::uint64_t delivered = 0;
        // Sort values and key of the last delivered row.
        std::vector<store::Value> last;
        // Keys this provider wrote since the cursor opened (skipped when reached).
        std::set<std::string> written;
    };

    // The client's request, parsed and checked once when it arrives; each statement that
    // serves it takes copies.
    struct Request {
        // Null: no condition.
        sql::ExprPtr condition;
        // The client's sort list followed by the key columns.
        std::vector<sql::OrderItem> order;
    };

    // A request as the client sent it, parsed and checked once, with the first-page selects
    // rendered for it; kept by its exact texts so the same request sent again (a refetch) is
    // not parsed, checked and rendered again. Everything it is made from (the provider's
    // select, policy and render target) stays the same for the provider's life.
    struct PreparedRequest {
        Request request;
        // Rendered selects of the first rows, by their row limit.
        std::map<std::uint64_t, sql::Rendered> firstPages;
    };

    // A copy of the provider's select, parsed once by describe().
    sql::Select baseSelect() const;
    void describe();
    std::vector<std::string> visibleNames(const sql::Select& select) const;
    // Copies of the request's order items.
    std::vector<sql::OrderItem> orderItems() const;
    // The key columns as order items, the sort of last resort.
    std::vector<sql::OrderItem> keyOrder() const;
    // Parses and checks [condition, order]; throws naming the refused text.
    Request parsedRequest(const std::string& condition, const std::string& order) const;
    // Whether an order item is the key column of a key order item, by its name.
    bool isKeyColumn(const sql::OrderItem& item, const sql::OrderItem& key) const;
    // ANDs a copy of the request's condition to the select's own.
    static void addCondition(sql::Select& select, const Request& request);
    std::vector<rt::PacketRow> fetch(std::uint64_t count);
    // Fills the colour columns of out (the packet rows of rows, in the same order).
    void colourRows(const std::vector<const std::vector<store::Value>*>& rows,
                    std::vector<rt::PacketRow>& out) const;
    std::string keyText(const std::vector<store::Value>& row) const;
    std::optional<rt::PacketRow> currentRow(const std::vector<store::Value>& key);
    std::uint64_t remaining() const;

    ProviderSpec m_spec;
    SessionEnv& m_env;
    bool m_described = false;
    std::vector<Column> m_columns;
    rt::PacketFieldDefs m_defs;
    // m_defs as every data packet carries them, encoded once.
    rt::Variant m_encodedDefs;
    // Indices of the key fields in m_columns, and the exposed name of the written table.
    std::vector<std::size_t> m_keys;
    std::string m_mainName;
    // The columns of the written table (upper case), whether selected or not.
    std::vector<std::string> m_writeColumns;
    sql::Select m_base;
    // The request in force; starts as the key order without condition.
    std::shared_ptr<PreparedRequest> m_current;
    // Requests seen, by their texts (see PreparedRequest); bounded.
    std::map<std::string, std::shared_ptr<PreparedRequest>> m_prepared;
    Cursor m_cursor;
    std::optional<std::int64_t> m_count;

    friend class DeltaWriter;
};

// A key as one text, for sets of keys.
std::string keyTextOf(const std::vector<store::Value>& key);

// Value of a packet field as stored (texts converted to UTF-8 by the border).
store::Value storedValue(const rt::Variant& value, const rt::PacketFieldDef& def,
                         const CodeBorder& border);

} // namespace kormel::app
