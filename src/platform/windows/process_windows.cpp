#include "platform/process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <vector>

#include "platform/errors.h"

namespace orb::platform {

namespace {

std::wstring _to_wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string _to_utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string _utf8(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

// A tool of the system folder by its full path, so that no program of the same name in the
// installation folder or on PATH is started in its place.
std::filesystem::path _system_tool(const wchar_t* relative) {
    wchar_t dir[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
    std::filesystem::path base = (n == 0 || n > MAX_PATH) ? std::filesystem::path(L"C:\\Windows\\System32")
                                                          : std::filesystem::path(dir);
    return base / relative;
}

std::string _last_error_text(DWORD code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return _to_utf8(text) + " (kod " + std::to_string(code) + ")";
}

// Creates the process with the command line given; no handle is inherited. Returns the process
// handle (to wait on) or nothing, with the failure in `error`.
HANDLE _create_process(const std::filesystem::path& program, const std::wstring& command_line, DWORD flags,
                       DWORD* error) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = command_line;  // CreateProcessW may write into its command line
    const std::wstring application = program.wstring();
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        flags | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi)) {
        *error = GetLastError();
        return nullptr;
    }
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

void _start_or_throw(const std::filesystem::path& program, const std::wstring& command_line, DWORD flags) {
    DWORD error = 0;
    HANDLE process = _create_process(program, command_line, flags, &error);
    if (!process) {
        throw ServiceError("Nie udało się uruchomić programu " + _utf8(program) + ": " +
                           _last_error_text(error));
    }
    CloseHandle(process);
}

std::wstring _command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {_utf8(program)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return _to_wide(windows_command_line(all));
}

}  // namespace

void start_batch_detached(const std::filesystem::path& script) {
    const std::filesystem::path cmd = _system_tool(L"cmd.exe");
    // cmd takes what follows /c as one line of its own syntax and strips its first and last
    // quotation marks: the script's path, quoted, is wrapped in one more pair.
    const std::wstring line = L"\"" + cmd.wstring() + L"\" /d /v:off /c \"\"" + script.wstring() + L"\"\"";
    // A hidden console (not DETACHED_PROCESS): the console tools the script runs share it instead
    // of opening windows of their own.
    _start_or_throw(cmd, line, CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP);
}

long start_powershell_elevated(const std::vector<std::string>& arguments) {
    const std::filesystem::path powershell = _system_tool(L"WindowsPowerShell\\v1.0\\powershell.exe");
    const std::wstring parameters = _to_wide(windows_command_line(arguments));
    HINSTANCE result = ShellExecuteW(nullptr, L"runas", powershell.wstring().c_str(), parameters.c_str(),
                                     nullptr, SW_SHOWNORMAL);
    return static_cast<long>(reinterpret_cast<INT_PTR>(result));
}

void start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    _start_or_throw(program, _command_line(program, arguments),
                    DETACHED_PROCESS | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP);
}

bool open_url(const std::string& url) {
    if (!is_openable_url(url)) return false;
    const std::wstring wide = _to_wide(url);
    HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool is_dir_writable(const std::filesystem::path& dir, const std::string& probe_name) {
    const std::wstring probe = (dir / _to_wide(probe_name)).wstring();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Deleted by the system when closed: the probe cannot stay behind.
        HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        // A probe left behind by an earlier run: removing it needs the same right as creating it.
        if (GetLastError() != ERROR_FILE_EXISTS || !DeleteFileW(probe.c_str())) return false;
    }
    return false;
}

std::filesystem::path executable_path() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
        if (buf.size() >= 32768) return {};
        buf.resize(buf.size() * 2);
    }
}

ProcessLauncher& system_launcher() {
    static ProcessLauncher launcher;
    return launcher;
}

}  // namespace orb::platform
