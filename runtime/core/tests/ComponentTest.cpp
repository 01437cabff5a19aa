// TComponent: names, ownership, destruction order and notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rt/Component.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

using namespace test;

// Records what happens to components, shared by the components of one test.
struct Journal {
    // Labels of components in the order they were destroyed.
    std::vector<std::string> freed;
    // Entries of the form label, "+" or "-", then the component's name.
    std::vector<std::string> notes;
};

// A component that logs its destruction and the notifications it receives.
class TLogged : public TComponent {
    RT_CLASS(TLogged, TComponent)
public:
    // A null journal turns logging off.
    TLogged(TComponent* owner, Journal* journal = nullptr, std::string label = {})
        : TComponent(owner), m_journal(journal), m_label(std::move(label)) {}
    // The label is written before the base destructor runs, so a component shows up in the journal
    // ahead of the components it owns.
    ~TLogged() override {
        if (m_journal)
            m_journal->freed.push_back(m_label);
    }

    // Notices about itself are skipped. A removal of the watched component clears the pointer so
    // it never dangles, and the base Notification still runs afterwards.
    void Notification(TComponent* component, TOperation operation) override {
        if (m_journal && component != this)
            m_journal->notes.push_back(m_label + (operation == opInsert ? " +" : " -") +
                                       component->Name());
        if (operation == opRemove && component == watched)
            watched = nullptr;
        TComponent::Notification(component, operation);
    }

    TComponent* watched = nullptr;

private:
    Journal* m_journal;
    std::string m_label;
};

RT_REGISTER_CLASS(TLogged)

TEST(ComponentNames, ValidIdentifiersOnly) {
    struct Case {
        const char* name;
        bool valid;
    };
    // The invalid names cover a leading digit, a space, a dot, a dash, non-ASCII bytes and a
    // trailing tab.
    const Case cases[] = {
        {"btnOk", true}, {"_x1", true},       {"A", true},    {"Edit_2", true},    {"1abc", false},
        {"a b", false},  {"dm.Table", false}, {"a-b", false}, {"\xD6\xD0", false}, {"ok\t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidIdent(c.name), c.valid);
        TComponent comp;
        if (c.valid) {
            comp.SetName(c.name);
            EXPECT_EQ(comp.Name(), c.name);
        } else {
            // A rejected name leaves the old empty name in place.
            ExpectThrowMessage<EComponentError>([&] { comp.SetName(c.name); },
                                                "'" + std::string(c.name) +
                                                    "' is not a valid component name");
            EXPECT_EQ(comp.Name(), "");
        }
    }
}

TEST(ComponentNames, UniqueAmongTheOwnersComponentsIgnoringCase) {
    TComponent owner;
    auto* a = Create<TComponent>(&owner);
    auto* b = Create<TComponent>(&owner);
    a->SetName("Button1");
    try {
        // Names are compared without regard to case among the owner's components; the message
        // quotes the name as it was given.
        b->SetName("BUTTON1");
        FAIL() << "expected EComponentError";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named BUTTON1 already exists");
    }
    EXPECT_EQ(b->Name(), "");
    // Changing only the case of one's own name is fine; so is an empty name for several.
    a->SetName("BUTTON1");
    EXPECT_EQ(a->Name(), "BUTTON1");
    a->SetName("");
    b->SetName("");
    b->SetName("button1");

    // Components without owner, or of other owners, may share names.
    TComponent free1, free2, otherOwner;
    free1.SetName("Same");
    free2.SetName("Same");
    Create<TComponent>(&otherOwner)->SetName("button1");
}

TEST(ComponentNames, FindComponentIgnoresCaseAndEmptyNames) {
    TComponent owner;
    auto* edit = Create<TComponent>(&owner);
    edit->SetName("edtCode");
    Create<TComponent>(&owner); // unnamed
    EXPECT_EQ(owner.FindComponent("EDTCODE"), edit);
    EXPECT_EQ(owner.FindComponent("edtcode"), edit);
    // The empty name is never found, even though an unnamed component exists.
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.FindComponent("edtName"), nullptr);
}

// An owner that lets its components share a name, as a descendant may.
class TPermissiveOwner : public TComponent {
    RT_CLASS(TPermissiveOwner, TComponent)
public:
    using TComponent::TComponent;

protected:
    // Accepting every rename lets components of this owner share a name, which the index test
    // needs.
    void ValidateRename(TComponent*, std::string_view, std::string_view) override {}
};

RT_REGISTER_CLASS(TPermissiveOwner)

// What FindComponent answers by walking the list: the first component of that name.
TComponent* walkFind(const TComponent& owner, std::string_view name) {
    if (name.empty())
        return nullptr;
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (SameIdent(owner.Components(i)->Name(), name))
            return owner.Components(i);
    return nullptr;
}

// Large owners are searched through an index of names; after every change it must answer as
// the walk does, with a name given twice too.
TEST(ComponentNames, LargeOwnerFindsAsTheWalkDoes) {
    struct Case {
        const char* what;
        std::function<void(TComponent& owner, std::vector<TComponent*>& c, TComponent& other,
                           const std::function<void()>& check)>
            steps;
    };
    // Each case changes the names or the list and may call check partway; the loop checks again
    // before and after every case.
    const Case cases[] = {
        {"renamed",
         [](auto&, auto& c, auto&, auto& check) {
             c[3]->SetName("Renamed");
             check();
             c[3]->SetName("c3");
         }},
        {"case of the name changed", [](auto&, auto& c, auto&, auto&) { c[4]->SetName("C4"); }},
        {"name cleared", [](auto&, auto& c, auto&, auto&) { c[11]->SetName(""); }},
        {"freed", [](auto&, auto& c, auto&, auto&) { delete c[5]; }},
        {"moved to another owner and back",
         [](auto& owner, auto& c, auto& other, auto& check) {
             owner.RemoveComponent(c[6]);
             other.InsertComponent(c[6]);
             check();
             owner.InsertComponent(c[6]);
         }},
        {"second of a name, first freed",
         [](auto&, auto& c, auto&, auto& check) {
             c[7]->SetName("c2");
             check();
             delete c[2];
         }},
        {"second of a name moved to the front",
         [](auto&, auto& c, auto&, auto& check) {
             // c9 becomes a second C1; moved to the front it becomes the first match, and moved to
             // 19, the last of the twenty, it gives way to c1 again.
             c[9]->SetName("C1");
             check();
             c[9]->SetComponentIndex(0);
             check();
             c[9]->SetComponentIndex(19);
         }},
        {"first of a name renamed away",
         [](auto&, auto& c, auto&, auto&) {
             c[10]->SetName("c1");
             c[1]->SetName("x");
         }},
        {"second of a name removed",
         [](auto& owner, auto& c, auto&, auto&) {
             // A removed component has no owner, so the test frees it itself.
             c[12]->SetName("c0");
             owner.RemoveComponent(c[12]);
             delete c[12];
         }},
        {"components added after the first search",
         [](auto& owner, auto&, auto&, auto& check) {
             Create<TComponent>(&owner)->SetName("Later");
             check();
             Create<TComponent>(&owner)->SetName("later");
         }},
        {"all freed, new ones made",
         [](auto& owner, auto&, auto&, auto& check) {
             // After every component is freed, no probe may still find a stale entry.
             owner.DestroyComponents();
             check();
             Create<TComponent>(&owner)->SetName("c0");
         }},
    };
    // The probes mix case variants, the empty name and names that never exist.
    const std::vector<std::string> probes = {"c0", "C1", "c2", "c3",    "c4",      "C4",
                                             "c5", "c6", "c7", "c9",    "c11",     "c19",
                                             "x",  "X",  "",   "Later", "Renamed", "nothing"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPermissiveOwner owner;
        TComponent other;
        std::vector<TComponent*> owned;
        // Twenty components, named c0 to c19 in list order.
        for (int i = 0; i < 20; ++i) {
            owned.push_back(Create<TComponent>(&owner));
            owned.back()->SetName("c" + std::to_string(i));
        }
        const auto check = [&] {
            for (const std::string& name : probes)
                EXPECT_EQ(owner.FindComponent(name), walkFind(owner, name)) << name;
        };
        check();
        c.steps(owner, owned, other, check);
        check();
    }
}

TEST(ComponentNames, NameAndTagArePublished) {
    TComponent owner;
    auto* c = Create<TComponent>(&owner);
    SetPropString(c, "Name", "lblTitle");
    SetPropString(c, "Tag", "12");
    EXPECT_EQ(c->Name(), "lblTitle");
    EXPECT_EQ(c->Tag(), 12);
    auto* d = Create<TComponent>(&owner);
    // Setting the published Name goes through the same uniqueness and identifier checks as
    // SetName.
    EXPECT_THROW(SetPropString(d, "Name", "LBLTITLE"), EComponentError);
    EXPECT_THROW(SetPropString(d, "Name", "9lives"), EComponentError);
}

class Ownership : public ::testing::Test {
protected:
    Journal journal;
};

TEST_F(Ownership, OwnedComponentsKeepCreationOrder) {
    TComponent owner;
    auto* a = Create<TLogged>(&owner, &journal, "a");
    auto* b = Create<TLogged>(&owner, &journal, "b");
    auto* c = Create<TLogged>(&owner, &journal, "c");
    ASSERT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(2), c);
    EXPECT_EQ(b->Owner(), &owner);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // An owner that has no owner itself reports index -1.
    EXPECT_EQ(owner.ComponentIndex(), -1);

    // Moving c to the front shifts a and b up by one.
    c->SetComponentIndex(0);
    EXPECT_EQ(owner.Components(0), c);
    EXPECT_EQ(owner.Components(1), a);
    EXPECT_EQ(a->ComponentIndex(), 1);

    for (int bad : {-1, 3}) {
        ExpectThrowMessage<EListError>([&] { owner.Components(bad); },
                                       "List index out of bounds (" + std::to_string(bad) + ")");
    }
}

// Trace: the owner logs itself first, then frees its components from the last created to the
// first; b logs itself before freeing its own child, giving owner, c, b, b.child, a.
TEST_F(Ownership, OwnerFreesTheLastCreatedFirst) {
    {
        TLogged owner(nullptr, &journal, "owner");
        Create<TLogged>(&owner, &journal, "a");
        auto* b = Create<TLogged>(&owner, &journal, "b");
        Create<TLogged>(b, &journal, "b.child");
        Create<TLogged>(&owner, &journal, "c");
    }
    EXPECT_EQ(journal.freed, (std::vector<std::string>{"owner", "c", "b", "b.child", "a"}));
}

TEST_F(Ownership, DeletingAComponentLeavesItsOwnerAndTellsIt) {
    TLogged owner(nullptr, &journal, "owner");
    auto* a = Create<TLogged>(&owner, &journal, "a");
    auto* b = Create<TLogged>(&owner, &journal, "b");
    // Named so that the notices read "-b".
    b->SetName("b");
    a->watched = b;
    journal.notes.clear();
    // The owner's notice comes first, then a's.
    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.FindComponent("b"), nullptr);
    // The owner hears of it and passes it on to the others it owns.
    EXPECT_EQ(journal.notes, (std::vector<std::string>{"owner -b", "a -b"}));
    EXPECT_EQ(a->watched, nullptr);
}

TEST_F(Ownership, InsertAndRemoveMoveOwnership) {
    TLogged first(nullptr, &journal, "first");
    TLogged second(nullptr, &journal, "second");
    auto* c = Create<TLogged>(&first, &journal, "c");
    c->SetName("moved");
    journal.notes.clear();

    // The old owner hears of a removal and the new one of an insertion.
    second.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.FindComponent("moved"), c);
    EXPECT_EQ(journal.notes, (std::vector<std::string>{"first -moved", "second +moved"}));

    // A name the new owner already has keeps the component where it was.
    auto* clash = Create<TComponent>(&first);
    clash->SetName("MOVED");
    // The clashing name makes the insert fail and the component keeps its first owner.
    EXPECT_THROW(second.InsertComponent(clash), EComponentError);
    EXPECT_EQ(clash->Owner(), &first);

    second.RemoveComponent(c);
    EXPECT_EQ(c->Owner(), nullptr);
    EXPECT_EQ(second.ComponentCount(), 0);
    // After RemoveComponent nothing owns c, so the test frees it; c is the only component freed so
    // far.
    delete c; // ours now
    EXPECT_EQ(journal.freed, (std::vector<std::string>{"c"}));
}

TEST_F(Ownership, FreeNotificationAcrossOwners) {
    TComponent formA, formB;
    auto* grid = Create<TLogged>(&formA, &journal, "grid");
    auto* source = Create<TLogged>(&formB, &journal, "source");
    source->SetName("dsMain");
    grid->watched = source;
    // Links a component of another owner so it is told when source is freed; source is marked with
    // csFreeNotification.
    source->FreeNotification(grid);
    EXPECT_TRUE(source->ComponentState().Contains(csFreeNotification));
    journal.notes.clear();

    delete source;
    EXPECT_EQ(grid->watched, nullptr);
    // Exactly one notice reaches grid, not one per path.
    EXPECT_EQ(std::count(journal.notes.begin(), journal.notes.end(), "grid -dsMain"), 1);
}

TEST_F(Ownership, RemovedFreeNotificationIsNotSent) {
    TComponent formA, formB;
    auto* grid = Create<TLogged>(&formA, &journal, "grid");
    auto* source = Create<TLogged>(&formB, &journal, "source");
    source->FreeNotification(grid);
    // Removing the link means grid is not told.
    source->RemoveFreeNotification(grid);
    journal.notes.clear();
    delete source;
    EXPECT_TRUE(journal.notes.empty());
}

TEST_F(Ownership, ObserverFreedFirstIsForgotten) {
    // The link runs both ways: freeing the observer first must not leave a dangling entry.
    TComponent formA, formB;
    auto* grid = Create<TLogged>(&formA, &journal, "grid");
    auto* source = Create<TLogged>(&formB, &journal, "source");
    source->SetName("src");
    grid->SetName("grd");
    source->FreeNotification(grid);
    journal.notes.clear();
    // Freeing the observer tells source, which drops the link, so freeing source afterwards sends
    // nothing.
    delete grid;
    EXPECT_EQ(journal.notes, (std::vector<std::string>{"source -grd"}));
    journal.notes.clear();
    delete source;
    EXPECT_TRUE(journal.notes.empty());
}

TEST(ComponentState, LoadingDestroyingAndDesigning) {
    TComponent owner;
    auto* child = Create<TComponent>(&owner);
    // Loading and Loaded set and clear csLoading.
    child->Loading();
    EXPECT_TRUE(child->ComponentState().Contains(csLoading));
    child->Loaded();
    EXPECT_FALSE(child->ComponentState().Contains(csLoading));

    // Design mode reaches the components the owner already holds and those inserted later;
    // clearing it clears them as well.
    owner.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    // Components inserted into a designed owner are designed too.
    auto* late = Create<TComponent>(&owner);
    EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
    owner.SetDesigning(false);
    EXPECT_FALSE(late->ComponentState().Contains(csDesigning));

    // Destroying marks both the owner and the components it owns.
    owner.Destroying();
    EXPECT_TRUE(owner.ComponentState().Contains(csDestroying));
    EXPECT_TRUE(child->ComponentState().Contains(csDestroying));
}

} // namespace
} // namespace rt
