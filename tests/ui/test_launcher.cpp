/*
 * Tests the launcher's start-up with gtest. The first tests cover three plain helpers: one turns
 * system facts into requirement warnings, one turns a release answer into an update offer, and one
 * turns byte counts into progress text. The flow tests run the whole of start() with the real
 * splash and download window. LauncherFlow builds a LauncherEnv whose callbacks record every
 * message box, loaded step and status text, answer boxes by title from the answers map, and build
 * a plain main window. A FakeReleaseService serves the release JSON and packages, and TestHost
 * keeps the updater inside a temporary folder, recording launches and exits instead of acting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <map>

#include "fakes/fake_release_service.h"
#include "platform/process.h"
#include "services/updater.h"
#include "ui/launcher.h"
#include "ui_test_support.h"

using namespace orb;
using namespace orb::launcher;
using orb::fakes::FakeReleaseService;
using orb::fakes::PackageAnswer;

namespace {

// Bytes in one binary gigabyte (2^30). The memory facts are built from it, so the warnings' GB
// figures are in these units: GIB * 7 / 2 prints as 3.5.
constexpr std::uint64_t GIB = 1073741824ULL;

// ---- requirement checks ----

struct RequirementCase {
    // Label streamed into each failure message so the failing case can be found; expected lists
    // the warnings in the order they are produced, empty for none.
    const char* shows;
    SystemFacts facts;
    QStringList expected;
};

// Exact uptime warning for 8.0 h, shared by the single-check case and the all-three case; the
// hours are printed to one decimal.
const QString UPTIME_8 = QStringLiteral(
    "Komputer pracuje od 8.0 h. Do poprawnego działania aplikacji Orbisca Fostra czas pracy systemu nie "
    "powinien "
    "przekraczać 8 h.");

// Wraps the version text the launcher is expected to print, e.g. major 10, minor 0, build 19000
// gives "10.0 (kompilacja 19000)".
QString windows_warning(const char* version) {
    return QStringLiteral(
               "Nieobsługiwana wersja systemu Windows: %1. Wymagany Windows 10 kompilacja powyżej 19000 "
               "lub nowszy system.")
        .arg(QString::fromUtf8(version));
}

TEST(LauncherRequirements, EachCheckWarnsFromItsLimitOnAndSkipsWhatIsUnknown) {
    // The cases pin each boundary. Memory warns only below 4 GiB, so exactly 4 GIB passes. Uptime
    // warns from 8 h on, so 7.9 h passes and 8.0 h warns. Windows 10 warns up to build 19000 and
    // passes from 19001, and a major below 10 warns at any build. A nullopt fact skips its check,
    // and warnings come in the order memory, uptime, Windows.
    const std::vector<RequirementCase> cases = {
        {"all well", {8 * GIB, 3600.0, platform::WindowsVersion{10, 0, 19045}}, {}},
        {"nothing known: every check skipped", {std::nullopt, std::nullopt, std::nullopt}, {}},
        {"memory just under 4 GiB, to one decimal",
         {GIB * 7 / 2, std::nullopt, std::nullopt},
         {QStringLiteral("Zbyt mało pamięci RAM: 3.5 GB (wymagane minimum: 4 GB).")}},
        {"exactly 4 GiB is enough", {4 * GIB, std::nullopt, std::nullopt}, {}},
        {"uptime of exactly 8.0 hours warns", {std::nullopt, 8 * 3600.0, std::nullopt}, {UPTIME_8}},
        {"uptime of 7.9 hours does not", {std::nullopt, 7.9 * 3600.0, std::nullopt}, {}},
        {"Windows 10 build 19000 warns",
         {std::nullopt, std::nullopt, platform::WindowsVersion{10, 0, 19000}},
         {windows_warning("10.0 (kompilacja 19000)")}},
        {"Windows 10 build 19001 does not",
         {std::nullopt, std::nullopt, platform::WindowsVersion{10, 0, 19001}},
         {}},
        {"Windows 6 warns whatever the build",
         {std::nullopt, std::nullopt, platform::WindowsVersion{6, 3, 99999}},
         {windows_warning("6.3 (kompilacja 99999)")}},
        {"all three fail, in check order",
         {GIB, 8 * 3600.0, platform::WindowsVersion{10, 0, 18363}},
         {QStringLiteral("Zbyt mało pamięci RAM: 1.0 GB (wymagane minimum: 4 GB)."), UPTIME_8,
          windows_warning("10.0 (kompilacja 18363)")}},
    };
    // EXPECT rather than ASSERT, so every case is checked even after one fails.
    for (const auto& c : cases) EXPECT_EQ(_check_system_requirements(c.facts), c.expected) << c.shows;
}

// ---- the update offer's text ----

TEST(LauncherUpdateOffer, OffersOnlyANewerReleaseAndNamesWhatYesWillDo) {
    // text empty means update_offer must return nothing; download tells whether answering yes
    // downloads the package or only points to the page.
    struct Case {
        const char* shows;
        json release;
        std::optional<QString> text;  // nothing: no offer
        bool download;
    };
    // Base answer is ok with v0.15.0; json::update overwrites keys from extra, so a case can
    // replace the version or set it to null.
    const auto release = [](json extra) {
        json r = {{"ok", true}, {"version", "v0.15.0"}};
        r.update(extra);
        return r;
    };
    // Against the installed v0.14.0, only a strictly newer version is offered. The changelog is
    // trimmed, so "  Nowe słowniki.\n" shows as "Nowe słowniki.", and a null or empty changelog
    // drops the news part. With only an installer link, download is false and the text asks for a
    // manual download from the page.
    const std::vector<Case> cases = {
        {"the same version: no offer", release({{"version", "v0.14.0"}, {"download_url", "https://x/u.zip"}}),
         std::nullopt, false},
        {"an older version: no offer", release({{"version", "v0.13.9"}}), std::nullopt, false},
        {"no version: no offer", release({{"version", nullptr}}), std::nullopt, false},
        {"ZIP with changelog",
         release({{"download_url", "https://x/u.zip"}, {"changelog", "  Nowe słowniki.\n"}}),
         QStringLiteral(
             "Dostępna jest nowa wersja aplikacji:\n\n  v0.15.0\n\nCo nowego:\nNowe słowniki.\n\nCzy "
             "chcesz pobrać i zainstalować aktualizację teraz?"),
         true},
        {"null changelog: no news part",
         release({{"download_url", "https://x/u.zip"}, {"changelog", nullptr}}),
         QStringLiteral(
             "Dostępna jest nowa wersja aplikacji:\n\n  v0.15.0\n\nCzy chcesz pobrać i zainstalować "
             "aktualizację teraz?"),
         true},
        {"installer link only: the page, not the download",
         release({{"installer_url", "https://x/setup.exe"}, {"changelog", ""}}),
         QStringLiteral("Dostępna jest nowa wersja aplikacji:\n\n  v0.15.0\n\nOtwórz stronę, aby pobrać "
                        "aktualizację ręcznie."),
         false},
    };
    for (const auto& c : cases) {
        const auto offer = update_offer(c.release, QStringLiteral("v0.14.0"));
        // ASSERT ends the test when presence differs, so the dereferences below only run on an
        // offer that exists.
        ASSERT_EQ(offer.has_value(), c.text.has_value()) << c.shows;
        if (!offer) continue;
        EXPECT_EQ(offer->text, *c.text) << c.shows;
        EXPECT_EQ(offer->download, c.download) << c.shows;
    }
}

TEST(LauncherUpdateOffer, ProgressTextInMebibytesToOneDecimal) {
    // 1572864 is 1.5 × 1048576 and 10485760 is 10 × 1048576, giving "1.5 MB / 10.0 MB". A total of
    // 0 counts as unknown, so only the received amount is shown, followed by an ellipsis; zero
    // bytes still prints "0.0".
    EXPECT_EQ(download_progress_text(1572864, 10485760), QStringLiteral("1.5 MB / 10.0 MB"));
    EXPECT_EQ(download_progress_text(524288, 0), QStringLiteral("0.5 MB…"));
    EXPECT_EQ(download_progress_text(0, 0), QStringLiteral("0.0 MB…"));
}

// ---- the whole start-up, with the real splash and download window ----

struct Launch {
    // kind is one of "batch", "elevated", "detached" or "url"; program holds the script path,
    // program path or URL, and "powershell.exe" for the elevated start.
    std::string kind;
    std::string program;
};

// Records each launch request in call order instead of starting a process or opening a browser;
// the elevated start always reports 42.
class RecordingLauncher : public platform::ProcessLauncher {
  public:
    std::vector<Launch> launches;
    void start_batch_detached(const std::filesystem::path& script) override {
        launches.push_back({"batch", script.string()});
    }
    long start_powershell_elevated(const std::vector<std::string>&) override {
        launches.push_back({"elevated", "powershell.exe"});
        return 42;
    }
    void start_detached(const std::filesystem::path& program, const std::vector<std::string>&) override {
        launches.push_back({"detached", program.string()});
    }
    bool open_url(const std::string& url) override {
        launches.push_back({"url", url});
        return true;
    }
};

// The installation's view of the system, inside the test's temporary folder; nothing is started
// and the application is not ended.
class TestHost : public updater::UpdateHost {
  public:
    // temp and install are set in SetUp to folders inside the fixture's QTemporaryDir, so nothing
    // the updater writes leaves it.
    QString temp;
    QString install;
    RecordingLauncher recorder;
    // Codes passed to end_application; the application keeps running, so the test can inspect what
    // happened.
    std::vector<int> exits;

    // Fixed answers keep the updater on its Windows path with a writable install folder, whatever
    // machine runs the tests.
    bool is_windows() const override { return true; }
    QString temp_dir() const override { return temp; }
    QString executable_path() const override { return install + QStringLiteral("/orbisca-fostra.exe"); }
    QString install_dir() const override { return install; }
    bool is_dir_writable(const QString&) const override { return true; }
    platform::ProcessLauncher& launcher() override { return recorder; }
    void end_application(int code) override { exits.push_back(code); }
};

// One message box as the message_box callback saw it.
struct Box {
    BoxKind kind;
    QString title;
    QString text;
    QString parent;  // objectName of the window it stands over, empty for none
};

// Expected start of the error text whenever the SHA-256 check fails; three digest cases share it.
const QString CHECKSUM_ERROR = QStringLiteral(
    "Błąd weryfikacji sumy kontrolnej (SHA-256).\nPlik może być uszkodzony – spróbuj ponownie.");

class LauncherFlow : public ::testing::Test {
  protected:
    // Each test gets fresh tmp and install folders; an unusable temporary directory aborts the
    // test before anything is started.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        host.temp = temp.filePath(QStringLiteral("tmp"));
        host.install = temp.filePath(QStringLiteral("install"));
        ASSERT_TRUE(QDir().mkpath(host.temp));
        ASSERT_TRUE(QDir().mkpath(host.install));
        // The ZIP holds one 300000-byte executable and is served at /download/update.zip; the
        // bytes are kept in zip so tests can build a matching digest and compute the expected
        // size.
        zip = FakeReleaseService::make_zip({{QStringLiteral("orbisca-fostra.exe"), QByteArray(300000, 'Z')}});
        service.add_package(QStringLiteral("/download/update.zip"), zip);
    }

    LauncherEnv env() {
        // A fresh environment per start. The callbacks capture this, so they read facts, answers
        // and prepare as they are when called, and a test can change them between starts.
        LauncherEnv e;
        e.endpoints.release_url = service.release_url();
        e.endpoints.fostra_base_url = QStringLiteral("https://maker.example.org");
        e.system_facts = [this] { return facts; };
        // Records the box, then answers by title; any title missing from answers gets true, so
        // unlisted questions are accepted.
        e.message_box = [this](QWidget* parent, BoxKind kind, const QString& title, const QString& text) {
            boxes.push_back({kind, title, text, parent ? parent->objectName() : QString()});
            const auto answer = answers.find(title);
            return answer == answers.end() ? true : answer->second;
        };
        // The step is recorded before the hook runs, so a step whose hook throws still shows up:
        // the failure at step 3 leaves {1, 2, 3}.
        e.prepare_step = [this](int step) {
            prepared.push_back(step);
            if (prepare) prepare(step);
        };
        e.update_host = &host;
        e.installed_version = QStringLiteral("v0.14.0");
        // Records the flag start() passes in; the objectName lets boxes standing over the main
        // window be told apart from others.
        e.make_main_window = [this](bool bn_lookup_ready) {
            made_with_bn_lookup = bn_lookup_ready;
            auto window = std::make_unique<QMainWindow>();
            window->setObjectName(QStringLiteral("main_window"));
            return window;
        };
        e.status_shown = [this](const QString& text) { statuses.push_back(text); };
        return e;
    }

    std::vector<QString> box_titles() const {
        std::vector<QString> titles;
        for (const auto& b : boxes) titles.push_back(b.title);
        return titles;
    }
    // Files in the host's temp folder with the orbfostra_ prefix, the name the downloaded
    // installer is shown to get, used to check that a failed or dropped download left nothing
    // behind.
    QStringList leftover_packages() const {
        return QDir(host.temp).entryList({QStringLiteral("orbfostra_*")}, QDir::Files);
    }
    // Counts the requests the fake service received for one path; the bool comparison adds 0 or 1.
    std::size_t package_requests(const QString& path) const {
        std::size_t n = 0;
        for (const auto& r : service.requests()) n += r.path == path;
        return n;
    }
    void offer(const json& release) { service.set_release(release); }

    QTemporaryDir temp;
    TestHost host;
    FakeReleaseService service;
    QByteArray zip;
    // Defaults pass every check: 8 GiB, one hour of uptime and no known Windows version, so no
    // warning appears unless a test changes them.
    SystemFacts facts{8 * GIB, 3600.0, std::nullopt};
    std::map<QString, bool> answers;
    std::function<void(int)> prepare;  // on the loader thread
    std::vector<Box> boxes;
    std::vector<int> prepared;
    std::vector<QString> statuses;
    // Stays empty when start() never builds the main window.
    std::optional<bool> made_with_bn_lookup;
};

TEST_F(LauncherFlow, UpdateMarkerGivesTheNoteOnceAndIsDeleted) {
    struct Case {
        const char* shows;
        QByteArray marker;
        QString text;
    };
    // The marker is trimmed, so "  v0.15.0\r\n" names v0.15.0, while "?" and an empty file give
    // the note without a version.
    const std::vector<Case> cases = {
        {"a version", "  v0.15.0\r\n",
         QStringLiteral(
             "Orbisca Fostra została pomyślnie zaktualizowana do wersji v0.15.0.\n\nMiłej pracy!")},
        {"an unknown version", "?",
         QStringLiteral("Orbisca Fostra została pomyślnie zaktualizowana.\n\nMiłej pracy!")},
        {"an empty marker", "",
         QStringLiteral("Orbisca Fostra została pomyślnie zaktualizowana.\n\nMiłej pracy!")},
    };
    const LauncherEnv e = env();
    for (const auto& c : cases) {
        boxes.clear();
        // The marker path comes from the updater for this host, so it lies inside the test's
        // folders.
        QFile marker(updater::update_marker_path(host));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(c.marker);
        marker.close();
        _check_and_show_update_done(e);
        ASSERT_EQ(boxes.size(), 1u) << c.shows;
        EXPECT_EQ(boxes[0].kind, BoxKind::Information);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Aktualizacja zakończona"));
        EXPECT_EQ(boxes[0].text, c.text) << c.shows;
        EXPECT_TRUE(boxes[0].parent.isEmpty()) << "shown without any other window";
        EXPECT_FALSE(QFile::exists(marker.fileName())) << c.shows;
        // The first call deleted the marker, so a second call must show nothing.
        _check_and_show_update_done(e);
        EXPECT_EQ(boxes.size(), 1u) << "the note comes once: " << c.shows;
    }

    // A marker that cannot be read (here a folder of that name) gives no note.
    boxes.clear();
    // A folder at the marker path cannot be read as a file; no note is shown.
    ASSERT_TRUE(QDir().mkpath(updater::update_marker_path(host)));
    _check_and_show_update_done(e);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LauncherFlow, UnmetRequirementsAskFirstAndNoEndsWithoutSplash) {
    // All three checks fail (3 GiB, 9 h, build 17763), and the warning is answered no.
    facts = {GIB * 3, 9 * 3600.0, platform::WindowsVersion{10, 0, 17763}};
    answers[QStringLiteral("Ostrzeżenie — wymagania systemowe")] = false;
    const StartupResult result = start(env());
    EXPECT_FALSE(result.main_window);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::WarningQuestion);
    // One box lists every warning, each followed by a blank line, between the opening line and the
    // closing question.
    EXPECT_EQ(
        boxes[0].text,
        QStringLiteral("Wykryto niespełnione wymagania systemowe:\n\n"
                       "Zbyt mało pamięci RAM: 3.0 GB (wymagane minimum: 4 GB).\n\n"
                       "Komputer pracuje od 9.0 h. Do poprawnego działania aplikacji Orbisca Fostra czas "
                       "pracy systemu nie powinien przekraczać 8 h.\n\n") +
            windows_warning("10.0 (kompilacja 17763)") +
            QStringLiteral("\n\nCzy mimo to uruchomić aplikację?"));
    // Answering no returns before the splash: no step is loaded, no status shown and no release
    // request is made.
    EXPECT_TRUE(prepared.empty()) << "no splash, nothing loaded";
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(service.requests().empty()) << "no release check";
}

TEST_F(LauncherFlow, EachFailingRequirementAloneAsksAndYesStartsAnyway) {
    // Each check fails alone; the others pass because 60 s of uptime and 8 GiB are within limits.
    const std::vector<std::pair<const char*, SystemFacts>> cases = {
        {"memory", {GIB * 2, 60.0, std::nullopt}},
        {"uptime", {8 * GIB, 8 * 3600.0, std::nullopt}},
        {"Windows build", {8 * GIB, 60.0, platform::WindowsVersion{10, 0, 19000}}},
    };
    for (const auto& [shows, case_facts] : cases) {
        for (const bool yes : {false, true}) {
            // Fixture lists persist across the loop, so they are cleared before each start.
            boxes.clear();
            prepared.clear();
            facts = case_facts;
            answers[QStringLiteral("Ostrzeżenie — wymagania systemowe")] = yes;
            const StartupResult result = start(env());
            ASSERT_FALSE(boxes.empty()) << shows;
            EXPECT_EQ(boxes[0].title, QStringLiteral("Ostrzeżenie — wymagania systemowe")) << shows;
            EXPECT_EQ(result.main_window != nullptr, yes) << shows;
            // Yes goes on to load all 15 steps; no loads none.
            EXPECT_EQ(prepared.size(), yes ? 15u : 0u) << shows;
        }
    }
}

TEST_F(LauncherFlow, SplashAnnouncesEveryStepInOrderThenOpensTheMainWindow) {
    // Each step waits until the splash has shown its text, so every announcement can be seen.
    std::atomic<int> seen_step{0};
    QString splash_title;
    QSize splash_size;
    bool on_top_while_loading = false;
    LauncherEnv e = env();
    // Maps a status text to its step number: indexOf gives -1 for texts that are not steps, such
    // as "Start…", which becomes 0 and is ignored.
    e.status_shown = [&](const QString& text) {
        statuses.push_back(text);
        const int step = static_cast<int>(load_steps().indexOf(text)) + 1;
        if (step > 0) seen_step.store(step);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("splash") || !w->isVisible()) continue;
            splash_title = w->windowTitle();
            splash_size = w->size();
            // The stays-on-top flag is sampled only while a step is announced, so the splash's
            // state during loading is checked.
            if (step > 0) on_top_while_loading = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        }
    };
    // Runs on the loader thread; it waits at most 1000 × 10 ms, about 10 s, for the splash to show
    // the step's text.
    prepare = [&](int step) {
        // On the loader thread: a plain wait, bounded so a missed announcement fails instead of hanging.
        for (int i = 0; i < 1000 && seen_step.load() < step; ++i) QThread::msleep(10);
    };

    const StartupResult result = start(e);
    ASSERT_TRUE(result.main_window);
    EXPECT_TRUE(result.main_window->isVisible());
    EXPECT_EQ(made_with_bn_lookup, true);
    // All 15 steps, once each and in order, before the main window is made with the lookup ready.
    EXPECT_EQ(prepared, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    std::vector<QString> expected = {QStringLiteral("Start…")};
    for (const QString& text : load_steps()) expected.push_back(text);
    // The release check (nothing published here) may still be running after the last step.
    if (statuses.size() == expected.size() + 1)
        expected.push_back(QStringLiteral("Sprawdzanie aktualizacji…"));
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(load_steps().size(), 15);
    EXPECT_EQ(load_steps().at(1), QStringLiteral("Przygotowanie warstwy GUI (Qt)…"));
    EXPECT_EQ(splash_title, QStringLiteral("Orbisca Fostra — uruchamianie"));
    // The splash is expected at exactly 620 × 640.
    EXPECT_EQ(splash_size, QSize(620, 640));
    EXPECT_TRUE(on_top_while_loading);
    EXPECT_TRUE(boxes.empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("splash") && w->isVisible()) << "the splash has closed";
}

TEST_F(LauncherFlow, LoadingFailureShowsTheErrorWithDetailsAndNoMainWindowNorOffer) {
    // A newer release is on offer, but the failure must end start-up before any offer is shown.
    offer(FakeReleaseService::release(QStringLiteral("v9.0.0"),
                                      service.url(QStringLiteral("/download/update.zip")), zip));
    prepare = [](int step) {
        // ServiceError at step 3 is fatal, unlike the plain exception at step 14 in the next test.
        if (step == 3) throw ServiceError(QStringLiteral("config.json nieczytelny"));
    };
    const StartupResult result = start(env());
    EXPECT_FALSE(result.main_window);
    // Failed start-up gives a nonzero exit code and no main window.
    EXPECT_NE(result.exit_code, 0);
    EXPECT_EQ(prepared, (std::vector<int>{1, 2, 3})) << "the loader stops at the failing step";
    ASSERT_EQ(boxes.size(), 1u) << "no update offer";
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Błąd uruchamiania Orbisca Fostra"));
    EXPECT_TRUE(boxes[0].parent.isEmpty());
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("Nie udało się uruchomić aplikacji.\n\nSzczegóły:\n")));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("config.json nieczytelny")));
    // The details must name both the thrown message and config_store.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("config_store")));
    // The main-window factory is never called after a fatal step.
    EXPECT_EQ(made_with_bn_lookup, std::nullopt);
}

TEST_F(LauncherFlow, BibliographicLookupFailureIsPassedOverAndLeavesItOff) {
    // A std::runtime_error at step 14 is not fatal: loading goes on through step 15.
    prepare = [](int step) {
        if (step == 14) throw std::runtime_error("bn_lookup unavailable");
    };
    const StartupResult result = start(env());
    ASSERT_TRUE(result.main_window);
    EXPECT_EQ(prepared.size(), 15u);
    // The main window is still built, told the lookup is not ready, and no box is shown.
    EXPECT_EQ(made_with_bn_lookup, false);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LauncherFlow, SlowReleaseCheckKeepsCheckingStatusUntilItAnswers) {
    json release = FakeReleaseService::release(QStringLiteral("v0.15.0"),
                                               service.url(QStringLiteral("/download/update.zip")), zip);
    // The release answer is given the extra argument 1500; the test then expects the status list
    // to end on the checking text and the offer to stand over the splash.
    service.set_release_answer(QByteArray::fromStdString(release.dump()), 200, 1500);
    answers[QStringLiteral("Aktualizacja Orbisca Fostra")] = false;
    const StartupResult result = start(env());
    ASSERT_TRUE(result.main_window);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), QStringLiteral("Sprawdzanie aktualizacji…"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Aktualizacja Orbisca Fostra"));
    EXPECT_EQ(boxes[0].kind, BoxKind::InformationQuestion);
    // The offer's parent is the splash, not a main window, since the offer comes before the main
    // window is made.
    EXPECT_EQ(boxes[0].parent, QStringLiteral("splash")) << "the offer stands over the splash";
}

TEST_F(LauncherFlow, NoOfferWhenTheReleaseCheckFailsOrHasNothingNewer) {
    struct Case {
        const char* shows;
        QByteArray body;
        int status;
    };
    // Server error, non-JSON body, ok false and the same version all lead to the main window with
    // no box.
    const std::vector<Case> cases = {
        {"server error", "{\"ok\":true,\"version\":\"v9.0.0\"}", 500},
        {"not JSON", "<html>", 200},
        {"ok false", "{\"ok\":false,\"version\":\"v9.0.0\"}", 200},
        {"same version",
         "{\"ok\":true,\"version\":\"v0.14.0\",\"download_url\":\"http://127.0.0.1:1/u.zip\"}", 200},
    };
    for (const auto& c : cases) {
        boxes.clear();
        service.set_release_answer(c.body, c.status);
        const StartupResult result = start(env());
        EXPECT_TRUE(result.main_window) << c.shows;
        EXPECT_TRUE(boxes.empty()) << c.shows;
    }
    // Across all four cases the package is never requested.
    EXPECT_EQ(package_requests(QStringLiteral("/download/update.zip")), 0u);
}

TEST_F(LauncherFlow, DeclinedOfferGoesOnToTheMainWindow) {
    // A newer ZIP release whose offer is declined below.
    offer(FakeReleaseService::release(QStringLiteral("v0.15.0"),
                                      service.url(QStringLiteral("/download/update.zip")), zip));
    answers[QStringLiteral("Aktualizacja Orbisca Fostra")] = false;
    const StartupResult result = start(env());
    EXPECT_TRUE(result.main_window);
    EXPECT_EQ(box_titles(), (std::vector<QString>{QStringLiteral("Aktualizacja Orbisca Fostra")}));
    EXPECT_EQ(package_requests(QStringLiteral("/download/update.zip")), 0u);
    // Declining downloads nothing and launches nothing.
    EXPECT_TRUE(host.recorder.launches.empty());
}

TEST_F(LauncherFlow, InstallerOnlyReleaseOpensTheInformationPage) {
    // A release with only an installer link: accepting opens a page in the browser instead of
    // downloading.
    json release = {{"ok", true},
                    {"version", "v0.15.0"},
                    {"installer_url", service.url("/download/setup.exe").toStdString()}};
    // With info_url the page opened is that link; without it, the endpoint's fostra_base_url is
    // opened.
    for (const bool with_page : {true, false}) {
        host.recorder.launches.clear();
        if (with_page)
            release["info_url"] = "https://maker.example.org/release/notes.html";
        else
            release.erase("info_url");
        offer(release);
        const StartupResult result = start(env());
        EXPECT_TRUE(result.main_window);
        ASSERT_EQ(host.recorder.launches.size(), 1u);
        EXPECT_EQ(host.recorder.launches[0].kind, "url");
        EXPECT_EQ(host.recorder.launches[0].program,
                  with_page ? "https://maker.example.org/release/notes.html" : "https://maker.example.org");
    }
    // The installer itself is never fetched on this path.
    EXPECT_EQ(package_requests(QStringLiteral("/download/setup.exe")), 0u);
}

TEST_F(LauncherFlow, AcceptedZipUpdateIsDownloadedWithProgressCheckedAndApplied) {
    offer(FakeReleaseService::release(QStringLiteral("v0.15.0"),
                                      service.url(QStringLiteral("/download/update.zip")), zip));
    QString window_title;
    QSize window_size;
    bool window_modal = false;
    LauncherEnv e = env();
    // Whenever a status is shown, the visible download window's title, size and modality are
    // sampled.
    e.status_shown = [&](const QString& text) {
        statuses.push_back(text);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("download_window") || !w->isVisible()) continue;
            window_title = w->windowTitle();
            window_size = w->size();
            window_modal = w->isModal();
        }
    };
    const StartupResult result = start(e);
    // The ZIP path ends the application, so start() hands back no main window.
    EXPECT_FALSE(result.main_window) << "the installation ends the application";
    EXPECT_EQ(box_titles(), (std::vector<QString>{QStringLiteral("Aktualizacja Orbisca Fostra")}));
    EXPECT_EQ(package_requests(QStringLiteral("/download/update.zip")), 1u);
    EXPECT_EQ(window_title, QStringLiteral("Pobieranie aktualizacji v0.15.0"));
    EXPECT_EQ(window_size, QSize(420, 140));
    EXPECT_TRUE(window_modal);

    const auto at = [&](const QString& text) { return std::find(statuses.begin(), statuses.end(), text); };
    ASSERT_NE(at(QStringLiteral("Łączenie…")), statuses.end());
    ASSERT_NE(at(QStringLiteral("Pobieranie zakończone.")), statuses.end());
    ASSERT_NE(at(QStringLiteral("Stosowanie aktualizacji…")), statuses.end());
    // Expected total: zip.size() / 1048576 to one decimal; the status with both figures equal
    // marks the whole package received.
    const QString total = QString::number(zip.size() / 1048576.0, 'f', 1);
    const auto last_progress = at(QStringLiteral("%1 MB / %1 MB").arg(total));
    ASSERT_NE(last_progress, statuses.end()) << "progress reached the whole package";
    // Iterator order checks the sequence: connecting, then full progress, then download finished.
    EXPECT_LT(at(QStringLiteral("Łączenie…")), last_progress);
    EXPECT_LT(last_progress, at(QStringLiteral("Pobieranie zakończone.")));

    ASSERT_EQ(host.recorder.launches.size(), 1u);
    // One batch script is started and the application is ended with code 0.
    EXPECT_EQ(host.recorder.launches[0].kind, "batch") << "the copy script of the ZIP package";
    EXPECT_EQ(host.exits, (std::vector<int>{0}));
}

TEST_F(LauncherFlow, ReleaseWithBothPackagesDownloadsAndStartsTheInstaller) {
    const QByteArray installer(200000, 'I');
    // The third field set to true serves the installer as a chunked answer, so its total is
    // unknown.
    service.add_package(QStringLiteral("/download/setup.exe"), PackageAnswer{installer, 200, true});
    // The digest is built from the installer bytes, so the check passes for the installer that is
    // downloaded.
    json release = FakeReleaseService::release(
        QStringLiteral("v0.15.0"), service.url(QStringLiteral("/download/update.zip")), installer);
    release["installer_url"] = service.url(QStringLiteral("/download/setup.exe")).toStdString();
    offer(release);
    const StartupResult result = start(env());
    EXPECT_FALSE(result.main_window);
    EXPECT_EQ(package_requests(QStringLiteral("/download/setup.exe")), 1u);
    // With both links, only the installer is downloaded; the ZIP is never requested.
    EXPECT_EQ(package_requests(QStringLiteral("/download/update.zip")), 0u);
    // Two boxes: the accepted offer, then the notice that the update is ready.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, QStringLiteral("Aktualizacja gotowa"));
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("Pobieranie zakończone.\n\nProgram zostanie teraz zamknięty i "
                             "zaktualizowany do wersji v0.15.0.\nAplikacja uruchomi się automatycznie "
                             "po zaktualizowaniu."));
    // Unknown total (chunked answer): progress in MB with an ellipsis.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), download_progress_text(installer.size(), 0)),
              statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), QStringLiteral("Uruchamianie instalatora…")),
              statuses.end());
    // The installer is started detached from its downloaded copy, an orbfostra_*.exe file that
    // must still exist when it starts.
    ASSERT_EQ(host.recorder.launches.size(), 1u);
    EXPECT_EQ(host.recorder.launches[0].kind, "detached");
    const QString program = QString::fromStdString(host.recorder.launches[0].program);
    EXPECT_TRUE(QFileInfo(program).fileName().startsWith(QStringLiteral("orbfostra_")));
    EXPECT_TRUE(program.endsWith(QStringLiteral(".exe")));
    EXPECT_TRUE(QFile::exists(program));
}

TEST_F(LauncherFlow, WrongOrMissingDigestOrFailedDownloadInstallsNothingAndGoesOn) {
    struct Case {
        const char* shows;
        std::function<void(json&)> change;
        QString error_start;
    };
    // A wrong, missing or blank digest fails the checksum; a package missing on the server fails
    // with HTTP 404.
    const std::vector<Case> cases = {
        {"digest of another file",
         [](json& r) { r["sha256"] = FakeReleaseService::sha256_hex("something else").toStdString(); },
         CHECKSUM_ERROR},
        {"no digest", [](json& r) { r.erase("sha256"); }, CHECKSUM_ERROR},
        {"empty digest", [](json& r) { r["sha256"] = "  "; }, CHECKSUM_ERROR},
        {"package missing on the server",
         [this](json& r) {
             r["download_url"] = service.url(QStringLiteral("/download/missing.zip")).toStdString();
         },
         QStringLiteral("HTTP 404")},
    };
    for (const auto& c : cases) {
        boxes.clear();
        json release = FakeReleaseService::release(QStringLiteral("v0.15.0"),
                                                   service.url(QStringLiteral("/download/update.zip")), zip);
        c.change(release);
        offer(release);
        const StartupResult result = start(env());
        EXPECT_TRUE(result.main_window) << c.shows;
        // Two boxes, the offer and the error, with the error standing over the download window.
        ASSERT_EQ(boxes.size(), 2u) << c.shows;
        EXPECT_EQ(boxes[1].title, QStringLiteral("Błąd pobierania")) << c.shows;
        EXPECT_EQ(boxes[1].parent, QStringLiteral("download_window")) << c.shows;
        EXPECT_TRUE(boxes[1].text.startsWith(c.error_start))
            << c.shows << ": " << boxes[1].text.toStdString();
        EXPECT_TRUE(host.recorder.launches.empty()) << c.shows;
        EXPECT_TRUE(host.exits.empty()) << c.shows;
        // After any failure nothing is launched, the application goes on, and the downloaded file
        // is removed.
        EXPECT_TRUE(leftover_packages().isEmpty()) << c.shows << ": the download was deleted";
    }
}

TEST_F(LauncherFlow, ClosingTheDownloadWindowDropsTheDownloadAndGoesOn) {
    // A package served at /download/slow.zip with the extra fields false, -1 and 1500; the test
    // closes the window while the download is still running.
    service.add_package(QStringLiteral("/download/slow.zip"), PackageAnswer{zip, 200, false, -1, 1500});
    offer(FakeReleaseService::release(QStringLiteral("v0.15.0"),
                                      service.url(QStringLiteral("/download/slow.zip")), zip));
    // The user closes the window while the package is still on its way.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("download_window") && w->isVisible()) w->close();
    });
    closer.start();
    const StartupResult result = start(env());
    // Stopped right after start() returns, so it cannot close windows in later tests.
    closer.stop();
    EXPECT_TRUE(result.main_window) << "the start-up goes on";
    // Closing the window is not an error: no error box follows the offer.
    EXPECT_EQ(box_titles(), (std::vector<QString>{QStringLiteral("Aktualizacja Orbisca Fostra")}));
    // The download finishes on its own thread and removes what it wrote; nothing is installed.
    EXPECT_TRUE(orb::testing::wait_until([&] { return leftover_packages().isEmpty(); }));
    EXPECT_TRUE(host.recorder.launches.empty());
    EXPECT_TRUE(host.exits.empty());
}

}  // namespace
