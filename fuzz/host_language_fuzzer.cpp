// The host windows' language packages: any file in the package folder is either applied (what
// fits) or skipped with a log line; nothing escapes, whatever its bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostLanguage.h"
#include "rt/Component.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path client =
        std::filesystem::temp_directory_path() /
        ("kormel-host-language-fuzz-" + std::to_string(::getpid()));
    static const bool ready = [] {
        std::filesystem::create_directories(client / "MultiLanguage" / "ENG");
        host::SetHostLanguage(client.string() + "/", "437");
        return true;
    }();
    (void)ready;
    std::ofstream(client / "MultiLanguage" / "ENG" / "TfrmFuzz.Lng", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    (void)host::HostLanguageText("TfrmFuzz", "sKey", "default");
    rt::TComponent window(nullptr);
    window.SetName("frmFuzz");
    rt::TComponent child(&window);
    child.SetName("btnOK");
    host::TranslateHostWindow(window, "TfrmFuzz");
    return 0;
}
