#pragma once
// Facilities of the operating system, one interface with a POSIX and a Windows implementation.
// Std-only on purpose: the Windows implementation is compiled without Qt.
#include <filesystem>
#include <optional>
#include <string>

namespace orb::platform {

// The system's temporary folder (downloads, caches, update marker).
std::filesystem::path temp_dir();

// Line end of text files on this system: "\r\n" on Windows, "\n" elsewhere.
const char* line_end();

// Value of an environment variable in UTF-8, or nothing when it is unset.
std::optional<std::string> env_var(const char* name);

}  // namespace orb::platform
