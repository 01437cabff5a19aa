// The work-centre manager.

#include "Manager.h"

#include "AccountTree.h"
#include "F2WindowService.h"
#include "Services.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"

namespace host {

using rt::Variant;

// The account tree registrar is built in the initializer list from m_context, which works because
// m_context is declared before m_accountTree and members are initialised in declaration order. A
// raw method gets the argument vector as it is, while method and property bind typed calls.
TWorkCenterManager::TWorkCenterManager(std::shared_ptr<HostContext> context)
    : m_context(std::move(context)), m_accountTree(RegisterAccountTree(m_context)) {
    method("DependencyVersion", &TWorkCenterManager::DependencyVersion);
    rawMethod("Connect", &TWorkCenterManager::Connect);
    method("Com_Validator", &TWorkCenterManager::Com_Validator);
    method("Com_F2Window", &TWorkCenterManager::Com_F2Window);
    method("Com_Counter", &TWorkCenterManager::Com_Counter);
    method("GetMessage", &TWorkCenterManager::GetMessage);
    rawMethod("ExecWork", &TWorkCenterManager::ExecWork);
    property("ProductID", &TWorkCenterManager::ProductID);
    rawMethod("CallHelp", &TWorkCenterManager::CallHelp);
}

rt::Integer TWorkCenterManager::DependencyVersion() {
    return m_context->DependencyVersion;
}

// Returns 0 only when args[0] equals the session user, ignoring case, and any non-empty second
// argument equals the session company. For example, ("ADMIN") with user "admin" gives 0, but
// ("admin", "X") with company "Y" gives -1. An empty or null company argument counts as not given.
Variant TWorkCenterManager::Connect(std::vector<Variant>& args) {
    // A module started on its own asks whether its user is the one logged in here; the host
    // never lets it act as somebody else.
    if (args.empty() || m_context->User.empty())
        return Variant(-1);
    if (!rt::SameText(rt::VarToStr(args[0]), m_context->User))
        return Variant(-1);
    if (args.size() > 1 && !rt::VarIsEmptyOrNull(args[1]) &&
        !rt::SameText(rt::VarToStr(args[1]), m_context->Company))
        return Variant(-1);
    return Variant(0);
}

// Each Com_ getter builds its service on the first call, while the cached Variant holds no
// dispatch object. Later calls hand back that same object.
Variant TWorkCenterManager::Com_Validator() {
    if (m_validator.Type() != rt::varDispatch)
        m_validator = rt::CreateAutoObject<TValidatorService>(m_context);
    return m_validator;
}

Variant TWorkCenterManager::Com_F2Window() {
    if (m_f2Window.Type() != rt::varDispatch)
        m_f2Window = rt::CreateAutoObject<TF2WindowService>(m_context);
    return m_f2Window;
}

Variant TWorkCenterManager::Com_Counter() {
    if (m_counter.Type() != rt::varDispatch)
        m_counter = rt::CreateAutoObject<TCounterService>(m_context);
    return m_counter;
}

rt::AnsiString TWorkCenterManager::GetMessage(const rt::AnsiString& kind,
                                              const rt::AnsiString& code) {
    // Kind and code are stored in the context before the server is asked, so they are recorded
    // even when the call fails.
    m_context->LastMessageKind = kind;
    m_context->LastMessageCode = code;
    // The interface code page is sent so the server can answer in the code page the header
    // promises.
    std::vector<Variant> args{Variant(kind), Variant(code), Variant(m_context->UICodePage)};
    try {
        return rt::VarToStr(ForwardToServices(*m_context, "GetMessage", args));
    } catch (const rt::Exception&) {
        // The server is out of reach: the texts kept at login still say what happened.
        rt::AnsiString kept = KeptMessageText(*m_context, kind, code);
        // With no kept text, the original exception is rethrown unchanged.
        if (kept.empty())
            throw;
        return kept;
    }
}

// Only the third item of args[0], the program code, is used, and it is upper-cased. For example,
// [user, company, "ajsi05", window] opens "AJSI05". args[1] is passed on as params, or an empty
// Variant when missing, and OpenProgram's number is the answer.
Variant TWorkCenterManager::ExecWork(std::vector<Variant>& args) {
    // -1: the program's file does not exist (also when the host cannot open programs).
    if (args.empty() || !rt::VarIsArray(args[0]) || !m_context->OpenProgram)
        return Variant(-1);
    const Variant& ids = args[0];
    // An array of fewer than three items has no program slot, so it is answered as a missing
    // program.
    if (rt::VarArrayCount(ids) < 3)
        return Variant(-1);
    const rt::AnsiString program = rt::UpperCase(rt::VarToStr(rt::VarArrayItem(ids, 2)));
    const Variant params = args.size() > 1 ? args[1] : Variant();
    return Variant(m_context->OpenProgram(program, params));
}

Variant TWorkCenterManager::CallHelp(std::vector<Variant>&) {
    return Variant(0);
}

} // namespace host
