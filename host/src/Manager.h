#pragma once
// The work-centre manager "TolvarWorkCenter.Manager" the host hands to every controller.

#include <memory>
#include <vector>

#include "HostContext.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"

namespace host {

// The manager's ProgID.
inline constexpr std::string_view kManagerProgID = "TolvarWorkCenter.Manager";
// The interface version the host reports unless told otherwise.
inline constexpr int kDependencyVersion = 8000;

// The work-centre manager: version, login check, the three service objects, messages, opening
// other programs and the product. It also makes the account tree creatable by its ProgID.
class TWorkCenterManager : public rt::TAutoObject<TWorkCenterManager> {
public:
    explicit TWorkCenterManager(std::shared_ptr<HostContext> context);

    rt::Integer DependencyVersion();
    // (user ID [, company ID]) -> 0 when it names the logged-in user (and company); -1 otherwise.
    rt::Variant Connect(std::vector<rt::Variant>& args);
    rt::Variant Com_Validator();
    rt::Variant Com_F2Window();
    rt::Variant Com_Counter();
    // (kind, code) -> the template in the interface code page; "" when none.
    rt::AnsiString GetMessage(const rt::AnsiString& kind, const rt::AnsiString& code);
    // ([user, company, program, window], params, input, &mode, &result) -> 0 or more, -1..-7.
    rt::Variant ExecWork(std::vector<rt::Variant>& args);
    rt::Integer ProductID() { return 3; }
    // (help file, topic...) -> 0; the host has no help viewer.
    rt::Variant CallHelp(std::vector<rt::Variant>& args);

    const HostContext& Context() const { return *m_context; }

private:
    std::shared_ptr<HostContext> m_context;
    rt::Variant m_validator;
    rt::Variant m_f2Window;
    rt::Variant m_counter;
    // "DeriDerU.Class1" creatable in this process while the manager lives.
    std::unique_ptr<rt::TProgIDRegistrar> m_accountTree;
};

} // namespace host
