#pragma once
// The application's start-up, before the main window exists: the note after an update, the
// system-requirement warnings, the splash that prepares the application's parts in fifteen
// announced steps while the release endpoint is asked for a newer version, the update offer with
// its download window, and the load error box. Only then is the main window created.
//
// Everything the start-up asks of the machine, of the user and of the installation goes through
// LauncherEnv, so the real splash and flow run in tests without blocking on a box and without
// installing anything.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/system_info.h"
#include "services/service_endpoints.h"
#include "ui/qt_translation.h"

class QWidget;

namespace orb::updater {
class UpdateHost;
}

namespace orb::launcher {

using json = nlohmann::ordered_json;

inline constexpr const char* APP_TITLE = "Orbisca Fostra — uruchamianie";
inline constexpr const char* LOGO_REL_PATH = "assets/logo-400.png";
inline constexpr int MIN_RAM_GB = 4;
inline constexpr int MIN_UPTIME_HOURS = 8;
inline constexpr unsigned long MIN_WIN_BUILD = 19000;
inline constexpr int LOAD_POLL_MS = 80;       // splash, while the parts are prepared
inline constexpr int UPDATE_POLL_MS = 150;    // splash, while only the release check runs
inline constexpr int DOWNLOAD_POLL_MS = 150;  // download window
inline constexpr int LOAD_STEP_COUNT = 15;
inline constexpr int BN_LOOKUP_STEP = 14;  // the one step that may fail without ending the start-up

// The fifteen step texts, step 1 first.
const QStringList& load_steps();

// The release endpoint with its product query (UPDATE_API_URL of these endpoints).
QString update_api_url(const ServiceEndpoints& endpoints);

// What the requirement checks read; nothing where the system does not say.
struct SystemFacts {
    std::optional<std::uint64_t> memory_bytes;
    std::optional<double> uptime_seconds;
    std::optional<platform::WindowsVersion> windows;  // nothing off Windows: no version check
};
SystemFacts read_system_facts();

// The warning texts, in check order; empty when all is well.
QStringList _check_system_requirements(const SystemFacts& facts);

// The boxes of the start-up. The questions return true for "yes".
enum class BoxKind { Information, Error, WarningQuestion, InformationQuestion };
using MessageBoxFn =
    std::function<bool(QWidget* parent, BoxKind kind, const QString& title, const QString& text)>;
// The real boxes: modal, plain text, "Tak"/"Nie" for a question.
bool show_box(QWidget* parent, BoxKind kind, const QString& title, const QString& text);

// The application's part of one step (1 to 15); throws when it cannot be prepared.
void prepare_step(int step);

struct LauncherEnv {
    ServiceEndpoints endpoints = ServiceEndpoints::defaults();
    std::function<SystemFacts()> system_facts = read_system_facts;
    MessageBoxFn message_box = show_box;
    // Runs on the loader thread.
    std::function<void(int step)> prepare_step = launcher::prepare_step;
    // The release check, on its own thread; nothing on any failure. Empty: the real one against
    // update_api_url(endpoints).
    std::function<std::optional<json>()> fetch_update_info;
    // Installation, update marker, browser; nullptr: the running system.
    updater::UpdateHost* update_host = nullptr;
    // The installed version the release is compared with. Empty: the main window's APP_VERSION.
    QString installed_version;
    // Creates the main window. Empty: the application's main window over `endpoints`.
    // `bn_lookup_ready` is false when the bibliographic lookup could not be prepared.
    std::function<std::unique_ptr<QWidget>(bool bn_lookup_ready)> make_main_window;
    // Sees every status text the splash and the download window show, as they show it.
    std::function<void(const QString&)> status_shown;
};

struct StartupResult {
    std::unique_ptr<QWidget> main_window;  // shown; nothing when the start-up ended the application
    int exit_code = 0;
    // Qt's own texts in Polish (install_qt_translation), for as long as the result is held.
    HeldQtTranslation qt_translation;
};

// The whole start-up up to the shown main window.
StartupResult start(const LauncherEnv& env = {});

// The entry point: the start-up, then the main window until it is closed. Needs a QApplication.
int run(const LauncherEnv& env = {});

// The note after an update, when the update marker is there (it is deleted).
void _check_and_show_update_done(const LauncherEnv& env);

// The path inside the application's resource folder (the executable's folder, or the folder above
// it for a build tree); the first of them that holds the file, else the executable's folder.
QString resource_path(const QString& relative);

// Sets the window to this size, centred on its screen.
void _center(QWidget* window, int width, int height);

// The update offer's text and whether it offers the download (else the information page);
// nothing when the release is not newer than `installed`.
struct UpdateOffer {
    QString text;
    bool download = false;
};
std::optional<UpdateOffer> update_offer(const json& release, const QString& installed);

// "{done} MB / {total} MB", or "{done} MB…" while the total is unknown.
QString download_progress_text(qint64 done, qint64 total);

}  // namespace orb::launcher
