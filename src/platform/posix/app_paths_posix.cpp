#include "platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/system.h"

namespace orb::platform {

namespace {

std::string _non_empty_env(const char* name) {
    auto value = env_var(name);
    return value ? *value : std::string();
}

std::filesystem::path _home_dir() {
    std::string home = _non_empty_env("HOME");
    if (!home.empty()) return path_from_utf8(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path machine_data_dir() {
    std::string value = _non_empty_env("PROGRAMDATA");
    if (!value.empty()) return path_from_utf8(value);
    return "/var/lib";
}

std::filesystem::path user_data_dir() {
    std::string value = _non_empty_env("APPDATA");
    if (!value.empty()) return path_from_utf8(value);
    std::string xdg = _non_empty_env("XDG_CONFIG_HOME");
    if (!xdg.empty()) return path_from_utf8(xdg);
    return _home_dir() / ".config";
}

}  // namespace orb::platform
