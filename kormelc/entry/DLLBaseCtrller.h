#pragma once
// The controller interface between the host and a module library. The host loads the library,
// calls its export GetController and drives the module only through the returned object. The
// host is compiled against this header: the order and types of the fields and of the virtual
// operations are binding, so new members go after the reserved slot of a derived class only.

#include <cstdint>

#include "rt/Events.h"
#include "rt/Persistent.h"
#include "rt/Types.h"
#include "rt/Variant.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Messages.h"

namespace kc {

class TDLLBaseController;

// Event codes the controller reports through OnEvent.
inline constexpr rt::Integer DLL_EVENT_CREATED = 0x100;
inline constexpr rt::Integer DLL_EVENT_SHOW = 0x110;
inline constexpr rt::Integer DLL_EVENT_HIDE = 0x120;
inline constexpr rt::Integer DLL_EVENT_DESTROY = 0x130;
inline constexpr rt::Integer DLL_EVENT_CLOSE = 0x140;

// The host's event callback: (event code, the controller that raised it).
using TDLLEvent = rt::TEvent<void(rt::Integer Code, TDLLBaseController* Controller)>;

// The abstract controller a module hands to the host.
class TDLLBaseController : public rt::TObject {
    RT_CLASS(TDLLBaseController, rt::TObject)
public:
    TDLLBaseController() = default;
    ~TDLLBaseController() override = default;
    TDLLBaseController(const TDLLBaseController&) = delete;
    TDLLBaseController& operator=(const TDLLBaseController&) = delete;

    // ---- Fields the host reads and writes directly, in this order ----
    // The host's work-centre manager automation object; set before Initialize.
    rt::Variant Manager;
    // The form's result code and value, captured when the form is destroyed.
    std::int32_t ReturnCode = 0;
    rt::Variant ReturnValue;
    // The host's event callback.
    TDLLEvent OnEvent;

    // ---- Virtual operations, in slot order ----
    // Slot 0: the form's version text into text; unchanged without a form.
    virtual void GetVersionText(rt::WideString& text) = 0;
    // Slot 1: true when a form exists and is visible.
    virtual bool GetVisible() = 0;
    // Slot 2: shows (flag != 0) or hides the form.
    virtual void SetVisible(std::uint16_t flag) = 0;
    // Slot 3: the form's window handle, 0 without a form.
    virtual rt::HWND GetHandle() = 0;
    // Slot 4: creates and initialises the form from the host's parameter array; 0 or -1.
    virtual std::int32_t Initialize(const rt::Variant& params) = 0;
    // Slot 5: the initial query condition; 0 or -1.
    virtual std::int32_t SetQueryCondition(const rt::Variant& condition) = 0;
    // Slot 6: open mode, rights flags and the mode's parameter; 0 or -1.
    virtual std::int32_t SetOpenMode(std::int32_t mode, std::int32_t rights,
                                     const rt::Variant& param) = 0;
    // Slot 7: shows the form modally, hands back its result value and closes it.
    virtual void ShowModalForm(rt::Variant& result) = 0;
    // Slot 8: frees the form; flag 0 reports the close (event 0x140) first.
    virtual void CloseForm(std::int32_t flag) = 0;
    // Slot 9: [user ID, company ID, program ID, program name] into info; 0 or -1.
    virtual std::int32_t GetLoginInfo(rt::Variant& info) = 0;
    // Slot 10: true when no form exists.
    virtual bool IsEmpty() = 0;
    // Slot 11: reports event 0x100.
    virtual void DoCreated();
    // Slots 12 to 15: the form's OnShow, OnHide, OnDestroy and OnClose handlers.
    virtual void DoShow(rt::TObject* Sender);
    virtual void DoHide(rt::TObject* Sender);
    virtual void DoDestroy(rt::TObject* Sender);
    virtual void DoClose(rt::TObject* Sender, rt::TCloseAction& Action);
    // Slot 16: calls OnEvent with code when it is assigned.
    virtual void DoEvent(std::int32_t code);
    // Slot 17: reserved.
    virtual void Reserved() {}
};

static_assert(sizeof(std::int32_t) == 4 && sizeof(rt::TMethod) == 2 * sizeof(void*),
              "the host reads ReturnCode as 32 bits and OnEvent as code + object");

} // namespace kc
