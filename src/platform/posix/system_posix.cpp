/*
 * Supplies the POSIX answers for the temporary folder, the line end and environment lookups.
 */
#include "platform/system.h"

#include <cstdlib>

namespace orb::platform {

std::filesystem::path temp_dir() {
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    if (ec || p.empty()) return "/tmp";
    return p;
}

const char* line_end() { return "\n"; }

std::optional<std::string> env_var(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to the empty string comes back as an empty value, not as nothing.
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace orb::platform
