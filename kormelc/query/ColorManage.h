#pragma once
// Colour management: the administrator's colour conditions of a program (one XML document on
// the server, root colormanager) and the display attributes the server delivers for each row
// of the main dataset in the colour dataset, applied to grid cells and to single controls.
//
// A delivered text is "bkcolor=..;colorx=..;bold=Y;italic=N;msg=..;" in a column named after
// the grid or control.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/Types.h"
#include "rt/Variant.h"

namespace rt {
class TComponent;
class TDataSet;
class TField;
class TFont;
} // namespace rt

namespace kc {

// The colour document cannot be read; the message is "颜色管理xml格式错误".
class EColorManageError : public rt::Exception {
public:
    using rt::Exception::Exception;
};

struct TColorCondition {
    // The SQL condition (used for filtering), the font and background colours as decimal
    // numbers, and the caption and hint.
    rt::AnsiString Value;
    rt::AnsiString ColorX;
    rt::AnsiString BkColor;
    rt::AnsiString Msg;
    bool Selected = false;

    void Assign(const TColorCondition& source) { *this = source; }
};

class TColorConditions : public std::vector<TColorCondition> {};

class TColorComponent {
public:
    // The grid or control of the form with that name (nullptr when the form has none).
    rt::TComponent* Component = nullptr;
    TColorConditions Conditions;
    rt::AnsiString Name;
    // The body area's field of gdBody1 the colouring applies to; "" for the head area.
    rt::AnsiString SubName;
    // The look before any colouring (white without a colour property).
    rt::TColor FontColor = rt::clBlack;
    rt::TFontStyles FontStyle;
    rt::TColor Color = rt::clWhite;
};

// The value of name in a delivered text: the text after "name=" up to the next ";"; a lone "'"
// counts as empty.
rt::AnsiString ColorAttribute(std::string_view text, std::string_view name);

// A colour given as a decimal number (up to 16777215); nullopt for anything else.
std::optional<rt::TColor> ColorNumber(std::string_view text);

// Each of red, green and blue replaced by 255 minus its value.
rt::TColor InverseColor(rt::TColor color);

// The WHERE text of the colour filter: the selected conditions joined by "or", each in
// parentheses, and-ed to the current WHERE text when that is not empty and not already inside;
// the current text alone when nothing is selected. "$$" becomes companyDB followed by "..".
rt::AnsiString ColorFilterWhere(const TColorConditions& conditions, std::string_view currentWhere,
                                std::string_view companyDB);

class TColorComponents {
public:
    // Reads the enabled components of area ("head" or "body") from document; EColorManageError
    // when it is not XML. Components are looked up by name on owner; keyFields are the main
    // dataset's key fields (joined by ",").
    TColorComponents(rt::TComponent* owner, std::string_view area, std::string_view document,
                     rt::AnsiString keyFields);

    int Count() const { return static_cast<int>(m_items.size()); }
    TColorComponent& Items(int index) { return *m_items.at(static_cast<std::size_t>(index)); }
    const rt::AnsiString& KeyFields() const { return m_keyFields; }

    TColorComponent* Find(std::string_view name, std::string_view subName);
    TColorComponent* FindSub(std::string_view subName);

    // The look of every control that is not a data grid, kept / put back.
    void SaveInitialLook();
    void RestoreInitialLook();

    // Colours one cell of grid: brush and font from the colour row of the current record (found
    // in colours by keyValues, the key fields' values); false when an item failed.
    bool ColorCell(rt::TComponent* grid, rt::TField* field, rt::TColor& brush, rt::TFont* font,
                   rt::TDataSet* colours, const rt::Variant& keyValues);
    // Colours the controls from the current row of colours.
    void ColorControls(rt::TDataSet* colours);
    // The msg of grid's delivered text for the record with keyValues ("" when it has none).
    rt::AnsiString RowMessage(rt::TComponent* grid, rt::TDataSet* colours,
                              const rt::Variant& keyValues);

private:
    rt::TComponent* m_owner;
    rt::AnsiString m_keyFields;
    std::vector<std::unique_ptr<TColorComponent>> m_items;
};

} // namespace kc
