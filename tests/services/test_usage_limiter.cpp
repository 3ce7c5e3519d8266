/*
 * Tests the daily usage cap. `can_consume_gemini` loads config.json, saving the completed
 * configuration back, and counts today's events in the logs folder's day file to report allowed,
 * remaining, used, limit and date. `mark_gemini_used` appends one event line only while it is
 * under the cap and returns the status that follows. Each test writes its own config under the
 * ProgramData path and its own day file, and a fixed clock picks the day. Later tests cover the
 * day change, the logs-folder fallback, a failed save and concurrent uses.
 */
#include "services/usage_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "test_config_store_env.h"

using orb::Config;
using orb::LocalDateTime;
using orb_test::clock_at;
using orb_test::read_bytes;
using orb_test::write_bytes;
namespace fs = std::filesystem;

namespace {

// A fixed local clock, so every test reads and writes the same day's file.
const orb::LocalClock NOON = clock_at({2025, 3, 7, 12, 0, 0});

class UsageLimiter : public orb_test::ConfigEnv {
  protected:
    void SetUp() override {
        ConfigEnv::SetUp();
        logs = root / "logs";
    }
    // A config.json under ProgramData with the given daily limit (nothing: key absent).
    void write_config(std::optional<Config> limit) {
        // Only the limit and the logs folder are written; the check fills in the rest and saves
        // it.
        Config config = Config::object();
        config["gemini"] = Config::object();
        if (limit) config["gemini"]["daily_limit"] = *limit;
        config["paths"] = {{"logs_dir", logs.string()}};
        write_bytes(pd_config, config.dump());
    }
    void write_events(int n, const char* day = "2025-03-07") {
        std::string text;
        // Minimal event lines, one per use, all of the counted kind and marked ok.
        for (int i = 0; i < n; ++i) text += "{\"kind\": \"gemini\", \"ok\": true}\n";
        write_bytes(logs / (std::string(day) + ".log"), text);
    }
    // Counting "\n" works whether lines end in LF or CR LF.
    int lines_in(const fs::path& file) {
        const std::string text = read_bytes(file);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    fs::path logs;
};

}  // namespace

TEST_F(UsageLimiter, StatusFollowsTheLimitAndTodaysEvents) {
    struct Case {
        const char* shows;
        std::optional<Config> limit;
        int events;
        bool allowed;
        std::int64_t remaining, used, expect_limit;
    };
    // Without the key the limit is 220, and text such as "4" is taken as a number. Remaining is
    // limit minus used, so 220 - 3 = 217, floored at 0. A limit of 0 or below allows nothing while
    // still reporting the value given.
    const std::vector<Case> cases = {
        {"no day file yet", Config(5), 0, true, 5, 0, 5},
        {"limit absent means 220", std::nullopt, 3, true, 217, 3, 220},
        {"limit as text", Config("4"), 3, true, 1, 3, 4},
        {"limit reached", Config(3), 3, false, 0, 3, 3},
        {"limit 0 allows nothing", Config(0), 0, false, 0, 0, 0},
        {"limit below 0 allows nothing", Config(-2), 0, false, 0, 0, -2},
        {"220 events with the default", std::nullopt, 220, false, 0, 220, 220},
    };
    for (const Case& c : cases) {
        // Removing the logs folder gives each case a fresh day file.
        fs::remove_all(logs);
        write_config(c.limit);
        if (c.events) write_events(c.events);
        const orb::UsageStatus s = orb::can_consume_gemini(NOON);
        EXPECT_EQ(s.allowed, c.allowed) << c.shows;
        EXPECT_EQ(s.remaining, c.remaining) << c.shows;
        EXPECT_EQ(s.used, c.used) << c.shows;
        EXPECT_EQ(s.limit, c.expect_limit) << c.shows;
        EXPECT_EQ(s.date, "2025-03-07") << c.shows;
    }
    // The check saved the completed configuration back where it came from.
    const Config saved = Config::parse(read_bytes(pd_config));
    EXPECT_EQ(saved["gemini"]["model"], "models/gemini-2.5-flash");
    EXPECT_FALSE(fs::exists(ad_config));
}

TEST_F(UsageLimiter, MarkingWritesOneTrimmedEventAndReturnsTheNewStatus) {
    write_config(Config(2));
    // The note and the ISBN are trimmed. With limit 2, this first use leaves one remaining.
    const orb::UsageStatus after = orb::mark_gemini_used("  backcover_ocr \n", std::string(" 978-83 "), NOON);
    EXPECT_TRUE(after.allowed);
    EXPECT_EQ(after.used, 1);
    EXPECT_EQ(after.remaining, 1);
    orb::mark_gemini_used("backcover_ocr", std::string("   "), NOON);  // an empty ISBN is left out
    // The expected text uses the platform's line ends because the log is written with them.
    EXPECT_EQ(read_bytes(logs / "2025-03-07.log"),
              orb_test::with_system_line_ends(
                  "{\"kind\": \"gemini\", \"ok\": true, \"note\": \"backcover_ocr\", \"isbn\": \"978-83\", "
                  "\"ts\": \"2025-03-07T12:00:00\"}\n"
                  "{\"kind\": \"gemini\", \"ok\": true, \"note\": \"backcover_ocr\", \"ts\": "
                  "\"2025-03-07T12:00:00\"}\n"));

    // The third use exceeds the cap of 2. It is refused and nothing is appended.
    const orb::UsageStatus refused = orb::mark_gemini_used("backcover_ocr", std::nullopt, NOON);
    EXPECT_FALSE(refused.allowed);
    EXPECT_EQ(refused.used, 2);
    EXPECT_EQ(lines_in(logs / "2025-03-07.log"), 2) << "a use beyond the cap is not written";
}

TEST_F(UsageLimiter, CapReachedAt220WritesNothing) {
    write_config(std::nullopt);
    write_events(220);
    // With the default limit, 220 existing events refuse both the check and the mark, and the file
    // keeps its 220 lines.
    EXPECT_FALSE(orb::can_consume_gemini(NOON).allowed);
    const orb::UsageStatus s = orb::mark_gemini_used("backcover_ocr", std::nullopt, NOON);
    EXPECT_FALSE(s.allowed);
    EXPECT_EQ(s.remaining, 0);
    EXPECT_EQ(lines_in(logs / "2025-03-07.log"), 220);
}

TEST_F(UsageLimiter, NewLocalDayStartsFromZero) {
    write_config(Config(1));
    orb::mark_gemini_used("a", std::nullopt, clock_at({2025, 3, 7, 23, 59, 59}));
    EXPECT_FALSE(orb::can_consume_gemini(clock_at({2025, 3, 7, 23, 59, 59})).allowed);
    // One second later is a new local day, with a new file and used back at 0.
    const orb::UsageStatus next = orb::can_consume_gemini(clock_at({2025, 3, 8, 0, 0, 0}));
    EXPECT_TRUE(next.allowed);
    EXPECT_EQ(next.used, 0);
    EXPECT_EQ(next.date, "2025-03-08");
}

TEST_F(UsageLimiter, LogsFolderFallbackReachesConfigJson) {
    // "no-drive" is a regular file, so a logs folder beneath it cannot be made. The folder falls
    // back to one under AppData, that path is saved into config.json, and events go there.
    write_bytes(root / "no-drive", "x");
    Config config = orb::default_config();
    config["paths"]["logs_dir"] = (root / "no-drive" / "logs").string();
    write_bytes(pd_config, config.dump());
    orb::can_consume_gemini(NOON);
    const fs::path fallback = appdata / "OrbiscaFostra" / "logs";
    EXPECT_EQ(Config::parse(read_bytes(pd_config))["paths"]["logs_dir"], fallback.string());
    orb::mark_gemini_used("x", std::nullopt, NOON);
    EXPECT_EQ(lines_in(fallback / "2025-03-07.log"), 1);
}

TEST_F(UsageLimiter, FailedSaveReachesTheCallerAndReleasesTheLock) {
    write_config(Config(5));
    // A folder where the temporary config file would be written makes the save fail.
    const fs::path blocker = pd_config.parent_path() / "config.tmp" / "inner";
    fs::create_directories(blocker);
    try {
        orb::can_consume_gemini(NOON);
        FAIL() << "the check should have failed";
    } catch (const orb::ServiceError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Nie udało się zapisać config.json: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(orb::mark_gemini_used("x", std::nullopt, NOON), orb::ServiceError);
    fs::remove_all(pd_config.parent_path() / "config.tmp");
    // Would deadlock if a failure had left the lock held.
    EXPECT_EQ(orb::mark_gemini_used("x", std::nullopt, NOON).used, 2)
        << "the event before the failed save stays";
}

TEST_F(UsageLimiter, ConcurrentUsesLoseNoLineAndNeverPassTheCap) {
    struct Case {
        const char* shows;
        int limit;
        int threads;
        int uses_each;
        int expect_lines;
    };
    const std::vector<Case> cases = {
        {"below the cap every use is kept", 1000, 8, 10, 80},
        {"beyond the cap exactly the cap is kept", 25, 8, 6, 25},
    };
    for (const Case& c : cases) {
        fs::remove_all(logs);
        write_config(Config(c.limit));
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            // A use counts as a failure if it throws or reports more uses than the limit. The
            // lines written must equal all uses below the cap and exactly the cap above it, and a
            // fresh count from the reloaded config must agree.
            threads.emplace_back([&] {
                for (int i = 0; i < c.uses_each; ++i) {
                    try {
                        const orb::UsageStatus s = orb::mark_gemini_used("backcover_ocr", std::nullopt, NOON);
                        if (s.used > c.limit) ++failures;
                    } catch (const std::exception&) {
                        ++failures;
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(failures.load(), 0) << c.shows;
        EXPECT_EQ(lines_in(logs / "2025-03-07.log"), c.expect_lines) << c.shows;
        Config cfg = orb::load_config().config;
        EXPECT_EQ(orb::count_today(cfg, "gemini", true, NOON), c.expect_lines) << c.shows;
    }
}
