#pragma once
// What the manager and its services share: the server's services object and who is logged in.

#include <functional>
#include <map>
#include <string>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace host {

// One logged-in session of the host, shared by the manager and its service objects.
struct HostContext {
    // "KormelServer.Services" (in-process or a proxy over TCP).
    rt::Variant Services;
    rt::AnsiString User;
    rt::AnsiString Company;
    rt::AnsiString CompanyDB;
    // The interface code page ("936", "950", "437") messages and pick captions are chosen by.
    rt::AnsiString UICodePage = "936";
    int DependencyVersion = 8000;
    // Opens another program of this host; answers 0 or more, or -1..-7. Unset: -1.
    std::function<int(const rt::AnsiString& program, const rt::Variant& params)> OpenProgram;
    // The last coded message a module fetched through the manager's GetMessage (kind, code);
    // scripts check it, as the message's text alone does not tell which code it was.
    rt::AnsiString LastMessageKind;
    rt::AnsiString LastMessageCode;
    // The coded messages of the interface's language, read at login ("KIND;CODE" to template),
    // so a message still reads right when the server is out of reach.
    std::map<rt::AnsiString, rt::AnsiString> MessageTexts;
    // How often each named counter service (GETCOUNTER's name, upper-cased) was called; scripts
    // check that a window sent nothing, or sent once.
    mutable std::map<std::string, int> CounterCalls;
};

// The kept template of a coded message: kind "T" reads as "E", a kind without its own text
// takes the code's "E" text, else any text of the code; "" when none was kept.
rt::AnsiString KeptMessageText(const HostContext& context, std::string_view kind,
                               std::string_view code);

// Calls name on the services object with args as they are (by-reference arguments come back in
// args); raises when nobody is logged in.
rt::Variant ForwardToServices(const HostContext& context, std::string_view name,
                              std::vector<rt::Variant>& args);

} // namespace host
