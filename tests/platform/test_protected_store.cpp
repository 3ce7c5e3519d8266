/*
 * Tests the protected key store, a file kept beside the configuration that holds named values,
 * written with owner-only mode by way of a temporary file and read back line by line. Each value
 * comes back byte for byte, including line breaks, NUL bytes, '=' and invalid UTF-8, since each
 * line carries its value in hexadecimal after the '='. Writing empty secrets removes the file,
 * while a missing, empty or foreign file reads as no secrets and broken lines are skipped. Each
 * test works in its own temporary folder, so counting that folder's entries shows whether a
 * temporary file was left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include <fstream>

#include "platform/errors.h"
#include "platform/protected_store.h"

namespace fs = std::filesystem;
using orb::platform::read_protected;
using orb::platform::Secrets;
using orb::platform::write_protected;

namespace {

// Sets the process umask for one scope, to show that the store's mode does not depend on it.
class UmaskScope {
  public:
    // umask returns the previous mask, which the destructor puts back, so the change lasts only
    // for the enclosing scope.
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

  private:
    mode_t old_;
};

class ProtectedStore : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Names a file inside the fixture's own temporary folder, which is removed together with its
    // contents when the fixture is destroyed.
    fs::path path(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ProtectedStore, StorePathSitsBesideTheConfiguration) {
    EXPECT_EQ(orb::platform::protected_store_path("/a/OrbiscaFostra/config.json"),
              fs::path("/a/OrbiscaFostra/config.keys"));
}

TEST_F(ProtectedStore, EveryByteOfAValueComesBack) {
    // The first value is built with its length given as 18, so the embedded NUL and the text after
    // it are kept; a plain C string would stop at the NUL.
    const Secrets secrets = {
        {"gemini.api_key", std::string("line\nbreak=and\0nul", 18)},
        {"fostra.api_key", "zażółć gęślą jaźń \xff\xfe"},
    };
    write_protected(path("config.keys"), secrets);
    EXPECT_TRUE(read_protected(path("config.keys")) == secrets);
}

TEST_F(ProtectedStore, FileIsOwnerOnlyWhateverTheUmaskAndNoTemporaryIsLeft) {
    // With umask 0, a file created with the default mode would come out 0666, so the 0600 checked
    // below has to come from the store itself, on both the first write and the replacing one.
    UmaskScope open_umask(0);
    write_protected(path("config.keys"), {{"gemini.api_key", "k1"}});
    write_protected(path("config.keys"), {{"gemini.api_key", "k2"}});  // replacing keeps the mode
    struct stat st {};
    ASSERT_EQ(::stat(path("config.keys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int entries = 0;
    // Only config.keys may remain in the folder.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path().toStdString())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ProtectedStore, EmptySecretsRemoveTheFile) {
    write_protected(path("config.keys"), {{"fostra.api_key", "k"}});
    write_protected(path("config.keys"), {});
    EXPECT_FALSE(fs::exists(path("config.keys")));
    EXPECT_NO_THROW(write_protected(path("config.keys"), {}));  // nothing to remove is fine
}

TEST_F(ProtectedStore, UnreadableOrForeignFilesGiveNoSecrets) {
    struct Case {
        const char* shows;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"an empty file", ""},
        {"a file of another program", "{\"gemini.api_key\": \"x\"}"},
        {"a header without lines", "orbisca-fostra-keys 1"},
    };
    for (const Case& c : cases) {
        std::ofstream(path("config.keys"), std::ios::binary) << c.content;
        EXPECT_TRUE(read_protected(path("config.keys")).empty()) << c.shows;
    }
    // A file that does not exist gives empty secrets, not an error.
    EXPECT_TRUE(read_protected(path("absent.keys")).empty());
}

TEST_F(ProtectedStore, BrokenLinesArePassedOverAndTheRestIsRead) {
    std::ofstream(path("config.keys"), std::ios::binary)
        << "orbisca-fostra-keys 1\r\nno-equals\n=6162\nodd=616\nbad=zz\ngood=6f6b\r\n";
    const Secrets got = read_protected(path("config.keys"));
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(got.count("good") == 1 && got.at("good") == "ok");
}

TEST_F(ProtectedStore, FailedWriteLeavesNoTemporaryAndNamesNoSecret) {
    // A folder in the store's place cannot be replaced by a file, not even by root.
    fs::create_directories(path("config.keys") / "inner");
    bool threw = false;
    try {
        write_protected(path("config.keys"), {{"gemini.api_key", "new-secret-value"}});
    } catch (const orb::ServiceError& e) {
        threw = true;
        // The failure message must not contain the value being written.
        EXPECT_TRUE(std::string(e.what()).find("new-secret-value") == std::string::npos);
    }
    EXPECT_TRUE(threw);
    // The folder in the store's place stays untouched and is the only entry left.
    EXPECT_TRUE(fs::is_directory(path("config.keys") / "inner"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path().toStdString())) ++entries;
    EXPECT_EQ(entries, 1);  // the temporary file is gone

    // A missing folder fails the same way.
    EXPECT_THROW(write_protected(path("missing") / "config.keys", {{"a", "b"}}), orb::ServiceError);
}
