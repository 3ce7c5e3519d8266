// The catalogue client's transport, access check and search, against the fake catalogue on loopback.
#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>

#include "fakes/fake_fostra_service.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"

using namespace orb;
using orb::fakes::FakeFostraAccount;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;
using Pairs = QList<QPair<QString, QString>>;

namespace {

// Message when the login or key is blank after trimming. The access check returns it with verified
// false, the search throws it as InputError, and in both cases no request is made.
const QString MISSING = QStringLiteral("Brak login/apikey Fostra w konfiguracji aplikacji.");
// Prefix of every connection failure message. The tests check the prefix and that some reason
// follows, since the wording after it varies.
const QString CONNECTION = QStringLiteral("Brak połączenia z API Fostra: ");

// Sets (or clears, with nullptr) an environment variable for one test and puts it back afterwards.
class EnvGuard {
  public:
    // had_ is read before the change, so the destructor can tell an unset variable from one set to
    // an empty value. name_ keeps the pointer, not a copy, so the name must outlive the guard, as
    // the string literals used here do.
    EnvGuard(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    // Restores the variable as it was before the guard, unsetting it if it had not been set.
    ~EnvGuard() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Lines written to the client's diagnostic channel while it lives.
class LogCapture {
  public:
    // Clears the lines left by an earlier capture, then installs the handler, keeping the handler
    // it replaces. The lines are shared statics, so one capture should live at a time; while it
    // lives, messages of other categories are dropped, not passed on.
    LogCapture() {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the earlier handler back; the captured lines stay until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QStringList fostra_lines() const {
        std::lock_guard lock(mutex());
        return lines();
    }

  private:
    // Statics inside functions, because the handler is a plain function pointer with no object to
    // hold state. The mutex guards the list against messages logged from other threads.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    // The category pointer may be null, so it is checked before being compared with "orb.fostra".
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category) == "orb.fostra") {
            std::lock_guard lock(mutex());
            lines().append(message);
        }
    }
    QtMessageHandler previous_ = nullptr;
};

class FostraClientTest : public ::testing::Test {
  protected:
    // Three accounts: jan with level 2 and a padded name, bez with no user_lvl at all, and stary
    // marked inactive. The access-check rows rely on each of them.
    void SetUp() override {
        fostra.add_account({.login = "jan",
                            .apikey = "k1-SEKRET",
                            .user_lvl = 2,
                            .full_name = "  Jan Kowalski ",
                            .email = "jan@example.org"});
        fostra.add_account({.login = "bez", .apikey = "k2-SEKRET", .user_lvl = QJsonValue::Undefined});
        fostra.add_account({.login = "stary", .apikey = "k3-SEKRET", .active = false});
    }
    // Credentials that match the jan account.
    FostraAuth jan{"jan", "k1-SEKRET"};
    // The variables must not leak in from the environment that runs the tests.
    EnvGuard no_url{"ORB_FOSTRA_API_URL", nullptr};
    EnvGuard no_agent{"ORB_FOSTRA_USER_AGENT", nullptr};
    // Declared after the guards, so the variables are cleared before the fake starts and are put
    // back only after it is destroyed.
    FakeFostraService fostra;
};

// Stores count records with unpadded ids b0, b1, … and matching titles, all with one status.
void add_records(FakeFostraService& fostra, int count, const QString& status = "published") {
    for (int i = 0; i < count; ++i) {
        fostra.add_record({.idek = QStringLiteral("b%1").arg(i),
                           .title = QStringLiteral("Tytuł %1").arg(i),
                           .status = status});
    }
}

// Text of a row's key read through _json_text; a missing key is passed in as a null JSON value.
QString text(const FostraSearchRow& row, const char* key) {
    return _json_text(row.value(key, nlohmann::ordered_json()));
}

}  // namespace

// ---- Access check ------------------------------------------------------------------------------

TEST_F(FostraClientTest, AccessCheckOutcomesInOrder) {
    // answer scripts the next auth.verify reply; without it the fake answers from its accounts.
    // request_made is false only where blank credentials must stop the check before anything is
    // sent.
    struct Case {
        const char* shows;
        FostraAuth auth;
        std::optional<FakeResponse> answer;  // scripted instead of the service's own
        bool verified;
        std::optional<int> user_lvl;
        bool connection_error;
        QString message;  // exact, or the prefix for connection errors
        bool request_made = true;
    };
    // The rows follow the order of the checks. Blank credentials come first, then the connection,
    // then the HTTP status, which wins over any body: a 401 page reads as a wrong key, and 302 or
    // 500 fail with their status. Next the body must be JSON, and ok must be the boolean true, so
    // "true", 1, null and a list all fail generically, while ok false shows the trimmed error. A
    // missing or null user_lvl means 1, decimal text is read after trimming, and other text or a
    // fraction gives 0.
    const std::vector<Case> cases = {
        {"empty login: no request", {"", "k1-SEKRET"}, {}, false, {}, false, MISSING, false},
        {"key of blanks only: no request", {"jan", "   "}, {}, false, {}, false, MISSING, false},
        {"dropped connection", jan, FakeFostraService::dropped(), false, {}, true, CONNECTION},
        {"wrong key", {"jan", "zly"}, {}, false, {}, false, "Nieprawidłowy login/apikey."},
        {"inactive account", {"stary", "k3-SEKRET"}, {}, false, {}, false, "Konto API jest nieaktywne."},
        {"401 with a page, status wins over the body",
         jan,
         FakeFostraService::html_page(401),
         false,
         {},
         false,
         "Nieprawidłowy login/apikey."},
        {"server error",
         jan,
         FakeFostraService::html_page(500),
         false,
         {},
         false,
         "Weryfikacja API nieudana (HTTP 500)."},
        {"302 is not success",
         jan,
         FakeResponse::json(R"({"ok":true})", 302),
         false,
         {},
         false,
         "Weryfikacja API nieudana (HTTP 302)."},
        {"HTML page with 200",
         jan,
         FakeFostraService::html_page(200),
         false,
         {},
         false,
         "Weryfikacja API zwróciła niepoprawny JSON."},
        {"empty body",
         jan,
         FakeResponse::json(""),
         false,
         {},
         false,
         "Weryfikacja API zwróciła niepoprawny JSON."},
        {"ok false with error",
         jan,
         FakeResponse::json(R"({"ok":false,"error":" Konto zablokowane "})"),
         false,
         {},
         false,
         "Konto zablokowane"},
        {"ok as a string",
         jan,
         FakeResponse::json(R"({"ok":"true","user_lvl":1})"),
         false,
         {},
         false,
         "Nie udało się zweryfikować API."},
        {"ok as 1",
         jan,
         FakeResponse::json(R"({"ok":1})"),
         false,
         {},
         false,
         "Nie udało się zweryfikować API."},
        {"null answer counts as an empty object",
         jan,
         FakeResponse::json("null"),
         false,
         {},
         false,
         "Nie udało się zweryfikować API."},
        {"list answer",
         jan,
         FakeResponse::json(R"([{"ok":true}])"),
         false,
         {},
         false,
         "Nie udało się zweryfikować API."},
        {"verified moderator", jan, {}, true, 2, false, "OK"},
        {"verified without user_lvl is level 1", {"bez", "k2-SEKRET"}, {}, true, 1, false, "OK"},
        {"null user_lvl is level 1", jan, FakeResponse::json(R"({"ok":true,"user_lvl":null})"), true, 1,
         false, "OK"},
        {"user_lvl as decimal text", jan, FakeResponse::json(R"({"ok":true,"user_lvl":" 3 "})"), true, 3,
         false, "OK"},
        {"user_lvl not a number gives no rights", jan,
         FakeResponse::json(R"({"ok":true,"user_lvl":"admin"})"), true, 0, false, "OK"},
        {"user_lvl 2.5 gives no rights", jan, FakeResponse::json(R"({"ok":true,"user_lvl":2.5})"), true, 0,
         false, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        // Only the next auth.verify reply is scripted; unscripted rows get the fake's own answer.
        if (c.answer) fostra.fail_next("auth.verify", *c.answer);
        const FostraAccessCheck r = verify_fostra_access(c.auth, fostra.api_url());
        EXPECT_EQ(r.verified, c.verified);
        EXPECT_EQ(r.user_lvl, c.user_lvl);
        EXPECT_EQ(r.is_connection_error, c.connection_error);
        if (c.connection_error) {
            EXPECT_TRUE(r.message.startsWith(CONNECTION)) << r.message.toStdString();
            // The prefix alone is not enough: some reason must follow it.
            EXPECT_GT(r.message.size(), CONNECTION.size());
        } else {
            EXPECT_EQ(r.message, c.message);
        }
        // Every row except the two blank-credential ones reaches the fake exactly once.
        EXPECT_EQ(fostra.requests().size(), c.request_made ? 1u : 0u);
    }
}

TEST_F(FostraClientTest, AccessCheckSendsTrimmedCredentialsAndReadsTheUser) {
    // Login and key are trimmed, a tab included, before they go out as GET parameters in the order
    // login, apikey, action with the default user agent. The full name is trimmed from the answer.
    const FostraAccessCheck r = verify_fostra_access({"  jan ", " k1-SEKRET\t"}, fostra.api_url());
    ASSERT_TRUE(r.verified);
    EXPECT_EQ(r.full_name, "Jan Kowalski");
    EXPECT_EQ(r.email, "jan@example.org");
    const auto requests = fostra.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query,
              (Pairs{{"login", "jan"}, {"apikey", "k1-SEKRET"}, {"action", "auth.verify"}}));
    EXPECT_EQ(requests[0].header("User-Agent"), "Orbisca Fostra Desktop/0.9");

    // Without a name but with an e-mail address.
    fostra.fail_next("auth.verify", FakeResponse::json(R"({"ok":true,"user_lvl":3,"email":" a@b.pl "})"));
    const FostraAccessCheck plain = verify_fostra_access(jan, fostra.api_url());
    EXPECT_EQ(plain.user_lvl, 3);
    EXPECT_EQ(plain.full_name, "");
    EXPECT_EQ(plain.email, "a@b.pl");
}

TEST_F(FostraClientTest, AccessCheckTimeOutIsAConnectionError) {
    fostra.fail_next("auth.verify", FakeFostraService::slow(FakeResponse::json(R"({"ok":true})"), 1500));
    // A reply delayed beyond the time given is reported in the result as a connection error, not
    // thrown.
    const FostraAccessCheck r = verify_fostra_access(jan, fostra.api_url(), 200);
    EXPECT_FALSE(r.verified);
    EXPECT_TRUE(r.is_connection_error);
    EXPECT_TRUE(r.message.startsWith(CONNECTION)) << r.message.toStdString();
}

// ---- Address, user agent, credentials in messages ---------------------------------------------

TEST_F(FostraClientTest, EnvironmentReplacesAddressAndUserAgentAtEveryRequest) {
    // An address the test expects to fail to connect, so any request that does reach the fake must
    // have taken its address from the variable.
    const QString dead = QStringLiteral("http://127.0.0.1:1/fostra/api.php");
    {
        // The variable, padded with blanks and a newline, is trimmed and overrides the address
        // given as argument, so the check reaches the fake.
        EnvGuard url("ORB_FOSTRA_API_URL", ("  " + fostra.api_url() + " \n").toUtf8().constData());
        EnvGuard agent("ORB_FOSTRA_USER_AGENT", "  Testowy Agent/1.0 ");
        EXPECT_TRUE(verify_fostra_access(jan, dead).verified);
        const auto requests = fostra.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("User-Agent"), "Testowy Agent/1.0");
    }
    {
        EnvGuard blank("ORB_FOSTRA_API_URL", "   ");
        EnvGuard agent("ORB_FOSTRA_USER_AGENT", " ");
        // A blank variable leaves the injected address, which here is trimmed too.
        EXPECT_TRUE(verify_fostra_access(jan, " " + fostra.api_url() + " ").verified);
        // A blank agent variable falls back to the default agent.
        EXPECT_EQ(fostra.requests().back().header("User-Agent"), "Orbisca Fostra Desktop/0.9");
    }
    // Read again: with the variables gone, the injected dead address is used.
    const FostraAccessCheck r = verify_fostra_access(jan, dead);
    EXPECT_TRUE(r.is_connection_error);
    // The dead address never reaches the fake, so its log still holds only the two earlier
    // requests.
    EXPECT_EQ(fostra.requests().size(), 2u);
}

TEST_F(FostraClientTest, InvalidAddressIsAConnectionErrorWithoutTheAddress) {
    EnvGuard url("ORB_FOSTRA_API_URL", "http://fostra.example.org/fostra/api.php?x=k1-SEKRET");
    // The variable's address is rejected before any request. The message keeps the connection
    // prefix but holds neither the host nor the key from its query.
    const FostraAccessCheck r = verify_fostra_access(jan, fostra.api_url());
    EXPECT_TRUE(r.is_connection_error);
    EXPECT_TRUE(r.message.startsWith(CONNECTION));
    EXPECT_FALSE(r.message.contains("example.org")) << r.message.toStdString();
    EXPECT_FALSE(r.message.contains("SEKRET"));
    EXPECT_TRUE(fostra.requests().empty());
}

// The key is masked wherever it stands; the login only where it is a request parameter, never
// inside the words of a message (a short login like "an" sits in many of them).
TEST(FostraRedaction, KeyEverywhereLoginOnlyAsARequestParameter) {
    // The key is matched raw or percent-encoded, with escapes in either letter case. The login is
    // masked only as the whole value of a parameter named exactly login, a value that ends at a
    // blank, "&" or a period. It is compared after decoding %XX and "+", ignoring letter case,
    // even where the parameter sits percent-encoded inside another one. "login=anna" and
    // "xlogin=an" therefore stay.
    struct Case {
        const char* shows;
        QString login;
        QString text;
        QString expected;
    };
    // A key holding "+", "/" and "=", each of which changes under percent-encoding.
    const QString KEY = "ab+c/d=";
    const std::vector<Case> cases = {
        {"plain key", "Ala", "Failed: apikey=ab+c/d=", "Failed: apikey=***"},
        {"percent-encoded key", "Ala", "GET /api.php?apikey=ab%2Bc%2Fd%3D", "GET /api.php?apikey=***"},
        {"lower-case percent escapes", "Ala", "apikey=ab%2bc%2fd%3d", "apikey=***"},
        {"key inside a message", "an", "Klucz ab+c/d= wygasł", "Klucz *** wygasł"},
        {"login in a query string", "Ala", "login=Ala Nowak&x", "login=*** Nowak&x"},
        {"short login inside words stays", "an", "Nieprawidłowe dane logowania dla konta jan",
         "Nieprawidłowe dane logowania dla konta jan"},
        {"short login alone in a message stays", "an", "Konto an jest zablokowane.",
         "Konto an jest zablokowane."},
        {"short login in an address", "an",
         "GET http://h/fostra/api.php?action=auth.verify&login=an&apikey=ab%2Bc%2Fd%3D failed",
         "GET http://h/fostra/api.php?action=auth.verify&login=***&apikey=*** failed"},
        {"login first in the query, a period after it", "an", "/api.php?login=an.", "/api.php?login=***."},
        {"another login that begins with it", "an", "login=anna&x=1", "login=anna&x=1"},
        {"a key named like it", "an", "xlogin=an", "xlogin=an"},
        {"login percent-encoded", "jan@bib.pl", "?login=jan%40bib.pl&x", "?login=***&x"},
        {"login with escapes in lower case", "jan@bib.pl", "?login=jan%40BIB.pl", "?login=***"},
        {"login with a blank, form-encoded", "Ala Nowak", "?login=Ala+Nowak&apikey=x", "?login=***&apikey=x"},
        {"login in an address inside a parameter", "jan@bib.pl", "next=%2Fapi.php%3Flogin%3Djan%2540bib.pl",
         "next=%2Fapi.php%3Flogin%3D***"},
        {"nothing to mask", "an", "Connection refused", "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(_redact_credentials(c.text, c.login, KEY), c.expected);
    }
    // An empty login and key leave any text unchanged.
    EXPECT_EQ(_redact_credentials("x", "", ""), "x");
}

// A refusal that names the account with a short login reaches the user whole; its key does not.
TEST_F(FostraClientTest, RefusalNamingTheAccountKeepsItsWords) {
    // The login "an" sits inside the word "jan" of the refusal, so it must stay, while the key in
    // brackets is masked. All three calls show the same text: the check and approve return it, and
    // the search throws it.
    const FostraAuth an{"an", "k2-SEKRET"};
    const QString refusal = "Nieprawidłowe dane logowania dla konta jan (klucz k2-SEKRET)";
    const QString shown = "Nieprawidłowe dane logowania dla konta jan (klucz ***)";

    fostra.fail_next("auth.verify", FakeFostraService::refusal(200, refusal));
    EXPECT_EQ(verify_fostra_access(an, fostra.api_url()).message, shown);

    fostra.fail_next("records.search", FakeFostraService::refusal(403, refusal));
    try {
        search_fostra_catalog(an, fostra.api_url(), {.title = "Lalka"});
        FAIL() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.message(), shown);
    }

    fostra.fail_next("records.status", FakeFostraService::refusal(403, refusal));
    EXPECT_EQ(approve_fostra_record(an, fostra.api_url(), 1).message, shown);
}

TEST_F(FostraClientTest, RefusalEchoingTheKeyNeverShowsOrLogsIt) {
    // Three failing searches each write one line to the orb.fostra category: a refusal that echoes
    // the key, a non-JSON 502 and a dropped connection. Neither the thrown message nor any line
    // may hold the key or the api.php path of the address.
    LogCapture log;
    fostra.fail_next("records.search",
                     FakeFostraService::refusal(403, "Klucz k1-SEKRET dla jan jest nieaktywny"));
    try {
        search_fostra_catalog(jan, fostra.api_url(), {.title = "Lalka"});
        FAIL() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_FALSE(e.message().contains("SEKRET")) << e.what();
        EXPECT_TRUE(e.message().startsWith("Klucz ***")) << e.what();
    }
    fostra.fail_next("records.search", FakeFostraService::not_json(502));
    EXPECT_THROW(search_fostra_catalog(jan, fostra.api_url()), ServiceError);
    fostra.fail_next("records.search", FakeFostraService::dropped());
    EXPECT_THROW(search_fostra_catalog(jan, fostra.api_url()), ServiceError);

    const QStringList lines = log.fostra_lines();
    // Exactly one line per failure, in the order the failures happened.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Błąd API Fostra:"));
    EXPECT_TRUE(lines[1].startsWith("Niepoprawny JSON z API Fostra"));
    EXPECT_TRUE(lines[2].startsWith("Błąd połączenia z API Fostra"));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("SEKRET")) << line.toStdString();
        EXPECT_FALSE(line.contains("api.php")) << line.toStdString();
    }
}

// ---- Status vocabularies and answers -----------------------------------------------------------

TEST(FostraStatus, BothVocabularies) {
    // _map_status_to_new trims and lowercases its input. It maps raw and niezweryfikowany to
    // "review", accepted, verified and published to "published", rejected to "archived", and empty
    // to "review", and keeps anything else lowercased. _map_status_to_legacy maps "review" to raw,
    // "published" to zweryfikowany and "archived" to rejected; it keeps the older names lowercased
    // and returns empty for empty. zweryfikowany comes through both unchanged.
    struct Case {
        QString input;
        QString to_new;
        QString to_legacy;
    };
    const std::vector<Case> cases = {
        {"raw", "review", "raw"},
        {" Review ", "review", "raw"},
        {"niezweryfikowany", "review", "niezweryfikowany"},
        {"accepted", "published", "accepted"},
        {"VERIFIED", "published", "verified"},
        {"published", "published", "zweryfikowany"},
        {"archived", "archived", "rejected"},
        {"rejected", "archived", "rejected"},
        {"", "review", ""},
        {" Draft ", "draft", "draft"},
        {"zweryfikowany", "zweryfikowany", "zweryfikowany"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(_map_status_to_new(c.input), c.to_new);
        EXPECT_EQ(_map_status_to_legacy(c.input), c.to_legacy);
    }
}

TEST(FostraAnswers, ErrorTextOfAnAnswer) {
    struct Case {
        const char* shows;
        QByteArray body;
        QString expected;
    };
    // The trimmed "error" wins when not empty, otherwise "message" is used, and a number comes
    // back as text. JSON null counts as an empty object and gives nothing, while a body that is
    // not a JSON object, such as a list or a page, comes back whole but trimmed.
    const std::vector<Case> cases = {
        {"error wins", R"({"error":" Brak rekordu ","message":"m"})", "Brak rekordu"},
        {"message when no error", R"({"error":"","message":"Tylko wiadomość"})", "Tylko wiadomość"},
        {"neither", R"({"ok":false})", ""},
        {"empty body", "", ""},
        {"JSON null is an empty object", "null", ""},
        {"a list is not an object", R"([1,2])", "[1,2]"},
        {"a page gives its text", "  <html>Błąd</html>\n", "<html>Błąd</html>"},
        {"a number error as text", R"({"error":42})", "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(_extract_error_from_response(c.body), c.expected);
    }
}

// ---- Search ------------------------------------------------------------------------------------

TEST_F(FostraClientTest, SearchSendsTheFiltersAsTheServiceExpects) {
    // Filters are trimmed. The hash is lowercased and sent as "hash", and the record id as "idek".
    // The work type has no parameter of its own and is appended to q after a blank. The status
    // goes out in the new vocabulary, raw as "review". Limit 5 and offset 0 close the query.
    search_fostra_catalog(jan, fostra.api_url(),
                          {.author = " Prus ",
                           .title = " Lalka",
                           .publisher = "PIW ",
                           .work_type = " mapy ",
                           .record_hash = " ABCDEF0123 ",
                           .record_id = " b1 ",
                           .q = " Bolesław ",
                           .status = "raw"},
                          5);
    // Counts only search requests.
    const auto requests = fostra.requests("records.search");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, (Pairs{{"login", "jan"},
                                        {"apikey", "k1-SEKRET"},
                                        {"action", "records.search"},
                                        {"author", "Prus"},
                                        {"title", "Lalka"},
                                        {"publisher", "PIW"},
                                        {"hash", "abcdef0123"},
                                        {"idek", "b1"},
                                        {"q", "Bolesław mapy"},
                                        {"status", "review"},
                                        {"limit", "5"},
                                        {"offset", "0"}}));
    EXPECT_EQ(requests[0].header("User-Agent"), "Orbisca Fostra Desktop/0.9");
}

TEST_F(FostraClientTest, SearchFilterForms) {
    struct Case {
        const char* shows;
        FostraSearchFilters filters;
        Pairs sent;  // after login, apikey, action; before limit, offset
    };
    // Blank filters are left out entirely, and the work type becomes q on its own. draft and
    // zweryfikowany go out as they are, while " Verified " becomes "published".
    const std::vector<Case> cases = {
        {"nothing given sends no filter", {}, {}},
        {"blank filters are not sent", {.author = "  ", .q = " ", .status = "  "}, {}},
        {"work type alone becomes q", {.work_type = "mapy"}, {{"q", "mapy"}}},
        {"work type after an author's name",
         {.work_type = "mapy", .q = "Kowalski"},
         {{"q", "Kowalski mapy"}}},
        {"draft stays draft", {.status = "draft"}, {{"status", "draft"}}},
        {"zweryfikowany is sent unchanged", {.status = "zweryfikowany"}, {{"status", "zweryfikowany"}}},
        {"verified becomes published", {.status = " Verified "}, {{"status", "published"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        fostra.clear_requests();
        search_fostra_catalog(jan, fostra.api_url(), c.filters, 10);
        const auto requests = fostra.requests();
        ASSERT_EQ(requests.size(), 1u);
        // Every search starts with the credentials and action and ends with limit and offset, so
        // each row lists only what comes between them.
        Pairs expected{{"login", "jan"}, {"apikey", "k1-SEKRET"}, {"action", "records.search"}};
        expected += c.sent;
        expected += Pairs{{"limit", "10"}, {"offset", "0"}};
        EXPECT_EQ(requests[0].query, expected);
    }
}

TEST_F(FostraClientTest, SearchWithEmptyCredentialsFailsBeforeAnyRequest) {
    // A login or key that is empty, or blank after trimming as in the last pair, throws InputError
    // with MISSING. The empty log shows that no pair reached the fake.
    for (const FostraAuth& auth : {FostraAuth{"", "k"}, FostraAuth{"jan", ""}, FostraAuth{" ", " "}}) {
        try {
            search_fostra_catalog(auth, fostra.api_url());
            ADD_FAILURE() << "no failure";
        } catch (const InputError& e) {
            EXPECT_EQ(e.message(), MISSING);
        }
    }
    EXPECT_TRUE(fostra.requests().empty());
}

TEST_F(FostraClientTest, SearchPaging) {
    struct Case {
        const char* shows;
        int records;
        std::optional<int> limit;
        QStringList offsets;  // of the requests made
        QString page_size;
        int rows;
    };
    // Without a limit, pages of 100 are asked for from offset 0, and a next page only after a full
    // one, so 100 records take two requests and the second finds none. With a limit, one request
    // asks for that many, at least 1 and at most 500, and the rows are cut to it: 20 records with
    // limit 5 give 5, and limit 1000 asks for 500.
    const std::vector<Case> cases = {
        {"unlimited, a short first page ends it", 99, std::nullopt, {"0"}, "100", 99},
        {"unlimited, a full page asks for the next", 100, std::nullopt, {"0", "100"}, "100", 100},
        {"unlimited, three pages", 250, std::nullopt, {"0", "100", "200"}, "100", 250},
        {"unlimited, no records", 0, std::nullopt, {"0"}, "100", 0},
        {"limit 5 is one request", 20, 5, {"0"}, "5", 5},
        {"the default limit of 100", 150, FOSTRA_DEFAULT_SEARCH_LIMIT, {"0"}, "100", 100},
        {"limit 1000 asks for 500 and gets at most 500", 600, 1000, {"0"}, "500", 500},
        {"a limit below 1 counts as 1", 3, 0, {"0"}, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // A fresh fake for each case, with only the jan account, so neither records nor requests
        // carry over.
        FakeFostraService service;
        service.add_account({.login = "jan", .apikey = "k1-SEKRET"});
        add_records(service, c.records);
        const auto rows = search_fostra_catalog(jan, service.api_url(), {}, c.limit);
        EXPECT_EQ(rows.size(), c.rows);
        QStringList offsets;
        for (const RecordedRequest& r : service.requests()) {
            offsets << r.query_value("offset");
            EXPECT_EQ(r.query_value("limit"), c.page_size);
        }
        EXPECT_EQ(offsets, c.offsets);
        // Rows keep the service's order: the first is b0 and the last is numbered rows.size() - 1.
        if (!rows.isEmpty()) {
            EXPECT_EQ(text(rows.front(), "idek"), "b0");
            EXPECT_EQ(text(rows.back(), "idek"), QStringLiteral("b%1").arg(rows.size() - 1));
        }
    }
}

// With offsets ignored, the second request returns the first page again. The search stops there
// and keeps 100 rows, not 200.
TEST_F(FostraClientTest, UnlimitedSearchStopsWhenTheServiceRepeatsAPage) {
    add_records(fostra, 150);
    fostra.set_ignore_offset(true);
    const auto rows = search_fostra_catalog(jan, fostra.api_url(), {}, std::nullopt);
    EXPECT_EQ(rows.size(), 100);
    EXPECT_EQ(fostra.requests().size(), 2u);
}

TEST_F(FostraClientTest, UnlimitedSearchStopsAtThePageCap) {
    // A service that answers every offset with a full page of new records.
    fostra.set_handler("records.search", [](const RecordedRequest& r) {
        // Each answer holds 100 rows with ids from offset to offset + 99, so every page is full
        // and new, and only the page cap ends the search.
        const int offset = r.query_value("offset").toInt();
        QByteArray body = R"({"ok":true,"results":[)";
        for (int i = 0; i < 100; ++i)
            body += (i ? ",{\"id\":" : "{\"id\":") + QByteArray::number(offset + i) + "}";
        return FakeResponse::json(body + "]}");
    });
    const auto rows = search_fostra_catalog(jan, fostra.api_url(), {}, std::nullopt, 5000);
    // Every row of the pages read is kept, so FOSTRA_MAX_SEARCH_PAGES requests give that many
    // hundred rows.
    EXPECT_EQ(fostra.requests().size(), static_cast<size_t>(FOSTRA_MAX_SEARCH_PAGES));
    EXPECT_EQ(rows.size(), FOSTRA_MAX_SEARCH_PAGES * 100);
}

TEST_F(FostraClientTest, SearchAnswerShapes) {
    struct Case {
        const char* shows;
        std::vector<QByteArray> pages;  // answers to successive requests
        int rows;
        size_t requests;
        bool unreadable = false;  // the search fails with FOSTRA_UNREADABLE_RESULTS
    };
    // A full page of 100 rows with ids from first to first + 99, the size that makes an unlimited
    // search ask for the next page.
    auto full_page = [](int first) {
        QByteArray b = R"({"ok":true,"results":[)";
        for (int i = 0; i < 100; ++i)
            b += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(first + i) + "}";
        return b + "]}";
    };
    // A missing or null results, or an empty object, reads as an empty page, and non-object rows
    // are dropped. A page left with 99 rows after dropping is short, so no further request
    // follows.
    const std::vector<Case> cases = {
        {"results missing is an empty page", {R"({"ok":true})"}, 0, 1},
        {"results null is an empty page", {R"({"ok":true,"results":null})"}, 0, 1},
        {"results an empty object is an empty page", {R"({"ok":true,"results":{}})"}, 0, 1},
        {"non-objects are skipped", {R"({"ok":true,"results":[1,"x",{"id":1},null,[2]]})"}, 1, 1},
        // A list that cannot be read is no "no record": a save must not take it for a catalogue
        // without the record, also after pages that were read.
        {"results a text fails", {R"({"ok":true,"results":"brak"})"}, 0, 1, true},
        {"results an object fails", {R"({"ok":true,"results":{"a":1}})"}, 0, 1, true},
        {"results a number fails", {R"({"ok":true,"results":7})"}, 0, 1, true},
        {"results not a list on a later page fails",
         {full_page(0), R"({"ok":true,"results":{"a":1}})"},
         0,
         2,
         true},
        {"a page of 100 with one non-object is short", {full_page(0).replace(R"({"id":99})", "7")}, 99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        FakeFostraService service;
        // Each scripted page answers one search request in turn.
        for (const QByteArray& page : c.pages) service.fail_next("records.search", FakeResponse::json(page));
        QList<FostraSearchRow> rows;
        QString failure;
        try {
            // The search either returns rows or throws. When it throws, rows stays empty, so rows
            // from pages read before the failing one are never returned.
            rows = search_fostra_catalog(jan, service.api_url(), {}, std::nullopt);
        } catch (const ServiceError& e) {
            failure = e.message();
        }
        EXPECT_EQ(failure, c.unreadable ? QString::fromUtf8(FOSTRA_UNREADABLE_RESULTS) : QString());
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(service.requests().size(), c.requests);
    }
}

TEST_F(FostraClientTest, SearchFailures) {
    struct Case {
        const char* shows;
        FakeResponse answer;
        QString message;  // exact, or the prefix when it ends in ": "
    };
    // An answer fails unless ok is the boolean true and the status is a success. The message is
    // the answer's error when it has one; a message field alone is not used, and the fallback is
    // "API Fostra HTTP" with the status. A non-JSON body gives the invalid JSON message with its
    // status, and a dropped connection gives the CONNECTION prefix. Each failure is a
    // ServiceError, never an InputError.
    const std::vector<Case> cases = {
        {"ok false with error", FakeResponse::json(R"({"ok":false,"error":"Zapytanie zbyt ogólne"})"),
         "Zapytanie zbyt ogólne"},
        {"ok false without error", FakeResponse::json(R"({"ok":false,"message":"nie to pole"})"),
         "API Fostra HTTP 200"},
        {"ok missing", FakeResponse::json(R"({"results":[]})"), "API Fostra HTTP 200"},
        {"ok as text", FakeResponse::json(R"({"ok":"true","results":[]})"), "API Fostra HTTP 200"},
        {"conflict with error", FakeFostraService::refusal(409, "Konflikt wersji"), "Konflikt wersji"},
        {"ok true but status 500", FakeResponse::json(R"({"ok":true,"results":[]})", 500),
         "API Fostra HTTP 500"},
        {"unauthorised", FakeFostraService::refusal(401, "Nieprawidłowy login/apikey."),
         "Nieprawidłowy login/apikey."},
        {"HTML error page", FakeFostraService::html_page(500),
         "API Fostra zwróciło niepoprawny JSON (HTTP 500)."},
        {"not JSON with 200", FakeFostraService::not_json(),
         "API Fostra zwróciło niepoprawny JSON (HTTP 200)."},
        {"dropped connection", FakeFostraService::dropped(), CONNECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        fostra.fail_next("records.search", c.answer);
        try {
            search_fostra_catalog(jan, fostra.api_url(), {}, std::nullopt);
            ADD_FAILURE() << "no failure";
        } catch (const InputError& e) {
            ADD_FAILURE() << "input error " << e.what();
        } catch (const ServiceError& e) {
            // A message ending in ": " is compared as a prefix.
            if (c.message.endsWith(": ")) {
                EXPECT_TRUE(e.message().startsWith(c.message)) << e.what();
            } else {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
}

TEST_F(FostraClientTest, FailureOnALaterPageEndsTheSearch) {
    add_records(fostra, 150);
    // The page at offset 100 is delayed past the 1500 given as the time limit, so the whole search
    // throws a connection error and the first page's 100 rows are lost.
    fostra.set_handler("records.search", [this](const RecordedRequest& r) {
        // fostra.answer(r) is the fake's own answer, here only delayed.
        if (r.query_value("offset") == "100") return FakeFostraService::slow(fostra.answer(r), 5000);
        return fostra.answer(r);
    });
    try {
        search_fostra_catalog(jan, fostra.api_url(), {}, std::nullopt, 1500);
        FAIL() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_TRUE(e.message().startsWith(CONNECTION)) << e.what();
    }
}

TEST_F(FostraClientTest, RowsAreNormalised) {
    fostra.add_record({.idek = "b0001",
                       .isbn = "9788324631766",
                       .title = "Lalka",
                       .authors = "  Prus, Bolesław ",
                       .status = " Published ",
                       .language = " pol ",
                       .work_type = "książki",
                       .publisher = "PIW",
                       .hash = "abc"});
    fostra.add_record({.title = "Bez pól",
                       .status = "draft",
                       .extra = {{"authors", QJsonValue::Null}, {"language", QJsonValue::Null}}});
    // Rows gain derived keys beside the service's own: author from the trimmed authors, kind from
    // work_type, publication_address from publisher, a trimmed language, and status in the legacy
    // vocabulary, so " Published " gives zweryfikowany. Null fields give empty text, and draft
    // stays draft.
    const auto rows = search_fostra_catalog(jan, fostra.api_url(), {}, 10);
    ASSERT_EQ(rows.size(), 2);
    const FostraSearchRow& row = rows[0];
    EXPECT_EQ(text(row, "status"), "zweryfikowany");
    EXPECT_EQ(text(row, "author"), "Prus, Bolesław");
    EXPECT_EQ(text(row, "authors"), "  Prus, Bolesław ");  // the service's own keys stay
    EXPECT_EQ(text(row, "kind"), "książki");
    EXPECT_EQ(text(row, "publication_address"), "PIW");
    EXPECT_EQ(text(row, "language"), "pol");
    EXPECT_EQ(row.at("id").get<int>(), 1);
    EXPECT_EQ(text(row, "hash"), "abc");
    EXPECT_EQ(text(rows[1], "author"), "");
    EXPECT_EQ(text(rows[1], "language"), "");
    EXPECT_EQ(text(rows[1], "status"), "draft");

    // Rows without the keys at all.
    const FostraSearchRow bare = _normalize_search_row({{"id", 5}});
    for (const char* key : {"author", "kind", "publication_address", "status", "language"}) {
        EXPECT_EQ(text(bare, key), "") << key;
    }
}

TEST_F(FostraClientTest, SearchFindsTheSavedRecordByHash) {
    fostra.add_record({.title = "Inny", .hash = "ffff"});
    fostra.add_record({.title = "Ten", .hash = "0cc175b9c0f1b6a831c399e269772661"});
    // The filter's capital hash is lowercased before sending, so it finds the record stored in
    // lower case and leaves the other record out.
    const auto rows =
        search_fostra_catalog(jan, fostra.api_url(), {.record_hash = "0CC175B9C0F1B6A831C399E269772661"}, 5);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows[0], "title"), "Ten");
}
