// Colour conditions: the document, the delivered attribute texts, cells and controls.

#include "query/ColorManage.h"

#include <optional>
#include <pugixml.hpp>

#include "lib/PropUtils.h"
#include "rt/CodePage.h"
#include "rt/Component.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Controls.h"
#include "rt/ui/DBGrids.h"

namespace kc {

using rt::AnsiString;

namespace {

// The message of every EColorManageError thrown below, whether the XML does not parse, holds a
// DOCTYPE or the area gives an XPath query pugixml cannot compile.
constexpr const char* BadDocumentText = "颜色管理xml格式错误"_cp936;

// pugixml hands attribute values out as UTF-8; they are turned back into the system ANSI code page
// so they compare and display like the form's own texts.
AnsiString ToAnsi(const char* utf8) {
    return rt::Utf8ToAnsi(utf8, rt::CP_ACP);
}

// A colour given as a decimal number; nullopt for anything else.
std::optional<rt::TColor> ColorNumber(std::string_view text) {
    // At most 10 digits keeps the running value well inside long long, so the loop cannot overflow
    // before the range check; only plain digits count, so "-1", " 5" or "" give nullopt.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // "16777215" passes, while "16777216" or "99999999" is refused rather than cut down to 24
    // bits.
    if (value > 0xFFFFFF)
        return std::nullopt;
    return static_cast<rt::TColor>(value);
}

// The attributes of one delivered text, read once.
struct DeliveredLook {
    // An absent or non-numeric bkcolor or colorx leaves the optional empty, so the caller keeps
    // the colour it has instead of writing a default.
    std::optional<rt::TColor> background;
    std::optional<rt::TColor> font;
    bool bold = false;
    bool italic = false;
};

// bold and italic are on only when the value is exactly "Y", so "y", "yes" or an empty value leave
// them off.
DeliveredLook ReadLook(std::string_view text) {
    DeliveredLook look;
    look.background = ColorNumber(ColorAttribute(text, "bkcolor"));
    look.font = ColorNumber(ColorAttribute(text, "colorx"));
    look.bold = ColorAttribute(text, "bold") == "Y";
    look.italic = ColorAttribute(text, "italic") == "Y";
    return look;
}

// Only adds styles and never removes any, so ColorCell builds on the font's present style while
// ColorControls passes an empty set to start from nothing.
rt::TFontStyles StylesOf(const DeliveredLook& look, rt::TFontStyles styles) {
    if (look.bold)
        styles << rt::fsBold;
    if (look.italic)
        styles << rt::fsItalic;
    return styles;
}

} // namespace

// Example: for text "bkcolorx=1;colorx=255;" and name "colorx", the first find lands at index 2,
// preceded by 'k', so the search goes on and stops at index 11 just after the ";", giving "255".
AnsiString ColorAttribute(std::string_view text, std::string_view name) {
    // A name counts at the start or after a ";", so "colorx" is not found inside "bkcolorx".
    const std::string key = std::string(name) + "=";
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string_view::npos) {
        if (at == 0 || text[at - 1] == ';')
            break;
        // Moving on by one character instead of past the key keeps an overlapping match reachable.
        ++at;
    }
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = at + key.size();
    // Without a closing ";" the value runs to the end of the text, so a trailing "bold=Y" still
    // reads as "Y".
    const std::size_t end = text.find(';', start);
    const std::string_view value =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return value == "'" ? AnsiString() : AnsiString(value);
}

rt::TColor InverseColor(rt::TColor color) {
    // The colour goes through ColorToRGB and is masked to 24 bits before all three bytes are
    // flipped, e.g. 0x0000FF becomes 0xFFFF00 and 0xFFFFFF becomes 0.
    const unsigned rgb = static_cast<unsigned>(rt::ColorToRGB(color)) & 0xFFFFFFu;
    return static_cast<rt::TColor>(rgb ^ 0xFFFFFFu);
}

AnsiString ColorFilterWhere(const TColorConditions& conditions, std::string_view currentWhere,
                            std::string_view companyDB) {
    AnsiString colours;
    // Example: selected A and B give " ( A ) or  ( B ) or "; with current WHERE "X" the result is
    // "(X) and ( ( A ) or  ( B ) )".
    for (const TColorCondition& c : conditions)
        if (c.Selected)
            colours += " ( " + c.Value + " ) or ";
    AnsiString where;
    if (!colours.empty()) {
        // Cutting three characters removes the last "or " but keeps the blank before it, so the
        // text ends in " ) ".
        colours.resize(colours.size() - 3);
        // The current text counts as already inside when it is a substring of the colour text;
        // then only the colour text is kept, so the same conditions are not and-ed to themselves.
        if (!currentWhere.empty() && colours.find(currentWhere) == AnsiString::npos)
            where = "(" + AnsiString(currentWhere) + ") and (" + colours + ")";
        else
            where = colours;
    } else {
        where = AnsiString(currentWhere);
    }
    // The replacement runs over the whole result, so a "$$" in the current WHERE text is expanded
    // too.
    return rt::StringReplace(where, "$$", AnsiString(companyDB) + "..", rt::rfReplaceAll);
}

TColorComponents::TColorComponents(rt::TComponent* owner, std::string_view area,
                                   std::string_view document, AnsiString keyFields)
    : m_owner(owner), m_keyFields(std::move(keyFields)) {
    // The document arrives in the ANSI code page; it is converted to UTF-8 and parsed with
    // encoding_utf8 so pugixml does no encoding guessing of its own.
    const std::string utf8 = rt::AnsiToUtf8(document, rt::CP_ACP);
    pugi::xml_document xml;
    // The text is decoded already; a DOCTYPE (and with it any entity) is refused.
    const pugi::xml_parse_result parsed = xml.load_buffer(
        utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        throw EColorManageError(BadDocumentText);
    // parse_doctype keeps a DOCTYPE as a node, which lets this top-level scan find it and throw.
    for (pugi::xml_node node = xml.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            throw EColorManageError(BadDocumentText);
    // area goes into the path as given; an expression pugixml cannot compile throws
    // xpath_exception, which is turned into EColorManageError below.
    const std::string path = "//colormanager/" + std::string(area) + "/component[@enable='Y']";
    pugi::xpath_node_set components;
    try {
        components = xml.select_nodes(path.c_str());
    } catch (const pugi::xpath_exception&) {
        throw EColorManageError(BadDocumentText);
    }
    for (const pugi::xpath_node& found : components) {
        const pugi::xml_node element = found.node();
        auto item = std::make_unique<TColorComponent>();
        item->Name = ToAnsi(element.attribute("name").value());
        // In the body area every component other than gdBody1 stands for a column of gdBody1: its
        // Component becomes that grid and its name moves to SubName, which ColorCell matches
        // against the cell's field name.
        if (area == "body" && !rt::SameText(item->Name, "gdBody1")) {
            item->Component = owner ? owner->FindComponent("gdBody1") : nullptr;
            item->SubName = item->Name;
        } else {
            item->Component = owner ? owner->FindComponent(item->Name) : nullptr;
        }
        // Conditions keep document order; pugixml gives "" for an absent attribute, so a missing
        // one is stored as an empty text.
        for (pugi::xml_node c = element.child("condition"); c; c = c.next_sibling("condition")) {
            TColorCondition condition;
            condition.Value = ToAnsi(c.attribute("value").value());
            condition.ColorX = ToAnsi(c.attribute("colorx").value());
            condition.BkColor = ToAnsi(c.attribute("bkcolor").value());
            condition.Msg = ToAnsi(c.attribute("msg").value());
            item->Conditions.push_back(std::move(condition));
        }
        m_items.push_back(std::move(item));
    }
}

// Both names are compared ignoring case; head components have SubName "", so Find(name, "") finds
// them, and the first of duplicates wins.
TColorComponent* TColorComponents::Find(std::string_view name, std::string_view subName) {
    for (auto& item : m_items)
        if (rt::SameText(item->Name, name) && rt::SameText(item->SubName, subName))
            return item.get();
    return nullptr;
}

// Items without a SubName are passed over, so an empty field name never matches a head component.
TColorComponent* TColorComponents::FindSub(std::string_view subName) {
    for (auto& item : m_items)
        if (!item->SubName.empty() && rt::SameText(item->SubName, subName))
            return item.get();
    return nullptr;
}

// Data grids are left out here and in RestoreInitialLook, since their colours are set cell by cell
// in ColorCell; a control without a Color property records clWhite.
void TColorComponents::SaveInitialLook() {
    for (auto& item : m_items) {
        auto* control = dynamic_cast<rt::TControl*>(item->Component);
        if (!control || dynamic_cast<rt::TDBGrid*>(control))
            continue;
        item->FontColor = control->Font()->Color();
        item->FontStyle = control->Font()->Style();
        item->Color = HasProperty(control, "Color") ? control->Color() : rt::clWhite;
    }
}

// Meant to follow SaveInitialLook; before it, the defaults clBlack, an empty style and clWhite are
// written back.
void TColorComponents::RestoreInitialLook() {
    for (auto& item : m_items) {
        auto* control = dynamic_cast<rt::TControl*>(item->Component);
        if (!control || dynamic_cast<rt::TDBGrid*>(control))
            continue;
        control->Font()->SetColor(item->FontColor);
        control->Font()->SetStyle(item->FontStyle);
        if (HasProperty(control, "Color"))
            control->SetColor(item->Color);
    }
}

bool TColorComponents::ColorCell(rt::TComponent* grid, rt::TField* field, rt::TColor& brush,
                                 rt::TFont* font, rt::TDataSet* colours,
                                 const rt::Variant& keyValues) {
    // Missing inputs give true without touching brush or font, so the cell is drawn as it is.
    if (!grid || !colours || !colours->Active() || !font)
        return true;
    const AnsiString fieldName = field ? field->FieldName() : AnsiString();
    // The "," separated key fields become the ";" separated list Locate is given; keyValues must
    // follow the same order.
    const AnsiString keys = rt::StringReplace(m_keyFields, ",", ";", rt::rfReplaceAll);
    bool result = true;
    for (auto& item : m_items) {
        if (item->Component != grid)
            continue;
        try {
            // An item is matched by column when it has a SubName, when another item names this
            // field, or when colours has no column named after the grid; otherwise a gdBody1 item
            // without SubName colours every cell from the grid's own column.
            const bool bySubName =
                !item->SubName.empty() || FindSub(fieldName) || !colours->FindField(grid->Name());
            if (bySubName && !rt::SameText(item->SubName, fieldName))
                continue;
            // A record without a colour row skips the item and the cell keeps its look.
            if (!colours->Locate(keys, keyValues, {}))
                continue;
            rt::TField* column =
                colours->FindField(item->SubName.empty() ? grid->Name() : item->SubName);
            const AnsiString text = column ? column->AsString() : AnsiString();
            if (text.empty())
                continue;
            const DeliveredLook look = ReadLook(text);
            if (look.background)
                brush = *look.background;
            if (look.font)
                font->SetColor(*look.font);
            font->SetStyle(StylesOf(look, font->Style()));
            // When brush and font end up with the same RGB the font is inverted to stay readable,
            // e.g. white on white becomes black on white.
            if (rt::ColorToRGB(brush) == rt::ColorToRGB(font->Color()))
                font->SetColor(InverseColor(font->Color()));
        } catch (const std::exception&) {
            // One item that cannot be read leaves the cell to the next.
            result = false;
        }
    }
    return result;
}

void TColorComponents::ColorControls(rt::TDataSet* colours) {
    // colours must already stand on the current record's row; each control reads the column named
    // after its component.
    if (!colours || !colours->Active())
        return;
    for (auto& item : m_items) {
        auto* control = dynamic_cast<rt::TControl*>(item->Component);
        if (!control || dynamic_cast<rt::TDBGrid*>(control) || !HasProperty(control, "Color"))
            continue;
        rt::TField* column = colours->FindField(item->Name);
        const AnsiString text = column ? column->AsString() : AnsiString();
        if (text.empty())
            continue;
        const DeliveredLook look = ReadLook(text);
        // Bold and italic are cleared first and set again from this text alone, so styles of an
        // earlier record do not carry over.
        control->Font()->SetStyle({});
        // The background is replaced only when the saved colour was white, clWindow or
        // clHighlightText, so a control given another colour keeps it; this relies on
        // SaveInitialLook having run.
        const rt::TColor initial = item->Color;
        if (look.background &&
            (initial == rt::clWhite || initial == rt::clWindow || initial == rt::clHighlightText))
            control->SetColor(*look.background);
        if (look.font) {
            // The font is compared with the control's colour after any background change above and
            // inverted when the two match.
            const bool same = rt::ColorToRGB(*look.font) == rt::ColorToRGB(control->Color());
            control->Font()->SetColor(same ? InverseColor(*look.font) : *look.font);
        }
        control->Font()->SetStyle(StylesOf(look, {}));
    }
}

} // namespace kc
