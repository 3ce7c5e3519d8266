// The two API keys never reach config.json in clear text once saved; they live in the protected
// store beside it. Assertions compare booleans so that no key value is ever printed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/errors.h"
#include "platform/protected_store.h"
#include "services/config_store.h"
#include "test_config_store_env.h"

using orb::Config;
using orb_test::read_bytes;
using orb_test::write_bytes;
namespace fs = std::filesystem;

namespace {

const std::string GEMINI_KEY = "AIza-test-gemini-secret-0001";
const std::string FOSTRA_KEY = "fostra-test-secret-\xc5\xbc-0002";

class ConfigKeys : public orb_test::ConfigEnv {
  protected:
    fs::path store() const { return orb::platform::protected_store_path(pd_config); }
    bool file_mentions(const fs::path& p, const std::string& secret) const {
        return read_bytes(p).find(secret) != std::string::npos;
    }
    bool stored(const std::string& name, const std::string& value) const {
        const auto secrets = orb::platform::read_protected(store());
        auto it = secrets.find(name);
        return it != secrets.end() && it->second == value;
    }
    bool stored_any(const std::string& name) const {
        return orb::platform::read_protected(store()).count(name) > 0;
    }
};

}  // namespace

TEST_F(ConfigKeys, SavedKeysLiveInTheStoreAndComeBackOnLoad) {
    auto loaded = orb::load_config();
    loaded.config["gemini"]["api_key"] = GEMINI_KEY;
    loaded.config["fostra"]["api_key"] = FOSTRA_KEY;
    loaded.config["fostra"]["api_login"] = "jan";
    orb::save_config(loaded.config, loaded.path);

    EXPECT_FALSE(file_mentions(pd_config, GEMINI_KEY));
    EXPECT_FALSE(file_mentions(pd_config, FOSTRA_KEY));
    const Config on_disk = Config::parse(read_bytes(pd_config));
    EXPECT_TRUE(on_disk["gemini"]["api_key"] == "");
    EXPECT_TRUE(on_disk["fostra"]["api_key"] == "");
    EXPECT_EQ(on_disk["fostra"]["api_login"], "jan");
    EXPECT_TRUE(stored("gemini.api_key", GEMINI_KEY));
    EXPECT_TRUE(stored("fostra.api_key", FOSTRA_KEY));

    struct stat st {};
    ASSERT_EQ(::stat(store().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto again = orb::load_config();
    EXPECT_TRUE(again.config["gemini"]["api_key"] == GEMINI_KEY);
    EXPECT_TRUE(again.config["fostra"]["api_key"] == FOSTRA_KEY);
    EXPECT_TRUE(loaded.config["gemini"]["api_key"] == GEMINI_KEY) << "the caller's mapping keeps its keys";
}

TEST_F(ConfigKeys, ClearTextKeyOfAnOlderFileIsUsedThenMovedOnTheNextSave) {
    write_bytes(pd_config,
                "{\"gemini\": {\"api_key\": \"" + GEMINI_KEY + "\"}, \"fostra\": {\"api_key\": \"\"}}");
    orb::platform::write_protected(store(), {{"gemini.api_key", "an-older-stored-value"}});

    auto loaded = orb::load_config();
    EXPECT_TRUE(loaded.config["gemini"]["api_key"] == GEMINI_KEY) << "the file's own value wins";
    orb::save_config(loaded.config, loaded.path);

    EXPECT_FALSE(file_mentions(pd_config, GEMINI_KEY));
    EXPECT_TRUE(stored("gemini.api_key", GEMINI_KEY));
    EXPECT_TRUE(orb::load_config().config["gemini"]["api_key"] == GEMINI_KEY);
}

TEST_F(ConfigKeys, KeySavedEmptyRemovesTheStoredValue) {
    Config config = orb::default_config();
    config["gemini"]["api_key"] = GEMINI_KEY;
    config["fostra"]["api_key"] = FOSTRA_KEY;
    orb::save_config(config, pd_config);

    config["gemini"]["api_key"] = "";
    orb::save_config(config, pd_config);
    EXPECT_FALSE(stored_any("gemini.api_key"));
    EXPECT_TRUE(stored("fostra.api_key", FOSTRA_KEY));
    EXPECT_TRUE(orb::load_config().config["gemini"]["api_key"] == "");

    config["fostra"]["api_key"] = "";
    orb::save_config(config, pd_config);
    EXPECT_FALSE(fs::exists(store())) << "an empty store leaves no file";
}

TEST_F(ConfigKeys, KeysFollowTheFileToTheAppDataFallback) {
    write_bytes(root / "blocker", "x");
    set_env("PROGRAMDATA", (root / "blocker").string());
    Config config = orb::default_config();
    config["gemini"]["api_key"] = GEMINI_KEY;
    ASSERT_EQ(orb::save_config(config), ad_config);
    EXPECT_FALSE(file_mentions(ad_config, GEMINI_KEY));
    const auto loaded = orb::load_config();
    EXPECT_EQ(loaded.path, ad_config);
    EXPECT_TRUE(loaded.config["gemini"]["api_key"] == GEMINI_KEY);
}

TEST_F(ConfigKeys, StoreThatCannotBeWrittenFailsTheSaveAndKeepsTheOldFile) {
    const std::string old_text = "{\"gemini\": {\"api_key\": \"" + GEMINI_KEY + "\"}}";
    write_bytes(pd_config, old_text);
    fs::create_directories(store() / "inner");  // a folder in the store's place
    auto loaded = orb::load_config();
    EXPECT_TRUE(loaded.config["gemini"]["api_key"] == GEMINI_KEY);
    bool threw = false;
    try {
        orb::save_config(loaded.config, loaded.path);
    } catch (const orb::ServiceError& e) {
        threw = true;
        EXPECT_FALSE(std::string(e.what()).find(GEMINI_KEY) != std::string::npos);
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(read_bytes(pd_config) == old_text) << "the key is not lost";
    EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.tmp"));
}

TEST_F(ConfigKeys, UnusableStoreOrKeyValuesGiveEmptyKeys) {
    write_bytes(store(), "garbage that is no store");
    write_bytes(pd_config, R"({"gemini": {"api_key": null}, "fostra": {"api_key": 42}})");
    const auto loaded = orb::load_config();
    EXPECT_EQ(loaded.config["gemini"]["api_key"], "");
    EXPECT_EQ(loaded.config["fostra"]["api_key"], "");

    Config odd = orb::default_config();
    odd["fostra"]["api_key"] = 42;  // no usable key, and not written out either
    orb::save_config(odd, pd_config);
    EXPECT_EQ(Config::parse(read_bytes(pd_config))["fostra"]["api_key"], "");
    EXPECT_FALSE(stored_any("fostra.api_key"));
}

// A save reported as failed leaves both files as they were. The rename of config.tmp over config.json
// is made to fail by a folder standing in config.json's place (a rename cannot replace it, not even
// for root); the store beside it must still hold what it held, or be absent when it was absent.
TEST_F(ConfigKeys, FailedRenameLeavesTheStoreAsItWas) {
    struct Case {
        const char* name;
        std::optional<std::string> stored_before;  // the Gemini key in the store before the save
        std::string saved;                         // the Gemini key the failed save tried to write
    };
    const Case cases[] = {
        {"a new key over a stored one", GEMINI_KEY, "AIza-a-new-key-that-failed"},
        {"a key cleared", GEMINI_KEY, ""},
        {"a first key, no store before", std::nullopt, "AIza-a-new-key-that-failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pd_config.parent_path());
        fs::create_directories(pd_config / "inner");  // config.json cannot be replaced
        if (c.stored_before) orb::platform::write_protected(store(), {{"gemini.api_key", *c.stored_before}});
        const std::string store_bytes = fs::exists(store()) ? read_bytes(store()) : std::string();

        Config config = orb::default_config();
        config["gemini"]["api_key"] = c.saved;
        bool threw = false;
        try {
            orb::save_config(config, pd_config);
        } catch (const orb::ServiceError& e) {
            threw = true;
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Nie udało się zapisać config.json: ", 0), 0u) << message;
            EXPECT_EQ(message.find("przywrócić"), std::string::npos) << message;
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(fs::exists(store()), c.stored_before.has_value());
        if (c.stored_before) {
            EXPECT_TRUE(read_bytes(store()) == store_bytes) << "the store is put back byte for byte";
            EXPECT_TRUE(stored("gemini.api_key", *c.stored_before));
            struct stat st {};
            ASSERT_EQ(::stat(store().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_TRUE(fs::is_directory(pd_config / "inner"));
        EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.tmp"));
        EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.keys.tmp"));
    }
}

// A store whose old content cannot be read could not be put back after a failed rename, so the save
// stops before it changes anything; config.json keeps its old text.
TEST_F(ConfigKeys, StoreThatCannotBeReadStopsTheSaveBeforeAnyChange) {
    const std::string old_text = R"({"gemini": {"daily_limit": 5}})";
    write_bytes(pd_config, old_text);
    fs::create_directories(store() / "inner");
    Config config = orb::default_config();
    config["gemini"]["api_key"] = "";  // no key: the store would only be removed
    EXPECT_THROW(orb::save_config(config, pd_config), orb::ServiceError);
    EXPECT_TRUE(read_bytes(pd_config) == old_text);
    EXPECT_TRUE(fs::is_directory(store() / "inner"));
    EXPECT_FALSE(fs::exists(pd_config.parent_path() / "config.tmp"));
}
