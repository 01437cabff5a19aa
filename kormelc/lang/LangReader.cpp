// The package readers: property paths walked over published properties, collections, list
// views and tree views.

#include "lang/LangReader.h"

#include "lib/AlertLog.h"
#include "rt/Collection.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ListView.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

namespace {

using rt::AnsiString;

// Where a path walk stands: a persistent object, a list-view item or a tree node.
struct TPathTarget {
    rt::TObject* Object = nullptr;
    rt::TListItem* ListItem = nullptr;
    rt::TTreeNode* TreeNode = nullptr;

    bool Empty() const { return !Object && !ListItem && !TreeNode; }
};

// The highest line index a package may address: a corrupt index must not make the reader append
// millions of empty lines.
constexpr int MaxLineIndex = 65535;

// A path part split at its first "_": the property name and the index (-1 when there is no
// suffix or it is not a number).
struct TPathPart {
    AnsiString Name;
    int Index = -1;
};

TPathPart SplitPart(std::string_view part) {
    const std::size_t underscore = part.find('_');
    if (underscore == std::string_view::npos)
        return {AnsiString(part), -1};
    const int index = rt::StrToIntDef(part.substr(underscore + 1), -1);
    return {AnsiString(part.substr(0, underscore)), index < 0 ? -1 : index};
}

// The object held by a class-type published property, nullptr otherwise.
rt::TObject* ObjectProperty(rt::TObject* obj, std::string_view name) {
    const rt::TPropInfo* prop = rt::GetPropInfo(obj, name);
    if (prop == nullptr || prop->Kind != rt::TTypeKind::Class)
        return nullptr;
    return rt::GetObjectProp(obj, name);
}

// Moves from target over a middle part carrying an index ("Items_4", "Columns_2"); an empty
// target when that leads nowhere.
TPathTarget StepIndexed(const TPathTarget& target, const TPathPart& part) {
    rt::TObject* obj = target.Object;
    if (obj == nullptr)
        return {};
    const bool items = rt::SameText(part.Name, "Items");
    if (auto* view = dynamic_cast<rt::TListView*>(obj)) {
        if (items && part.Index < view->Items()->Count())
            return {nullptr, view->Items()->Item(part.Index), nullptr};
        if (!items && part.Index < view->Columns()->Count())
            return {view->Columns()->Items(part.Index), nullptr, nullptr};
        return {};
    }
    if (auto* tree = dynamic_cast<rt::TTreeView*>(obj)) {
        if (items && part.Index < tree->Items()->Count())
            return {nullptr, nullptr, tree->Items()->Item(part.Index)};
        return {};
    }
    // An object holding the collection moves to it first ("Columns_2" on a grid).
    if (dynamic_cast<rt::TCollection*>(obj) == nullptr)
        obj = ObjectProperty(obj, part.Name);
    if (auto* collection = dynamic_cast<rt::TCollection*>(obj)) {
        if (part.Index < collection->Count())
            return {collection->Items(part.Index), nullptr, nullptr};
        return {};
    }
    return {obj, nullptr, nullptr};
}

// Sets a published property from text; integers accept their symbolic names, enumerations and
// sets are trimmed. Throws when the property refuses the value.
void SetPublished(rt::TObject* obj, std::string_view name, std::string_view value) {
    if (name.find('.') != std::string_view::npos) {
        rt::SetPropPath(obj, name, value);
        return;
    }
    const rt::TPropInfo* prop = rt::GetPropInfo(obj, name);
    if (prop == nullptr)
        return;
    rt::PropValueFromString(obj, *prop, value);
}

// Assigns value at the end of the walk.
void Assign(const TPathTarget& target, const TPathPart& last, const AnsiString& value) {
    if (target.ListItem != nullptr) {
        if (rt::SameText(last.Name, "Caption"))
            target.ListItem->SetCaption(value);
        return;
    }
    if (target.TreeNode != nullptr) {
        if (rt::SameText(last.Name, "Text"))
            target.TreeNode->SetText(value);
        return;
    }
    if (auto* lines = dynamic_cast<rt::TStrings*>(target.Object)) {
        if (last.Index < 0 || last.Index > MaxLineIndex)
            return;
        // One change for whatever shows the lines: a memo joins all of them at each change.
        lines->Updating([&] {
            while (lines->Count() <= last.Index)
                lines->Add("");
            lines->SetStrings(last.Index, value);
        });
        return;
    }
    SetPublished(target.Object, last.Name, value);
}

// Runs read and puts back the selection getIndex reported before, when it changed.
template <class Get, class Set> void KeepingItemIndex(Get getIndex, Set setIndex, auto read) {
    const int before = getIndex();
    read();
    if (getIndex() != before)
        setIndex(before);
}

} // namespace

TComponentRead::TComponentRead(rt::TComponent* component, const rt::TLangElement* node)
    : m_component(component), m_node(node) {}

void TComponentRead::ApplyAttribute(const rt::TLangAttribute& attribute) {
    if (m_component == nullptr)
        return;
    try {
        const std::string_view name = attribute.Name;
        TPathTarget target{m_component, nullptr, nullptr};
        bool leftComponent = false;
        AnsiString lastPart(name);
        if (name.find('.') != std::string_view::npos) {
            std::string_view rest = name;
            while (true) {
                const std::size_t dot = rest.find('.');
                const AnsiString part = rt::Trim(rest.substr(0, dot));
                rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
                if (rt::Trim(rest).empty()) {
                    lastPart = part;
                    break;
                }
                if (part.find('_') == AnsiString::npos) {
                    rt::TObject* next =
                        target.Object ? ObjectProperty(target.Object, part) : nullptr;
                    if (next == nullptr)
                        return;
                    target = {next, nullptr, nullptr};
                    leftComponent = true;
                    continue;
                }
                const TPathPart indexed = SplitPart(part);
                if (indexed.Index < 0 || (!rt::SameText(indexed.Name, "Items") &&
                                          !rt::SameText(indexed.Name, "Columns"))) {
                    lastPart = part;
                    break;
                }
                target = StepIndexed(target, indexed);
                if (target.Empty())
                    return;
                leftComponent = true;
            }
        }
        const TPathPart last = SplitPart(lastPart);
        if (!leftComponent && last.Index >= 0) {
            rt::TObject* held = ObjectProperty(m_component, last.Name);
            if (held == nullptr)
                return;
            target = {held, nullptr, nullptr};
        }
        Assign(target, last, attribute.Value);
    } catch (const std::exception& e) {
        // A value the property refuses skips this attribute only.
        WriteCaught("LangReader-182", "attribute " + attribute.Name + "=" + attribute.Value, e);
    }
}

void TComponentRead::ReadAttribute(int index) {
    if (m_node != nullptr)
        if (const rt::TLangAttribute* a = m_node->Attributes(index))
            ApplyAttribute(*a);
}

void TComponentRead::ReadAttribute(std::string_view name) {
    if (m_node != nullptr)
        if (const rt::TLangAttribute* a = m_node->FindAttribute(name))
            ApplyAttribute(*a);
}

void TComponentRead::ReadAll() {
    if (m_node == nullptr)
        return;
    for (int i = 0; i < m_node->AttributeCount(); ++i)
        ReadAttribute(i);
}

void TCustomComboBoxRead::ReadAll() {
    auto* combo = dynamic_cast<rt::TCustomComboBox*>(GetComponent());
    if (combo == nullptr) {
        TComponentRead::ReadAll();
        return;
    }
    KeepingItemIndex([combo] { return combo->ItemIndex(); },
                     [combo](int index) { combo->SetItemIndex(index); },
                     [this] { TComponentRead::ReadAll(); });
}

void TwwDBCustomComboBoxRead::ReadAll() {
    rt::TComponent* combo = GetComponent();
    const rt::TPropInfo* prop = combo ? rt::GetPropInfo(combo, "ItemIndex") : nullptr;
    if (prop == nullptr || prop->ReadOnly()) {
        TComponentRead::ReadAll();
        return;
    }
    KeepingItemIndex([combo] { return static_cast<int>(rt::GetOrdProp(combo, "ItemIndex")); },
                     [combo](int index) { rt::SetOrdProp(combo, "ItemIndex", index); },
                     [this] { TComponentRead::ReadAll(); });
}

std::unique_ptr<ILangRead> TReaderFactory::CreateReader(rt::TComponent* component,
                                                        const rt::TLangElement* node) {
    // The grid combo comes from a control package; it is recognised by its class name.
    if (const rt::TClassInfo* ww = rt::FindClass("TwwDBCustomComboBox"))
        if (component != nullptr && component->InheritsFrom(*ww))
            return std::make_unique<TwwDBCustomComboBoxRead>(component, node);
    if (dynamic_cast<rt::TCustomComboBox*>(component) != nullptr)
        return std::make_unique<TCustomComboBoxRead>(component, node);
    return std::make_unique<TComponentRead>(component, node);
}

TLangReader::TLangReader(const rt::TLangDocument* document, const rt::TStrings* excludeControls,
                         TLoadComponentEvent beforeLoadComponent,
                         TLoadComponentEvent afterLoadComponent)
    : BeforeLoadComponent(beforeLoadComponent), AfterLoadComponent(afterLoadComponent),
      m_document(document), m_excludeControls(std::make_unique<rt::TStringList>()) {
    SetExcludeControls(excludeControls);
}

TLangReader::~TLangReader() = default;

void TLangReader::SetExcludeControls(const rt::TStrings* names) {
    if (names != nullptr)
        m_excludeControls->Assign(names);
    else
        m_excludeControls->Clear();
}

bool TLangReader::IsExcluded(std::string_view name) const {
    const AnsiString wanted = rt::Trim(name);
    for (int i = 0; i < m_excludeControls->Count(); ++i)
        if (rt::SameText(rt::Trim(m_excludeControls->Strings(i)), wanted))
            return true;
    return false;
}

void TLangReader::readElement(rt::TComponent* component, const rt::TLangElement* node) {
    BeforeLoadComponent(component, node);
    TReaderFactory::CreateReader(component, node)->ReadAll();
    AfterLoadComponent(component, node);
}

void TLangReader::ReadComponent(rt::TComponent* component) {
    if (component == nullptr || m_document == nullptr)
        return;
    const bool isRoot = dynamic_cast<rt::TCustomForm*>(component) != nullptr ||
                        dynamic_cast<rt::TDataModule*>(component) != nullptr;
    if (isRoot)
        readElement(component, m_document->DocumentElement());
    if (!component->Name().empty() && !IsExcluded(component->Name()))
        if (const rt::TLangElement* node = m_document->SelectElement(component->Name()))
            readElement(component, node);
    // An event handler may free components; walk by index and re-check the count.
    for (int i = 0; i < component->ComponentCount(); ++i)
        ReadComponent(component->Components(i));
}

} // namespace kc
