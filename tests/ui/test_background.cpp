// The background helper: outcomes reach the user-interface thread, or are dropped when their
// receiver or generation is gone.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <future>
#include <memory>

#include "platform/errors.h"
#include "ui/background.h"
#include "ui_test_support.h"

using namespace orb;
using orb::testing::wait_until;

namespace {

// Work that waits until the test lets it finish, and says when it has.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<bool> finished{false};
};

}  // namespace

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
    // More jobs waiting at once than the machine has processors, as many slow network calls would.
    const int jobs = QThread::idealThreadCount() + 3;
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
