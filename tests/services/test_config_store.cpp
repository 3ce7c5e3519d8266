/*
 * Tests for reading and writing config.json. load_config tries the ProgramData file first and then
 * the AppData file, passing over broken ones, and fills in missing sections and keys from the
 * defaults. save_config writes through a config.tmp file beside the target, keeps a broken
 * original as config.json.bad, and falls back to AppData only when no path is given. Every test
 * runs in the ConfigEnv fixture, which points PROGRAMDATA and APPDATA into a fresh temporary
 * folder, so the expected paths and bytes are built from that folder.
 */
#include "services/config_store.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "test_config_store_env.h"

using orb::Config;
using orb_test::read_bytes;
using orb_test::write_bytes;
namespace fs = std::filesystem;

namespace {

// Gives the tests a ConfigStore name while inheriting the fixture's folders, environment handling
// and the pd_config and ad_config targets, which are set anew for each test.
class ConfigStore : public orb_test::ConfigEnv {};

// Expected default for paths.logs_dir, built from the fixture's ProgramData folder; for a root of
// R it is R/pd/OrbiscaFostra/logs.
std::string logs_default(const fs::path& programdata) {
    return (programdata / "OrbiscaFostra" / "logs").string();
}

}  // namespace

// With no file present, loading names the ProgramData target and yields exactly default_config().
// Saving then writes the sections in the order gemini, paths, fostra, marc, lookup, usage, with
// two-space indentation.
TEST_F(ConfigStore, WithoutAnyFileTheDefaultsAreWrittenByteForByte) {
    const auto loaded = orb::load_config();
    EXPECT_EQ(loaded.path, pd_config);
    EXPECT_EQ(loaded.config, orb::default_config());
    EXPECT_FALSE(fs::exists(pd_config)) << "loading never creates the file";

    // save_config returns the path it actually wrote, here the explicit one it was given.
    EXPECT_EQ(orb::save_config(loaded.config, loaded.path), pd_config);
    const std::string expected = R"({
  "gemini": {
    "api_key": "",
    "model": "models/gemini-2.5-flash",
    "daily_limit": 220
  },
  "paths": {
    "logs_dir": ")" + logs_default(programdata) +
                                 R"("
  },
  "fostra": {
    "api_login": "",
    "api_key": ""
  },
  "marc": {
    "inst_mod": "",
    "std_kat": ""
  },
  "lookup": {
    "bn_lookup_limit": 100
  },
  "usage": {
    "gemini": {
      "count": 0
    }
  }
})";
    // The expected text is written with "\n" and converted to this system's line end, because the
    // saved file uses the platform's line ends.
    EXPECT_EQ(read_bytes(pd_config), orb_test::with_system_line_ends(expected));
    // After a successful save, no temporary file remains beside the target.
    EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.tmp"));
}

// The file's own key order is kept, the unknown extra section passes through unchanged, and the
// text "15" becomes 15. Missing gemini keys are appended after the present one, and the missing
// sections follow in the order paths, usage, fostra, lookup.
TEST_F(ConfigStore, LoadedFileKeepsItsOrderAndUnknownPartsAndGainsMissingSectionsInOrder) {
    write_bytes(pd_config,
                "{\"marc\": {\"std_kat\": \"PN-N-01152\", \"inst_mod\": \"Biblioteka \xc5\x81\xc3\xb3"
                "d\xc5\xba\"},"
                " \"extra\": {\"list\": [1, 2.5, \"\xc4\x85\"], \"empty\": {}, \"none\": [], \"flag\": false,"
                " \"note\": \"tab\\there \\\"q\\\" \\u0001 \xe2\x82\xac\"},"
                " \"gemini\": {\"daily_limit\": \"15\"}}");
    const auto loaded = orb::load_config();
    ASSERT_EQ(loaded.path, pd_config);
    orb::save_config(loaded.config, loaded.path);
    const std::string expected = R"({
  "marc": {
    "std_kat": "PN-N-01152",
    "inst_mod": "Biblioteka Łódź"
  },
  "extra": {
    "list": [
      1,
      2.5,
      "ą"
    ],
    "empty": {},
    "none": [],
    "flag": false,
    "note": "tab\there \"q\" \u0001 €"
  },
  "gemini": {
    "daily_limit": 15,
    "api_key": "",
    "model": "models/gemini-2.5-flash"
  },
  "paths": {
    "logs_dir": ")" + logs_default(programdata) +
                                 R"("
  },
  "usage": {
    "gemini": {
      "count": 0
    }
  },
  "fostra": {
    "api_login": "",
    "api_key": ""
  },
  "lookup": {
    "bn_lookup_limit": 100
  }
})";
    EXPECT_EQ(read_bytes(pd_config), orb_test::with_system_line_ends(expected));
}

TEST_F(ConfigStore, SearchOrderPassesOverBrokenFiles) {
    // shows labels each case in failure output; programdata_is_folder puts a directory where the
    // ProgramData file would be.
    struct Case {
        const char* shows;
        std::optional<std::string> programdata_file;  // nothing: no file
        bool programdata_is_folder;
        std::optional<std::string> appdata_file;
        bool expect_appdata;
        std::int64_t expect_limit;
    };
    const std::string ad_valid = R"({"gemini": {"daily_limit": 7}})";
    // Unparsable JSON, invalid UTF-8, a known section that is not an object, and a directory all
    // send the search on to AppData. A top-level list or null does not: it keeps the ProgramData
    // path and yields the defaults. When both files are broken, the ProgramData path with defaults
    // is the result as well.
    const std::vector<Case> cases = {
        {"no file anywhere gives the defaults", std::nullopt, false, std::nullopt, false, 220},
        {"ProgramData wins over AppData", R"({"gemini": {"daily_limit": 3}})", false, ad_valid, false, 3},
        {"only AppData holds a file", std::nullopt, false, ad_valid, true, 7},
        {"broken JSON under ProgramData", "{\"gemini\": ", false, ad_valid, true, 7},
        {"a section that is text counts as broken", R"({"gemini": "x"})", false, ad_valid, true, 7},
        {"usage.gemini that is a list counts as broken", R"({"usage": {"gemini": []}})", false, ad_valid,
         true, 7},
        {"invalid UTF-8 counts as broken", "{\"marc\": {\"inst_mod\": \"\xff\"}}", false, ad_valid, true, 7},
        {"a folder named config.json is passed over", std::nullopt, true, ad_valid, true, 7},
        {"a JSON list gives the defaults with ProgramData", "[1, 2]", false, ad_valid, false, 220},
        {"JSON null gives the defaults with ProgramData", "null", false, ad_valid, false, 220},
        {"a file with a byte order mark is read", "\xef\xbb\xbf{\"gemini\": {\"daily_limit\": 9}}", false,
         ad_valid, false, 9},
        {"both broken gives the defaults with ProgramData", "{", false, "nope", false, 220},
    };
    for (const Case& c : cases) {
        // Both folders are emptied so that no file from an earlier case affects this one.
        fs::remove_all(programdata);
        fs::remove_all(appdata);
        if (c.programdata_file) write_bytes(pd_config, *c.programdata_file);
        if (c.programdata_is_folder) fs::create_directories(pd_config);
        if (c.appdata_file) write_bytes(ad_config, *c.appdata_file);
        const auto loaded = orb::load_config();
        EXPECT_EQ(loaded.path, c.expect_appdata ? ad_config : pd_config) << c.shows;
        EXPECT_EQ(loaded.config["gemini"]["daily_limit"], c.expect_limit) << c.shows;
        // logs_dir always comes from the ProgramData folder, whichever file was loaded, because no
        // case sets it.
        EXPECT_EQ(loaded.config["paths"]["logs_dir"], logs_default(programdata)) << c.shows;
    }
}

// Numbers are coerced during completion. Text is trimmed and may carry a sign (" -4 " gives -4).
// Decimal, empty, non-numeric or out-of-range text falls back to 220. Reals are cut toward zero
// (-2.9 gives -2), but 1e300 falls back. Booleans give 1 or 0, while null and lists fall back. A
// bn_lookup_limit below 1 becomes 100, so 0.5 cut to 0 gives 100. Non-numeric keys that are
// present keep their value and type.
TEST_F(ConfigStore, CompletionFillsAbsentKeysAndForcesNumbers) {
    struct Case {
        const char* shows;
        const char* file;
        const char* section;
        const char* key;
        Config expected;
    };
    const std::vector<Case> cases = {
        {"whole-number text", R"({"gemini": {"daily_limit": "15"}})", "gemini", "daily_limit", 15},
        {"signed text with blanks", R"({"gemini": {"daily_limit": " -4 "}})", "gemini", "daily_limit", -4},
        {"plus sign", R"({"gemini": {"daily_limit": "+8"}})", "gemini", "daily_limit", 8},
        {"other text", R"({"gemini": {"daily_limit": "abc"}})", "gemini", "daily_limit", 220},
        {"decimal text", R"({"gemini": {"daily_limit": "1.5"}})", "gemini", "daily_limit", 220},
        {"empty text", R"({"gemini": {"daily_limit": ""}})", "gemini", "daily_limit", 220},
        {"text beyond 64 bits", R"({"gemini": {"daily_limit": "99999999999999999999"}})", "gemini",
         "daily_limit", 220},
        {"zero stays zero", R"({"gemini": {"daily_limit": 0}})", "gemini", "daily_limit", 0},
        {"below zero stays", R"({"gemini": {"daily_limit": -3}})", "gemini", "daily_limit", -3},
        {"real cut toward zero", R"({"gemini": {"daily_limit": 2.9}})", "gemini", "daily_limit", 2},
        {"negative real cut toward zero", R"({"gemini": {"daily_limit": -2.9}})", "gemini", "daily_limit",
         -2},
        {"real beyond 64 bits", R"({"gemini": {"daily_limit": 1e300}})", "gemini", "daily_limit", 220},
        {"true", R"({"gemini": {"daily_limit": true}})", "gemini", "daily_limit", 1},
        {"false", R"({"gemini": {"daily_limit": false}})", "gemini", "daily_limit", 0},
        {"null", R"({"gemini": {"daily_limit": null}})", "gemini", "daily_limit", 220},
        {"a list", R"({"gemini": {"daily_limit": [5]}})", "gemini", "daily_limit", 220},
        {"bn limit 0 becomes 100", R"({"lookup": {"bn_lookup_limit": 0}})", "lookup", "bn_lookup_limit", 100},
        {"bn limit 2.9 becomes 2", R"({"lookup": {"bn_lookup_limit": 2.9}})", "lookup", "bn_lookup_limit", 2},
        {"bn limit -5 text becomes 100", R"({"lookup": {"bn_lookup_limit": "-5"}})", "lookup",
         "bn_lookup_limit", 100},
        {"bn limit 0.5 becomes 100", R"({"lookup": {"bn_lookup_limit": 0.5}})", "lookup", "bn_lookup_limit",
         100},
        {"empty model stays empty", R"({"gemini": {"model": ""}})", "gemini", "model", ""},
        {"null model stays null", R"({"gemini": {"model": null}})", "gemini", "model", nullptr},
        {"a present login keeps even a number", R"({"fostra": {"api_login": 12}})", "fostra", "api_login",
         12},
        {"an empty logs folder stays empty", R"({"paths": {"logs_dir": ""}})", "paths", "logs_dir", ""},
    };
    for (const Case& c : cases) {
        write_bytes(pd_config, c.file);
        const auto loaded = orb::load_config();
        ASSERT_EQ(loaded.path, pd_config) << c.shows;
        EXPECT_EQ(loaded.config[c.section][c.key], c.expected) << c.shows;
        // Equality alone does not show how the number is stored, so every numeric result must also
        // be an integer rather than a real.
        if (c.expected.is_number()) {
            EXPECT_TRUE(loaded.config[c.section][c.key].is_number_integer()) << c.shows;
        }
    }

    // Coercion reaches the nested usage.gemini.count as well: the text "3" becomes 3.
    write_bytes(pd_config, R"({"usage": {"gemini": {"count": "3"}}})");
    EXPECT_EQ(orb::load_config().config["usage"]["gemini"]["count"], 3);
}

// merge_defaults throws InputError when the whole value is not an object or when a known section
// or usage.gemini is not one. Unknown keys of any type are left alone, and an empty gemini object
// is accepted.
TEST_F(ConfigStore, MergeDefaultsRefusesSectionsThatAreNotObjects) {
    const std::vector<const char*> cases = {
        R"({"gemini": "text"})", R"({"paths": []})",   R"({"usage": 1})", R"({"usage": {"gemini": null}})",
        R"({"marc": true})",     R"({"lookup": 100})", R"([])",
    };
    for (const char* text : cases) {
        Config config = Config::parse(text);
        EXPECT_THROW(orb::merge_defaults(config), orb::InputError) << text;
    }
    Config fine = Config::parse(R"({"extra": "anything", "gemini": {}})");
    EXPECT_NO_THROW(orb::merge_defaults(fine));
    EXPECT_EQ(fine["extra"], "anything");
}

// A regular file stands where a folder would have to be created. An explicit target then fails
// with ServiceError, and no other target is written.
TEST_F(ConfigStore, SaveToAFolderThatCannotBeCreatedFailsWithoutFallingBack) {
    write_bytes(root / "plain-file", "x");  // a regular file where a folder would have to be
    const fs::path target = root / "plain-file" / "OrbiscaFostra" / "config.json";
    try {
        orb::save_config(orb::default_config(), target);
        FAIL() << "the save should have failed";
    } catch (const orb::ServiceError& e) {
        // An rfind at position 0 checks that the message starts with the fixed prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Nie udało się zapisać config.json: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(ad_config));
    EXPECT_FALSE(fs::exists(pd_config));
}

// A folder named config.tmp keeps the temporary file from being created. The old config.json must
// keep its exact bytes, and the folder must stay in place.
TEST_F(ConfigStore, FailedWriteLeavesTheOldFileUntouched) {
    const std::string old_text = R"({"gemini": {"daily_limit": 5}})";
    write_bytes(pd_config, old_text);
    // A folder named config.tmp: the temporary file cannot be created, not even by root.
    fs::create_directories(pd_config.parent_path() / "config.tmp" / "inner");
    auto loaded = orb::load_config();
    // The value 6 tells a new write apart from the old 5.
    loaded.config["gemini"]["daily_limit"] = 6;
    EXPECT_THROW(orb::save_config(loaded.config, loaded.path), orb::ServiceError);
    EXPECT_EQ(read_bytes(pd_config), old_text);
    EXPECT_TRUE(fs::is_directory(pd_config.parent_path() / "config.tmp" / "inner"));

    // Without a given path the AppData target takes over.
    EXPECT_EQ(orb::save_config(loaded.config), ad_config);
    EXPECT_EQ(read_bytes(pd_config), old_text);
    EXPECT_EQ(Config::parse(read_bytes(ad_config))["gemini"]["daily_limit"], 6);
}

// PROGRAMDATA is a regular file and APPDATA lies beneath it, so both targets fail. The reported
// message names the AppData path, the last one tried, which the test spots through "deeper".
TEST_F(ConfigStore, EveryTargetFailingReportsTheLastFailure) {
    write_bytes(root / "blocker", "x");
    set_env("PROGRAMDATA", (root / "blocker").string());
    set_env("APPDATA", (root / "blocker" / "deeper").string());
    try {
        orb::save_config(Config::array());  // not a mapping: replaced by the defaults
        FAIL() << "the save should have failed";
    } catch (const orb::ServiceError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Nie udało się zapisać config.json: ", 0), 0u) << message;
        EXPECT_NE(message.find("deeper"), std::string::npos) << message;
    }
}

// A file that fails to load is copied to config.json.bad, readable and writable by the owner only,
// before the save replaces it. Later broken files go to .bad.1 and onward without overwriting
// earlier copies, and a file holding only whitespace is not kept.
TEST_F(ConfigStore, BrokenFileIsKeptBesideItBeforeASaveReplacesIt) {
    const std::string hand_edit = "{\"gemini\": {\"api_key\": \"abc\",, }";
    write_bytes(pd_config, hand_edit);
    const fs::path bad = pd_config.parent_path() / "config.json.bad";

    auto loaded = orb::load_config();
    ASSERT_EQ(loaded.path, pd_config);
    orb::save_config(loaded.config, loaded.path);
    EXPECT_TRUE(read_bytes(bad) == hand_edit);
    // Masking with perms::all compares only the permission bits, which must equal 0600.
    EXPECT_EQ(fs::status(bad).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NO_THROW(Config::parse(read_bytes(pd_config)));

    orb::save_config(orb::load_config().config, pd_config);  // a sound file is replaced without a copy
    EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.json.bad.1"));

    // This text parses, but a section that is not an object still counts as broken, so it is kept.
    const std::string second_edit = R"({"gemini": "not a section"})";
    write_bytes(pd_config, second_edit);
    orb::save_config(orb::load_config().config, pd_config);
    EXPECT_TRUE(read_bytes(bad) == hand_edit) << "an earlier copy is never overwritten";
    EXPECT_TRUE(read_bytes(pd_config.parent_path() / "config.json.bad.1") == second_edit);

    write_bytes(pd_config, "  \n");  // nothing in it worth keeping
    orb::save_config(orb::load_config().config, pd_config);
    // The whitespace-only file produced no copy, so .bad.2 does not exist.
    EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.json.bad.2"));
}

// With the variables unset, ProgramData falls back to /var/lib. AppData falls back to
// HOME/.config, or to XDG_CONFIG_HOME once that is set, and the default logs folder follows the
// ProgramData choice.
TEST_F(ConfigStore, UnsetVariablesGiveTheSystemFolders) {
    unset_env("PROGRAMDATA");
    unset_env("APPDATA");
    unset_env("XDG_CONFIG_HOME");
    set_env("HOME", (root / "home").string());
    EXPECT_EQ(orb::programdata_config_path(), fs::path("/var/lib/OrbiscaFostra/config.json"));
    EXPECT_EQ(orb::appdata_config_path(), root / "home" / ".config" / "OrbiscaFostra" / "config.json");
    EXPECT_EQ(orb::default_config()["paths"]["logs_dir"], "/var/lib/OrbiscaFostra/logs");
    set_env("XDG_CONFIG_HOME", (root / "xdg").string());
    EXPECT_EQ(orb::appdata_config_path(), root / "xdg" / "OrbiscaFostra" / "config.json");
    set_env("PROGRAMDATA", "");  // empty counts as unset, never as the working folder
    EXPECT_EQ(orb::programdata_config_path(), fs::path("/var/lib/OrbiscaFostra/config.json"));
}

// An unsigned value above INT64_MAX is clamped to INT64_MAX, unlike over-long text, which gives
// the fallback. Inner blanks and objects also give the fallback. config_text returns "" for null,
// an absent key, a section that is not an object, and a config that is not an object.
TEST(ConfigValues, WholeNumberAndTextReaders) {
    EXPECT_EQ(orb::whole_number(Config(18446744073709551615ull), 1), INT64_MAX);
    EXPECT_EQ(orb::whole_number(Config("  12\t"), 1), 12);
    EXPECT_EQ(orb::whole_number(Config("1 2"), 1), 1);
    EXPECT_EQ(orb::whole_number(Config::object(), 1), 1);
    const Config config = Config::parse(R"({"gemini": {"model": null, "api_key": "k"}, "marc": 3})");
    EXPECT_EQ(orb::config_text(config, "gemini", "model"), "");
    EXPECT_EQ(orb::config_text(config, "gemini", "absent"), "");
    EXPECT_EQ(orb::config_text(config, "marc", "inst_mod"), "");
    EXPECT_EQ(orb::config_text(Config::array(), "gemini", "model"), "");
}
