// Field-link helpers of the bound controls.

#include "controls/DataLinks.h"

namespace kc {

void LinkSource(rt::TComponent* control, rt::TFieldDataLink& link, rt::TDataSource* source) {
    // The old source's free notification is removed before relinking, so a source this link no
    // longer uses stops notifying the control when it is freed.
    if (link.DataSource())
        link.DataSource()->RemoveFreeNotification(control);
    link.SetDataSource(source);
    if (source)
        source->FreeNotification(control);
}

void ForgetFreedSource(rt::TFieldDataLink& link, rt::TComponent* component,
                       rt::TOperation operation) {
    if (operation == rt::opRemove && component == link.DataSource())
        link.SetDataSource(nullptr);
}

bool StartEdit(rt::TFieldDataLink& link) {
    // Edit is only tried when CanModify holds, because && stops at the first false.
    return link.CanModify() && link.Edit();
}

rt::AnsiString FirstValue(std::string_view values) {
    // Without a ';' find gives npos and the whole text is kept: "True;False" gives "True", ";X"
    // gives "".
    return rt::AnsiString(values.substr(0, values.find(';')));
}

} // namespace kc
