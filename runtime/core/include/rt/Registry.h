#pragma once
// A read-only registry store with the platform's TRegistry interface. The store is an INI-style
// file: each section is a full key path, each entry a value of that key.
//
//   [HKEY_LOCAL_MACHINE\Software\ZEV\Vantor]
//   ClientPath=/opt/kormel/client/
//
// Key paths and value names compare case-insensitively; a key exists when it has a section or a
// section lies beneath it. The value name "" (the key's default value) is written "@".
// The store is read anew by every OpenKey / KeyExists.
//
// Deliberate differences from the platform:
// - nothing can be written: OpenKey with canCreate opens an existing key and returns false for a
//   missing one without creating it;
// - all values are text; ReadInteger accepts what StrToInt reads and "dword:hex" (regedit
//   export), and raises ERegistryException "Invalid data type for '<name>'" for other text;
// - root keys are named in full (HKEY_LOCAL_MACHINE, not HKLM).

#include <cstdint>
#include <string_view>

#include "rt/IniParser.h"
#include "rt/Types.h"

namespace rt {

class TStrings;

// A registry key handle; only the predefined root keys exist here.
using HKEY = std::uint32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// The store's file: $KORMEL_REGISTRY when set; else $XDG_CONFIG_HOME/kormel/registry.ini
// (XDG_CONFIG_HOME defaulting to $HOME/.config) when that file exists; else
// /etc/kormel/registry.ini.
AnsiString RegistryStorePath();

// Name of a root key as written in the store ("HKEY_LOCAL_MACHINE"), "" for an unknown one.
const char* RootKeyName(HKEY root);

// Reads keys and values of the store like the platform's TRegistry.
class TRegistry {
public:
    TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // The root the key paths start from; HKEY_CURRENT_USER at first. Setting it closes the key.
    HKEY RootKey() const { return m_rootKey; }
    void SetRootKey(HKEY root);

    // Opens key: a path starting with '\\' starts at the root, otherwise at the open key.
    // True when the key exists.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    // True while a key is open.
    bool HasCurrentKey() const { return m_open; }
    // The open key's path below the root, without leading '\\'.
    const AnsiString& CurrentPath() const { return m_currentPath; }

    // True when key exists (resolved like OpenKey); the open key does not change.
    bool KeyExists(std::string_view key);
    // True when the open key has a value of that name.
    bool ValueExists(std::string_view name) const;
    // True when the open key has keys beneath it.
    bool HasSubKeys() const;

    // The value's text; "" when the value (or an open key) is missing.
    AnsiString ReadString(std::string_view name) const;
    // ERegistryException "Failed to get data for '<name>'" when missing, "Invalid data type for
    // '<name>'" when not a number.
    Integer ReadInteger(std::string_view name) const;
    // ReadInteger(name) != 0.
    bool ReadBool(std::string_view name) const;
    // The names of the open key's values, in file order.
    void GetValueNames(TStrings* strings) const;
    // The names of the keys directly beneath the open key, in file order.
    void GetKeyNames(TStrings* strings) const;

private:
    // Full store path ("HKEY_...\a\b") of key resolved against the root or the open key; false
    // when key is malformed.
    bool resolve(std::string_view key, AnsiString& relative, AnsiString& full) const;
    bool keyExists(const AnsiString& full) const;
    // Index of the header of the open key's first section in the store, or -1.
    int findKeySection() const;
    const ini::Line* findValue(std::string_view name) const;

    HKEY m_rootKey = HKEY_CURRENT_USER;
    bool m_open = false;
    AnsiString m_currentPath;
    ini::Document m_store;
};

// The text of a value, or def when the key or the value is missing.
AnsiString ReadRegistryString(HKEY root, std::string_view keyPath, std::string_view valueName,
                              std::string_view def = "");

} // namespace rt
