// Company texts in the interface's code page.

#include "DataText.h"

#include <dlfcn.h>

#include <string>

#include "rt/FileUtils.h"
#include "rt/Log.h"

namespace host {

namespace {

using TextProc = const char* (*)(const char*);

// The library the module converts with, found by name or in one of the module's folders.
constexpr const char* kTranslatorLibrary = "Dirideruvu.so";

// This process-wide state is shared by the functions below. Due and Folders are set by
// SetDataConversion, Tried makes loading happen at most once, and GBToBig5 caches the result.
struct Conversion {
    bool Due = false;
    std::vector<rt::AnsiString> Folders;
    bool Tried = false;
    TextProc GBToBig5 = nullptr;
};

Conversion& conversion() {
    static Conversion current;
    return current;
}

// The bare library name is tried first, then each folder in order until one loads. The library
// handle is kept open, and the outcome is cached even when it is a failure. A later
// SetDataConversion with new folders therefore does not retry.
TextProc gbToBig5() {
    Conversion& c = conversion();
    if (c.Tried)
        return c.GBToBig5;
    c.Tried = true;
    void* handle = dlopen(kTranslatorLibrary, RTLD_NOW | RTLD_LOCAL);
    for (const rt::AnsiString& folder : c.Folders) {
        if (handle)
            break;
        handle =
            dlopen(rt::ToOsPath(rt::IncludeTrailingBackslash(folder) + kTranslatorLibrary).c_str(),
                   RTLD_NOW | RTLD_LOCAL);
    }
    if (handle)
        c.GBToBig5 = reinterpret_cast<TextProc>(dlsym(handle, "GBtoBIG5"));
    if (!c.GBToBig5)
        rt::LogHost.Write(std::string("the translator library ") + kTranslatorLibrary +
                          " cannot be used: company texts are shown as the server sends them");
    return c.GBToBig5;
}

} // namespace

void SetDataConversion(std::string_view uiCodePage, std::string_view dbCodePage,
                       const std::vector<rt::AnsiString>& libraryFolders) {
    Conversion& c = conversion();
    // Only a Big5 interface on a GB database is converted. Every other pair passes text through.
    c.Due = uiCodePage == "950" && dbCodePage == "936";
    c.Folders = libraryFolders;
}

rt::AnsiString DataTextToUI(std::string_view text) {
    if (!conversion().Due || text.empty())
        return rt::AnsiString(text);
    const TextProc convert = gbToBig5();
    if (!convert)
        return rt::AnsiString(text);
    // The view need not end in a null byte, so a null-terminated copy is handed to the library.
    const std::string copy(text);
    const char* converted = convert(copy.c_str());
    // A null answer from the library falls back to the unconverted text.
    return converted ? rt::AnsiString(converted) : rt::AnsiString(text);
}

} // namespace host
