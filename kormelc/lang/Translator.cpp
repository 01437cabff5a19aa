/*
 * Loads the translator shared library with dlopen, trying the bare name through the system search
 * path first and then the running module's own folder. It resolves the library's five entry points
 * by name and wraps the two text conversions. The constructor throws when the library cannot be
 * loaded, or when either conversion entry is missing, closing the handle in that case. The
 * destructor closes the handle, and call turns a null result into an empty string.
 */
#include "lang/Translator.h"

#include <dlfcn.h>

#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/Format.h"

namespace kc {

namespace {

void* OpenLibrary() {
    rt::AnsiString name(TranslatorLibraryName);
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
        return handle;
    // Next to the module file, where the launcher installs it.
    static const int anchor = 0;
    rt::AnsiString beside = rt::ExtractFilePath(rt::GetModuleFileName(&anchor)) + name;
    return dlopen(rt::ToOsPath(beside).c_str(), RTLD_NOW | RTLD_LOCAL);
}

TTranslator::TTextProc Proc(void* handle, const char* name) {
    return reinterpret_cast<TTranslator::TTextProc>(dlsym(handle, name));
}

} // namespace

TTranslator::TTranslator() : m_handle(OpenLibrary()) {
    if (m_handle == nullptr)
        throw rt::Exception(rt::Format(ErrLoadLibrary, {rt::AnsiString(TranslatorLibraryName)}));
    m_gbToBig5 = Proc(m_handle, "GBtoBIG5");
    m_big5ToGB = Proc(m_handle, "BIG5toGB");
    m_getBig5Data = Proc(m_handle, "GetBIG5Data");
    m_getGBData = Proc(m_handle, "GetGBData");
    m_saveOrder = Proc(m_handle, "SaveOrder");
    if (m_gbToBig5 == nullptr || m_big5ToGB == nullptr) {
        dlclose(m_handle);
        throw rt::Exception(rt::AnsiString(ErrProcAddress));
    }
}

TTranslator::~TTranslator() {
    dlclose(m_handle);
}

rt::AnsiString TTranslator::call(TTextProc proc, std::string_view text) {
    // The temporary AnsiString lives until the end of the full expression, so its buffer stays
    // valid for the call; the library-owned result is copied at once.
    const char* out = proc(rt::AnsiString(text).c_str());
    return out ? rt::AnsiString(out) : rt::AnsiString();
}

rt::AnsiString TTranslator::GBtoBIG5(std::string_view text) const {
    return call(m_gbToBig5, text);
}

rt::AnsiString TTranslator::BIG5toGB(std::string_view text) const {
    return call(m_big5ToGB, text);
}

} // namespace kc
