#pragma once
// The error border of the services' members.

#include <exception>

#include "kormel/app/CodeBorder.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/store/StoreError.h"
#include "rt/Exceptions.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"

namespace kormel::services {

// Runs a member body; failures that are not the runtime's own reach the client as an
// automation error with the message in the client's code page.
template <class F> auto guarded(unsigned codePage, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const rt::Exception&) {
        throw;
    } catch (const app::BorderError& e) {
        throw rt::EOleException(rt::AnsiString(e.what()), rt::DISP_E_TYPEMISMATCH, "BorderError");
    } catch (const store::StoreError& e) {
        // Statements and schema names stay in the server's log.
        throw rt::EOleException(rt::AnsiString(app::hiddenError("The request", e)),
                                rt::E_UNEXPECTED, "KormelServer.Services");
    } catch (const std::exception& e) {
        app::CodeBorder border(codePage);
        throw rt::EOleException(rt::AnsiString(border.toClient(e.what())), rt::E_UNEXPECTED,
                                "KormelServer.Services");
    }
}

} // namespace kormel::services
