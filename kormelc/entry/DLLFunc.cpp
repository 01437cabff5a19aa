// The export and the registration variables.

#include "entry/DLLFunc.h"

#include "rt/Exceptions.h"

namespace kc {

// Both start as constant nulls, so nothing depends on static initialisation order; the library's
// start-up assigns them.
constinit const TDLLControllerClass* DLLControllerClass = nullptr;
constinit const rt::TClassInfo* frmRadicalClass = nullptr;

} // namespace kc

extern "C" kc::TDLLBaseController* GetController() {
    // Without a registered class no controller can be built, so the export raises instead of
    // returning null.
    if (!kc::DLLControllerClass)
        throw rt::Exception("ZEV DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
    return kc::DLLControllerClass->Create();
}
