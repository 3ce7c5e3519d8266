// The fake catalogue's record creation and cover upload, which later client code and the main
// window's tests rely on; spoken to through the HTTP layer as the client will.
#include <gtest/gtest.h>

#include "fakes/fake_fostra_service.h"
#include "services/api/fostra_client.h"
#include "services/http.h"

using namespace orb;
using orb::fakes::FakeFostraService;

// records.create is keyed on the record's hash: the first post answers 201 with id 1, a repeat
// with the same hash is 409, a replace_id turns it into an in-place update (200, or 404 for an
// unknown id), and a multipart cover lands on the record.
TEST(FakeFostraService, CreatesReplacesAndTakesCovers) {
    // Cleared so that nothing in the run's environment can bear on the requests below, which all
    // name the fake's own URL.
    qunsetenv("ORB_FOSTRA_API_URL");
    FakeFostraService fostra;
    fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3});
    const http::Query create{{"action", "records.create"}};
    // A minimal leader and two control bytes; they travel base64-encoded in marc_blob and must
    // come back unchanged.
    const QByteArray marc = "00026nam a2200025 a 4500\x1e\x1d";
    const QByteArray body =
        R"({"record":{"hash":"abc","idek":"b1","title":"Lalka","status":"review","marc_blob":")" +
        marc.toBase64() +
        R"("},"contributors":[{"type_code":"main_person","role_code":"author","name":"Prus"}],)"
        R"("login":"jan","apikey":"k1"})";

    http::Response r = http::post_json(fostra.api_url(), body, create);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, R"({"id":1,"ok":true})");
    EXPECT_EQ(http::post_json(fostra.api_url(), body, create).status, 409);  // same hash

    // The client's review-list call reads the stored row back: the author comes from the
    // contributor entry, and the blob decodes to the exact bytes sent.
    const auto rows = fetch_raw_records_for_verification({"jan", "k1"}, fostra.api_url()).items;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].author, "Prus");
    EXPECT_EQ(QByteArray::fromBase64(rows[0].marc_b64.toLatin1()), marc);

    QByteArray replaced = body;
    replaced.replace(R"("title":"Lalka")", R"x("title":"Lalka (wyd. 2)")x");
    // The replace_id goes in just before the closing brace, beside the credentials.
    replaced.replace(R"("apikey":"k1"})", R"("apikey":"k1","replace_id":1})");
    r = http::post_json(fostra.api_url(), replaced, create);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(fostra.record(1)->title, "Lalka (wyd. 2)");
    replaced.replace(R"("replace_id":1)", R"("replace_id":9)");
    EXPECT_EQ(http::post_json(fostra.api_url(), replaced, create).status, 404);

    const http::Query cover{
        {"login", "jan"}, {"apikey", "k1"}, {"action", "records.cover"}, {"record_id", "1"}};
    // The credentials and record id ride in the query; the fake keeps the bytes and the type as
    // sent, and it reports /covers/<id>.jpg even for a PNG.
    r = http::post_multipart(fostra.api_url(), {{"cover", "\x89PNG", "okladka.png", "image/png"}}, cover);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(fostra.record(1)->cover, "\x89PNG");
    EXPECT_EQ(fostra.record(1)->cover_type, "image/png");
    EXPECT_EQ(fostra.record(1)->cover_url, "/covers/1.jpg");
    // records.create refuses GET with 405, while an action the fake does not know gives 400.
    EXPECT_EQ(http::get(fostra.api_url(), create).status, 405);
    EXPECT_EQ(http::get(fostra.api_url(), {{"action", "records.delete"}}).status, 400);
}
