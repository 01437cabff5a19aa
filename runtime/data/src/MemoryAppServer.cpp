// The in-memory application server: providers, cursors, and the dispatch entry point. Applying
// deltas lives in MemoryAppServerApply.cpp.
#include "rt/data/MemoryAppServer.h"

#include <algorithm>
#include <numeric>

#include "rt/Exceptions.h"
#include "rt/TypInfo.h"
#include "rt/data/AppServer.h"

namespace rt {

namespace {

// Checks and canonicalises rows the way a client would decode them.
std::vector<PacketRow> checkedRows(std::string_view name, const PacketFieldDefs& defs,
                                   std::vector<PacketRow> rows) {
    // Round-trips the rows through the packet encoder and decoder, so the stored rows are exactly
    // what a client decoding them would see; a failed decode means some row does not fit its field
    // definitions, and the decoder's description goes into the exception.
    auto decoded = DecodePacketRows(defs, EncodePacketRows(rows));
    if (!decoded)
        throw EInvalidArgument("Provider " + AnsiString(name) +
                               ": rows do not fit their fields: " + decoded.Description());
    return std::move(decoded.Packet);
}

// Only a lower bound: extra trailing arguments are accepted and ignored.
void needArgs(const std::vector<Variant>& args, std::size_t count) {
    if (args.size() < count)
        throw EOleException("Invalid number of parameters");
}

// An empty, null or error variant, as an omitted optional parameter arrives, counts as zero;
// anything else goes through AsInteger.
int intArg(const Variant& v) {
    return VarIsEmptyOrNull(v) || v.Type() == varError ? 0 : v.AsInteger();
}

} // namespace

MemoryAppServer::MemoryAppServer() = default;
MemoryAppServer::~MemoryAppServer() = default;

// Linear, case-insensitive search with SameIdent; every caller shown holds m_lock, either directly
// or through Invoke.
const MemoryAppServer::Provider* MemoryAppServer::find(std::string_view name) const {
    for (const auto& p : m_providers)
        if (SameIdent(p->name, name))
            return p.get();
    return nullptr;
}

// The name argument is matched by its VarToStr text. The const_cast lets the dispatch handlers
// change the cursor and request of a provider reached through the const lookup.
MemoryAppServer::Provider& MemoryAppServer::provider(const Variant& name) {
    const AnsiString text = VarToStr(name);
    const Provider* p = find(text);
    if (!p)
        throw EOleException("Provider not exported: " + text);
    return const_cast<Provider&>(*p);
}

void MemoryAppServer::AddProvider(std::string_view name, MemoryTable table) {
    {
        // The definitions go through the decoder too, so a provider never serves what a client
        // would refuse.
        auto defs = DataPacket::Decode(DataPacket{table.Defs, {}, 0}.Encode());
        if (!defs)
            throw EInvalidArgument("Provider " + AnsiString(name) +
                                   ": invalid field definitions: " + defs.Description());
    }
    // The provider is built and checked completely before the lock is taken, so a throw from a bad
    // row or key leaves the registered providers as they were.
    auto p = std::make_unique<Provider>();
    p->name = AnsiString(name);
    p->defs = std::move(table.Defs);
    p->rows = std::make_shared<const std::vector<PacketRow>>(
        checkedRows(name, p->defs, std::move(table.Rows)));
    p->keyNames = std::move(table.KeyFields);
    // Every named key must exist in the definitions; when none are named, each field flagged InKey
    // becomes a key, and with neither the list stays empty.
    for (const AnsiString& key : p->keyNames) {
        const int i = FindPacketField(p->defs, key);
        if (i < 0)
            throw EInvalidArgument("Provider " + AnsiString(name) + ": unknown key field " + key);
        p->keys.push_back(static_cast<std::size_t>(i));
    }
    if (p->keys.empty())
        for (std::size_t i = 0; i < p->defs.size(); ++i)
            if (p->defs[i].ProviderFlags & PacketProviderFlags::InKey)
                p->keys.push_back(i);

    // Adding a name that already exists, compared case-insensitively, replaces that provider in
    // place, keeping its position; its cursor and last request go with the old object.
    std::lock_guard guard(m_lock);
    for (auto& existing : m_providers)
        if (SameIdent(existing->name, name)) {
            existing = std::move(p);
            return;
        }
    m_providers.push_back(std::move(p));
}

bool MemoryAppServer::HasProvider(std::string_view name) const {
    std::lock_guard guard(m_lock);
    return find(name) != nullptr;
}

MemoryTable MemoryAppServer::Table(std::string_view name) const {
    std::lock_guard guard(m_lock);
    const Provider* p = find(name);
    if (!p)
        throw EInvalidArgument("Unknown provider " + AnsiString(name));
    // Hands out copies of the definitions and of the current row snapshot, so the caller cannot
    // change what is served.
    return MemoryTable{p->defs, *p->rows, p->keyNames};
}

void MemoryAppServer::SetRows(std::string_view name, std::vector<PacketRow> rows) {
    std::lock_guard guard(m_lock);
    const Provider* p = find(name);
    if (!p)
        throw EInvalidArgument("Unknown provider " + AnsiString(name));
    // A new shared snapshot replaces the old one; an open cursor keeps the snapshot it took, so a
    // fetch in progress sees the old rows until its cursor resets.
    const_cast<Provider*>(p)->rows =
        std::make_shared<const std::vector<PacketRow>>(checkedRows(name, p->defs, std::move(rows)));
}

void MemoryAppServer::SetRowSelector(std::string_view name, RowSelector selector) {
    std::lock_guard guard(m_lock);
    const Provider* p = find(name);
    if (!p)
        throw EInvalidArgument("Unknown provider " + AnsiString(name));
    const_cast<Provider*>(p)->selector = std::move(selector);
}

// Empty both for an unknown provider and for one that has had no data request.
Variant MemoryAppServer::DataRequestOf(std::string_view name) const {
    std::lock_guard guard(m_lock);
    const Provider* p = find(name);
    return p ? p->request : Variant();
}

void MemoryAppServer::SetUpdateVeto(UpdateVeto veto) {
    std::lock_guard guard(m_lock);
    m_veto = std::move(veto);
}

// Argument slots: 0 provider name, 1 row count, 2 out count of rows sent, 3 options; slots 4 to 6
// must be present but are not read here.
Variant MemoryAppServer::getRecords(std::vector<Variant>& args) {
    needArgs(args, 7);
    Provider& p = provider(args[0]);
    const int count = intArg(args[1]);
    const int options = intArg(args[3]);
    // A reset, or the first call, takes the current snapshot and rebuilds the order, either from
    // the selector, given the definitions, rows and last data request, or as 0..n-1.
    if ((options & GetRecordOptions::Reset) || !p.cursor.open) {
        p.cursor.open = true;
        p.cursor.rows = p.rows;
        p.cursor.position = 0;
        if (p.selector) {
            p.cursor.order = p.selector(p.defs, *p.cursor.rows, p.request);
            const std::size_t size = p.cursor.rows->size();
            // A selector's stray index would read past the table.
            std::erase_if(p.cursor.order, [size](std::size_t i) { return i >= size; });
        } else {
            p.cursor.order.resize(p.cursor.rows->size());
            std::iota(p.cursor.order.begin(), p.cursor.order.end(), std::size_t{0});
        }
    }
    const Cursor& c = p.cursor;
    // Example: 5 rows in order, position 3, count 10 gives remaining 2 and take 2; a negative
    // count takes all remaining, and 0 takes none. Since take never exceeds remaining, position
    // never passes the order's size.
    const std::size_t remaining = c.order.size() - c.position;
    const std::size_t take =
        count < 0 ? remaining : std::min(remaining, static_cast<std::size_t>(count));
    std::vector<Variant> rows;
    rows.reserve(take);
    for (std::size_t i = 0; i < take; ++i)
        rows.push_back(VarArrayOf(std::span<const Variant>((*c.rows)[c.order[c.position + i]])));
    p.cursor.position += take;
    args[2] = Variant(static_cast<Integer>(take));
    // MoreRows stays set while rows remain after this batch: 5 rows fetched 2 at a time set it on
    // the first two calls and clear it on the third.
    const int flags = c.position < c.order.size() ? PacketFlags::MoreRows : 0;
    return EncodeDataPacket(p.defs, VarArrayOf(rows), flags);
}

Variant MemoryAppServer::Invoke(std::string_view name, DispatchKind kind,
                                std::vector<Variant>& args) {
    (void)kind;
    // One lock covers the whole dispatch, so the handlers and their provider lookups run under it;
    // the dispatch kind is ignored.
    std::lock_guard guard(m_lock);
    if (SameIdent(name, "AS_GetRecords"))
        return getRecords(args);
    if (SameIdent(name, "AS_ApplyUpdates"))
        return applyUpdates(args);
    if (SameIdent(name, "AS_DataRequest")) {
        needArgs(args, 2);
        Provider& p = provider(args[0]);
        p.request = args[1];
        // A new request discards the cursor, so the next AS_GetRecords reopens it and runs the
        // selector with the new request.
        p.cursor = Cursor{};
        return Variant();
    }
    if (SameIdent(name, "AS_GetProviderNames")) {
        std::vector<Variant> names;
        for (const auto& p : m_providers)
            names.emplace_back(p->name);
        return VarArrayOf(names);
    }
    // AS_GetParams, AS_RowRequest and AS_Execute only check the argument count and that the
    // provider exists, and answer with an empty variant.
    if (SameIdent(name, "AS_GetParams")) {
        needArgs(args, 2);
        provider(args[0]);
        return Variant();
    }
    if (SameIdent(name, "AS_RowRequest")) {
        needArgs(args, 4);
        provider(args[0]);
        return Variant();
    }
    if (SameIdent(name, "AS_Execute")) {
        needArgs(args, 4);
        provider(args[0]);
        return Variant();
    }
    // Method names match case-insensitively; any other name is refused.
    throw EOleException("Unknown name: " + AnsiString(name));
}

} // namespace rt
