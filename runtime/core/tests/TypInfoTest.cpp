// Class registry, published properties by name and events with identity.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "rt/Component.h"
#include "rt/Graphics.h"
#include "rt/TypInfo.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

using namespace test;

// Unscoped enum published as "Align". Its text names come from the registration list by position,
// so ordinal 2 reads back as "alBottom".
enum TProbeAlign { alNone, alTop, alBottom, alClient };
// Scoped enum, so the tests show that enumeration() accepts an enum class too. Its published names
// ("pm...") come from the registration list by position, not from the C++ enumerator names.
enum class TProbeMode { Browse, Edit, Insert };
// The enumerators index the bits of TProbeOptions: poA is bit 0, poB bit 1 and poC bit 2. So {poA,
// poC} has Bits() equal to 1 + 4 = 5.
enum TProbeOption { poA, poB, poC };
using TProbeOptions = TSet<TProbeOption>;

// Forward declaration so that TProbe can hold a TProbeHolder* for the Link property before
// TProbeHolder is defined.
class TProbeHolder;

// A component with one published property of every kind.
class TProbe : public TComponent {
    // Names TComponent as the parent. ParentChainAndInheritance checks that ClassParent() follows
    // this link.
    RT_CLASS(TProbe, TComponent)
public:
    using TComponent::TComponent;

    // Width is registered through these accessors, not the field, so a text write reaches FWidth
    // only through SetWidth.
    Integer GetWidth() const { return FWidth; }
    void SetWidth(Integer v) { FWidth = v; }
    // Only this getter is registered for Font, which makes the property read-only. Text and object
    // writes are refused, but dotted paths can still write into the font's own properties.
    TFont* GetFont() const { return FFont.get(); }
    TProbeHolder* GetLink() const { return FLink; }
    void SetLink(TProbeHolder* v) { FLink = v; }

    Integer FWidth = 0;
    // Starts at clBtnFace, the same value the Color registration gives as its default.
    TColor FColor = clBtnFace;
    Int64 FBig = 0;
    char FAccel = 'a';
    TProbeAlign FAlign = alNone;
    TProbeMode FMode = TProbeMode::Browse;
    TProbeOptions FOptions;
    bool FVisible = true;
    double FRatio = 0;
    AnsiString FCaption;
    // The probe owns its font. GetFont hands out the raw pointer, and GetObjectProp(probe, "Font")
    // is expected to return that same pointer.
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    // A reference the probe does not own. It can be set by component name through the owner, or
    // directly; nullptr reads back as empty text.
    TProbeHolder* FLink = nullptr;
    TNotifyEvent FOnClick;
    // Event with a by-reference argument, so a handler can write back to the caller (HandleKey
    // sets it to 0).
    TEvent<void(TObject*, int&)> FOnKey;
};

// The order of registration sets the property order: TComponent's properties come first, then
// these in the order listed.
RT_REGISTER_CLASS(TProbe, [](ClassBuilder<TProbe>& b) {
    b.integer("Width", &TProbe::GetWidth, &TProbe::SetWidth);
    // Color is an integer property with an identifier table, so text may be a colour name or a
    // number. Values that have a name read back as the name; others read back as decimal, as in
    // the "1193046" case.
    b.integer("Color", &TProbe::FColor, &TProbe::FColor, ColorIdents()).SetDefault(clBtnFace);
    // Registered as int64, so "9000000000" round-trips and SetOrdProp stores 1 << 40 without loss.
    b.int64("Big", &TProbe::FBig, &TProbe::FBig);
    b.enumeration("Align", &TProbe::FAlign, &TProbe::FAlign,
                  {"alNone", "alTop", "alBottom", "alClient"});
    b.enumeration("Mode", &TProbe::FMode, &TProbe::FMode, {"pmBrowse", "pmEdit", "pmInsert"});
    // Set names are listed in bit order. Text reads back sorted by bit, so "[poC,poA]" returns as
    // "poA,poC".
    b.set("Options", &TProbe::FOptions, &TProbe::FOptions, {"poA", "poB", "poC"});
    b.boolean("Visible", &TProbe::FVisible, &TProbe::FVisible);
    b.floating("Ratio", &TProbe::FRatio, &TProbe::FRatio);
    b.string("Caption", &TProbe::FCaption, &TProbe::FCaption);
    b.object("Font", &TProbe::GetFont);
    // Link has both a getter and a setter, so it is writable. Because the setter takes a
    // TProbeHolder*, a plain TComponent is refused.
    b.object("Link", &TProbe::GetLink, &TProbe::SetLink);
    b.event("OnClick", &TProbe::FOnClick);
    // A handler bound to OnKey must match OnKey's signature. Binding HandleClick here is refused
    // with a mismatch message.
    b.event("OnKey", &TProbe::FOnKey);
})

// A descendant that publishes Width again (read-only) and adds a property of its own.
class TProbeChild : public TProbe {
    RT_CLASS(TProbeChild, TProbe)
public:
    using TProbe::TProbe;
    Integer FExtra = 0;
};

RT_REGISTER_CLASS(TProbeChild, [](ClassBuilder<TProbeChild>& b) {
    // Redeclared with only a getter, so Width is read-only for TProbeChild. It keeps its parent's
    // slot in the property list instead of being appended.
    b.integer("Width", &TProbeChild::GetWidth);
    // A new name, so Extra is appended after every inherited property.
    b.integer("Extra", &TProbeChild::FExtra, &TProbeChild::FExtra);
})

// An owner that publishes handlers, as a form does.
class TProbeHolder : public TComponent {
    RT_CLASS(TProbeHolder, TComponent)
public:
    using TComponent::TComponent;

    // Records each sender, so tests can tell the object the handler runs on from the sender
    // argument.
    void HandleClick(TObject* sender) { clicks.push_back(sender); }
    void OtherClick(TObject*) { ++others; }
    // Clears the key through the reference, which shows that writes by the handler reach the
    // caller.
    void HandleKey(TObject*, int& key) { key = 0; }

    std::vector<TObject*> clicks;
    int others = 0;
};

RT_REGISTER_CLASS(TProbeHolder, [](ClassBuilder<TProbeHolder>& b) {
    // Publishing a method under a name lets event properties be bound by text. The lookup ignores
    // case, so "handleclick" binds HandleClick.
    b.method<&TProbeHolder::HandleClick>("HandleClick");
    b.method<&TProbeHolder::OtherClick>("OtherClick");
    b.method<&TProbeHolder::HandleKey>("HandleKey");
})

// Its descendant inherits the handlers and publishes one more.
class TProbeHolderChild : public TProbeHolder {
    RT_CLASS(TProbeHolderChild, TProbeHolder)
public:
    using TProbeHolder::TProbeHolder;
    void ChildClick(TObject*) { ++childClicks; }
    int childClicks = 0;
};

RT_REGISTER_CLASS(TProbeHolderChild, [](ClassBuilder<TProbeHolderChild>& b) {
    // Only ChildClick is added here. HandleClick and OtherClick are still found by name through
    // TProbeHolder's registration.
    b.method<&TProbeHolderChild::ChildClick>("ChildClick");
})

// An abstract component: registrable, not creatable.
class TProbeAbstract : public TComponent {
    RT_CLASS(TProbeAbstract, TComponent)
public:
    using TComponent::TComponent;
    // The pure virtual makes the class uncreatable: CanCreateComponent is false and
    // CreateComponent raises EInvalidOperation.
    virtual void Run() = 0;
};

// Registered without a builder, so the class publishes nothing of its own.
RT_REGISTER_CLASS(TProbeAbstract)

// The handler's object is not at the start of the class: binding by name must adjust it.
struct ProbeMixin {
    // The virtual destructor makes ProbeMixin polymorphic, so as the first base it takes the start
    // of TProbeMixed and the TComponent base follows it.
    virtual ~ProbeMixin() = default;
    int mixinData = 7;
};

class TProbeMixed : public ProbeMixin, public TComponent {
    RT_CLASS(TProbeMixed, TComponent)
public:
    using TComponent::TComponent;
    // Reads a mixin field. The handler sees the value set on the holder only if the object pointer
    // used for the call was adjusted correctly.
    void HandleClick(TObject*) { seen = mixinData; }
    int seen = 0;
};

RT_REGISTER_CLASS(TProbeMixed, [](ClassBuilder<TProbeMixed>& b) {
    b.method<&TProbeMixed::HandleClick>("HandleClick");
})

// ---- Registry ---------------------------------------------------------------------------------

TEST(ClassRegistry, FindsClassesIgnoringCase) {
    // The names differ only in case, and each must map to the very same TClassInfo object.
    for (const char* name : {"TProbe", "tprobe", "TPROBE", "tPrObE"})
        EXPECT_EQ(FindClass(name), &TProbe::StaticClass()) << name;
    EXPECT_EQ(FindClass("TPersistent"), &TPersistent::StaticClass());
    EXPECT_EQ(FindClass("tobject"), &TObject::StaticClass());
    // Unknown and empty names give nullptr from FindClass; GetClass is the variant that raises.
    EXPECT_EQ(FindClass("TNoSuchProbe"), nullptr);
    EXPECT_EQ(FindClass(""), nullptr);
}

TEST(ClassRegistry, GetClassRaisesForUnknownNames) {
    EXPECT_EQ(&GetClass("tprobechild"), &TProbeChild::StaticClass());
    // The message quotes the name exactly as it was given.
    ExpectThrowMessage<EClassNotFound>([] { GetClass("TNoSuchProbe"); },
                                       "Class TNoSuchProbe not found");
}

TEST(ClassRegistry, ParentChainAndInheritance) {
    const TClassInfo& child = TProbeChild::StaticClass();
    EXPECT_EQ(child.ClassParent(), &TProbe::StaticClass());
    EXPECT_EQ(TProbe::StaticClass().ClassParent(), &TComponent::StaticClass());
    // TObject is the root: its null parent ends every ancestor walk.
    EXPECT_EQ(TObject::StaticClass().ClassParent(), nullptr);
    EXPECT_TRUE(child.InheritsFrom(TPersistent::StaticClass()));
    // InheritsFrom only looks upward, so a parent does not inherit from its child.
    EXPECT_FALSE(TProbe::StaticClass().InheritsFrom(child));

    TProbeChild obj;
    const TObject* asObject = &obj;
    // ClassName reports the dynamic class, even when called through a TObject pointer.
    EXPECT_EQ(asObject->ClassName(), "TProbeChild");
    EXPECT_TRUE(asObject->Is<TProbe>());
    EXPECT_FALSE(asObject->Is<TProbeHolder>());
}

TEST(ClassRegistry, EveryRegisteredClassIsListedOnce) {
    auto classes = RegisteredClasses();
    // A class must appear exactly once in the list, so registering must not add duplicates.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), &TProbe::StaticClass()), 1);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), &TObject::StaticClass()), 1);
}

TEST(ClassRegistry, FactoriesOnlyForCreatableComponents) {
    EXPECT_FALSE(TProbeAbstract::StaticClass().CanCreateComponent());
    EXPECT_FALSE(TPersistent::StaticClass().CanCreateComponent());
    // Even with a null owner, the abstract class raises instead of returning null.
    EXPECT_THROW(TProbeAbstract::StaticClass().CreateComponent(nullptr), EInvalidOperation);

    TComponent owner;
    ASSERT_TRUE(TProbe::StaticClass().CanCreateComponent());
    // Created by name. The result must have the requested dynamic type and the given owner.
    TComponent* made = GetClass("TProbeChild").CreateComponent(&owner);
    EXPECT_EQ(made->ClassName(), "TProbeChild");
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_NE(dynamic_cast<TProbeChild*>(made), nullptr);
}

TEST(ClassRegistry, PropertiesAreInheritedAndRedeclarationsReplaceInPlace) {
    const TClassInfo& child = TProbeChild::StaticClass();
    std::vector<AnsiString> names;
    for (const TPropInfo* p : child.Properties())
        names.push_back(p->Name);
    // TComponent's first, then TProbe's, then TProbeChild's new one.
    ASSERT_GE(names.size(), 4u);
    // Name and Tag come from TComponent, ahead of any TProbe property.
    EXPECT_EQ(names[0], "Name");
    EXPECT_EQ(names[1], "Tag");
    EXPECT_EQ(names[2], "Width");
    EXPECT_EQ(names.back(), "Extra");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Width"), 1);

    // The redeclared Width is read-only in the child, writable in the parent.
    EXPECT_TRUE(child.FindProperty("width")->ReadOnly());
    EXPECT_FALSE(TProbe::StaticClass().FindProperty("WIDTH")->ReadOnly());
    // A property that is inherited and not redeclared is the ancestor's own TPropInfo object,
    // compared here by address.
    EXPECT_EQ(child.FindProperty("Tag"), TComponent::StaticClass().FindProperty("Tag"));
    // OwnProperties holds only what TProbeChild registered: the redeclared Width and Extra.
    EXPECT_EQ(child.OwnProperties().size(), 2u);
}

// FindProperty answers from an index; every class must answer as the walk up its ancestors does.
TEST(ClassRegistry, FindPropertyMatchesTheWalkInEveryClass) {
    // Reference lookup: the nearest class that declares the name wins, so a redeclaration hides
    // the ancestor's property.
    const auto walk = [](const TClassInfo& cls, std::string_view name) -> const TPropInfo* {
        for (const TClassInfo* c = &cls; c; c = c->ClassParent())
            for (const TPropInfo* p : c->OwnProperties())
                if (SameIdent(p->Name, name))
                    return p;
        return nullptr;
    };
    // For each name it builds the name itself, upper-case and lower-case forms, and two near
    // misses (a suffix added, the first character dropped). The near misses must resolve just as
    // the walk resolves them.
    const auto variants = [](const AnsiString& name) {
        AnsiString upper = name, lower = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return std::vector<AnsiString>{name, upper, lower, name + "X", name.substr(1)};
    };
    for (const TClassInfo* cls : RegisteredClasses()) {
        SCOPED_TRACE(cls->ClassName());
        // Empty and unknown names must give nullptr from both lookups.
        std::vector<AnsiString> names = {"", "Missing"};
        for (const TClassInfo* c = cls; c; c = c->ClassParent())
            for (const TPropInfo* p : c->OwnProperties())
                for (const AnsiString& v : variants(p->Name))
                    names.push_back(v);
        for (const AnsiString& name : names)
            EXPECT_EQ(cls->FindProperty(name), walk(*cls, name)) << name;
    }
}

// ---- Property values by text ------------------------------------------------------------------

class PropertyText : public ::testing::Test {
protected:
    TProbeHolder owner;
    // owner is declared first, so it is already constructed when Create runs. Name references set
    // on probe resolve through owner.
    TProbe* probe = Create<TProbe>(&owner);
};

TEST_F(PropertyText, EachKindRoundTripsThroughText) {
    struct Case {
        const char* prop;
        const char* text;
        const char* expected; // GetPropString afterwards
    };
    // Each case writes and then reads back the normalised form. "$10" is hexadecimal and reads
    // back as "16", surrounding spaces are dropped, and "2" for Align picks the third name,
    // alBottom.
    const Case cases[] = {
        {"Width", "42", "42"},
        {"Width", " -7 ", "-7"},
        {"Width", "$10", "16"},
        {"Color", "clRed", "clRed"},
        {"Color", "CLBTNFACE", "clBtnFace"},
        {"Color", "$00FF0000", "clBlue"},
        {"Color", "1193046", "1193046"},
        {"Color", "$80000005", "clWindow"},
        {"Big", "9000000000", "9000000000"},
        {"Align", "alClient", "alClient"},
        {"Align", "ALTOP", "alTop"},
        {"Align", "2", "alBottom"},
        {"Mode", "pmInsert", "pmInsert"},
        {"Options", "[poA, poC]", "[poA,poC]"},
        {"Options", "poB", "[poB]"},
        {"Options", "[]", "[]"},
        {"Visible", "false", "False"},
        {"Visible", "TRUE", "True"},
        {"Visible", "0", "False"},
        {"Ratio", "1.5", "1.5"},
        {"Ratio", "-2E-7", "-2E-7"},
        {"Caption", "\xD6\xD0 text", "\xD6\xD0 text"},
        {"Caption", "", ""},
        {"Name", "probe1", "probe1"},
        {"Tag", "-3", "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " = " + c.text);
        // All cases share one probe, so each write replaces the value left by the previous case
        // for that property.
        SetPropString(probe, c.prop, c.text);
        EXPECT_EQ(GetPropString(probe, c.prop), c.expected);
    }
}

TEST_F(PropertyText, TextReachesTheTypedField) {
    // Property names are matched ignoring case here as well.
    SetPropString(probe, "color", "clInfoBk");
    EXPECT_EQ(probe->FColor, clInfoBk);
    SetPropString(probe, "Mode", "pmEdit");
    EXPECT_EQ(probe->FMode, TProbeMode::Edit);
    SetPropString(probe, "Options", "[poB,poC]");
    EXPECT_EQ(probe->FOptions, (TProbeOptions{poB, poC}));
    SetPropString(probe, "Width", "12");
    EXPECT_EQ(probe->GetWidth(), 12);
    SetPropString(probe, "Ratio", "0.25");
    EXPECT_DOUBLE_EQ(probe->FRatio, 0.25);
}

TEST_F(PropertyText, BadTextIsRefusedAndLeavesTheValue) {
    struct Case {
        const char* prop;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Width", "twelve", "Invalid property value"},
        {"Width", "99999999999", "Invalid property value"},
        {"Color", "clNotAColour", "Invalid property value"},
        {"Align", "alNowhere", "Invalid property value"},
        {"Align", "4", "Invalid property value"},
        {"Align", "-1", "Invalid property value"},
        {"Options", "[poA,poZ]", "Invalid property value"},
        {"Visible", "yes", "Invalid property value"},
        {"Ratio", "1,5", "Invalid property value"},
        {"Nope", "1", "Unknown property: 'Nope'"},
        {"Font", "x", "Property is read-only"},
        {"Link", "noSuchComponent", "Invalid property value"},
    };
    // A known starting value. After every refused write it must still be 5, so a failed write
    // changes nothing. Likewise Options must stay empty after "[poA,poZ]": poA is not applied
    // before poZ is rejected.
    probe->FWidth = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " = " + c.text);
        ExpectThrowMessage<EPropertyError>([&] { SetPropString(probe, c.prop, c.text); },
                                           c.message);
    }
    EXPECT_EQ(probe->FWidth, 5);
    EXPECT_EQ(probe->FAlign, alNone);
    EXPECT_TRUE(probe->FOptions.Empty());
}

TEST_F(PropertyText, OrdinalAccessCoversEveryOrdinalKind) {
    SetOrdProp(probe, "Align", alBottom);
    EXPECT_EQ(GetOrdProp(probe, "Align"), alBottom);
    SetPropOrdinal(probe, "Options", TProbeOptions{poA, poC}.Bits());
    // poA is bit 0 (1) and poC is bit 2 (4), so the ordinal is 1 + 4 = 5.
    EXPECT_EQ(GetPropOrdinal(probe, "Options"), 5);
    SetOrdProp(probe, "Visible", 0);
    EXPECT_FALSE(probe->FVisible);
    // Color is an integer kind, so it counts as ordinal; so do the enum, set, boolean and int64
    // properties above.
    SetOrdProp(probe, "Color", clRed);
    EXPECT_EQ(GetOrdProp(probe, "Color"), clRed);
    SetOrdProp(probe, "Big", Int64{1} << 40);
    EXPECT_EQ(probe->FBig, Int64{1} << 40);

    // Strings and floats are not ordinal kinds, so these raise, as does an unknown property name.
    EXPECT_THROW(GetOrdProp(probe, "Caption"), EPropertyError);
    EXPECT_THROW(SetOrdProp(probe, "Ratio", 1), EPropertyError);
    EXPECT_THROW(GetOrdProp(probe, "Missing"), EPropertyError);
}

TEST_F(PropertyText, TypedAccessorsCheckTheKind) {
    SetStrProp(probe, "Caption", "abc");
    EXPECT_EQ(GetStrProp(probe, "caption"), "abc");
    SetFloatProp(probe, "Ratio", 2.5);
    EXPECT_EQ(GetFloatProp(probe, "Ratio"), 2.5);
    EXPECT_EQ(GetObjectProp(probe, "Font"), probe->GetFont());
    EXPECT_THROW(GetStrProp(probe, "Width"), EPropertyError);
    EXPECT_THROW(SetFloatProp(probe, "Caption", 1), EPropertyError);
    EXPECT_THROW(GetObjectProp(probe, "Caption"), EPropertyError);
    // Font has no setter, so object writes are refused even for nullptr.
    EXPECT_THROW(SetObjectProp(probe, "Font", nullptr), EPropertyError);
    EXPECT_THROW(GetMethodProp(probe, "Width"), EPropertyError);
}

TEST_F(PropertyText, EnumAndSetHelpers) {
    // The element name is matched ignoring case and reads back in its registered spelling.
    SetEnumProp(probe, "Align", "alclient");
    EXPECT_EQ(GetEnumProp(probe, "Align"), "alClient");
    try {
        SetEnumProp(probe, "Align", "alSideways");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Invalid property element: alSideways");
    }
    SetSetProp(probe, "Options", "[poC,poA]");
    // Brackets are left off by default; passing true adds them. Either way the elements come back
    // in bit order.
    EXPECT_EQ(GetSetProp(probe, "Options"), "poA,poC");
    EXPECT_EQ(GetSetProp(probe, "Options", true), "[poA,poC]");
    try {
        // Brackets are optional and spaces are allowed, and the message names the element that
        // failed.
        SetSetProp(probe, "Options", "poA, poQ");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Invalid property element: poQ");
    }
    const TPropInfo* align = GetPropInfo(probe, "Align");
    EXPECT_EQ(GetEnumName(*align, 3), "alClient");
    // These helpers do not raise: an out-of-range ordinal gives "" and an unknown name gives -1.
    EXPECT_EQ(GetEnumName(*align, 4), "");
    EXPECT_EQ(GetEnumValue(*align, "ALBOTTOM"), 2);
    EXPECT_EQ(GetEnumValue(*align, "alNowhere"), -1);
}

TEST_F(PropertyText, ObjectReferencesByComponentName) {
    // An unassigned reference reads back as empty text.
    EXPECT_EQ(GetPropString(probe, "Link"), "");
    owner.SetName("frmOwner");
    // A reference resolves through the owner: the owner itself or one of its components.
    SetPropString(probe, "Link", "frmOwner");
    EXPECT_EQ(probe->FLink, &owner);
    EXPECT_EQ(GetPropString(probe, "Link"), "frmOwner");
    // Empty text clears the reference back to nullptr.
    SetPropString(probe, "Link", "");
    EXPECT_EQ(probe->FLink, nullptr);

    // A component of the wrong class is refused.
    auto* plain = Create<TComponent>(&owner);
    plain->SetName("plain");
    // The name resolves, but to the wrong class, so the write is refused whether it comes as text
    // or as an object.
    EXPECT_THROW(SetPropString(probe, "Link", "plain"), EPropertyError);
    EXPECT_THROW(SetObjectProp(probe, "Link", plain), EPropertyError);
    SetObjectProp(probe, "Link", &owner);
    EXPECT_EQ(GetObjectProp(probe, "Link"), &owner);
}

TEST_F(PropertyText, DottedPathsWalkClassProperties) {
    // Each segment before the last must be an object property. The last one is written as text, so
    // set and enum syntax still work at the end of a path.
    SetPropPath(probe, "Font.Name", "Arial");
    SetPropPath(probe, "font.charset", "GB2312_CHARSET");
    SetPropPath(probe, "Font.Style", "[fsBold,fsUnderline]");
    SetPropPath(probe, "Font.Color", "clRed");
    EXPECT_EQ(probe->GetFont()->Name(), "Arial");
    EXPECT_EQ(probe->GetFont()->Charset(), GB2312_CHARSET);
    EXPECT_EQ(probe->GetFont()->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(GetPropPath(probe, "Font.Color"), "clRed");
    EXPECT_EQ(GetPropPath(probe, "Font.Charset"), "GB2312_CHARSET");
    // A path without dots is a plain property.
    SetPropPath(probe, "Width", "9");
    EXPECT_EQ(GetPropPath(probe, "Width"), "9");

    try {
        SetPropPath(probe, "Font.Weight", "1");
        FAIL();
    } catch (const EPropertyError& e) {
        // The message quotes the whole path, not only the segment that failed.
        EXPECT_EQ(e.Message(), "Unknown property: 'Font.Weight'");
    }
    // Caption is a string, so a path cannot walk into it.
    EXPECT_THROW(SetPropPath(probe, "Caption.Length", "1"), EPropertyError);
    try {
        SetPropPath(probe, "Link.Tag", "1");
        FAIL();
    } catch (const EPropertyError& e) {
        // A null object in the middle of a path raises instead of being skipped.
        EXPECT_EQ(e.Message(), "Property Link is not assigned");
    }
    probe->SetLink(&owner);
    // Once Link is set, the same path writes into the linked owner.
    SetPropPath(probe, "Link.Tag", "77");
    EXPECT_EQ(owner.Tag(), 77);
}

// ---- Events -----------------------------------------------------------------------------------

TEST(Events, IdentityIsObjectAndMember) {
    TProbeHolder a, b;
    auto aClick = TNotifyEvent::bind<&TProbeHolder::HandleClick>(&a);
    EXPECT_TRUE(aClick == TNotifyEvent::bind<&TProbeHolder::HandleClick>(&a));
    EXPECT_FALSE(aClick == TNotifyEvent::bind<&TProbeHolder::OtherClick>(&a));
    // Same member on a different object gives an unequal event: identity is the pair of object and
    // member.
    EXPECT_FALSE(aClick == TNotifyEvent::bind<&TProbeHolder::HandleClick>(&b));
    EXPECT_TRUE(Assigned(aClick));

    // Saving the method and restoring it gives back the same handler.
    TMethod saved = aClick.Method();
    TNotifyEvent ev;
    EXPECT_FALSE(ev.Assigned());
    ev.SetMethod(saved);
    EXPECT_TRUE(ev == aClick);
    // b is only the sender argument. The handler runs on a, so a records b and b records nothing.
    ev(&b);
    ASSERT_EQ(a.clicks.size(), 1u);
    EXPECT_EQ(a.clicks[0], &b);
    EXPECT_TRUE(b.clicks.empty());

    ev.Clear();
    EXPECT_FALSE(Assigned(ev.Method()));
    ev(&b); // unassigned: nothing happens
    EXPECT_EQ(a.clicks.size(), 1u);
}

TEST(Events, ArgumentsAndResultsPassThrough) {
    struct Counter {
        int base = 10;
        int Add(int x, int& out) {
            out = base + x;
            return out * 2;
        }
    } counter;
    auto ev = TEvent<int(int, int&)>::bind<&Counter::Add>(&counter);
    int out = 0;
    // base 10 + 5 puts 15 in out, and the handler returns 15 * 2 = 30.
    EXPECT_EQ(ev(5, out), 30);
    EXPECT_EQ(out, 15);
    TEvent<int(int, int&)> empty;
    // Calling an unassigned event returns 0 here instead of raising.
    EXPECT_EQ(empty(5, out), 0);
}

TEST(Events, BindingByNameMatchesBindingInCode) {
    TProbeHolder holder;
    auto* probe = Create<TProbe>(&holder);
    // The handler name is looked up on the probe's owner, ignoring case. It reads back in its
    // published spelling.
    SetPropString(probe, "OnClick", "handleclick");
    EXPECT_TRUE(probe->FOnClick == TNotifyEvent::bind<&TProbeHolder::HandleClick>(&holder));
    EXPECT_EQ(GetPropString(probe, "OnClick"), "HandleClick");
    probe->FOnClick(probe);
    ASSERT_EQ(holder.clicks.size(), 1u);
    EXPECT_EQ(holder.clicks[0], probe);

    // GetMethodProp returns the same TMethod held by the field.
    EXPECT_EQ(GetMethodProp(probe, "OnClick"), probe->FOnClick.Method());
    // An empty TMethod clears the event, which then reads back as empty text.
    SetMethodProp(probe, "OnClick", TMethod{});
    EXPECT_FALSE(probe->FOnClick.Assigned());
    EXPECT_EQ(GetPropString(probe, "OnClick"), "");

    const TClassInfo& cls = holder.ClassType();
    // For published methods, MethodAddress and MethodName reverse each other; a null address maps
    // to an empty name.
    void* code = MethodAddress(cls, "OtherClick");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(MethodName(cls, code), "OtherClick");
    EXPECT_EQ(MethodAddress(cls, "NoSuchHandler"), nullptr);
    EXPECT_EQ(MethodName(cls, nullptr), "");
}

TEST(Events, WrongSignatureOrUnknownHandlerIsRefused) {
    TProbeHolder holder;
    auto* probe = Create<TProbe>(&holder);
    struct Case {
        const char* event;
        const char* handler;
        const char* message;
    };
    // A wrong signature and a missing name give different messages, so both cases are checked.
    const Case cases[] = {
        {"OnClick", "HandleKey", "Method HandleKey does not match the event OnClick"},
        {"OnKey", "HandleClick", "Method HandleClick does not match the event OnKey"},
        {"OnClick", "Button9Click", "Method Button9Click not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        ExpectThrowMessage<EPropertyError>([&] { SetPropString(probe, c.event, c.handler); },
                                           c.message);
    }
    // The refused bindings must leave both events unassigned.
    EXPECT_FALSE(probe->FOnClick.Assigned());
    EXPECT_FALSE(probe->FOnKey.Assigned());

    SetPropString(probe, "OnKey", "HandleKey");
    int key = 13;
    probe->FOnKey(probe, key);
    EXPECT_EQ(key, 0);
}

TEST(Events, HandlersOfAncestorsAreFoundAndBoundToTheDescendant) {
    TProbeHolderChild holder;
    auto* probe = Create<TProbe>(&holder);
    const TPropInfo& onClick = *GetPropInfo(probe, "OnClick");
    // The name lookup covers the holder's ancestors, and the handler found there is bound to the
    // descendant object.
    probe->FOnClick.SetMethod(BindMethod(&holder, onClick, "HandleClick"));
    probe->FOnClick(probe);
    EXPECT_EQ(holder.clicks.size(), 1u);
    probe->FOnClick.SetMethod(BindMethod(&holder, onClick, "ChildClick"));
    probe->FOnClick(probe);
    EXPECT_EQ(holder.childClicks, 1);
    EXPECT_EQ(MethodName(holder.ClassType(), MethodAddress(holder.ClassType(), "OtherClick")),
              "OtherClick");
    // A handler that is not found raises EPropertyError.
    EXPECT_THROW(BindMethod(&holder, onClick, "Missing"), EPropertyError);
}

TEST(Events, BindingByNameAdjustsForBasesBeforeTObject) {
    TProbeMixed holder;
    holder.mixinData = 42;
    // The probe's owner is the mixed class, so the handler is looked up by name from TProbeMixed.
    auto* probe = Create<TProbe>(&holder);
    SetPropString(probe, "OnClick", "HandleClick");
    // Binding by name must equal binding in code, which already uses the adjusted object pointer.
    EXPECT_TRUE(probe->FOnClick == TNotifyEvent::bind<&TProbeMixed::HandleClick>(&holder));
    probe->FOnClick(probe);
    // A result of 42 shows the handler ran on the real holder object.
    EXPECT_EQ(holder.seen, 42);
    EXPECT_EQ(GetPropString(probe, "OnClick"), "HandleClick");
}

TEST(Sets, BitOperations) {
    TProbeOptions s{poA};
    // << adds an element. {poA, poC} has bits 1 + 4 = 5.
    s << poC;
    EXPECT_TRUE(s.Contains(poC));
    EXPECT_FALSE(s.Contains(poB));
    EXPECT_EQ(s.Bits(), 5u);
    // + is union, - is difference and * is intersection, each giving a new set.
    EXPECT_EQ(s + TProbeOptions{poB}, (TProbeOptions{poA, poB, poC}));
    EXPECT_EQ(s - TProbeOptions{poA}, TProbeOptions{poC});
    EXPECT_EQ(s * (TProbeOptions{poC, poB}), TProbeOptions{poC});
    // Exclude returns the set, so calls can be chained; removing both elements leaves it empty.
    s.Exclude(poA).Exclude(poC);
    EXPECT_TRUE(s.Empty());
}

} // namespace
} // namespace rt
