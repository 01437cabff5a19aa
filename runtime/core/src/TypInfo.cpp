// Property access by name and the text forms of property values.

#include "rt/TypInfo.h"

#include <cstdint>

#include "rt/Component.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

[[noreturn]] void unknownProperty(std::string_view name) {
    throw EPropertyError("Unknown property: '" + AnsiString(name) + "'");
}

[[noreturn]] void invalidPropertyValue() {
    throw EPropertyError("Invalid property value");
}

// Raised when the property's kind does not fit the accessor called, and by readOrd when the
// property has no ordinal getter.
[[noreturn]] void invalidType() {
    throw EPropertyError("Invalid property type");
}

[[noreturn]] void readOnly() {
    throw EPropertyError("Property is read-only");
}

const TPropInfo& requireProp(const TObject* obj, std::string_view name) {
    // A null obj also ends up here, because GetPropInfo returns null for it, so it is reported as
    // an unknown property.
    const TPropInfo* prop = GetPropInfo(obj, name);
    if (!prop)
        unknownProperty(name);
    return *prop;
}

bool isOrdinal(TTypeKind kind) {
    // These kinds are read and written as Int64 through GetOrd and SetOrd; Float, String, Class
    // and Method are not.
    switch (kind) {
    case TTypeKind::Integer:
    case TTypeKind::Int64:
    case TTypeKind::Char:
    case TTypeKind::Enumeration:
    case TTypeKind::Set:
    case TTypeKind::Boolean:
        return true;
    default:
        return false;
    }
}

Int64 readOrd(const TObject* obj, const TPropInfo& prop) {
    // A missing getter counts as a wrong type, whereas writeOrd reports a missing setter as
    // read-only.
    if (!isOrdinal(prop.Kind) || !prop.GetOrd)
        invalidType();
    return prop.GetOrd(obj);
}

void writeOrd(TObject* obj, const TPropInfo& prop, Int64 value) {
    if (!isOrdinal(prop.Kind))
        invalidType();
    if (!prop.SetOrd)
        readOnly();
    prop.SetOrd(obj, value);
}

std::string_view trim(std::string_view s) {
    // Removes any byte up to and including the space character from both ends, and returns a view
    // into the same text without copying.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Parses "[a, b]" or "a,b" into a bitmask; false names the first unknown element.
bool parseSet(const TPropInfo& prop, std::string_view text, Int64& bits, AnsiString& bad) {
    text = trim(text);
    // Brackets are stripped only when both are present.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    bits = 0;
    while (!trim(text).empty()) {
        std::size_t comma = text.find(',');
        std::string_view item = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        Int64 ordinal = GetEnumValue(prop, item);
        // Ordinals of 64 or more would not fit the Int64 mask and are rejected like unknown names.
        // Example: names ["x","y","z"] and "[x, z]" give bits 0b101 = 5.
        if (ordinal < 0 || ordinal >= 64) {
            bad = AnsiString(item);
            return false;
        }
        bits |= Int64{1} << ordinal;
    }
    return true;
}

AnsiString setToString(const TPropInfo& prop, Int64 bits, bool brackets) {
    AnsiString result;
    // Names come out in ordinal order, whatever order the input used. Bits beyond EnumNames are
    // dropped. Example: bits 5 with ["x","y","z"] gives "[x,z]", with no space after the comma.
    for (std::size_t i = 0; i < prop.EnumNames.size() && i < 64; ++i)
        if (static_cast<std::uint64_t>(bits) & (std::uint64_t{1} << i)) {
            if (!result.empty())
                result += ',';
            result += prop.EnumNames[i];
        }
    return brackets ? "[" + result + "]" : result;
}

// The objects whose published methods an event of obj may be bound to: obj, then its owners.
template <class F> auto forEachMethodHolder(TObject* obj, F f) -> decltype(f(obj)) {
    for (TObject* o = obj; o;) {
        // The walk stops at the first truthy result. If nothing matches, the value-initialised
        // result is returned, for example null.
        if (auto r = f(o))
            return r;
        auto* c = dynamic_cast<TComponent*>(o);
        // An object that is not a TComponent has no owner, so the walk ends there.
        o = c ? c->Owner() : nullptr;
    }
    return {};
}

// The component named text as seen from obj: searched in obj's owners, nearest first.
TObject* findComponentFrom(const TObject* obj, std::string_view text) {
    auto* c = dynamic_cast<const TComponent*>(obj);
    // The search starts at obj's owner, not at obj, and a non-component obj finds nothing.
    for (const TComponent* scope = c ? c->Owner() : nullptr; scope; scope = scope->Owner()) {
        if (TComponent* found = scope->FindComponent(text))
            return found;
        // Each owner is checked by its own Name only after its children have been searched.
        if (SameIdent(scope->Name(), text))
            return const_cast<TComponent*>(scope);
    }
    return nullptr;
}

} // namespace

const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
    // A null obj yields null instead of a lookup.
    return obj ? obj->ClassType().FindProperty(name) : nullptr;
}

bool IsPublishedProp(const TObject* obj, std::string_view name) {
    return GetPropInfo(obj, name) != nullptr;
}

Int64 GetOrdProp(const TObject* obj, std::string_view name) {
    return readOrd(obj, requireProp(obj, name));
}

void SetOrdProp(TObject* obj, std::string_view name, Int64 value) {
    writeOrd(obj, requireProp(obj, name), value);
}

Int64 GetPropOrdinal(const TObject* obj, std::string_view name) {
    // Same as GetOrdProp.
    return GetOrdProp(obj, name);
}

void SetPropOrdinal(TObject* obj, std::string_view name, Int64 value) {
    // Same as SetOrdProp.
    SetOrdProp(obj, name, value);
}

AnsiString GetStrProp(const TObject* obj, std::string_view name) {
    const TPropInfo& prop = requireProp(obj, name);
    // The kind must be exactly String; other kinds throw even when they have a text form.
    if (prop.Kind != TTypeKind::String)
        invalidType();
    return prop.GetStr(obj);
}

void SetStrProp(TObject* obj, std::string_view name, std::string_view value) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::String)
        invalidType();
    if (!prop.SetStr)
        readOnly();
    prop.SetStr(obj, AnsiString(value));
}

double GetFloatProp(const TObject* obj, std::string_view name) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Float)
        invalidType();
    return prop.GetFloat(obj);
}

void SetFloatProp(TObject* obj, std::string_view name, double value) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Float)
        invalidType();
    if (!prop.SetFloat)
        readOnly();
    prop.SetFloat(obj, value);
}

TObject* GetObjectProp(const TObject* obj, std::string_view name) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Class)
        invalidType();
    return prop.GetObject(obj);
}

void SetObjectProp(TObject* obj, std::string_view name, TObject* value) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Class)
        invalidType();
    if (!prop.SetObject)
        readOnly();
    prop.SetObject(obj, value);
}

TMethod GetMethodProp(const TObject* obj, std::string_view name) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Method)
        invalidType();
    return prop.GetMethod(obj);
}

void SetMethodProp(TObject* obj, std::string_view name, const TMethod& value) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Method)
        invalidType();
    prop.SetMethod(obj, value);
}

AnsiString GetEnumName(const TPropInfo& prop, Int64 value) {
    // Out-of-range ordinals give an empty string.
    if (value < 0 || value >= static_cast<Int64>(prop.EnumNames.size()))
        return {};
    return prop.EnumNames[static_cast<std::size_t>(value)];
}

Int64 GetEnumValue(const TPropInfo& prop, std::string_view name) {
    // Returns the first name equal under SameIdent, otherwise -1.
    for (std::size_t i = 0; i < prop.EnumNames.size(); ++i)
        if (SameIdent(prop.EnumNames[i], name))
            return static_cast<Int64>(i);
    return -1;
}

AnsiString GetEnumProp(const TObject* obj, std::string_view name) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Enumeration)
        invalidType();
    return GetEnumName(prop, prop.GetOrd(obj));
}

void SetEnumProp(TObject* obj, std::string_view name, std::string_view value) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Enumeration)
        invalidType();
    // Only names are accepted here, not numbers as in PropValueFromString. The name is trimmed,
    // but the error message quotes the raw value.
    Int64 ordinal = GetEnumValue(prop, trim(value));
    if (ordinal < 0)
        throw EPropertyError("Invalid property element: " + AnsiString(value));
    writeOrd(obj, prop, ordinal);
}

AnsiString GetSetProp(const TObject* obj, std::string_view name, bool brackets) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Set)
        invalidType();
    return setToString(prop, prop.GetOrd(obj), brackets);
}

void SetSetProp(TObject* obj, std::string_view name, std::string_view value) {
    const TPropInfo& prop = requireProp(obj, name);
    if (prop.Kind != TTypeKind::Set)
        invalidType();
    Int64 bits = 0;
    AnsiString bad;
    // The error message names the first element parseSet could not resolve.
    if (!parseSet(prop, value, bits, bad))
        throw EPropertyError("Invalid property element: " + bad);
    writeOrd(obj, prop, bits);
}

void* MethodAddress(const TClassInfo& cls, std::string_view name) {
    const TMethodInfo* m = cls.FindMethod(name);
    return m ? m->Code : nullptr;
}

AnsiString MethodName(const TClassInfo& cls, const void* code) {
    const TMethodInfo* m = cls.FindMethodByCode(code);
    return m ? m->Name : AnsiString();
}

TMethod BindMethod(TObject* obj, const TPropInfo& event, std::string_view name) {
    // The method is looked up on obj's own class, and its signature must equal the event's. An
    // event without MethodSignature rejects every method.
    const TMethodInfo* m = obj ? obj->ClassType().FindMethod(name) : nullptr;
    if (!m)
        throw EPropertyError("Method " + AnsiString(name) + " not found");
    if (!event.MethodSignature || *m->Signature != *event.MethodSignature)
        throw EPropertyError("Method " + AnsiString(name) + " does not match the event " +
                             event.Name);
    return m->Bind(obj);
}

AnsiString PropValueToString(const TObject* obj, const TPropInfo& prop) {
    switch (prop.Kind) {
    case TTypeKind::Integer:
    case TTypeKind::Int64: {
        Int64 value = prop.GetOrd(obj);
        AnsiString ident;
        // An IdentMap entry is preferred, and the decimal text is used only when the value has no
        // identifier.
        if (!prop.IdentMap.empty() && IntToIdent(value, ident, prop.IdentMap))
            return ident;
        return IntToStr(value);
    }
    case TTypeKind::Char:
        // The value is cast to char, so the result is a single byte.
        return AnsiString(1, static_cast<char>(prop.GetOrd(obj)));
    case TTypeKind::Enumeration:
        return GetEnumName(prop, prop.GetOrd(obj));
    case TTypeKind::Set:
        return setToString(prop, prop.GetOrd(obj), true);
    case TTypeKind::Boolean:
        // Any nonzero value reads as "True".
        return prop.GetOrd(obj) ? "True" : "False";
    case TTypeKind::Float:
        return FloatToStr(prop.GetFloat(obj));
    case TTypeKind::String:
        return prop.GetStr(obj);
    case TTypeKind::Class: {
        // A component is written as its Name. A null reference or a non-component gives an empty
        // string.
        auto* c = dynamic_cast<const TComponent*>(prop.GetObject(obj));
        return c ? c->Name() : AnsiString();
    }
    case TTypeKind::Method: {
        TMethod m = prop.GetMethod(obj);
        if (!m.Code)
            return {};
        AnsiString name;
        // Searches obj and then its owners for a published method with the same code whose
        // SelfOf(holder) equals the bound Data, and takes the first name found. An unbound or
        // unmatched handler gives an empty string.
        forEachMethodHolder(const_cast<TObject*>(obj), [&](TObject* holder) {
            const TMethodInfo* info = holder->ClassType().FindMethodByCode(m.Code);
            if (info && info->SelfOf(holder) == m.Data)
                name = info->Name;
            return !name.empty();
        });
        return name;
    }
    }
    return {};
}

void PropValueFromString(TObject* obj, const TPropInfo& prop, std::string_view text) {
    // The read-only check runs once for every kind before the text is parsed.
    if (prop.ReadOnly())
        readOnly();
    switch (prop.Kind) {
    case TTypeKind::Integer:
    case TTypeKind::Int64: {
        std::string_view t = trim(text);
        Int64 value = 0;
        // A name from IdentMap wins. Otherwise the trimmed text must parse as a number. Example:
        // for an Integer property "4294967296" is rejected, while an Int64 property accepts it.
        if (prop.IdentMap.empty() || !IdentToInt(t, value, prop.IdentMap)) {
            if (!TryStrToInt64(t, value))
                invalidPropertyValue();
            // Integers take 32 bits; "$80000005" is how negative flag values are written.
            if (prop.Kind == TTypeKind::Integer && (value < INT32_MIN || value > UINT32_MAX))
                invalidPropertyValue();
        }
        prop.SetOrd(obj, value);
        return;
    }
    case TTypeKind::Char:
        // The text is not trimmed and must be exactly one byte, so " " is a valid Char value.
        if (text.size() != 1)
            invalidPropertyValue();
        prop.SetOrd(obj, static_cast<unsigned char>(text[0]));
        return;
    case TTypeKind::Enumeration: {
        std::string_view t = trim(text);
        Int64 value = GetEnumValue(prop, t);
        // A name or an in-range ordinal is accepted. Example: with ["x","y","z"], "y" gives 1, "2"
        // gives 2, and "3" is rejected.
        if (value < 0 && (!TryStrToInt64(t, value) || value < 0 ||
                          value >= static_cast<Int64>(prop.EnumNames.size())))
            invalidPropertyValue();
        prop.SetOrd(obj, value);
        return;
    }
    case TTypeKind::Set: {
        Int64 bits = 0;
        AnsiString bad;
        if (!parseSet(prop, text, bits, bad))
            invalidPropertyValue();
        prop.SetOrd(obj, bits);
        return;
    }
    case TTypeKind::Boolean: {
        std::string_view t = trim(text);
        // Names match under SameIdent; digits are limited to "1" and "0".
        if (SameIdent(t, "True") || t == "1")
            prop.SetOrd(obj, 1);
        else if (SameIdent(t, "False") || t == "0")
            prop.SetOrd(obj, 0);
        else
            invalidPropertyValue();
        return;
    }
    case TTypeKind::Float: {
        double value = 0;
        // The text goes to TryStrToFloat untrimmed.
        if (!TryStrToFloat(text, value))
            invalidPropertyValue();
        prop.SetFloat(obj, value);
        return;
    }
    case TTypeKind::String:
        // The text is stored exactly as given, untrimmed.
        prop.SetStr(obj, AnsiString(text));
        return;
    case TTypeKind::Class: {
        std::string_view t = trim(text);
        // Empty text or "nil" clears the reference.
        if (t.empty() || SameIdent(t, "nil")) {
            prop.SetObject(obj, nullptr);
            return;
        }
        TObject* target = findComponentFrom(obj, t);
        if (!target)
            invalidPropertyValue();
        prop.SetObject(obj, target);
        return;
    }
    case TTypeKind::Method: {
        std::string_view t = trim(text);
        if (t.empty() || SameIdent(t, "nil")) {
            prop.SetMethod(obj, {});
            return;
        }
        // The first of obj and its owners whose class has a published method named t becomes the
        // holder. BindMethod then checks that method's signature against this event.
        TObject* holder = forEachMethodHolder(obj, [&](TObject* o) -> TObject* {
            return o->ClassType().FindMethod(t) ? o : nullptr;
        });
        if (!holder)
            throw EPropertyError("Method " + AnsiString(t) + " not found");
        prop.SetMethod(obj, BindMethod(holder, prop, t));
        return;
    }
    }
}

AnsiString GetPropString(const TObject* obj, std::string_view name) {
    return PropValueToString(obj, requireProp(obj, name));
}

void SetPropString(TObject* obj, std::string_view name, std::string_view text) {
    PropValueFromString(obj, requireProp(obj, name), text);
}

std::pair<TObject*, std::string_view> ResolvePropPath(TObject* obj, std::string_view path) {
    std::string_view rest = path;
    // Each dotted segment but the last must be a Class property with an assigned object. The last
    // segment is returned unchecked. Example: "Font.Name" yields obj's Font object and "Name".
    for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        const TPropInfo* prop = GetPropInfo(obj, rest.substr(0, dot));
        // An unknown segment is reported with the whole path.
        if (!prop)
            unknownProperty(path);
        if (prop->Kind != TTypeKind::Class)
            invalidType();
        obj = prop->GetObject(obj);
        // The message quotes the path up to the unassigned segment. Example: "A.B.C" with B null
        // reports "Property A.B is not assigned".
        if (!obj)
            throw EPropertyError("Property " +
                                 AnsiString(path.substr(0, path.size() - rest.size() + dot)) +
                                 " is not assigned");
        rest = rest.substr(dot + 1);
    }
    return {obj, rest};
}

AnsiString GetPropPath(const TObject* obj, std::string_view path) {
    // ResolvePropPath takes a non-const object, but here the target is only read.
    auto [target, name] = ResolvePropPath(const_cast<TObject*>(obj), path);
    const TPropInfo* prop = GetPropInfo(target, name);
    if (!prop)
        unknownProperty(path);
    return PropValueToString(target, *prop);
}

void SetPropPath(TObject* obj, std::string_view path, std::string_view text) {
    auto [target, name] = ResolvePropPath(obj, path);
    // The final segment is checked here, and unknownProperty reports the whole path.
    const TPropInfo* prop = GetPropInfo(target, name);
    if (!prop)
        unknownProperty(path);
    PropValueFromString(target, *prop, text);
}

} // namespace rt
