// The validator and counter services.

#include "Services.h"

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace host {

// Looks the call up by name on the session's services object; the argument vector is handed to
// Invoke as it is, so the caller sees whatever Invoke leaves in it.
rt::Variant ForwardToServices(const HostContext& context, std::string_view name,
                              std::vector<rt::Variant>& args) {
    // Anything but a dispatch object, such as an Empty variant, raises an error that names the
    // service, so no call is tried without one.
    if (context.Services.Type() != rt::varDispatch)
        throw rt::Exception("Not logged in: no server services for " + std::string(name));
    return context.Services.Invoke(name, args);
}

// Finds a kept text under a key of the form "KIND;CODE". For kind "t" and code "42" it tries
// "E;42" twice, then any longer key ending in ";42", else returns an empty text.
rt::AnsiString KeptMessageText(const HostContext& context, std::string_view kind,
                               std::string_view code) {
    // Upper-casing makes "t" and "T" match alike, and T is then read as E.
    rt::AnsiString k = rt::UpperCase(kind);
    if (k == "T")
        k = "E";
    const rt::AnsiString suffix = ";" + rt::AnsiString(code);
    // The kind's own key comes first, then the E key as a fallback.
    for (const rt::AnsiString& key : {k + suffix, "E" + suffix})
        if (auto found = context.MessageTexts.find(key); found != context.MessageTexts.end())
            return found->second;
    // As a last resort any key ending in the suffix is taken; the size check skips a key that is
    // the suffix alone, and with several matches the map's order decides.
    for (const auto& [key, text] : context.MessageTexts)
        if (key.size() > suffix.size() && key.ends_with(suffix))
            return text;
    return {};
}

TValidatorService::TValidatorService(std::shared_ptr<const HostContext> context)
    : m_context(std::move(context)) {
    rawMethod("CheckValue", &TValidatorService::CheckValue);
    rawMethod("QueryData", &TValidatorService::QueryData);
    rawMethod("QueryMaxSeq", &TValidatorService::QueryMaxSeq);
    // ProductID (3 at start) and BaseLimited are kept in this object only and are never forwarded.
    property("ProductID", &TValidatorService::GetProductID, &TValidatorService::SetProductID);
    property("BaseLimited", &TValidatorService::GetBaseLimited, &TValidatorService::SetBaseLimited);
}

rt::Variant TValidatorService::CheckValue(std::vector<rt::Variant>& args) {
    return ForwardToServices(*m_context, "CheckValue", args);
}

rt::Variant TValidatorService::QueryData(std::vector<rt::Variant>& args) {
    return ForwardToServices(*m_context, "QueryData", args);
}

rt::Variant TValidatorService::QueryMaxSeq(std::vector<rt::Variant>& args) {
    return ForwardToServices(*m_context, "QueryMaxSeq", args);
}

TCounterService::TCounterService(std::shared_ptr<const HostContext> context)
    : m_context(std::move(context)) {
    rawMethod("GetSysInfo", &TCounterService::GetSysInfo);
    rawMethod("GETCOUNTER", &TCounterService::GETCOUNTER);
}

rt::Variant TCounterService::GetSysInfo(std::vector<rt::Variant>& args) {
    return ForwardToServices(*m_context, "GetSysInfo", args);
}

rt::Variant TCounterService::GETCOUNTER(std::vector<rt::Variant>& args) {
    // The company comes from the session when the caller leaves it out.
    if (args.size() == 2)
        args.push_back(
            rt::VarArrayOf({rt::Variant(m_context->Company), rt::Variant(m_context->CompanyDB)}));
    if (!args.empty())
        ++m_context->CounterCalls[rt::UpperCase(rt::Trim(rt::VarToStr(args[0])))];
    // The server works on a copy; afterwards each position present in both vectors is copied back,
    // so args keeps its length whatever the call does.
    std::vector<rt::Variant> call(args);
    rt::Variant answer = ForwardToServices(*m_context, "GETCOUNTER", call);
    for (std::size_t i = 0; i < args.size() && i < call.size(); ++i)
        args[i] = call[i];
    return answer;
}

} // namespace host
