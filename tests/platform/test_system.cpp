/*
 * Checks that the temporary folder exists, the line end is a bare newline and an unset variable
 * reads as empty.
 */
#include <gtest/gtest.h>

#include "platform/system.h"

TEST(PlatformSystem, TemporaryFolderExistsAndLineEndIsTheSystems) {
    EXPECT_TRUE(std::filesystem::is_directory(orb::platform::temp_dir()));
    EXPECT_STREQ(orb::platform::line_end(), "\n");
    EXPECT_FALSE(orb::platform::env_var("ORB_SURELY_UNSET_VARIABLE_42").has_value());
}
