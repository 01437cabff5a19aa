#pragma once
// Events: references to a member function of one particular object, with identity. An event
// stores the platform's (Code, Data) pair, so a handler can be saved, compared with another,
// cleared and restored, and bound by name through the class registry (TypInfo.h).
//
// Deviations from the platform: calling an unassigned event is a no-op that returns R{} instead
// of an access violation; callers that care still check Assigned() first.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace rt {

class TObject;

// A method reference as the platform stores it: the code to call and the object to call it on.
struct TMethod {
    void* Code = nullptr;
    void* Data = nullptr;

    friend bool operator==(const TMethod&, const TMethod&) = default;
};

// True when the method reference points at code.
inline bool Assigned(const TMethod& m) {
    return m.Code != nullptr;
}

namespace detail {

// Splits a pointer to member function into its class and its call signature.
template <class M> struct MemberTraits;
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Signature = R(A...);
};
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...) const> {
    using Class = C;
    using Signature = R(A...);
};
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...) noexcept> {
    using Class = C;
    using Signature = R(A...);
};
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...) const noexcept> {
    using Class = C;
    using Signature = R(A...);
};

} // namespace detail

// The class that declares the member function Member.
template <auto Member> using ClassOf = typename detail::MemberTraits<decltype(Member)>::Class;
// The call signature of the member function Member, e.g. void(TObject*).
template <auto Member>
using SignatureOf = typename detail::MemberTraits<decltype(Member)>::Signature;

template <class Sig> class TEvent;

// An event property's value: a member function bound to an object, or nothing.
template <class R, class... A> class TEvent<R(A...)> {
public:
    using Signature = R(A...);
    // The shape of the code a TMethod of this event points at.
    using Thunk = R (*)(void*, A...);

    TEvent() = default;
    TEvent(std::nullptr_t) {}
    explicit TEvent(const TMethod& method) : m_method(method) {}

    // Binds Member to obj: Code identifies the member, Data the object.
    template <auto Member> static TEvent bind(ClassOf<Member>* obj) {
        static_assert(std::is_same_v<SignatureOf<Member>, Signature>,
                      "the handler's signature does not match the event");
        return TEvent(TMethod{CodeOf<Member>(), static_cast<void*>(obj)});
    }

    // The code address that stands for Member in a TMethod of this event type.
    template <auto Member> static void* CodeOf() { return reinterpret_cast<void*>(&thunk<Member>); }

    // Calls the handler; an unassigned event does nothing and returns R{}.
    R operator()(A... args) const {
        if (!m_method.Code) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return reinterpret_cast<Thunk>(m_method.Code)(m_method.Data, std::forward<A>(args)...);
    }

    const TMethod& Method() const { return m_method; }
    void SetMethod(const TMethod& method) { m_method = method; }
    void Clear() { m_method = {}; }
    bool Assigned() const { return m_method.Code != nullptr; }
    explicit operator bool() const { return Assigned(); }

    friend bool operator==(const TEvent& a, const TEvent& b) { return a.m_method == b.m_method; }

private:
    template <auto Member> static R thunk(void* self, A... args) {
        return (static_cast<ClassOf<Member>*>(self)->*Member)(std::forward<A>(args)...);
    }

    TMethod m_method;
};

// True when the event has a handler.
template <class Sig> bool Assigned(const TEvent<Sig>& event) {
    return event.Assigned();
}

// The platform's plain notification: "something happened to Sender".
using TNotifyEvent = TEvent<void(TObject* Sender)>;

} // namespace rt
