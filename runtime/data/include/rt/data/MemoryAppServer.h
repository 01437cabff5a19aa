#pragma once
// An application server in this process, holding named providers over in-memory tables. It
// answers the provider calls of AppServer.h by name (case-insensitive) and is the reference
// behaviour for the SQL application server: tests, benchmarks and demos install it with
// TLocalConnection::SetAppServer(Variant(std::make_shared<MemoryAppServer>())).
//
// AS_GetRecords: packets of Count rows (-1: all that remain; 0: definitions only), each
//   continuing where the previous one stopped; the MoreRows flag says whether rows remain. The
//   first call, a call with GetRecordOptions::Reset and the first call after AS_DataRequest
//   start again: the provider's row selector picks and orders the rows for the stored request,
//   and the cursor reads that selection as it was when it started.
// AS_ApplyUpdates: one transaction over a working copy of the table. Modify and delete find
//   their row by key (the table's KeyFields, else the fields flagged InKey, else all fields
//   flagged InWhere) and then require every InWhere field to still hold its old value.
//   Refusals: "Record not found or changed by another user" (no row with the key), "Record
//   changed by another user" (an InWhere field differs), "Key violation" (insert or key change
//   onto an existing key), "Field 'X' must have a value" (a required field left null), a veto
//   message, and nested dataset changes (not supported here). Each refusal becomes an error
//   entry with the row the server holds now. MaxErrors as on the platform: once the refusals
//   outnumber MaxErrors (0: the first refusal; -1: never) the work stops and NOTHING is
//   committed; otherwise the accepted changes are committed and the refused ones returned.
//   Modify writes only the fields flagged InUpdate; a malformed delta, a field the table does
//   not have or of another type raises EOleException and changes nothing.
// AS_DataRequest stores the request for the next start and answers Empty; AS_GetParams and
// AS_RowRequest answer Empty; AS_Execute does nothing.
//
// Calls are serialised by a mutex; hooks run under it and must not call back into the server.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "rt/Dispatch.h"
#include "rt/data/DataPacket.h"

namespace rt {

// A provider's table.
struct MemoryTable {
    PacketFieldDefs Defs;
    std::vector<PacketRow> Rows;
    // Key field names; empty: the fields flagged InKey.
    std::vector<AnsiString> KeyFields;
};

// ErrorCode of the error entries MemoryAppServer produces.
namespace MemoryApplyError {
inline constexpr int RecordChanged = 1;
inline constexpr int RecordNotFound = 2;
inline constexpr int KeyViolation = 3;
inline constexpr int RequiredField = 4;
inline constexpr int Vetoed = 5;
inline constexpr int Unsupported = 6;
} // namespace MemoryApplyError

class MemoryAppServer : public IDispatch {
public:
    // Picks the rows a cursor reads, in order, as indices into rows, for the stored request.
    using RowSelector = std::function<std::vector<std::size_t>(
        const PacketFieldDefs& defs, const std::vector<PacketRow>& rows, const Variant& request)>;
    // Asked before each delta entry is applied; a non-empty answer refuses it with that message.
    using UpdateVeto = std::function<AnsiString(std::string_view providerName, int deltaIndex,
                                                const DeltaEntry& entry)>;

    MemoryAppServer();
    ~MemoryAppServer() override;

    // Adds or replaces a provider. The rows are checked and canonicalised as a data packet would
    // be; EInvalidArgument with the decoder's description when they do not fit the definitions,
    // or when a key field is unknown.
    void AddProvider(std::string_view name, MemoryTable table);
    bool HasProvider(std::string_view name) const;
    // The provider's committed table. EInvalidArgument for an unknown provider.
    MemoryTable Table(std::string_view name) const;
    // Replaces the committed rows, as another user's changes would (checked as AddProvider).
    void SetRows(std::string_view name, std::vector<PacketRow> rows);
    void SetRowSelector(std::string_view name, RowSelector selector);
    // The request last stored by AS_DataRequest (Empty when none).
    Variant DataRequestOf(std::string_view name) const;
    void SetUpdateVeto(UpdateVeto veto);

    Variant Invoke(std::string_view name, DispatchKind kind, std::vector<Variant>& args) override;

private:
    // Where a provider's reading stands: the rows as they were when it started, the selection.
    struct Cursor {
        bool open = false;
        std::shared_ptr<const std::vector<PacketRow>> rows;
        std::vector<std::size_t> order;
        std::size_t position = 0;
    };
    struct Provider {
        AnsiString name;
        PacketFieldDefs defs;
        // Committed rows; a commit replaces the whole vector so open cursors keep theirs.
        std::shared_ptr<const std::vector<PacketRow>> rows;
        std::vector<AnsiString> keyNames;
        // Indices of the key fields in defs.
        std::vector<std::size_t> keys;
        RowSelector selector;
        Variant request;
        Cursor cursor;
    };

    Variant getRecords(std::vector<Variant>& args);
    Variant applyUpdates(std::vector<Variant>& args);
    Provider& provider(const Variant& name);
    const Provider* find(std::string_view name) const;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Provider>> m_providers;
    UpdateVeto m_veto;
};

} // namespace rt
