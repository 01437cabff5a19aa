#pragma once
// Creating automation objects by ProgID: the registry of classes a host or a server can create
// with CreateOleObject("DedAD01O.Class1"). ProgIDs compare ignoring case. Thread-safe.

#include <functional>
#include <string_view>

#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/Types.h"
#include "rt/Variant.h"

namespace rt {

// A failure of the object system itself (unknown class, failed creation).
class EOleSysError : public EOleException {
public:
    using EOleException::EOleException;
    const char* ClassName() const override { return "EOleSysError"; }
};

inline constexpr Integer CO_E_CLASSSTRING = static_cast<Integer>(0x800401F3u);
inline constexpr Integer CO_E_SERVER_EXEC_FAILURE = static_cast<Integer>(0x80080005u);

// Registers (or replaces) the factory of a ProgID.
void RegisterProgID(std::string_view progId, std::function<DispatchRef()> factory);
void UnregisterProgID(std::string_view progId);
bool IsProgIDRegistered(std::string_view progId);
// A new object of the class. Unknown ProgID: EOleSysError "Invalid class string"
// (CO_E_CLASSSTRING); a factory giving no object: EOleSysError "Server execution failed"
// (CO_E_SERVER_EXEC_FAILURE); an exception of the factory propagates unchanged.
Variant CreateOleObject(std::string_view progId);

// Registers a ProgID for its lifetime (a static instance registers a class at load time). On
// destruction it removes the ProgID only if it still holds this registration.
class TProgIDRegistrar {
public:
    TProgIDRegistrar(std::string_view progId, std::function<DispatchRef()> factory);
    ~TProgIDRegistrar();
    TProgIDRegistrar(const TProgIDRegistrar&) = delete;
    TProgIDRegistrar& operator=(const TProgIDRegistrar&) = delete;

private:
    AnsiString m_progId;
    unsigned long long m_token;
};

// Registers class T (default-constructible) under progId.
template <class T> void RegisterAutoClass(std::string_view progId) {
    RegisterProgID(progId, [] { return DispatchRef(std::make_shared<T>()); });
}

} // namespace rt
