// Arbitrary bytes as config.json under ProgramData (a fresh folder in memory when there is one):
// loading never fails and gives a complete mapping; saving that mapping where it came from and
// loading again gives the same mapping, the API keys included (they go through the key store).
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/errors.h"
#include "services/config_store.h"

using orb::Config;
using orb_fuzz::expect;
namespace fs = std::filesystem;

namespace {

fs::path g_root;

// JSON keeps no number beyond a double's range: such a number is read as infinity and written as
// null. Everything else must come back exactly.
Config comparable(Config value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return nullptr;
    if (value.is_structured()) {
        for (auto& member : value) member = comparable(member);
    }
    return value;
}

QString text_of(const Config& c) {
    return QString::fromStdString(c.dump(-1, ' ', false, Config::error_handler_t::replace));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* shm = "/dev/shm";
    std::string base = (access(shm, W_OK) == 0) ? shm : fs::temp_directory_path().string();
    std::string tmpl = base + "/orb_fuzz_config_XXXXXX";
    if (!mkdtemp(tmpl.data())) orb_fuzz::fail("cannot create the fuzzing folder");
    g_root = tmpl;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_root, ec);
    });
    setenv("PROGRAMDATA", (g_root / "pd").c_str(), 1);
    setenv("APPDATA", (g_root / "ad").c_str(), 1);  // never created: the defaults serve
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path dir = g_root / "pd" / orb::APP_DIR_NAME;
    std::error_code ec;
    fs::remove_all(dir, ec);  // no key store, broken-file copy or config.tmp of an earlier input
    fs::create_directories(dir);
    {
        std::ofstream out(dir / orb::CONFIG_FILE_NAME, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const orb::LoadedConfig loaded = orb::load_config();
    expect(loaded.config.is_object(), "loaded configuration is no mapping");
    expect(loaded.path == orb::programdata_config_path(), "loaded from another place");
    Config again = loaded.config;
    orb::merge_defaults(again);
    expect(again == loaded.config, "a loaded configuration is not complete", text_of(loaded.config));

    try {
        orb::save_config(loaded.config, loaded.path);
    } catch (const orb::UserError& e) {
        orb_fuzz::fail("saving a loaded configuration failed", e.message());
    }
    const orb::LoadedConfig reloaded = orb::load_config();
    expect(comparable(reloaded.config) == comparable(loaded.config), "save and load change the configuration",
           text_of(loaded.config) + QStringLiteral(" -> ") + text_of(reloaded.config));
    return 0;
}
