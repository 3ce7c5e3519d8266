// The background helper: outcomes reach the user-interface thread, or are dropped when their
// receiver or generation is gone.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "fakes/fake_gemini_service.h"
#include "fakes/fake_http_server.h"
#include "platform/errors.h"
#include "services/api/bn_client.h"
#include "services/gemini_vision.h"
#include "services/verify/heading_verify.h"
#include "ui/background.h"
#include "ui/lookup/authority_lookup.h"
#include "ui_test_support.h"

using namespace orb;
using orb::fakes::FakeGeminiService;
using orb::fakes::FakeHttpServer;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;
using orb::testing::wait_until;

namespace {

// Work that waits until the test lets it finish, and says when it has.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<bool> finished{false};
};

// A service that takes every request on its path and answers only once the test is over.
class LateService {
  public:
    explicit LateService(const QString& path) {
        server_.route("*", path, [this](const RecordedRequest&) {
            std::unique_lock lock(mutex_);
            ++arrived_;
            released_cv_.wait(lock, [this] { return released_; });
            ++answered_;
            return FakeResponse::json("{}");
        });
    }
    ~LateService() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
    }

    QString base_url() const { return server_.base_url(); }
    int arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    // Requests that got their answer: none while the test runs.
    int answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_cv_;
    int arrived_ = 0;
    int answered_ = 0;
    bool released_ = false;
    FakeHttpServer server_;  // last: stopped (its handler released) before the state above goes
};

// The services of every kind of job, all of them slow.
struct SlowServices {
    LateService bibs{QStringLiteral("/api/networks/bibs.marc")};
    LateService authorities{QStringLiteral("/api/institutions/authorities.json")};
    LateService suggest{QStringLiteral("/khw/suggest")};
    LateService gemini{QStringLiteral("/v1beta/%1:generateContent").arg(QLatin1String(GEMINI_DEFAULT_MODEL))};
    FakeGeminiService rate_limited_gemini;
    QTemporaryDir dir;
    QString photo = dir.filePath(QStringLiteral("okladka.png"));

    SlowServices() {
        // The service asks to wait ten minutes before the next attempt.
        rate_limited_gemini.set_default(FakeGeminiService::rate_limited(600));
        fakes::write_test_png(photo, 800, 600);
    }

    // Every service still holds back its answer: the late ones have answered nothing, and the
    // rate-limited Gemini, whose answer asked for a wait of ten minutes, was not asked again.
    bool still_stalling() const {
        return bibs.answered() + authorities.answered() + suggest.answered() + gemini.answered() == 0 &&
               rate_limited_gemini.requests().size() <= 1;
    }
};

struct ExitCase {
    const char* kind;    // the child's job
    const char* name;    // the case's test
    int job_timeout_ms;  // the time-out of the request (or the reading) the service holds back
    std::function<QStringList(SlowServices&)> arguments;
    // The job is under way: its request is with the service (or, for Gemini, it waits out the limit).
    std::function<bool(SlowServices&, const QString& output)> under_way;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const ExitCase EXIT_CASES[] = {
    {"search", "search", BN_TIMEOUT_MS, [](SlowServices& s) { return QStringList{s.bibs.base_url()}; },
     [](SlowServices& s, const QString&) { return s.bibs.arrived() > 0; }},
    {"authority", "authority", _TIMEOUT_MS,
     [](SlowServices& s) { return QStringList{s.authorities.base_url()}; },
     [](SlowServices& s, const QString&) { return s.authorities.arrived() > 0; }},
    {"verification", "verification", heading_verify::TIMEOUT_MS,
     [](SlowServices& s) {
         return QStringList{s.authorities.base_url(), s.suggest.base_url()};
     },
     [](SlowServices& s, const QString&) { return s.authorities.arrived() + s.suggest.arrived() > 0; }},
    {"gemini", "gemini", GEMINI_TIMEOUT_MS,
     [](SlowServices& s) {
         return QStringList{s.gemini.base_url(), s.photo};
     },
     [](SlowServices& s, const QString&) { return s.gemini.arrived() > 0; }},
    {"gemini", "gemini_waiting_out_the_rate_limit", GEMINI_TIMEOUT_MS,
     [](SlowServices& s) {
         return QStringList{s.rate_limited_gemini.base_url(), s.photo};
     },
     [](SlowServices&, const QString& output) { return output.contains(QStringLiteral("czekam")); }},
};

}  // namespace

class BackgroundExit : public ::testing::TestWithParam<ExitCase> {};

// The application is ended while the job waits on its service, which holds its answer back until
// the test is over: the process ends all the same, normally, while the service still stalls; the
// job's outcome never reaches its window, and the job itself stopped (its transfer or its wait was
// cut short) instead of being left behind. It ends well before half the time-out of the stalled
// request: an end that waited for the transfer's own time-out fails, and a prompt end on any
// machine is far inside it. How soon it ends is a figure of bench_background_exit.
TEST_P(BackgroundExit, EndingTheApplicationStopsTheJobAndDropsItsOutcome) {
    const ExitCase& c = GetParam();
    SlowServices services;
    QProcess child;
    child.setProgram(QStringLiteral(ORB_BACKGROUND_EXIT_CHILD));
    child.setArguments(QStringList{QString::fromLatin1(c.kind)} + c.arguments(services));
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
    QString output;
    const bool started = wait_until([&] {
        output += QString::fromUtf8(child.readAllStandardOutput());
        return c.under_way(services, output);
    });
    if (!started) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the job did not get under way\n"
               << output.toStdString() << child.readAllStandardError().toStdString();
    }

    // From the quit on, half the time-out of the job the service stalls.
    const int bound_ms = c.job_timeout_ms / 2;
    child.write("quit\n");
    const bool ended = child.waitForFinished(bound_ms);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the process still ran " << bound_ms
                       << " ms after the quit, half the time-out of the job it stalls";
    output += QString::fromUtf8(child.readAllStandardOutput());
    const std::string errors = child.readAllStandardError().toStdString();

    EXPECT_TRUE(services.still_stalling()) << "the process ended only after a service answered";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(child.exitCode(), 0) << errors;
    EXPECT_FALSE(output.contains(QStringLiteral("APPLIED"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("UNWOUND"))) << output.toStdString() << errors;
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfJob, BackgroundExit, ::testing::ValuesIn(EXIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Background, ValueIsComputedOffTheUiThreadAndDeliveredOnIt) {
    QObject receiver;
    QThread* ui_thread = QThread::currentThread();
    auto work_thread = std::make_shared<std::atomic<QThread*>>(nullptr);
    std::optional<BackgroundResult<int>> got;
    QThread* delivered_on = nullptr;

    run_in_background(
        &receiver, nullptr,
        [work_thread] {
            work_thread->store(QThread::currentThread());
            return 42;
        },
        [&](const BackgroundResult<int>& r) {
            got = r;
            delivered_on = QThread::currentThread();
        });

    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    ASSERT_TRUE(got->ok());
    EXPECT_EQ(*got->value, 42);
    EXPECT_NE(work_thread->load(), ui_thread);
    EXPECT_EQ(delivered_on, ui_thread);
}

TEST(Background, FailuresArriveAsTheirMessages) {
    struct Case {
        const char* what;
        std::function<int()> work;
        QString message;
    };
    const std::vector<Case> cases = {
        {"service error", []() -> int { throw ServiceError(QStringLiteral("BN HTTP 503: przerwa")); },
         QStringLiteral("BN HTTP 503: przerwa")},
        {"input error", []() -> int { throw InputError(QStringLiteral("Podaj ISBN.")); },
         QStringLiteral("Podaj ISBN.")},
        {"other exception", []() -> int { throw std::runtime_error("disk full"); },
         QStringLiteral("disk full")},
        {"not an exception class", []() -> int { throw 7; },
         QStringLiteral("Nieoczekiwany błąd w zadaniu w tle.")},
    };
    for (const Case& c : cases) {
        QObject receiver;
        std::optional<BackgroundResult<int>> got;
        run_in_background(&receiver, nullptr, c.work, [&](const BackgroundResult<int>& r) { got = r; });
        ASSERT_TRUE(wait_until([&] { return got.has_value(); })) << c.what;
        EXPECT_FALSE(got->ok()) << c.what;
        EXPECT_EQ(got->error, c.message) << c.what;
    }
}

TEST(Background, OutcomeForADestroyedReceiverIsDropped) {
    auto gate = std::make_shared<Gate>();
    bool delivered = false;
    auto receiver = std::make_unique<QObject>();
    run_in_background(
        receiver.get(), nullptr,
        [gate] {
            gate->opened.wait();
            gate->finished = true;
            return 1;
        },
        [&](const BackgroundResult<int>&) { delivered = true; });

    receiver.reset();  // the window closes while its work still runs
    gate->open.set_value();
    ASSERT_TRUE(wait_until([&] { return gate->finished.load(); }));
    QTest::qWait(200);  // room for a stray delivery to show up
    EXPECT_FALSE(delivered);
}

TEST(Background, OutcomeOfAnOlderGenerationIsDroppedAndTheNewestDelivered) {
    struct Receiver : QObject {
        Generation generation;
    } receiver;
    auto gate = std::make_shared<Gate>();
    std::vector<int> delivered;

    receiver.generation.advance();
    run_in_background(
        &receiver, &receiver.generation,
        [gate] {
            gate->opened.wait();
            gate->finished = true;
            return 1;
        },
        [&](const BackgroundResult<int>& r) { delivered.push_back(*r.value); });

    receiver.generation.advance();  // another record replaced the first meanwhile
    bool second_done = false;
    run_in_background(
        &receiver, &receiver.generation, [] { return 2; },
        [&](const BackgroundResult<int>& r) {
            delivered.push_back(*r.value);
            second_done = true;
        });
    ASSERT_TRUE(wait_until([&] { return second_done; }));

    gate->open.set_value();
    ASSERT_TRUE(wait_until([&] { return gate->finished.load(); }));
    QTest::qWait(200);
    EXPECT_EQ(delivered, std::vector<int>{2});
}

TEST(Background, SlowWorkDoesNotHoldBackOtherWork) {
    // More jobs waiting at once than the machine has processors, as many slow network calls would,
    // as far as the pool's own limit allows (a machine may have more processors than that).
    const int jobs = std::min(QThread::idealThreadCount() + 3, background_pool()->maxThreadCount());
    auto gate = std::make_shared<Gate>();
    auto started = std::make_shared<std::atomic<int>>(0);
    QObject receiver;
    int delivered = 0;
    for (int i = 0; i < jobs; ++i) {
        run_in_background(
            &receiver, nullptr,
            [gate, started] {
                ++*started;
                gate->opened.wait();
                return 0;
            },
            [&](const BackgroundResult<int>&) { ++delivered; });
    }
    EXPECT_TRUE(wait_until([&] { return started->load() == jobs; }));
    gate->open.set_value();
    EXPECT_TRUE(wait_until([&] { return delivered == jobs; }));
}
