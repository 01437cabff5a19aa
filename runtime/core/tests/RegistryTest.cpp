/*
 * Tests a read-only registry emulation kept in an INI-style text store whose section headers name
 * a root key and a backslash path. Each test starts with KORMEL_REGISTRY pointing at a fresh copy
 * of kStore. TRegistry picks a root with SetRootKey, opens a key absolutely or relative to the
 * open one, and reads that key's values, while ReadRegistryString does the same in one call. The
 * tests pin down where the store is looked up, how paths match sections, how values parse and
 * list, and that opening rereads the store without writing it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Registry.h"
#include "rt/StringList.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// Binary mode with truncation writes the bytes as given, so kStore's CRLF endings reach the parser
// and a rewrite replaces all older contents.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A temp folder and the environment variables that locate the store, restored afterwards.
class RegistryTest : public ::testing::Test {
protected:
    // The store path is exported before any TRegistry exists, so every test reads this copy rather
    // than a store found through XDG_CONFIG_HOME, HOME or /etc.
    void SetUp() override {
        kormelRegistry.set(store.c_str());
        writeFile(store, kStore);
    }

    // Each line tests one rule: spaces around '=', a quoted value with a space inside the quotes,
    // decimal, '$' and dword: numbers, a nine-digit dword, plain text, '@' for the unnamed value,
    // and a repeated name that differs only in case. The later sections give a key without values,
    // a key known only through a lower-cased deeper path, and an HKEY_CURRENT_USER copy of Vantor.
    static constexpr const char* kStore = "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\r\n"
                                          "ClientPath=/opt/kormel/client/\r\n"
                                          "ServerPath = \"/srv/kormel/ \"\r\n"
                                          "ProfileType=2\r\n"
                                          "UseKBIG5=0\r\n"
                                          "Hex=$1F\r\n"
                                          "Dword=dword:0000001f\r\n"
                                          "Negative=dword:FFFFFFFF\r\n"
                                          "TooLong=dword:100000000\r\n"
                                          "Text=abc\r\n"
                                          "@=default value\r\n"
                                          "clientpath=second\r\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor\\Sub1]\r\n"
                                          "A=1\r\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Other\\Deep]\r\n"
                                          "[HKEY_LOCAL_MACHINE\\software\\zev\\vantor\\SUB2\\x]\r\n"
                                          "[HKEY_CURRENT_USER\\Software\\ZEV\\Vantor]\r\n"
                                          "ClientPath=user\r\n";

    ScopedEnv kormelRegistry{"KORMEL_REGISTRY"};
    ScopedEnv xdgConfigHome{"XDG_CONFIG_HOME"};
    ScopedEnv home{"HOME"};
    const TempDir tmp{"kormel-registry"};
    // Members initialise in declaration order, so tmp already exists when this path is built from
    // it.
    const std::string store = tmp.path() + "/registry.ini";
};

} // namespace

// A non-empty KORMEL_REGISTRY wins even when its file is missing. Otherwise a non-empty
// XDG_CONFIG_HOME is used only if kormel/registry.ini exists under it, then
// HOME/.config/kormel/registry.ini if it exists, and /etc/kormel/registry.ini last. Once
// XDG_CONFIG_HOME is set, HOME is not tried even when its file is there.
TEST_F(RegistryTest, StoreLocationFollowsTheEnvironment) {
    struct Case {
        const char* what;
        const char* kormel; // relative to dir; nullptr: unset
        const char* xdg;    // relative to dir; nullptr: unset, "": empty
        const char* home;   // relative to dir
        const char* file;   // a store file created relative to dir, or nullptr
        const char* expected;
    };
    const Case cases[] = {
        {"explicit even when missing", "/mine.ini", "/xdg", "/home", "/xdg/kormel/registry.ini",
         "/mine.ini"},
        {"empty KORMEL_REGISTRY ignored", "", "/xdg", "/home", "/xdg/kormel/registry.ini",
         "/xdg/kormel/registry.ini"},
        {"XDG file", nullptr, "/xdg", "/home", "/xdg/kormel/registry.ini",
         "/xdg/kormel/registry.ini"},
        {"XDG without file", nullptr, "/xdg", "/home", "/home/.config/kormel/registry.ini",
         "/etc/kormel/registry.ini"},
        {"HOME/.config", nullptr, nullptr, "/home", "/home/.config/kormel/registry.ini",
         "/home/.config/kormel/registry.ini"},
        {"empty XDG means HOME/.config", nullptr, "", "/home", "/home/.config/kormel/registry.ini",
         "/home/.config/kormel/registry.ini"},
        {"nothing there", nullptr, nullptr, "/home", nullptr, "/etc/kormel/registry.ini"},
    };
    for (const auto& c : cases) {
        // Each case works in its own directory, named by its index in cases, so files made for one
        // case cannot satisfy a later one.
        const std::string root = tmp.path() + "/" + std::to_string(&c - cases);
        auto under = [&](const char* p) { return root + p; };
        // A null field unsets the variable and an empty one sets it to the empty string; only
        // non-empty values are placed under root.
        const std::string kormel = c.kormel && *c.kormel ? under(c.kormel) : "";
        const std::string xdg = c.xdg && *c.xdg ? under(c.xdg) : "";
        kormelRegistry.set(c.kormel ? kormel.c_str() : nullptr);
        xdgConfigHome.set(c.xdg ? xdg.c_str() : nullptr);
        home.set(under(c.home).c_str());
        if (c.file)
            writeFile(under(c.file), "");
        // The /etc path never lies under root, so it is compared as written.
        const std::string expected =
            std::string(c.expected).starts_with("/etc") ? c.expected : under(c.expected);
        EXPECT_EQ(RegistryStorePath(), expected) << c.what;
    }
}

// Paths match sections case-insensitively, one whole component at a time. A key exists when a
// section names it or a deeper path, so Software\ZEV exists without its own section while
// Software\ZE does not. A leading backslash is optional and a trailing one is dropped. CurrentPath
// keeps the caller's spelling, and an unknown root value has no keys, not even the empty path.
TEST_F(RegistryTest, OpenKeyFindsKeysWithSectionsOrSectionsBeneath) {
    struct Case {
        HKEY root;
        const char* key;
        bool exists;
        const char* currentPath;
    };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, "\\Software\\ZEV\\Vantor", true, "Software\\ZEV\\Vantor"},
        {HKEY_LOCAL_MACHINE, "Software\\ZEV\\Vantor", true, "Software\\ZEV\\Vantor"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\zev\\VANTOR\\", true, "SOFTWARE\\zev\\VANTOR"},
        {HKEY_LOCAL_MACHINE, "\\Software\\ZEV", true, "Software\\ZEV"},
        {HKEY_LOCAL_MACHINE, "Software\\ZEV\\Other\\Deep", true, "Software\\ZEV\\Other\\Deep"},
        {HKEY_LOCAL_MACHINE, "Software\\ZEV\\Vantor\\Sub2", true, "Software\\ZEV\\Vantor\\Sub2"},
        {HKEY_LOCAL_MACHINE, "", true, ""},
        {HKEY_LOCAL_MACHINE, "Software\\ZE", false, ""},
        {HKEY_LOCAL_MACHINE, "Software\\ZEV\\Missing", false, ""},
        {HKEY_LOCAL_MACHINE, "Software\\ZEV\\Vantor\\Sub1\\Deeper", false, ""},
        {HKEY_CURRENT_USER, "Software\\ZEV\\Vantor", true, "Software\\ZEV\\Vantor"},
        {HKEY_USERS, "Software", false, ""},
        {0x12345678u, "", false, ""},
    };
    for (const auto& c : cases) {
        TRegistry reg;
        reg.SetRootKey(c.root);
        EXPECT_EQ(reg.KeyExists(c.key), c.exists) << c.key;
        // KeyExists only checks and opens nothing.
        EXPECT_FALSE(reg.HasCurrentKey());
        EXPECT_EQ(reg.OpenKeyReadOnly(c.key), c.exists) << c.key;
        EXPECT_EQ(reg.HasCurrentKey(), c.exists) << c.key;
        EXPECT_EQ(reg.CurrentPath(), c.currentPath) << c.key;
    }
}

// A new TRegistry starts at HKEY_CURRENT_USER with no key open; reads then give an empty string
// instead of throwing, as a missing value does. Value names match case-insensitively with the
// first entry winning. Spaces around '=' are dropped while quotes are stripped and the space
// inside them kept, and the empty name reads the '@' entry.
TEST_F(RegistryTest, ReadsValuesOfTheOpenKey) {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.ReadString("ClientPath"), "") << "no key open";
    EXPECT_FALSE(reg.ValueExists("ClientPath"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\ZEV\\Vantor"));
    EXPECT_EQ(reg.ReadString("ClientPath"), "user");

    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.HasCurrentKey()) << "changing the root closes the key";
    ASSERT_TRUE(reg.OpenKey("\\Software\\ZEV\\Vantor", false));
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt/kormel/client/");
    EXPECT_EQ(reg.ReadString("CLIENTPATH"), "/opt/kormel/client/") << "first entry wins";
    EXPECT_EQ(reg.ReadString("ServerPath"), "/srv/kormel/ ");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_TRUE(reg.ValueExists("useKbig5"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_FALSE(reg.ReadBool("UseKBIG5"));

    reg.CloseKey();
    EXPECT_EQ(reg.ReadString("ClientPath"), "");
}

// Decimal, '$' hex and dword: with up to eight hex digits are numbers; dword:FFFFFFFF gives -1, so
// the 32 bits are read as signed. Any other value, and an absent one, throws ERegistryException,
// worded differently for each.
TEST_F(RegistryTest, ReadIntegerTakesNumbersOnly) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\ZEV\\Vantor"));
    struct Case {
        const char* name;
        Integer value;
        const char* error;
    };
    const Case cases[] = {
        {"ProfileType", 2, nullptr},
        {"Hex", 31, nullptr},
        {"Dword", 31, nullptr},
        {"Negative", -1, nullptr},
        {"TooLong", 0, "Invalid data type for 'TooLong'"},
        {"Text", 0, "Invalid data type for 'Text'"},
        {"ClientPath", 0, "Invalid data type for 'ClientPath'"},
        {"Missing", 0, "Failed to get data for 'Missing'"},
    };
    // A read that returns must be a case with no expected error; an unexpected throw fails by
    // comparing its message with the empty string.
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(reg.ReadInteger(c.name), c.value) << c.name;
            EXPECT_EQ(c.error, nullptr) << c.name;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), c.error ? c.error : "") << c.name;
        }
    }
}

// Without a leading backslash a path is relative to the open key, so from Software\ZEV the path
// 'Software' means Software\ZEV\Software. KeyExists and a failed open leave CurrentPath alone; a
// successful relative open appends to it.
TEST_F(RegistryTest, RelativeKeysStartAtTheOpenKey) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\ZEV"));
    EXPECT_TRUE(reg.KeyExists("Vantor\\Sub1"));
    EXPECT_FALSE(reg.KeyExists("Software"));
    EXPECT_TRUE(reg.KeyExists("\\Software"));
    EXPECT_EQ(reg.CurrentPath(), "Software\\ZEV") << "KeyExists keeps the open key";

    EXPECT_FALSE(reg.OpenKeyReadOnly("Nothing"));
    EXPECT_EQ(reg.CurrentPath(), "Software\\ZEV") << "a failed open keeps the open key";
    ASSERT_TRUE(reg.OpenKeyReadOnly("Vantor"));
    EXPECT_EQ(reg.CurrentPath(), "Software\\ZEV\\Vantor");
    ASSERT_TRUE(reg.OpenKeyReadOnly("Sub1"));
    EXPECT_EQ(reg.ReadString("A"), "1");
}

// Both listings clear the list first, even with no key open. Key names are the distinct next
// components in order of first appearance, spelled as first seen, so SUB2 keeps the case of its
// section. Value names follow file order, give a repeated name once, and give the '@' entry as the
// empty string.
TEST_F(RegistryTest, ListsKeyAndValueNames) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    TStringList names;
    names.Add("stale");
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.Count(), 0) << "no key open";

    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\ZEV\\Vantor"));
    reg.GetKeyNames(&names);
    EXPECT_EQ(LinesOf(names), (Lines{"Sub1", "SUB2"}));
    EXPECT_TRUE(reg.HasSubKeys());
    reg.GetValueNames(&names);
    EXPECT_EQ(LinesOf(names), (Lines{"ClientPath", "ServerPath", "ProfileType", "UseKBIG5", "Hex",
                                     "Dword", "Negative", "TooLong", "Text", ""}));

    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\ZEV"));
    reg.GetKeyNames(&names);
    EXPECT_EQ(LinesOf(names), (Lines{"Vantor", "Other"}));
    reg.GetValueNames(&names);
    EXPECT_EQ(names.Count(), 0) << "a key without a section has no values";

    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\ZEV\\Other\\Deep"));
    EXPECT_FALSE(reg.HasSubKeys());
}

// Opening with create requested fails for a missing key and leaves the file's bytes unchanged.
// Values are read when a key is opened and kept until the next open, so a rewrite shows only after
// reopening, and the key no longer opens once the store is removed.
TEST_F(RegistryTest, StoreIsReadOnlyAndReadAnewOnOpen) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("Software\\ZEV\\Created", true));
    EXPECT_TRUE(reg.OpenKey("Software\\ZEV\\Vantor", true)) << "an existing key still opens";
    std::ifstream in(store, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              kStore);

    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt/kormel/client/");
    // LF-only endings parse as well as kStore's CRLF.
    writeFile(store, "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=/new/\n");
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt/kormel/client/") << "until the next open";
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\ZEV\\Vantor"));
    EXPECT_EQ(reg.ReadString("ClientPath"), "/new/");

    std::filesystem::remove(store);
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\ZEV\\Vantor")) << "a missing store is empty";
}

TEST_F(RegistryTest, ReadRegistryStringFallsBackToTheDefault) {
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\ZEV\\Vantor", "ClientPath"),
              "/opt/kormel/client/");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "\\software\\zev\\vantor", "profiletype"),
              "2");
    // The default is returned both for a missing value and for a missing key.
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\ZEV\\Vantor", "Missing", "d"), "d");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\ZEV\\Gone", "ClientPath", "d"),
              "d");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\ZEV\\Vantor", "ClientPath"), "user");
}
