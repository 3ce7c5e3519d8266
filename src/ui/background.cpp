#include "ui/background.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "services/http.h"

namespace orb {

namespace {
// Enough for every search, download and lookup a cataloguer can have running at once.
constexpr int MAX_BACKGROUND_THREADS = 32;

std::atomic<bool> abandoned{false};
QThreadPool* pool = nullptr;  // touched on the user-interface thread only

// The application object is going (also when its event loop never ran).
void on_application_gone() { (void)end_background_work(); }
}  // namespace

QThreadPool* background_pool() {
    if (!pool) {
        // Not a child of the application: the application's end would wait for every running job.
        pool = new QThreadPool;
        pool->setMaxThreadCount(MAX_BACKGROUND_THREADS);
        static bool hooked = false;
        if (!hooked && QCoreApplication::instance()) {
            hooked = true;
            qAddPostRoutine(on_application_gone);
        }
    }
    return pool;
}

void abandon_background_work_on_quit(QCoreApplication& application) {
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application,
                     [] { abandon_background_work(); });
}

void abandon_background_work() {
    abandoned.store(true);
    http::cancel_all();
    if (pool) pool->clear();  // work still queued never starts
}

bool background_work_abandoned() { return abandoned.load(); }

bool end_background_work(int unwind_ms) {
    abandon_background_work();
    if (!pool) return true;
    if (!pool->waitForDone(unwind_ms)) return false;  // left running; the pool stays with it
    delete pool;
    pool = nullptr;
    return true;
}

void end_process_now(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

QString background_failure_message(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const UserError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Nieoczekiwany błąd w zadaniu w tle.");
}

}  // namespace orb
