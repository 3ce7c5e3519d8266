// The National Library client's JSON search, one page and all pages, against the fake service.
#include <gtest/gtest.h>

#include <QUrl>

#include "fakes/fake_bn_service.h"
#include "platform/errors.h"
#include "services/api/bn_client.h"
#include "services/http.h"

using namespace orb;
using orb::fakes::FakeBnService;
using orb::fakes::FakeResponse;
using json = nlohmann::ordered_json;

namespace {

// Path that every JSON search must reach. Each recorded request's path is compared with it, so a
// client that asks another endpoint fails here before its query is checked.
const QString JSON_PATH = QStringLiteral("/api/networks/bibs.json");

using Query = QList<QPair<QString, QString>>;

// Runs the call and returns the message of the UserError it throws. When nothing is thrown it
// returns the fixed text "<no failure>", so an expected message shows a readable mismatch.
// Exceptions of other types pass through and fail the test.
QString message_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const UserError& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// A minimal search item whose id is "b" followed by n padded to six digits, e.g. item(42) gives
// "b000042". The fixed width keeps the ids of ascending n in ascending text order. Every item
// shares the title "Lalka", which the title searches below find.
json item(int n) {
    return {{"id", QStringLiteral("b%1").arg(n, 6, 10, QLatin1Char('0')).toStdString()}, {"title", "Lalka"}};
}

// Ids of the page's items in the order the client kept them. at() throws for an item without "id",
// so such an item fails the test instead of being passed over.
std::vector<std::string> ids_of(const BnBibsList& answer) {
    std::vector<std::string> out;
    for (const auto& i : answer.bibs) out.push_back(i.at("id").get<std::string>());
    return out;
}

// Ids that item() gives for n from `from` to from + count - 1, e.g. expected_ids(0, 3) is b000000,
// b000001, b000002. Comparing this with ids_of checks both content and order.
std::vector<std::string> expected_ids(int from, int count) {
    std::vector<std::string> out;
    for (int n = from; n < from + count; ++n) out.push_back(item(n).at("id").get<std::string>());
    return out;
}

// Each case checks only the request its query produces. Filters are trimmed and sent in the order
// author, title, publisher, formOfWork, limit, and a blank filter sends no key. The kind goes
// through the label table ignoring case, or goes as typed but trimmed when the table lacks it. The
// limit is clamped to 1..100 and a fraction is truncated (2.7 gives 2). Text is read after
// trimming, and anything unreadable or absent becomes 100.
TEST(BnClientJson, SearchSendsTrimmedFiltersTheKindLabelAndAClampedLimit) {
    struct Case {
        const char* shows;
        BnBibsQuery query;
        Query sent;
    };
    const Case cases[] = {
        {"all filters, trimmed, in order",
         {.author = " Prus, Bolesław ",
          .title = "Lalka & inne = #1",
          .publisher = " PIW ",
          .kind = " Książka ",
          .limit = 20},
         {{"author", "Prus, Bolesław"},
          {"title", "Lalka & inne = #1"},
          {"publisher", "PIW"},
          {"formOfWork", "Książki"},
          {"limit", "20"}}},
        {"blank filters send no key; the default limit",
         {.author = "  ", .title = "Lalka"},
         {{"title", "Lalka"}, {"limit", "100"}}},
        {"kind in capitals", {.kind = "KSIĄŻKA"}, {{"formOfWork", "Książki"}, {"limit", "100"}}},
        {"kind misspelt as the table knows it",
         {.kind = "nagrania dzwiękowe"},
         {{"formOfWork", "Nagrania dźwiękowe"}, {"limit", "100"}}},
        {"kind the table lacks goes as typed, trimmed",
         {.kind = "  Plakaty Teatralne "},
         {{"formOfWork", "Plakaty Teatralne"}, {"limit", "100"}}},
        {"limit 0", {.limit = 0}, {{"limit", "1"}}},
        {"limit below 0", {.limit = -5}, {{"limit", "1"}}},
        {"limit 250", {.limit = 250}, {{"limit", "100"}}},
        {"limit not a number", {.limit = QStringLiteral("dużo")}, {{"limit", "100"}}},
        {"limit as text", {.limit = QStringLiteral(" 7 ")}, {{"limit", "7"}}},
        {"limit with a fraction", {.limit = 2.7}, {{"limit", "2"}}},
        {"limit absent", {.limit = QVariant()}, {{"limit", "100"}}},
    };
    // One fake serves every case; clearing its log first leaves each case exactly its own request
    // to inspect.
    FakeBnService svc;
    for (const Case& c : cases) {
        svc.clear_requests();
        // The answer is not looked at here. The single-page fetch must send exactly one request,
        // so no page beyond the first may be asked for.
        fetch_bibs_json(c.query, svc.base_url());
        const auto reqs = svc.requests();
        ASSERT_EQ(reqs.size(), 1u) << c.shows;
        EXPECT_EQ(reqs[0].path, JSON_PATH) << c.shows;
        EXPECT_EQ(reqs[0].query, c.sent) << c.shows;
    }
}

// Each kind in the client's label table maps to its label. The lookup ignores letter case, as the
// mixed-case "Nagrania Dźwiękowe" row shows. A plural input such as "książki" reaches the same
// label that the singular "Książka" reached in the search test.
TEST(BnClientJson, EveryKindOfTheTableHasItsLabel) {
    struct Case {
        const char* kind;
        const char* label;
    };
    const Case cases[] = {
        {"książki", "Książki"},
        {"audiobook", "Audiobooki"},
        {"ebook", "E-booki"},
        {"czasopismo", "Czasopisma"},
        {"gazeta", "Gazety"},
        {"rękopis", "Rękopisy"},
        {"mapa", "Mapy"},
        {"nuty", "Nuty"},
        {"praca dyplomowa", "Prace dyplomowe"},
        {"gry i zabawki", "Gry i zabawki"},
        {"muzyka", "Muzyka"},
        {"film", "Filmy i seriale"},
        {"rejestracje audio i video", "Rejestracje audio i video"},
        {"Nagrania Dźwiękowe", "Nagrania dźwiękowe"},
        {"artykuł", "Artykuły"},
        {"dokument elektroniczny", "Dokumenty elektroniczne"},
        {"druk ulotny", "Druki ulotne"},
        {"fotografia", "Fotografie"},
        {"grafika", "Grafiki"},
        {"obiekt trójwymiarowy", "Obiekty trójwymiarowe"},
        {"rysunek", "Rysunki"},
        {"starodruk", "Starodruki"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bn_form_of_work(QString::fromUtf8(c.kind)), QString::fromUtf8(c.label)) << c.kind;
}

// A MARC record and three plain JSON items give four stored items. The page must carry the MARC
// record first, with its fields kept as the service sends them, and a next_page address that
// carries a sinceId.
TEST(BnClientJson, OnePageGivesItsItemsAndItsNextPage) {
    FakeBnService svc;
    const auto records = FakeBnService::polish_records();
    ASSERT_FALSE(records.isEmpty());
    svc.add_record("8324700889", "b0000001234561", records[0]);
    for (int n = 0; n < 3; ++n) svc.add_json_item(item(n));

    // The limit of 2 caps this page at two of the four stored items.
    const BnBibsList page = fetch_bibs_json({.limit = 2}, svc.base_url());
    EXPECT_FALSE(page.unreadable);
    ASSERT_EQ(page.bibs.size(), 2u);
    const json& first = page.bibs[0];
    EXPECT_EQ(first.at("id"), "b0000001234561");
    EXPECT_EQ(first.at("marc").at("fields")[0].begin().key().size(), 3u);  // one-key objects by tag
    EXPECT_TRUE(page.next_page.contains(QStringLiteral("sinceId=b000000"))) << page.next_page.toStdString();
}

// A non-success status throws a UserError whose message is "BN JSON HTTP", the status, and the
// body cut to its first 200 characters. A timeout instead throws http::TransportError.
TEST(BnClientJson, PageFailures) {
    FakeBnService svc;
    svc.fail(FakeBnService::Json, FakeBnService::long_polish_error(500));
    EXPECT_EQ(message_of([&] { fetch_bibs_json({.title = "Lalka"}, svc.base_url()); }),
              QStringLiteral("BN JSON HTTP 500: ") +
                  QString::fromUtf8(FakeBnService::long_polish_text()).left(200));

    svc.fail(FakeBnService::Json, FakeBnService::slow(2000, FakeResponse::json("{}")));
    // The third argument sits where BN_TIMEOUT_MS goes further below. Here it is shorter than the
    // fake's delay, so the call must give up with a transport error.
    EXPECT_THROW(fetch_bibs_json({.title = "Lalka"}, svc.base_url(), 400), http::TransportError);
}

// An answer of 200 is read, never thrown: an empty one is the service's "no record", and one that
// holds no list of records says so, for the lookup to tell the user.
TEST(BnClientJson, AnAnswerOf200IsAListOfRecordsOrUnreadable) {
    struct Case {
        const char* shows;
        FakeResponse answer;
        bool unreadable;
        std::vector<std::string> ids;
    };
    // Inside a list only objects are kept, so [1,"b2",null,{"id":"b3"}] yields b3 alone. A null
    // "bibs", a "bibs" that is an object, a top-level list or null, a web page and a body cut
    // short all set unreadable and give no items.
    const std::vector<Case> cases = {
        {"a list of records", FakeResponse::json(R"({"bibs":[{"id":"b1"}],"nextPage":""})"), false, {"b1"}},
        {"an empty list", FakeResponse::json(R"({"bibs":[],"nextPage":""})"), false, {}},
        {"items that are no object are passed over",
         FakeResponse::json(R"({"bibs":[1,"b2",null,{"id":"b3"}]})"),
         false,
         {"b3"}},
        {"an empty body: no record", FakeBnService::empty_body(), false, {}},
        {"a body of blanks: no record", FakeBnService::whitespace_body(), false, {}},
        {"JSON without the list", FakeResponse::json(R"({"nextPage":""})"), true, {}},
        {"an empty object", FakeResponse::json("{}"), true, {}},
        {"a null list", FakeResponse::json(R"({"bibs":null})"), true, {}},
        {"a list that is no list", FakeResponse::json(R"({"bibs":{"id":"b3"}})"), true, {}},
        {"a value that is no object", FakeResponse::json("[1,2]"), true, {}},
        {"null", FakeResponse::json("null"), true, {}},
        {"a web page", FakeBnService::html_page(), true, {}},
        {"a body cut short", FakeResponse::json(R"({"bibs":[{"id":"b1"})"), true, {}},
    };
    FakeBnService svc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // The scripted answer replaces the fake's JSON answer for this case; both fetches below
        // are expected to read it the same way.
        svc.fail(FakeBnService::Json, c.answer);
        const BnBibsList page = fetch_bibs_json({.title = "Lalka"}, svc.base_url());
        EXPECT_EQ(page.unreadable, c.unreadable);
        EXPECT_EQ(ids_of(page), c.ids);
        // Every page of a lookup above 100 rows is read the same.
        const BnBibsList all = fetch_bibs_json_all({.title = "Lalka"}, svc.base_url());
        EXPECT_EQ(all.unreadable, c.unreadable);
        EXPECT_EQ(ids_of(all), c.ids);
    }
}

// Fixture with a fresh fake for each test. add_items(count) stores item(0) through item(count - 1)
// in that order, so expected_ids(0, count) is what a complete gathering returns.
class BnClientAllPages : public ::testing::Test {
  protected:
    void add_items(int count) {
        for (int n = 0; n < count; ++n) svc.add_json_item(item(n));
    }
    FakeBnService svc;
};

// 250 items take three pages of 100, 100 and 50, and all 250 come back in order. Each later
// request repeats the filters and adds as sinceId the id of the previous page's last item: b000099
// after items 0..99 and b000199 after 100..199.
TEST_F(BnClientAllPages, GathersEveryPageInServiceOrder) {
    add_items(250);
    const BnBibsList all = fetch_bibs_json_all({.title = "Lalka", .limit = 5}, svc.base_url());
    EXPECT_FALSE(all.unreadable);
    EXPECT_EQ(ids_of(all), expected_ids(0, 250));

    const auto reqs = svc.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].query,
              (Query{{"title", "Lalka"}, {"limit", "100"}}));  // pages of 100 whatever the limit
    // Later pages ask exactly the address the service named.
    EXPECT_EQ(reqs[1].query, (Query{{"title", "Lalka"}, {"limit", "100"}, {"sinceId", "b000099"}}));
    EXPECT_EQ(reqs[2].query, (Query{{"title", "Lalka"}, {"limit", "100"}, {"sinceId", "b000199"}}));
}

// Three items fit on one page, so one request gathers them all, and bibs equals the stored items
// exactly, titles included.
TEST_F(BnClientAllPages, ASinglePageGivesJustItsItems) {
    add_items(3);
    const BnBibsList all = fetch_bibs_json_all({}, svc.base_url());
    EXPECT_EQ(all.bibs, json::parse(R"([{"id":"b000000","title":"Lalka"},{"id":"b000001","title":"Lalka"},)"
                                    R"({"id":"b000002","title":"Lalka"}])"));
    EXPECT_FALSE(all.unreadable);
    EXPECT_EQ(svc.requests().size(), 1u);
}

// Each paging mode makes the fake name its next pages wrongly or endlessly, and the gathering must
// still stop. SameAddress stops after the first page, since following it would repeat that page.
// EndlessEmpty reads 100, then 50, then stops at the first empty page. EndlessFresh with a cap of
// 320 reads 100, 50 and 100 (250), then 100 more (350), and cuts to 320 after four requests.
// ForeignHost is never followed.
TEST_F(BnClientAllPages, ALoopingServiceStillEnds) {
    struct Case {
        const char* shows;
        FakeBnService::Paging paging;
        std::optional<int> max_items;
        std::size_t requests;
        std::size_t items;
    };
    const Case cases[] = {
        {"next page names the page itself", FakeBnService::Paging::SameAddress, {}, 1, 100},
        {"next pages without items", FakeBnService::Paging::EndlessEmpty, {}, 3, 150},
        {"endless new items, cut at max_items", FakeBnService::Paging::EndlessFresh, 320, 4, 320},
        {"endless new items, no cap: the page bound",
         FakeBnService::Paging::EndlessFresh,
         {},
         std::size_t(BN_JSON_MAX_PAGES),
         std::size_t(150 + (BN_JSON_MAX_PAGES - 2) * 100)},
        {"next page on another host", FakeBnService::Paging::ForeignHost, {}, 1, 100},
    };
    // Every case reads the same 150 stored items; only the paging mode and the cleared request log
    // change between cases.
    add_items(150);
    for (const Case& c : cases) {
        svc.clear_requests();
        svc.set_paging(c.paging);
        // BN_TIMEOUT_MS fills the timeout slot so that max_items can be given; an empty max_items
        // means no cap on items.
        const BnBibsList all = fetch_bibs_json_all({}, svc.base_url(), BN_TIMEOUT_MS, c.max_items);
        EXPECT_EQ(svc.requests().size(), c.requests) << c.shows;
        EXPECT_EQ(all.bibs.size(), c.items) << c.shows;
        // None of these stops is a failure to read an answer, so unreadable stays false.
        EXPECT_FALSE(all.unreadable) << c.shows;
    }
}

// With 450 items and a cap of 150, the second page already brings the total to 200, which is cut
// to the first 150. The third page is never asked for, so the cap stops requests as well as
// trimming items.
TEST_F(BnClientAllPages, StopsOnceEnoughItemsAreGathered) {
    add_items(450);
    const BnBibsList all = fetch_bibs_json_all({}, svc.base_url(), BN_TIMEOUT_MS, 150);
    EXPECT_EQ(ids_of(all), expected_ids(0, 150));
    EXPECT_EQ(svc.requests().size(), 2u);
}

// The service writes the words of the search into its next-page addresses unencoded; such an
// address is still followed, and asks for the same words.
TEST_F(BnClientAllPages, NextPagesWithUnencodedWordsAreFollowed) {
    // The title holds a blank, "|", "%" and letters beyond ASCII, all of which need escaping in an
    // address. The fake's raw next-page address therefore holds characters the client has to
    // escape before asking.
    const QString title = QStringLiteral("Pan Tadeusz | 100% ąę");
    for (int n = 0; n < 250; ++n) {
        json i = item(n);
        i["title"] = (QStringLiteral("Mickiewicz: ") + title).toStdString();
        svc.add_json_item(i);
    }
    svc.add_json_item(item(999));  // another title: not found
    svc.set_paging(FakeBnService::Paging::Unencoded);

    // This single-page fetch only proves that the fake writes the title unescaped, so the
    // gathering below really follows raw addresses.
    const BnBibsList first = fetch_bibs_json({.title = title}, svc.base_url());
    ASSERT_TRUE(first.next_page.contains(QStringLiteral("Pan Tadeusz | 100% ")))
        << "the fake writes its next page as the service does";

    // Clearing the log makes the request indices below count only the gathering.
    svc.clear_requests();
    const BnBibsList all = fetch_bibs_json_all({.title = title}, svc.base_url());
    EXPECT_EQ(ids_of(all), expected_ids(0, 250));
    const auto reqs = svc.requests();
    ASSERT_EQ(reqs.size(), 3u);
    // Queries are compared as decoded pairs, so the followed address asks for the very words of
    // the title, "%" and "|" included, plus the sinceId.
    EXPECT_EQ(reqs[1].query, (Query{{"title", title}, {"limit", "100"}, {"sinceId", "b000099"}}));
    EXPECT_EQ(reqs[2].query, (Query{{"title", title}, {"limit", "100"}, {"sinceId", "b000199"}}));

    // The origin rule still holds for such an address.
    json page = {{"bibs", {item(1)}},
                 {"nextPage", "http://evil.example/api/networks/bibs.json?title=Pan Tadeusz"}};
    // The scripted page holds one item, and its next page, with an unescaped blank, names another
    // host. The gathering keeps that one item and makes no second request.
    svc.fail(FakeBnService::Json, FakeResponse::json(QByteArray::fromStdString(page.dump())));
    svc.clear_requests();
    EXPECT_EQ(fetch_bibs_json_all({}, svc.base_url()).bibs.size(), 1u);
    EXPECT_EQ(svc.requests().size(), 1u);
}

TEST_F(BnClientAllPages, NextPagesOnlyOnTheServicesOwnOrigin) {
    // This is the fake's own port, so the scheme and credential cases differ from the service's
    // origin only in the one part they test.
    const QString port = QString::number(QUrl(svc.base_url()).port());
    const QString foreign[] = {
        QStringLiteral("http://127.0.0.1:1/api/networks/bibs.json?sinceId=x"),      // other port
        QStringLiteral("http://evil.example/api/networks/bibs.json"),               // other host
        QStringLiteral("https://127.0.0.1:%1/api/networks/bibs.json").arg(port),    // other scheme
        QStringLiteral("http://bn@127.0.0.1:%1/api/networks/bibs.json").arg(port),  // credentials
        QStringLiteral("/api/networks/bibs.json?sinceId=x"),                        // not absolute
    };
    // Each address gets a one-item page that points to it. Following the address would make a
    // second request, so one item and one request show it was refused.
    for (const QString& next : foreign) {
        svc.clear_requests();
        json page = {{"bibs", {item(1)}}, {"nextPage", next.toStdString()}};
        svc.fail(FakeBnService::Json, FakeResponse::json(QByteArray::fromStdString(page.dump())));
        EXPECT_EQ(fetch_bibs_json_all({}, svc.base_url()).bibs.size(), 1u) << next.toStdString();
        EXPECT_EQ(svc.requests().size(), 1u) << next.toStdString();
    }
}

// 150 items give a full first page and a later page. JsonNextPage scripts only the answers to
// later pages, so the first page always arrives. A 502 on a later page throws the same message a
// failing first page would, so the first page's items are not returned.
TEST_F(BnClientAllPages, OddAnswersAndFailingLaterPages) {
    add_items(150);

    svc.fail(FakeBnService::JsonNextPage, FakeBnService::long_polish_error(502));
    EXPECT_EQ(message_of([&] { fetch_bibs_json_all({}, svc.base_url()); }),
              QStringLiteral("BN JSON HTTP 502: ") +
                  QString::fromUtf8(FakeBnService::long_polish_text()).left(200));

    // A later page of 200 that is no list of records ends the search with the items read so far,
    // and says so; an empty later page is the service's "no more".
    struct Later {
        const char* shows;
        FakeResponse answer;
        bool unreadable;
    };
    const std::vector<Later> later = {
        {"a web page", FakeBnService::html_page(), true},
        {"a value that is no object", FakeResponse::json("[1]"), true},
        {"JSON without the list", FakeResponse::json(R"({"nextPage":""})"), true},
        {"a null list", FakeResponse::json(R"({"bibs":null})"), true},
        {"an empty body", FakeBnService::empty_body(), false},
    };
    // In every case the first page's 100 items come back in order; only unreadable tells a broken
    // later page from the service's own end.
    for (const Later& c : later) {
        SCOPED_TRACE(c.shows);
        svc.fail(FakeBnService::JsonNextPage, c.answer);
        const BnBibsList all = fetch_bibs_json_all({}, svc.base_url());
        EXPECT_EQ(ids_of(all), expected_ids(0, 100));
        EXPECT_EQ(all.unreadable, c.unreadable);
    }
}

}  // namespace

namespace {

// bn_next_page_address(next, base) gives the address to request, or nothing when the page is not
// to be followed. The scheme, host and port must match the base; letter case in the host and a
// written-out default port do not count. An http address under an https base is raised to https,
// but an https address under an http base is refused. An address with user info, a relative
// address, another port or scheme, or a blank in the authority is refused.
TEST(BnClientJson, NextPageAddressesStayWithTheService) {
    struct Case {
        const char* shows;
        const char* base;
        const char* next;
        const char* asked;  // nullptr: not followed
    };
    // In the path and query, blanks, "|", quotes, angle and curly brackets and letters beyond
    // ASCII are escaped, the letters as UTF-8 bytes. Valid %XX escapes stay as they are, while a
    // "%" not followed by two hex digits becomes %25, so "%2" turns into "%252".
    const Case cases[] = {
        {"same origin", "https://data.bn.org.pl",
         "https://data.bn.org.pl/api/networks/bibs.json?sinceId=12&limit=100",
         "https://data.bn.org.pl/api/networks/bibs.json?sinceId=12&limit=100"},
        {"the service names its pages with http", "https://data.bn.org.pl",
         "http://data.bn.org.pl/api/networks/bibs.json?sinceId=12",
         "https://data.bn.org.pl/api/networks/bibs.json?sinceId=12"},
        {"host in capitals, default port written out", "https://data.bn.org.pl",
         "https://DATA.bn.org.pl:443/api/networks/bibs.json",
         "https://data.bn.org.pl/api/networks/bibs.json"},
        {"another host", "https://data.bn.org.pl", "https://data.bn.org.pl.example/api/networks/bibs.json",
         nullptr},
        {"user name before the host", "https://data.bn.org.pl", "https://data.bn.org.pl@example.org/x",
         nullptr},
        {"another port", "https://data.bn.org.pl", "https://data.bn.org.pl:8443/x", nullptr},
        {"http with another port", "https://data.bn.org.pl", "http://data.bn.org.pl:8080/x", nullptr},
        {"https service of a plain http base", "http://127.0.0.1:8080", "https://127.0.0.1:8080/x", nullptr},
        {"relative", "https://data.bn.org.pl", "/api/networks/bibs.json?sinceId=1", nullptr},
        {"another scheme", "https://data.bn.org.pl", "ftp://data.bn.org.pl/x", nullptr},
        {"blanks and | unencoded", "https://data.bn.org.pl",
         "https://data.bn.org.pl/api/networks/bibs.json?title=Pan Tadeusz&sinceId=12|34",
         "https://data.bn.org.pl/api/networks/bibs.json?title=Pan%20Tadeusz&sinceId=12%7C34"},
        {"a lone % stands for itself, escapes stay", "https://data.bn.org.pl",
         "https://data.bn.org.pl/x?title=100% pewne&author=Jan%20Lis&q=%2",
         "https://data.bn.org.pl/x?title=100%25%20pewne&author=Jan%20Lis&q=%252"},
        {"letters beyond ASCII and quotes", "https://data.bn.org.pl",
         "https://data.bn.org.pl/x?title=\"Żółć\" <1> {2}",
         "https://data.bn.org.pl/x?title=%22%C5%BB%C3%B3%C5%82%C4%87%22%20%3C1%3E%20%7B2%7D"},
        {"a blank in the host", "https://data.bn.org.pl", "https://data.bn .org.pl/x", nullptr},
        {"another host behind an unencoded blank", "https://data.bn.org.pl",
         "https://evil.example/ https://data.bn.org.pl/x", nullptr},
    };
    for (const Case& c : cases) {
        const auto asked = bn_next_page_address(QString::fromUtf8(c.next), QString::fromUtf8(c.base));
        if (c.asked) {
            // value_or gives a readable mismatch when an address that should be followed is
            // refused.
            EXPECT_EQ(asked.value_or("<not followed>").toStdString(), c.asked) << c.shows;
        } else {
            // Prints the address that was returned although none should have been.
            EXPECT_FALSE(asked.has_value()) << c.shows << ": " << asked.value_or("").toStdString();
        }
    }
}

}  // namespace
