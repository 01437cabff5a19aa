#pragma once
// TMT_Doc: a user's screen settings for one maintenance form, an XML document (root MT_User)
// kept per company, user and program on the application server. It answers questions about the
// settings and applies them to the form's components through their published properties.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Types.h"

namespace rt {
class TComponent;
class TDBGrid;
} // namespace rt

namespace kc {

class TCodeConverter;

// The document a form starts with when the user has no settings (design text, code page 936;
// defined in the source so every includer sees the same bytes).
std::string_view MTEmptyDocument();

// The design texts of the header and footer panels a control may be moved to.
std::string_view MTHeaderText();
std::string_view MTTailText();

// A settings document that could not be parsed; the message names the reason and position.
class EMTDocError : public rt::Exception {
public:
    using rt::Exception::Exception;
    const char* ClassName() const override { return "EMTDocError"; }
};

// One property element: its tag name (a published property or a special name) and its text.
struct TMTProperty {
    rt::AnsiString Name;
    rt::AnsiString Value;
};

// One Component element: the component's name and its property elements in document order.
struct TMTComponent {
    rt::AnsiString ID;
    std::vector<TMTProperty> Properties;
};

// The settings' boolean rule: false when the upper-cased value occurs within "N||FALSE||0"
// ("N", "false", "0", and any other piece of that text); everything else, "" too, is true.
bool MTSettingIsFalse(std::string_view value);

// A form's per-user component settings.
class TMT_Doc {
public:
    // The empty document.
    TMT_Doc();
    // The empty document, then LoadXml(text); EMTDocError when the text cannot be parsed.
    explicit TMT_Doc(std::string_view text);
    ~TMT_Doc();
    TMT_Doc(const TMT_Doc&) = delete;
    TMT_Doc& operator=(const TMT_Doc&) = delete;

    // Replaces the document with text in the process's code page (an encoding named in its
    // declaration is not applied again) and adds a Components element to the root when it has
    // none. Malformed text, a DOCTYPE or no root element raise EMTDocError and leave the
    // document as it was.
    void LoadXml(std::string_view text);

    // The form's code converter (not owned), used to bring values from the database's code page
    // to the display's; nullptr leaves values as stored.
    const TCodeConverter* CodeConverter() const { return m_converter; }
    void SetCodeConverter(const TCodeConverter* converter) { m_converter = converter; }

    // The root's CompanyID and ProgID attributes.
    rt::AnsiString CompanyID() const;
    rt::AnsiString ProgID() const;

    // The text of element property of the Component whose ID is componentID; "" when absent.
    rt::AnsiString GetComponentValue(std::string_view componentID, std::string_view property) const;
    // The text of element property of the Field whose ID is fieldID under the root's child named
    // layoutName; "" when absent.
    rt::AnsiString GetFieldValue(std::string_view layoutName, std::string_view fieldID,
                                 std::string_view property) const;
    // The last five characters of the ID of every element the XPath query selects, joined with
    // "," in document order. EMTDocError for a query that is not valid XPath.
    rt::AnsiString ListIDSuffixes(std::string_view query) const;

    // Every Component element in document order, values as stored.
    std::vector<TMTComponent> Components() const;
    // True when the root has a child named layoutName.
    bool HasGrid(std::string_view layoutName) const;
    // The property elements of the Field fieldID under the root's child layoutName, values as
    // stored; empty when either is absent.
    std::vector<TMTProperty> FieldProperties(std::string_view layoutName,
                                             std::string_view fieldID) const;

    // Sets property of component from value: integer properties (EConvertError for text that
    // is not a number), character and string properties as they are, boolean and enumeration
    // properties by the boolean rule (an enumeration also by element name). Then the special
    // names: Parent, DCVisible, DisplayLabel, and Items of a combo box named with "UDF".
    void ApplyProperty(rt::TComponent* component, std::string_view property,
                       std::string_view value) const;
    // Applies every Component element to the form (ID = the form's name) or its component of
    // that name, values converted to the display's code page; unknown IDs are skipped.
    void ApplyComponentSettings(rt::TComponent* form) const;
    // Writes each visible data-aware combo box's DEFAULTTEXT (as stored) into its field of the
    // current record; combo boxes without a dataset or field are skipped.
    void ApplyDefaultTexts(rt::TComponent* form) const;
    // Applies the Field elements under layoutName to the grid's dataset fields (memo fields
    // excepted), then sets the fields' Index in the text order of their Index values.
    void ApplyGridSettings(rt::TDBGrid* grid, std::string_view layoutName) const;

    // Value from the database's code page to the display's (as it is without a converter).
    rt::AnsiString FromDBText(std::string_view value) const;

private:
    struct Document;
    std::unique_ptr<Document> m_doc;
    const TCodeConverter* m_converter = nullptr;
};

} // namespace kc
