#include <windows.h>

#include "platform/system_info.h"

namespace orb::platform {

std::optional<std::uint64_t> total_physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

std::optional<double> seconds_since_boot() { return static_cast<double>(GetTickCount64()) / 1000.0; }

std::optional<WindowsVersion> windows_version() {
    // GetVersionEx reports the version the application manifest claims to support (Windows 8 for
    // an unmanifested program), so the kernel's own RtlGetVersion is asked instead.
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    auto rtl_get_version =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!rtl_get_version) return std::nullopt;
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtl_get_version(&info) != 0) return std::nullopt;
    return WindowsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

}  // namespace orb::platform
