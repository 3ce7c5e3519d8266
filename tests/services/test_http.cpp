/*
 * Exercises the http module against FakeHttpServer and FakeReleaseService on loopback: how a
 * request is built (query encoding, JSON, multipart, headers), which URLs and redirects it may
 * reach, and how a failure becomes a TransportError. That error carries a Polish message that
 * leaves out the URL and its query. Streaming tests feed the body to a sink and a progress
 * callback and check that either can stop it and that the size cap holds there too. The last test
 * runs cancel_all() in a child process, because the cancel is global and cannot be undone, and
 * checks that transfers, waits and later calls all stop.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fakes/fake_http_server.h"
#include "fakes/fake_release_service.h"
#include "services/http.h"

using namespace orb;
using orb::fakes::FakeHttpServer;
using orb::fakes::FakeResponse;

TEST(Http, QueryIsPercentEncodedInFull) {
    FakeHttpServer server;
    server.route("GET", "/q", FakeResponse::text("ok"));
    // Keys and values hold &, =, +, #, %, ?, / and Polish letters. Each must come back whole, and
    // there must be exactly three pairs, so no reserved character split or ended the query.
    const http::Query q = {{"isbn", "a&b=c+d#e"}, {"name", "Żółć ąę"}, {"klucz ź&", "100% ?/"}};
    const auto r = http::get(server.base_url() + "/q", q);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query_value("isbn"), "a&b=c+d#e");
    EXPECT_EQ(reqs[0].query_value("name"), "Żółć ąę");
    EXPECT_EQ(reqs[0].query_value("klucz ź&"), "100% ?/");
    EXPECT_EQ(reqs[0].query.size(), 3);
}

TEST(Http, QueryJoinsAnAddressThatAlreadyHasOne) {
    FakeHttpServer server;
    server.route("GET", "/q", FakeResponse::text("ok"));
    // The pair already in the URL stays first, and the new pair is added after it.
    http::get(server.base_url() + "/q?sinceId=b12", {{"limit", "100"}});
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query, (QList<QPair<QString, QString>>{{"sinceId", "b12"}, {"limit", "100"}}));
}

TEST(Http, JsonBodiesAndHeadersArrive) {
    FakeHttpServer server;
    server.route("PATCH", "/p", FakeResponse::json(R"({"ok":true})"));
    server.route("POST", "/p", FakeResponse::json(R"({"ok":true})", 201));
    // Extra headers are passed after an empty third argument.
    auto r = http::patch_json(server.base_url() + "/p", R"({"a":1})", {}, {{"User-Agent", "Orbisca-Test"}});
    EXPECT_EQ(r.status, 200);
    r = http::post_json(server.base_url() + "/p", R"({"b":2})");
    EXPECT_EQ(r.status, 201);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "PATCH");
    EXPECT_EQ(reqs[0].body, R"({"a":1})");
    EXPECT_EQ(reqs[0].header("User-Agent"), "Orbisca-Test");
    // Content-Type is set by the call itself and may carry parameters, so only its start is
    // compared.
    EXPECT_TRUE(reqs[0].header("Content-Type").startsWith("application/json"));
    EXPECT_EQ(reqs[1].body, R"({"b":2})");
}

TEST(Http, MultipartCarriesTheFile) {
    FakeHttpServer server;
    server.route("POST", "/up", FakeResponse::text("ok"));
    // A part is given as field name, bytes, file name and content type; the content holds a byte
    // above 0x7F, which must arrive unchanged.
    http::post_multipart(server.base_url() + "/up", {{"cover", "\x89PNG", "okladka.png", "image/png"}});
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].header("Content-Type").startsWith("multipart/form-data"));
    const auto* cover = reqs[0].part("cover");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->filename, "okladka.png");
    EXPECT_EQ(cover->content_type, "image/png");
    EXPECT_EQ(cover->content, "\x89PNG");
}

TEST(Http, FailuresAreTransportErrorsWithoutTheUrl) {
    FakeHttpServer server;
    server.route("GET", "/slow", [](const auto&) {
        FakeResponse r = FakeResponse::text("late");
        r.delay_ms = 1500;
        return r;
    });
    server.route("GET", "/drop", [](const auto&) {
        FakeResponse r;
        r.drop_connection = true;
        return r;
    });
    server.route("GET", "/big", FakeResponse::text(QByteArray(5000, 'x')));
    const http::Query secret = {{"apikey", "TAJNY-KLUCZ-123"}};
    // Takes the request by value, so adding the query does not change the request it was given.
    // Each failure must be a TransportError whose text names neither the query value nor the path.
    auto expect_fail = [&](http::Request req) {
        req.query = secret;
        try {
            http::perform(req);
            ADD_FAILURE() << req.url.toStdString();
        } catch (const http::TransportError& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains("TAJNY")) << e.what();
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains("/slow")) << e.what();
        }
    };
    http::Request slow;
    slow.url = server.base_url() + "/slow";
    // A 300 ms time-out against a 1500 ms delay.
    slow.timeout_ms = 300;
    expect_fail(slow);
    http::Request drop;
    drop.url = server.base_url() + "/drop";
    expect_fail(drop);
    http::Request big;
    big.url = server.base_url() + "/big";
    // A 5000-byte body against a 1000-byte cap.
    big.max_response_bytes = 1000;
    expect_fail(big);
    http::Request plain;
    plain.url = "http://example.org/x";  // plain http only to loopback
    expect_fail(plain);
}

TEST(Http, PlainHttpOffThisComputerOnlyWhenTheRequestAllowsIt) {
    // 0.0.0.0 is not a loopback name, yet connecting to it fails at once here: the refusal of the
    // address and a failed connection tell the two cases apart without leaving the machine.
    http::Request req;
    req.url = "http://0.0.0.0:9/cover.jpg";
    req.timeout_ms = 3000;
    auto message = [&req] {
        try {
            http::perform(req);
        } catch (const http::TransportError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_TRUE(message().contains(QStringLiteral("wymagane połączenie https")));
    // With plain http allowed, the call goes on to connect and fails for another reason, which
    // must not be the https refusal.
    req.allow_plain_http = true;
    const QString allowed = message();
    EXPECT_FALSE(allowed.isEmpty());
    EXPECT_FALSE(allowed.contains(QStringLiteral("wymagane połączenie https"))) << allowed.toStdString();
    req.url = "ftp://0.0.0.0:9/cover.jpg";  // other schemes stay refused
    EXPECT_TRUE(message().contains(QStringLiteral("wymagane połączenie https")));
}

TEST(Http, ErrorStatusIsAResponse) {
    FakeHttpServer server;
    server.route("GET", "/gone", FakeResponse::text("nie ma", 404));
    const auto r = http::get(server.base_url() + "/gone");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "nie ma");
    // An address with no route also answers 404 rather than throwing.
    EXPECT_EQ(http::get(server.base_url() + "/unrouted").status, 404);
}

TEST(Http, StreamedDownloadReportsProgress) {
    FakeHttpServer server;
    server.route("GET", "/file", FakeResponse::text(QByteArray(200000, 'z'), 200, "application/zip"));
    http::Request req;
    req.url = server.base_url() + "/file";
    QByteArray got;
    qint64 last_seen = 0;
    // With a sink, the body is handed over piece by piece and is not kept in the response.
    req.sink = [&](const char* d, qsizetype n, const http::Response&) {
        got.append(d, n);
        return true;
    };
    // Progress gets the bytes received so far; the last call must report all 200000.
    req.progress = [&](qint64 now, qint64) {
        last_seen = now;
        return true;
    };
    const auto r = http::perform(req);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(got.size(), 200000);
    EXPECT_EQ(last_seen, 200000);
}

TEST(Http, OnlyHttpsOrPlainHttpToThisComputer) {
    FakeHttpServer server;
    server.route("GET", "/q", FakeResponse::text("ok"));
    const QString port = QString::number(server.port());
    const char* refused[] = {
        "http://example.org/x",
        "http://127.0.0.1.example.org/x",  // looks like loopback, is not
        "http://127.0.0.1@example.org/x",  // user name, then another host
        "ftp://127.0.0.1/x",
        "file:///etc/passwd",
        "https:///x",
        "niepoprawny adres",
    };
    for (const char* url : refused) {
        EXPECT_THROW(http::get(QString::fromUtf8(url)), http::TransportError) << url;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(http::get("http://localhost:" + port + "/q").status, 200);
    EXPECT_EQ(http::get("http://127.0.0.1:" + port + "/q").status, 200);
}

TEST(Http, TransportFailuresSayWhatHappenedInPolish) {
    int closed_port = 0;
    {
        // The server is destroyed at the end of this block, so a connection to its port is
        // expected to be refused.
        FakeHttpServer gone;
        closed_port = gone.port();
    }
    FakeHttpServer server;
    server.route("GET", "/slow", [](const auto&) {
        FakeResponse r = FakeResponse::text("late");
        r.delay_ms = 1500;
        return r;
    });
    auto message = [](const QString& url, int timeout_ms) {
        try {
            // The query carries a key value that must not appear in either message.
            http::get(url, {{"apikey", "TAJNY-KLUCZ-123"}}, {}, timeout_ms);
        } catch (const http::TransportError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    };
    const QString slow = message(server.base_url() + "/slow", 300);
    EXPECT_TRUE(slow.startsWith("Przekroczono czas oczekiwania")) << slow.toStdString();
    const QString refused = message(QStringLiteral("http://127.0.0.1:%1/x").arg(closed_port), 2000);
    EXPECT_TRUE(refused.startsWith("Nie można połączyć się z serwerem")) << refused.toStdString();
    for (const QString& m : {slow, refused}) EXPECT_FALSE(m.contains("TAJNY")) << m.toStdString();
}

TEST(Http, AnAnswerTooLargeIsRefused) {
    FakeHttpServer server;
    server.route("GET", "/big", FakeResponse::text(QByteArray(5000, 'x')));
    http::Request announced;  // refused on its Content-Length
    announced.url = server.base_url() + "/big";
    announced.max_response_bytes = 1000;
    EXPECT_THROW(http::perform(announced), http::TransportError);

    // A copy with a sink streams the body instead, and must be stopped after at most 1000 bytes
    // are handed over.
    http::Request streamed = announced;  // a streamed download is capped the same way
    qint64 written = 0;
    streamed.sink = [&](const char*, qsizetype n, const http::Response&) {
        written += n;
        return true;
    };
    try {
        http::perform(streamed);
        ADD_FAILURE();
    } catch (const http::TransportError& e) {
        EXPECT_TRUE(e.message().contains("za duża")) << e.what();
    }
    EXPECT_LE(written, 1000);
}

TEST(Http, ADownloadCanBeStopped) {
    FakeHttpServer server;
    server.route("GET", "/file", FakeResponse::text(QByteArray(300000, 'z'), 200, "application/zip"));
    http::Request by_sink;
    by_sink.url = server.base_url() + "/file";
    // Stopped by the sink refusing its first piece.
    by_sink.sink = [](const char*, qsizetype, const http::Response&) { return false; };
    http::Request by_progress;
    by_progress.url = by_sink.url;
    // Progress returns true only while nothing has arrived, so the first call after data arrives
    // stops the download.
    by_progress.progress = [](qint64 now, qint64) { return now == 0; };
    for (const http::Request& r : {by_sink, by_progress}) {
        try {
            http::perform(r);
            ADD_FAILURE();
        } catch (const http::TransportError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Pobieranie przerwane."));
        }
    }
}

TEST(Http, HeadersThatWouldAddLinesAreRefused) {
    FakeHttpServer server;
    server.route("GET", "/q", FakeResponse::text("ok"));
    // A CR LF in a value, or a colon in a name, would add a header line; both throw before
    // anything is sent.
    EXPECT_THROW(http::get(server.base_url() + "/q", {}, {{"X-Key", "a\r\nX-Admin: 1"}}),
                 http::TransportError);
    EXPECT_THROW(http::get(server.base_url() + "/q", {}, {{"X-Key: b", "a"}}), http::TransportError);
    EXPECT_TRUE(server.requests().empty());
}

TEST(Http, RedirectsOnlyWhenAsked) {
    FakeHttpServer server;
    FakeHttpServer other;  // another origin (port) on this computer
    // Builds a response with the given status and a Location header; the routes with method *
    // answer any method.
    auto redirect = [](const QString& to, int status = 302) {
        FakeResponse r = FakeResponse::text("moved", status);
        r.headers.append({"Location", to.toUtf8()});
        return r;
    };
    server.route("*", "/old", redirect("/new"));
    server.route("*", "/keep", redirect("/new", 307));
    server.route("*", "/away", redirect(other.base_url() + "/new"));
    server.route("*", "/loop", redirect("/loop"));
    server.route("*", "/insecure", redirect("http://example.org/new"));
    server.route("*", "/new", FakeResponse::text("here"));
    other.route("GET", "/new", FakeResponse::text("there"));

    // Service calls see the redirect itself.
    const auto plain = http::get(server.base_url() + "/old");
    // follow_redirects is off by default, so the 302 and its Location come back untouched.
    EXPECT_EQ(plain.status, 302);
    EXPECT_EQ(plain.header("Location"), "/new");

    http::Request follow;
    follow.follow_redirects = true;
    follow.headers = {{"X-Api-Key", "TAJNY"}};
    follow.url = server.base_url() + "/old";
    auto r = http::perform(follow);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "here");  // the body of the redirect itself is dropped

    follow.url = server.base_url() + "/away";  // the key stays with its origin
    r = http::perform(follow);
    EXPECT_EQ(r.body, "there");
    // The redirect to another port reaches other without the X-Api-Key header, while the hop to
    // server still carried it.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_TRUE(other.requests()[0].header("X-Api-Key").isEmpty());
    EXPECT_EQ(server.requests().back().header("X-Api-Key"), "TAJNY");

    // A 307 sends the same method and body again; a 302 after a POST fetches the target.
    server.clear_requests();
    http::Request post = follow;
    post.method = "POST";
    post.body = "{}";
    post.content_type = "application/json";
    post.url = server.base_url() + "/keep";
    http::perform(post);
    post.url = server.base_url() + "/old";
    http::perform(post);
    const auto reqs = server.requests();
    // Four requests: POST /keep, POST /new after the 307, POST /old, then GET /new after the 302.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[1].method, "POST");
    EXPECT_EQ(reqs[1].body, "{}");
    EXPECT_EQ(reqs[3].method, "GET");
    EXPECT_TRUE(reqs[3].body.isEmpty());

    follow.url = server.base_url() + "/loop";
    // /loop points at itself, so following it never ends on its own and must stop with a
    // TransportError.
    EXPECT_THROW(http::perform(follow), http::TransportError);
    follow.url = server.base_url() + "/insecure";  // plain http off this computer, even by redirect
    EXPECT_THROW(http::perform(follow), http::TransportError);
}

TEST(Http, BlockingCallsFromSeveralThreads) {
    FakeHttpServer server;
    // Eight threads each ask with a different n, and the server echoes it back. Every thread must
    // get its own number, so answers never cross between concurrent calls.
    server.route("GET", "/q", [](const fakes::RecordedRequest& req) {
        return FakeResponse::text(req.query_value("n").toUtf8());
    });
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            if (http::get(server.base_url() + "/q", {{"n", QString::number(i)}}).body ==
                QByteArray::number(i))
                ++right;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(right.load(), 8);
}

// The end of the application: cancel_all() stops a request waiting for its answer, a download in
// the middle of its body and a wait, each at once, and refuses whatever comes after it. The cancel
// cannot be undone, so it runs in a child process of its own.
namespace {

// The time-out of the child's requests; its wait and the late answer last longer still.
constexpr int JOB_TIMEOUT_MS = 60000;
// A job that ended before half its time-out was stopped by the cancel, not by the time-out: the
// bound tells the two apart however busy the machine is, and says nothing of speed.
constexpr qint64 CANCELLED_BEFORE_MS = JOB_TIMEOUT_MS / 2;

// Runs in the child: three jobs under way, then cancel_all(); exits 0 when all went as it should.
[[noreturn]] void cancel_everything_and_report() {
    std::mutex mutex;
    // Never notified, so the /late handler waits on it for the full job time-out.
    std::condition_variable never;
    FakeHttpServer server;
    fakes::FakeReleaseService packages;
    // 1 MiB sent as 1000 bytes every 100 ms would take about 105 s, longer than the 60 s time-out,
    // so only the cancel can end it early.
    fakes::PackageAnswer trickle{QByteArray(1 << 20, 'x')};
    trickle.trickle_ms = 100;
    trickle.trickle_bytes = 1000;
    packages.add_package("/download/trickle.zip", trickle);
    // Counts the requests that reached the server, both to know the waiting job has started and to
    // see later that nothing more arrived.
    std::atomic<int> asked{0};
    server.route("GET", "/late", [&](const fakes::RecordedRequest&) {
        ++asked;
        std::unique_lock lock(mutex);
        never.wait_for(lock, std::chrono::milliseconds(JOB_TIMEOUT_MS));
        return FakeResponse::text("late");
    });
    // message and ended_ms are written by the job's thread and read only after join.
    struct Outcome {
        std::atomic<bool> done{false};
        QString message;
        qint64 ended_ms = -1;
    };
    Outcome waiting, receiving, sleeping;
    std::atomic<qint64> received{0};
    QElapsedTimer clock;
    // Only a TransportError is caught. Its message is kept, and the end time is read from the
    // clock started just before cancel_all.
    auto run = [&clock](Outcome& out, const std::function<void()>& job) {
        return std::thread([&out, &clock, job] {
            try {
                job();
            } catch (const http::TransportError& e) {
                out.message = e.message();
            }
            out.ended_ms = clock.elapsed();
            out.done = true;
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(run(waiting, [&] { http::get(server.base_url() + "/late", {}, {}, JOB_TIMEOUT_MS); }));
    threads.push_back(run(receiving, [&] {
        // A body that keeps coming, slowly: the transfer is stopped between its pieces.
        http::Request r;
        r.url = packages.url("/download/trickle.zip");
        r.timeout_ms = JOB_TIMEOUT_MS;
        r.sink = [&](const char*, qsizetype n, const http::Response&) {
            received += n;
            return true;
        };
        http::perform(r);
    }));
    threads.push_back(run(sleeping, [&] {
        // wait_for returns false when cancelled, and the job turns that into TransferCancelled so
        // its outcome is checked like the transfers'.
        if (!http::wait_for(std::chrono::minutes(10))) throw http::TransferCancelled();
    }));
    // Every job under way: the late answer asked for, the trickle begun.
    while (asked.load() == 0 || received.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Started right before the cancel, so ended_ms measures how long each job took to stop.
    clock.start();
    http::cancel_all();
    for (std::thread& t : threads) t.join();
    int verdict = 0;
    // Each ends by the cancel, well before any of its time-outs could have ended it.
    for (Outcome* out : {&waiting, &receiving, &sleeping}) {
        // A wrong message, an empty one from a job that ended without error, or an end at or after
        // 30000 ms sets the verdict to 1.
        if (out->message != http::TransferCancelled().message() || out->ended_ms >= CANCELLED_BEFORE_MS) {
            std::fprintf(stderr, "ended after %lld ms with \"%s\"\n", static_cast<long long>(out->ended_ms),
                         out->message.toUtf8().constData());
            verdict = 1;
        }
    }
    // After cancel_all, a new request must throw TransferCancelled without reaching the server,
    // and a new wait must return false instead of waiting 5 s.
    const int asked_before = asked.load();
    try {
        http::get(server.base_url() + "/late");
        verdict = 1;
    } catch (const http::TransferCancelled&) {
    }
    if (asked.load() != asked_before || http::wait_for(std::chrono::seconds(5))) verdict = 1;
    // std::_Exit neither flushes stdio nor runs destructors. stderr is therefore flushed first,
    // and the server, whose /late handler may still be waiting, is never torn down.
    std::fflush(nullptr);
    std::_Exit(verdict);
}

}  // namespace

TEST(HttpCancel, StopsEveryTransferAndWaitAtOnceAndRefusesLaterOnes) {
    // The threadsafe style starts the child by running the test binary afresh, instead of forking
    // a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child exits with code 0; its stderr is not matched.
    EXPECT_EXIT(cancel_everything_and_report(), ::testing::ExitedWithCode(0), "");
}
