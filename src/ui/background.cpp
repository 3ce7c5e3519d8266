#include "ui/background.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/errors.h"

namespace orb {

namespace {
// Enough for every search, download and lookup a cataloguer can have running at once.
constexpr int MAX_BACKGROUND_THREADS = 32;
}  // namespace

QThreadPool* background_pool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        // A child of the application: it waits for running work when the application ends, after
        // every window (and so every receiver) is gone.
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(MAX_BACKGROUND_THREADS);
    }
    return pool;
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
