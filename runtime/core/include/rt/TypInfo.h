#pragma once
// Run-time class information: one registry of classes by name (case-insensitive) holding each
// class's parent, factories, published properties and published methods, and the platform's
// property access functions (GetOrdProp, SetPropString, ...) built on it.
//
// A class declares its information with RT_CLASS (Persistent.h) in its body and defines it in
// its .cpp, at the namespace of the class, with
//     RT_REGISTER_CLASS(TFont, [](ClassBuilder<TFont>& b) { b.integer("Size", ...); })
// The class name must be written unqualified. Registration happens when the library loads;
// StaticClass() may be used before that (it builds the information on first use).
//
// Deviations from the platform:
// - Boolean properties read from text accept "True"/"False" in any case and also "0"/"1".
// - Class names must be unique in the process; a second class registered under a name that is
//   taken keeps its information but FindClass keeps answering with the first one.
// - Sets hold at most 64 elements (the platform allows 256).

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "rt/Events.h"
#include "rt/Exceptions.h"
#include "rt/Persistent.h"

namespace rt {

class TComponent;
class TCollection;
class TCollectionItem;

// A set of elements of a small enumeration, stored as a bitmask like the platform's sets.
template <class E> class TSet {
    static_assert(std::is_enum_v<E>, "TSet holds enumeration values");

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items)
            Include(e);
    }
    static constexpr TSet FromBits(std::uint64_t bits) {
        TSet s;
        s.m_bits = bits;
        return s;
    }

    constexpr std::uint64_t Bits() const { return m_bits; }
    constexpr bool Contains(E e) const { return (m_bits & bit(e)) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr TSet& Include(E e) {
        m_bits |= bit(e);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        m_bits &= ~bit(e);
        return *this;
    }
    constexpr TSet& operator<<(E e) { return Include(e); }
    constexpr TSet& operator>>(E e) { return Exclude(e); }

    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.m_bits | b.m_bits); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.m_bits & ~b.m_bits); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.m_bits & b.m_bits); }
    friend constexpr bool operator==(TSet a, TSet b) = default;

private:
    static constexpr std::uint64_t bit(E e) {
        return std::uint64_t{1} << static_cast<unsigned>(static_cast<std::uint64_t>(e) & 63);
    }
    std::uint64_t m_bits = 0;
};

// The kind of value a published property holds.
enum class TTypeKind {
    Integer,
    Int64,
    Char,
    Enumeration,
    Set,
    Float,
    String,
    Class,
    Method,
    Boolean
};

// One symbolic name of an integer value ("clRed" = 0x0000FF).
struct TIdentMapEntry {
    Int64 Value;
    const char* Name;
};
// Symbolic names of an integer property's values, e.g. the colour or charset names.
using TIdentMap = std::span<const TIdentMapEntry>;

// Looks up a symbolic name (case-insensitive); false when the map does not know it.
bool IdentToInt(std::string_view ident, Int64& value, TIdentMap map);
// Looks up the name of a value; false when the map has none.
bool IntToIdent(Int64 value, AnsiString& ident, TIdentMap map);
// Compares two identifiers ignoring ASCII case, as the platform compares names.
bool SameIdent(std::string_view a, std::string_view b);

// A published property: its name, kind, what its values mean, and type-erased accessors.
struct TPropInfo {
    AnsiString Name;
    TTypeKind Kind = TTypeKind::Integer;
    // Enumeration and Set: the element names, ordinal 0 first.
    std::vector<AnsiString> EnumNames;
    // Integer: symbolic names accepted and produced as text (may be empty).
    TIdentMap IdentMap;
    // Class: the class the property's object belongs to (resolved lazily).
    const TClassInfo& (*PropClassFn)() = nullptr;
    // Method: the event's call signature.
    const std::type_info* MethodSignature = nullptr;
    // The value a form layout need not mention (ordinal kinds).
    std::optional<Int64> Default;

    std::function<Int64(const TObject*)> GetOrd;
    std::function<void(TObject*, Int64)> SetOrd;
    std::function<AnsiString(const TObject*)> GetStr;
    std::function<void(TObject*, const AnsiString&)> SetStr;
    std::function<double(const TObject*)> GetFloat;
    std::function<void(TObject*, double)> SetFloat;
    std::function<TObject*(const TObject*)> GetObject;
    std::function<void(TObject*, TObject*)> SetObject;
    std::function<TMethod(const TObject*)> GetMethod;
    std::function<void(TObject*, const TMethod&)> SetMethod;

    // The class of a Class-kind property, nullptr for other kinds.
    const TClassInfo* PropClass() const { return PropClassFn ? &PropClassFn() : nullptr; }
    // True when the property can be read but not written.
    bool ReadOnly() const { return !SetOrd && !SetStr && !SetFloat && !SetObject && !SetMethod; }
    // Sets the default value (for chaining after a builder call).
    TPropInfo& SetDefault(Int64 value) {
        Default = value;
        return *this;
    }
};

// A published method, bindable by name to an event of the same signature.
struct TMethodInfo {
    AnsiString Name;
    // The TMethod code of this method (the same as TEvent::bind produces).
    void* Code = nullptr;
    const std::type_info* Signature = nullptr;
    // Turns an object of the publishing class into the TMethod data for this method.
    void* (*SelfOf)(TObject*) = nullptr;

    // The method bound to obj, which must be of the publishing class.
    TMethod Bind(TObject* obj) const { return TMethod{Code, SelfOf(obj)}; }
};

// Run-time information of one class.
class TClassInfo {
public:
    TClassInfo(AnsiString name, const TClassInfo* parent, const std::type_info& type);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;
    ~TClassInfo();

    const AnsiString& ClassName() const { return m_name; }
    const TClassInfo* ClassParent() const { return m_parent; }
    const std::type_info& Type() const { return *m_type; }
    // True when this class is cls or derives from it.
    bool InheritsFrom(const TClassInfo& cls) const;

    // The property by name, searched in this class then its ancestors; nullptr if none.
    const TPropInfo* FindProperty(std::string_view name) const;
    // All published properties, ancestors' first, each in declaration order. A property
    // published again by a descendant replaces the ancestor's in its place.
    std::vector<const TPropInfo*> Properties() const;
    // The properties this class itself publishes.
    std::vector<const TPropInfo*> OwnProperties() const;

    // The published method by name, searched in this class then its ancestors.
    const TMethodInfo* FindMethod(std::string_view name) const;
    // The published method whose TMethod code is code, searched like FindMethod.
    const TMethodInfo* FindMethodByCode(const void* code) const;

    // True when the class can be created as a component (non-abstract TComponent descendant).
    bool CanCreateComponent() const { return static_cast<bool>(m_createComponent); }
    // Creates an instance owned by owner; EInvalidOperation for classes that cannot be created.
    TComponent* CreateComponent(TComponent* owner) const;
    // True when the class can be created as a collection item.
    bool CanCreateItem() const { return static_cast<bool>(m_createItem); }
    // Creates an item inside collection; EInvalidOperation for classes that cannot be created.
    TCollectionItem* CreateItem(TCollection* collection) const;

private:
    template <class T> friend class ClassBuilder;

    AnsiString m_name;
    const TClassInfo* m_parent;
    const std::type_info* m_type;
    std::deque<TPropInfo> m_props;
    std::deque<TMethodInfo> m_methods;
    std::function<TComponent*(TComponent*)> m_createComponent;
    std::function<TCollectionItem*(TCollection*)> m_createItem;
    // FindProperty's answers by name, made at the first search: a class's information is
    // complete before anyone can search it.
    class PropertyIndex;
    mutable std::once_flag m_propertyIndexOnce;
    mutable std::unique_ptr<const PropertyIndex> m_propertyIndex;
};

// The registered class with that name (case-insensitive), or nullptr.
const TClassInfo* FindClass(std::string_view name);
// The registered class with that name; EClassNotFound "Class <name> not found" otherwise.
const TClassInfo& GetClass(std::string_view name);
// Every registered class, in registration order.
std::vector<const TClassInfo*> RegisteredClasses();

namespace detail {

// Hands a class's information to the registry, which keeps it for the process's lifetime.
const TClassInfo& AddClass(std::unique_ptr<TClassInfo> info);

// The value type a getter produces for objects of class T.
template <class T, class G>
using GetterValue = std::remove_cvref_t<std::invoke_result_t<const G&, const T&>>;

template <class V> Int64 ToOrdinal(const V& v) {
    if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
        return static_cast<Int64>(v);
    else
        return static_cast<Int64>(v.Bits());
}

template <class V> V FromOrdinal(Int64 x) {
    if constexpr (std::is_same_v<V, bool>)
        return x != 0;
    else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
        return static_cast<V>(x);
    else
        return V::FromBits(static_cast<std::uint64_t>(x));
}

// Reads a property value through a member function, data member pointer or callable.
template <class T, class G> decltype(auto) Read(const G& getter, const TObject* obj) {
    return std::invoke(getter, *static_cast<const T*>(obj));
}

// Writes a value through a member function, data member pointer or callable.
template <class T, class V, class S> void Write(const S& setter, TObject* obj, V&& value) {
    if constexpr (std::is_member_object_pointer_v<S>) {
        auto& field = std::invoke(setter, *static_cast<T*>(obj));
        field = static_cast<std::remove_cvref_t<decltype(field)>>(std::forward<V>(value));
    } else {
        std::invoke(setter, *static_cast<T*>(obj), std::forward<V>(value));
    }
}

} // namespace detail

// Fills in a class's information: published properties and methods. Getters may be const
// member functions, data member pointers or callables taking const T&; setters member
// functions, data member pointers, callables taking (T&, value), or nullptr for read-only.
template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(TClassInfo& info) : m_info(info) { addFactories(); }

    // An integer property; identMap gives its values symbolic names (colours, charsets).
    template <class G, class S = std::nullptr_t>
    TPropInfo& integer(std::string_view name, G getter, S setter = nullptr,
                       TIdentMap identMap = {}) {
        TPropInfo& p = ordinal(name, TTypeKind::Integer, getter, setter);
        p.IdentMap = identMap;
        return p;
    }

    // A 64-bit integer property.
    template <class G, class S = std::nullptr_t>
    TPropInfo& int64(std::string_view name, G getter, S setter = nullptr) {
        return ordinal(name, TTypeKind::Int64, getter, setter);
    }

    // A boolean property (ordinal 0/1, text False/True).
    template <class G, class S = std::nullptr_t>
    TPropInfo& boolean(std::string_view name, G getter, S setter = nullptr) {
        return ordinal(name, TTypeKind::Boolean, getter, setter);
    }

    // An enumeration property; names[i] is the name of ordinal i.
    template <class G, class S>
    TPropInfo& enumeration(std::string_view name, G getter, S setter,
                           std::vector<AnsiString> names) {
        TPropInfo& p = ordinal(name, TTypeKind::Enumeration, getter, setter);
        p.EnumNames = std::move(names);
        return p;
    }

    // A set property (TSet<E> or an integral bitmask); names[i] names element i.
    template <class G, class S>
    TPropInfo& set(std::string_view name, G getter, S setter, std::vector<AnsiString> names) {
        TPropInfo& p = ordinal(name, TTypeKind::Set, getter, setter);
        p.EnumNames = std::move(names);
        return p;
    }

    // A string property.
    template <class G, class S = std::nullptr_t>
    TPropInfo& string(std::string_view name, G getter, S setter = nullptr) {
        TPropInfo& p = add(name, TTypeKind::String);
        p.GetStr = [getter](const TObject* o) { return AnsiString(detail::Read<T>(getter, o)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetStr = [setter](TObject* o, const AnsiString& v) {
                detail::Write<T>(setter, o, v);
            };
        return p;
    }

    // A floating-point property.
    template <class G, class S = std::nullptr_t>
    TPropInfo& floating(std::string_view name, G getter, S setter = nullptr) {
        using V = detail::GetterValue<T, G>;
        TPropInfo& p = add(name, TTypeKind::Float);
        p.GetFloat = [getter](const TObject* o) {
            return static_cast<double>(detail::Read<T>(getter, o));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetFloat = [setter](TObject* o, double v) {
                detail::Write<T>(setter, o, static_cast<V>(v));
            };
        return p;
    }

    // An object-valued property (sub-object like Font, or a reference like DataSource).
    template <class G, class S = std::nullptr_t>
    TPropInfo& object(std::string_view name, G getter, S setter = nullptr) {
        using P = detail::GetterValue<T, G>;
        static_assert(std::is_pointer_v<P>, "an object property's getter returns a pointer");
        using U = std::remove_cv_t<std::remove_pointer_t<P>>;
        TPropInfo& p = add(name, TTypeKind::Class);
        p.PropClassFn = &U::StaticClass;
        p.GetObject = [getter](const TObject* o) -> TObject* {
            return const_cast<U*>(detail::Read<T>(getter, o));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetObject = [setter](TObject* o, TObject* v) {
                U* value = nullptr;
                if (v) {
                    value = dynamic_cast<U*>(v);
                    if (!value)
                        throw EPropertyError("Invalid property value");
                }
                detail::Write<T>(setter, o, value);
            };
        return p;
    }

    // An event property stored in a TEvent data member (possibly of an ancestor).
    template <class M> TPropInfo& event(std::string_view name, M member) {
        static_assert(std::is_member_object_pointer_v<M>, "pass &Class::FOnSomething");
        return event(
            name, [member](const T& t) -> const auto& { return t.*member; },
            [member](T& t, const auto& ev) { t.*member = ev; });
    }

    // An event property with a getter (returning the TEvent) and a setter (taking one).
    template <class G, class S> TPropInfo& event(std::string_view name, G getter, S setter) {
        using E = detail::GetterValue<T, G>;
        TPropInfo& p = add(name, TTypeKind::Method);
        p.MethodSignature = &typeid(typename E::Signature);
        p.GetMethod = [getter](const TObject* o) { return detail::Read<T>(getter, o).Method(); };
        p.SetMethod = [setter](TObject* o, const TMethod& m) {
            std::invoke(setter, *static_cast<T*>(o), E(m));
        };
        return p;
    }

    // Publishes a handler so layouts can bind events to it by name.
    template <auto Member> void method(std::string_view name) {
        using C = ClassOf<Member>;
        static_assert(std::is_base_of_v<C, T>, "the handler must belong to this class");
        using Sig = SignatureOf<Member>;
        TMethodInfo& m = m_info.m_methods.emplace_back();
        m.Name = AnsiString(name);
        m.Code = TEvent<Sig>::template CodeOf<Member>();
        m.Signature = &typeid(Sig);
        m.SelfOf = [](TObject* o) -> void* {
            return static_cast<void*>(static_cast<C*>(static_cast<T*>(o)));
        };
    }

private:
    TPropInfo& add(std::string_view name, TTypeKind kind) {
        TPropInfo& p = m_info.m_props.emplace_back();
        p.Name = AnsiString(name);
        p.Kind = kind;
        return p;
    }

    template <class G, class S>
    TPropInfo& ordinal(std::string_view name, TTypeKind kind, G getter, S setter) {
        using V = detail::GetterValue<T, G>;
        TPropInfo& p = add(name, kind);
        p.GetOrd = [getter](const TObject* o) {
            return detail::ToOrdinal<V>(detail::Read<T>(getter, o));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetOrd = [setter](TObject* o, Int64 v) {
                detail::Write<T>(setter, o, detail::FromOrdinal<V>(v));
            };
        return p;
    }

    void addFactories() {
        if constexpr (!std::is_abstract_v<T>) {
            if constexpr (std::is_base_of_v<TComponent, T> &&
                          std::is_constructible_v<T, TComponent*>)
                // The owner takes the new component; without one the caller does.
                m_info.m_createComponent = [](TComponent* owner) -> TComponent* {
                    return std::make_unique<T>(owner).release();
                };
            if constexpr (std::is_base_of_v<TCollectionItem, T> &&
                          std::is_constructible_v<T, TCollection*>)
                // The collection takes the new item.
                m_info.m_createItem = [](TCollection* collection) -> TCollectionItem* {
                    return std::make_unique<T>(collection).release();
                };
        }
    }

    TClassInfo& m_info;
};

namespace detail {

// Builds and registers the information of class T, whose parent is T::inherited.
template <class T, class... Build>
const TClassInfo& RegisterClassInfo(const char* name, Build&&... build) {
    auto info = std::make_unique<TClassInfo>(name, &T::inherited::StaticClass(), typeid(T));
    {
        ClassBuilder<T> builder(*info);
        (build(builder), ...);
    }
    return AddClass(std::move(info));
}

} // namespace detail

// Defines Type::StaticClass() and registers Type when the library loads. The optional second
// argument is a callable taking ClassBuilder<Type>& that publishes properties and methods.
#define RT_REGISTER_CLASS(Type, ...)                                                               \
    const ::rt::TClassInfo& Type::StaticClass() {                                                  \
        static const ::rt::TClassInfo& info =                                                      \
            ::rt::detail::RegisterClassInfo<Type>(#Type __VA_OPT__(, ) __VA_ARGS__);               \
        return info;                                                                               \
    }                                                                                              \
    namespace {                                                                                    \
    [[maybe_unused]] const ::rt::TClassInfo& rtRegisteredClass_##Type = Type::StaticClass();       \
    }

// ---- Property access by name, as the platform's TypInfo unit offers it ----

// The published property of obj's class with that name, or nullptr.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name);
// True when obj's class publishes a property of that name.
bool IsPublishedProp(const TObject* obj, std::string_view name);

// Ordinal value of an Integer, Int64, Char, Enumeration, Set or Boolean property.
Int64 GetOrdProp(const TObject* obj, std::string_view name);
void SetOrdProp(TObject* obj, std::string_view name, Int64 value);
AnsiString GetStrProp(const TObject* obj, std::string_view name);
void SetStrProp(TObject* obj, std::string_view name, std::string_view value);
double GetFloatProp(const TObject* obj, std::string_view name);
void SetFloatProp(TObject* obj, std::string_view name, double value);
TObject* GetObjectProp(const TObject* obj, std::string_view name);
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);
TMethod GetMethodProp(const TObject* obj, std::string_view name);
// Sets an event; the caller vouches that the method has the event's signature.
void SetMethodProp(TObject* obj, std::string_view name, const TMethod& value);
// An enumeration property by element name.
AnsiString GetEnumProp(const TObject* obj, std::string_view name);
void SetEnumProp(TObject* obj, std::string_view name, std::string_view value);
// A set property as "fsBold,fsItalic" (with brackets: "[fsBold,fsItalic]").
AnsiString GetSetProp(const TObject* obj, std::string_view name, bool brackets = false);
void SetSetProp(TObject* obj, std::string_view name, std::string_view value);

// Element name of ordinal value of an enumeration property ("" when out of range).
AnsiString GetEnumName(const TPropInfo& prop, Int64 value);
// Ordinal of an element name (case-insensitive) of an enumeration property, or -1.
Int64 GetEnumValue(const TPropInfo& prop, std::string_view name);

// Any ordinal property's value as an integer (the platform's GetOrdProp on any ordinal kind).
Int64 GetPropOrdinal(const TObject* obj, std::string_view name);
void SetPropOrdinal(TObject* obj, std::string_view name, Int64 value);

// The property's value as text: integers in decimal or their symbolic name, enumerations by
// name, sets as "[a,b]", booleans as True/False, floats as FloatToStr, strings as they are,
// objects as the component's name (empty for none or unnamed).
AnsiString GetPropString(const TObject* obj, std::string_view name);
// Sets the property from text in the forms GetPropString produces (integers also by symbolic
// name, enumerations also by ordinal). EPropertyError "Invalid property value" for bad text.
void SetPropString(TObject* obj, std::string_view name, std::string_view text);

// Text access through a dotted path of class properties: "Font.Name".
AnsiString GetPropPath(const TObject* obj, std::string_view path);
void SetPropPath(TObject* obj, std::string_view path, std::string_view text);
// Resolves all but the last element of a dotted path; returns the object holding the last
// property and its name. EPropertyError when a step is unknown, not a class or empty.
std::pair<TObject*, std::string_view> ResolvePropPath(TObject* obj, std::string_view path);

// The code of the published method name of cls or its ancestors, or nullptr.
void* MethodAddress(const TClassInfo& cls, std::string_view name);
// The name of the published method whose code is code ("" when none).
AnsiString MethodName(const TClassInfo& cls, const void* code);
// The published method name of obj's class bound to obj, checked against the event's signature.
// EPropertyError when obj's class has no such method or its signature differs.
TMethod BindMethod(TObject* obj, const TPropInfo& event, std::string_view name);

// Text and value conversions of one property, without looking it up again.
AnsiString PropValueToString(const TObject* obj, const TPropInfo& prop);
void PropValueFromString(TObject* obj, const TPropInfo& prop, std::string_view text);

} // namespace rt
