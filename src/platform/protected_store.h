#pragma once
// Protected store for the application's API keys, kept in a file beside config.json so that the
// configuration file itself never holds a key in clear text.
//
// - Windows: the keys are encrypted with DPAPI bound to the machine (CRYPTPROTECT_LOCAL_MACHINE), so
//   every user of the machine who shares the configuration under ProgramData can read them back, and
//   a copy of the file taken to another machine is useless.
// - POSIX: the keys are kept in a file readable by its owner only (mode 0600 from its creation on);
//   other accounts of the machine cannot read them.
//
// The store is replaced whole, in one step, so a reader never sees half of it. Error messages name
// the file and the system's reason, never a stored value.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orb::platform {

using Secrets = std::map<std::string, std::string>;

// The store's file for a configuration file: the same folder and name, extension ".keys".
inline std::filesystem::path protected_store_path(const std::filesystem::path& config_path) {
    std::filesystem::path store = config_path;
    store.replace_extension(".keys");
    return store;
}

// Every stored secret; empty when the file is absent, unreadable, or cannot be unprotected here
// (a broken store never stops the application, it only means no stored keys).
Secrets read_protected(const std::filesystem::path& store_file);

// Replaces the store with exactly `secrets`; an empty map removes the file. Throws orb::ServiceError.
void write_protected(const std::filesystem::path& store_file, const Secrets& secrets);

// The plain text inside the store, shared by both systems: a header line, then one "name=hex" line
// per secret (hex so that any byte of a value survives, and names stay readable when debugging the
// format on a test machine).
namespace protected_format {

inline constexpr const char* HEADER = "orbisca-fostra-keys 1";

inline std::string encode(const Secrets& secrets) {
    static const char* DIGITS = "0123456789abcdef";
    std::string out = HEADER;
    out += '\n';
    for (const auto& [name, value] : secrets) {
        out += name;
        out += '=';
        for (unsigned char c : value) {
            out += DIGITS[c >> 4];
            out += DIGITS[c & 0x0f];
        }
        out += '\n';
    }
    return out;
}

inline int _hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing when the text is not a store; lines that cannot be read are passed over.
inline std::optional<Secrets> decode(const std::string& text) {
    size_t pos = text.find('\n');
    std::string first = text.substr(0, pos);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first != HEADER) return std::nullopt;
    Secrets secrets;
    while (pos != std::string::npos && pos + 1 < text.size()) {
        size_t start = pos + 1;
        pos = text.find('\n', start);
        std::string line = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string hex = line.substr(eq + 1);
        if (hex.size() % 2 != 0) continue;
        std::string value;
        bool ok = true;
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = _hex_digit(hex[i]);
            int lo = _hex_digit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                ok = false;
                break;
            }
            value += static_cast<char>(hi * 16 + lo);
        }
        if (ok) secrets[line.substr(0, eq)] = value;
    }
    return secrets;
}

}  // namespace protected_format

}  // namespace orb::platform
