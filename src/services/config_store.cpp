#include "services/config_store.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/app_paths.h"
#include "platform/errors.h"
#include "platform/protected_store.h"
#include "platform/system.h"

namespace orb {

namespace fs = std::filesystem;
using platform::path_to_utf8;

namespace {

enum class Rule { fill, force, force_positive };

// One key of the schema: where it lives, how a loaded file is completed, and its default (text for
// the filled keys, a number for the forced ones).
struct SchemaKey {
    const char* section;
    const char* subsection;  // usage.gemini.count sits one level deeper
    const char* key;
    Rule rule;
    const char* text_default;  // nullptr: the default logs folder, which follows PROGRAMDATA
    std::int64_t number_default;
};

// In the order of completion; missing sections are appended in this order.
constexpr SchemaKey SCHEMA[] = {
    {"gemini", nullptr, "api_key", Rule::fill, "", 0},
    {"gemini", nullptr, "model", Rule::fill, DEFAULT_GEMINI_MODEL, 0},
    {"gemini", nullptr, "daily_limit", Rule::force, "", DEFAULT_GEMINI_DAILY_LIMIT},
    {"paths", nullptr, "logs_dir", Rule::fill, nullptr, 0},
    {"usage", "gemini", "count", Rule::force, "", 0},
    {"fostra", nullptr, "api_login", Rule::fill, "", 0},
    {"fostra", nullptr, "api_key", Rule::fill, "", 0},
    {"marc", nullptr, "inst_mod", Rule::fill, "", 0},
    {"marc", nullptr, "std_kat", Rule::fill, "", 0},
    {"lookup", nullptr, "bn_lookup_limit", Rule::force_positive, "", DEFAULT_BN_LOOKUP_LIMIT},
};

// Section order of a mapping built from the defaults alone.
constexpr const char* DEFAULT_SECTION_ORDER[] = {"gemini", "paths", "fostra", "marc", "lookup", "usage"};

// The keys that live in the protected store, by their name there.
struct ApiKey {
    const char* section;
    const char* key;
    const char* store_name;
};
constexpr ApiKey API_KEYS[] = {
    {"gemini", "api_key", "gemini.api_key"},
    {"fostra", "api_key", "fostra.api_key"},
};

Config& _section(Config& parent, const char* name, const std::string& label) {
    if (!parent.contains(name)) parent[name] = Config::object();
    Config& section = parent[name];
    if (!section.is_object()) throw InputError("Sekcja „" + label + "” w config.json nie jest obiektem");
    return section;
}

std::string _reason(const std::error_code& ec) { return ec.message(); }

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> _read_bytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;  // a read error surfacing from the stream buffer
    }
}

// The completed configuration held by a file's text, or nothing when the text is not JSON or a
// section is not an object. A JSON value other than an object stands for an empty mapping.
std::optional<Config> _parse_config(const std::string& text) {
    Config parsed = Config::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    if (!parsed.is_object()) parsed = Config::object();
    try {
        merge_defaults(parsed);
    } catch (const InputError&) {
        return std::nullopt;
    }
    return parsed;
}

bool _is_blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A file that would not load as a configuration of its own, and holds something a person may have
// typed: replacing it silently would lose that work.
bool _needs_keeping(const std::string& text) {
    if (_is_blank(text)) return false;
    Config parsed = Config::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return true;
    try {
        merge_defaults(parsed);
    } catch (const InputError&) {
        return true;
    }
    return false;
}

// Copies a broken config.json to config.json.bad (or the first free config.json.bad.N) beside it.
void _keep_broken(const fs::path& target, const std::string& text) {
    for (int n = 0; n < 100; ++n) {
        fs::path bad = target;
        bad += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        std::error_code ec;
        if (fs::exists(bad, ec)) {
            auto held = _read_bytes(bad);
            if (held && *held == text) return;  // already kept
            continue;
        }
        try {
            // The hand edit may hold an API key in clear, which the store cannot take from a file it
            // cannot read: the copy is kept readable by its owner only.
            platform::write_file_synced(bad, text, /*owner_only=*/true);
        } catch (const ServiceError& e) {
            fs::remove(bad, ec);
            throw ServiceError(std::string("nie można zachować uszkodzonego pliku: ") + e.what());
        }
        return;
    }
    throw ServiceError("nie można zachować uszkodzonego pliku " + path_to_utf8(target));
}

// Replaces the store beside `target` with the non-empty API keys of `config`; a key saved empty
// (or absent) is removed from the store.
void _store_keys(const Config& config, const fs::path& target) {
    platform::Secrets secrets;
    for (const ApiKey& k : API_KEYS) {
        const Config& value = config[k.section][k.key];
        if (value.is_string() && !value.get_ref<const std::string&>().empty())
            secrets[k.store_name] = value.get<std::string>();
    }
    platform::write_protected(platform::protected_store_path(target), secrets);
}

// The mapping as it is written to the file: every API key as empty text (a null stays null). A value
// of another kind is no usable key, and is not written in clear either.
Config _without_keys(Config config) {
    for (const ApiKey& k : API_KEYS) {
        Config& value = config[k.section][k.key];
        if (!value.is_null()) value = "";
    }
    return config;
}

// Fills the API keys of a loaded mapping: a non-empty value in the file stays (an older file, or one
// edited by hand), otherwise the stored value, otherwise empty text.
void _fill_keys_from_store(Config& config, const fs::path& path) {
    std::optional<platform::Secrets> secrets;
    for (const ApiKey& k : API_KEYS) {
        Config& value = config[k.section][k.key];
        if (value.is_string() && !value.get_ref<const std::string&>().empty()) continue;
        if (!secrets) secrets = platform::read_protected(platform::protected_store_path(path));
        auto it = secrets->find(k.store_name);
        value = it != secrets->end() ? it->second : std::string();
    }
}

// Overwrites a buffer that held the store's bytes (the keys in clear on POSIX) before it is freed.
void _wipe(std::string& bytes) {
    volatile char* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
    bytes.clear();
}

// The protected store beside a target as it stands before a save, so that a save that fails after
// the store was replaced can put it back byte for byte (on Windows it can only be decrypted, not
// re-encrypted to the same bytes). Nothing when there is no store yet.
class StoreSnapshot {
  public:
    explicit StoreSnapshot(fs::path store) : store_(std::move(store)) {
        std::error_code ec;
        const fs::file_status st = fs::status(store_, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw ServiceError("nie można odczytać pliku kluczy " + path_to_utf8(store_) + ": " +
                               _reason(ec));
        if (!fs::exists(st)) return;
        bytes_ = fs::is_regular_file(st) ? _read_bytes(store_) : std::nullopt;
        // Without its old content the store could not be put back after a failed save.
        if (!bytes_) throw ServiceError("nie można odczytać pliku kluczy " + path_to_utf8(store_));
    }
    ~StoreSnapshot() {
        if (bytes_) _wipe(*bytes_);
    }
    StoreSnapshot(const StoreSnapshot&) = delete;
    StoreSnapshot& operator=(const StoreSnapshot&) = delete;

    // Puts the store back as it was: the old bytes, or no file when there was none.
    void restore() const {
        std::error_code ec;
        if (!bytes_) {
            fs::remove(store_, ec);
            if (ec)
                throw ServiceError("nie można usunąć pliku kluczy " + path_to_utf8(store_) + ": " +
                                   _reason(ec));
            return;
        }
        fs::path tmp = store_;
        tmp += ".tmp";
        fs::remove(tmp, ec);  // created new below, so that it is readable by its owner only
        try {
            platform::write_file_synced(tmp, *bytes_, /*owner_only=*/true);
            platform::replace_file(tmp, store_);
        } catch (const ServiceError&) {
            fs::remove(tmp, ec);
            throw;
        }
    }

  private:
    fs::path store_;
    std::optional<std::string> bytes_;
};

// One target of a save: folder, file text to config.tmp, a copy of a broken file that is about to be
// replaced, keys to the store, then config.tmp renamed over the target in one step. A save that fails
// changes neither config.json nor the store: when the rename fails after the store was replaced, the
// old store is put back, so that a key the user saw fail to save is not in force all the same.
void _write_target(const Config& completed, const fs::path& target) {
    ensure_parent_dir(target);
    fs::path tmp = target;
    tmp.replace_extension(".tmp");
    std::error_code ec;

    const std::string text = config_file_text(_without_keys(completed));
    try {
        platform::write_file_synced(tmp, text);
    } catch (const ServiceError&) {
        if (fs::is_regular_file(tmp, ec)) fs::remove(tmp, ec);  // never a folder that stands in its way
        throw;
    }
    std::optional<StoreSnapshot> old_store;
    try {
        if (fs::is_regular_file(target, ec)) {
            auto existing = _read_bytes(target);
            if (!existing) throw ServiceError("nie można odczytać pliku " + path_to_utf8(target));
            if (_needs_keeping(*existing)) _keep_broken(target, *existing);
        }
        old_store.emplace(platform::protected_store_path(target));
        _store_keys(completed, target);
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    try {
        platform::replace_file(tmp, target);
    } catch (const ServiceError& e) {
        fs::remove(tmp, ec);
        try {
            old_store->restore();
        } catch (const ServiceError& undo) {
            throw ServiceError(std::string(e.what()) + "; nie można przywrócić pliku kluczy: " + undo.what());
        }
        throw;
    }
}

}  // namespace

fs::path programdata_app_dir() { return platform::machine_data_dir() / APP_DIR_NAME; }
fs::path appdata_app_dir() { return platform::user_data_dir() / APP_DIR_NAME; }
fs::path programdata_config_path() { return programdata_app_dir() / CONFIG_FILE_NAME; }
fs::path appdata_config_path() { return appdata_app_dir() / CONFIG_FILE_NAME; }

std::int64_t whole_number(const Config& value, std::int64_t fallback) {
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double d = std::trunc(value.get<double>());
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return fallback;
        return static_cast<std::int64_t>(d);
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        const char* blanks = " \t\r\n\v\f";
        size_t b = s.find_first_not_of(blanks);
        if (b == std::string::npos) return fallback;
        size_t e = s.find_last_not_of(blanks);
        std::string t = s.substr(b, e - b + 1);
        size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
        if (i == t.size() || t.find_first_not_of("0123456789", i) != std::string::npos) return fallback;
        try {
            size_t used = 0;
            long long n = std::stoll(t, &used, 10);
            return used == t.size() ? n : fallback;
        } catch (const std::exception&) {
            return fallback;  // out of range
        }
    }
    return fallback;
}

std::string config_text(const Config& config, const char* section, const char* key) {
    if (!config.is_object()) return {};
    auto s = config.find(section);
    if (s == config.end() || !s->is_object()) return {};
    auto v = s->find(key);
    if (v == s->end() || !v->is_string()) return {};
    return v->get<std::string>();
}

Config default_config() {
    Config config = Config::object();
    for (const char* name : DEFAULT_SECTION_ORDER) config[name] = Config::object();
    return merge_defaults(config);
}

Config& merge_defaults(Config& config) {
    if (!config.is_object()) throw InputError(std::string("Konfiguracja nie jest obiektem JSON"));
    for (const SchemaKey& k : SCHEMA) {
        Config* section = &_section(config, k.section, k.section);
        if (k.subsection)
            section = &_section(*section, k.subsection, std::string(k.section) + "." + k.subsection);
        if (k.rule == Rule::fill) {
            if (!section->contains(k.key))
                (*section)[k.key] = k.text_default ? std::string(k.text_default)
                                                   : path_to_utf8(programdata_app_dir() / "logs");
            continue;
        }
        const std::int64_t fallback = k.number_default;
        const bool positive = k.rule == Rule::force_positive;
        auto it = section->find(k.key);
        std::int64_t n = it != section->end() ? whole_number(*it, fallback) : fallback;
        if (positive && n < 1) n = fallback;
        // A JSON integer that passes stays exactly as written (a huge unsigned one included).
        if (it != section->end() && it->is_number_integer() &&
            (!positive || n == whole_number(*it, fallback)))
            continue;
        (*section)[k.key] = n;
    }
    return config;
}

LoadedConfig load_config() {
    for (const fs::path& path : {programdata_config_path(), appdata_config_path()}) {
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        auto text = _read_bytes(path);
        if (!text) continue;
        auto config = _parse_config(*text);
        if (!config) continue;
        _fill_keys_from_store(*config, path);
        return {std::move(*config), path};
    }
    LoadedConfig loaded{default_config(), programdata_config_path()};
    _fill_keys_from_store(loaded.config, loaded.path);
    return loaded;
}

void ensure_parent_dir(const fs::path& path) {
    fs::path dir = path.parent_path();
    if (dir.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw ServiceError("nie można utworzyć folderu " + path_to_utf8(dir) + ": " + _reason(ec));
}

std::string config_file_text(const Config& config) {
    const std::string dumped = config.dump(2, ' ', false, Config::error_handler_t::replace);
    const std::string eol = platform::line_end();
    if (eol == "\n") return dumped;
    std::string text;
    text.reserve(dumped.size() + dumped.size() / 16);
    // Inside JSON strings a line feed is always escaped, so every raw one is a line end.
    for (char c : dumped) {
        if (c == '\n')
            text += eol;
        else
            text += c;
    }
    return text;
}

fs::path save_config(const Config& config, const std::optional<fs::path>& path) {
    Config completed = config.is_object() ? config : Config::object();
    merge_defaults(completed);
    std::vector<fs::path> targets;
    if (path)
        targets.push_back(*path);
    else
        targets = {programdata_config_path(), appdata_config_path()};
    std::string last_error;
    for (const fs::path& target : targets) {
        try {
            _write_target(completed, target);
            return target;
        } catch (const UserError& e) {
            last_error = e.what();
        }
    }
    throw ServiceError("Nie udało się zapisać config.json: " + last_error);
}

}  // namespace orb
