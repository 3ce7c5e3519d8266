/*
 * Windows counterpart of the POSIX file: folders come from PROGRAMDATA and APPDATA with fixed
 * fallbacks, and files are written and moved with wide-character Win32 calls, so names beyond
 * ASCII survive. Errors carry the numeric GetLastError code, not a text. write_file_synced flushes
 * a file before replace_file moves it into place.
 */
#include "platform/app_paths.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "platform/errors.h"
#include "platform/system.h"

namespace orb::platform {

namespace {

std::string _non_empty_env(const char* name) {
    auto value = env_var(name);
    return value ? *value : std::string();
}

// Order: USERPROFILE, then HOMEDRIVE joined to HOMEPATH (taken only when HOMEPATH is set; the
// drive may be empty), then a fixed default profile folder.
std::filesystem::path _home_dir() {
    std::string profile = _non_empty_env("USERPROFILE");
    if (!profile.empty()) return path_from_utf8(profile);
    std::string drive = _non_empty_env("HOMEDRIVE");
    std::string home = _non_empty_env("HOMEPATH");
    if (!home.empty()) return path_from_utf8(drive + home);
    return std::filesystem::path(L"C:\\Users\\Default");
}

std::string _reason(DWORD code) { return "kod błędu systemu " + std::to_string(code); }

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

void write_file_synced(const std::filesystem::path& file, const std::string& bytes, bool /*owner_only*/) {
    // Share mode 0 keeps other openers out during the write; CREATE_ALWAYS truncates an existing
    // file.
    HANDLE h =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw ServiceError("nie można utworzyć pliku " + path_to_utf8(file) + ": " + _reason(GetLastError()));
    DWORD err = ERROR_SUCCESS;
    size_t done = 0;
    while (done < bytes.size() && err == ERROR_SUCCESS) {
        // WriteFile takes a 32-bit length, so the data goes in pieces of at most 1 GiB: a 3 GiB
        // string needs three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            err = GetLastError();
        done += written;
    }
    if (err == ERROR_SUCCESS && !FlushFileBuffers(h)) err = GetLastError();
    // The handle is closed on every path before any throw.
    CloseHandle(h);
    if (err != ERROR_SUCCESS)
        throw ServiceError("nie można zapisać pliku " + path_to_utf8(file) + ": " + _reason(err));
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw ServiceError("nie można zastąpić pliku " + path_to_utf8(to) + ": " + _reason(GetLastError()));
}

}  // namespace orb::platform
