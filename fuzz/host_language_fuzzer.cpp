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

namespace {

// The client folder of this process, removed when it ends. The package is written for every
// input: in memory (/dev/shm) where there is one, so the run is not held up by the disk.
struct ClientFolder {
    std::filesystem::path path =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("kormel-host-language-fuzz-" + std::to_string(::getpid()));

    ClientFolder() {
        std::filesystem::create_directories(path / "MultiLanguage" / "ENG");
        host::SetHostLanguage(path.string() + "/", "437");
    }
    ~ClientFolder() {
        std::error_code ignored; // a folder left behind holds one small file
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ClientFolder client;
    std::ofstream(client.path / "MultiLanguage" / "ENG" / "TfrmFuzz.Lng", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    (void)host::HostLanguageText("TfrmFuzz", "sKey", "default");
    rt::TComponent window(nullptr);
    window.SetName("frmFuzz");
    rt::TComponent child(&window);
    child.SetName("btnOK");
    host::TranslateHostWindow(window, "TfrmFuzz");
    return 0;
}
