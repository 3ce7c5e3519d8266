#pragma once
// The main window reads config.json from the folders PROGRAMDATA and APPDATA name. Window tests
// must never read or write the user's real configuration: the whole test_ui run points both into a
// temporary folder (ui_config_sandbox.cpp), and a test that needs a configuration of its own holds
// a ConfigSandbox, which points them into a fresh folder of its own while it lives.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>

#include "services/config_store.h"

namespace orb::testing {

class ConfigSandbox {
  public:
    ConfigSandbox();
    ~ConfigSandbox();
    ConfigSandbox(const ConfigSandbox&) = delete;
    ConfigSandbox& operator=(const ConfigSandbox&) = delete;

    // Where load_config finds the file first while the sandbox lives.
    std::filesystem::path config_path() const;
    // Writes the configuration (defaults completed, keys in the protected store) to config_path().
    void write(const Config& config) const;
    // The default configuration with the catalogue account set.
    void write_fostra_account(const QString& login, const QString& apikey) const;

  private:
    QTemporaryDir dir_;
    std::optional<QByteArray> saved_programdata_;
    std::optional<QByteArray> saved_appdata_;
};

}  // namespace orb::testing
