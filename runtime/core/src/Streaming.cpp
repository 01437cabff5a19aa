// Reading component trees from form layouts.

#include "rt/Streaming.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rt/Collection.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

using objtext::ObjectNode;
using objtext::Property;
using objtext::Value;
using objtext::ValueKind;

// The mutex serializes replacing the finder callback and copying it for a call.
struct GlobalFinder {
    std::mutex lock;
    TFindGlobalComponent finder;
};

GlobalFinder& globalFinder() {
    // Being a function-local static, the finder holder is constructed on first use, even when that
    // first use happens during static initialization.
    static GlobalFinder g;
    return g;
}

// Raised inside a property's reading; the reader adds the component and property to it.
struct PropertyFailure {
    AnsiString message;
};

// Throws only the reason. readProperty wraps it with the component and property names.
[[noreturn]] void fail(AnsiString message) {
    throw PropertyFailure{std::move(message)};
}
[[noreturn]] void invalidValue() {
    fail("Invalid property value");
}

// True when cls or one of its ancestors is called name.
bool classIsOrDerives(const TClassInfo& cls, std::string_view name) {
    for (const TClassInfo* c = &cls; c; c = c->ClassParent())
        if (SameIdent(c->ClassName(), name))
            return true;
    return false;
}

// Reads one layout tree into one root component. Children are created or reused, and component
// references are queued as fixups until the whole tree has been read. Loaded is called only at the
// end, on the children first and then on the root.
class Reader {
public:
    explicit Reader(TComponent* root) : m_root(root) {}

    void read(const ObjectNode& node) {
        // The layout's class must be the root's class or one of its ancestors, so a class derived
        // from the designed one still loads the layout.
        if (!classIsOrDerives(m_root->ClassType(), node.className))
            throw EReadError("Cannot read " + node.className + " into a " + m_root->ClassName());
        m_root->Loading();
        m_root->SetReading(true);
        if (!node.name.empty())
            m_root->SetName(node.name);
        readBody(m_root, node);
        m_root->SetReading(false);
        // Fixups run after the whole tree, so a property may name a component that is declared
        // later in the layout.
        resolveFixups();
        for (TComponent* c : m_loaded)
            c->Loaded();
        m_root->Loaded();
    }

private:
    // A deferred object reference: the object whose property gets set, the property, the name to
    // look up, and the error prefix, such as Label1.FocusControl.
    struct Fixup {
        TObject* target;
        const TPropInfo* prop;
        AnsiString reference;
        AnsiString context;
    };

    void readBody(TComponent* component, const ObjectNode& node) {
        // The context is only the component's own name, not its owner path, so errors read like
        // Button1.Caption.
        AnsiString context = component->Name();
        for (const Property& p : node.properties)
            readProperty(component, p, context);
        for (const ObjectNode& child : node.children)
            readChild(component, child);
    }

    void readChild(TComponent* parent, const ObjectNode& node) {
        // An existing component with the node's name is reused. Newly created components are owned
        // by the root, whatever their parent in the tree.
        TComponent* child = node.name.empty() ? nullptr : m_root->FindComponent(node.name);
        if (child) {
            // Reuse is for components made before the load, not for a name given twice.
            if (std::find(m_loaded.begin(), m_loaded.end(), child) != m_loaded.end())
                throw EComponentError("A component named " + node.name + " already exists");
            if (!classIsOrDerives(child->ClassType(), node.className))
                throw EReadError("Component " + node.name + " is a " + child->ClassName() +
                                 ", not a " + node.className);
        } else if (node.kind == objtext::ObjectKind::Inherited) {
            throw EReadError("Ancestor for '" + node.name + "' not found");
        } else {
            const TClassInfo& cls = GetClass(node.className);
            if (!cls.CanCreateComponent())
                throw EReadError("Cannot create an instance of " + node.className);
            child = cls.CreateComponent(m_root);
        }
        child->Loading();
        child->SetReading(true);
        // The child is recorded before its body is read, so a second node with the same name is
        // caught and Loaded reaches this one later.
        m_loaded.push_back(child);
        if (!node.name.empty())
            child->SetName(node.name);
        // The layout's parent becomes the component's parent only for components that report
        // having one.
        if (child->HasParent())
            child->SetParentComponent(parent);
        readBody(child, node);
        child->SetReading(false);
    }

    void readProperty(TObject* obj, const Property& p, const AnsiString& context) {
        try {
            // A PropertyFailure gets the place prefix, while EClassNotFound and EReadError pass
            // through unchanged. Any other Exception is rewrapped with the place.
            assign(obj, p.name, p.value, context);
        } catch (const PropertyFailure& f) {
            throw EReadError("Error reading " + context + "." + p.name + ": " + f.message);
        } catch (const EClassNotFound&) {
            throw;
        } catch (const EReadError&) {
            throw; // from a collection item: already names its place
        } catch (const Exception& e) {
            throw EReadError("Error reading " + context + "." + p.name + ": " + e.Message());
        }
    }

    // Walks a dotted path to the object holding the last property and applies value to it.
    void assign(TObject* obj, std::string_view path, const Value& value,
                const AnsiString& context) {
        std::string_view rest = path;
        for (std::size_t dot = rest.find('.'); dot != std::string_view::npos;
             dot = rest.find('.')) {
            // Each dotted step must be a class-typed property holding an object. For "Font.Name",
            // the loop steps into the Font object and Name is then set there.
            std::string_view step = rest.substr(0, dot);
            const TPropInfo* prop = GetPropInfo(obj, step);
            if (!prop || prop->Kind != TTypeKind::Class)
                fail("Property " + AnsiString(path) + " does not exist");
            TObject* next = prop->GetObject(obj);
            if (!next)
                fail("Property " + AnsiString(path.substr(0, path.size() - rest.size() + dot)) +
                     " is not assigned");
            obj = next;
            rest = rest.substr(dot + 1);
        }
        // Published properties are tried first, then the Strings pseudo-property of string lists,
        // then the object's own ReadProperty hook.
        if (const TPropInfo* prop = GetPropInfo(obj, rest)) {
            assignPublished(obj, *prop, value, context);
            return;
        }
        // "Items.Strings = (...)": the lines of a string list.
        if (auto* strings = dynamic_cast<TStrings*>(obj); strings && SameIdent(rest, "Strings")) {
            assignLines(strings, value);
            return;
        }
        auto* persistent = dynamic_cast<TPersistent*>(obj);
        if (persistent && persistent->ReadProperty(rest, value))
            return;
        fail("Property " + AnsiString(path) + " does not exist");
    }

    void assignPublished(TObject* obj, const TPropInfo& prop, const Value& value,
                         const AnsiString& context) {
        // Class properties are handled before the read-only check, since a list or a collection
        // can be filled through the getter without a setter.
        if (prop.Kind == TTypeKind::Class) {
            assignObject(obj, prop, value, context);
            return;
        }
        if (prop.ReadOnly())
            fail("Property is read-only");
        switch (prop.Kind) {
        case TTypeKind::Integer:
        case TTypeKind::Int64:
            prop.SetOrd(obj, integerValue(prop, value));
            return;
        case TTypeKind::Char:
            // A char accepts a one-character string or a code from 0 to 255.
            if (value.kind == ValueKind::String && value.text.size() == 1)
                prop.SetOrd(obj, static_cast<unsigned char>(value.text[0]));
            else if (value.kind == ValueKind::Integer && value.integer >= 0 && value.integer < 256)
                prop.SetOrd(obj, value.integer);
            else
                invalidValue();
            return;
        case TTypeKind::Enumeration: {
            if (value.kind != ValueKind::Identifier)
                invalidValue();
            Int64 ordinal = GetEnumValue(prop, value.text);
            // A negative ordinal means the identifier is not a member of the property's
            // enumeration.
            if (ordinal < 0)
                invalidValue();
            prop.SetOrd(obj, ordinal);
            return;
        }
        case TTypeKind::Boolean:
            if (value.kind == ValueKind::Identifier && SameIdent(value.text, "True"))
                prop.SetOrd(obj, 1);
            else if (value.kind == ValueKind::Identifier && SameIdent(value.text, "False"))
                prop.SetOrd(obj, 0);
            else
                invalidValue();
            return;
        case TTypeKind::Set: {
            if (value.kind != ValueKind::Set)
                invalidValue();
            // Each member sets the bit of its ordinal, so members with ordinals 0 and 2 give 5.
            // Ordinals of 64 or more are refused, because the shift would leave the 64-bit mask.
            std::uint64_t bits = 0;
            for (const AnsiString& item : value.setItems) {
                Int64 ordinal = GetEnumValue(prop, item);
                if (ordinal < 0 || ordinal >= 64)
                    fail("Invalid property element: " + item);
                bits |= std::uint64_t{1} << ordinal;
            }
            prop.SetOrd(obj, static_cast<Int64>(bits));
            return;
        }
        case TTypeKind::Float:
            if (value.kind == ValueKind::Float)
                prop.SetFloat(obj, value.number);
            else if (value.kind == ValueKind::Integer)
                prop.SetFloat(obj, static_cast<double>(value.integer));
            else
                invalidValue();
            return;
        case TTypeKind::String:
            if (value.kind != ValueKind::String)
                invalidValue();
            prop.SetStr(obj, value.text);
            return;
        case TTypeKind::Method:
            assignEvent(obj, prop, value);
            return;
        case TTypeKind::Class:
            // Class properties were already handled above; this case only completes the switch.
            return;
        }
    }

    Int64 integerValue(const TPropInfo& prop, const Value& value) {
        if (value.kind == ValueKind::Integer) {
            // Integers take 32 bits; values written as $80000005 are negative flags.
            if (prop.Kind == TTypeKind::Integer &&
                (value.integer < INT32_MIN || value.integer > UINT32_MAX))
                invalidValue();
            return value.integer;
        }
        Int64 result = 0;
        // An identifier is looked up in the property's IdentMap. An identifier with no match is
        // invalid.
        if (value.kind == ValueKind::Identifier && IdentToInt(value.text, result, prop.IdentMap))
            return result;
        invalidValue();
    }

    void assignEvent(TObject* obj, const TPropInfo& prop, const Value& value) {
        if (value.kind != ValueKind::Identifier)
            invalidValue();
        if (SameIdent(value.text, "nil")) {
            prop.SetMethod(obj, {});
            return;
        }
        // Handlers are looked up on the root's class only and bound to the root object, whichever
        // object owns the event.
        const TMethodInfo* method = m_root->ClassType().FindMethod(value.text);
        if (!method)
            fail("Method " + value.text + " not found in " + m_root->ClassName());
        // A property without a signature refuses every handler name; otherwise the two signatures
        // must compare equal.
        if (!prop.MethodSignature || *method->Signature != *prop.MethodSignature)
            fail("Method " + value.text + " does not match the event " + prop.Name);
        prop.SetMethod(obj, method->Bind(m_root));
    }

    void assignObject(TObject* obj, const TPropInfo& prop, const Value& value,
                      const AnsiString& context) {
        switch (value.kind) {
        case ValueKind::Identifier:
            if (!prop.SetObject)
                fail("Property is read-only");
            if (SameIdent(value.text, "nil"))
                prop.SetObject(obj, nullptr);
            else
                m_fixups.push_back({obj, &prop, value.text, context + "." + prop.Name});
            return;
        case ValueKind::List:
            // A list fills the string list the property already holds, so the property's object is
            // never replaced.
            if (auto* strings = dynamic_cast<TStrings*>(prop.GetObject(obj))) {
                assignLines(strings, value);
                return;
            }
            invalidValue();
        case ValueKind::Collection:
            if (auto* collection = dynamic_cast<TCollection*>(prop.GetObject(obj))) {
                assignItems(collection, value, context + "." + prop.Name);
                return;
            }
            invalidValue();
        default:
            invalidValue();
        }
    }

    void assignLines(TStrings* strings, const Value& value) {
        if (value.kind != ValueKind::List)
            invalidValue();
        // EndUpdate runs on both paths, so a failing line leaves the update count balanced. Lines
        // added before the failure stay in the list.
        strings->BeginUpdate();
        try {
            strings->Clear();
            // Numbers are stored as their text. Sets, lists and collections are refused as lines.
            for (const Value& line : value.list) {
                switch (line.kind) {
                case ValueKind::String:
                case ValueKind::Identifier:
                    strings->Add(line.text);
                    break;
                case ValueKind::Integer:
                    strings->Add(IntToStr(line.integer));
                    break;
                case ValueKind::Float:
                    strings->Add(FloatToStr(line.number));
                    break;
                default:
                    invalidValue();
                }
            }
        } catch (...) {
            strings->EndUpdate();
            throw;
        }
        strings->EndUpdate();
    }

    void assignItems(TCollection* collection, const Value& value, const AnsiString& context) {
        collection->BeginUpdate();
        try {
            // Existing items are cleared first, so the layout's items replace them. Each item's
            // errors name its index, as in Grid1.Columns[2].Width.
            collection->Clear();
            int index = 0;
            for (const objtext::CollectionItem& node : value.items) {
                TCollectionItem* item = collection->Add();
                AnsiString itemContext = context + "[" + IntToStr(index++) + "]";
                for (const Property& p : node.properties)
                    readProperty(item, p, itemContext);
            }
        } catch (...) {
            collection->EndUpdate();
            throw;
        }
        collection->EndUpdate();
    }

    // The component a reference names: one of the root's, the root itself, or "Root.Comp"
    // in this or another root.
    TComponent* findReference(std::string_view name) const {
        // Order: a component owned by the root, the root itself by name, a global name, then
        // Root.Comp looked up in this root or in a global root.
        if (TComponent* c = m_root->FindComponent(name))
            return c;
        if (SameIdent(name, m_root->Name()))
            return m_root;
        std::size_t dot = name.find('.');
        if (dot == std::string_view::npos)
            return FindGlobalComponent(name);
        std::string_view owner = name.substr(0, dot);
        std::string_view rest = name.substr(dot + 1);
        // Only the first dot separates the owner from the name. The remainder is searched among
        // the scope's own components.
        TComponent* scope = SameIdent(owner, m_root->Name()) ? m_root : FindGlobalComponent(owner);
        return scope ? scope->FindComponent(rest) : nullptr;
    }

    void resolveFixups() {
        // The first reference that cannot be resolved throws and stops the loop, so later fixups
        // are not applied.
        for (const Fixup& f : m_fixups) {
            TComponent* target = findReference(f.reference);
            if (!target)
                throw EReadError("Error reading " + f.context + ": Component " + f.reference +
                                 " not found");
            try {
                // Exceptions from the setter are rethrown with the property's place.
                f.prop->SetObject(f.target, target);
            } catch (const Exception& e) {
                throw EReadError("Error reading " + f.context + ": " + e.Message());
            }
        }
        m_fixups.clear();
    }

    // The root the layout is read into; it owns created components and supplies event handlers.
    TComponent* m_root;
    // Every child read so far, in order. Used to detect duplicate names and to drive the Loaded
    // calls.
    std::vector<TComponent*> m_loaded;
    // Object references queued until the tree is complete.
    std::vector<Fixup> m_fixups;
};

} // namespace

namespace {

// Layouts parsed before, by the place of their text: a form's layout is a constant read at
// every opening. An entry serves only a text still equal to the one it was parsed from.
struct ParsedLayouts {
    struct Entry {
        // The text is copied so that a buffer reused for different text at the same address is
        // detected.
        std::string text;
        std::shared_ptr<const ObjectNode> tree;
    };
    static constexpr std::size_t kMaxEntries = 64;
    std::mutex lock;
    // Keyed by the text's address and length, not its contents; the stored copy decides whether an
    // entry still matches. Past kMaxEntries, a new key empties the whole map.
    std::map<std::pair<const char*, std::size_t>, Entry> entries;
};

ParsedLayouts& parsedLayouts() {
    static ParsedLayouts layouts;
    return layouts;
}

std::shared_ptr<const ObjectNode> parseLayout(std::string_view utf8Text) {
    ParsedLayouts& layouts = parsedLayouts();
    const std::pair key(utf8Text.data(), utf8Text.size());
    {
        std::lock_guard guard(layouts.lock);
        const auto it = layouts.entries.find(key);
        // A hit returns the shared tree without parsing or copying it.
        if (it != layouts.entries.end() && it->second.text == utf8Text)
            return it->second.tree;
    }
    // Parsing happens outside the lock, so two threads may parse the same text at once. The later
    // store wins, and both trees remain usable.
    objtext::ParseResult parsed = objtext::ParseObjectText(utf8Text);
    // A parse error reports the parser's message together with its line and column.
    if (!parsed)
        throw EReadError(parsed.error + " (line " + IntToStr(parsed.line) + ", column " +
                         IntToStr(parsed.column) + ")");
    auto tree = std::make_shared<const ObjectNode>(std::move(*parsed.root));
    std::lock_guard guard(layouts.lock);
    // Texts in passing buffers would pile up: past the bound the entries start again.
    if (layouts.entries.size() >= ParsedLayouts::kMaxEntries && !layouts.entries.contains(key))
        layouts.entries.clear();
    // This replaces any entry with the same address and length.
    layouts.entries[key] = {std::string(utf8Text), tree};
    return tree;
}

} // namespace

void LoadComponentFromText(TComponent* root, std::string_view utf8Text) {
    // The returned shared_ptr lives until the statement ends, so clearing the cache meanwhile does
    // not free the tree being read.
    ReadComponentFromTree(root, *parseLayout(utf8Text));
}

void ReadComponentFromTree(TComponent* root, const objtext::ObjectNode& node) {
    if (!root)
        throw EReadError("No component to read into");
    // Each load uses a fresh Reader, so loaded components and fixups never carry over between
    // loads.
    Reader(root).read(node);
}

void SetFindGlobalComponent(TFindGlobalComponent finder) {
    GlobalFinder& g = globalFinder();
    std::lock_guard guard(g.lock);
    g.finder = std::move(finder);
}

TComponent* FindGlobalComponent(std::string_view name) {
    TFindGlobalComponent finder;
    {
        GlobalFinder& g = globalFinder();
        std::lock_guard guard(g.lock);
        // The finder is copied under the lock and called outside it, so a finder that itself sets
        // or looks up the global finder does not deadlock on the mutex.
        finder = g.finder;
    }
    return finder ? finder(name) : nullptr;
}

} // namespace rt
