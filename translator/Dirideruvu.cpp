// The GB <-> Big5 translator library loaded by the module at run time. It converts by
// character between code pages 936 and 950, simplified <-> traditional, with the tables of the
// "Language" mapping file; characters the tables lack take the platform route through UTF-16.
//
// Memory rule: a returned text lives in a buffer of the calling thread and stays valid until
// that thread's next call of any entry point of this library. A null argument counts as "".
//
// The mapping file is looked up once, on first use: $KORMEL_LANGUAGE_FILE, then "Language"
// next to this library, then <library folder>/../share/Language (the build tree), then the
// launcher's ClientPath. Without a readable file every character takes the platform route.

#include <dlfcn.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "lang/LanguageTable.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/Log.h"
#include "rt/Registry.h"

namespace {

std::unique_ptr<kc::TLanguageTables> LoadFrom(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return std::make_unique<kc::TLanguageTables>(kc::ParseLanguageText(text.str()));
    } catch (const rt::Exception& e) {
        rt::LogModule.Write("translator: mapping file " + path + " not read: " + e.Message());
        return nullptr;
    }
}

std::string ClientPathLanguageFile() {
    try {
        rt::TRegistry reg;
        reg.SetRootKey(rt::HKEY_LOCAL_MACHINE);
        if (reg.OpenKeyReadOnly("Software\\ZEV\\Vantor") && reg.ValueExists("ClientPath")) {
            rt::AnsiString dir = reg.ReadString("ClientPath");
            if (!dir.empty())
                return rt::ToOsPath(rt::IncludeTrailingBackslash(dir) + "Language");
        }
    } catch (const rt::Exception& e) {
        rt::LogModule.Write("translator: launcher ClientPath not read: " + e.Message());
    }
    return {};
}

const kc::TLanguageTables* Tables() {
    static std::once_flag once;
    static std::unique_ptr<kc::TLanguageTables> tables;
    std::call_once(once, [] {
        if (const char* env = std::getenv("KORMEL_LANGUAGE_FILE"); env && *env) {
            tables = LoadFrom(env);
            if (tables)
                return;
        }
        Dl_info info{};
        static const int anchor = 0;
        if (dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr) {
            std::string dir = rt::ToOsPath(rt::ExtractFilePath(info.dli_fname));
            for (const char* rel : {"Language", "../share/Language"}) {
                tables = LoadFrom(dir + rel);
                if (tables)
                    return;
            }
        }
        if (std::string path = ClientPathLanguageFile(); !path.empty())
            tables = LoadFrom(path);
    });
    return tables.get();
}

// The calling thread's result buffer.
const char* Result(std::string text) {
    thread_local std::string buffer;
    buffer = std::move(text);
    return buffer.c_str();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* GBtoBIG5(const char* text) {
    return Result(kc::GBToBig5WithTables(text ? text : "", Tables()));
}

__attribute__((visibility("default"))) const char* BIG5toGB(const char* text) {
    return Result(kc::Big5ToGBWithTables(text ? text : "", Tables()));
}

// The remaining entry points of the library's interface answer neutrally.
__attribute__((visibility("default"))) const char* GetBIG5Data(const char*) {
    return Result({});
}
__attribute__((visibility("default"))) const char* GetGBData(const char*) {
    return Result({});
}
__attribute__((visibility("default"))) const char* SaveOrder(const char*) {
    return Result({});
}

} // extern "C"
