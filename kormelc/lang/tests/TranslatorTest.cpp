// TTranslator's load errors. The dynamic loader reads its search path only when a process
// starts, so each case runs in a fresh copy of this program (a "threadsafe" death test re-runs
// it) whose LD_LIBRARY_PATH points at a scratch folder that decides what "Dirideruvu.so" is.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "kc/testing/LangControllerTestSupport.h"
#include "lang/Translator.h"
#include "rt/Exceptions.h"

namespace kc {
namespace {

namespace fs = std::filesystem;

// Tries to load the translator and reports the outcome on stderr, then exits with 0.
[[noreturn]] void LoadAndReport() {
    try {
        TTranslator translator;
        std::fprintf(stderr, "loaded\n");
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "error: %s\n", e.Message().c_str());
    }
    std::fflush(stderr);
    std::_Exit(0);
}

// A scratch folder removed when it goes.
struct TScratchDir {
    fs::path dir;
    TScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "kctrans-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    ~TScratchDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    const fs::path module = KORMELC_MODULE_FILE;
    TScratchDir scratch;
};

TEST_F(TranslatorTest, LoadsTheBuiltTranslator) {
    // The build's own layout: the library next to the module.
    EXPECT_EXIT(LoadAndReport(), ::testing::ExitedWithCode(0), "loaded");
}

TEST_F(TranslatorTest, MissingLibraryRaisesLoadLibraryError) {
    // The module runs from the scratch folder, where "Dirideruvu.so" is no library at all, so
    // neither the search path nor the module's folder gives one.
    fs::copy_file(module, scratch.dir / module.filename());
    std::ofstream(scratch.dir / "Dirideruvu.so") << "not a shared library";
    langtest::TScopedEnv path("LD_LIBRARY_PATH", scratch.dir.string());
    EXPECT_EXIT(LoadAndReport(), ::testing::ExitedWithCode(0),
                "error: Load Library Dirideruvu\\.so Error!");
}

TEST_F(TranslatorTest, LibraryWithoutEntryPointsRaisesProcAddressError) {
    // A real shared library under the translator's name, without its entry points.
    fs::create_symlink(module.parent_path() / "libkormel_runtime_core.so",
                       scratch.dir / "Dirideruvu.so");
    langtest::TScopedEnv path("LD_LIBRARY_PATH", scratch.dir.string());
    EXPECT_EXIT(LoadAndReport(), ::testing::ExitedWithCode(0),
                "error: Get Library Procedure Address Error!");
}

} // namespace
} // namespace kc
