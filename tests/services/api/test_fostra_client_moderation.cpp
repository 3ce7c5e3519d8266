// The catalogue client's review list, status changes and MARC candidates, against the fake catalogue.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <optional>

#include "fakes/fake_fostra_service.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"
#include "support/testdata.h"

using namespace orb;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;
using Pairs = QList<QPair<QString, QString>>;

namespace {

// Exact text of the InputError raised when login or apikey is blank after trimming; in that case
// no request reaches the fake.
const QString MISSING = QStringLiteral("Brak login/apikey Fostra w konfiguracji aplikacji.");

// Read from the test data; tests assert that it is non-empty before they rely on it.
QByteArray sample_marc() { return orb::testing::read_testdata_marc(QStringLiteral("pymarc/diacritic.dat")); }

// Each test gets a fresh fake with two accounts: mod (level 2), whose calls succeed, and bib
// (level 3), whom the service refuses status changes with 403.
class FostraModerationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both variables are cleared so that the client's defaults are in effect;
        // StatusChangesSendTheirStatus checks the default User-Agent string.
        qunsetenv("ORB_FOSTRA_API_URL");
        qunsetenv("ORB_FOSTRA_USER_AGENT");
        fostra.add_account({.login = "mod", .apikey = "k-MOD", .user_lvl = 2});
        fostra.add_account({.login = "bib", .apikey = "k-BIB", .user_lvl = 3});
    }
    // Credentials that most tests pass; they match the account added in SetUp.
    FostraAuth mod{"mod", "k-MOD"};
    FakeFostraService fostra;
};

// Keeps the items' order, so every comparison against a QStringList checks the order as well as
// the contents.
QStringList titles(const QList<FostraRawRecordItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.title;
    return out;
}

// A candidate row is a string map; a row without a title yields an empty string rather than
// failing.
QStringList titles(const QList<FostraMarcCandidate>& candidates) {
    QStringList out;
    for (const auto& c : candidates) out << QString::fromStdString(c.row.value("title", std::string()));
    return out;
}

}  // namespace

// ---- Review list -------------------------------------------------------------------------------

TEST_F(FostraModerationTest, ReviewListMakesTwoSearchesReviewFirst) {
    // Added in mixed order, so the order of the merged list shows which search the client makes
    // first.
    fostra.add_record({.title = "Szkic 1", .status = "draft"});
    fostra.add_record({.title = "Do przeglądu 1", .status = "review"});
    fostra.add_record({.title = "Opublikowany", .status = "published"});
    fostra.add_record({.title = "Do przeglądu 2", .status = "review"});

    // Title " Lal " is trimmed to "Lal" and the blank author is sent as "", the empty ISBN never
    // reaches the query, and a limit of 800 is capped at 500.
    const FostraReviewList none =
        fetch_raw_records_for_verification(mod, fostra.api_url(), " Lal ", "  ", "", 800);
    EXPECT_TRUE(none.items.isEmpty());  // no title matches "Lal"
    EXPECT_TRUE(none.errors.isEmpty());

    // Exactly two searches go out, review first and then draft, and they differ only in the status
    // appended last; published records are never asked for.
    const auto requests = fostra.requests();
    ASSERT_EQ(requests.size(), 2u);
    const Pairs base{{"login", "mod"}, {"apikey", "k-MOD"}, {"action", "records.search"},
                     {"author", ""},   {"title", "Lal"},    {"include_marc", "1"},
                     {"limit", "500"}, {"offset", "0"}};
    EXPECT_EQ(requests[0].query, (base + Pairs{{"status", "review"}}));
    EXPECT_EQ(requests[1].query, (base + Pairs{{"status", "draft"}}));

    // With no arguments the limit is 200. The review hits come first in the fake's order, then the
    // drafts, and a status of review is shown as raw while draft stays draft.
    const auto all = fetch_raw_records_for_verification(mod, fostra.api_url()).items;
    EXPECT_EQ(titles(all), (QStringList{"Do przeglądu 1", "Do przeglądu 2", "Szkic 1"}));
    EXPECT_EQ(fostra.requests().back().query_value("limit"), "200");
    EXPECT_EQ(all[0].status, "raw");
    EXPECT_EQ(all[2].status, "draft");
}

TEST_F(FostraModerationTest, ReviewItemCarriesTheRowAsShown) {
    const QByteArray marc = sample_marc();
    ASSERT_FALSE(marc.isEmpty());
    // Every field is padded with blanks; the assertions below show that the client trims each one.
    const qint64 id = fostra.add_record({.idek = " b0001 ",
                                         .isbn = " 978-83-246-3176-6 ",
                                         .title = " Lalka ",
                                         .authors = " Prus, Bolesław ",
                                         .status = "review",
                                         .created_at = " 2026-02-03 04:05:06 ",
                                         .cover_url = " /covers/1.jpg ",
                                         .language = " pol ",
                                         .marc = marc});
    // The review list passes marc_b64 through untouched, blanks and newline included, unlike the
    // candidate search, which decodes it.
    fostra.add_record({.title = "Odstępy w MARC", .status = "draft", .extra = {{"marc_b64", "  QUJD\n"}}});
    const auto items = fetch_raw_records_for_verification(mod, fostra.api_url()).items;
    ASSERT_EQ(items.size(), 2);
    const FostraRawRecordItem& it = items[0];
    EXPECT_EQ(it.record_id, id);
    EXPECT_EQ(it.idek, "b0001");
    EXPECT_EQ(it.isbn, "978-83-246-3176-6");
    EXPECT_EQ(it.title, "Lalka");
    EXPECT_EQ(it.author, "Prus, Bolesław");
    EXPECT_EQ(it.status, "raw");
    EXPECT_EQ(it.created_at, "2026-02-03 04:05:06");
    EXPECT_EQ(it.cover_url, "/covers/1.jpg");
    EXPECT_EQ(it.language, "pol");
    EXPECT_EQ(QByteArray::fromBase64(it.marc_b64.toLatin1()), marc);
    EXPECT_EQ(items[1].marc_b64, "  QUJD\n");  // as sent
}

TEST_F(FostraModerationTest, ReviewListKeepsTheFirstOccurrenceOfARecord) {
    const qint64 shared = fostra.add_record({.title = "W przeglądzie", .status = "review"});
    fostra.add_record({.title = "Szkic", .status = "draft"});
    // The draft answer also carries the record in review (under another title) and two rows without an
    // identifier: the first occurrence wins, also for rows without `id`.
    fostra.set_handler("records.search", [this, shared](const RecordedRequest& r) {
        FakeResponse a = fostra.answer(r);
        // The review request gets the fake's ordinary answer.
        if (r.query_value("status") != "draft") return a;
        QJsonObject doc = QJsonDocument::fromJson(a.body).object();
        QJsonArray results = doc["results"].toArray();
        results.prepend(QJsonObject{{"id", shared}, {"title", "Kopia ze szkiców"}, {"status", "draft"}});
        results.append(QJsonObject{{"title", "Bez id 1"}, {"status", "draft"}});
        results.append(QJsonObject{{"title", "Bez id 2"}, {"status", "draft"}});
        results.append(QJsonValue("nie obiekt"));
        doc["results"] = results;
        return FakeResponse::json(QJsonDocument(doc).toJson());
    });
    const auto items = fetch_raw_records_for_verification(mod, fostra.api_url()).items;
    // The copy is dropped because its id was already seen; "Bez id 2" is dropped because rows
    // without an id share one key; the non-object value is skipped.
    EXPECT_EQ(titles(items), (QStringList{"W przeglądzie", "Szkic", "Bez id 1"}));
    EXPECT_EQ(items[0].status, "raw");
    // A row without an id is kept with record_id 0.
    EXPECT_EQ(items[2].record_id, 0);
}

TEST_F(FostraModerationTest, ReviewListIsbnFilter) {
    fostra.add_record({.isbn = "978-83-246-3176-6", .title = "Z myślnikami", .status = "review"});
    fostra.add_record({.isbn = "9788324631766", .title = "Bez myślników", .status = "review"});
    fostra.add_record({.isbn = "", .title = "Bez ISBN", .status = "draft"});
    struct Case {
        const char* shows;
        QString isbn;
        QStringList titles;
    };
    // The cleaned "9788324631766" matches only the record stored without hyphens, so stored ISBNs
    // are compared as stored. The refused "83-246" is found inside "978-83-246-3176-6", so the
    // fallback is a containment test. A blank filter keeps all three records.
    const std::vector<Case> cases = {
        {"a typed ISBN with hyphens filters by the cleaned one", " 978-83-246-3176-6 ", {"Bez myślników"}},
        {"an ISBN the cleaner refuses filters by the text as typed", " 83-246 ", {"Z myślnikami"}},
        {"no filter", "  ", {"Z myślnikami", "Bez myślników", "Bez ISBN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // Cleared on each pass so that the check below sees only this case's requests.
        fostra.clear_requests();
        EXPECT_EQ(titles(fetch_raw_records_for_verification(mod, fostra.api_url(), "", "", c.isbn).items),
                  c.titles);
        for (const RecordedRequest& r : fostra.requests()) {
            EXPECT_FALSE(r.has_query("isbn"));  // the ISBN never goes to the service
        }
    }
}

TEST_F(FostraModerationTest, ReviewListReportsEachFailedRequestBesideTheRecordsThatCame) {
    fostra.add_record({.title = "Przegląd", .status = "review"});
    fostra.add_record({.title = "Szkic", .status = "draft"});
    const QString HTML = QStringLiteral("API Fostra zwróciło niepoprawny JSON (HTTP 200).");
    const QString UNREADABLE = QStringLiteral("API Fostra zwróciło nieczytelną listę rekordów.");
    const QString LOST = QStringLiteral("Brak połączenia z API Fostra: *");
    struct Case {
        const char* shows;
        // An empty optional lets the fake answer that request itself.
        std::optional<FakeResponse> review, draft;  // nothing: the service's own answer
        QStringList titles;
        QStringList errors;  // a line ending in "*" is a prefix: the transport's words follow
    };
    // Errors are listed review first, then draft, which is why "both answers lost" expects two
    // entries. A missing, null or empty results field counts as no records rather than as a
    // failure.
    const std::vector<Case> cases = {
        {"the review request refused with 500",
         FakeFostraService::refusal(500, "Awaria"),
         std::nullopt,
         {"Szkic"},
         {"Awaria"}},
        {"the draft request refused without a word",
         std::nullopt,
         FakeResponse::json(R"({"ok":false})", 503),
         {"Przegląd"},
         {"API Fostra HTTP 503"}},
        {"the review request answered by a page",
         FakeFostraService::html_page(),
         std::nullopt,
         {"Szkic"},
         {HTML}},
        {"the draft request answered by a page",
         std::nullopt,
         FakeFostraService::html_page(),
         {"Przegląd"},
         {HTML}},
        {"the review answer lost", FakeFostraService::dropped(), std::nullopt, {"Szkic"}, {LOST}},
        {"the draft answer lost", std::nullopt, FakeFostraService::dropped(), {"Przegląd"}, {LOST}},
        {"both answers lost", FakeFostraService::dropped(), FakeFostraService::dropped(), {}, {LOST, LOST}},
        {"ok that is not true",
         FakeResponse::json(R"({"ok":0})"),
         std::nullopt,
         {"Szkic"},
         {"API Fostra HTTP 200"}},
        {"results that are no list",
         FakeResponse::json(R"({"ok":true,"results":{"1":{}}})"),
         std::nullopt,
         {"Szkic"},
         {UNREADABLE}},
        // An answer with no records is no failure, whatever form its nothing takes.
        {"results missing", FakeResponse::json(R"({"ok":true})"), std::nullopt, {"Szkic"}, {}},
        {"results null", std::nullopt, FakeResponse::json(R"({"ok":true,"results":null})"), {"Przegląd"}, {}},
        {"results an empty list",
         FakeResponse::json(R"({"ok":true,"results":[]})"),
         FakeResponse::json(R"({"ok":true,"results":[],"total":0})"),
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // The handler picks the scripted answer by the status query value. It captures the case by
        // value, so it stays valid after the loop moves on.
        fostra.set_handler("records.search", [this, c](const RecordedRequest& r) {
            const std::optional<FakeResponse>& scripted =
                r.query_value("status") == "draft" ? c.draft : c.review;
            return scripted ? *scripted : fostra.answer(r);
        });
        fostra.clear_requests();
        const FostraReviewList list = fetch_raw_records_for_verification(mod, fostra.api_url());
        EXPECT_EQ(titles(list.items), c.titles);
        ASSERT_EQ(list.errors.size(), c.errors.size());
        for (qsizetype i = 0; i < c.errors.size(); ++i) {
            if (c.errors[i].endsWith(QLatin1Char('*'))) {
                EXPECT_TRUE(list.errors[i].startsWith(c.errors[i].chopped(1)))
                    << list.errors[i].toStdString();
                // The error must be longer than the prefix, so some transport text really follows
                // the colon.
                EXPECT_GT(list.errors[i].size(), c.errors[i].size() - 1);
            } else {
                EXPECT_EQ(list.errors[i], c.errors[i]);
            }
            EXPECT_FALSE(list.errors[i].contains(QStringLiteral("k-MOD")));  // the key never shows
        }
        // Both searches are always made: the first one failing does not stop the second.
        EXPECT_EQ(fostra.requests().size(), 2u);  // a failed request does not stop the other
    }
}

TEST_F(FostraModerationTest, ReviewListWithEmptyCredentialsFails) {
    try {
        // An apikey of a single blank counts as missing; the InputError is thrown before any
        // request.
        fetch_raw_records_for_verification({"mod", " "}, fostra.api_url());
        FAIL() << "no failure";
    } catch (const InputError& e) {
        EXPECT_EQ(e.message(), MISSING);
    }
    EXPECT_TRUE(fostra.requests().empty());
    // A wrong key is a refusal of both requests, told as the service words it.
    const FostraReviewList refused = fetch_raw_records_for_verification({"mod", "zly"}, fostra.api_url());
    EXPECT_TRUE(refused.items.isEmpty());
    EXPECT_EQ(refused.errors, (QStringList{"Nieprawidłowy login/apikey.", "Nieprawidłowy login/apikey."}));
}

// ---- Status changes ----------------------------------------------------------------------------

TEST_F(FostraModerationTest, StatusChangesSendTheirStatus) {
    struct Case {
        const char* shows;
        // All three changes share this signature: credentials, URL, record id and timeout in
        // milliseconds.
        FostraStatusResult (*change)(const FostraAuth&, const QString&, qint64, int);
        QString initial;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"approve publishes", &approve_fostra_record, "review", "published"},
        {"promote hands a draft on to review", &promote_fostra_record, "draft", "review"},
        {"reject archives", &reject_fostra_record, "review", "archived"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        const qint64 id = fostra.add_record({.title = "Rekord", .status = c.initial});
        // The padded credentials show up trimmed in the body below.
        const FostraStatusResult r =
            c.change({" mod ", " k-MOD "}, fostra.api_url(), id, FOSTRA_STATUS_TIMEOUT_MS);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status_code, 200);
        EXPECT_EQ(r.message, QStringLiteral("Status rekordu zmieniony na %1.").arg(c.status));
        EXPECT_EQ(fostra.record(id)->status, QString::fromLatin1(c.status));
        const auto requests = fostra.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "PATCH");
        // A single PATCH with only the action in the query; the credentials travel in the JSON
        // body, not in the URL.
        EXPECT_EQ(requests[0].query, (Pairs{{"action", "records.status"}}));
        // The body is compared byte for byte, so the key order record_id, status, login, apikey is
        // fixed.
        EXPECT_EQ(requests[0].body, R"({"record_id":)" + QByteArray::number(id) + R"(,"status":")" +
                                        c.status + R"(","login":"mod","apikey":"k-MOD"})");
        EXPECT_TRUE(requests[0].header("Content-Type").startsWith("application/json"));
        EXPECT_EQ(requests[0].header("User-Agent"), "Orbisca Fostra Desktop/0.9");
    }
}

TEST_F(FostraModerationTest, StatusChangeAnswers) {
    const qint64 id = fostra.add_record({.title = "Rekord", .status = "review"});
    struct Case {
        const char* shows;
        std::optional<FakeResponse> answer;
        FostraAuth auth;
        bool ok;
        int status;
        QString message;
        // True only for the HTML-page cases; every other answer leaves it false.
        bool unconfirmed = false;
    };
    const FostraAuth bib{"bib", "k-BIB"};
    // The fixed message the client gives in place of a web server's page.
    const QString page = QString::fromUtf8(FOSTRA_HTML_ANSWER);
    // Rules traced here: a 2xx without a message gives "OK"; 3xx is failure; a non-2xx with an
    // empty body gives an empty message; plain text is used as the refusal text even under an HTML
    // type; a page is detected after a BOM, blanks and lower case even when typed as JSON; text
    // that merely contains <html> is not a page.
    const std::vector<Case> cases = {
        {"200 with a message", FakeResponse::json(R"({"ok":true,"message":"Zatwierdzono."})"), mod, true, 200,
         "Zatwierdzono."},
        {"200 with an empty body", FakeResponse::json(""), mod, true, 200, "OK"},
        {"200 with plain text", FakeResponse::text("Gotowe"), mod, true, 200, "OK"},
        {"200 with text that only mentions a page", FakeResponse::text("zob. <html>", 200, "text/html"), mod,
         true, 200, "OK"},
        // A web server's page confirms nothing, whatever its status, and is never the message.
        {"200 with a page", FakeFostraService::html_page(), mod, false, 200, page, true},
        {"201 with a page in lower case after a byte-order mark and blanks, typed as JSON",
         FakeResponse::json("\xEF\xBB\xBF\n  <html><body>Proxy</body></html>", 201), mod, false, 201, page,
         true},
        {"502 with a page", FakeFostraService::html_page(502), mod, false, 502, page, true},
        {"204 without a message", FakeResponse::json(R"({"ok":true,"message":""})", 204), mod, true, 204,
         "OK"},
        {"302 is no success", FakeResponse::json(R"({"message":"Gdzie indziej"})", 302), mod, false, 302,
         "Gdzie indziej"},
        {"404 with an error", FakeFostraService::refusal(404, "Nie znaleziono rekordu."), mod, false, 404,
         "Nie znaleziono rekordu."},
        {"404 with an empty body", FakeResponse::json("", 404), mod, false, 404, ""},
        {"500 with plain text gives its text", FakeResponse::text("Internal error", 500), mod, false, 500,
         "Internal error"},
        {"409 plain-text refusal under an HTML type gives its text",
         FakeResponse::text("Rekord ma już status published.", 409, "text/html"), mod, false, 409,
         "Rekord ma już status published."},
        {"a librarian is refused by the service", {}, bib, false, 403, "Brak uprawnień do zmiany statusu."},
        {"a wrong key", {}, {"mod", "zly"}, false, 401, "Nieprawidłowy login/apikey."},
    };
    // The three changes read their answers alike.
    const struct {
        const char* name;
        FostraStatusResult (*change)(const FostraAuth&, const QString&, qint64, int);
    } CHANGES[] = {{"approve", &approve_fostra_record},
                   {"promote", &promote_fostra_record},
                   {"reject", &reject_fostra_record}};
    for (const auto& change : CHANGES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(change.name) + ": " + c.shows);
            // fail_next scripts only the next records.status answer; cases with no answer reach
            // the fake's real handler and are refused there.
            if (c.answer) fostra.fail_next("records.status", *c.answer);
            const FostraStatusResult r =
                change.change(c.auth, fostra.api_url(), id, FOSTRA_STATUS_TIMEOUT_MS);
            EXPECT_EQ(r.ok, c.ok);
            EXPECT_EQ(r.status_code, c.status);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(r.unconfirmed, c.unconfirmed);
        }
    }
    // Every scripted answer stood in for the real handler and the real requests were refused, so
    // after 45 calls the record is still in review.
    EXPECT_EQ(fostra.record(id)->status, QStringLiteral("review"));
    // The real change, then the same again: the service's conflict comes back as a result.
    EXPECT_TRUE(approve_fostra_record(mod, fostra.api_url(), id).ok);
    // The first approve published the record; the second gets the service's 409 back as a result,
    // not as an exception.
    const FostraApproveResult again = approve_fostra_record(mod, fostra.api_url(), id);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.status_code, 409);
    EXPECT_EQ(again.message, "Rekord ma już status published.");
}

TEST_F(FostraModerationTest, StatusChangeFailuresGoToTheCaller) {
    try {
        // An empty login fails before any request, just as a blank key does.
        reject_fostra_record({"", "k-MOD"}, fostra.api_url(), 1);
        FAIL() << "no failure";
    } catch (const InputError& e) {
        EXPECT_EQ(e.message(), MISSING);
    }
    EXPECT_TRUE(fostra.requests().empty());

    // Unlike the review list, a status change throws a lost connection to the caller instead of
    // turning it into a result.
    fostra.fail_next("records.status", FakeFostraService::dropped());
    try {
        reject_fostra_record(mod, fostra.api_url(), 1);
        FAIL() << "no failure";
    } catch (const http::TransportError& e) {
        // The HTTP client's own text, not wrapped.
        EXPECT_FALSE(e.message().startsWith("Brak połączenia")) << e.what();
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.message().contains("k-MOD"));
    }
    fostra.fail_next("records.status", FakeFostraService::slow(FakeResponse::json(R"({"ok":true})"), 1500));
    // The answer is delayed 1500 ms against a 200 ms timeout, so the client gives up and throws.
    EXPECT_THROW(promote_fostra_record(mod, fostra.api_url(), 1, 200), http::TransportError);
}

// ---- MARC candidates ---------------------------------------------------------------------------

TEST_F(FostraModerationTest, CandidateSearchQueries) {
    struct Case {
        const char* shows;
        bool by_isbn;
        QString typed;
        std::optional<int> limit;
        Pairs sent;
    };
    // Every candidate search asks only for published records, with MARC included and offset 0.
    const Pairs tail_20{{"status", "published"}, {"include_marc", "1"}, {"limit", "20"}, {"offset", "0"}};
    // Spaces and hyphens are removed from the ISBN, and inner blanks from the identifier; the
    // cleaned value is sent both under its own key and as q. A limit of 0 falls back to 20 and 800
    // is capped at 500.
    const std::vector<Case> cases = {
        {"ISBN cleaned into isbn and q", true, " 978-83-246-3176-6 ", std::nullopt,
         Pairs{{"isbn", "9788324631766"}, {"q", "9788324631766"}} + tail_20},
        {"identifier cleaned into idek and q", false, " b 0001 ", std::nullopt,
         Pairs{{"idek", "b0001"}, {"q", "b0001"}} + tail_20},
        {"limit 0 counts as 20", true, "8324631766", 0,
         Pairs{{"isbn", "8324631766"}, {"q", "8324631766"}} + tail_20},
        {"limit 800 is sent as 500", false, "b1", 800,
         Pairs{{"idek", "b1"},
               {"q", "b1"},
               {"status", "published"},
               {"include_marc", "1"},
               {"limit", "500"},
               {"offset", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        if (c.by_isbn) {
            fetch_marc_candidates_from_fostra_by_isbn(c.typed, mod, fostra.api_url(), c.limit);
        } else {
            fetch_marc_candidates_from_fostra_by_bn_id(c.typed, mod, fostra.api_url(), c.limit);
        }
        const auto requests = fostra.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].query,
                  Pairs({{"login", "mod"}, {"apikey", "k-MOD"}, {"action", "records.search"}}) + c.sent);
    }
}

TEST_F(FostraModerationTest, CandidatesKeepRowsWhoseMarcDecodes) {
    const QByteArray marc = sample_marc();
    ASSERT_FALSE(marc.isEmpty());
    const QString b64 = QString::fromLatin1(marc.toBase64());
    QString wrapped;
    // Wrapped at 76 characters with CRLF, as MIME wraps base64.
    for (qsizetype i = 0; i < b64.size(); i += 76) wrapped += b64.mid(i, 76) + "\r\n";
    // "ABCDE" is QUJDREU= ; "ABCD" is QUJDRA== .
    struct Case {
        const char* title;  // what the row shows
        std::optional<QJsonValue> marc_b64;
        bool kept;
        QByteArray bytes;
    };
    // Line breaks and surrounding blanks are accepted, and an inner space or a character outside
    // the alphabet is skipped; wrong or missing padding, the URL alphabet, and empty, blank, null
    // or absent values drop the row.
    const std::vector<Case> cases = {
        {"poprawny", QJsonValue(b64), true, marc},
        {"łamany wierszami", QJsonValue(wrapped), true, marc},
        {"z odstępami wokół", QJsonValue("  \n" + b64 + " \t"), true, marc},
        {"z odstępem w środku", QJsonValue("QUJD REU="), true, "ABCDE"},
        {"znaki spoza alfabetu w środku", QJsonValue("QUJD\u00e9REU="), true, "ABCDE"},
        {"bez dopełnienia", QJsonValue("QUJDREU"), false, {}},
        {"za krótkie dopełnienie", QJsonValue("QUJDRA="), false, {}},
        {"za długie dopełnienie", QJsonValue("QUJDR==="), false, {}},
        {"dopełnienie w środku", QJsonValue("QU==RA=="), false, {}},
        {"łamany, bez dopełnienia", QJsonValue("QUJD\nRA"), false, {}},
        {"alfabet URL", QJsonValue("QUJD-_=="), false, {}},
        {"same odstępy", QJsonValue("   "), false, {}},
        {"same znaki spoza alfabetu", QJsonValue("!!!!"), false, {}},
        {"pusty", QJsonValue(""), false, {}},
        {"null", QJsonValue(QJsonValue::Null), false, {}},
        {"brak pola", std::nullopt, false, {}},
    };
    // Every record shares one ISBN, so one search returns them all in this order.
    for (const Case& c : cases) {
        FakeFostraRecord r{.isbn = "9788324631766", .title = c.title, .status = "published"};
        if (c.marc_b64) r.extra = {{"marc_b64", *c.marc_b64}};
        fostra.add_record(r);
    }
    // It has valid MARC but is in review, so the published-only search leaves it out.
    fostra.add_record({.isbn = "9788324631766", .title = "w przeglądzie", .status = "review", .marc = marc});

    const auto candidates =
        fetch_marc_candidates_from_fostra_by_isbn("978-83-246-3176-6", mod, fostra.api_url());
    QStringList expected;
    for (const Case& c : cases) {
        if (c.kept) expected << QString::fromUtf8(c.title);
    }
    EXPECT_EQ(titles(candidates), expected);
    for (const FostraMarcCandidate& cand : candidates) {
        const QString title = QString::fromStdString(cand.row.value("title", std::string()));
        for (const Case& c : cases) {
            if (QString::fromUtf8(c.title) == title) {
                EXPECT_EQ(cand.marc_bytes, c.bytes) << c.title;
            }
        }
        // Published is shown as "zweryfikowany" in every kept row.
        EXPECT_EQ(cand.row.value("status", std::string()), "zweryfikowany");  // normalised
    }
}

// _decode_marc_b64 gives nullopt when it refuses. Line breaks are removed first, and the padding
// must be exactly right: "QUJDRA" and "QUJDR" are refused. Empty input, or only line breaks, gives
// nullopt rather than empty bytes.
TEST(FostraBase64, StrictThenLenient) {
    struct Case {
        const char* shows;
        QString text;
        std::optional<QByteArray> bytes;
    };
    const std::vector<Case> cases = {
        {"one padding character", "QUJDREU=", "ABCDE"},
        {"two padding characters", "QUJDRA==", "ABCD"},
        {"no padding needed", "QUJD", "ABC"},
        {"missing padding is refused", "QUJDRA", std::nullopt},
        {"one of two padding characters is refused", "QUJDRA=", std::nullopt},
        {"three padding characters", "QUJDR===", std::nullopt},
        {"length one more than a multiple of four", "QUJDR", std::nullopt},
        {"padding inside", "QUJ=QUJD", std::nullopt},
        {"line breaks dropped", "QU\nJD\r\nRA==", "ABCD"},
        {"only line breaks", "\n\r\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(_decode_marc_b64(c.text), c.bytes);
    }
}

TEST_F(FostraModerationTest, CandidateSearchFailures) {
    struct Case {
        const char* shows;
        bool by_isbn;
        QString typed;
        FostraAuth auth;
        std::optional<FakeResponse> answer;
        bool input_error;
        // A message ending in ": " is a prefix that the transport's text follows.
        QString message;  // exact, or a prefix ending in ": "
    };
    // Input errors are raised before any request. A wrong key, ok:false, a page, a timeout or a
    // results field that is no list become a ServiceError; a lost connection is wrapped with the
    // "Brak połączenia" prefix, unlike in status changes.
    const std::vector<Case> cases = {
        {"ISBN too short",
         true,
         "83-24",
         mod,
         {},
         true,
         "ISBN musi mieć 10 lub 13 znaków (po usunięciu myślników)."},
        {"no ISBN", true, "  ", mod, {}, true, "Podaj ISBN."},
        {"identifier with a slash",
         false,
         "b/1",
         mod,
         {},
         true,
         "Nieprawidłowe ID. Dozwolone: litery/cyfry oraz przecinek jako separator listy."},
        {"empty credentials", true, "8324631766", {"mod", ""}, {}, true, MISSING},
        {"wrong key", false, "b1", {"mod", "zly"}, {}, false, "Nieprawidłowy login/apikey."},
        {"ok false without error", true, "8324631766", mod, FakeResponse::json(R"({"ok":false})"), false,
         "API Fostra HTTP 200"},
        {"HTML page", true, "8324631766", mod, FakeFostraService::html_page(503), false,
         "API Fostra zwróciło niepoprawny JSON (HTTP 503)."},
        {"slow answer", false, "b1", mod, FakeFostraService::slow(FakeResponse::json(R"({"ok":true})"), 5000),
         false, "Brak połączenia z API Fostra: "},
        // Read as the review list reads it: a list that cannot be read is no "no copy".
        {"results a text, by ISBN", true, "8324631766", mod,
         FakeResponse::json(R"({"ok":true,"results":"brak"})"), false, FOSTRA_UNREADABLE_RESULTS},
        {"results an object, by identifier", false, "b1", mod,
         FakeResponse::json(R"({"ok":true,"results":{"1":{"marc_b64":"QUJD"}}})"), false,
         FOSTRA_UNREADABLE_RESULTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        if (c.answer) fostra.fail_next("records.search", *c.answer);
        // Only the slow answer is meant to run out of time; the others get the usual time-out.
        const int timeout_ms = c.answer && c.answer->delay_ms > 0 ? 1500 : FOSTRA_SEARCH_TIMEOUT_MS;
        try {
            if (c.by_isbn) {
                // {} leaves the limit at its default.
                fetch_marc_candidates_from_fostra_by_isbn(c.typed, c.auth, fostra.api_url(), {}, timeout_ms);
            } else {
                fetch_marc_candidates_from_fostra_by_bn_id(c.typed, c.auth, fostra.api_url(), {}, timeout_ms);
            }
            // ADD_FAILURE, not FAIL, so that one bad case does not stop the rest of the loop.
            ADD_FAILURE() << "no failure";
        } catch (const InputError& e) {
            EXPECT_TRUE(c.input_error) << e.what();
            EXPECT_EQ(e.message(), c.message);
            EXPECT_TRUE(fostra.requests().empty());
        } catch (const ServiceError& e) {
            EXPECT_FALSE(c.input_error) << e.what();
            if (c.message.endsWith(": ")) {
                EXPECT_TRUE(e.message().startsWith(c.message)) << e.what();
            } else {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
    // Beside them, an answer with no records (results missing, null or an empty list) is no failure.
    for (const char* body :
         {R"({"ok":true})", R"({"ok":true,"results":null})", R"({"ok":true,"results":[],"total":0})"}) {
        SCOPED_TRACE(body);
        fostra.fail_next("records.search", FakeResponse::json(body));
        // Each form of "nothing" gives an empty candidate list, not an exception.
        EXPECT_TRUE(fetch_marc_candidates_from_fostra_by_bn_id("b1", mod, fostra.api_url()).isEmpty());
    }
}
