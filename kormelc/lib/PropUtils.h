#pragma once
// Published properties and event handlers by name, for code that reaches components
// generically. A property that does not exist is never an error: reads give "", 0 or a null
// method, writes do nothing. Call these qualified (kc::GetPropString): the runtime has
// raising functions of the same names.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Component.h"
#include "rt/Events.h"
#include "rt/Exceptions.h"
#include "rt/Types.h"

namespace rt {
class TObject;
class TComponent;
class TDataSet;
class TDataSource;
} // namespace rt

namespace kc {

using rt::AnsiString;
using rt::TMethod;

// The property's value as text; "" when obj has no such property.
AnsiString GetPropString(rt::TObject* obj, std::string_view name);
// Sets the property from text; nothing when it does not exist or refuses the text.
void SetPropString(rt::TComponent* component, std::string_view name, std::string_view text);
// An ordinal property (integer, enumeration, set, boolean, object reference); 0 when missing.
rt::Int64 GetPropOrdinal(rt::TObject* obj, std::string_view name);
// Sets an ordinal property; nothing when it does not exist.
void SetPropOrdinal(rt::TComponent* component, std::string_view name, rt::Int64 value);
// An event property's handler; a null method when missing.
TMethod GetPropMethod(rt::TObject* obj, std::string_view name);
// Sets an event property's handler; nothing when it does not exist.
void SetPropMethod(rt::TObject* obj, std::string_view name, const TMethod& method);
// True when obj publishes a property of that name (ignoring case).
bool HasProperty(rt::TObject* obj, std::string_view name);
// The component of root named name as a T, for the components of a layout the code holds on
// to; EComponentError when it is missing or of another class.
template <class T> T* LayoutComponent(rt::TComponent& root, std::string_view name) {
    auto* found = dynamic_cast<T*>(root.FindComponent(name));
    if (!found)
        throw rt::EComponentError("Component " + AnsiString(name) + " missing from " + root.Name());
    return found;
}

// The data-set events that bulk operations silence, in the order they are saved.
inline constexpr std::array<std::string_view, 10> DataSetEventNames = {
    "AfterEdit",    "AfterInsert", "AfterOpen",  "AfterPost",    "BeforeEdit",
    "BeforeInsert", "BeforeOpen",  "BeforePost", "BeforeScroll", "AfterScroll"};
// The data source's own events saved with them.
inline constexpr std::array<std::string_view, 2> DataSourceEventNames = {"onDataChange",
                                                                         "onStateChange"};

// The handlers of DataSetEventNames, in that order.
struct TSavedDataSetEvents {
    std::array<TMethod, DataSetEventNames.size()> Handlers{};
};
// The handlers of a data source's data set and of the data source itself.
struct TSavedDataSourceEvents {
    TSavedDataSetEvents DataSet;
    std::array<TMethod, DataSourceEventNames.size()> Handlers{};
};
// Handlers saved by name.
using TSavedEvents = std::vector<std::pair<AnsiString, TMethod>>;

// Saves and clears the data set's ten events.
TSavedDataSetEvents SaveDataSetEvents(rt::TDataSet* dataSet);
// Writes the ten saved handlers back.
void RestoreDataSetEvents(rt::TDataSet* dataSet, const TSavedDataSetEvents& saved);
// Saves and clears the events of the data source's data set and the data source's own two.
TSavedDataSourceEvents SaveDataSourceEvents(rt::TDataSource* dataSource);
// Writes the twelve saved handlers back.
void RestoreDataSourceEvents(rt::TDataSource* dataSource, const TSavedDataSourceEvents& saved);
// Saves and clears each named event the data set has; other names are left out.
TSavedEvents SaveEventsByName(rt::TDataSet* dataSet, const std::vector<AnsiString>& names);
// Writes back each saved handler whose event the data set has.
void RestoreEventsByName(rt::TDataSet* dataSet, const TSavedEvents& saved);

} // namespace kc
