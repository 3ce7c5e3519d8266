#pragma once
// What the start-up needs to know about the machine: physical memory, time since boot and the
// Windows version. Each answer is optional: information the system does not give is nothing, and
// the check that needs it is skipped. Std-only, like the rest of the platform layer.
#include <cstdint>
#include <optional>

namespace orb::platform {

struct WindowsVersion {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
};

// Total physical memory in bytes.
std::optional<std::uint64_t> total_physical_memory();

// Seconds since the system booted.
std::optional<double> seconds_since_boot();

// The running Windows version as the kernel reports it (not the compatibility-shimmed one);
// nothing on other systems, so no Windows version check applies there.
std::optional<WindowsVersion> windows_version();

}  // namespace orb::platform
