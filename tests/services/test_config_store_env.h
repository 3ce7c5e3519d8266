#pragma once
// Test fixture shared by the configuration, event log and cap tests: PROGRAMDATA and APPDATA point
// into a fresh QTemporaryDir for each test, so nothing outside it is read or written.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/system.h"
#include "services/logstore.h"

namespace orb_test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text written with "\n" as the system's line end (what the application writes on this system).
inline std::string with_system_line_ends(const std::string& text) {
    const std::string eol = orb::platform::line_end();
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += eol;
        else
            out += c;
    }
    return out;
}

// A local clock that always reads the given moment.
inline orb::LocalClock clock_at(orb::LocalDateTime t) {
    return [t] { return t; };
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class ConfigEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root = fs::path(dir_.path().toStdString());
        programdata = root / "pd";
        appdata = root / "ad";
        set_env("PROGRAMDATA", programdata.string());
        set_env("APPDATA", appdata.string());
        pd_config = programdata / "OrbiscaFostra" / "config.json";
        ad_config = appdata / "OrbiscaFostra" / "config.json";
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }
    void set_env(const char* name, const std::string& value) {
        if (!saved_.count(name))
            saved_[name] =
                qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        qputenv(name, QByteArray::fromStdString(value));
    }
    void unset_env(const char* name) {
        if (!saved_.count(name))
            saved_[name] =
                qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        qunsetenv(name);
    }

    fs::path root, programdata, appdata, pd_config, ad_config;

  private:
    QTemporaryDir dir_;
    std::map<std::string, std::optional<QByteArray>> saved_;
};

}  // namespace orb_test
