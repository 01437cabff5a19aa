// The broker's identity, manager slot and coded messages.

#include "entry/Brokers.h"

#include "rt/Exceptions.h"
#include "rt/TypInfo.h"
#include "rt/ui/Dialogs.h"

namespace kc {

RT_REGISTER_CLASS(TBrokers)

TBrokers::TBrokers(rt::TComponent* owner) : rt::TComponent(owner) {}

TBrokers::~TBrokers() = default;

rt::AnsiString TBrokers::GetMessageText(std::string_view kind, std::string_view code) {
    try {
        return rt::VarToStr(Manager.Call("GetMessage", rt::AnsiString(kind), rt::AnsiString(code)));
    } catch (const rt::Exception&) {
        // A manager that cannot answer leaves the code itself as the only text.
        return {};
    }
}

int TBrokers::ShowMessageCode(std::string_view kind, std::string_view code) {
    rt::AnsiString text = GetMessageText(kind, code);
    if (text.empty())
        text = rt::AnsiString(kind) + ";" + rt::AnsiString(code);
    rt::TMsgDlgType type = rt::mtInformation;
    if (kind == "E" || kind == "T")
        type = rt::mtError;
    else if (kind == "W" || kind == "C" || kind == "D")
        type = rt::mtWarning;
    else if (kind == "Q")
        type = rt::mtConfirmation;
    return rt::MessageDlg(text, type, {rt::mbOK});
}

} // namespace kc
