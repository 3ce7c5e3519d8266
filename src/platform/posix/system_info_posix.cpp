/*
 * Reads machine facts from sysconf and /proc; the Windows version is never known here.
 */
#include <unistd.h>

#include <fstream>

#include "platform/system_info.h"

namespace orb::platform {

std::optional<std::uint64_t> total_physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return std::nullopt;
    // For example, 4194304 pages of 4096 bytes give 17179869184 bytes (16 GiB).
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::optional<double> seconds_since_boot() {
    // Linux: the first number of /proc/uptime; systems without it give nothing.
    std::ifstream in("/proc/uptime");
    double seconds = 0;
    // A missing file or unreadable text fails the extraction and gives nothing.
    if (!(in >> seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

std::optional<WindowsVersion> windows_version() { return std::nullopt; }

}  // namespace orb::platform
