#pragma once
// The one way windows run work off the user-interface thread.
//
// run_in_background() runs the work on a pool thread and hands its outcome (a value or the
// failure's message) back to the user-interface thread. The outcome is dropped there, in this one
// place, when the receiving window has gone meanwhile or when the receiver's Generation has moved
// on since the work started (another search started, another record loaded). The work is given
// values when it starts; it must not touch widgets or read the window's state.
//
// Background work never keeps the application alive. When the application ends (its event loop
// has quit, or its object goes), abandon_background_work() stops it all in one place: every
// transfer of the HTTP client stops at once and later ones are refused (http::cancel_all), the
// waits between attempts end early, work not yet started never starts, and every outcome still on
// its way is dropped, as it is for a window that closed. The pool is then not waited for: the end
// of main() gives the stopped work a moment to unwind (end_background_work) and ends the process
// without it when something still runs.
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace orb {

// A counter owned by a window (a member of the receiver): advancing it makes every outcome still
// on its way for the older value be dropped.
class Generation {
  public:
    quint64 current() const { return value_; }
    quint64 advance() { return ++value_; }

  private:
    quint64 value_ = 0;
};

template <typename T>
struct BackgroundResult {
    std::optional<T> value;  // the work's value; nothing when it failed
    QString error;           // the failure's message for the user when it failed

    bool ok() const { return value.has_value(); }
};

// The user-facing message of a failure escaping background work: the message of a UserError, the
// text of any other exception, a fixed text for anything else.
QString background_failure_message(std::exception_ptr failure);

// The threads background work runs on. Most work waits on the network, so the pool is not bound
// to the number of processors: a slow lookup never holds a search back. Created on first use (on
// the user-interface thread, with the application object in place); not owned by the application
// object, whose end would wait for it.
QThreadPool* background_pool();

// How long the end of the application gives stopped work to unwind.
inline constexpr int BACKGROUND_UNWIND_MS = 500;

// Abandons all background work: see above. Happens by itself when the application object goes;
// may be called again. Cannot be undone.
void abandon_background_work();

// Abandons all background work as soon as the application's event loop has quit (the last window
// closed, or quit() was called). main() asks for it once, before the event loop runs.
void abandon_background_work_on_quit(QCoreApplication& application);

// True once the background work was abandoned: outcomes are dropped, no work starts.
bool background_work_abandoned();

// For the end of main(): abandons the work and waits at most `unwind_ms` for the pool's threads to
// finish. True when nothing runs any more; false when some work (one that waits on no transfer,
// such as decoding a photograph) still runs, and the caller ends the process without it
// (end_process_now).
bool end_background_work(int unwind_ms = BACKGROUND_UNWIND_MS);

// Ends the process with the exit code at once, without waiting for any thread and without running
// the destructors of static objects (work still running may use them); open streams are flushed.
[[noreturn]] void end_process_now(int exit_code);

// Runs `work()` on a pool thread; `deliver(BackgroundResult<T>)` later runs on the receiver's
// (user-interface) thread unless the receiver was destroyed or `generation` (may be null; when
// given it must be owned by the receiver) was advanced meanwhile or the work was abandoned. Not
// cancelled when its window closes: work that is no longer wanted runs to its end and its outcome
// is thrown away; only the end of the application stops it.
template <typename Work, typename Deliver>
void run_in_background(QObject* receiver, const Generation* generation, Work work, Deliver deliver) {
    using T = std::decay_t<std::invoke_result_t<Work&>>;
    using Result = BackgroundResult<T>;
    if (background_work_abandoned()) return;  // the application is ending: nobody waits for it
    const quint64 started_at = generation ? generation->current() : 0;

    // The watcher is a child of the receiver: when the window goes, the watcher and its
    // connection go with it, and the finished notification reaches nobody.
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, generation, started_at, deliver = std::move(deliver)]() mutable {
                         watcher->deleteLater();
                         if (background_work_abandoned()) return;
                         if (generation && generation->current() != started_at) return;
                         deliver(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(background_pool(), [work = std::move(work)]() mutable -> Result {
        try {
            return Result{std::optional<T>(work()), QString()};
        } catch (...) {
            return Result{std::nullopt, background_failure_message(std::current_exception())};
        }
    }));
}

}  // namespace orb
