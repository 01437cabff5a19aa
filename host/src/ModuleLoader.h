#pragma once
// Finding and loading a module library by program code.

#include <memory>
#include <string_view>
#include <vector>

#include "entry/DLLBaseCtrller.h"
#include "rt/Types.h"

namespace host {

// The module's export.
using GetControllerFn = kc::TDLLBaseController* (*)();

// The file of program (e.g. AJSI05 -> AJSI05C.so) in the first folder holding it; "" if none.
rt::AnsiString FindModuleFile(std::string_view program, const std::vector<rt::AnsiString>& folders);

// A loaded module library; released when destroyed (free its controllers first). Its code stays
// mapped: the runtime's class registries may still refer to it.
class TModuleLibrary {
public:
    // Loads file and looks up GetController; raises with the loader's reason on failure.
    explicit TModuleLibrary(const rt::AnsiString& file);
    ~TModuleLibrary();
    TModuleLibrary(const TModuleLibrary&) = delete;
    TModuleLibrary& operator=(const TModuleLibrary&) = delete;

    const rt::AnsiString& FileName() const { return m_file; }
    // A new controller owned by the caller.
    std::unique_ptr<kc::TDLLBaseController> NewController() const;

private:
    rt::AnsiString m_file;
    void* m_handle = nullptr;
    GetControllerFn m_get = nullptr;
};

} // namespace host
