// Expectations of scripted sessions.

#include "ScriptChecks.h"

#include <string>

#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/TestDriver.h"

namespace host {

namespace {

const char* yesNo(bool v) {
    return v ? "yes" : "no";
}

rt::AnsiString quoted(std::string_view text) {
    return "\"" + rt::AnsiString(text) + "\"";
}

// The first status bar among the form's components, depth first in creation order.
rt::TStatusBar* firstStatusBar(const rt::TComponent& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        rt::TComponent* c = owner.Components(i);
        if (auto* bar = dynamic_cast<rt::TStatusBar*>(c))
            return bar;
        if (rt::TStatusBar* inner = firstStatusBar(*c))
            return inner;
    }
    return nullptr;
}

} // namespace

rt::TComponent& FindScriptComponent(rt::TCustomForm& form, const rt::AnsiString& name) {
    if (rt::SameText(form.Name(), name))
        return form;
    rt::TComponent* found = form.FindComponent(name);
    if (!found)
        found = rt::testdriver::FindByPath(name);
    if (!found)
        throw rt::Exception("no control " + quoted(name) + " on " + form.Name());
    return *found;
}

rt::TControl& FindScriptControl(rt::TCustomForm& form, const rt::AnsiString& name) {
    auto* control = dynamic_cast<rt::TControl*>(&FindScriptComponent(form, name));
    if (!control)
        throw rt::Exception(quoted(name) + " is not a control");
    return *control;
}

void ExpectEnabled(const rt::TControl& control, bool expected) {
    if (control.Enabled() != expected)
        throw rt::Exception(control.Name() + " is " + (control.Enabled() ? "" : "not ") +
                            "enabled, expected enabled " + yesNo(expected));
}

void ExpectVisible(const rt::TControl& control, bool expected) {
    if (control.Visible() != expected)
        throw rt::Exception(control.Name() + " is " + (control.Visible() ? "" : "not ") +
                            "visible, expected visible " + yesNo(expected));
}

void ExpectColor(const rt::TControl& control, std::string_view colour) {
    rt::TColor expected = 0;
    try {
        expected = rt::StringToColor(colour);
    } catch (const rt::Exception&) {
        throw rt::Exception(quoted(colour) + " is not a colour");
    }
    if (control.Color() != expected)
        throw rt::Exception(control.Name() + " has colour " + rt::ColorToString(control.Color()) +
                            ", expected " + rt::ColorToString(expected));
}

void ExpectFormMode(const rt::TCustomForm& form, int mode) {
    if (!rt::IsPublishedProp(&form, "FormMode"))
        throw rt::Exception(form.Name() + " (" + form.ClassName() +
                            ") has no published property FormMode");
    const rt::Int64 actual = rt::GetPropOrdinal(&form, "FormMode");
    if (actual != mode)
        throw rt::Exception(form.Name() + " is in mode " + std::to_string(actual) + ", expected " +
                            std::to_string(mode));
}

void ExpectStatusText(const rt::TCustomForm& form, int panel, std::string_view text) {
    rt::TStatusBar* bar = firstStatusBar(form);
    if (!bar)
        throw rt::Exception(form.Name() + " has no status bar");
    rt::AnsiString actual;
    if (bar->SimplePanel()) {
        if (panel != 0)
            throw rt::Exception(bar->Name() + " shows one simple panel, not panel " +
                                std::to_string(panel));
        actual = bar->SimpleText();
    } else {
        if (panel >= bar->Panels()->Count())
            throw rt::Exception(bar->Name() + " has " + std::to_string(bar->Panels()->Count()) +
                                " panel(s), not panel " + std::to_string(panel));
        actual = bar->Panels()->Items(panel)->Text();
    }
    if (actual != text)
        throw rt::Exception(bar->Name() + " panel " + std::to_string(panel) + " shows " +
                            quoted(actual) + ", expected " + quoted(text));
}

void ExpectProperty(const rt::TComponent& component, std::string_view property,
                    std::string_view text) {
    rt::AnsiString actual;
    try {
        actual = rt::GetPropPath(&component, property);
    } catch (const rt::Exception& e) {
        throw rt::Exception(component.Name() + "." + rt::AnsiString(property) + ": " + e.Message());
    }
    if (actual != text)
        throw rt::Exception(component.Name() + "." + rt::AnsiString(property) + " is " +
                            quoted(actual) + ", expected " + quoted(text));
}

} // namespace host
