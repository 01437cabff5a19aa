#pragma once
// TAutoObject<T>: an automation object whose late-bound members come from a table of C++
// members, registered by name in the constructor:
//
//     class TManager : public TAutoObject<TManager> {
//     public:
//         TManager() {
//             method("GetMessage", &TManager::GetMessage);
//             property("ProductID", &TManager::GetProductID, &TManager::SetProductID);
//             rawMethod("CheckValue", &TManager::CheckValue);
//         }
//         AnsiString GetMessage(const AnsiString& kind, const AnsiString& code);
//         ...
//     };
//
// Parameters of type Integer (and the other integer types), Int64, double, float, bool,
// AnsiString, WideString, Currency, DispatchRef and Variant are converted from the arguments with
// the Variant conversions. A non-const reference parameter is by-reference: its value after the
// call is written back into the argument list (a Variant& sees the caller's argument itself).
// Results convert to a Variant; void gives Empty.
//
// Deliberate deviations from the platform:
// - Missing trailing arguments (and EmptyParam) make typed parameters their zero ("" for
//   strings); a Variant parameter receives Empty for a missing argument and EmptyParam as is.
// - Methods and property getters answer both Method and PropertyGet calls; PropertyPut on a
//   method or a read-only property raises "Member not found".
// - A member's exception reaches the caller as EOleException with the original message,
//   ErrorCode E_UNEXPECTED and Source = the exception's class name ("EAbort", "EDatabaseError");
//   an EOleException passes through unchanged. An argument that does not convert raises
//   EOleException DISP_E_TYPEMISMATCH with the conversion's message.
// - One table per class T, filled by the first constructed object; register the same members
//   in every constructor. A class derived from a TAutoObject<T> shares T's table.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/Types.h"
#include "rt/Variant.h"

namespace rt {

// Error codes of late-bound calls, as OLE numbers them.
inline constexpr Integer DISP_E_UNKNOWNNAME = static_cast<Integer>(0x80020006u);
inline constexpr Integer DISP_E_MEMBERNOTFOUND = static_cast<Integer>(0x80020003u);
inline constexpr Integer DISP_E_BADPARAMCOUNT = static_cast<Integer>(0x8002000Eu);
inline constexpr Integer DISP_E_TYPEMISMATCH = static_cast<Integer>(0x80020005u);
inline constexpr Integer DISP_E_EXCEPTION = static_cast<Integer>(0x80020009u);
inline constexpr Integer E_UNEXPECTED = static_cast<Integer>(0x8000FFFFu);

// The members of one automation class, by name (case-insensitive). Thread-safe; entries are
// never removed, so a found member stays valid.
class DispatchTable {
public:
    using Call = std::function<Variant(IDispatch& self, std::vector<Variant>& args)>;

    struct Member {
        AnsiString Name;
        // The method, or the property's getter.
        Call Get;
        // The property's setter; empty for methods and read-only properties.
        Call Put;
        bool IsProperty = false;
    };

    DispatchTable();
    ~DispatchTable();
    DispatchTable(const DispatchTable&) = delete;
    DispatchTable& operator=(const DispatchTable&) = delete;

    // True once an object of the class was called: the table is complete.
    bool Sealed() const;
    // Adds a member unless one of that name exists or the table is sealed.
    void Add(Member member);
    // The member called name, or nullptr; seals the table.
    const Member* Find(std::string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Calls a member of table on self, mapping failures to EOleException as described above.
Variant InvokeDispatchMember(const DispatchTable& table, IDispatch& self, std::string_view name,
                             DispatchKind kind, std::vector<Variant>& args);

namespace autoobject_detail {

// Raises the errors of the adapters below (kept out of line).
[[noreturn]] void ThrowBadParamCount(std::size_t given, std::size_t expected);
[[noreturn]] void ThrowArgumentMismatch(std::size_t index, const Exception& error);
// True for a missing argument: past the end, or EmptyParam.
bool IsMissing(const std::vector<Variant>& args, std::size_t index);
// Converts to the Variant type of an integer type, with the runtime's overflow errors.
Int64 IntegerArg(const Variant& value, TVarType type);

template <class D> D FromVariant(const Variant& v) {
    if constexpr (std::is_same_v<D, Variant>) {
        return v;
    } else if constexpr (std::is_same_v<D, bool>) {
        return v.AsBoolean();
    } else if constexpr (std::is_same_v<D, Integer>) {
        return v.AsInteger();
    } else if constexpr (std::is_same_v<D, Int64>) {
        return v.AsInt64();
    } else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, char>) {
        return static_cast<D>(IntegerArg(v, Variant(D{}).Type()));
    } else if constexpr (std::is_same_v<D, double>) {
        return v.AsDouble();
    } else if constexpr (std::is_same_v<D, float>) {
        return static_cast<float>(v.AsDouble());
    } else if constexpr (std::is_same_v<D, AnsiString>) {
        return v.AsString();
    } else if constexpr (std::is_same_v<D, WideString>) {
        return v.AsWideString();
    } else if constexpr (std::is_same_v<D, Currency>) {
        return v.AsCurrency();
    } else if constexpr (std::is_same_v<D, DispatchRef>) {
        return v.AsDispatch();
    } else {
        static_assert(sizeof(D) == 0, "unsupported automation parameter type");
    }
}

template <class R> Variant ToVariant(R&& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<R>, Variant>)
        return std::forward<R>(value);
    else
        return Variant(std::forward<R>(value));
}

// Holds one converted argument for the duration of a call.
template <class P> struct Arg {
    using D = std::remove_cvref_t<P>;
    static constexpr bool ByRef =
        std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

    D value{};
    void load(const std::vector<Variant>& args, std::size_t i) {
        if (!IsMissing(args, i))
            value = FromVariant<D>(args[i]);
    }
    D& get() { return value; }
    void store(std::vector<Variant>& args, std::size_t i) {
        if constexpr (ByRef) {
            if (i < args.size())
                args[i] = Variant(value);
        }
    }
};

// A Variant& parameter works on the caller's argument directly.
template <> struct Arg<Variant&> {
    Variant* target = nullptr;
    Variant spare;
    void load(std::vector<Variant>& args, std::size_t i) {
        target = i < args.size() ? &args[i] : &spare;
    }
    Variant& get() { return *target; }
    void store(std::vector<Variant>&, std::size_t) {}
};

// A const Variant& or Variant parameter reads the argument without converting it.
template <> struct Arg<const Variant&> {
    const Variant* source = nullptr;
    Variant empty;
    void load(const std::vector<Variant>& args, std::size_t i) {
        source = i < args.size() ? &args[i] : &empty;
    }
    const Variant& get() { return *source; }
    void store(std::vector<Variant>&, std::size_t) {}
};
template <> struct Arg<Variant> : Arg<const Variant&> {};

template <class F> struct MemberTraits;
template <class C, class R, class... P> struct MemberTraits<R (C::*)(P...)> {
    using Class = C;
    using Result = R;
    using Params = std::tuple<P...>;
};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) const> : MemberTraits<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) noexcept> : MemberTraits<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) const noexcept> : MemberTraits<R (C::*)(P...)> {};

template <class T, class F, class R, class... P, std::size_t... I>
Variant CallMember(T& self, F fn, std::vector<Variant>& args, std::tuple<P...>*,
                   std::index_sequence<I...>) {
    if (args.size() > sizeof...(P))
        ThrowBadParamCount(args.size(), sizeof...(P));
    std::tuple<Arg<P>...> held;
    std::size_t current = 0;
    try {
        ((current = I, std::get<I>(held).load(args, I)), ...);
    } catch (const Exception& e) {
        ThrowArgumentMismatch(current, e);
    }
    if constexpr (std::is_void_v<R>) {
        (self.*fn)(std::get<I>(held).get()...);
        (std::get<I>(held).store(args, I), ...);
        return Variant();
    } else {
        Variant result = ToVariant((self.*fn)(std::get<I>(held).get()...));
        (std::get<I>(held).store(args, I), ...);
        return result;
    }
}

template <class T, class F> DispatchTable::Call MakeCall(F fn) {
    using Traits = MemberTraits<F>;
    using Params = typename Traits::Params;
    return [fn](IDispatch& self, std::vector<Variant>& args) {
        return CallMember<T, F, typename Traits::Result>(
            static_cast<T&>(self), fn, args, static_cast<Params*>(nullptr),
            std::make_index_sequence<std::tuple_size_v<Params>>());
    };
}

} // namespace autoobject_detail

// Base of automation objects implemented in C++; T is the derived class.
template <class T> class TAutoObject : public IDispatch {
public:
    Variant Invoke(std::string_view name, DispatchKind kind, std::vector<Variant>& args) override {
        return InvokeDispatchMember(table(), *this, name, kind, args);
    }

protected:
    // A method with typed parameters (see the header note).
    template <class F> void method(std::string_view name, F fn) {
        if (table().Sealed())
            return;
        table().Add({AnsiString(name), autoobject_detail::MakeCall<T>(fn), {}, false});
    }
    // A method that receives the argument list as is and checks it itself.
    void rawMethod(std::string_view name, Variant (T::*fn)(std::vector<Variant>& args)) {
        if (table().Sealed())
            return;
        table().Add({AnsiString(name),
                     [fn](IDispatch& self, std::vector<Variant>& args) {
                         return (static_cast<T&>(self).*fn)(args);
                     },
                     {},
                     false});
    }
    // A read-only property; index parameters of the getter are its index arguments.
    template <class G> void property(std::string_view name, G getter) {
        if (table().Sealed())
            return;
        table().Add({AnsiString(name), autoobject_detail::MakeCall<T>(getter), {}, true});
    }
    // A property with a setter taking the index arguments and the new value last.
    template <class G, class S> void property(std::string_view name, G getter, S setter) {
        if (table().Sealed())
            return;
        table().Add({AnsiString(name), autoobject_detail::MakeCall<T>(getter),
                     autoobject_detail::MakeCall<T>(setter), true});
    }

    static DispatchTable& table() {
        static DispatchTable members;
        return members;
    }
};

// A new automation object of class T as a dispatch Variant.
template <class T, class... A> Variant CreateAutoObject(A&&... args) {
    return Variant(DispatchRef(std::make_shared<T>(std::forward<A>(args)...)));
}

} // namespace rt
