#pragma once
// TBrokers: the form's facade over the host's work-centre manager. This is the part the
// controller and the form root need today: the login identity, the program's name and the
// manager itself; the services reached through the manager join it with the server connection.

#include <string_view>

#include "rt/Component.h"
#include "rt/Variant.h"

namespace kc {

// The broker every maintenance form owns and hands to its data module.
class TBrokers : public rt::TComponent {
    RT_CLASS(TBrokers, rt::TComponent)
public:
    explicit TBrokers(rt::TComponent* owner = nullptr);
    ~TBrokers() override;

    // The program ID of the module, upper-case.
    rt::AnsiString ProgID;
    rt::AnsiString UserID;
    rt::AnsiString UserGroup;
    rt::AnsiString CompanyID;
    // The company's database name, passed with every query service call.
    rt::AnsiString CompanyDB;
    // The program's display name; empty until the program information is loaded.
    rt::AnsiString ProgramName;
    // The work-centre manager automation object handed in by the controller.
    rt::Variant Manager;

    // The host's message template for kind and code; "" when the manager cannot answer.
    rt::AnsiString GetMessageText(std::string_view kind, std::string_view code);
    // Shows the coded message kind/code in a message dialog and returns the dialog's answer.
    int ShowMessageCode(std::string_view kind, std::string_view code);
};

} // namespace kc
