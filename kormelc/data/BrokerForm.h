#pragma once
// IBrokerForm: what the broker asks of the form that owns it. A broker whose owner is not such
// a form takes the code pages and the display conversion from the owner's code converter (or
// the process's code page without one), and has no data rights and no pick exchange.

#include <string_view>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace kc {

// The phase of the pick window's parameter exchange with the form.
enum class TPickPhase {
    // No exchange: lookups go to the pick-list service.
    Idle,
    // The pick window asks for the form's parameters: the lookup request is stored instead.
    Gathering,
    // The pick window hands its answer back: the lookup answers the form's returned value.
    Returning,
};

// Implemented by the maintenance form root for the broker it owns.
class IBrokerForm {
public:
    virtual ~IBrokerForm() = default;

    // The interface and database code pages ("936", "950", "437").
    virtual rt::AnsiString InterfaceCodePage() const = 0;
    virtual rt::AnsiString DatabaseCodePage() const = 0;
    // The interface convert mode (0, 2 or 4).
    virtual int DisplayConvertMode() const = 0;
    // Design (GB) text in the display code page.
    virtual rt::AnsiString ToDisplayText(std::string_view text) const = 0;
    // The data-rights mask: bits 0 to 3 as the lookup request reads them.
    virtual unsigned DataRightsMask() const = 0;
    // Gives the focus back after a message dialog.
    virtual void RestoreFocusAfterMessage() = 0;

    // The pick exchange: its phase, the place a gathered request goes, the value returned.
    virtual TPickPhase PickPhase() const { return TPickPhase::Idle; }
    virtual void StorePickRequest(const rt::Variant& request) { (void)request; }
    virtual rt::Variant PickAnswer() const { return {}; }
};

} // namespace kc
