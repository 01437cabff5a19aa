#pragma once
// TDLLMTCtrller: the controller of a maintenance module. It owns the module form, reports the
// form's show, hide, close and destroy to the host and keeps the form's result after it is gone.

#include "entry/DLLBaseCtrller.h"

namespace kc {

class TfrmRadical;

// The interface version the module expects of the host's DependencyVersion.
inline constexpr rt::Integer ModuleInterfaceVersion = 8000;

// The concrete controller for a maintenance module.
class TDLLMTCtrller : public TDLLBaseController {
    RT_CLASS(TDLLMTCtrller, TDLLBaseController)
public:
    TDLLMTCtrller() = default;
    // Closes a form still held (events 0x140 and 0x130).
    ~TDLLMTCtrller() override;

    // ---- Fields, after the base class's ----
    // The form this controller owns; nullptr when none exists.
    TfrmRadical* Form = nullptr;

    void GetVersionText(rt::WideString& text) override;
    bool GetVisible() override;
    void SetVisible(std::uint16_t flag) override;
    rt::HWND GetHandle() override;
    std::int32_t Initialize(const rt::Variant& params) override;
    std::int32_t SetQueryCondition(const rt::Variant& condition) override;
    std::int32_t SetOpenMode(std::int32_t mode, std::int32_t rights,
                             const rt::Variant& param) override;
    void ShowModalForm(rt::Variant& result) override;
    void CloseForm(std::int32_t flag) override;
    std::int32_t GetLoginInfo(rt::Variant& info) override;
    bool IsEmpty() override;
    void DoShow(rt::TObject* Sender) override;
    void DoHide(rt::TObject* Sender) override;
    void DoDestroy(rt::TObject* Sender) override;
    void DoClose(rt::TObject* Sender, rt::TCloseAction& Action) override;

protected:
    // The form's own handlers from before hooking.
    rt::TNotifyEvent FSavedOnShow;
    rt::TNotifyEvent FSavedOnHide;
    rt::TNotifyEvent FSavedOnDestroy;
    rt::TCloseEvent FSavedOnClose;

private:
    // Asks the manager's DependencyVersion; raises the version errors.
    void checkHostVersion();
    // Installs DoShow, DoHide, DoDestroy and DoClose on the form, never over themselves.
    void hookFormEvents();
};

// The rights mask of a form after the host's rights flags took away what they deny.
std::uint16_t NarrowRights(std::uint16_t rights, std::int32_t hostFlags);
// The form's open mode for a host mode, and whether the mode's parameter is kept.
struct TOpenModeMapping {
    std::uint8_t OpenMode;
    bool KeepsParam;
};
TOpenModeMapping MapOpenMode(std::int32_t hostMode);

// Sets DLLControllerClass to TDLLMTCtrller (once, however often it is called).
void InitializeDLLMTCtrller();
// Undoes InitializeDLLMTCtrller when it was called as often as that.
void FinalizeDLLMTCtrller();

} // namespace kc
