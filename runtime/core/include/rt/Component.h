#pragma once
// TComponent: named objects owned by another component. The owner frees what it owns (the last
// created first), names are unique among an owner's components (case-insensitive), and
// components that asked for it are told when another is freed.
//
// Deviations from the platform:
// - The owner's cleanup runs in ~TComponent, after the derived destructors: a descendant that
//   wants Notification calls for its owned components while it is still whole calls
//   DestroyComponents() in its own destructor. Likewise, Notification(c, opRemove) for a
//   component c that is being deleted arrives after c's derived destructors ran: use c only
//   for its identity then.
// - InsertComponent takes a component away from its previous owner first, and refuses a
//   component whose name the new owner already has.
// - The state enumerations are plain enums so code reads `csLoading`, `opRemove` as usual.

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Persistent.h"
#include "rt/TypInfo.h"

namespace rt {

// The states a component can be in (members of TComponentState).
enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

// What happened to the component passed to Notification.
enum TOperation { opInsert, opRemove };

// True when name is a valid identifier: a letter or '_' followed by letters, digits or '_'.
bool IsValidIdent(std::string_view name);

// The base of everything a form or data module is built from.
class TComponent : public TPersistent {
    RT_CLASS(TComponent, TPersistent)
public:
    // Creates the component and, when owner is given, hands it to owner.
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The name by which layouts, FindComponent and references know the component.
    const AnsiString& Name() const { return m_name; }
    // Renames; EComponentError for an invalid identifier or a name the owner already has.
    virtual void SetName(std::string_view newName);
    // A free integer for the application's use.
    Integer Tag() const { return m_tag; }
    void SetTag(Integer tag) { m_tag = tag; }

    // The component that frees this one and whose names it shares (nullptr: none).
    TComponent* Owner() const { return m_owner; }
    // Number of owned components.
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    // The owned component at index; EListError "List index out of bounds (<i>)" otherwise.
    TComponent* Components(int index) const;
    // This component's position among its owner's components (-1 without owner).
    int ComponentIndex() const;
    // Moves this component to index among its owner's components (clamped).
    void SetComponentIndex(int index);
    // The owned component with that name (case-insensitive), or nullptr.
    TComponent* FindComponent(std::string_view name) const;

    // Takes ownership of component (validating its name) and notifies opInsert.
    void InsertComponent(TComponent* component);
    // Gives up ownership of component, notifying opRemove; the caller then owns it.
    void RemoveComponent(TComponent* component);
    // Frees all owned components, the last created first.
    void DestroyComponents();

    // Asks for a Notification(component, opRemove) when component is freed (and vice versa).
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // What the component is going through (loading, destroying...).
    TComponentState ComponentState() const { return m_state; }
    // Marks this component and its owned components as being destroyed.
    void Destroying();
    // Marks the component as being loaded from a layout (cleared again by Loaded).
    void Loading() { m_state.Include(csLoading); }
    // Marks the component as being read from a layout.
    void SetReading(bool reading);
    // Marks the component (and optionally its owned ones) as being designed.
    void SetDesigning(bool designing, bool setChildren = true);
    // Marks the component (and its owned ones) as coming from an ancestor layout.
    void SetAncestor(bool ancestor);
    // Brackets a change of many properties at once.
    void Updating() { m_state.Include(csUpdating); }
    void Updated() { m_state.Exclude(csUpdating); }

    // Called once the component's layout has been read and references resolved.
    virtual void Loaded() { m_state.Exclude(csLoading); }
    // The visual container relation, distinct from ownership; the UI layer overrides these.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* parent) { (void)parent; }

    // Told about components inserted into or removed from this one, or freed while this one
    // asked for free notification. The default forwards to all owned components.
    virtual void Notification(TComponent* component, TOperation operation);

protected:
    TPersistent* GetOwner() const override { return m_owner; }
    // Raises EComponentError when component may not be renamed from curName to newName.
    virtual void ValidateRename(TComponent* component, std::string_view curName,
                                std::string_view newName);

private:
    void insert(TComponent* component);
    void remove(TComponent* component);
    void removeNotification(TComponent* component);
    // Keeps the name index, if any, in step with component's new name.
    void renamed(TComponent* component, std::string_view oldName);

    // Owned components by name; made once a large owner is searched (see FindComponent).
    class NameIndex;

    AnsiString m_name;
    Integer m_tag = 0;
    TComponent* m_owner = nullptr;
    TComponentState m_state;
    // Owned, in creation order; each frees itself through its destructor.
    std::vector<TComponent*> m_components;
    // Observers in both directions; not owned.
    std::vector<TComponent*> m_freeNotifies;
    mutable std::unique_ptr<NameIndex> m_names;
};

// Creates a component of class T owned by owner (the caller owns it when owner is nullptr).
template <class T, class... A> T* Create(TComponent* owner, A&&... args) {
    return std::make_unique<T>(owner, std::forward<A>(args)...).release();
}

} // namespace rt
