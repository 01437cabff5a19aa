/*
 * Tests the ProgID registry behind the free functions used here. RegisterProgID stores a factory
 * under a name that is matched without regard to case. CreateOleObject looks the name up and calls
 * the factory, and lookup or factory failures surface as EOleSysError with a message and a code.
 * The tests share that registry, so each one unregisters every name it added. TTagged exposes its
 * integer as the "Tag" property, and TagOf reads it back to tell which factory built an object.
 */
#include <gtest/gtest.h>

#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"

using namespace rt;

namespace {

// Remembers which factory made it.
class TTagged : public TAutoObject<TTagged> {
public:
    explicit TTagged(Integer tag = 0) : tag(tag) { property("Tag", &TTagged::GetTag); }
    Integer GetTag() const { return tag; }
    Integer tag;
};

// Each call of the returned function builds a new TTagged, which ReRegistrationReplaces checks by
// comparing dispatch pointers.
std::function<DispatchRef()> Factory(Integer tag) {
    return [tag] { return DispatchRef(std::make_shared<TTagged>(tag)); };
}

Integer TagOf(std::string_view progId) {
    return CreateOleObject(progId).GetProperty("Tag").AsInteger();
}

// A missing exception fails the test here. Any other exception type escapes the catch and fails it
// through gtest.
void ExpectOleSysError(std::string_view progId, const char* message, Integer code) {
    try {
        CreateOleObject(progId);
        ADD_FAILURE() << "no exception for " << progId;
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_STREQ(e.ClassName(), "EOleSysError");
    }
}

} // namespace

TEST(ComObj, ProgIDsMatchIgnoringCase) {
    RegisterProgID("DedAD01O.Class1", Factory(1));
    for (const char* name : {"DedAD01O.Class1", "DEDAD01O.CLASS1", "dedad01o.class1"}) {
        EXPECT_TRUE(IsProgIDRegistered(name)) << name;
        EXPECT_EQ(TagOf(name), 1) << name;
    }
    EXPECT_FALSE(IsProgIDRegistered("DedAD01O.Class2"));
    // Unregistering also ignores case, so a differently cased name removes the entry.
    UnregisterProgID("dedad01o.CLASS1");
    EXPECT_FALSE(IsProgIDRegistered("DedAD01O.Class1"));
}

TEST(ComObj, UnknownProgIDIsInvalidClassString) {
    ExpectOleSysError("No.Such.Class", "Invalid class string", CO_E_CLASSSTRING);
    EXPECT_EQ(CO_E_CLASSSTRING, -2147221005);
    // Callers that only know EOleException catch it too.
    EXPECT_THROW(CreateOleObject(""), EOleException);
}

TEST(ComObj, ReRegistrationReplaces) {
    RegisterProgID("Test.Replace", Factory(1));
    // The names differ only in case, so the second registration overwrites the first instead of
    // adding an entry.
    RegisterProgID("TEST.REPLACE", Factory(2));
    EXPECT_EQ(TagOf("Test.Replace"), 2);
    // Each creation is a new object.
    const Variant a = CreateOleObject("Test.Replace");
    const Variant b = CreateOleObject("Test.Replace");
    EXPECT_NE(a.AsDispatch(), b.AsDispatch());
    UnregisterProgID("Test.Replace");
}

TEST(ComObj, RegistrarRemovesOnlyItsOwnRegistration) {
    {
        TProgIDRegistrar registrar("Test.Scoped", Factory(5));
        EXPECT_EQ(TagOf("test.scoped"), 5);
    }
    EXPECT_FALSE(IsProgIDRegistered("Test.Scoped"));

    {
        TProgIDRegistrar registrar("Test.Taken", Factory(1));
        // This replaces the registrar's entry, so when the registrar's destructor runs it must
        // leave the newer factory in place.
        RegisterProgID("Test.Taken", Factory(2));
    }
    // The later registration survives the registrar it replaced.
    EXPECT_EQ(TagOf("Test.Taken"), 2);
    UnregisterProgID("Test.Taken");
}

TEST(ComObj, FactoryFailures) {
    // A factory that returns an empty DispatchRef is reported as CO_E_SERVER_EXEC_FAILURE.
    RegisterProgID("Test.Null", [] { return DispatchRef(); });
    ExpectOleSysError("Test.Null", "Server execution failed", CO_E_SERVER_EXEC_FAILURE);
    UnregisterProgID("Test.Null");

    // An exception thrown inside the factory reaches the caller as the same type, not as
    // EOleSysError.
    RegisterProgID("Test.Throws", []() -> DispatchRef { throw EConvertError("bad setup"); });
    EXPECT_THROW(CreateOleObject("Test.Throws"), EConvertError);
    UnregisterProgID("Test.Throws");
}

// A factory may create other objects by ProgID (the registry is not locked while it runs).
TEST(ComObj, FactoryCanCreateOtherObjects) {
    RegisterAutoClass<TTagged>("Test.Inner");
    RegisterProgID("Test.Outer", [] { return CreateOleObject("Test.Inner").AsDispatch(); });
    // The tag is 0 because RegisterAutoClass builds Test.Inner with TTagged's default constructor
    // argument.
    EXPECT_EQ(TagOf("Test.Outer"), 0);
    UnregisterProgID("Test.Outer");
    UnregisterProgID("Test.Inner");
}
