// The National Library client's MARC fetches against the fake service over loopback.
#include <gtest/gtest.h>

#include "fakes/fake_bn_service.h"
#include "platform/errors.h"
#include "services/api/bn_client.h"
#include "services/http.h"

using namespace orb;
using orb::fakes::FakeBnService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;

namespace {

constexpr int SHORT_TIMEOUT_MS = 1500;  // generous: a loaded test machine still answers in time
// The fake's answer is delayed well beyond SHORT_TIMEOUT_MS, so a call given the short limit ends
// in a time-out.
constexpr int PAST_TIMEOUT_MS = 5000;

// MARC requests, by ISBN or by identifier, go to MARC_PATH and the JSON search goes to JSON_PATH;
// the tests compare the recorded request paths against these.
const QString MARC_PATH = QStringLiteral("/api/networks/bibs.marc");
const QString JSON_PATH = QStringLiteral("/api/networks/bibs.json");

using Query = QList<QPair<QString, QString>>;

class BnClientMarc : public ::testing::Test {
  protected:
    // Three records are served by ISBN and by identifier; records[9], under 839213222X and
    // b0000001234563, is the one the fallback tests find.
    void SetUp() override {
        records = FakeBnService::polish_records();
        ASSERT_GE(records.size(), 3);
        svc.add_record("8324700889", "b0000001234561", records[0]);
        svc.add_record("8372557799", "b0000001234562", records[1]);
        svc.add_record("839213222X", "b0000001234563", records[9]);
    }

    // (path, query) of every request the fake received.
    std::vector<std::pair<QString, Query>> sent() const {
        std::vector<std::pair<QString, Query>> out;
        for (const RecordedRequest& r : svc.requests()) out.emplace_back(r.path, r.query);
        return out;
    }

    // Returns the message of the UserError the call throws, or a fixed marker when it throws
    // nothing, so both the failure and its text are checked in one comparison; other exceptions
    // pass straight through.
    static QString message_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const UserError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    FakeBnService svc;
    QList<QByteArray> records;
};

TEST_F(BnClientMarc, ByIdSendsTheCleanedIdentifierListAsOneValue) {
    // The blanks around the list and after each comma are removed, and the whole list goes out as
    // a single id value in one request.
    const auto bytes = fetch_marc_by_id(" b0000001234561, b0000001234563 ", svc.base_url());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, records[0] + records[9]);  // every record of the answer, unchanged
    const auto reqs = svc.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].path, MARC_PATH);
    EXPECT_EQ(reqs[0].query, (Query{{"id", "b0000001234561,b0000001234563"}}));
}

TEST_F(BnClientMarc, ByIdGivesNothingForAnEmptyOrBlankBody) {
    // An unknown identifier gets an empty answer, which the client turns into no value instead of
    // an error.
    EXPECT_FALSE(fetch_marc_by_id("b999", svc.base_url()).has_value());  // the service knows no such record
    svc.fail(FakeBnService::MarcById, FakeBnService::whitespace_body());
    EXPECT_FALSE(fetch_marc_by_id("b0000001234561", svc.base_url()).has_value());
}

TEST_F(BnClientMarc, StatusFailureQuotesTheFirst200CharactersOfTheBody) {
    svc.fail_marc_with(500, FakeBnService::long_polish_text());
    const QString text = QString::fromUtf8(FakeBnService::long_polish_text());
    const QString expected_body = text.left(200);
    // The message cuts the body at 200 characters, not bytes; this assertion shows the first 200
    // characters include multi-byte letters, so the two cuts would differ.
    ASSERT_GT(expected_body.toUtf8().size(), 200);  // Polish letters: a cut at 200 bytes would differ
    EXPECT_EQ(message_of([&] { fetch_marc_by_id("b0000001234561", svc.base_url()); }),
              QStringLiteral("BN HTTP 500: ") + expected_body);

    svc.fail_marc_with(404, "Not Found");
    EXPECT_EQ(message_of([&] { fetch_marc_by_id("b1", svc.base_url()); }),
              QStringLiteral("BN HTTP 404: Not Found"));
}

TEST_F(BnClientMarc, CleanerFailuresSendNothing) {
    // Each invalid input is refused before any request is sent: a semicolon in the identifier
    // list, an ISBN of only 5 characters once the dashes are gone, and an empty ISBN.
    EXPECT_EQ(
        message_of([&] { fetch_marc_by_id("b1;b2", svc.base_url()); }),
        QStringLiteral("Nieprawidłowe ID. Dozwolone: litery/cyfry oraz przecinek jako separator listy."));
    EXPECT_EQ(message_of([&] { fetch_marc(" 978-83 ", svc.base_url()); }),
              QStringLiteral("ISBN musi mieć 10 lub 13 znaków (po usunięciu myślników)."));
    EXPECT_THROW(fetch_marc("", svc.base_url()), InputError);
    EXPECT_TRUE(svc.requests().empty());
}

TEST_F(BnClientMarc, ByIdPassesTransportFailuresOn) {
    svc.fail(FakeBnService::MarcById, FakeBnService::slow(PAST_TIMEOUT_MS));
    // A time-out is not turned into a UserError as a status failure is; the transport's own
    // exception reaches the caller.
    EXPECT_THROW(fetch_marc_by_id("b0000001234561", svc.base_url(), SHORT_TIMEOUT_MS), http::TransportError);
}

TEST_F(BnClientMarc, IsbnFoundDirectlyCostsOneRequest) {
    // The dashes and the surrounding blanks are removed before the ISBN is sent.
    const auto bytes = fetch_marc(" 83-7255-779-9 ", svc.base_url());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, records[1]);
    EXPECT_EQ(sent(), (std::vector<std::pair<QString, Query>>{{MARC_PATH, {{"isbnIssn", "8372557799"}}}}));
}

TEST_F(BnClientMarc, FailedDirectRequestFallsBackToTheJsonSearchThenTheIdentifier) {
    struct Case {
        const char* shows;
        FakeResponse direct;
    };
    const Case cases[] = {
        {"404", FakeBnService::status(404, "Not Found")},
        {"500 with a long body", FakeBnService::long_polish_error()},
        {"time-out", FakeBnService::slow(PAST_TIMEOUT_MS)},
        {"empty body", FakeBnService::empty_body()},
        {"blank body", FakeBnService::whitespace_body()},
    };
    // Whatever the direct request's failure, the client runs the JSON search with limit 1, takes
    // the first item's id and fetches the MARC record by that id; the lowercase x check digit is
    // sent in upper case.
    for (const Case& c : cases) {
        // Requests are cleared for each case so that sent() lists only that case's three requests.
        svc.clear_requests();
        svc.fail(FakeBnService::MarcByIsbn, c.direct);
        const auto bytes = fetch_marc("83-9213-222-x", svc.base_url(), SHORT_TIMEOUT_MS);
        ASSERT_TRUE(bytes.has_value()) << c.shows;
        EXPECT_EQ(*bytes, records[9]) << c.shows;
        EXPECT_EQ(sent(), (std::vector<std::pair<QString, Query>>{
                              {MARC_PATH, {{"isbnIssn", "839213222X"}}},
                              {JSON_PATH, {{"isbnIssn", "839213222X"}, {"limit", "1"}}},
                              {MARC_PATH, {{"id", "b0000001234563"}}},
                          }))
            << c.shows;
    }
}

TEST_F(BnClientMarc, JsonSearchThatFindsNoUsableItemGivesNothing) {
    struct Case {
        const char* shows;
        QByteArray answer;
    };
    const Case cases[] = {
        {"no item", R"({"bibs":[],"nextPage":""})"},
        {"no bibs key", R"({"nextPage":""})"},
        {"empty answer", ""},
        {"first item not an object", R"({"bibs":["b0000001234561"]})"},
        {"item without id", R"({"bibs":[{"title":"Duma i uprzedzenie"}]})"},
        {"blank id", R"({"bibs":[{"id":"   "}]})"},
    };
    svc.fail(FakeBnService::MarcByIsbn, FakeBnService::status(404, "Not Found"));
    for (const Case& c : cases) {
        svc.clear_requests();
        svc.fail(FakeBnService::Json, FakeResponse::json(c.answer));
        EXPECT_FALSE(fetch_marc("9788324012345", svc.base_url()).has_value()) << c.shows;
        // Each case costs two requests, the direct one and the JSON search; with no usable id the
        // request by identifier is never sent and the result is empty.
        EXPECT_EQ(svc.requests().size(), 2u) << c.shows;
    }
}

TEST_F(BnClientMarc, IdentifierFoundAsANumberIsSentAsDigitsAndTrimmed) {
    svc.fail(FakeBnService::MarcByIsbn, FakeBnService::status(404, "Not Found"));
    svc.fail(FakeBnService::Json, FakeResponse::json(R"({"bibs":[{"id":1234567}]})"));
    // A numeric id is sent as its digits, and 1234567 names no record of the fake, so this fetch
    // gives nothing; the quoted id below is trimmed before it is sent.
    EXPECT_FALSE(fetch_marc("9788324012345", svc.base_url()).has_value());
    svc.fail(FakeBnService::Json, FakeResponse::json(R"({"bibs":[{"id":" b0000001234561 "}]})"));
    EXPECT_EQ(fetch_marc("9788324012345", svc.base_url()), records[0]);
    const auto reqs = svc.requests();
    ASSERT_EQ(reqs.size(), 6u);
    // Requests 2 and 5 are the third requests of the two three-request lookups.
    EXPECT_EQ(reqs[2].query, (Query{{"id", "1234567"}}));
    EXPECT_EQ(reqs[5].query, (Query{{"id", "b0000001234561"}}));
}

TEST_F(BnClientMarc, FailuresAfterTheDirectRequestReachTheCaller) {
    const QString long_body = QString::fromUtf8(FakeBnService::long_polish_text()).left(200);
    svc.fail(FakeBnService::MarcByIsbn, FakeBnService::status(404, "Not Found"));

    // Once the JSON search is reached, its failures end the lookup: a status failure, an HTML page
    // that does not parse, a top-level array instead of an object, and a time-out.
    svc.fail(FakeBnService::Json, FakeBnService::long_polish_error(500));
    EXPECT_EQ(message_of([&] { fetch_marc("9788324012345", svc.base_url()); }),
              QStringLiteral("BN JSON HTTP 500: ") + long_body);

    svc.fail(FakeBnService::Json, FakeBnService::html_page());
    const QString html_failure = message_of([&] { fetch_marc("9788324012345", svc.base_url()); });
    EXPECT_TRUE(html_failure.contains(QStringLiteral("parse error"))) << html_failure.toStdString();

    svc.fail(FakeBnService::Json, FakeResponse::json(R"([{"id":"b0000001234561"}])"));
    EXPECT_THROW(fetch_marc("9788324012345", svc.base_url()), ServiceError);

    svc.fail(FakeBnService::Json, FakeBnService::slow(PAST_TIMEOUT_MS, FakeResponse::json("{}")));
    EXPECT_THROW(fetch_marc("9788324012345", svc.base_url(), SHORT_TIMEOUT_MS), http::TransportError);

    // The JSON search finds the record, the request by its identifier fails.
    svc.clear_failures();
    svc.fail(FakeBnService::MarcByIsbn, FakeBnService::status(404, "Not Found"));
    svc.fail(FakeBnService::MarcById, FakeBnService::status(503, "Przerwa techniczna"));
    // A failing request by identifier is reported with the plain BN HTTP prefix, not the BN JSON
    // one used for the search.
    EXPECT_EQ(message_of([&] { fetch_marc("8324700889", svc.base_url()); }),
              QStringLiteral("BN HTTP 503: Przerwa techniczna"));
}

TEST_F(BnClientMarc, RecordsComeBackAsTheRealBytes) {
    // The fake's JSON items describe the same records the MARC path serves.
    svc.fail(FakeBnService::MarcByIsbn, FakeBnService::status(404, "Not Found"));
    // Only the direct request fails here, so the bytes come through the JSON search and the
    // request by identifier; the length and the final ISO 2709 record terminator show that the
    // record arrives whole.
    const auto bytes = fetch_marc("8324700889", svc.base_url());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), records[0].size());
    EXPECT_TRUE(bytes->endsWith('\x1d'));
}

}  // namespace
