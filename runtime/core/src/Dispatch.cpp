/*
 * Late-bound calls on variants. Each helper resolves the variant's dispatch object through
 * VarDispatchObject, then passes the name, a DispatchKind and an argument vector to its Invoke.
 * The Variant member functions route to these free functions.
 */
#include "rt/Dispatch.h"

#include "VariantInternal.h"

namespace rt {

// A dispatch variant with an object yields it. A null object, varEmpty and varNull throw
// EVariantError. Every other type goes to VarInvalidOp.
IDispatch& VarDispatchObject(const Variant& obj) {
    switch (obj.Type()) {
    case varDispatch:
        if (const DispatchRef& object = VariantImpl::dispatch(obj))
            return *object;
        [[fallthrough]];
    case varEmpty:
    case varNull:
        throw EVariantError(kVarNotObject);
    default:
        VarInvalidOp();
    }
}

// args reaches Invoke by reference, so any change Invoke makes is seen by the caller.
Variant OleInvoke(const Variant& obj, std::string_view name, std::vector<Variant>& args) {
    return VarDispatchObject(obj).Invoke(name, DispatchKind::Method, args);
}

Variant OleGetProperty(const Variant& obj, std::string_view name) {
    std::vector<Variant> args;
    return OleGetProperty(obj, name, args);
}

Variant OleGetProperty(const Variant& obj, std::string_view name, std::vector<Variant>& args) {
    return VarDispatchObject(obj).Invoke(name, DispatchKind::PropertyGet, args);
}

void OleSetProperty(const Variant& obj, std::string_view name, const Variant& value) {
    // The new value is the single argument of the PropertyPut call.
    std::vector<Variant> args{value};
    VarDispatchObject(obj).Invoke(name, DispatchKind::PropertyPut, args);
}

Variant Variant::Invoke(std::string_view name, std::vector<Variant>& args) const {
    return OleInvoke(*this, name, args);
}

Variant Variant::GetProperty(std::string_view name) const {
    return OleGetProperty(*this, name);
}

void Variant::SetProperty(std::string_view name, const Variant& value) const {
    OleSetProperty(*this, name, value);
}

} // namespace rt
