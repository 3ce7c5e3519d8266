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
    LogCapture() {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QStringList all() const {
        std::lock_guard lock(mutex());
        return lines();
    }
    QString joined() const { return all().join(QLatin1Char('\n')); }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        static const char* LEVELS[] = {"debug", "warning", "critical", "fatal", "info"};
        std::lock_guard lock(mutex());
        lines().append(QStringLiteral("%1 %2 %3")
                           .arg(QString::fromLatin1(LEVELS[type]),
                                QString::fromLatin1(context.category ? context.category : ""), message));
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

class FostraSend : public ::testing::Test {
  protected:
    void SetUp() override {
        qunsetenv("ORB_FOSTRA_API_URL");
        qunsetenv("ORB_FOSTRA_USER_AGENT");
        ASSERT_TRUE(dir.isValid());
        fostra.add_account({.login = "jan", .apikey = KEY, .user_lvl = 3});
        cover = dir.filePath(QStringLiteral("okładka.png"));
        QFile file(cover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(COVER_BYTES);
    }

    FostraResult send(const QByteArray& marc, const QString& cover_path = {},
                      std::optional<qint64> replace_id = std::nullopt, int timeout_ms = 5000) {
        return send_to_fostra(auth, fostra.api_url(), meta, marc, cover_path, timeout_ms, replace_id);
    }

    // The message of the failure `call` throws as E; empty when it throws nothing.
    template <class E, class F>
    static QString failure(F call) {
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
    FostraAuth auth{QStringLiteral(" jan "), QStringLiteral(" ") + KEY + QStringLiteral("\t")};
    FostraMeta meta{{"status", "raw"}, {"source", "bn"}};
    const QByteArray small_record = one_record_titled("Lalka");
};

TEST_F(FostraSend, WholeFileWithCoverGoesOutExactlyAndTheCoverFollows) {
    const QByteArray file = polish_records();
    const FostraResult result = send(file, cover);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.status_code, 201);
    EXPECT_EQ(result.text, R"({"id":1,"ok":true})");

    const auto creates = fostra.requests("records.create");
    ASSERT_EQ(creates.size(), 1u);
    const RecordedRequest& create = creates[0];
    EXPECT_EQ(create.method, "POST");
    // The account travels in the body only, never in the address.
    EXPECT_EQ(create.query, (QList<QPair<QString, QString>>{{"action", "records.create"}}));
    EXPECT_EQ(create.header("Content-Type"), "application/json");
    EXPECT_EQ(create.header("User-Agent"), "Orbisca Fostra Desktop/0.9");
    const std::string expected =
        orb::testing::polish_create_payload("null", R"(,"login":"jan","apikey":"k1-sekret-9f3a")");
    std::string body = create.body.toStdString();
    const std::string b64 = file.toBase64().toStdString();
    const auto at = body.find(b64);
    ASSERT_NE(at, std::string::npos);
    body.replace(at, b64.size(), "B64");
    EXPECT_EQ(body, expected);

    const auto covers = fostra.requests("records.cover");
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0].method, "POST");
    EXPECT_EQ(covers[0].query,
              (QList<QPair<QString, QString>>{
                  {"login", "jan"}, {"apikey", KEY}, {"action", "records.cover"}, {"record_id", "1"}}));
    ASSERT_EQ(covers[0].parts.size(), 1);
    EXPECT_EQ(covers[0].parts[0].name, "cover");
    EXPECT_EQ(covers[0].parts[0].filename, QStringLiteral("okładka.png"));  // the name only, no folder
    EXPECT_EQ(covers[0].parts[0].content_type, "image/png");
    EXPECT_EQ(covers[0].parts[0].content, COVER_BYTES);
    EXPECT_EQ(covers[0].header("User-Agent"), "Orbisca Fostra Desktop/0.9");

    const auto stored = fostra.record(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->marc, file);
    EXPECT_EQ(stored->authors, "Austen, Jane");
    EXPECT_EQ(stored->cover, COVER_BYTES);
}

TEST_F(FostraSend, RecordSentWithACoverIsFoundByTheSaveTimeCheck) {
    const QByteArray file = polish_records();
    ASSERT_TRUE(send(file, cover).ok);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex()).toUpper();
    const auto rows = search_fostra_catalog(auth, fostra.api_url(), {.record_hash = digest}, 5);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["hash"], digest.toLower().toStdString());
    // Sending the same bytes again, with another cover, is the catalogue's duplicate.
    EXPECT_EQ(send(file).status_code, 409);
}

TEST_F(FostraSend, ReplaceIdOnlyWhenAboveZero) {
    fostra.add_record({.id = 5, .title = "Stara wersja", .status = "review", .hash = "stary"});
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
        meta["hash"] = QStringLiteral("hash-%1").arg(++n);  // a fresh digest: no 409
        const FostraResult result = send(small_record, {}, c.replace_id);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.status_code, c.status);
        const auto creates = fostra.requests("records.create");
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_TRUE(creates[0].body.endsWith(c.tail)) << creates[0].body.right(60).toStdString();
    }
    EXPECT_EQ(fostra.record(5)->title, "Lalka");
}

TEST_F(FostraSend, RefusalsAreResults) {
    const QString html_answer = QString::fromUtf8(FOSTRA_HTML_ANSWER);
    const struct {
        const char* shows;
        FakeResponse answer;
        int status;
        QString text;
        bool html_page;
    } CASES[] = {
        {"400 with an error", FakeFostraService::refusal(400, "Brak tytułu rekordu."), 400,
         "Brak tytułu rekordu.", false},
        {"422 with only a message", FakeResponse::json(R"({"ok":false,"message":" Zły rekord "})", 422), 422,
         "Zły rekord", false},
        // A web server's page is shown by its status and one plain sentence, never as the page.
        {"500 web server page", FakeFostraService::html_page(500), 500, html_answer, true},
        {"502 page sent as plain text", FakeResponse::text("\n  <!doctype HTML><p>Bad Gateway</p>", 502), 502,
         html_answer, true},
        {"503 page after a byte-order mark",
         FakeResponse::text("\xEF\xBB\xBF<HTML><body>x</body></HTML>", 503), 503, html_answer, true},
        {"400 JSON error under an HTML type is the service's",
         FakeResponse::text(R"({"ok":false,"error":"Rekord o tym hashu już istnieje."})", 400, "text/html"),
         400, "Rekord o tym hashu już istnieje.", false},
        // A script that sets no content type sends its plain refusal as text/html: it is that refusal.
        {"409 plain-text refusal under an HTML type is the service's",
         FakeResponse::text("Rekord o tym hashu już istnieje.", 409, "text/html; charset=UTF-8"), 409,
         "Rekord o tym hashu już istnieje.", false},
        {"500 empty page under an HTML type", FakeResponse::text("", 500, "text/html"), 500, "", false},
        {"500 text that only mentions a page", FakeResponse::text("Błąd: zobacz <html>", 500), 500,
         "Błąd: zobacz <html>", false},
        {"502 plain text", FakeFostraService::not_json(502), 502,
         "Parse error: syntax error, unexpected end of file", false},
        {"500 without a body", FakeResponse::json("", 500), 500, "", false},
        {"400 whose error is empty keeps the body", FakeResponse::json(R"({"ok":false,"error":""})", 400),
         400, R"({"ok":false,"error":""})", false},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        fostra.fail_next("records.create", c.answer);
        const FostraResult result = send(small_record, cover);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status_code, c.status);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.html_page, c.html_page);
        EXPECT_EQ(result.record_id, 0);
        EXPECT_FALSE(result.cover_sent);
        EXPECT_TRUE(fostra.requests("records.cover").empty());  // nothing was created
    }
}

// A web server's page sent with a status of 200..299 (a proxy's or the host's page) is no answer of
// the catalogue: the create is not confirmed, and a cover so answered did not demonstrably arrive.
// An empty body or other text with such a status is still the service's success.
TEST_F(FostraSend, APageWithASuccessStatusIsNoAnswer) {
    const QString html_answer = QString::fromUtf8(FOSTRA_HTML_ANSWER);
    fostra.add_record({.id = 57, .title = "Lalka", .hash = "inny"});
    const FakeResponse created_57 = FakeResponse::json(R"({"ok":true,"id":57})", 201);
    const struct {
        const char* shows;
        FakeResponse create;
        std::optional<FakeResponse> cover_answer;  // nothing: the catalogue's own
        std::optional<qint64> replace_id;
        bool ok;
        bool html_page;
        QString text;  // nothing: the body as sent
        qint64 record_id;
        std::size_t cover_requests;
        bool cover_sent;
        const char* warning;  // nullptr: nothing logged at warning level
    } CASES[] = {
        {"a create answered 200 by a page", FakeFostraService::html_page(200), std::nullopt, std::nullopt,
         false, true, html_answer, 0, 0, false, nullptr},
        {"a replace answered 200 by a page", FakeFostraService::html_page(200), std::nullopt, 57, false, true,
         html_answer, 0, 0, false, nullptr},
        {"a 201 page in lower case after a byte-order mark and blanks, typed as JSON",
         FakeResponse::json("\xEF\xBB\xBF \r\n\t<!doctype html><title>x</title>", 201), std::nullopt,
         std::nullopt, false, true, html_answer, 0, 0, false, nullptr},
        {"a 202 page that opens with its html element", FakeResponse::text("<HTML lang=\"pl\"></HTML>", 202),
         std::nullopt, std::nullopt, false, true, html_answer, 0, 0, false, nullptr},
        {"the create's own cover upload answered 200 by a page",
         created_57,
         FakeFostraService::html_page(200),
         std::nullopt,
         true,
         false,
         {},
         57,
         1,
         false,
         "Okładka nie została wysłana: Błąd wysyłania okładki: HTTP 200. "
         "Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra."},
        // The guards: what is not a page stays the answer it is.
        {"201 with an empty body",
         FakeResponse::json("", 201),
         std::nullopt,
         std::nullopt,
         true,
         false,
         {},
         0,
         0,
         false,
         nullptr},
        {"201 with plain text",
         FakeResponse::text("Zapisano.", 201),
         std::nullopt,
         std::nullopt,
         true,
         false,
         {},
         0,
         0,
         false,
         "Okładka nie została wysłana:"},
        {"201 with text that only mentions a page",
         FakeResponse::text("Zapisano <html>", 201),
         std::nullopt,
         std::nullopt,
         true,
         false,
         {},
         0,
         0,
         false,
         "Okładka nie została wysłana:"},
        {"the service's JSON under an HTML type",
         FakeResponse::text(R"({"ok":true,"id":57})", 201, "text/html"),
         std::nullopt,
         std::nullopt,
         true,
         false,
         {},
         57,
         1,
         true,
         nullptr},
        {"a cover upload answered 200 with plain text",
         created_57,
         FakeResponse::text("OK", 200),
         std::nullopt,
         true,
         false,
         {},
         57,
         1,
         true,
         nullptr},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        LogCapture log;
        fostra.fail_next("records.create", c.create);
        if (c.cover_answer) fostra.fail_next("records.cover", *c.cover_answer);
        const FostraResult result = send(small_record, cover, c.replace_id);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.status_code, c.create.status);
        EXPECT_EQ(result.html_page, c.html_page);
        EXPECT_EQ(result.text, c.text.isNull() ? QString::fromUtf8(c.create.body) : c.text);
        EXPECT_EQ(result.record_id, c.record_id);
        EXPECT_EQ(fostra.requests("records.cover").size(), c.cover_requests);
        EXPECT_EQ(result.cover_sent, c.cover_sent);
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
    }
}

TEST_F(FostraSend, DuplicateDigestIsRefusedWith409) {
    fostra.add_record({.title = "Lalka", .hash = "abc123"});
    meta["hash"] = QStringLiteral(" abc123 ");
    const FostraResult result = send(small_record, cover);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status_code, 409);
    EXPECT_EQ(result.text, "Rekord o tym hashu już istnieje.");
    EXPECT_TRUE(fostra.requests("records.cover").empty());
}

TEST_F(FostraSend, UnreachableServiceFailsWithoutNamingTheAddressOrKey) {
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
        const QString message =
            failure<ServiceError>([&] { send(small_record, cover, std::nullopt, /*timeout_ms=*/800); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Brak połączenia z API Fostra: ")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("127.0.0.1")));
        EXPECT_FALSE(message.contains(KEY));
        EXPECT_TRUE(log.joined().contains(QStringLiteral("Błąd połączenia przy records.create")))
            << log.joined().toStdString();
        EXPECT_FALSE(log.joined().contains(KEY));
    }
    EXPECT_TRUE(fostra.requests("records.cover").empty());
}

TEST_F(FostraSend, NothingIsSentForABadRecordOrAMissingAccount) {
    const QString parse_failure =
        failure<ServiceError>([&] { send_to_fostra({}, fostra.api_url(), meta, "nie MARC", cover); });
    // The record is read before the account: the user learns what is wrong with the record first.
    EXPECT_TRUE(parse_failure.startsWith(QStringLiteral("Nie udało się sparsować rekordu MARC21: ")))
        << parse_failure.toStdString();

    for (const FostraAuth& account : {FostraAuth{"", KEY}, FostraAuth{"jan", "  "}}) {
        EXPECT_EQ(failure<InputError>([&] { send_to_fostra(account, fostra.api_url(), meta, small_record); }),
                  QString::fromUtf8(FOSTRA_MISSING_CREDENTIALS));
    }
    EXPECT_TRUE(fostra.requests().empty());
}

TEST_F(FostraSend, CoverStepFollowsTheCreateAnswer) {
    fostra.add_record({.id = 57, .title = "Lalka", .hash = "inny"});
    const struct {
        const char* shows;
        FakeResponse create;
        std::optional<FakeResponse> cover_answer;
        const char* record_id;  // nullptr: no cover request
        const char* warning;    // nullptr: nothing logged at warning level
        qint64 created_id;      // the identifier the result gives
        bool cover_sent;        // the result says the cover went up
    } CASES[] = {
        {"201 with id 57", FakeResponse::json(R"({"ok":true,"id":57})", 201), std::nullopt, "57", nullptr, 57,
         true},
        {"id sent as text", FakeResponse::json(R"({"ok":true,"id":"57"})", 201), std::nullopt, "57", nullptr,
         57, true},
        {"no id", FakeResponse::json(R"({"ok":true})", 201), std::nullopt, nullptr, nullptr, 0, false},
        {"id null", FakeResponse::json(R"({"ok":true,"id":null})", 201), std::nullopt, nullptr, nullptr, 0,
         false},
        {"id 0", FakeResponse::json(R"({"ok":true,"id":0})", 201), std::nullopt, nullptr, nullptr, 0, false},
        {"empty body", FakeResponse::json("", 201), std::nullopt, nullptr, nullptr, 0, false},
        {"id that is no number", FakeResponse::json(R"({"ok":true,"id":"abc"})", 201), std::nullopt, nullptr,
         "Okładka nie została wysłana:", 0, false},
        {"answer that is no JSON", FakeFostraService::not_json(201), std::nullopt, nullptr,
         "Okładka nie została wysłana:", 0, false},
        {"upload refused with 500", FakeResponse::json(R"({"ok":true,"id":57})", 201),
         FakeFostraService::refusal(500, "Dysk pełny"), "57",
         "Okładka nie została wysłana: Błąd wysyłania okładki: Dysk pełny", 57, false},
        {"upload connection dropped", FakeResponse::json(R"({"ok":true,"id":57})", 201),
         FakeFostraService::dropped(), "57", "Okładka nie została wysłana:", 57, false},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        LogCapture log;
        fostra.fail_next("records.create", c.create);
        if (c.cover_answer) fostra.fail_next("records.cover", *c.cover_answer);
        const FostraResult result = send(small_record, cover);

        // Whatever happens to the cover, the result is the create's.
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.status_code, 201);
        EXPECT_EQ(result.text, QString::fromUtf8(c.create.body));
        EXPECT_FALSE(result.html_page);
        EXPECT_EQ(result.record_id, c.created_id);
        EXPECT_EQ(result.cover_sent, c.cover_sent);
        const auto covers = fostra.requests("records.cover");
        if (c.record_id) {
            ASSERT_EQ(covers.size(), 1u);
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
        EXPECT_FALSE(log.joined().contains(KEY));
    }
}

// The caller may hold the cover back after a create that took the record (its window was closed
// meanwhile): it is asked once, right before the upload, and the record stays without the cover.
TEST_F(FostraSend, TheCallerMayHoldTheCoverBackAfterTheCreate) {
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
        meta["hash"] = QStringLiteral("h-%1").arg(++n);
        int asked = 0;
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
        EXPECT_EQ(result.cover_sent, c.uploaded);
        if (!c.create) {
            EXPECT_TRUE(result.ok);
            ASSERT_TRUE(fostra.record(result.record_id));
            EXPECT_EQ(fostra.record(result.record_id)->cover, c.uploaded ? COVER_BYTES : QByteArray());
        }
    }
}

TEST_F(FostraSend, NoCoverRequestWithoutACoverFile) {
    for (const QString& path : {QString(), dir.filePath(QStringLiteral("brak.png"))}) {
        fostra.clear_requests();
        meta["hash"] = QStringLiteral("h-") + path.right(8);
        const FostraResult result = send(small_record, path);
        EXPECT_TRUE(result.ok) << result.text.toStdString();
        // The answer names the new record; no cover went up for it.
        EXPECT_GT(result.record_id, 0);
        EXPECT_FALSE(result.cover_sent);
        EXPECT_EQ(fostra.requests("records.create").size(), 1u);
        EXPECT_TRUE(fostra.requests("records.cover").empty());
    }
}

TEST_F(FostraSend, CoverUploadOnItsOwn) {
    const qint64 id = fostra.add_record({.title = "Lalka"});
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
        file.write("bytes");
        file.close();
        _upload_cover(auth, fostra.api_url(), id, path);
        ASSERT_EQ(fostra.requests("records.cover").size(), 1u);
        EXPECT_EQ(fostra.requests("records.cover")[0].parts[0].content_type, f.type);
        EXPECT_EQ(fostra.record(id)->cover_filename, QString::fromLatin1(f.name));
    }

    const struct {
        const char* shows;
        FakeResponse answer;
        QString message;
    } REFUSALS[] = {
        {"error text", FakeFostraService::refusal(413, "Plik za duży."),
         "Błąd wysyłania okładki: Plik za duży."},
        {"no error text", FakeResponse::json("", 500), "Błąd wysyłania okładki: 500"},
        {"a web server's page", FakeFostraService::html_page(502),
         "Błąd wysyłania okładki: HTTP 502. Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra."},
        {"a page as plain text", FakeResponse::text("<!DOCTYPE html><html>413</html>", 413),
         "Błąd wysyłania okładki: HTTP 413. Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra."},
        {"a page with status 200", FakeFostraService::html_page(200),
         "Błąd wysyłania okładki: HTTP 200. Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra."},
        {"a plain-text refusal under an HTML type",
         FakeResponse::text("Nieobsługiwany format.", 415, "text/html"),
         "Błąd wysyłania okładki: Nieobsługiwany format."},
    };
    for (const auto& r : REFUSALS) {
        SCOPED_TRACE(r.shows);
        fostra.fail_next("records.cover", r.answer);
        EXPECT_EQ(failure<ServiceError>([&] { _upload_cover(auth, fostra.api_url(), id, cover); }),
                  r.message);
    }
    // The fake's own refusal of a record it does not hold comes through the same way.
    EXPECT_EQ(failure<ServiceError>([&] { _upload_cover(auth, fostra.api_url(), 999, cover); }),
              "Błąd wysyłania okładki: Nie znaleziono rekordu.");
    EXPECT_EQ(failure<InputError>([&] {
                  _upload_cover({"jan", ""}, fostra.api_url(), id, cover);
              }),
              QString::fromUtf8(FOSTRA_MISSING_CREDENTIALS));
    fostra.fail_next("records.cover", FakeFostraService::dropped());
    EXPECT_FALSE(
        failure<http::TransportError>([&] { _upload_cover(auth, fostra.api_url(), id, cover); }).isEmpty());
}

TEST_F(FostraSend, KeyNeverReachesTheLogOrTheText) {
    LogCapture log;
    // A service that echoes the request back in its refusal.
    fostra.fail_next("records.create", FakeFostraService::refusal(500, "apikey=" + KEY + " odrzucony"));
    const FostraResult result = send(small_record, cover);
    EXPECT_EQ(result.status_code, 500);
    EXPECT_FALSE(result.text.contains(KEY)) << result.text.toStdString();
    EXPECT_TRUE(result.text.contains(QStringLiteral("odrzucony")));
    EXPECT_FALSE(log.joined().contains(KEY)) << log.joined().toStdString();
}

}  // namespace
