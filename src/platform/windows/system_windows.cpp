/*
 * Small Windows helpers: UTF-8 and UTF-16 conversion, the temporary folder, the line ending and
 * environment lookups, with UTF-8 strings on the outside and wide-character system calls inside.
 */
#include "platform/system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace orb::platform {

namespace {

std::string to_utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring to_wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

}  // namespace

std::filesystem::path temp_dir() {
    wchar_t buf[MAX_PATH + 2];
    // The length returned excludes the terminating NUL; a value above the buffer is the size that
    // would be needed, so the fixed folder is used then.
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buf, n));
}

const char* line_end() { return "\r\n"; }

std::optional<std::string> env_var(const char* name) {
    std::wstring wname = to_wide(name);
    // The first call returns the needed size including the NUL; zero means no such variable, and
    // the second call returns the length without the NUL.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::vector<wchar_t> buf(n);
    DWORD got = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    return to_utf8(std::wstring(buf.data(), got));
}

}  // namespace orb::platform
