// The broker's calls of the host's pick-list window service: lookups, phrases, special
// characters and the calculator.

#include <vector>

#include "data/BrokerForm.h"
#include "data/Brokers.h"
#include "rt/Cp936Literal.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

Variant TBrokers::OpenLookup(const TLookupRequest& request) {
    IBrokerForm* form = formLink();
    // Without a form the phase is Idle and the rights mask is 0.
    const TPickPhase phase = form ? form->PickPhase() : TPickPhase::Idle;
    const AnsiString baseLimited = ServerSettings()->Values("BaseLimited");
    if (phase == TPickPhase::Gathering) {
        const int product = productIDOr3();
        // The request is stored for the pick window and nothing is looked up, so an empty variant
        // is returned.
        form->StorePickRequest(
            rt::VarArrayOf({Variant(request.Table), Variant(request.QueryNo), request.FilterValues,
                            Variant(1), Variant(product), Variant(CompanyDB), Variant(product),
                            Variant(request.FieldList), Variant(""), Variant(""),
                            Variant(baseLimited), Variant(""), Variant(""), Variant("9")}));
        return {};
    }
    if (phase == TPickPhase::Returning)
        return form->PickAnswer();
    if (!IsAutomationObject(F2Window))
        return {};
    // Bits 1 and 3 (0b1010) set the first flag and bits 0 and 2 (0b0101) the second, so a mask of
    // 0b0010 gives true, false.
    const unsigned rights = form ? form->DataRightsMask() : 0;
    // A window of 0 means the form's window.
    const rt::Integer window = request.Window != 0 ? request.Window : FormWindow();
    std::vector<Variant> args{rt::VarArrayOf({
        Variant(request.Table),
        Variant(request.QueryNo),
        request.FilterValues,
        Variant(request.SeveralRows),
        Variant(request.TypedText),
        Variant(CompanyID),
        Variant(CompanyDB),
        Variant(window),
        Variant(1),
        Variant(request.LookupFlag),
        Variant(productIDOr3()),
        Variant(request.FieldList),
        Variant(""),
        Variant(""),
        Variant(baseLimited),
        Variant((rights & 0b1010u) != 0),
        Variant((rights & 0b0101u) != 0),
        Manager,
        Variant(UserID),
    })};
    return rt::OleInvoke(F2Window, "F2GetData", args);
}

AnsiString TBrokers::GetPhrase(std::string_view text) {
    if (!IsAutomationObject(F2Window))
        return {};
    std::vector<Variant> args{Variant(UserID), Variant(CompanyID), Variant(FormWindow()),
                              Variant(text)};
    // The phrase comes back in the fourth argument slot. A negative numeric answer means none, and
    // an empty text is returned.
    const Variant answer = rt::OleInvoke(F2Window, "GetPhrase2", args);
    if (rt::VarIsNumeric(answer) && answer.AsInteger() < 0)
        return {};
    return rt::VarToStr(args[3]);
}

Variant TBrokers::ShowCharaters(int& codePage, bool flag, std::string_view company,
                                std::string_view user, std::string_view window) {
    if (!IsAutomationObject(F2Window))
        return {};
    // An empty company, user or window is replaced by the broker's own.
    std::vector<Variant> args{
        Variant(company.empty() ? CompanyID : AnsiString(company)),
        Variant(user.empty() ? UserID : AnsiString(user)),
        Variant(window.empty() ? rt::IntToStr(FormWindow()) : AnsiString(window)),
        Variant(codePage), Variant(flag)};
    const Variant answer = rt::OleInvoke(F2Window, "ShowCharaters", args);
    // codePage is updated only when the service leaves a number in its slot.
    if (rt::VarIsNumeric(args[3]))
        codePage = args[3].AsInteger();
    return answer;
}

AnsiString TBrokers::GetCalcValue(std::string_view expression) {
    if (!IsAutomationObject(F2Window))
        return {};
    try {
        std::vector<Variant> args{Variant(expression), Variant(FormWindow())};
        return rt::VarToStr(rt::OleInvoke(F2Window, "GetCalcValue", args));
    } catch (const rt::EAbort&) {
        throw;
    } catch (const rt::Exception&) {
        ShowMessageCode("E", "000032", 2, true, 936,
                        {AnsiString("请更新F2WindowC.dll"_cp936) + "\r"});
        return {};
    }
}

} // namespace kc
