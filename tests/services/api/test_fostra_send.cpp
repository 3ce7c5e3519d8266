// Sending a record to the catalogue (records.create, then records.cover) against the fake
// catalogue on loopback.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <mutex>

#include "fakes/fake_fostra_service.h"
#include "marc/iso2709.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"
#include "services/api/polish_create_payload.h"
#include "services/http.h"
#include "support/testdata.h"

using namespace orb;
using nlohmann::ordered_json;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;

namespace {

const QString KEY = QStringLiteral("k1-sekret-9f3a");
const QByteArray COVER_BYTES = "\x89PNG\r\n\x1a\nfake-cover";

QByteArray polish_records() { return orb::testing::read_testdata_marc(orb::testing::POLISH_RECORDS_FILE); }

// Builds the smallest record the tests need: a book leader and one 245 field whose subfield a
// holds the given title, written out as ISO 2709 bytes. The fixture keeps one such record as
// small_record, and the replace case later finds its title, "Lalka", on the replaced record.
QByteArray one_record_titled(const char* title) {
    MarcRecord record;
    record.set_leader(QStringLiteral("00000nam a2200000 i 4500"));
    record.append_field(
        MarcField::data_field(QStringLiteral("245"), u'1', u'0', {{u'a', QString::fromUtf8(title)}}));
    return iso2709::write(record);
}

// Every line written through Qt's logging while it lives.
class LogCapture {
  public:
    // The lock is taken before the shared list is cleared, so lines left from an earlier capture
    // are dropped before the handler is installed. The handler in place before is kept so the
    // destructor can put it back.
    LogCapture() {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    // Only the handler is restored here. The captured lines stay in the static list until the next
    // capture clears it, and every instance shares that one list.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Returns a copy made under the lock, so a caller can go through it while other threads keep
    // logging into the shared list.
    QStringList all() const {
        std::lock_guard lock(mutex());
        return lines();
    }
    QString joined() const { return all().join(QLatin1Char('\n')); }

  private:
    // Writes each message as "level category message". The level name is picked by indexing LEVELS
    // with the QtMsgType value, whose order is debug, warning, critical, fatal, info. A message
    // with no category gets an empty middle part, so a warning in category orb.fostra starts with
    // "warning orb.fostra ", the prefix the tests filter on.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        static const char* LEVELS[] = {"debug", "warning", "critical", "fatal", "info"};
        std::lock_guard lock(mutex());
        lines().append(QStringLiteral("%1 %2 %3")
                           .arg(QString::fromLatin1(LEVELS[type]),
                                QString::fromLatin1(context.category ? context.category : ""), message));
    }
    // A function-local static is built on first use. That lets the static handler and every
    // instance reach the same mutex without a definition outside the class.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    // This is the one list all captures share. It is cleared only by a capture's constructor.
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

class FostraSend : public ::testing::Test {
  protected:
    // Clears both ORB_FOSTRA_ variables before each test, so every test starts from the same
    // environment whatever the shell running it has set. The checks on address and User-Agent
    // below run with neither variable set.
    void SetUp() override {
        qunsetenv("ORB_FOSTRA_API_URL");
        qunsetenv("ORB_FOSTRA_USER_AGENT");
        ASSERT_TRUE(dir.isValid());
        // The fake holds one account. The fixture's auth pads that login and key with blanks and a
        // tab, yet the create body in the first test carries "jan" and the bare key, so the client
        // must trim both before sending.
        fostra.add_account({.login = "jan", .apikey = KEY, .user_lvl = 3});
        // The cover's file name has a non-ASCII letter. The first test expects exactly that name
        // in the multipart part, with no folder, so the name must survive encoding intact.
        cover = dir.filePath(QStringLiteral("okładka.png"));
        QFile file(cover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(COVER_BYTES);
    }

    // A shorthand for send_to_fostra using the fixture's account, the fake's address and meta. The
    // real function takes the time-out before replace_id, unlike this wrapper's order.
    FostraResult send(const QByteArray& marc, const QString& cover_path = {},
                      std::optional<qint64> replace_id = std::nullopt, int timeout_ms = 5000) {
        return send_to_fostra(auth, fostra.api_url(), meta, marc, cover_path, timeout_ms, replace_id);
    }

    // The message of the failure `call` throws as E; empty when it throws nothing.
    template <class E, class F>
    static QString failure(F call) {
        // Catches only E; any other exception passes on to the test. A call that returns normally
        // yields an empty QString, which cannot match a non-empty expected message.
        try {
            call();
        } catch (const E& e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir dir;
    QString cover;
    FakeFostraService fostra;
    // The login and key are padded on purpose (" jan ", a blank before the key, a tab after it).
    // Each test that sends through this account checks that the padding never reaches the
    // catalogue.
    FostraAuth auth{QStringLiteral(" jan "), QStringLiteral(" ") + KEY + QStringLiteral("\t")};
    // Starts with status and source only. Tests that send the same record several times add a
    // distinct "hash" per round so the fake's duplicate check does not answer 409.
    FostraMeta meta{{"status", "raw"}, {"source", "bn"}};
    const QByteArray small_record = one_record_titled("Lalka");
};

TEST_F(FostraSend, WholeFileWithCoverGoesOutExactlyAndTheCoverFollows) {
    // The whole test data file is sent as it is read, possibly holding several records. The stored
    // record must later match it byte for byte.
    const QByteArray file = polish_records();
    const FostraResult result = send(file, cover);

    EXPECT_EQ(result.outcome, CreateOutcome::Created);
    EXPECT_EQ(result.status_code, 201);
    EXPECT_EQ(result.text, R"({"id":1,"ok":true})");

    // Exactly one create request is expected: one send makes one create, with no retry.
    const auto creates = fostra.requests("records.create");
    ASSERT_EQ(creates.size(), 1u);
    const RecordedRequest& create = creates[0];
    EXPECT_EQ(create.method, "POST");
    // The account travels in the body only, never in the address.
    EXPECT_EQ(create.query, (QList<QPair<QString, QString>>{{"action", "records.create"}}));
    EXPECT_EQ(create.header("Content-Type"), "application/json");
    EXPECT_EQ(create.header("User-Agent"), "Orbisca Fostra Desktop/0.9");
    // The expected body already has the login and the trimmed key at its end. The record's bytes
    // take the place marked B64 in it.
    const std::string expected =
        orb::testing::polish_create_payload("null", R"(,"login":"jan","apikey":"k1-sekret-9f3a")");
    // The record's base64 text is cut out and B64 put in its place, so the rest of the body can be
    // compared as one string. If find fails, the record did not travel as base64 of the exact
    // input bytes.
    std::string body = create.body.toStdString();
    const std::string b64 = file.toBase64().toStdString();
    const auto at = body.find(b64);
    ASSERT_NE(at, std::string::npos);
    body.replace(at, b64.size(), "B64");
    EXPECT_EQ(body, expected);

    const auto covers = fostra.requests("records.cover");
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0].method, "POST");
    // Unlike the create, the cover request carries login and key in its query. record_id is 1
    // because the fake's first record got id 1 and the create answered {"id":1}.
    EXPECT_EQ(covers[0].query,
              (QList<QPair<QString, QString>>{
                  {"login", "jan"}, {"apikey", KEY}, {"action", "records.cover"}, {"record_id", "1"}}));
    // One multipart part named "cover" carries the file's bytes unchanged, with a type taken from
    // the ".png" ending.
    ASSERT_EQ(covers[0].parts.size(), 1);
    EXPECT_EQ(covers[0].parts[0].name, "cover");
    EXPECT_EQ(covers[0].parts[0].filename, QStringLiteral("okładka.png"));  // the name only, no folder
    EXPECT_EQ(covers[0].parts[0].content_type, "image/png");
    EXPECT_EQ(covers[0].parts[0].content, COVER_BYTES);
    EXPECT_EQ(covers[0].header("User-Agent"), "Orbisca Fostra Desktop/0.9");

    // Checks what the fake kept: the exact bytes, the author it read from them, and the uploaded
    // cover. This shows both calls reached the same record.
    const auto stored = fostra.record(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->marc, file);
    EXPECT_EQ(stored->authors, "Austen, Jane");
    EXPECT_EQ(stored->cover, COVER_BYTES);
}

TEST_F(FostraSend, RecordSentWithACoverIsFoundByTheSaveTimeCheck) {
    const QByteArray file = polish_records();
    ASSERT_EQ(send(file, cover).outcome, CreateOutcome::Created);
    // The digest the fake stores: MD5 of the sent bytes in hex. It is searched in upper case,
    // while the row reports it in lower case, so the match ignores letter case.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex()).toUpper();
    const auto rows = search_fostra_catalog(auth, fostra.api_url(), {.record_hash = digest}, 5);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["hash"], digest.toLower().toStdString());
    // Sending the same bytes again, with another cover, is the catalogue's duplicate.
    EXPECT_EQ(send(file).outcome, CreateOutcome::RefusedAsHeld);
}

TEST_F(FostraSend, ReplaceIdOnlyWhenAboveZero) {
    // Record 5 exists in "review" status, so only the last case has something to replace. Its old
    // title is checked at the end.
    fostra.add_record({.id = 5, .title = "Stara wersja", .status = "review", .hash = "stary"});
    // Each case gives a replace_id and the end of the body it should produce. For zero and
    // negative ids the body ends at the key, exactly as with no id. Only 5 adds "replace_id":5,
    // and the fake answers that with 200 instead of 201.
    const struct {
        const char* shows;
        std::optional<qint64> replace_id;
        const char* tail;  // how the body ends
        int status;
    } CASES[] = {
        {"nothing", std::nullopt, R"("apikey":"k1-sekret-9f3a"})", 201},
        {"zero", 0, R"("apikey":"k1-sekret-9f3a"})", 201},
        {"a negative number", -3, R"("apikey":"k1-sekret-9f3a"})", 201},
        {"a review record", 5, R"("apikey":"k1-sekret-9f3a","replace_id":5})", 200},
    };
    int n = 0;
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        // Each round gets its own digest ("hash-1" to "hash-4"), so sending small_record again is
        // never met by the fake's 409 for a held digest.
        meta["hash"] = QStringLiteral("hash-%1").arg(++n);  // a fresh digest: no 409
        const FostraResult result = send(small_record, {}, c.replace_id);
        EXPECT_EQ(result.outcome, CreateOutcome::Created);
        EXPECT_EQ(result.status_code, c.status);
        const auto creates = fostra.requests("records.create");
        ASSERT_EQ(creates.size(), 1u);
        // On failure, the last 60 bytes of the body are printed to show how it actually ended.
        EXPECT_TRUE(creates[0].body.endsWith(c.tail)) << creates[0].body.right(60).toStdString();
    }
    // The replace overwrote record 5 with small_record's title.
    EXPECT_EQ(fostra.record(5)->title, "Lalka");
}

// Every answer that is no success is a result: the catalogue's own refusal (nothing was stored), or
// an answer that may hide a create that was done (unconfirmed). Neither is followed by a cover.
TEST_F(FostraSend, RefusalsAreResults) {
    const QString html_answer = QString::fromUtf8(FOSTRA_HTML_ANSWER);
    const QString gateway_answer = QString::fromUtf8(FOSTRA_GATEWAY_ANSWER);
    // The expected text is the service's error or message field, trimmed: " Zły rekord " becomes
    // "Zły rekord". A markup body or a 502-504 gives one fixed sentence instead. An error that is
    // empty leaves the raw body as the text.
    const struct {
        const char* shows;
        FakeResponse answer;
        int status;
        QString text;
        CreateOutcome outcome;
    } CASES[] = {
        {"400 with an error", FakeFostraService::refusal(400, "Brak tytułu rekordu."), 400,
         "Brak tytułu rekordu.", CreateOutcome::Refused},
        {"422 with only a message", FakeResponse::json(R"({"ok":false,"message":" Zły rekord "})", 422), 422,
         "Zły rekord", CreateOutcome::Refused},
        // A web server's page is shown by its status and one plain sentence, never as the page, and
        // it may stand for a create that was done.
        {"500 web server page", FakeFostraService::html_page(500), 500, html_answer,
         CreateOutcome::Unconfirmed},
        {"502 page sent as plain text", FakeResponse::text("\n  <!doctype HTML><p>Bad Gateway</p>", 502), 502,
         html_answer, CreateOutcome::Unconfirmed},
        {"503 page after a byte-order mark",
         FakeResponse::text("\xEF\xBB\xBF<HTML><body>x</body></HTML>", 503), 503, html_answer,
         CreateOutcome::Unconfirmed},
        {"400 JSON error under an HTML type is the service's",
         FakeResponse::text(R"({"ok":false,"error":"Brak tytułu rekordu."})", 400, "text/html"), 400,
         "Brak tytułu rekordu.", CreateOutcome::Refused},
        // A script that sets no content type sends its plain refusal as text/html: it is that refusal.
        {"409 plain-text refusal under an HTML type is the service's",
         FakeResponse::text("Rekord o tym hashu już istnieje.", 409, "text/html; charset=UTF-8"), 409,
         "Rekord o tym hashu już istnieje.", CreateOutcome::RefusedAsHeld},
        {"500 empty page under an HTML type", FakeResponse::text("", 500, "text/html"), 500, "",
         CreateOutcome::Refused},
        {"500 text that only mentions a page", FakeResponse::text("Błąd: zobacz <html>", 500), 500,
         "Błąd: zobacz <html>", CreateOutcome::Refused},
        // A gateway's 502-504 may have passed the create on, whatever its body.
        {"502 plain text", FakeFostraService::not_json(502), 502, gateway_answer, CreateOutcome::Unconfirmed},
        {"500 without a body", FakeResponse::json("", 500), 500, "", CreateOutcome::Refused},
        {"400 whose error is empty keeps the body", FakeResponse::json(R"({"ok":false,"error":""})", 400),
         400, R"({"ok":false,"error":""})", CreateOutcome::Refused},
    };
    // Each case queues one answer for the next records.create and sends with a cover. The checks
    // prove the failed create names no record and is never followed by a cover request.
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        fostra.fail_next("records.create", c.answer);
        const FostraResult result = send(small_record, cover);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.status_code, c.status);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.record_id, 0);
        EXPECT_FALSE(result.cover);
        EXPECT_TRUE(fostra.requests("records.cover").empty());  // no cover follows
    }
}

// A web server's page sent with a status of 200..299 (a proxy's or the host's page) is no answer of
// the catalogue: the create is not confirmed, and a cover so answered did not demonstrably arrive.
// An empty body or other text with such a status is still the service's success.
TEST_F(FostraSend, APageWithASuccessStatusIsNoAnswer) {
    const QString html_answer = QString::fromUtf8(FOSTRA_HTML_ANSWER);
    // Record 57 exists so the cases whose create answers {"id":57} can carry on to a real cover
    // upload.
    fostra.add_record({.id = 57, .title = "Lalka", .hash = "inny"});
    // The catalogue's own success naming record 57. It is shared by the cases that test the cover
    // step.
    const FakeResponse created_57 = FakeResponse::json(R"({"ok":true,"id":57})", 201);
    // One row per answer. Empty optionals and a null text mean "the catalogue's own answer" and
    // "the body as sent". warning is a piece of the single expected warning line, or nullptr when
    // no warning may be logged.
    const struct {
        const char* shows;
        FakeResponse create;
        std::optional<FakeResponse> cover_answer;  // nothing: the catalogue's own
        std::optional<qint64> replace_id;
        CreateOutcome outcome;
        QString text;  // nothing: the body as sent
        qint64 record_id;
        std::size_t cover_requests;
        std::optional<UploadOutcome> cover;
        const char* warning;  // nullptr: nothing logged at warning level
    } CASES[] = {
        {"a create answered 200 by a page", FakeFostraService::html_page(200), std::nullopt, std::nullopt,
         CreateOutcome::Unconfirmed, html_answer, 0, 0, std::nullopt, nullptr},
        {"a replace answered 200 by a page", FakeFostraService::html_page(200), std::nullopt, 57,
         CreateOutcome::Unconfirmed, html_answer, 0, 0, std::nullopt, nullptr},
        {"a 201 page in lower case after a byte-order mark and blanks, typed as JSON",
         FakeResponse::json("\xEF\xBB\xBF \r\n\t<!doctype html><title>x</title>", 201), std::nullopt,
         std::nullopt, CreateOutcome::Unconfirmed, html_answer, 0, 0, std::nullopt, nullptr},
        {"a 202 page that opens with its html element", FakeResponse::text("<HTML lang=\"pl\"></HTML>", 202),
         std::nullopt, std::nullopt, CreateOutcome::Unconfirmed, html_answer, 0, 0, std::nullopt, nullptr},
        {"the create's own cover upload answered 200 by a page",
         created_57,
         FakeFostraService::html_page(200),
         std::nullopt,
         CreateOutcome::Created,
         {},
         57,
         1,
         UploadOutcome::Unknown,
         "Okładka nie została wysłana: Błąd wysyłania okładki: HTTP 200. "
         "Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra."},
        // The guards: what is not a page stays the answer it is.
        {"201 with an empty body",
         FakeResponse::json("", 201),
         std::nullopt,
         std::nullopt,
         CreateOutcome::Created,
         {},
         0,
         0,
         std::nullopt,
         nullptr},
        {"201 with plain text",
         FakeResponse::text("Zapisano.", 201),
         std::nullopt,
         std::nullopt,
         CreateOutcome::Created,
         {},
         0,
         0,
         std::nullopt,
         "Okładka nie została wysłana:"},
        {"201 with text that only mentions a page",
         FakeResponse::text("Zapisano <html>", 201),
         std::nullopt,
         std::nullopt,
         CreateOutcome::Created,
         {},
         0,
         0,
         std::nullopt,
         "Okładka nie została wysłana:"},
        {"the service's JSON under an HTML type",
         FakeResponse::text(R"({"ok":true,"id":57})", 201, "text/html"),
         std::nullopt,
         std::nullopt,
         CreateOutcome::Created,
         {},
         57,
         1,
         UploadOutcome::Done,
         nullptr},
        {"a cover upload answered 200 with plain text",
         created_57,
         FakeResponse::text("OK", 200),
         std::nullopt,
         CreateOutcome::Created,
         {},
         57,
         1,
         UploadOutcome::Done,
         nullptr},
    };
    // Requests and the log capture start fresh per case, so counts of cover requests and warnings
    // belong to one send only.
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        LogCapture log;
        fostra.fail_next("records.create", c.create);
        // Without a queued answer, the fake handles the cover itself: Done for record 57.
        if (c.cover_answer) fostra.fail_next("records.cover", *c.cover_answer);
        const FostraResult result = send(small_record, cover, c.replace_id);
        EXPECT_EQ(result.outcome, c.outcome);
        // The status always comes from the create's answer, even when the cover step failed.
        EXPECT_EQ(result.status_code, c.create.status);
        // A null text in the case means the result must carry the create's body unchanged. An
        // explicit value is compared as given.
        EXPECT_EQ(result.text, c.text.isNull() ? QString::fromUtf8(c.create.body) : c.text);
        EXPECT_EQ(result.record_id, c.record_id);
        EXPECT_EQ(fostra.requests("records.cover").size(), c.cover_requests);
        EXPECT_EQ(result.cover, c.cover);
        QStringList warnings;
        for (const QString& line : log.all()) {
            // Only warning-level lines in category orb.fostra count. Debug or info lines the
            // client writes do not make a case fail.
            if (line.startsWith(QStringLiteral("warning orb.fostra "))) warnings << line;
        }
        if (c.warning) {
            // Exactly one warning is allowed. The whole log is printed to show any extra or
            // missing one.
            ASSERT_EQ(warnings.size(), 1) << log.joined().toStdString();
            EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(c.warning))) << warnings[0].toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << log.joined().toStdString();
        }
    }
}

TEST_F(FostraSend, DuplicateDigestIsRefusedWith409) {
    // The held record has no id, so the fake picks one. Its digest matches the padded hash set
    // next once trimmed, which is why the fake answers 409.
    fostra.add_record({.title = "Lalka", .hash = "abc123"});
    // The blanks around the digest show the hash is trimmed before the catalogue compares it.
    meta["hash"] = QStringLiteral(" abc123 ");
    const FostraResult result = send(small_record, cover);
    EXPECT_EQ(result.outcome, CreateOutcome::RefusedAsHeld);
    EXPECT_EQ(result.status_code, 409);
    // This is the fake's plain-text 409 body. The client reports it as RefusedAsHeld and sends no
    // cover.
    EXPECT_EQ(result.text, "Rekord o tym hashu już istnieje.");
    EXPECT_TRUE(fostra.requests("records.cover").empty());
}

// An answer that never came, or too late, may hide a create that was done: unconfirmed.
TEST_F(FostraSend, UnreachableServiceFailsWithoutNamingTheAddressOrKey) {
    // Two ways an answer never arrives within time. The slow answer waits 3000 ms against an 800
    // ms time-out, and would otherwise have been a 201.
    const struct {
        const char* shows;
        FakeResponse answer;
    } CASES[] = {
        {"connection dropped", FakeFostraService::dropped()},
        {"answer too late", FakeFostraService::slow(FakeFostraService::refusal(201, "za późno"), 3000)},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        LogCapture log;
        fostra.fail_next("records.create", c.answer);
        // The short time-out keeps the slow case quick. The dropped case fails as soon as the
        // connection closes.
        const FostraResult result = send(small_record, cover, std::nullopt, /*timeout_ms=*/800);
        EXPECT_EQ(result.outcome, CreateOutcome::Unconfirmed);
        // Status 0 marks that no HTTP answer was read at all.
        EXPECT_EQ(result.status_code, 0);
        EXPECT_FALSE(result.cover);
        const QString message = result.text;
        EXPECT_TRUE(message.startsWith(QStringLiteral("Brak połączenia z API Fostra: ")))
            << message.toStdString();
        // The fake listens on loopback, so its address would contain 127.0.0.1. Neither it nor the
        // key may appear in the user's text.
        EXPECT_FALSE(message.contains(QStringLiteral("127.0.0.1")));
        EXPECT_FALSE(message.contains(KEY));
        // The log still records which call failed, without the key.
        EXPECT_TRUE(log.joined().contains(QStringLiteral("Błąd połączenia przy records.create")))
            << log.joined().toStdString();
        EXPECT_FALSE(log.joined().contains(KEY));
    }
    EXPECT_TRUE(fostra.requests("records.cover").empty());
}

TEST_F(FostraSend, NothingIsSentForABadRecordOrAMissingAccount) {
    // An empty account and a body that is not MARC: parsing fails first, so the text speaks of the
    // record and not of the missing login.
    const FostraResult parse_failure = send_to_fostra({}, fostra.api_url(), meta, "nie MARC", cover);
    EXPECT_EQ(parse_failure.outcome, CreateOutcome::NothingSent);
    // The record is read before the account: the user learns what is wrong with the record first.
    EXPECT_TRUE(parse_failure.text.startsWith(QStringLiteral("Nie udało się sparsować rekordu MARC21: ")))
        << parse_failure.text.toStdString();

    // An empty login, then a key of blanks only. Once trimmed, both count as missing credentials
    // and nothing is sent.
    for (const FostraAuth& account : {FostraAuth{"", KEY}, FostraAuth{"jan", "  "}}) {
        const FostraResult result = send_to_fostra(account, fostra.api_url(), meta, small_record);
        EXPECT_EQ(result.outcome, CreateOutcome::NothingSent);
        EXPECT_EQ(result.text, QString::fromUtf8(FOSTRA_MISSING_CREDENTIALS));
    }
    // Neither the parse failure nor the missing accounts reached the fake: its request list is
    // empty.
    EXPECT_TRUE(fostra.requests().empty());
}

TEST_F(FostraSend, CoverStepFollowsTheCreateAnswer) {
    // Record 57 lets an answer naming 57 be followed by a real upload.
    fostra.add_record({.id = 57, .title = "Lalka", .hash = "inny"});
    // record_id is the value the cover request must carry in its query, or nullptr when no request
    // may be made. An id sent as the text "57" still leads to record 57. A missing, null or 0 id,
    // or an empty body, quietly skips the cover. A non-numeric id or a body that is not JSON skips
    // it with a warning.
    const struct {
        const char* shows;
        FakeResponse create;
        std::optional<FakeResponse> cover_answer;
        const char* record_id;  // nullptr: no cover request
        const char* warning;    // nullptr: nothing logged at warning level
        qint64 created_id;      // the identifier the result gives
        std::optional<UploadOutcome> cover;  // what the result says of the upload
    } CASES[] = {
        {"201 with id 57", FakeResponse::json(R"({"ok":true,"id":57})", 201), std::nullopt, "57", nullptr, 57,
         UploadOutcome::Done},
        {"id sent as text", FakeResponse::json(R"({"ok":true,"id":"57"})", 201), std::nullopt, "57", nullptr,
         57, UploadOutcome::Done},
        {"no id", FakeResponse::json(R"({"ok":true})", 201), std::nullopt, nullptr, nullptr, 0, std::nullopt},
        {"id null", FakeResponse::json(R"({"ok":true,"id":null})", 201), std::nullopt, nullptr, nullptr, 0,
         std::nullopt},
        {"id 0", FakeResponse::json(R"({"ok":true,"id":0})", 201), std::nullopt, nullptr, nullptr, 0,
         std::nullopt},
        {"empty body", FakeResponse::json("", 201), std::nullopt, nullptr, nullptr, 0, std::nullopt},
        {"id that is no number", FakeResponse::json(R"({"ok":true,"id":"abc"})", 201), std::nullopt, nullptr,
         "Okładka nie została wysłana:", 0, std::nullopt},
        {"answer that is no JSON", FakeFostraService::not_json(201), std::nullopt, nullptr,
         "Okładka nie została wysłana:", 0, std::nullopt},
        {"upload refused with 500", FakeResponse::json(R"({"ok":true,"id":57})", 201),
         FakeFostraService::refusal(500, "Dysk pełny"), "57",
         "Okładka nie została wysłana: Błąd wysyłania okładki: Dysk pełny", 57, UploadOutcome::Failed},
        {"upload connection dropped", FakeResponse::json(R"({"ok":true,"id":57})", 201),
         FakeFostraService::dropped(), "57", "Okładka nie została wysłana: Brak połączenia z API Fostra:", 57,
         UploadOutcome::Unknown},
        {"upload answered 504 by a gateway", FakeResponse::json(R"({"ok":true,"id":57})", 201),
         FakeResponse::json(R"({"ok":false,"error":"Gateway Timeout"})", 504), "57",
         "Okładka nie została wysłana: Błąd wysyłania okładki: HTTP 504. Serwer pośredniczący", 57,
         UploadOutcome::Unknown},
    };
    // Requests and logs are reset per case, and an optional second answer is queued for the cover.
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        LogCapture log;
        fostra.fail_next("records.create", c.create);
        if (c.cover_answer) fostra.fail_next("records.cover", *c.cover_answer);
        const FostraResult result = send(small_record, cover);

        // Whatever happens to the cover, the create's outcome stays.
        EXPECT_EQ(result.outcome, CreateOutcome::Created);
        EXPECT_EQ(result.status_code, 201);
        // The result's text is the create's body whatever the cover's fate, so the caller can tell
        // the record was taken.
        EXPECT_EQ(result.text, QString::fromUtf8(c.create.body));
        EXPECT_EQ(result.record_id, c.created_id);
        EXPECT_EQ(result.cover, c.cover);
        const auto covers = fostra.requests("records.cover");
        if (c.record_id) {
            ASSERT_EQ(covers.size(), 1u);
            // The id read from the create answer is passed on unchanged as record_id.
            EXPECT_EQ(covers[0].query_value("record_id"), c.record_id);
        } else {
            EXPECT_TRUE(covers.empty());
        }
        QStringList warnings;
        for (const QString& line : log.all()) {
            if (line.startsWith(QStringLiteral("warning orb.fostra "))) warnings << line;
        }
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1) << log.joined().toStdString();
            EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(c.warning))) << warnings[0].toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << log.joined().toStdString();
        }
        // No log line in any case holds the key, even the cover's warnings.
        EXPECT_FALSE(log.joined().contains(KEY));
    }
}

// The caller may hold the cover back after a create that took the record (its window was closed
// meanwhile): it is asked once, right before the upload, and the record stays without the cover.
TEST_F(FostraSend, TheCallerMayHoldTheCoverBackAfterTheCreate) {
    // go_on is the answer the question gives, or empty when no question is passed. create is an
    // answer queued in place of the fake's own. asked counts how often the question was called.
    const struct {
        const char* shows;
        std::optional<bool> go_on;           // nothing: no question given
        std::optional<FakeResponse> create;  // nothing: the catalogue's own answer
        int asked;
        bool uploaded;
    } CASES[] = {
        {"no question: the cover follows", std::nullopt, std::nullopt, 0, true},
        {"let go on", true, std::nullopt, 1, true},
        {"held back", false, std::nullopt, 1, false},
        {"a refusal asks nothing", false, FakeFostraService::refusal(409, "Rekord o tym hashu już istnieje."),
         0, false},
        {"an answer naming no record asks nothing", false, FakeResponse::json(R"({"ok":true})", 201), 0,
         false},
    };
    int n = 0;
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        if (c.create) fostra.fail_next("records.create", *c.create);
        // A fresh digest per round ("h-1" to "h-5") keeps the fake's own creates from meeting the
        // 409 for a held digest.
        meta["hash"] = QStringLiteral("h-%1").arg(++n);
        int asked = 0;
        // An empty std::function stands for no question: the first case expects the cover to go up
        // without any call.
        std::function<bool()> go_on;
        if (c.go_on)
            go_on = [&] {
                ++asked;
                // Asked after the create's answer, before any upload.
                EXPECT_EQ(fostra.requests("records.create").size(), 1u);
                EXPECT_TRUE(fostra.requests("records.cover").empty());
                return *c.go_on;
            };
        const FostraResult result =
            send_to_fostra(auth, fostra.api_url(), meta, small_record, cover, 5000, std::nullopt, go_on);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(fostra.requests("records.cover").size(), c.uploaded ? 1u : 0u);
        // result.cover is an optional, so the comparison is true only when an upload ran and
        // finished Done. A skipped upload leaves it empty.
        EXPECT_EQ(result.cover == UploadOutcome::Done, c.uploaded);
        if (!c.create) {
            EXPECT_EQ(result.outcome, CreateOutcome::Created);
            // In the cases without a queued create, the fake made the record, so it must exist
            // under the returned id. Its cover is empty exactly when the question said no.
            ASSERT_TRUE(fostra.record(result.record_id));
            EXPECT_EQ(fostra.record(result.record_id)->cover, c.uploaded ? COVER_BYTES : QByteArray());
        }
    }
}

TEST_F(FostraSend, NoCoverRequestWithoutACoverFile) {
    // An empty path and a path to a file that was never written both lead to no cover request.
    for (const QString& path : {QString(), dir.filePath(QStringLiteral("brak.png"))}) {
        fostra.clear_requests();
        // A distinct digest per path: right(8) of the empty path is empty, giving "h-", and of
        // ".../brak.png" is "brak.png", giving "h-brak.png".
        meta["hash"] = QStringLiteral("h-") + path.right(8);
        const FostraResult result = send(small_record, path);
        EXPECT_EQ(result.outcome, CreateOutcome::Created) << result.text.toStdString();
        // The answer names the new record; no cover went up for it.
        EXPECT_GT(result.record_id, 0);
        EXPECT_FALSE(result.cover);
        EXPECT_EQ(fostra.requests("records.create").size(), 1u);
        EXPECT_TRUE(fostra.requests("records.cover").empty());
    }
}

TEST_F(FostraSend, CoverUploadOnItsOwn) {
    // add_record returns the id the fake chose. Every upload below goes to it.
    const qint64 id = fostra.add_record({.title = "Lalka"});
    // The part's type is taken from the name's ending, ignoring case (a.JPG is image/jpeg). A name
    // with no ending is sent as image/jpeg.
    const struct {
        const char* name;
        const char* type;
    } FILES[] = {
        {"a.JPG", "image/jpeg"}, {"b.gif", "image/gif"}, {"c.webp", "image/webp"}, {"d", "image/jpeg"}};
    for (const auto& f : FILES) {
        SCOPED_TRACE(f.name);
        fostra.clear_requests();
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content does not matter here: only the name decides the type sent.
        file.write("bytes");
        file.close();
        EXPECT_EQ(_upload_cover(auth, fostra.api_url(), id, path).outcome, UploadOutcome::Done);
        ASSERT_EQ(fostra.requests("records.cover").size(), 1u);
        EXPECT_EQ(fostra.requests("records.cover")[0].parts[0].content_type, f.type);
        // The fake keeps the file's name as sent, without the folder.
        EXPECT_EQ(fostra.record(id)->cover_filename, QString::fromLatin1(f.name));
    }

    // The sentence added after "HTTP <status>" when the upload's answer is a markup page.
    const QString page = QStringLiteral(". Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.");
    // Error text becomes the message after the common prefix. An empty body gives the bare status.
    // A page, even under 200, gives Unknown with "HTTP <status>" and the page sentence. A plain
    // refusal typed text/html is still the service's own Failed.
    const struct {
        const char* shows;
        FakeResponse answer;
        UploadOutcome outcome;
        QString message;
    } REFUSALS[] = {
        {"error text", FakeFostraService::refusal(413, "Plik za duży."), UploadOutcome::Failed,
         "Błąd wysyłania okładki: Plik za duży."},
        {"no error text", FakeResponse::json("", 500), UploadOutcome::Failed, "Błąd wysyłania okładki: 500"},
        // A page, whatever its status, says nothing of whether the cover arrived.
        {"a web server's page", FakeFostraService::html_page(502), UploadOutcome::Unknown,
         "Błąd wysyłania okładki: HTTP 502" + page},
        {"a page as plain text", FakeResponse::text("<!DOCTYPE html><html>413</html>", 413),
         UploadOutcome::Unknown, "Błąd wysyłania okładki: HTTP 413" + page},
        {"a page with status 200", FakeFostraService::html_page(200), UploadOutcome::Unknown,
         "Błąd wysyłania okładki: HTTP 200" + page},
        {"a plain-text refusal under an HTML type",
         FakeResponse::text("Nieobsługiwany format.", 415, "text/html"), UploadOutcome::Failed,
         "Błąd wysyłania okładki: Nieobsługiwany format."},
    };
    // Each refusal is queued for the next cover request alone. The fake then returns to its own
    // answers.
    for (const auto& r : REFUSALS) {
        SCOPED_TRACE(r.shows);
        fostra.fail_next("records.cover", r.answer);
        const FostraUploadResult result = _upload_cover(auth, fostra.api_url(), id, cover);
        EXPECT_EQ(result.outcome, r.outcome);
        EXPECT_EQ(result.message, r.message);
    }
    // The fake's own refusal of a record it does not hold comes through the same way.
    const FostraUploadResult unknown_record = _upload_cover(auth, fostra.api_url(), 999, cover);
    EXPECT_EQ(unknown_record.outcome, UploadOutcome::Failed);
    EXPECT_EQ(unknown_record.message, "Błąd wysyłania okładki: Nie znaleziono rekordu.");
    // A file gone by the upload: nothing is sent.
    fostra.clear_requests();
    // The file is looked for before anything is sent. The message names the file without its
    // folder, and no request is made.
    const FostraUploadResult gone = _upload_cover(auth, fostra.api_url(), id, dir.filePath("brak.png"));
    EXPECT_EQ(gone.outcome, UploadOutcome::Failed);
    EXPECT_EQ(gone.message, "Błąd wysyłania okładki: brak pliku brak.png");
    EXPECT_TRUE(fostra.requests("records.cover").empty());
    // An empty key is not a result but an InputError thrown before sending. failure() returns its
    // message to compare with the fixed text.
    EXPECT_EQ(failure<InputError>([&] {
                  _upload_cover({"jan", ""}, fostra.api_url(), id, cover);
              }),
              QString::fromUtf8(FOSTRA_MISSING_CREDENTIALS));
    // A dropped connection means the upload may or may not have arrived: Unknown, with the
    // connection message.
    fostra.fail_next("records.cover", FakeFostraService::dropped());
    const FostraUploadResult lost = _upload_cover(auth, fostra.api_url(), id, cover);
    EXPECT_EQ(lost.outcome, UploadOutcome::Unknown);
    EXPECT_TRUE(lost.message.startsWith("Brak połączenia z API Fostra: ")) << lost.message.toStdString();
}

// What a page is, by the body alone: past a byte-order mark and blanks, a body that begins with "<"
// is markup, not the catalogue's answer, whatever its content type. A create so answered (even with
// 201) is unconfirmed and no cover follows it; what is no page keeps its meaning.
TEST_F(FostraSend, APageIsAnyBodyThatBeginsWithMarkup) {
    // The fake's plain-text body for a held digest. It must not count as a page under either
    // content type.
    const QByteArray held = "Rekord o tym hashu już istnieje.";
    // A body counts as a page when its first character after a byte-order mark and blanks is "<".
    // Content type and status do not matter: a JSON body after a "<br />" warning is a page, while
    // JSON containing "<html>" and text that only mentions it are not.
    const struct {
        const char* shows;
        QByteArray body;
        QByteArray type;
        int status;
        bool page;
        CreateOutcome outcome;
    } CASES[] = {
        {"a doctype", "<!DOCTYPE html><html></html>", "text/html", 201, true, CreateOutcome::Unconfirmed},
        {"a doctype in any case", "<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "text/html", 201,
         true, CreateOutcome::Unconfirmed},
        {"a doctype with a tab", "<!DOCTYPE\thtml><html></html>", "text/html", 201, true,
         CreateOutcome::Unconfirmed},
        {"an XML prolog before the doctype",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML "
         "1.0//EN\"><html/>",
         "application/xhtml+xml", 201, true, CreateOutcome::Unconfirmed},
        {"an HTML comment first", "<!-- proxy --><html><body>OK</body></html>", "text/html", 200, true,
         CreateOutcome::Unconfirmed},
        {"a bare head", "<head><title>502</title></head>", "text/html", 201, true,
         CreateOutcome::Unconfirmed},
        {"the html element", "<html><body>502</body></html>", "text/html", 200, true,
         CreateOutcome::Unconfirmed},
        {"the html element with attributes, in capitals", "<HTML LANG=pl>", "text/plain", 200, true,
         CreateOutcome::Unconfirmed},
        {"a fragment of a page", "<body>Błąd</body>", "text/html", 201, true, CreateOutcome::Unconfirmed},
        {"another document type", "<!DOCTYPE svg><svg/>", "image/svg+xml", 201, true,
         CreateOutcome::Unconfirmed},
        {"a warning printed before the JSON",
         "<br />\n<b>Warning</b>:  Undefined index in <b>api.php</b><br />\n{\"ok\":true,\"id\":57}",
         "application/json", 201, true, CreateOutcome::Unconfirmed},
        {"after a byte-order mark", "\xEF\xBB\xBF<!DOCTYPE html>", "text/html", 201, true,
         CreateOutcome::Unconfirmed},
        {"after blanks and line breaks", " \t\r\n <html>", "text/html", 201, true,
         CreateOutcome::Unconfirmed},
        {"after a byte-order mark and blanks", "\xEF\xBB\xBF\n\n<html>", "application/json", 201, true,
         CreateOutcome::Unconfirmed},
        {"a page under a refusal's status", "<html><body>Conflict</body></html>", "text/html", 409, true,
         CreateOutcome::Unconfirmed},
        // The guards: what is no page stays the answer it is.
        {"JSON", R"({"ok":true,"id":57,"message":"<html>"})", "application/json", 201, false,
         CreateOutcome::Created},
        {"JSON typed text/html", R"({"ok":true,"id":57})", "text/html; charset=UTF-8", 201, false,
         CreateOutcome::Created},
        {"JSON after a byte-order mark", "\xEF\xBB\xBF{\"ok\":true,\"id\":57}", "application/json", 201,
         false, CreateOutcome::Created},
        {"an empty body", "", "text/html", 201, false, CreateOutcome::Created},
        {"blanks only", " \n ", "text/html", 201, false, CreateOutcome::Created},
        {"text that mentions a page", "Zapisano: <html>", "text/plain", 201, false, CreateOutcome::Created},
        {"the plain-text refusal", held, "text/plain", 409, false, CreateOutcome::RefusedAsHeld},
        {"the plain-text refusal typed text/html", held, "text/html", 409, false,
         CreateOutcome::RefusedAsHeld},
        {"the refusal as the catalogue's JSON", R"({"ok":false,"error":"Rekord o tym hashu już istnieje."})",
         "application/json", 409, false, CreateOutcome::RefusedAsHeld},
    };
    // Record 57 lets the JSON guard cases that name it carry on to a cover upload.
    fostra.add_record({.id = 57, .title = "Lalka", .hash = "inny"});
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        // The page test is checked on its own and then through a real send. This shows
        // send_to_fostra judges the body the same way.
        EXPECT_EQ(_is_html_page(c.body), c.page);
        fostra.clear_requests();
        fostra.fail_next("records.create", FakeResponse::text(c.body, c.status, c.type));
        const FostraResult result = send(small_record, cover);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.status_code, c.status);
        // For a page, the markup never reaches the text: the result holds one fixed sentence and
        // no cover follows.
        if (c.page) {
            // Never the markup: one sentence.
            EXPECT_EQ(result.text, QString::fromUtf8(FOSTRA_HTML_ANSWER));
            EXPECT_FALSE(result.cover);
            EXPECT_TRUE(fostra.requests("records.cover").empty());
        }
    }
}

// One table of answers for every call that changes the catalogue: what each tells. A create (a send,
// a save's registration, a replace) is created, refused as held, refused, or unconfirmed (no
// answer, a late one, a page, a gateway's 502-504, whatever its body); a cover's upload is done,
// failed or unknown; a status change is confirmed, refused, or not confirmed (a result, or the
// transport's failure).
TEST_F(FostraSend, EveryCallTellsOneOutcomeOfItsAnswer) {
    // Lost is the outcome where a status call throws a transport error instead of returning a
    // result.
    enum class Change { Confirmed, Refused, Unconfirmed, Lost };
    const QString page = QString::fromUtf8(FOSTRA_HTML_ANSWER);
    const QString gateway = QString::fromUtf8(FOSTRA_GATEWAY_ANSWER);
    const QString lost = QStringLiteral("Brak połączenia z API Fostra: ");
    // A late answer comes well after the short time-out it is given; every other answer gets time
    // enough on a busy machine.
    constexpr int LATE_TIMEOUT_MS = 500;
    // The time-out given to every case whose answer is not delayed.
    constexpr int TIMEOUT_MS = 5000;
    const struct {
        const char* shows;
        FakeResponse answer;
        CreateOutcome create;
        // The create's expected text. A value ending in ": " is matched as a prefix, because the
        // connection message goes on with detail.
        QString text;  // of the create; a start when it ends in ": "
        UploadOutcome upload;
        Change change;
    } CASES[] = {
        {"200 with the service's JSON", FakeResponse::json(R"({"ok":true,"id":57})", 200),
         CreateOutcome::Created, R"({"ok":true,"id":57})", UploadOutcome::Done, Change::Confirmed},
        {"201 with an empty body", FakeResponse::json("", 201), CreateOutcome::Created, "",
         UploadOutcome::Done, Change::Confirmed},
        {"400 the catalogue's own error", FakeFostraService::refusal(400, "Nieprawidłowe dane żądania."),
         CreateOutcome::Refused, "Nieprawidłowe dane żądania.", UploadOutcome::Failed, Change::Refused},
        {"404 the catalogue's own error", FakeFostraService::refusal(404, "Nie znaleziono rekordu."),
         CreateOutcome::Refused, "Nie znaleziono rekordu.", UploadOutcome::Failed, Change::Refused},
        {"409 the plain-text refusal", FakeResponse::text("Rekord o tym hashu już istnieje.", 409),
         CreateOutcome::RefusedAsHeld, "Rekord o tym hashu już istnieje.", UploadOutcome::Failed,
         Change::Refused},
        {"409 another conflict", FakeFostraService::refusal(409, "Konflikt"), CreateOutcome::Refused,
         "Konflikt", UploadOutcome::Failed, Change::Refused},
        {"500 the catalogue's own error", FakeFostraService::refusal(500, "awaria"), CreateOutcome::Refused,
         "awaria", UploadOutcome::Failed, Change::Refused},
        {"501 the catalogue's own error", FakeFostraService::refusal(501, "Nieobsługiwane."),
         CreateOutcome::Refused, "Nieobsługiwane.", UploadOutcome::Failed, Change::Refused},
        {"502 a page", FakeFostraService::html_page(502), CreateOutcome::Unconfirmed, page,
         UploadOutcome::Unknown, Change::Unconfirmed},
        {"502 the gateway's JSON", FakeFostraService::refusal(502, "Bad Gateway"), CreateOutcome::Unconfirmed,
         gateway, UploadOutcome::Unknown, Change::Unconfirmed},
        {"503 an empty body", FakeResponse::text("", 503), CreateOutcome::Unconfirmed, gateway,
         UploadOutcome::Unknown, Change::Unconfirmed},
        {"504 the gateway's JSON", FakeResponse::json(R"({"ok":false,"error":"Gateway Timeout"})", 504),
         CreateOutcome::Unconfirmed, gateway, UploadOutcome::Unknown, Change::Unconfirmed},
        {"504 plain text", FakeResponse::text("upstream timed out", 504), CreateOutcome::Unconfirmed, gateway,
         UploadOutcome::Unknown, Change::Unconfirmed},
        {"200 a page", FakeFostraService::html_page(200), CreateOutcome::Unconfirmed, page,
         UploadOutcome::Unknown, Change::Unconfirmed},
        {"500 a page", FakeFostraService::html_page(500), CreateOutcome::Unconfirmed, page,
         UploadOutcome::Unknown, Change::Unconfirmed},
        {"the connection dropped", FakeFostraService::dropped(), CreateOutcome::Unconfirmed, lost,
         UploadOutcome::Unknown, Change::Lost},
        {"the answer too late",
         FakeFostraService::slow(FakeResponse::json(R"({"ok":true,"id":57})"), 4 * LATE_TIMEOUT_MS),
         CreateOutcome::Unconfirmed, lost, UploadOutcome::Unknown, Change::Lost},
    };
    // Record 57 starts in "review" status, so a replace and each status change can name it. Its
    // status is checked again at the end.
    fostra.add_record({.id = 57, .title = "Lalka", .status = "review", .hash = "inny"});
    const struct {
        const char* name;
        // nullptr keeps meta as it is. A registration adds its own digest.
        const char* hash;  // a registration's
        std::optional<qint64> replace_id;
    } CREATES[] = {{"a send", nullptr, std::nullopt},
                   {"a registration", "rejestracja", std::nullopt},
                   {"a replace", nullptr, 57}};
    const struct {
        const char* name;
        // approve, promote and reject share one signature, so one loop runs the same answer
        // through all three.
        FostraStatusResult (*call)(const FostraAuth&, const QString&, qint64, int);
    } CHANGES[] = {{"approve", &approve_fostra_record},
                   {"promote", &promote_fostra_record},
                   {"reject", &reject_fostra_record}};
    for (const auto& c : CASES) {
        // Only the late answer has a delay: 4 × 500 = 2000 ms, against the 500 ms time-out it gets
        // here.
        const int timeout_ms = c.answer.delay_ms > 0 ? LATE_TIMEOUT_MS : TIMEOUT_MS;
        for (const auto& create : CREATES) {
            SCOPED_TRACE(std::string(c.shows) + ", " + create.name);
            fostra.clear_requests();
            // A copy per create, so a registration's hash never stays in meta for the next round.
            // Every create's answer is queued, so repeating small_record never meets the fake's
            // 409 for a held digest.
            FostraMeta with = meta;
            if (create.hash) with["hash"] = QString::fromLatin1(create.hash);
            fostra.fail_next("records.create", c.answer);
            const FostraResult result = send_to_fostra(auth, fostra.api_url(), with, small_record, cover,
                                                       timeout_ms, create.replace_id);
            EXPECT_EQ(result.outcome, c.create);
            if (c.text.endsWith(QStringLiteral(": "))) {
                EXPECT_TRUE(result.text.startsWith(c.text)) << result.text.toStdString();
            } else {
                EXPECT_EQ(result.text, c.text);
            }
            // Only a create that was done, and named its record, is followed by its cover (the
            // catalogue's own answer to it).
            const bool followed = c.create == CreateOutcome::Created && result.record_id == 57;
            EXPECT_EQ(fostra.requests("records.cover").size(), followed ? 1u : 0u);
            EXPECT_EQ(result.cover, followed ? std::optional<UploadOutcome>(UploadOutcome::Done)
                                             : std::optional<UploadOutcome>());
        }
        {
            SCOPED_TRACE(std::string(c.shows) + ", a cover's upload");
            fostra.fail_next("records.cover", c.answer);
            // The same queued answer now meets a cover upload to record 57, with the same
            // time-out.
            const FostraUploadResult upload = _upload_cover(auth, fostra.api_url(), 57, cover, timeout_ms);
            EXPECT_EQ(upload.outcome, c.upload);
            // A message is present exactly when the upload was not Done. It never holds markup
            // from the answer.
            EXPECT_EQ(upload.message.isEmpty(), c.upload == UploadOutcome::Done);
            EXPECT_FALSE(upload.message.contains(QLatin1Char('<'))) << upload.message.toStdString();
        }
        for (const auto& change : CHANGES) {
            SCOPED_TRACE(std::string(c.shows) + ", " + change.name);
            fostra.fail_next("records.status", c.answer);
            std::optional<FostraStatusResult> r;
            try {
                // A time-out or a dropped connection throws http::TransportError, which leaves r
                // empty.
                r = change.call(auth, fostra.api_url(), 57, timeout_ms);
            } catch (const http::TransportError&) {
            }
            // Only the dropped and the late answers throw. Every other answer, even a page or a
            // gateway's, returns a result.
            EXPECT_EQ(!r, c.change == Change::Lost);
            if (!r) continue;
            EXPECT_EQ(r->ok, c.change == Change::Confirmed);
            EXPECT_EQ(r->unconfirmed, c.change == Change::Unconfirmed);
            // A result always carries the answer's own status, whatever the outcome.
            EXPECT_EQ(r->status_code, c.answer.status);
            if (c.change == Change::Unconfirmed) {
                // An unconfirmed status change says the same sentence as the create did for that
                // answer.
                EXPECT_EQ(r->message, c.text);
            }
            EXPECT_FALSE(r->message.contains(QLatin1Char('<'))) << r->message.toStdString();
        }
    }
    // Every status call was answered by the queued response, so the record's status ends as it
    // began.
    EXPECT_EQ(fostra.record(57)->status, QStringLiteral("review"));
}

TEST_F(FostraSend, KeyNeverReachesTheLogOrTheText) {
    LogCapture log;
    // A service that echoes the request back in its refusal.
    fostra.fail_next("records.create", FakeFostraService::refusal(500, "apikey=" + KEY + " odrzucony"));
    const FostraResult result = send(small_record, cover);
    EXPECT_EQ(result.status_code, 500);
    // The key is taken out of the user's text while the rest of the refusal stays readable.
    EXPECT_FALSE(result.text.contains(KEY)) << result.text.toStdString();
    EXPECT_TRUE(result.text.contains(QStringLiteral("odrzucony")));
    EXPECT_FALSE(log.joined().contains(KEY)) << log.joined().toStdString();
}

}  // namespace
