#pragma once
// The expectations of scripted sessions on a program's window; each raises rt::Exception with
// the reason when it does not hold.

#include <string_view>

#include "rt/Types.h"
#include "rt/ui/Controls.h"
#include "rt/ui/Forms.h"

namespace host {

// A component of form by name: the form itself, a component it owns, else a dotted path from
// the application's forms. Raises naming what was not found.
rt::TComponent& FindScriptComponent(rt::TCustomForm& form, const rt::AnsiString& name);
// The same, for commands that need a control.
rt::TControl& FindScriptControl(rt::TCustomForm& form, const rt::AnsiString& name);

// The control's Enabled or Visible property is expected.
void ExpectEnabled(const rt::TControl& control, bool expected);
void ExpectVisible(const rt::TControl& control, bool expected);
// The control's Color is colour (a name such as clRed or a number).
void ExpectColor(const rt::TControl& control, std::string_view colour);
// The form's published FormMode (0 browse, 1 edit, 2 add) is mode.
void ExpectFormMode(const rt::TCustomForm& form, int mode);
// Panel (0-based) of the form's first status bar shows text (a simple panel counts as panel 0).
void ExpectStatusText(const rt::TCustomForm& form, int panel, std::string_view text);
// The published property (a dotted path such as Font.Name allowed) reads as text.
void ExpectProperty(const rt::TComponent& component, std::string_view property,
                    std::string_view text);

} // namespace host
