// Reading the user's settings document from the application server.

#include "config/MT_DocSource.h"

#include <vector>

#include "rt/CodePage.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"

namespace kc {

TMTDocLoad LoadUserSettingsDoc(const rt::Variant& appServer, std::string_view companyID,
                               std::string_view progID) {
    TMTDocLoad result;
    result.Doc = std::make_unique<TMT_Doc>();
    try {
        std::vector<rt::Variant> args{rt::Variant(rt::AnsiString(companyID)),
                                      rt::Variant(rt::AnsiString(progID))};
        const rt::Variant answer = rt::OleInvoke(appServer, "GetFormat", args);
        if (answer.IsEmpty() || answer.IsNull())
            return result;
        const rt::AnsiString text = rt::ConvertCodePage(answer.AsString(), 936, rt::CP_ACP);
        if (!text.empty())
            result.Doc->LoadXml(text);
    } catch (const std::exception& e) {
        // LoadXml leaves the empty document in place when it refuses the text.
        result.Failure = e.what();
    }
    return result;
}

} // namespace kc
