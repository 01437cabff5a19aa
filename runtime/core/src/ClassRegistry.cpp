// The process-wide class registry and TClassInfo lookups.

#include <mutex>
#include <unordered_map>

#include "AsciiChars.h"
#include "IdentHash.h"
#include "rt/TypInfo.h"

namespace rt {

namespace {

// classes owns every registered TClassInfo and byName points into it; lock guards both, and the
// unique_ptrs keep each TClassInfo at a fixed address when the vector grows.
struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<TClassInfo>> classes;
    // Looked up by the name as written, in any case.
    std::unordered_map<AnsiString, const TClassInfo*, IdentHash, IdentEqual> byName;
};

// Function-local so classes can register from any library's static initialisers.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

// Compares byte by byte with only a-z folded, so "Form1" and "FORM1" match, bytes of 0x80 and
// above must be identical, and a length difference fails at once.
bool SameIdent(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

// Linear search in map order: the first entry whose name matches wins, and value is left untouched
// when none does.
bool IdentToInt(std::string_view ident, Int64& value, TIdentMap map) {
    for (const TIdentMapEntry& e : map)
        if (SameIdent(ident, e.Name)) {
            value = e.Value;
            return true;
        }
    return false;
}

// The reverse lookup, also first match: when two entries share a value, the earlier name is
// returned.
bool IntToIdent(Int64 value, AnsiString& ident, TIdentMap map) {
    for (const TIdentMapEntry& e : map)
        if (e.Value == value) {
            ident = e.Name;
            return true;
        }
    return false;
}

// Each name's property as the walk from the class up through its ancestors finds it first.
class TClassInfo::PropertyIndex {
public:
    // Walks from cls up to the root; try_emplace never overwrites, so a descendant's property
    // hides an ancestor's property of the same name under IdentEqual.
    explicit PropertyIndex(const TClassInfo& cls) {
        for (const TClassInfo* c = &cls; c; c = c->m_parent)
            for (const TPropInfo& p : c->m_props)
                m_byName.try_emplace(p.Name, &p);
    }

    const TPropInfo* find(std::string_view name) const {
        const auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : it->second;
    }

private:
    // Keys view the names held by the properties, which never move.
    std::unordered_map<std::string_view, const TPropInfo*, IdentHash, IdentEqual> m_byName;
};

TClassInfo::TClassInfo(AnsiString name, const TClassInfo* parent, const std::type_info& type)
    : m_name(std::move(name)), m_parent(parent), m_type(&type) {}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(const TClassInfo& cls) const {
    for (const TClassInfo* c = this; c; c = c->m_parent)
        if (c == &cls)
            return true;
    return false;
}

// The index is built on the first call only, and call_once makes concurrent first calls build it
// exactly once; later calls are a single hash lookup.
const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    std::call_once(m_propertyIndexOnce,
                   [this] { m_propertyIndex = std::make_unique<const PropertyIndex>(*this); });
    return m_propertyIndex->find(name);
}

// Recursive, so ancestors' properties come first; an own property named like an inherited one
// replaces it in place, keeping the ancestor's position. Example: parent {Name, Tag}, child {Tag,
// Color} gives Name, the child's Tag, Color.
std::vector<const TPropInfo*> TClassInfo::Properties() const {
    std::vector<const TPropInfo*> result;
    if (m_parent)
        result = m_parent->Properties();
    for (const TPropInfo& p : m_props) {
        bool replaced = false;
        for (const TPropInfo*& q : result)
            if (SameIdent(q->Name, p.Name)) {
                q = &p;
                replaced = true;
                break;
            }
        if (!replaced)
            result.push_back(&p);
    }
    return result;
}

// Only this class's own properties, in declaration order, with no ancestors and no hiding.
std::vector<const TPropInfo*> TClassInfo::OwnProperties() const {
    std::vector<const TPropInfo*> result;
    for (const TPropInfo& p : m_props)
        result.push_back(&p);
    return result;
}

// Searches the class before its ancestors, so a method redeclared lower down is found before the
// inherited one.
const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
    for (const TClassInfo* c = this; c; c = c->m_parent)
        for (const TMethodInfo& m : c->m_methods)
            if (SameIdent(m.Name, name))
                return &m;
    return nullptr;
}

// A null code returns nullptr at once, so entries whose Code is null can never be matched by it.
const TMethodInfo* TClassInfo::FindMethodByCode(const void* code) const {
    if (!code)
        return nullptr;
    for (const TClassInfo* c = this; c; c = c->m_parent)
        for (const TMethodInfo& m : c->m_methods)
            if (m.Code == code)
                return &m;
    return nullptr;
}

// A class registered without a component factory counts as abstract and raises instead of
// returning null.
TComponent* TClassInfo::CreateComponent(TComponent* owner) const {
    if (!m_createComponent)
        throw EInvalidOperation("Cannot create an instance of abstract class " + m_name);
    return m_createComponent(owner);
}

TCollectionItem* TClassInfo::CreateItem(TCollection* collection) const {
    if (!m_createItem)
        throw EInvalidOperation("Cannot create an instance of abstract class " + m_name);
    return m_createItem(collection);
}

// Takes the registry lock; the returned pointer stays usable after it is released because this
// file only ever adds classes.
const TClassInfo* FindClass(std::string_view name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const TClassInfo& GetClass(std::string_view name) {
    if (const TClassInfo* cls = FindClass(name))
        return *cls;
    throw EClassNotFound("Class " + AnsiString(name) + " not found");
}

// A snapshot in registration order, including classes whose name was already taken and that
// FindClass therefore never returns.
std::vector<const TClassInfo*> RegisteredClasses() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::vector<const TClassInfo*> result;
    for (const auto& c : r.classes)
        result.push_back(c.get());
    return result;
}

namespace detail {

// Ownership moves into classes before the name is indexed; emplace leaves an existing name alone,
// so a duplicate is still listed by RegisteredClasses but unreachable by name.
const TClassInfo& AddClass(std::unique_ptr<TClassInfo> info) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const TClassInfo* cls = info.get();
    r.classes.push_back(std::move(info));
    r.byName.emplace(cls->ClassName(), cls); // a taken name keeps its first class
    return *cls;
}

} // namespace detail

} // namespace rt
