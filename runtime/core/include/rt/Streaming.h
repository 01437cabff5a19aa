#pragma once
// Loading components from a form layout (the object-text tree of ObjectText.h) into an existing
// root component: properties through the class registry, children created by class name and
// owned by the root, component references resolved once the whole tree is read, event
// handlers bound by name to the root's published methods, then Loaded() on everything.
//
// Deviations from the platform:
// - Loaded() runs on the children in the order they were read, then on the root last.
// - A reference that names no component in the root nor, through FindGlobalComponent, another
//   root raises EReadError at the end of the load instead of waiting for that root to appear.
// - An unknown class raises EClassNotFound "Class <name> not found" (not wrapped in EReadError).
// - After a failed load the root keeps the components created so far, still in csLoading.
// - SetParentComponent(parent) is called for each child whose HasParent() is true, with the
//   component of the enclosing object (the root for top-level children).

#include <functional>
#include <string_view>

#include "rt/Component.h"
#include "rt/ObjectText.h"

namespace rt {

// Parses utf8Text and reads it into root (see ReadComponentFromTree). Parse errors raise
// EReadError "<reason> (line L, column C)".
void LoadComponentFromText(TComponent* root, std::string_view utf8Text);

// Reads a parsed layout into root. The root's class must be, or derive from, the class the
// layout names; its name becomes the layout's. Children that the root already owns under the
// same name are reused (a name given twice in the layout raises EComponentError). Property
// errors raise EReadError "Error reading <Comp>.<Prop>: <why>".
void ReadComponentFromTree(TComponent* root, const objtext::ObjectNode& node);

// Finds a root component (form, data module) by name for references like "dmMain.dsMain".
using TFindGlobalComponent = std::function<TComponent*(std::string_view name)>;
// Installs the lookup the UI layer provides; an empty function removes it.
void SetFindGlobalComponent(TFindGlobalComponent finder);
// The root named name as the installed lookup sees it, or nullptr.
TComponent* FindGlobalComponent(std::string_view name);

} // namespace rt
