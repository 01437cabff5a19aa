#pragma once
// Field, control, grid and list helpers the framework applies to whole forms and data sets.
// None of them keeps state or raises.

#include <string_view>

#include "rt/Graphics.h"
#include "rt/Types.h"

namespace rt {
class TComponent;
class TDataSet;
class TField;
class TDBGrid;
class TCustomListBox;
} // namespace rt

namespace kc {

using rt::AnsiString;

// The colour that InfoPower combo boxes, radio groups and check boxes bound to data accept
// from ColorControlsByFields (red 0, green 200, blue 200).
inline constexpr rt::TColor RequiredFieldColor = rt::RGB(0, 200, 200);

// Assigns text to field, read-only or not: as edit text for integer and float fields when
// editText is set, otherwise as the string value cut before a double-byte character that the
// field's size would split. False only without a field.
bool SetFieldText(rt::TField* field, std::string_view text, bool editText);
// The dataset is editing or inserting a record.
bool IsEditing(const rt::TDataSet* dataSet);
// Sets field to null, read-only or not (nothing without a field).
void ClearField(rt::TField* field);
// Sets "Enabled" of every component of form whose "DataField" is one of the names (ignoring
// case); only the first word of each separated entry counts.
void EnableControlsByFields(rt::TComponent* form, std::string_view fieldNames,
                            std::string_view separator, bool enabled);
// Sets "Color" of every component of owner whose "DataField" is one of the names; the list ends
// at its first empty entry. Combo, radio-group and check-box controls bound to data take only
// RequiredFieldColor.
void ColorControlsByFields(rt::TComponent* owner, std::string_view fieldNames,
                           std::string_view separator, rt::TColor color);
// Widens the grid's field columns evenly to fill its client width, or widens the grid's parent
// to show every column.
void FitGridColumns(rt::TDBGrid* grid);
// Appends the selected items of source that target does not hold yet.
void CopySelectedItems(rt::TCustomListBox* source, rt::TCustomListBox* target);
// True when dataSet is open, browsing and holds records.
bool IsBrowsing(rt::TDataSet* dataSet);
// The component's name; "" without a component.
AnsiString ComponentName(rt::TComponent* component);

// Width the grid gives its indicator column, as the platform's IndicatorWidth.
inline constexpr int GridIndicatorWidth = 11;
// Height of a horizontal scroll bar in the classic window metrics.
inline constexpr int HorizontalScrollBarHeight = 17;

} // namespace kc
