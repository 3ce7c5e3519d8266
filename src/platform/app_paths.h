#pragma once
// Where the application keeps its own data files, and how it replaces them.
//
// The two folders that hold the application's own data: a machine-wide one shared by every user and
// a per-user one used when the machine-wide folder cannot be written. Std-only, like the rest of the
// platform layer.
//
// Both honour the Windows variables PROGRAMDATA and APPDATA on every system, so a test or an
// administrator can point them anywhere. When a variable is unset (or empty):
// - Windows: C:\ProgramData and the user's home folder followed by AppData\Roaming.
// - Linux and other POSIX systems: /var/lib, the usual home of machine-wide program state (writable by
//   the administrator only, so an ordinary user falls through to the per-user folder as on a locked
//   Windows machine), and $XDG_CONFIG_HOME, else $HOME/.config, else the account's home from the
//   password database followed by .config.
#include <filesystem>
#include <string>

namespace orb::platform {

// Machine-wide data folder (PROGRAMDATA or its stand-in), without the application's folder name.
std::filesystem::path machine_data_dir();

// Per-user data folder (APPDATA or its stand-in), without the application's folder name.
std::filesystem::path user_data_dir();

// Writes `bytes` to `file` (created or truncated) and flushes them to the disk before returning, so
// that a rename that follows never exposes a file whose content is still in flight. Throws
// orb::ServiceError naming the file and the system's reason. With `owner_only` a new file is created
// readable by its owner alone on POSIX (on Windows it takes the folder's permissions either way).
void write_file_synced(const std::filesystem::path& file, const std::string& bytes, bool owner_only = false);

// Moves `from` over `to` in one step, replacing `to` when it exists (a reader sees the old file or the
// new one, never a mix). Throws orb::ServiceError.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Conversions between UTF-8 text (what configuration files and environment variables hold) and
// paths, so that names beyond ASCII survive on Windows, whose narrow paths use the ANSI code page.
inline std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace orb::platform
