// The member table behind TAutoObject and the mapping of failures to EOleException.

#include "rt/automation/AutoObject.h"

#include <atomic>
#include <bit>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "rt/SysUtils.h"
#include "rt/TextHash.h"

namespace rt {

struct DispatchTable::Impl {
    // Guards the members until the table is sealed; sealing happens under it, and after that
    // nothing changes the members, so lookups read them without it.
    std::mutex lock;
    std::atomic<bool> sealed{false};
    // Names compare as SameText; node-based so found members stay put.
    std::unordered_map<AnsiString, Member, TextHash, SameTextEqual> members;
    // Built when the table is sealed: the members by hash in a power-of-two array probed
    // linearly, at most half full, so a lookup masks instead of dividing and usually compares
    // one name. Every late-bound call looks its member up here.
    struct Slot {
        std::size_t hash = 0;
        const Member* member = nullptr;
    };
    std::vector<Slot> index;
    std::size_t mask = 0;

    void buildIndex() {
        index.assign(std::bit_ceil(members.size() * 2 + 1), Slot{});
        mask = index.size() - 1;
        for (const auto& [name, member] : members) {
            const std::size_t hash = TextHash{}(name);
            std::size_t at = hash & mask;
            while (index[at].member)
                at = (at + 1) & mask;
            index[at] = {hash, &member};
        }
    }
    const Member* find(std::string_view name) const {
        const std::size_t hash = TextHash{}(name);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = index[at];
            if (!slot.member)
                return nullptr;
            // Callers mostly spell a name as it was registered: a plain compare first.
            if (slot.hash == hash &&
                (slot.member->Name == name || SameTextEqual{}(slot.member->Name, name)))
                return slot.member;
        }
    }
};

DispatchTable::DispatchTable() : m_impl(std::make_unique<Impl>()) {}
DispatchTable::~DispatchTable() = default;

bool DispatchTable::Sealed() const {
    return m_impl->sealed.load(std::memory_order_acquire);
}

void DispatchTable::Add(Member member) {
    std::lock_guard guard(m_impl->lock);
    // A sealed table is read without the lock: a late member would race those readers.
    if (m_impl->sealed.load(std::memory_order_relaxed))
        return;
    AnsiString key = member.Name;
    m_impl->members.try_emplace(std::move(key), std::move(member));
}

const DispatchTable::Member* DispatchTable::Find(std::string_view name) const {
    if (!m_impl->sealed.load(std::memory_order_acquire)) {
        std::lock_guard guard(m_impl->lock);
        if (!m_impl->sealed.load(std::memory_order_relaxed)) {
            m_impl->buildIndex();
            m_impl->sealed.store(true, std::memory_order_release);
        }
    }
    return m_impl->find(name);
}

Variant InvokeDispatchMember(const DispatchTable& table, IDispatch& self, std::string_view name,
                             DispatchKind kind, std::vector<Variant>& args) {
    const DispatchTable::Member* member = table.Find(name);
    if (!member)
        throw EOleException("Unknown name: " + AnsiString(name), DISP_E_UNKNOWNNAME);
    const DispatchTable::Call* call = &member->Get;
    if (kind == DispatchKind::PropertyPut) {
        if (!member->Put)
            throw EOleException("Member not found: " + member->Name, DISP_E_MEMBERNOTFOUND);
        call = &member->Put;
    }
    try {
        return (*call)(self, args);
    } catch (const EOleException&) {
        throw;
    } catch (const Exception& e) {
        throw EOleException(e.Message(), E_UNEXPECTED, e.ClassName());
    } catch (const std::exception& e) {
        throw EOleException(e.what(), E_UNEXPECTED, "Exception");
    } catch (...) {
        throw EOleException("Unknown exception", E_UNEXPECTED);
    }
}

namespace autoobject_detail {

void ThrowBadParamCount(std::size_t given, std::size_t expected) {
    throw EOleException("Invalid number of parameters (" + std::to_string(given) + " given, " +
                            std::to_string(expected) + " expected)",
                        DISP_E_BADPARAMCOUNT);
}

void ThrowArgumentMismatch(std::size_t index, const Exception& error) {
    throw EOleException("Type mismatch in parameter " + std::to_string(index + 1) + ": " +
                            error.Message(),
                        DISP_E_TYPEMISMATCH, error.ClassName());
}

bool IsMissing(const std::vector<Variant>& args, std::size_t index) {
    if (index >= args.size())
        return true;
    const Variant& arg = args[index];
    return arg.Type() == varError && arg.AsErrorCode() == DISP_E_PARAMNOTFOUND;
}

Int64 IntegerArg(const Variant& value, TVarType type) {
    return VarAsType(value, type).AsInt64();
}

} // namespace autoobject_detail

} // namespace rt
