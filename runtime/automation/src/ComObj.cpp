// The ProgID registry.

#include "rt/automation/ComObj.h"

#include <mutex>
#include <unordered_map>

#include "rt/SysUtils.h"

namespace rt {

namespace {

struct ProgIDEntry {
    std::function<DispatchRef()> factory;
    // Tells registrations apart so a registrar removes only its own.
    unsigned long long token = 0;
};

struct ProgIDRegistry {
    std::mutex lock;
    std::unordered_map<AnsiString, ProgIDEntry> entries;
    unsigned long long nextToken = 1;
};

// Created on first use and shared by every registration in the process; its lock guards both the
// entries and the token counter.
ProgIDRegistry& registry() {
    static ProgIDRegistry instance;
    return instance;
}

// Keys are upper-cased, so "Foo.Bar" and "FOO.BAR" name the same entry. Registering a ProgID again
// replaces the earlier factory and gives it a fresh token.
unsigned long long registerEntry(std::string_view progId, std::function<DispatchRef()> factory) {
    ProgIDRegistry& reg = registry();
    std::lock_guard guard(reg.lock);
    const unsigned long long token = reg.nextToken++;
    reg.entries[UpperCase(progId)] = ProgIDEntry{std::move(factory), token};
    return token;
}

} // namespace

void RegisterProgID(std::string_view progId, std::function<DispatchRef()> factory) {
    registerEntry(progId, std::move(factory));
}

// Erases whatever entry holds the ProgID, whichever registrar made it.
void UnregisterProgID(std::string_view progId) {
    ProgIDRegistry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.entries.erase(UpperCase(progId));
}

bool IsProgIDRegistered(std::string_view progId) {
    ProgIDRegistry& reg = registry();
    std::lock_guard guard(reg.lock);
    return reg.entries.count(UpperCase(progId)) != 0;
}

Variant CreateOleObject(std::string_view progId) {
    // The factory is copied out under the lock, so a concurrent unregister cannot destroy it while
    // it runs.
    std::function<DispatchRef()> factory;
    {
        ProgIDRegistry& reg = registry();
        std::lock_guard guard(reg.lock);
        auto it = reg.entries.find(UpperCase(progId));
        if (it != reg.entries.end())
            factory = it->second.factory;
    }
    // The factory runs unlocked: it may itself create objects by ProgID.
    if (!factory)
        throw EOleSysError("Invalid class string", CO_E_CLASSSTRING);
    DispatchRef object = factory();
    // A factory that answers a null object counts as a failed start, not as an unknown class.
    if (!object)
        throw EOleSysError("Server execution failed", CO_E_SERVER_EXEC_FAILURE);
    return Variant(std::move(object));
}

TProgIDRegistrar::TProgIDRegistrar(std::string_view progId, std::function<DispatchRef()> factory)
    : m_progId(progId), m_token(registerEntry(progId, std::move(factory))) {}

TProgIDRegistrar::~TProgIDRegistrar() {
    ProgIDRegistry& reg = registry();
    std::lock_guard guard(reg.lock);
    auto it = reg.entries.find(UpperCase(m_progId));
    // Example: registrar A gets token 1, then a later registration of the same ProgID stores token
    // 2. A's destructor then finds 2 and leaves the newer entry in place.
    if (it != reg.entries.end() && it->second.token == m_token)
        reg.entries.erase(it);
}

} // namespace rt
