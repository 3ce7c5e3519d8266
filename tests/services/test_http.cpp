#include <gtest/gtest.h>

#include "fakes/fake_http_server.h"
#include "services/http.h"

using namespace orb;
using orb::fakes::FakeHttpServer;
using orb::fakes::FakeResponse;

TEST(Http, QueryIsPercentEncodedInFull) {
    FakeHttpServer server;
    server.route("GET", "/q", FakeResponse::text("ok"));
    const http::Query q = {{"isbn", "a&b=c+d#e"}, {"name", "Żółć ąę"}};
    const auto r = http::get(server.base_url() + "/q", q);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query_value("isbn"), "a&b=c+d#e");
    EXPECT_EQ(reqs[0].query_value("name"), "Żółć ąę");
}

TEST(Http, JsonBodiesAndHeadersArrive) {
    FakeHttpServer server;
    server.route("PATCH", "/p", FakeResponse::json(R"({"ok":true})"));
    server.route("POST", "/p", FakeResponse::json(R"({"ok":true})", 201));
    auto r = http::patch_json(server.base_url() + "/p", R"({"a":1})", {}, {{"User-Agent", "Orbisca-Test"}});
    EXPECT_EQ(r.status, 200);
    r = http::post_json(server.base_url() + "/p", R"({"b":2})");
    EXPECT_EQ(r.status, 201);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "PATCH");
    EXPECT_EQ(reqs[0].body, R"({"a":1})");
    EXPECT_EQ(reqs[0].header("User-Agent"), "Orbisca-Test");
    EXPECT_TRUE(reqs[0].header("Content-Type").startsWith("application/json"));
    EXPECT_EQ(reqs[1].body, R"({"b":2})");
}

TEST(Http, MultipartCarriesTheFile) {
    FakeHttpServer server;
    server.route("POST", "/up", FakeResponse::text("ok"));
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
    slow.timeout_ms = 300;
    expect_fail(slow);
    http::Request drop;
    drop.url = server.base_url() + "/drop";
    expect_fail(drop);
    http::Request big;
    big.url = server.base_url() + "/big";
    big.max_response_bytes = 1000;
    expect_fail(big);
    http::Request plain;
    plain.url = "http://example.org/x";  // plain http only to loopback
    expect_fail(plain);
}

TEST(Http, ErrorStatusIsAResponse) {
    FakeHttpServer server;
    server.route("GET", "/gone", FakeResponse::text("nie ma", 404));
    const auto r = http::get(server.base_url() + "/gone");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "nie ma");
    EXPECT_EQ(http::get(server.base_url() + "/unrouted").status, 404);
}

TEST(Http, StreamedDownloadReportsProgress) {
    FakeHttpServer server;
    server.route("GET", "/file", FakeResponse::text(QByteArray(200000, 'z'), 200, "application/zip"));
    http::Request req;
    req.url = server.base_url() + "/file";
    QByteArray got;
    qint64 last_seen = 0;
    req.sink = [&](const char* d, qsizetype n) {
        got.append(d, n);
        return true;
    };
    req.progress = [&](qint64 now, qint64) {
        last_seen = now;
        return true;
    };
    const auto r = http::perform(req);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(got.size(), 200000);
    EXPECT_EQ(last_seen, 200000);
}
