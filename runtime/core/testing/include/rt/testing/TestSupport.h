// Helpers shared by the runtime core tests: environment variables, temporary folders,
// string lists, byte dumps and expected exceptions.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "rt/StringList.h"

namespace rt::test {

// Sets an environment variable, or removes it for nullptr, and puts back its previous state
// when the scope ends.
class ScopedEnv {
public:
    // Keeps the variable as it is for now; set() changes it.
    explicit ScopedEnv(std::string name) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str()))
            m_old = old;
    }
    ScopedEnv(std::string name, const char* value) : ScopedEnv(std::move(name)) { set(value); }
    ~ScopedEnv() { set(m_old ? m_old->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets the variable, or removes it for nullptr; the scope end still restores the old state.
    void set(const char* value) const {
        if (value)
            ::setenv(m_name.c_str(), value, 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A fresh folder below the temporary directory, removed with everything in it at scope end.
class TempDir {
public:
    // The folder is named prefix followed by a unique suffix.
    explicit TempDir(std::string_view prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A UTF-8 literal (u8"...") as bytes; client code's plain literals are in code page 936.
inline std::string U8(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

using Lines = std::vector<std::string>;

// The lines of a string list, to compare them as a whole.
inline Lines LinesOf(const TStrings& list) {
    Lines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

// Bytes as upper-case hex pairs, each followed by a space: "D6 D0 ".
inline std::string HexBytes(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof(buf), "%02X ", c);
        out += buf;
    }
    return out;
}

// Runs f, which must raise E (or a class derived from it) with exactly message; any other
// exception goes on to the test.
template <class E, class F> void ExpectThrowMessage(F f, std::string_view message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace rt::test
