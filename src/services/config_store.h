#pragma once
// The application's settings: one JSON file, config.json, in the folder OrbiscaFostra under the
// machine-wide data folder (ProgramData), falling back to the per-user one (AppData); see
// platform/app_paths.h for the folders on each system.
//
// Every reader gets the same complete mapping: missing keys are filled with defaults and numeric
// keys forced to whole numbers, so files written by older versions keep working. Unknown sections and
// keys are kept in place and written back unchanged. The two API keys are values of the mapping like
// the others, but a saved config.json holds them as empty text: their values live in the protected
// store beside the file (platform/protected_store.h).
//
// No state between calls and no lock: each load reads the file again and each caller owns its mapping.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orb {

// The configuration mapping (and any JSON value in it); keeps the order of its keys.
using Config = nlohmann::ordered_json;

inline constexpr const char* APP_DIR_NAME = "OrbiscaFostra";
inline constexpr const char* CONFIG_FILE_NAME = "config.json";
inline constexpr const char* DEFAULT_GEMINI_MODEL = "models/gemini-2.5-flash";
inline constexpr std::int64_t DEFAULT_GEMINI_DAILY_LIMIT = 220;
inline constexpr std::int64_t DEFAULT_BN_LOOKUP_LIMIT = 100;

// A loaded configuration and the file it came from (or will be written to when it came from no file).
// Callers that save write back to `path`.
struct LoadedConfig {
    Config config;
    std::filesystem::path path;
};

// <ProgramData>/OrbiscaFostra and <AppData>/OrbiscaFostra.
std::filesystem::path programdata_app_dir();
std::filesystem::path appdata_app_dir();
// The two places of config.json, in the order they are tried.
std::filesystem::path programdata_config_path();
std::filesystem::path appdata_config_path();

// A new mapping with every section and key at its default, sections in the order gemini, paths,
// fostra, marc, lookup, usage.
Config default_config();

// Completes `config` in place and returns it. Throws InputError when `config` is not an object, or when
// a section it knows (or usage.gemini) is present but is not an object.
Config& merge_defaults(Config& config);

// Never fails: the ProgramData file, else the AppData file, else the defaults with the ProgramData
// path. A file that cannot be read, is not JSON or has a section that is not an object is passed
// over; a JSON value other than an object gives the defaults with that file's path.
LoadedConfig load_config();

// Writes the completed mapping to `path`, or when none is given to the ProgramData path and then the
// AppData path; returns the path written. Throws ServiceError "Nie udało się zapisać config.json:
// {error}" when every target failed ({error}: the last failure). Before a config.json that is not a
// usable configuration (a broken hand edit) is replaced, a copy of it is kept beside it as
// config.json.bad (config.json.bad.1, ... when that name is taken by another file).
std::filesystem::path save_config(const Config& config,
                                  const std::optional<std::filesystem::path>& path = std::nullopt);

// Creates the folder that holds `path`, with every missing parent. Throws ServiceError.
void ensure_parent_dir(const std::filesystem::path& path);

// The file text of a mapping: UTF-8, two-space indent, the system's line ends, no line end at the end.
std::string config_file_text(const Config& config);

// Forcing rule of the numeric keys: integers stay; real numbers are cut toward zero; text holding a
// whole decimal number (optional sign, blanks around) is that number; true/false are 1/0; anything
// else, or a number out of range, gives `fallback`.
std::int64_t whole_number(const Config& value, std::int64_t fallback);

// config[section][key] when it is text, else empty text; never fails.
std::string config_text(const Config& config, const char* section, const char* key);

}  // namespace orb
