// The abstract controller's event plumbing.

#include "entry/DLLBaseCtrller.h"

#include "rt/TypInfo.h"

namespace kc {

// Every Do* handler below ends in DoEvent, so when OnEvent is unassigned the five event codes are
// dropped without notice.
RT_REGISTER_CLASS(TDLLBaseController)

void TDLLBaseController::DoCreated() {
    DoEvent(DLL_EVENT_CREATED);
}

void TDLLBaseController::DoShow(rt::TObject*) {
    DoEvent(DLL_EVENT_SHOW);
}

void TDLLBaseController::DoHide(rt::TObject*) {
    DoEvent(DLL_EVENT_HIDE);
}

void TDLLBaseController::DoDestroy(rt::TObject*) {
    DoEvent(DLL_EVENT_DESTROY);
}

void TDLLBaseController::DoClose(rt::TObject*, rt::TCloseAction&) {
    DoEvent(DLL_EVENT_CLOSE);
}

// The controller itself is passed as the sender, so a host holding several controllers can tell
// them apart.
void TDLLBaseController::DoEvent(std::int32_t code) {
    if (OnEvent.Assigned())
        OnEvent(code, this);
}

} // namespace kc
