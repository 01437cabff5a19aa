/*
 * Wraps the runtime's published-property access so that a missing property or a refused value
 * never raises. Each read or write looks up the property info first, and an exception from the
 * runtime is logged through WriteCaught with a tag and the attempted access. Event handlers go
 * through eventProp, which accepts only method-kind properties, and through their getter and
 * setter pointers. Each Save function reads every listed event and clears it, and the matching
 * Restore writes the saved handlers back under the same names. A caller pairs them around work
 * that must run without those events firing.
 */
#include "lib/PropUtils.h"
#include "lib/AlertLog.h"

#include <cstdint>
#include <exception>

#include "rt/Component.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/DataSet.h"
#include "rt/data/DataSource.h"

namespace kc {

namespace {

// The event property name of obj, or nullptr when obj has no such event.
const rt::TPropInfo* eventProp(const rt::TObject* obj, std::string_view name) {
    // An empty name is refused before the lookup, and a property of any kind other than Method
    // counts as absent.
    const rt::TPropInfo* prop = name.empty() ? nullptr : rt::GetPropInfo(obj, name);
    return prop && prop->Kind == rt::TTypeKind::Method ? prop : nullptr;
}

// Reads the handler and clears the event.
TMethod takeEvent(rt::TObject* obj, std::string_view name) {
    // For a name that is not an event, both calls do nothing, so takeEvent gives a null method.
    TMethod method = GetPropMethod(obj, name);
    SetPropMethod(obj, name, TMethod{});
    return method;
}

} // namespace

AnsiString GetPropString(rt::TObject* obj, std::string_view name) {
    try {
        // Checking the info first turns a missing property into "" without an exception, so only a
        // failure of the read itself reaches the catch.
        return rt::GetPropInfo(obj, name) ? rt::GetPropString(obj, name) : AnsiString();
    } catch (const std::exception& e) {
        WriteCaught("PropUtils-33", "read " + AnsiString(name), e);
        return {};
    }
}

void SetPropString(rt::TComponent* component, std::string_view name, std::string_view text) {
    try {
        if (rt::GetPropInfo(component, name))
            rt::SetPropString(component, name, text);
    } catch (const std::exception& e) {
        // Refused text leaves the property as it was.
        WriteCaught("PropUtils-42",
                    component->Name() + "." + AnsiString(name) + " := " + AnsiString(text), e);
    }
}

rt::Int64 GetPropOrdinal(rt::TObject* obj, std::string_view name) {
    try {
        const rt::TPropInfo* prop = rt::GetPropInfo(obj, name);
        if (!prop)
            return 0;
        // An object reference reads as its address, as the platform's ordinal access gives it.
        if (prop->Kind == rt::TTypeKind::Class)
            return prop->GetObject ? static_cast<rt::Int64>(
                                         reinterpret_cast<std::intptr_t>(prop->GetObject(obj)))
                                   : 0;
        // If the runtime's ordinal read throws, the catch logs it and gives 0.
        return rt::GetPropOrdinal(obj, name);
    } catch (const std::exception& e) {
        WriteCaught("PropUtils-58", "read " + AnsiString(name), e);
        return 0;
    }
}

void SetPropOrdinal(rt::TComponent* component, std::string_view name, rt::Int64 value) {
    try {
        if (rt::GetPropInfo(component, name))
            rt::SetPropOrdinal(component, name, value);
    } catch (const std::exception& e) {
        // Properties of other kinds ignore the value.
        WriteCaught("PropUtils-67",
                    component->Name() + "." + AnsiString(name) + " := " + rt::IntToStr(value), e);
    }
}

TMethod GetPropMethod(rt::TObject* obj, std::string_view name) {
    const rt::TPropInfo* prop = eventProp(obj, name);
    // A property without a getter reads as a null method, the same as a missing one.
    return prop && prop->GetMethod ? prop->GetMethod(obj) : TMethod{};
}

void SetPropMethod(rt::TObject* obj, std::string_view name, const TMethod& method) {
    if (const rt::TPropInfo* prop = eventProp(obj, name); prop && prop->SetMethod)
        prop->SetMethod(obj, method);
}

bool HasProperty(rt::TObject* obj, std::string_view name) {
    return rt::IsPublishedProp(obj, name);
}

TSavedDataSetEvents SaveDataSetEvents(rt::TDataSet* dataSet) {
    TSavedDataSetEvents saved;
    // Handlers[i] pairs with DataSetEventNames[i], which lets the restore loop write each handler
    // back to the event it came from.
    for (std::size_t i = 0; i < DataSetEventNames.size(); ++i)
        saved.Handlers[i] = takeEvent(dataSet, DataSetEventNames[i]);
    return saved;
}

void RestoreDataSetEvents(rt::TDataSet* dataSet, const TSavedDataSetEvents& saved) {
    for (std::size_t i = 0; i < DataSetEventNames.size(); ++i)
        SetPropMethod(dataSet, DataSetEventNames[i], saved.Handlers[i]);
}

TSavedDataSourceEvents SaveDataSourceEvents(rt::TDataSource* dataSource) {
    TSavedDataSourceEvents saved;
    // A null data source gives an empty record, and restoring that record later does nothing.
    if (!dataSource)
        return saved;
    saved.DataSet = SaveDataSetEvents(dataSource->DataSet());
    for (std::size_t i = 0; i < DataSourceEventNames.size(); ++i)
        saved.Handlers[i] = takeEvent(dataSource, DataSourceEventNames[i]);
    return saved;
}

void RestoreDataSourceEvents(rt::TDataSource* dataSource, const TSavedDataSourceEvents& saved) {
    if (!dataSource)
        return;
    // Restoring follows the save order: the data set's events first, then the data source's own
    // two.
    RestoreDataSetEvents(dataSource->DataSet(), saved.DataSet);
    for (std::size_t i = 0; i < DataSourceEventNames.size(); ++i)
        SetPropMethod(dataSource, DataSourceEventNames[i], saved.Handlers[i]);
}

TSavedEvents SaveEventsByName(rt::TDataSet* dataSet, const std::vector<AnsiString>& names) {
    TSavedEvents saved;
    for (const AnsiString& name : names) {
        // A name the data set has no event for is left out of the result, so the restore touches
        // only events that were cleared.
        if (!eventProp(dataSet, name))
            continue;
        // A repeated name would save the already cleared handler and restore that last.
        bool repeated = false;
        for (const auto& entry : saved)
            repeated = repeated || rt::SameIdent(entry.first, name);
        if (!repeated)
            saved.emplace_back(name, takeEvent(dataSet, name));
    }
    return saved;
}

void RestoreEventsByName(rt::TDataSet* dataSet, const TSavedEvents& saved) {
    // A saved null method is written back as well, so an event that had no handler ends with none.
    for (const auto& [name, method] : saved)
        SetPropMethod(dataSet, name, method);
}

} // namespace kc
