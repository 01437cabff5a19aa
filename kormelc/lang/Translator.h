#pragma once
// TTranslator: the external GB <-> Big5 translator library, loaded by name at run time.

#include <string_view>

#include "rt/Types.h"

namespace kc {

// The translator library's file name.
inline constexpr std::string_view TranslatorLibraryName = "Dirideruvu.so";
// Raised (with the library name) when the library cannot be loaded.
inline constexpr std::string_view ErrLoadLibrary = "Load Library %s Error!";
// Raised when the library lacks "GBtoBIG5" or "BIG5toGB".
inline constexpr std::string_view ErrProcAddress = "Get Library Procedure Address Error!";

// Holds the loaded translator library and its entry points; unloads it when destroyed.
class TTranslator {
public:
    // An entry point: a NUL-terminated text in, a text out (owned by the library).
    using TTextProc = const char* (*)(const char*);

    // Loads the library from the library search path, else from the module's folder.
    TTranslator();
    ~TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    // GB text to Big5 through "GBtoBIG5".
    rt::AnsiString GBtoBIG5(std::string_view text) const;
    // Big5 text to GB through "BIG5toGB".
    rt::AnsiString BIG5toGB(std::string_view text) const;

private:
    static rt::AnsiString call(TTextProc proc, std::string_view text);

    void* m_handle = nullptr;
    TTextProc m_gbToBig5 = nullptr;
    TTextProc m_big5ToGB = nullptr;
    TTextProc m_getBig5Data = nullptr;
    TTextProc m_getGBData = nullptr;
    TTextProc m_saveOrder = nullptr;
};

} // namespace kc
