#pragma once
// The field-link plumbing the bound check box and radio group share.

#include <string_view>

#include "rt/data/DataSource.h"

namespace kc {

// Links a data source with a free notification so the control forgets it when it goes.
void LinkSource(rt::TComponent* control, rt::TFieldDataLink& link, rt::TDataSource* source);
// Forgets the link's data source when that is the component going away.
void ForgetFreedSource(rt::TFieldDataLink& link, rt::TComponent* component,
                       rt::TOperation operation);
// Puts the record into edit mode for the user's change; false when the field cannot change.
bool StartEdit(rt::TFieldDataLink& link);
// The first of ';'-separated alternatives.
rt::AnsiString FirstValue(std::string_view values);

// Writes the control's value into the record; when that raises, refocus() puts the focus back
// on the control and the error goes on to the caller.
template <class Refocus> void WriteOnExit(rt::TFieldDataLink& link, Refocus refocus) {
    if (!link.Active())
        return;
    try {
        link.UpdateRecord();
    } catch (...) {
        refocus();
        throw;
    }
}

} // namespace kc
