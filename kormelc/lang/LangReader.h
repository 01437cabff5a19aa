#pragma once
// Applying a language package to a component tree: TLangReader walks the components, the
// TComponentRead family applies one element's attributes (property paths such as "Caption",
// "Items_3", "Columns_2.Title.Caption", "Font.Name") to one component.

#include <memory>
#include <string_view>

#include "rt/Component.h"
#include "rt/Events.h"
#include "rt/LangPackage.h"
#include "rt/StringList.h"

namespace kc {

// Fired before and after a component's element is applied.
using TLoadComponentEvent =
    rt::TEvent<void(rt::TComponent* xComponent, const rt::TLangElement* xComponentNode)>;

// What every package reader offers: its component and element, and applying attributes.
class ILangRead {
public:
    virtual ~ILangRead() = default;
    virtual rt::TComponent* GetComponent() const = 0;
    virtual void SetComponent(rt::TComponent* component) = 0;
    virtual const rt::TLangElement* GetComponentNode() const = 0;
    virtual void SetComponentNode(const rt::TLangElement* node) = 0;
    // Applies the attribute at index; nothing when there is none.
    virtual void ReadAttribute(int index) = 0;
    // Applies the attribute with that name; nothing when there is none.
    virtual void ReadAttribute(std::string_view name) = 0;
    // Applies every attribute of the element in document order.
    virtual void ReadAll() = 0;
};

// Applies an element's attributes to a component by property path.
class TComponentRead : public ILangRead {
public:
    // component and node are observed, not owned.
    TComponentRead(rt::TComponent* component, const rt::TLangElement* node);

    // Applies one attribute; a path that leads nowhere is skipped, a value the property refuses
    // too, with a line in the alert log.
    virtual void ApplyAttribute(const rt::TLangAttribute& attribute);

    rt::TComponent* GetComponent() const override { return m_component; }
    void SetComponent(rt::TComponent* component) override { m_component = component; }
    const rt::TLangElement* GetComponentNode() const override { return m_node; }
    void SetComponentNode(const rt::TLangElement* node) override { m_node = node; }
    void ReadAttribute(int index) override;
    void ReadAttribute(std::string_view name) override;
    void ReadAll() override;

private:
    rt::TComponent* m_component;
    const rt::TLangElement* m_node;
};

// For combo boxes: replacing item texts must not change the selected item.
class TCustomComboBoxRead : public TComponentRead {
public:
    using TComponentRead::TComponentRead;
    void ReadAll() override;
};

// For the data-aware grid combo (class TwwDBCustomComboBox and descendants): keeps the
// selection through its published ItemIndex.
class TwwDBCustomComboBoxRead : public TComponentRead {
public:
    using TComponentRead::TComponentRead;
    void ReadAll() override;
};

// Picks the reader class for a component.
class TReaderFactory {
public:
    static std::unique_ptr<ILangRead> CreateReader(rt::TComponent* component,
                                                   const rt::TLangElement* node);
};

// Walks a component tree and applies a package to every component it names.
class TLangReader {
public:
    // document is observed and must outlive the reader; excludeControls is copied.
    TLangReader(const rt::TLangDocument* document, const rt::TStrings* excludeControls,
                TLoadComponentEvent beforeLoadComponent, TLoadComponentEvent afterLoadComponent);
    virtual ~TLangReader();
    TLangReader(const TLangReader&) = delete;
    TLangReader& operator=(const TLangReader&) = delete;

    // Applies the package to component (from the document element when it is a form or data
    // module, and from the element named after it), then to the components it owns, in order.
    virtual void ReadComponent(rt::TComponent* component);

    const rt::TLangDocument* Document() const { return m_document; }
    const rt::TStrings* ExcludeControls() const { return m_excludeControls.get(); }
    // Replaces the names never translated (nullptr clears them).
    void SetExcludeControls(const rt::TStrings* names);
    // True when name is in the exclude list (entries trimmed, case ignored).
    bool IsExcluded(std::string_view name) const;

    TLoadComponentEvent BeforeLoadComponent;
    TLoadComponentEvent AfterLoadComponent;

private:
    void readElement(rt::TComponent* component, const rt::TLangElement* node);

    const rt::TLangDocument* m_document;
    std::unique_ptr<rt::TStringList> m_excludeControls;
};

} // namespace kc
