/*
 * Checks the day log store against a fixed clock, with the configured logs folder pointed into a
 * temporary root before each test. A path is built from an ISO day, either given or taken from the
 * clock, and only a well-formed day may steer it. Each event is appended as one compact JSON line
 * with a local timestamp added last. Counting reads a day file back line by line and skips
 * anything that is not an event of the asked kind. When the configured folder cannot be made, a
 * fallback is used and written back into the configuration.
 */
#include "services/logstore.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "test_config_store_env.h"

using orb::Config;
using orb::LocalDateTime;
using orb_test::clock_at;
using orb_test::read_bytes;
using orb_test::write_bytes;
namespace fs = std::filesystem;

namespace {

// A fixed moment, so file names and timestamps are known in advance: the day 2025-03-07 and the
// time 14:05:09.
const orb::LocalClock MARCH_7 = clock_at({2025, 3, 7, 14, 5, 9});

class Logstore : public orb_test::ConfigEnv {
  protected:
    void SetUp() override {
        // The base setup runs first, since root, appdata and programdata belong to it.
        ConfigEnv::SetUp();
        config = orb::default_config();
        logs = root / "logs";
        // Only the setting is written here; the folder itself exists once a path has been asked
        // for, as the first test checks.
        config["paths"]["logs_dir"] = logs.string();
    }
    Config config;
    fs::path logs;
};

}  // namespace

TEST_F(Logstore, ClockGivesTheFileNameAndTimestamp) {
    EXPECT_EQ(orb::today_iso(MARCH_7), "2025-03-07");
    EXPECT_EQ(orb::now_iso_local(MARCH_7), "2025-03-07T14:05:09");
    // An empty day means the clock's day, and a given day wins over the clock.
    EXPECT_EQ(orb::log_path_for_date(config, "", MARCH_7), logs / "2025-03-07.log");
    EXPECT_EQ(orb::log_path_for_date(config, "2024-12-31", MARCH_7), logs / "2024-12-31.log");
    EXPECT_TRUE(fs::is_directory(logs));
    // Without a clock the real one is read, so only the shapes are checked: 10 characters for
    // YYYY-MM-DD and 19 for YYYY-MM-DDTHH:MM:SS.
    EXPECT_EQ(orb::today_iso().size(), 10u);
    EXPECT_EQ(orb::now_iso_local().size(), 19u);
}

TEST_F(Logstore, DayThatIsNoDateCannotSteerThePath) {
    // Each of these is refused with InputError: slashes and dot parts could climb out of the logs
    // folder, 2025-3-7 lacks zero padding and the last has no digits.
    for (const char* day : {"../x", "2025-03-07/../../etc", "2025-3-7", "abcd-ef-gh"})
        EXPECT_THROW(orb::log_path_for_date(config, day, MARCH_7), orb::InputError) << day;
}

TEST_F(Logstore, AppendedLinesAreCompactInTheCallersOrderWithTsLast) {
    Config event = Config::object();
    event["kind"] = "gemini";
    event["ok"] = true;
    event["note"] = "okładka";
    event["list"] = Config::parse(R"([1, {"a": null}])");
    const fs::path file = orb::append_event(config, event, "", MARCH_7);

    Config own_ts = Config::object();
    own_ts["ts"] = "earlier";
    own_ts["kind"] = "other";
    // An event that brings its own ts keeps it where it stands, and no second ts is added.
    orb::append_event(config, own_ts, "", MARCH_7);

    EXPECT_EQ(file, logs / "2025-03-07.log");
    // Keys keep the caller's order, the separators are ', ' and ': ', non-ASCII text stays as
    // written, and each line ends with the platform's line end.
    EXPECT_EQ(read_bytes(file),
              orb_test::with_system_line_ends(
                  "{\"kind\": \"gemini\", \"ok\": true, \"note\": \"okładka\", \"list\": [1, {\"a\": null}], "
                  "\"ts\": \"2025-03-07T14:05:09\"}\n"
                  "{\"ts\": \"earlier\", \"kind\": \"other\"}\n"));
    // Only a JSON object can be an event.
    EXPECT_THROW(orb::append_event(config, Config::array(), "", MARCH_7), orb::InputError);
}

TEST_F(Logstore, CountingPassesOverLinesThatAreNoEvents) {
    struct Case {
        const char* shows;
        const char* line;
        bool counts;         // with ok_only
        bool counts_any_ok;  // without
    };
    const std::vector<Case> cases = {
        {"an event with ok true", R"({"kind": "gemini", "ok": true})", true, true},
        {"an event without ok", R"({"kind": "gemini"})", true, true},
        {"ok as a non-empty text", R"({"kind": "gemini", "ok": "yes"})", true, true},
        {"ok as 2", R"({"kind": "gemini", "ok": 2})", true, true},
        {"ok false", R"({"kind": "gemini", "ok": false})", false, true},
        {"ok null", R"({"kind": "gemini", "ok": null})", false, true},
        {"ok 0", R"({"kind": "gemini", "ok": 0})", false, true},
        {"ok 0.0", R"({"kind": "gemini", "ok": 0.0})", false, true},
        {"ok empty text", R"({"kind": "gemini", "ok": ""})", false, true},
        {"ok empty list", R"({"kind": "gemini", "ok": []})", false, true},
        {"ok empty object", R"({"kind": "gemini", "ok": {}})", false, true},
        {"kind with a capital", R"({"kind": "Gemini", "ok": true})", false, false},
        {"kind that is no text", R"({"kind": 1, "ok": true})", false, false},
        {"no kind", R"({"ok": true})", false, false},
        {"blank line", "   ", false, false},
        {"broken JSON", R"({"kind": "gemini", )", false, false},
        {"a JSON list", R"(["kind", "gemini"])", false, false},
        {"JSON text", R"("gemini")", false, false},
        {"carriage return line end", "{\"kind\": \"gemini\"}\r", true, true},
        {"invalid bytes inside a value", "{\"kind\": \"gemini\", \"note\": \"\xff\xfe\"}", true, true},
    };
    // Each case is alone in the day file, rewritten every time; the first count leaves ok_only at
    // its default, which is on.
    for (const Case& c : cases) {
        write_bytes(logs / "2025-03-07.log", std::string(c.line) + "\n");
        EXPECT_EQ(orb::count_events_for_date(config, "gemini", "2025-03-07"), c.counts ? 1 : 0) << c.shows;
        EXPECT_EQ(orb::count_events_for_date(config, "gemini", "2025-03-07", false), c.counts_any_ok ? 1 : 0)
            << c.shows;
    }

    std::string all;
    for (const Case& c : cases) all += std::string(c.line) + "\n";
    write_bytes(logs / "2025-03-07.log", all);
    // All twenty lines in one file give the six and thirteen marked above, because a broken line
    // does not stop the reading of the lines after it.
    EXPECT_EQ(orb::count_today(config, "gemini", true, MARCH_7), 6);
    EXPECT_EQ(orb::count_today(config, "gemini", false, MARCH_7), 13);
    // The next day's clock names a file that does not exist, which counts as none.
    EXPECT_EQ(orb::count_today(config, "gemini", true, clock_at({2025, 3, 8, 0, 0, 0})), 0) << "a new day";
}

TEST_F(Logstore, LineCutShortDoesNotSwallowTheNextEvent) {
    // The file ends in a fragment with no line end, as a write cut short would leave it.
    write_bytes(logs / "2025-03-07.log", "{\"kind\": \"gemini\"}\n{\"kind\": \"gem");
    Config event = Config::object();
    event["kind"] = "gemini";
    orb::append_event(config, event, "", MARCH_7);
    // Two, not one: the appended event starts a line of its own, so only the fragment is lost as
    // broken JSON.
    EXPECT_EQ(orb::count_today(config, "gemini", true, MARCH_7), 2);
}

TEST_F(Logstore, LogsFolderFallsBackWhenItCannotBeCreated) {
    // A file where a folder is needed makes the configured folder impossible to create.
    write_bytes(root / "not-a-drive", "x");
    config["paths"]["logs_dir"] = (root / "not-a-drive" / "logs").string();
    const fs::path fallback = appdata / "OrbiscaFostra" / "logs";
    EXPECT_EQ(orb::ensure_logs_dir(config), fallback);
    EXPECT_TRUE(fs::is_directory(fallback));
    // The fallback is written back into the configuration as well as returned.
    EXPECT_EQ(config["paths"]["logs_dir"], fallback.string());

    // With paths not an object the default under programdata is tried, and a file in its place
    // blocks that too.
    Config without_paths = Config::parse(R"({"paths": 3})");
    write_bytes(programdata, "x");  // the default folder cannot be created either
    EXPECT_EQ(orb::ensure_logs_dir(without_paths), fallback);
    // The number under paths is replaced by an object that holds the fallback.
    EXPECT_EQ(without_paths["paths"]["logs_dir"], fallback.string());

    fs::remove_all(appdata);
    write_bytes(appdata, "x");  // nor the fallback: the failure reaches the caller
    Config doomed = orb::default_config();
    // The default folder is still blocked and now the fallback is too, so nothing is left to fall
    // back to.
    EXPECT_THROW(orb::ensure_logs_dir(doomed), orb::ServiceError);
}

TEST_F(Logstore, EmptyLogsFolderMeansTheDefault) {
    config["paths"]["logs_dir"] = "";
    // An empty text, null, or a configuration that is not an object all give the default under
    // programdata.
    EXPECT_EQ(orb::get_logs_dir(config), programdata / "OrbiscaFostra" / "logs");
    config["paths"]["logs_dir"] = nullptr;
    EXPECT_EQ(orb::get_logs_dir(config), programdata / "OrbiscaFostra" / "logs");
    EXPECT_EQ(orb::get_logs_dir(Config::array()), programdata / "OrbiscaFostra" / "logs");
    // A day without a file counts as zero rather than failing.
    EXPECT_EQ(orb::count_events_for_date(config, "gemini", "2025-03-07"), 0) << "no day file yet";
}
