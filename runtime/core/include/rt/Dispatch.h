#pragma once
// The automation interface a Variant can hold: an object called late-bound by name. The
// automation layer builds its ProgID registry, proxies and remote connections on top of it.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Variant.h"

namespace rt {

// What a late-bound call asks of the member it names.
enum class DispatchKind { Method, PropertyGet, PropertyPut };

// An automation object. Implementations match names case-insensitively and report failures by
// raising (EOleException for errors of the server's own making).
class IDispatch {
public:
    virtual ~IDispatch() = default;
    // Calls the member called name. args are the arguments in order; for PropertyPut the new
    // value is the last one, after any index arguments. By-reference arguments are written back
    // into args.
    virtual Variant Invoke(std::string_view name, DispatchKind kind,
                           std::vector<Variant>& args) = 0;
};

// Late-bound calls through a variant. An Empty or Null variant, or a varDispatch without object,
// raises EVariantError "Variant does not reference an automation object"; any other non-dispatch
// value raises EVariantError "Invalid variant operation".
Variant OleInvoke(const Variant& obj, std::string_view name, std::vector<Variant>& args);
Variant OleGetProperty(const Variant& obj, std::string_view name);
// An indexed property: the index arguments in args.
Variant OleGetProperty(const Variant& obj, std::string_view name, std::vector<Variant>& args);
void OleSetProperty(const Variant& obj, std::string_view name, const Variant& value);
// The object a variant holds, checked as above.
IDispatch& VarDispatchObject(const Variant& obj);

} // namespace rt
