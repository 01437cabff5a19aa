// A scratch launcher setup for tests of the alert logs: a temporary folder, a registry store
// naming folders below it, and readers for the log files written there.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "rt/DateUtils.h"
#include "rt/testing/TestSupport.h"

namespace kc::test {

class LogFixture : public ::testing::Test {
protected:
    LogFixture() : m_dir("kclib-log"), m_registry("KORMEL_REGISTRY"), m_tmp("TMPDIR") {
        m_registry.set(registryPath().c_str());
        m_tmp.set((m_dir.path() + "/tmp").c_str());
        setRegistry(clientPath(), "");
    }

    const std::string& dir() const { return m_dir.path(); }
    std::string registryPath() const { return dir() + "/registry.ini"; }
    std::string clientPath() const { return dir() + "/client/"; }

    // Writes the launcher's key with the given folder values ("" leaves a value out).
    void setRegistry(const std::string& clientPath, const std::string& serverPath) const {
        std::ofstream out(registryPath(), std::ios::trunc);
        out << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\n";
        if (!clientPath.empty())
            out << "ClientPath=" << clientPath << "\n";
        if (!serverPath.empty())
            out << "ServerPath=" << serverPath << "\n";
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Today's generator log below the client folder.
    std::string generatorLogPath() const {
        return clientPath() + "Log/Alert_VARNOXGenerator_" +
               rt::FormatDateTime("yyyymmdd", rt::Now()) + ".log";
    }

    // The generator log without the "[date time] " that starts each entry.
    std::string generatorLogEntries() const {
        static const std::regex stamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] )");
        return std::regex_replace(readFile(generatorLogPath()), stamp, "");
    }

private:
    rt::test::TempDir m_dir;
    rt::test::ScopedEnv m_registry;
    rt::test::ScopedEnv m_tmp;
};

} // namespace kc::test
