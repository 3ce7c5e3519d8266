#pragma once
// Self-update: the release check, version comparison, the package download with progress, the
// SHA-256 check and the two ways of installing on Windows (a silent installer, or a ZIP package
// copied over the installation folder by a detached script once the application has ended).
//
// Outside input stays data: the release's addresses go only to the HTTP client (https only) or, for
// the information page, to the browser after a check that they are web addresses; the version only
// into the marker file; no value of the release ends up in a script, a path or a command line.
// Package entries are placed inside the unpack folder whatever their names say, and nothing that
// was downloaded is started unless the caller's digest check passed.
//
// Everything the installation needs from the running system goes through UpdateHost, so tests see
// the scripts and the programs that would have been started, and nothing is started.
#include <QString>
#include <QStringList>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/errors.h"
#include "platform/process.h"
#include "services/service_endpoints.h"

namespace orb::updater {

using json = nlohmann::ordered_json;

inline constexpr int REQUEST_TIMEOUT_MS = 6000;  // release check
// The package download ends when no data came for this long (connecting included), never
// because the whole transfer takes long.
inline constexpr int DOWNLOAD_SILENCE_LIMIT_S = 120;
inline constexpr const char* USER_AGENT = "OrbiscaFostra-Updater/1.0";
inline constexpr const char* PRODUCT = "OrbiscaFostra";
inline constexpr const char* MARKER_NAME = "orbfostra_just_updated.txt";
inline constexpr const char* WRITE_PROBE_NAME = ".orb_write_test";
inline constexpr const char* UNPACK_PREFIX = "orbfostra_upd_";
inline constexpr qint64 DOWNLOAD_PIECE_BYTES = 65536;

// The release endpoint with its product query (the release script of ServiceEndpoints::release_url).
QString update_api_url(const ServiceEndpoints& endpoints = ServiceEndpoints::defaults());

// The newest release as the endpoint describes it: an object whose `ok` is true-like and whose
// `version` is a text that is not empty. Nothing on any failure (no connection, time-out, error
// status, a body that is not UTF-8 JSON, a release that does not count).
std::optional<json> fetch_update_info(const QString& url = update_api_url(),
                                      int timeout_ms = REQUEST_TIMEOUT_MS);

// A text value of the release (`download_url`, `installer_url`, `sha256`, ...), empty when absent
// or not a text.
QString release_text(const json& release, const char* key);

// The whole numbers formed by the version's runs of digits, in order, as digit texts without
// leading zeros (so any length compares); a version without digits gives the single number 0.
QStringList version_numbers(const QString& version);

// True when the remote version's numbers are greater, compared from the left; when one sequence
// begins the other, the shorter is older.
bool is_newer_version(const QString& remote, const QString& local);

// (bytes written so far, total from Content-Length or 0). Called in the downloading thread.
using ProgressCallback = std::function<void(qint64, qint64)>;

// Downloads the address into `destination`, which appears only complete: the body goes to a new
// file beside it that replaces it at the end, and a failed download leaves no file behind (a file
// that was there before stays as it was). Progress is reported after each 65536-byte piece (and
// the last, shorter one) is written. Connecting, and any stretch without data, may take at most
// `silence_limit_s` seconds; the transfer as a whole has no limit.
// Throws orb::ServiceError: "HTTP {code} {reason}\n{url}", "Błąd połączenia: {reason}\n{url}",
// "Błąd zapisu pliku: {error}", or "Błąd pobierania: {error}\n{url}" for anything else. The address
// is shown without its query and user part, which may carry a key.
void download_file(const QString& url, const QString& destination, const ProgressCallback& progress = {},
                   int silence_limit_s = DOWNLOAD_SILENCE_LIMIT_S);

// True only when `expected`, trimmed, is not empty and equals the file's SHA-256 in hexadecimal
// (any case). Throws orb::ServiceError when the file cannot be read.
bool verify_sha256(const QString& path, const QString& expected);

// What the installation needs from the running system. The default is the real one; tests give
// their own.
class UpdateHost {
  public:
    virtual ~UpdateHost() = default;
    virtual bool is_windows() const;
    // The system's temporary folder (unpack folder, scripts, marker).
    virtual QString temp_dir() const;
    // The application's executable; empty when the application does not run from its own
    // executable, and then nothing starts it again after a ZIP update.
    virtual QString executable_path() const;
    // The folder that holds the executable.
    virtual QString install_dir() const;
    // The write probe (WRITE_PROBE_NAME) in `dir`.
    virtual bool is_dir_writable(const QString& dir) const;
    virtual platform::ProcessLauncher& launcher();
    // Ends the application with this exit code (std::exit: the process does not come back).
    virtual void end_application(int exit_code);
};

UpdateHost& system_update_host();

// The installation folder.
QString get_install_dir(const UpdateHost& host = system_update_host());

// Unpacks the ZIP package into a new folder "orbfostra_upd_…" of the temporary folder, writes the
// copy script (a batch file, or a PowerShell script started with administrator rights when the
// installation folder cannot be written), starts it and ends the application with exit code 0.
// Throws orb::ServiceError before the application ends (not on Windows, a package that cannot be
// unpacked, a script that cannot be written or started, refused rights); nothing is left behind then.
void apply_update_and_restart(const QString& zip_path, UpdateHost& host = system_update_host());

// Writes the update marker, starts the silent installer detached and ends the application with
// exit code 0. Throws orb::ServiceError when not on Windows or when the installer cannot be started
// (the marker is removed again then).
void apply_installer_update(const QString& installer_path, const QString& new_version = {},
                            UpdateHost& host = system_update_host());

// Opens an http(s) address in the default browser; anything else, and every failure, is ignored.
void open_download_page(const QString& url, UpdateHost& host = system_update_host());

// The marker file in the temporary folder.
QString update_marker_path(const UpdateHost& host = system_update_host());

// ---- parts of the installation, open for tests ----

// Unpacks every regular file and folder of the ZIP archive inside `target_dir` (links and other
// entry kinds are skipped). Drive letters, leading separators, "." and ".." parts of entry names are
// dropped, and every entry is checked to resolve inside the folder. An entry whose whole path in
// the folder reaches the system's longest path (PATH_MAX bytes; MAX_PATH characters on Windows)
// fails the unpacking before anything of it is written. The process's working folder is left alone
// (other threads use it meanwhile). Throws orb::ServiceError.
void extract_zip(const QString& zip_path, const QString& target_dir);

// The part of an entry name kept inside the unpack folder ("/" separated, empty: nothing to unpack).
QString safe_entry_path(const QString& entry_name);

// The copy scripts' lines. Paths are given as the system names them; they are written with
// backslashes and escaped for the script's language. Throws orb::ServiceError for a path that
// no script can hold (line breaks, control characters, quotation marks).
QStringList batch_script_lines(const QString& unpacked, const QString& install, const QString& exe);
QStringList powershell_script_lines(const QString& unpacked, const QString& install, const QString& exe);

// The text in Windows code page 1250; nothing when a character has no place in it.
std::optional<QByteArray> encode_cp1250(const QString& text);

// The elevated PowerShell's arguments for the script.
std::vector<std::string> powershell_arguments(const QString& script_path);

// The silent installer's switches.
const std::vector<std::string>& installer_switches();

}  // namespace orb::updater
