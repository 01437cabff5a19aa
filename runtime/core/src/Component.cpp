// TComponent: ownership, names and free notification.

#include "rt/Component.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "IdentHash.h"
#include "ListIndexError.h"

namespace rt {

RT_REGISTER_CLASS(TComponent, [](ClassBuilder<TComponent>& b) {
    b.string("Name", &TComponent::Name, [](TComponent& c, const AnsiString& v) { c.SetName(v); });
    b.integer("Tag", &TComponent::Tag, &TComponent::SetTag).SetDefault(0);
})

namespace {

bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isAlphaNum(char c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
}

// Owners with fewer components are searched by walking the list.
constexpr std::size_t kIndexedFrom = 16;

} // namespace

// The first owned component of each name, in list order, as the walk would find it. Names are
// unique among an owner's components, but a descendant's ValidateRename may allow a second one:
// once that happened, changes look the list up again instead of trusting the index alone.
class TComponent::NameIndex {
public:
    explicit NameIndex(const std::vector<TComponent*>& components) {
        for (TComponent* c : components)
            added(c);
    }

    TComponent* find(std::string_view name) const {
        const auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : it->second;
    }

    // component was appended to the list.
    void added(TComponent* component) {
        if (!component->m_name.empty() &&
            !m_byName.try_emplace(component->m_name, component).second)
            m_duplicates = true;
    }

    // component no longer goes by name (it left the list or was renamed).
    void left(TComponent* component, std::string_view name,
              const std::vector<TComponent*>& components) {
        if (name.empty())
            return;
        const auto it = m_byName.find(name);
        if (it == m_byName.end() || it->second != component)
            return;
        m_byName.erase(it);
        if (m_duplicates)
            refresh(name, components, component);
    }

    // component, still in the list, now goes by its new name.
    void joined(TComponent* component, const std::vector<TComponent*>& components) {
        if (component->m_name.empty())
            return;
        if (m_byName.try_emplace(component->m_name, component).second)
            return;
        m_duplicates = true;
        refresh(component->m_name, components, nullptr);
    }

    // component moved within the list: with one name twice, the first of them may change.
    void moved(TComponent* component, const std::vector<TComponent*>& components) {
        if (m_duplicates && !component->m_name.empty())
            refresh(component->m_name, components, nullptr);
    }

private:
    // Points name at its first component in the list other than skip.
    void refresh(std::string_view name, const std::vector<TComponent*>& components,
                 const TComponent* skip) {
        m_byName.erase(std::string(name));
        for (TComponent* c : components)
            if (c != skip && SameIdent(c->m_name, name)) {
                m_byName.emplace(c->m_name, c);
                return;
            }
    }

    std::unordered_map<std::string, TComponent*, IdentHash, IdentEqual> m_byName;
    bool m_duplicates = false;
};

bool IsValidIdent(std::string_view name) {
    if (name.empty() || !isAlpha(name[0]))
        return false;
    return std::all_of(name.begin() + 1, name.end(), isAlphaNum);
}

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    while (!m_freeNotifies.empty()) {
        TComponent* observer = m_freeNotifies.back();
        observer->Notification(this, opRemove);
        // The default Notification already forgets us; make sure an override did too.
        RemoveFreeNotification(observer);
    }
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void TComponent::SetName(std::string_view newName) {
    if (m_name == newName)
        return;
    if (!newName.empty() && !IsValidIdent(newName))
        throw EComponentError("'" + AnsiString(newName) + "' is not a valid component name");
    if (m_owner)
        m_owner->ValidateRename(this, m_name, newName);
    else
        ValidateRename(nullptr, m_name, newName);
    const AnsiString oldName = std::exchange(m_name, AnsiString(newName));
    if (m_owner)
        m_owner->renamed(this, oldName);
}

void TComponent::renamed(TComponent* component, std::string_view oldName) {
    if (!m_names)
        return;
    m_names->left(component, oldName, m_components);
    m_names->joined(component, m_components);
}

void TComponent::ValidateRename(TComponent* component, std::string_view curName,
                                std::string_view newName) {
    if (component && !SameIdent(curName, newName) && component->m_owner == this &&
        FindComponent(newName))
        throw EComponentError("A component named " + AnsiString(newName) + " already exists");
    if (m_state.Contains(csDesigning) && m_owner)
        m_owner->ValidateRename(component, curName, newName);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throwListIndexError(index);
    return m_components[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!m_owner)
        return -1;
    const auto& list = m_owner->m_components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
    if (!m_owner)
        return;
    auto& list = m_owner->m_components;
    int cur = ComponentIndex();
    if (cur < 0)
        return;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, this);
    if (m_owner->m_names)
        m_owner->m_names->moved(this, list);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty())
        return nullptr;
    if (!m_names && m_components.size() >= kIndexedFrom)
        m_names = std::make_unique<NameIndex>(m_components);
    if (m_names)
        return m_names->find(name);
    for (TComponent* c : m_components)
        if (SameIdent(c->m_name, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->m_owner == this)
        return;
    // Unlike a rename, an insertion checks the name even though the component is not ours yet.
    if (FindComponent(component->m_name))
        throw EComponentError("A component named " + component->m_name + " already exists");
    ValidateRename(component, {}, component->m_name);
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    insert(component);
    if (m_state.Contains(csDesigning))
        component->SetDesigning(true);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->m_owner != this)
        return;
    Notification(component, opRemove);
    remove(component);
}

void TComponent::insert(TComponent* component) {
    m_components.push_back(component);
    component->m_owner = this;
    if (m_names)
        m_names->added(component);
}

void TComponent::remove(TComponent* component) {
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end())
        m_components.erase(it);
    component->m_owner = nullptr;
    if (m_names)
        m_names->left(component, component->m_name, m_components);
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        TComponent* instance = m_components.back();
        // Components with observers outside tell the owner too; the rest leave quietly.
        if (instance->m_state.Contains(csFreeNotification))
            RemoveComponent(instance);
        else
            remove(instance);
        delete instance; // owned: this component was its owner
    }
}

void TComponent::Destroying() {
    if (m_state.Contains(csDestroying))
        return;
    m_state.Include(csDestroying);
    for (TComponent* c : m_components)
        c->Destroying();
}

void TComponent::SetReading(bool reading) {
    if (reading)
        m_state.Include(csReading);
    else
        m_state.Exclude(csReading);
}

void TComponent::SetDesigning(bool designing, bool setChildren) {
    if (designing)
        m_state.Include(csDesigning);
    else
        m_state.Exclude(csDesigning);
    if (setChildren)
        for (TComponent* c : m_components)
            c->SetDesigning(designing, true);
}

void TComponent::SetAncestor(bool ancestor) {
    if (ancestor)
        m_state.Include(csAncestor);
    else
        m_state.Exclude(csAncestor);
    for (TComponent* c : m_components)
        c->SetAncestor(ancestor);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    // Components of the same owner hear of each other through the owner already.
    if (!m_owner || component->m_owner != m_owner) {
        if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) ==
            m_freeNotifies.end()) {
            m_freeNotifies.push_back(component);
            component->FreeNotification(this);
        }
    }
    m_state.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component)
        return;
    removeNotification(component);
    component->removeNotification(this);
}

void TComponent::removeNotification(TComponent* component) {
    auto it = std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component);
    if (it != m_freeNotifies.end())
        m_freeNotifies.erase(it);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // With both lists empty there is no link to forget. Owners tell every component they own
    // of each insert and removal, so this is the common case and is kept cheap.
    if (operation == opRemove && component &&
        (!m_freeNotifies.empty() || !component->m_freeNotifies.empty()))
        RemoveFreeNotification(component);
    // Index loop: a handler may free or insert components while we walk.
    for (std::size_t i = 0; i < m_components.size(); ++i)
        m_components[i]->Notification(component, operation);
}

} // namespace rt
