/*
 * Emulates registry keys over an INI store. Each section name is a full key path such as
 * HKEY_CURRENT_USER\Software\App, each entry is a value, and the default value is stored as "@".
 * TRegistry keeps a root key, an open flag and the open key's path relative to that root. resolve
 * joins a requested key onto that path, and OpenKey and KeyExists reread the whole store file
 * before searching its sections. Value reads then find the open key's section and scan its
 * entries; canCreate is ignored, so a key missing from the store cannot be opened.
 */
#include "rt/Registry.h"

#include <cstdlib>
#include <vector>

#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/HexDigit.h"
#include "rt/IniFiles.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

using Path = std::vector<std::string_view>;

// The components of a key path, split at '\\' (never at the second byte of a double-byte
// character); empty components are dropped.
Path splitPath(std::string_view path, Cardinal codePage) {
    Path parts;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '\\') {
            // Leading or consecutive separators leave i equal to start, so they add no empty
            // component.
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = ++i;
        } else {
            // A lead byte consumes its trail byte too, so a trail byte equal to the backslash is
            // never taken as a separator.
            i += IsLeadByte(static_cast<unsigned char>(path[i]), codePage) ? 2 : 1;
        }
    }
    if (path.size() > start)
        parts.push_back(path.substr(start));
    return parts;
}

// True when path starts with prefix, component by component, ignoring case.
bool startsWith(const Path& path, const Path& prefix) {
    if (path.size() < prefix.size())
        return false;
    // Every component is compared with AnsiSameText, so a case difference never keeps a key from
    // matching.
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!AnsiSameText(path[i], prefix[i]))
            return false;
    }
    return true;
}

const char* getenvNonEmpty(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one are treated alike, so an empty variable falls through to
    // the next choice.
    return value && *value ? value : nullptr;
}

// The key's default value is stored under "@".
std::string_view storedValueName(std::string_view name) {
    return name.empty() ? "@" : name;
}

// Calls visit(sectionPath, headerIndex) for every section of the store.
template <class F> void forEachKey(const ini::Document& store, Cardinal codePage, F&& visit) {
    const auto& lines = store.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == ini::LineKind::Section)
            visit(splitPath(lines[i].name, codePage), i);
    }
}

} // namespace

AnsiString RegistryStorePath() {
    // Order: KORMEL_REGISTRY as given, without checking that the file exists; then
    // kormel/registry.ini under $XDG_CONFIG_HOME or $HOME/.config, used only if the file is there;
    // otherwise the system-wide file.
    if (const char* path = getenvNonEmpty("KORMEL_REGISTRY"))
        return path;
    AnsiString config;
    if (const char* xdg = getenvNonEmpty("XDG_CONFIG_HOME"))
        config = xdg;
    else if (const char* home = getenvNonEmpty("HOME"))
        config = AnsiString(home) + "/.config";
    if (!config.empty()) {
        AnsiString candidate = config + "/kormel/registry.ini";
        if (FileExists(candidate))
            return candidate;
    }
    return "/etc/kormel/registry.ini";
}

const char* RootKeyName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG:
        return "HKEY_CURRENT_CONFIG";
    default:
        // An unknown handle maps to the empty name, which resolve treats as failure.
        return "";
    }
}

void TRegistry::SetRootKey(HKEY root) {
    if (root == m_rootKey)
        return;
    // Switching the root drops the open key, because its stored path is relative to the old root.
    CloseKey();
    m_rootKey = root;
}

bool TRegistry::resolve(std::string_view key, AnsiString& relative, AnsiString& full) const {
    const std::string_view rootName = RootKeyName(m_rootKey);
    if (rootName.empty())
        return false;
    // A leading backslash makes the key absolute under the root; otherwise it is appended to the
    // open key's path. With Software\App open, "Sub" gives the relative path Software\App\Sub and
    // the full path HKEY_CURRENT_USER\Software\App\Sub, while "\Sub" gives just Sub.
    const bool absolute = !key.empty() && key.front() == '\\';
    relative.clear();
    if (!absolute && m_open)
        relative = m_currentPath;
    for (std::string_view part : splitPath(key, GetACP())) {
        if (!relative.empty())
            relative += '\\';
        relative += part;
    }
    full = AnsiString(rootName);
    if (!relative.empty())
        full += '\\' + relative;
    return true;
}

bool TRegistry::keyExists(const AnsiString& full) const {
    const Cardinal codePage = GetACP();
    const Path wanted = splitPath(full, codePage);
    // A root key always exists.
    bool found = wanted.size() == 1;
    // Any section at or below the wanted path counts, so an intermediate key exists even when only
    // a deeper key has its own section.
    forEachKey(m_store, codePage,
               [&](const Path& path, std::size_t) { found = found || startsWith(path, wanted); });
    return found;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    // The store cannot create keys: canCreate only opens keys that exist.
    (void)canCreate;
    AnsiString relative;
    AnsiString full;
    if (!resolve(key, relative, full))
        return false;
    // The store is reread at every open, so edits to the file show up. A failed open still
    // replaces m_store but leaves the open flag and the current path unchanged.
    m_store = ReadIniDocument(RegistryStorePath());
    if (!keyExists(full))
        return false;
    m_open = true;
    m_currentPath = relative;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    return OpenKey(key, false);
}

void TRegistry::CloseKey() {
    m_open = false;
    m_currentPath.clear();
}

bool TRegistry::KeyExists(std::string_view key) {
    AnsiString relative;
    AnsiString full;
    if (!resolve(key, relative, full))
        return false;
    // Like OpenKey, this replaces m_store, so later value reads on the open key see the fresh
    // file.
    m_store = ReadIniDocument(RegistryStorePath());
    return keyExists(full);
}

int TRegistry::findKeySection() const {
    if (!m_open)
        return -1;
    AnsiString relative;
    AnsiString full;
    if (!resolve("", relative, full))
        return -1;
    const Cardinal codePage = GetACP();
    const Path wanted = splitPath(full, codePage);
    int header = -1;
    forEachKey(m_store, codePage, [&](const Path& path, std::size_t index) {
        // Only a section whose path has exactly the wanted depth is the key itself. The first such
        // header is kept even if the store repeats the section.
        if (header < 0 && path.size() == wanted.size() && startsWith(path, wanted))
            header = static_cast<int>(index);
    });
    return header;
}

const ini::Line* TRegistry::findValue(std::string_view name) const {
    const int header = findKeySection();
    if (header < 0)
        return nullptr;
    // The first entry of a name wins.
    const std::string_view stored = storedValueName(name);
    const auto& lines = m_store.Lines();
    // The scan stops at the next section header, so a key's values come only from the first
    // section that findKeySection picked.
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines.size(); ++i) {
        if (lines[i].kind == ini::LineKind::Section)
            break;
        if (lines[i].kind == ini::LineKind::Entry && AnsiSameText(lines[i].name, stored))
            return &lines[i];
    }
    return nullptr;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return findValue(name) != nullptr;
}

AnsiString TRegistry::ReadString(std::string_view name) const {
    const ini::Line* line = findValue(name);
    return line ? line->value : AnsiString();
}

Integer TRegistry::ReadInteger(std::string_view name) const {
    const ini::Line* line = findValue(name);
    if (!line)
        throw ERegistryException("Failed to get data for '" + AnsiString(name) + "'");
    const std::string_view text = line->value;
    Integer value = 0;
    // Two forms are accepted. The first is "dword:" followed by one to eight hex digits, read as
    // unsigned bits; for example, "dword:1A" gives 26. The second is any text TryStrToInt accepts.
    // Anything else throws, including a bad hex digit.
    if (text.size() > 6 && text.size() <= 14 && SameText(text.substr(0, 6), "dword:")) {
        Cardinal bits = 0;
        bool hex = true;
        for (char c : text.substr(6)) {
            const int digit = HexDigitValue(c);
            hex = hex && digit >= 0;
            // A non-hex character still shifts bits in, but hex becomes false and the result is
            // discarded.
            bits = bits << 4 | static_cast<Cardinal>(digit & 0xF);
        }
        if (hex)
            return static_cast<Integer>(bits);
    } else if (TryStrToInt(text, value)) {
        return value;
    }
    throw ERegistryException("Invalid data type for '" + AnsiString(name) + "'");
}

bool TRegistry::ReadBool(std::string_view name) const {
    // Any nonzero integer is true. A missing or malformed value throws through ReadInteger.
    return ReadInteger(name) != 0;
}

void TRegistry::GetValueNames(TStrings* strings) const {
    if (!strings)
        return;
    // Clear runs before the lookup, so a closed or missing key leaves strings empty.
    strings->Clear();
    const int header = findKeySection();
    if (header < 0)
        return;
    // The first section of a name is the one Entries reads.
    for (const auto& entry :
         m_store.Entries(m_store.Lines()[static_cast<std::size_t>(header)].name))
        strings->Add(entry.first == "@" ? AnsiString() : entry.first);
}

void TRegistry::GetKeyNames(TStrings* strings) const {
    if (!strings)
        return;
    strings->Clear();
    if (!m_open)
        return;
    AnsiString relative;
    AnsiString full;
    if (!resolve("", relative, full))
        return;
    const Cardinal codePage = GetACP();
    const Path wanted = splitPath(full, codePage);
    TStringList names;
    forEachKey(m_store, codePage, [&](const Path& path, std::size_t) {
        // Each deeper section adds only the component just below the open key, once. With Software
        // open, the sections Software\A\X and Software\A\Y both yield A.
        if (path.size() > wanted.size() && startsWith(path, wanted) &&
            names.IndexOf(path[wanted.size()]) < 0)
            names.Add(path[wanted.size()]);
    });
    strings->AddStrings(&names);
}

bool TRegistry::HasSubKeys() const {
    TStringList names;
    // Built on GetKeyNames, so the result is false when no key is open.
    GetKeyNames(&names);
    return names.Count() > 0;
}

AnsiString ReadRegistryString(HKEY root, std::string_view keyPath, std::string_view valueName,
                              std::string_view def) {
    TRegistry registry;
    registry.SetRootKey(root);
    // The temporary TRegistry opens read-only. An unknown root, a missing key or a missing value
    // all return def.
    if (registry.OpenKeyReadOnly(keyPath) && registry.ValueExists(valueName))
        return registry.ReadString(valueName);
    return AnsiString(def);
}

} // namespace rt
