#include <gtest/gtest.h>

#include <fstream>

#include "platform/system_info.h"

// The start-up's requirement checks read these; on this system each one must answer sensibly.
TEST(PlatformSystemInfo, ReportsMemoryAndUptimeAndNoWindowsVersionHere) {
    const auto memory = orb::platform::total_physical_memory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(*memory, std::uint64_t{64} * 1024 * 1024);  // any real machine has more than 64 MiB

    if (std::ifstream("/proc/uptime")) {
        const auto first = orb::platform::seconds_since_boot();
        ASSERT_TRUE(first.has_value());
        EXPECT_GT(*first, 0.0);
        const auto second = orb::platform::seconds_since_boot();
        ASSERT_TRUE(second.has_value());
        EXPECT_GE(*second, *first);  // time since boot does not go back
    }

    // Not Windows: the Windows version check has nothing to go on and is skipped.
    EXPECT_FALSE(orb::platform::windows_version().has_value());
}
