// Module libraries.

#include "ModuleLoader.h"

#include <dlfcn.h>

#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"

namespace host {

// A name holding a slash, backslash or dot is refused, so program stays one bare file name with no
// path part or extension. For example, "ajsi05" looks for AJSI05C.so in each non-empty folder in
// order, and the first folder holding it wins.
rt::AnsiString FindModuleFile(std::string_view program,
                              const std::vector<rt::AnsiString>& folders) {
    if (program.empty() || program.find_first_of("/\\.") != std::string_view::npos)
        return {};
    const rt::AnsiString name = rt::UpperCase(program) + "C.so";
    for (const rt::AnsiString& folder : folders) {
        if (folder.empty())
            continue;
        const rt::AnsiString file = rt::IncludeTrailingBackslash(folder) + name;
        if (rt::FileExists(file))
            return file;
    }
    return {};
}

TModuleLibrary::TModuleLibrary(const rt::AnsiString& file) : m_file(file) {
    const std::string path = rt::ToOsPath(file);
    // The module registers classes in the runtime's registries, which outlive it: keep its
    // code mapped after dlclose so nothing left there can point into freed memory.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (!m_handle) {
        const char* reason = ::dlerror();
        throw rt::Exception("Cannot load " + path + ": " + (reason ? reason : "unknown reason"));
    }
    // When the export is missing, the library is closed before raising. A constructor that throws
    // never runs its destructor, so nothing else would close the handle.
    m_get = reinterpret_cast<GetControllerFn>(::dlsym(m_handle, "GetController"));
    if (!m_get) {
        ::dlclose(m_handle);
        m_handle = nullptr;
        throw rt::Exception(path + " has no export GetController");
    }
}

TModuleLibrary::~TModuleLibrary() {
    if (m_handle)
        ::dlclose(m_handle);
}

// Each call asks the module for a fresh controller, and the caller owns it.
std::unique_ptr<kc::TDLLBaseController> TModuleLibrary::NewController() const {
    return std::unique_ptr<kc::TDLLBaseController>(m_get());
}

} // namespace host
