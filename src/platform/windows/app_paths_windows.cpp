#include "platform/app_paths.h"

#include "platform/system.h"

namespace orb::platform {

namespace {

std::string _non_empty_env(const char* name) {
    auto value = env_var(name);
    return value ? *value : std::string();
}

std::filesystem::path _home_dir() {
    std::string profile = _non_empty_env("USERPROFILE");
    if (!profile.empty()) return path_from_utf8(profile);
    std::string drive = _non_empty_env("HOMEDRIVE");
    std::string home = _non_empty_env("HOMEPATH");
    if (!home.empty()) return path_from_utf8(drive + home);
    return std::filesystem::path(L"C:\\Users\\Default");
}

}  // namespace

std::filesystem::path machine_data_dir() {
    std::string value = _non_empty_env("PROGRAMDATA");
    if (!value.empty()) return path_from_utf8(value);
    return std::filesystem::path(L"C:\\ProgramData");
}

std::filesystem::path user_data_dir() {
    std::string value = _non_empty_env("APPDATA");
    if (!value.empty()) return path_from_utf8(value);
    return _home_dir() / L"AppData" / L"Roaming";
}

}  // namespace orb::platform
