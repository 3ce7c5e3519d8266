/*
 * Starts the application. It first shows a note if an update left a marker file, then checks
 * memory, uptime and Windows version and asks whether to go on. A splash then runs the load steps
 * and the release check on two threads, and the user-interface thread polls their atomic flags by
 * timer. When loading succeeded and a newer release is offered and accepted, a modal window
 * downloads it on the background pool, checks its SHA-256 and applies it, which ends the
 * application. Otherwise a load failure is reported, or the main window is built and the event
 * loop runs. Hooks in the environment, when set, replace the system defaults.
 */
#include "ui/launcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/errors.h"
#include "services/config_store.h"
#include "services/updater.h"
#include "ui/app.h"
#include "ui/background.h"
#include "ui/message_boxes.h"

namespace orb::launcher {

namespace {

// Binary units: 2^30 and 2^20 bytes, so 3221225472 bytes of memory show as 3.0.
constexpr double GIB = 1073741824.0;
constexpr double MIB = 1048576.0;

QString number1(double value) { return QString::number(value, 'f', 1); }

// The environment's host, when given, takes the place of the system one for temp files, the update
// marker, opening pages and applying updates.
updater::UpdateHost& host_of(const LauncherEnv& env) {
    return env.update_host ? *env.update_host : updater::system_update_host();
}

// An unchanged text is skipped, so the status_shown hook hears each status once in a row, although
// the pollers call this on every tick with the same text.
void show_status(const LauncherEnv& env, QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    if (env.status_shown) env.status_shown(text);
}

// Plain text, so release texts and error messages show literally even when they contain markup
// characters.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The failure of a step as the load error box shows it.
QString failure_details(int step, const QString& message) {
    // For example, step 3 failing with message m gives "Krok 3/N (label of the third step): m",
    // where N is LOAD_STEP_COUNT; value() gives empty text for a step beyond the list instead of
    // failing.
    return QStringLiteral("Krok %1/%2 (%3): %4")
        .arg(step)
        .arg(LOAD_STEP_COUNT)
        .arg(load_steps().value(step - 1), message);
}

// ---- shared state of the splash's two threads; each value has one writer, `done` is set last ----

struct LoadState {
    // The step the loader is running, read by the splash to show its label; it is 0 until the
    // first step starts.
    std::atomic<int> step{0};
    std::atomic<bool> done{false};
    QString err;  // written before done
    // Starts true; the loader clears it only when the BN lookup step fails, and the main window is
    // built with it.
    bool bn_lookup_ready = true;
};

struct UpdateState {
    std::atomic<bool> done{false};
    // Left empty when the check throws; the splash makes an offer only when it is set.
    std::optional<json> info;  // written before done
};

// Runs on the loader thread, every step in order. A failure of BN_LOOKUP_STEP only marks the
// lookup as unavailable and loading goes on; any other failure is recorded and ends the loop.
// Every exception is caught, so done is always stored.
void run_loader(const std::function<void(int)>& prepare, LoadState& state) {
    for (int step = 1; step <= LOAD_STEP_COUNT; ++step) {
        state.step.store(step);
        QString failure;
        try {
            prepare(step);
        } catch (const UserError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("nieznany błąd");
        }
        // The failure text stays null when prepare returned normally, and the step then counts as
        // passed.
        if (failure.isNull()) continue;
        if (step == BN_LOOKUP_STEP) {
            state.bn_lookup_ready = false;
            continue;
        }
        // An empty message becomes the generic text, so the details never end in a bare colon.
        state.err = failure_details(step, failure.isEmpty() ? QStringLiteral("nieznany błąd") : failure);
        break;
    }
    state.done.store(true);
}

// ---- the download window ----

struct DownloadState {
    // Guards the four fields below. The download thread writes done, ok and error once; the
    // window's poll reads them, and run() sets abandoned.
    std::mutex mutex;  // hands the file over between the thread and a window closed early
    bool done = false;
    // Set when the window closed before the thread finished; the thread then removes the file
    // itself, since nothing will apply it.
    bool abandoned = false;
    bool ok = false;
    QString error;
};

// A modal window that shows the download's progress. run() starts the thread and polls its state
// by timer; on completion _poll applies the update, and handling_ keeps the window open while that
// happens.
class DownloadWindow : public QDialog {
  public:
    DownloadWindow(QWidget* parent, const json& release, const LauncherEnv& env)
        : QDialog(parent), release_(release), env_(env) {
        // An installer URL, when the release has one, wins over the archive URL. installer_ also
        // picks the temp file's suffix and which apply routine runs.
        installer_ = !updater::release_text(release, "installer_url").trimmed().isEmpty();
        url_ = updater::release_text(release, installer_ ? "installer_url" : "download_url").trimmed();
        version_ = updater::release_text(release, "version");
        if (version_.isEmpty()) version_ = QStringLiteral("?");

        setObjectName(QStringLiteral("download_window"));
        setWindowTitle(QStringLiteral("Pobieranie aktualizacji %1").arg(version_));
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(plain_label(installer_ ? QStringLiteral("Pobieranie instalatora %1…").arg(version_)
                                                 : QStringLiteral("Pobieranie wersji %1…").arg(version_),
                                      this));
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("download_progress"));
        bar_->setRange(0, 100);
        bar_->setValue(0);
        layout->addWidget(bar_);
        status_ = plain_label(QString(), this);
        status_->setObjectName(QStringLiteral("download_status"));
        layout->addWidget(status_);
        show_status(env_, status_, QStringLiteral("Łączenie…"));
        _center(this, 420, 140);
        setFixedSize(420, 140);
    }

    // Runs the download until the window closes; true when the installation took the application
    // over (it ends the application).
    bool run() {
        // If the temp file cannot be created, the user has already seen the error, and the window
        // is never shown.
        if (!_start_download()) return false;
        connect(&poll_, &QTimer::timeout, this, [this] { _poll(); });
        poll_.start(DOWNLOAD_POLL_MS);
        show();
        raise();
        activateWindow();
        // Blocks until _poll calls done() or the user closes the window.
        exec();
        poll_.stop();
        // Under the lock, a thread that has not finished yet will see abandoned when it finishes
        // and will remove the file.
        std::lock_guard lock(state_->mutex);
        // Closed by its close button while downloading: the download goes on in the background
        // and removes what it wrote; the end of the application stops it.
        if (!state_->done) state_->abandoned = true;
        return ended_;
    }

    void _on_progress(qint64 done, qint64 total) {
        // The percentage is derived from bytes: 5 MiB of 20 MiB gives 25. min caps it at 100 when
        // more arrives than announced, and an unknown total (0 or less) leaves the bar at 0.
        bar_->setValue(total > 0 ? static_cast<int>(std::min<qint64>(100, done * 100 / total)) : 0);
        show_status(env_, status_, download_progress_text(done, total));
    }

  protected:
    void reject() override {
        // Esc reaches reject; it is ignored while a box or the apply step runs.
        if (handling_) return;  // the outcome is being acted on
        QDialog::reject();
    }
    void closeEvent(QCloseEvent* event) override {
        if (handling_) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

  private:
    // Creates the file and starts the download on the background pool; it returns false only when
    // the file cannot be created.
    bool _start_download() {
        // A new file with an unpredictable name, created here so no other file can take its place;
        // the download replaces it only when complete.
        QTemporaryFile file(QDir(host_of(env_).temp_dir())
                                .filePath(installer_ ? QStringLiteral("orbfostra_XXXXXX.exe")
                                                     : QStringLiteral("orbfostra_XXXXXX.zip")));
        // The name's XXXXXX becomes random characters. With auto-remove off, the file survives
        // this object so that the thread can write to it.
        file.setAutoRemove(false);
        if (!file.open()) {
            env_.message_box(
                this, BoxKind::Error, QStringLiteral("Błąd pobierania"),
                QStringLiteral("Nie udało się utworzyć pliku tymczasowego: %1").arg(file.errorString()));
            return false;
        }
        // The generated name is known only after open(), so it is taken here.
        path_ = file.fileName();
        file.close();

        state_ = std::make_shared<DownloadState>();
        // Becomes null when the window is destroyed, so progress that arrives after the window is
        // gone is dropped.
        const QPointer<DownloadWindow> guard(this);
        // On the background helper's pool, so that the end of the application stops it like any
        // other background work.
        background_pool()->start([state = state_, url = url_, path = path_,
                                  sha = updater::release_text(release_, "sha256"), guard] {
            bool ok = false;
            QString error;
            try {
                updater::download_file(url, path, [guard](qint64 done, qint64 total) {
                    // Progress reaches the window on the user-interface thread only.
                    QMetaObject::invokeMethod(
                        qApp,
                        [guard, done, total] {
                            if (guard) guard->_on_progress(done, total);
                        },
                        Qt::QueuedConnection);
                });
                // The digest is checked only after a complete download; a throw skips it and
                // leaves ok false.
                ok = updater::verify_sha256(path, sha);
                if (!ok)
                    error = QStringLiteral(
                        "Błąd weryfikacji sumy kontrolnej (SHA-256).\nPlik może być uszkodzony – spróbuj "
                        "ponownie.");
            } catch (const UserError& e) {
                error = e.message();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
            }
            std::lock_guard lock(state->mutex);
            // The file is removed on failure or when abandoned, still under the lock and before
            // done is set.
            if (!ok || state->abandoned) QFile::remove(path);
            state->ok = ok;
            state->error = error;
            state->done = true;
        });
        return true;
    }

    // Runs every DOWNLOAD_POLL_MS on the user-interface thread. It returns until the thread is
    // done, copies the result under the lock, and acts on it after releasing the lock, so the
    // boxes never block the thread.
    void _poll() {
        bool ok = false;
        QString error;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->done) return;
            ok = state_->ok;
            error = state_->error;
        }
        poll_.stop();
        // Set before any box, so neither Esc nor the close button can end the window while the
        // outcome is being handled.
        handling_ = true;
        if (!ok) {
            env_.message_box(this, BoxKind::Error, QStringLiteral("Błąd pobierania"),
                             error.isEmpty() ? QStringLiteral("Nieznany błąd pobierania.") : error);
            // Cleared before done() so the window can close.
            handling_ = false;
            done(QDialog::Rejected);
            return;
        }
        show_status(env_, status_, QStringLiteral("Pobieranie zakończone."));
        // Draws the new status at once, before the boxes and the apply call that follow hold up
        // the event loop.
        repaint();
        if (installer_) {
            env_.message_box(this, BoxKind::Information, QStringLiteral("Aktualizacja gotowa"),
                             QStringLiteral("Pobieranie zakończone.\n\nProgram zostanie teraz zamknięty i "
                                            "zaktualizowany do wersji %1.\nAplikacja uruchomi się "
                                            "automatycznie po zaktualizowaniu.")
                                 .arg(version_));
        }
        show_status(env_, status_,
                    installer_ ? QStringLiteral("Uruchamianie instalatora…")
                               : QStringLiteral("Stosowanie aktualizacji…"));
        repaint();
        try {
            // The download thread has checked the digest. The running system ends the application
            // here; coming back means the host kept it running (tests).
            if (installer_)
                updater::apply_installer_update(path_, updater::release_text(release_, "version"),
                                                host_of(env_));
            else
                updater::apply_update_and_restart(path_, host_of(env_));
            // Reached only when the host returned; run() then returns true and start() ends
            // without a main window.
            ended_ = true;
        } catch (const UserError& e) {
            // A download that cannot be applied is removed, and the window closes as rejected.
            QFile::remove(path_);
            env_.message_box(this, BoxKind::Error, QStringLiteral("Błąd aktualizacji"),
                             QStringLiteral("Nie udało się zastosować aktualizacji:\n%1").arg(e.message()));
        }
        handling_ = false;
        done(ended_ ? QDialog::Accepted : QDialog::Rejected);
    }

    json release_;
    const LauncherEnv& env_;
    bool installer_ = false;
    QString url_;
    QString version_;
    QString path_;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer poll_;
    std::shared_ptr<DownloadState> state_;
    bool handling_ = false;
    bool ended_ = false;
};

// True when the download window's installation took the application over.
bool _show_download_progress(QWidget* splash, const json& release, const LauncherEnv& env) {
    // The window lives on this stack frame; the download thread keeps its state through the shared
    // pointer.
    DownloadWindow window(splash, release, env);
    return window.run();
}

// True when the application is to end (the update was installed).
bool _maybe_show_update(QWidget* splash, const json& release, const LauncherEnv& env) {
    // Without a version from the environment, the compiled APP_VERSION is compared.
    const QString installed =
        env.installed_version.isEmpty() ? QString::fromUtf8(APP_VERSION) : env.installed_version;
    const auto offer = update_offer(release, installed);
    // No offer when the release has no version or is not newer than the installed one.
    if (!offer) return false;
    if (!env.message_box(splash, BoxKind::InformationQuestion, QStringLiteral("Aktualizacja Orbisca Fostra"),
                         offer->text))
        return false;
    // With a download URL the update goes through the download window. Otherwise the release's
    // info page, or the base URL, is opened and startup goes on.
    if (offer->download) return _show_download_progress(splash, release, env);
    QString page = updater::release_text(release, "info_url").trimmed();
    if (page.isEmpty()) page = env.endpoints.fostra_base_url;
    updater::open_download_page(page, host_of(env));
    return false;
}

// ---- the splash ----

class Splash : public QWidget {
  public:
    explicit Splash(const LauncherEnv& env) : env_(env) {
        setObjectName(QStringLiteral("splash"));
        setWindowTitle(QString::fromUtf8(APP_TITLE));
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        auto* layout = new QVBoxLayout(this);
        layout->setAlignment(Qt::AlignHCenter);
        // The logo shows only when the file is found and loads.
        QPixmap logo(resource_path(QString::fromLatin1(LOGO_REL_PATH)));
        if (!logo.isNull()) {
            auto* logo_label = new QLabel(this);
            logo_label->setObjectName(QStringLiteral("splash_logo"));
            logo_label->setPixmap(logo);
            logo_label->setAlignment(Qt::AlignCenter);
            layout->addWidget(logo_label);
        }
        auto* title = plain_label(QStringLiteral("Orbisca Fostra"), this);
        QFont title_font = title->font();
        title_font.setPointSize(16);
        title_font.setBold(true);
        title->setFont(title_font);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        auto* subtitle = plain_label(
            QStringLiteral("Moduł automatycznego pozyskiwania i normalizacji opisów MARC21"), this);
        subtitle->setAlignment(Qt::AlignCenter);
        layout->addWidget(subtitle);
        status_ = plain_label(QString(), this);
        status_->setObjectName(QStringLiteral("splash_status"));
        status_->setAlignment(Qt::AlignCenter);
        status_->setWordWrap(true);
        status_->setFixedWidth(560);
        layout->addWidget(status_, 0, Qt::AlignHCenter);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("splash_progress"));
        bar_->setRange(0, 0);  // indeterminate: the toolkit moves it by itself
        bar_->setTextVisible(false);
        layout->addWidget(bar_);
        auto* wait = plain_label(QStringLiteral("Proszę czekać — inicjalizacja modułów i interfejsu"), this);
        wait->setAlignment(Qt::AlignCenter);
        layout->addWidget(wait);
        show_status(env_, status_, QStringLiteral("Start…"));
        _center(this, 620, 640);
        setFixedSize(620, 640);
    }

    // Prepares the parts and waits for the release check; returns true when the update offer
    // installed an update (the application ends).
    bool run(LoadState& load, UpdateState& update) {
        show();
        // The loader takes load by reference and the checker takes update by reference; both
        // threads are joined before run() returns, so those references stay valid. The checker
        // copies fetch and url instead of reading env_.
        std::thread loader([this, &load] { run_loader(env_.prepare_step, load); });
        const auto fetch = env_.fetch_update_info;
        const QString url = update_api_url(env_.endpoints);
        std::thread checker([&update, fetch, url] {
            try {
                // A fetch hook in the environment takes the place of the network check.
                update.info = fetch ? fetch() : updater::fetch_update_info(url);
            } catch (...) {
                update.info.reset();  // the release check gives nothing on any failure
            }
            update.done.store(true);
        });

        // A local event loop keeps the splash drawn while poll reschedules itself by single-shot
        // timer. Each call either schedules one more call or quits, so at most one timer is
        // pending.
        QEventLoop loop;
        bool ended = false;
        std::function<void()> poll = [&] {
            if (!load.done.load()) {
                const int step = load.step.load();
                if (step >= 1 && step <= LOAD_STEP_COUNT)
                    show_status(env_, status_, load_steps().at(step - 1));
                QTimer::singleShot(LOAD_POLL_MS, this, poll);
                return;
            }
            if (!update.done.load()) {
                show_status(env_, status_, QStringLiteral("Sprawdzanie aktualizacji…"));
                QTimer::singleShot(UPDATE_POLL_MS, this, poll);
                return;
            }
            // A range of 0..1 stops the indeterminate animation.
            bar_->setRange(0, 1);
            bar_->setValue(0);
            // Changing a window flag hides a visible widget, hence show() again. Dropping
            // stays-on-top keeps the update question and the download window from being covered.
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            show();
            // An update is offered only when loading succeeded and the release check gave an
            // answer.
            if (load.err.isEmpty() && update.info) ended = _maybe_show_update(this, *update.info, env_);
            loop.quit();
        };
        QTimer::singleShot(LOAD_POLL_MS, this, poll);
        loop.exec();
        // Both flags were seen as done, so the joins return at once.
        loader.join();
        checker.join();
        close();
        return ended;
    }

  private:
    const LauncherEnv& env_;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace

// Step n's label is at index n-1; the loader's failure details and the splash's status both read
// it.
const QStringList& load_steps() {
    static const QStringList STEPS = {
        QStringLiteral("Inicjalizacja środowiska wykonawczego…"),
        QStringLiteral("Przygotowanie warstwy GUI (Qt)…"),
        QStringLiteral("Ładowanie menedżera konfiguracji (config_store)…"),
        QStringLiteral("Inicjalizacja klienta Biblioteki Narodowej (bn_client)…"),
        QStringLiteral("Rejestracja walidacji i sanityzacji ISBN/ID…"),
        QStringLiteral("Ładowanie silnika reguł MARC21 (marc_rules)…"),
        QStringLiteral("Rejestracja parsera rekordów (parse_first_record)…"),
        QStringLiteral("Normalizacja subfields i reguły pól (040/710)…"),
        QStringLiteral("Reguły tematów DBN ($2) dla 648/650/651/655…"),
        QStringLiteral("Reguły pól lokalnych (980/520/970) i opisów…"),
        QStringLiteral("Inicjalizacja narzędzi debugowania (ui_debug)…"),
        QStringLiteral("Ładowanie panelu ustawień (ui_settings)…"),
        QStringLiteral("Ładowanie edytora opisu (ui_description)…"),
        QStringLiteral("Ładowanie dialogu wyszukiwania BN (opcjonalnie)…"),
        QStringLiteral("Finalizacja i uruchamianie aplikacji…"),
    };
    return STEPS;
}

QString update_api_url(const ServiceEndpoints& endpoints) { return updater::update_api_url(endpoints); }

// Each fact is optional; an environment hook can supply its own facts instead.
SystemFacts read_system_facts() {
    return SystemFacts{platform::total_physical_memory(), platform::seconds_since_boot(),
                       platform::windows_version()};
}

// A missing fact skips its check. For example, 4294967296 bytes gives 4.0 and warns when below
// MIN_RAM_GB, and 90000 s of uptime gives 25.0 h and warns when at or over MIN_UPTIME_HOURS.
// Windows warns when its major version is below 10, or when it is 10 with a build at or below
// MIN_WIN_BUILD.
QStringList _check_system_requirements(const SystemFacts& facts) {
    QStringList warnings;
    if (facts.memory_bytes) {
        const double ram_gb = static_cast<double>(*facts.memory_bytes) / GIB;
        if (ram_gb < MIN_RAM_GB)
            warnings << QStringLiteral("Zbyt mało pamięci RAM: %1 GB (wymagane minimum: %2 GB).")
                            .arg(number1(ram_gb))
                            .arg(MIN_RAM_GB);
    }
    if (facts.uptime_seconds) {
        const double hours = *facts.uptime_seconds / 3600.0;
        if (hours >= MIN_UPTIME_HOURS)
            warnings << QStringLiteral(
                            "Komputer pracuje od %1 h. Do poprawnego działania aplikacji Orbisca Fostra "
                            "czas pracy systemu nie powinien przekraczać %2 h.")
                            .arg(number1(hours))
                            .arg(MIN_UPTIME_HOURS);
    }
    if (facts.windows) {
        const auto& v = *facts.windows;
        if (v.major < 10 || (v.major == 10 && v.build <= MIN_WIN_BUILD))
            warnings << QStringLiteral(
                            "Nieobsługiwana wersja systemu Windows: %1.%2 (kompilacja %3). Wymagany "
                            "Windows 10 kompilacja powyżej %4 lub nowszy system.")
                            .arg(v.major)
                            .arg(v.minor)
                            .arg(v.build)
                            .arg(MIN_WIN_BUILD);
    }
    return warnings;
}

// Information and error boxes return true. A question returns whether "Tak" was clicked, so
// closing the box counts as no.
bool show_box(QWidget* parent, BoxKind kind, const QString& title, const QString& text) {
    switch (kind) {
        case BoxKind::Information:
            show_info(parent, title, text);
            return true;
        case BoxKind::Error:
            show_error(parent, title, text);
            return true;
        case BoxKind::WarningQuestion:
        case BoxKind::InformationQuestion:
            break;
    }
    // A yes/no question with the icon the question calls for, as plain text.
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(kind == BoxKind::WarningQuestion ? QMessageBox::Warning : QMessageBox::Information);
    QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

void prepare_step(int step) {
    // The parts are linked into the program, so most steps have nothing left to prepare and pass
    // at once; the configuration store is read once so that a broken store shows here.
    if (step == 3) (void)load_config();
}

// Shows one note after an update: the marker is read, removed, and its text names the version.
// Empty text or "?" leaves the version out of the note.
void _check_and_show_update_done(const LauncherEnv& env) {
    const QString path = updater::update_marker_path(host_of(env));
    QFile file(path);
    // No marker, the usual case, returns silently.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const bool read_ok = file.error() == QFileDevice::NoError;
    file.close();
    // A marker that cannot be read or removed would greet the user at every start: no note then.
    if (!read_ok || !QFile::remove(path)) return;
    const QString version = QString::fromUtf8(bytes).trimmed();
    const QString ver = (version.isEmpty() || version == QLatin1String("?"))
                            ? QString()
                            : QStringLiteral(" do wersji ") + version;
    env.message_box(
        nullptr, BoxKind::Information, QStringLiteral("Aktualizacja zakończona"),
        QStringLiteral("Orbisca Fostra została pomyślnie zaktualizowana%1.\n\nMiłej pracy!").arg(ver));
}

// Looks next to the executable, then one directory up; cleanPath folds the "./" and "../". When
// neither path exists, the path next to the executable is returned, and loading from it fails
// there.
QString resource_path(const QString& relative) {
    const QDir dir(QCoreApplication::applicationDirPath());
    for (const QString& base : {QStringLiteral("."), QStringLiteral("..")}) {
        const QString candidate = QDir::cleanPath(dir.filePath(base + QLatin1Char('/') + relative));
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return dir.filePath(relative);
}

// Sizes the window first and then centres it on its screen, or on the primary one. For example, a
// 620×640 window on a 1920×1080 screen at 0,0 moves to 650,220.
void _center(QWidget* window, int width, int height) {
    if (!window) return;
    window->resize(width, height);
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    window->move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
}

// Builds the question text: the version, a "Co nowego" section only for a non-empty changelog, and
// a closing line. Download is offered only when download_url is set; the download window may still
// fetch installer_url instead.
std::optional<UpdateOffer> update_offer(const json& release, const QString& installed) {
    const QString version = updater::release_text(release, "version");
    if (version.isEmpty() || !updater::is_newer_version(version, installed)) return std::nullopt;
    UpdateOffer offer;
    offer.text = QStringLiteral("Dostępna jest nowa wersja aplikacji:\n\n  %1\n").arg(version);
    const QString changelog = updater::release_text(release, "changelog").trimmed();
    if (!changelog.isEmpty()) offer.text += QStringLiteral("\nCo nowego:\n%1\n").arg(changelog);
    offer.download = !updater::release_text(release, "download_url").trimmed().isEmpty();
    offer.text += offer.download ? QStringLiteral("\nCzy chcesz pobrać i zainstalować aktualizację teraz?")
                                 : QStringLiteral("\nOtwórz stronę, aby pobrać aktualizację ręcznie.");
    return offer;
}

// Sizes are derived from bytes: 5242880 of 10485760 gives "5.0 MB / 10.0 MB", and an unknown total
// gives "5.0 MB…".
QString download_progress_text(qint64 done, qint64 total) {
    if (total > 0) return QStringLiteral("%1 MB / %2 MB").arg(number1(done / MIB), number1(total / MIB));
    return QStringLiteral("%1 MB…").arg(number1(done / MIB));
}

StartupResult start(const LauncherEnv& env) {
    // Qt's own texts (file dialogs, context menus) in Polish like the rest of the program, before
    // the first box and window; without the translation they stay English.
    HeldQtTranslation qt_translation(install_qt_translation());
    // Runs before the requirements question, so the note comes first.
    _check_and_show_update_done(env);

    const QStringList warnings =
        _check_system_requirements(env.system_facts ? env.system_facts() : SystemFacts{});
    if (!warnings.isEmpty()) {
        const QString text = QStringLiteral(
                                 "Wykryto niespełnione wymagania systemowe:\n\n%1\n\nCzy mimo to "
                                 "uruchomić aplikację?")
                                 .arg(warnings.join(QStringLiteral("\n\n")));
        if (!env.message_box(nullptr, BoxKind::WarningQuestion,
                             QStringLiteral("Ostrzeżenie — wymagania systemowe"), text))
            return {};
    }

    LoadState load;
    UpdateState update;
    bool ended = false;
    {
        // Scoped so the splash is destroyed before any later box or the main window appears.
        Splash splash(env);
        ended = splash.run(load, update);
    }
    if (ended) return {};

    if (!load.err.isEmpty()) {
        env.message_box(nullptr, BoxKind::Error, QStringLiteral("Błąd uruchamiania Orbisca Fostra"),
                        QStringLiteral("Nie udało się uruchomić aplikacji.\n\nSzczegóły:\n%1").arg(load.err));
        // A load failure ends with exit code 1 and no window.
        return {nullptr, 1, {}};
    }

    StartupResult result;
    if (env.make_main_window)
        result.main_window = env.make_main_window(load.bn_lookup_ready);
    else
        result.main_window = std::make_unique<App>(env.endpoints, load.bn_lookup_ready);
    result.main_window->show();
    // The translation moves into the result so that it stays installed while the main window
    // lives.
    result.qt_translation = std::move(qt_translation);
    return result;
}

int run(const LauncherEnv& env) {
    StartupResult startup = start(env);
    // Without a main window, the exit code is returned and the event loop never runs.
    if (!startup.main_window) return startup.exit_code;
    return QApplication::exec();
}

}  // namespace orb::launcher
