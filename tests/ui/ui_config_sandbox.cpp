/*
 * Points PROGRAMDATA and APPDATA into a temporary folder for as long as a ConfigSandbox lives,
 * then puts back whatever each variable held before, or unsets it if it was unset. One sandbox
 * lives for the whole run through a global test environment. A test can create its own sandbox on
 * top of that one. Sandboxes must be destroyed in reverse order of creation, because each restores
 * the values it found.
 */
#include "ui_config_sandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace orb::testing {

namespace {

// Unset becomes nullopt, which is distinct from set-but-empty, so restore can unset the variable
// instead of leaving it empty.
std::optional<QByteArray> saved(const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
}

void restore(const char* name, const std::optional<QByteArray>& value) {
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

// For the whole run: a window built by any test reads an empty sandbox, never the user's files.
class WholeRunSandbox : public ::testing::Environment {
  public:
    // Google Test calls SetUp before the first test and TearDown after the last, so the sandbox
    // covers every test.
    void SetUp() override { sandbox_ = std::make_unique<ConfigSandbox>(); }
    void TearDown() override { sandbox_.reset(); }

  private:
    std::unique_ptr<ConfigSandbox> sandbox_;
};

// Running this at static initialisation registers the environment before any test starts; Google
// Test takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const WHOLE_RUN_SANDBOX =
    ::testing::AddGlobalTestEnvironment(new WholeRunSandbox);

}  // namespace

// The old values are captured in the initialiser list, before the body overwrites them; dir_ is
// declared first, so the folder already exists.
ConfigSandbox::ConfigSandbox() : saved_programdata_(saved("PROGRAMDATA")), saved_appdata_(saved("APPDATA")) {
    const QByteArray root = dir_.path().toLocal8Bit();
    qputenv("PROGRAMDATA", root + "/pd");
    qputenv("APPDATA", root + "/ad");
}

ConfigSandbox::~ConfigSandbox() {
    restore("PROGRAMDATA", saved_programdata_);
    restore("APPDATA", saved_appdata_);
}

std::filesystem::path ConfigSandbox::config_path() const { return programdata_config_path(); }

void ConfigSandbox::write(const Config& config) const { save_config(config, config_path()); }

// Starting from default_config means only the two fostra keys differ from the defaults.
void ConfigSandbox::write_fostra_account(const QString& login, const QString& apikey) const {
    Config config = default_config();
    config["fostra"]["api_login"] = login.toStdString();
    config["fostra"]["api_key"] = apikey.toStdString();
    write(config);
}

}  // namespace orb::testing
