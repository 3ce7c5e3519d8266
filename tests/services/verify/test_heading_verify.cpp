// Checking topical (650), geographic (651) and genre (655) headings against the fake authority
// and DBN suggest services: every status, the exact requests, and the answers that count as none.
#include <gtest/gtest.h>

#include <thread>

#include "platform/errors.h"
#include "services/verify/dbn_650_verify.h"
#include "services/verify/dbn_651_verify.h"
#include "services/verify/dbn_655_verify.h"
#include "test_verify_support.h"

using namespace orb;
using namespace orb::verify_test;
using orb::fakes::FakeAuthorityService;
using orb::fakes::FakeResponse;
using Target = FakeAuthorityService::Target;

namespace {

// Binds a heading tag to the authority tag its check reads and to its check function, so one table
// can drive all three modules.
struct Module {
    const char* tag;
    const char* authority_tag;
    VerificationResult (*verify)(const MarcField&, const VerifyServices&);
};
const Module M650{"650", "150", dbn_650_verify::_verify_one};
const Module M651{"651", "151", dbn_651_verify::_verify_one};
const Module M655{"655", "155", dbn_655_verify::_verify_one};

// One suggest item from a shown form and a number, both read as UTF-8.
json d(const char* name, const char* id) {
    return FakeAuthorityService::descriptor(QString::fromUtf8(name), QString::fromUtf8(id));
}

// Expected result with only the five shared members set; the bn_raw members stay at their
// defaults.
VerificationResult res(const QString& status, const QString& a, const QString& khw_id, const QString& bn_a,
                       const QString& new_khw_id) {
    return {.status = status, .a = a, .khw_id = khw_id, .bn_a = bn_a, .new_khw_id = new_khw_id};
}

// Expected wrong-type result: khw_id is empty since such rows have no $1, and correct_field is set
// to the tag of the type the suggest service filed the text under.
VerificationResult wrong(const QString& a, const QString& bn_a, const QString& new_khw_id,
                         const QString& tag) {
    VerificationResult r = res(heading_verify::ST_WRONG_TYPE, a, "", bn_a, new_khw_id);
    r.correct_field = tag;
    return r;
}

const QString OK = heading_verify::ST_OK;
// The mismatch status shared by the 650, 651 and 655 checks names $a;
// EachModuleTellsItsOwnTypesApart checks all three modules against it.
const QString MISMATCH = QString::fromUtf8("Niezgodność $a");
const QString NO_ID = QStringLiteral("Brak $1");
const QString NOT_FOUND = QStringLiteral("Nie znaleziono");

struct Authority {
    const char* id;
    QList<SubfieldPair> subfields;
    const char* tag = nullptr;  // the module's authority tag when not given
};

struct Case {
    const char* shows;
    Module module;
    QList<SubfieldPair> heading;
    std::vector<Authority> authorities;
    const char* suggested_for;  // the text whose suggest answer is `suggests`
    json suggests;
    VerificationResult expected;
    std::vector<Query> authority_queries;
    std::vector<Query> suggest_queries;
};

class HeadingVerify : public VerifyTest {
  protected:
    // Besides the result and the exact request logs, every request is checked for its path, and
    // every suggest request for its Accept header.
    void run(const Case& c) {
        svc.clear();  // no answer of one case leaks into the next
        for (const Authority& a : c.authorities) {
            svc.add_authority(QString::fromUtf8(a.id),
                              QString::fromLatin1(a.tag ? a.tag : c.module.authority_tag), a.subfields);
        }
        if (c.suggested_for) svc.set_suggests(QString::fromUtf8(c.suggested_for), c.suggests);
        const MarcField field = heading(QString::fromLatin1(c.module.tag), c.heading);
        EXPECT_EQ(c.module.verify(field, services()), c.expected) << c.shows;
        EXPECT_EQ(queries(Target::Authorities), c.authority_queries) << c.shows;
        EXPECT_EQ(queries(Target::Suggest), c.suggest_queries) << c.shows;
        for (const auto& r : svc.requests(Target::Suggest)) {
            EXPECT_EQ(r.path, QStringLiteral("/khw/suggest")) << c.shows;
            EXPECT_EQ(r.header("Accept"), QByteArray("application/json")) << c.shows;
        }
        for (const auto& r : svc.requests(Target::Authorities)) {
            EXPECT_EQ(r.path, QStringLiteral("/api/institutions/authorities.json")) << c.shows;
        }
    }
};

// Headings with $1 are fetched by that number and compared with the authority's $a. The shown $a
// drops a trailing period but not a leading blank, and case counts. An own $a that normalizes to
// empty never equals the authority form, even one that is also only periods. The number goes out
// untrimmed. A record of another kind, or one with a blank $a, gives not found while the heading's
// number is kept. For the first row, "Zamki." against "Zamki" gives the shown form "Zamki" and OK.
TEST_F(HeadingVerify, ByAuthorityNumber) {
    // The authority number of the topical term used throughout.
    const char* ZAMKI = "a0000001046917";
    const Case cases[] = {
        {"a final period is ignored: OK",
         M650,
         {{'a', "Zamki."}, {'1', ZAMKI}, {'2', "DBN"}},
         {{ZAMKI, {{'a', "Zamki"}}}},
         nullptr,
         {},
         res(OK, "Zamki", ZAMKI, "Zamki", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"case counts in the authority path",
         M650,
         {{'a', "Zamki."}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "zamki"}}}},
         nullptr,
         {},
         res(MISMATCH, "Zamki", ZAMKI, "zamki", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"the authority's trailing period is ignored too",
         M650,
         {{'a', "Zamki"}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "Zamki. "}}}},
         nullptr,
         {},
         res(OK, "Zamki", ZAMKI, "Zamki.", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"no $a differs from the authority form",
         M650,
         {{'x', "historia"}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "Zamki"}}}},
         nullptr,
         {},
         res(MISMATCH, "", ZAMKI, "Zamki", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"an $a of periods differs from an authority form of periods",
         M650,
         {{'a', ". ."}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "."}}}},
         nullptr,
         {},
         res(MISMATCH, "", ZAMKI, ".", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"a leading blank makes a mismatch",
         M650,
         {{'a', " Zamki"}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "Zamki"}}}},
         nullptr,
         {},
         res(MISMATCH, " Zamki", ZAMKI, "Zamki", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"the first $a and the first $1 count",
         M650,
         {{'a', "Zamki"}, {'a', "Pałace"}, {'1', ZAMKI}, {'1', "a0000001111111"}},
         {{ZAMKI, {{'a', "Zamki"}}}},
         nullptr,
         {},
         res(OK, "Zamki", ZAMKI, "Zamki", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"the number is sent as it stands, blanks included",
         M650,
         {{'a', "Zamki"}, {'1', " a0000001046917"}},
         {{ZAMKI, {{'a', "Zamki"}}}},
         nullptr,
         {},
         res(NOT_FOUND, "Zamki", " a0000001046917", "", " a0000001046917"),
         {by_id(" a0000001046917")},
         {}},
        {"an unknown number: not found, the own number kept",
         M650,
         {{'a', "Zamki"}, {'1', "a0000009999999"}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, "Zamki", "a0000009999999", "", "a0000009999999"),
         {by_id("a0000009999999")},
         {}},
        {"an authority record of another kind has no 150 $a",
         M650,
         {{'a', "Kraków"}, {'1', "a0000001001234"}},
         {{"a0000001001234", {{'a', "Kraków"}}, "151"}},
         nullptr,
         {},
         res(NOT_FOUND, "Kraków", "a0000001001234", "", "a0000001001234"),
         {by_id("a0000001001234")},
         {}},
        {"an empty 150 $a is no authority form",
         M650,
         {{'a', "Zamki"}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "  "}}}},
         nullptr,
         {},
         res(NOT_FOUND, "Zamki", ZAMKI, "", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"651: a final comma is ignored",
         M651,
         {{'a', "Kraków,"}, {'1', "a0000001001234"}},
         {{"a0000001001234", {{'a', "Kraków"}}}},
         nullptr,
         {},
         res(OK, "Kraków", "a0000001001234", "Kraków", "a0000001001234"),
         {by_id("a0000001001234")},
         {}},
        {"650: the same comma is a mismatch",
         M650,
         {{'a', "Zamki,"}, {'1', ZAMKI}},
         {{ZAMKI, {{'a', "Zamki"}}}},
         nullptr,
         {},
         res(MISMATCH, "Zamki,", ZAMKI, "Zamki", ZAMKI),
         {by_id(ZAMKI)},
         {}},
        {"655 reads 155",
         M655,
         {{'a', "Powieść polska."}, {'1', "a0000001234561"}},
         {{"a0000001234561", {{'a', "Powieść polska"}}}},
         nullptr,
         {},
         res(OK, "Powieść polska", "a0000001234561", "Powieść polska", "a0000001234561"),
         {by_id("a0000001234561")},
         {}},
    };
    for (const Case& c : cases) run(c);
}

// Headings without $1 ask the suggest service with $a trimmed of blanks and trailing periods, and
// ask nothing when that leaves nothing. In the own type, an exact match with case ignored wins
// wherever it stands in the list. Failing that, the first form that continues the text after a
// blank is taken. Only then are the other types searched, in type_field order and for exact
// matches only, and a hit there names the tag to move to.
TEST_F(HeadingVerify, BySuggestedDescriptors) {
    // Markup is stripped from forms and numbers are trimmed, and a form that is only markup is
    // passed over. In the precedence row, both the geographic and the genre type hold the same
    // text. The 650 module lists genre first, so the result points to 655 with the genre number.
    const Case cases[] = {
        {"only blanks and periods: nothing asked",
         M650,
         {{'a', " . ."}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, "", "", "", ""),
         {},
         {}},
        {"no $a at all: nothing asked",
         M650,
         {{'x', "historia"}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, "", "", "", ""),
         {},
         {}},
        {"exact match whatever the case; the authority's form given",
         M650,
         {{'a', "zamki"}},
         {},
         "zamki",
         {{"subject_descriptor", {d("Zamki", "a0000001046917")}}},
         res(NO_ID, "zamki", "", "Zamki", "a0000001046917"),
         {},
         {suggest("zamki")}},
        {"Polish capitals are lower-cased",
         M650,
         {{'a', "ŻOŁNIERZE"}},
         {},
         "ŻOŁNIERZE",
         {{"subject_descriptor", {d("Żołnierze", "a0000001234512")}}},
         res(NO_ID, "ŻOŁNIERZE", "", "Żołnierze", "a0000001234512"),
         {},
         {suggest("ŻOŁNIERZE")}},
        {"the text asked for is trimmed; the shown $a keeps its leading blanks",
         M650,
         {{'a', "  Zamki ."}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamki", "a0000001046917")}}},
         res(NO_ID, "  Zamki", "", "Zamki", "a0000001046917"),
         {},
         {suggest("Zamki")}},
        {"markup of the highlight is removed, the number trimmed",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("<b>Zamk</b>i ", " a0000001046917 ")}}},
         res(NO_ID, "Zamki", "", "Zamki", "a0000001046917"),
         {},
         {suggest("Zamki")}},
        {"character references stay as sent",
         M650,
         {{'a', "Zamki &amp; pałace"}},
         {},
         "Zamki &amp; pałace",
         {{"subject_descriptor", {d("<em>Zamki</em> &amp; pałace", "a0000001046999")}}},
         res(NO_ID, "Zamki &amp; pałace", "", "Zamki &amp; pałace", "a0000001046999"),
         {},
         {suggest("Zamki &amp; pałace")}},
        {"prefix followed by a blank gives the longer form",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamkowe wzgórza", "a2"), d("Zamki i pałace", "a1")}}},
         res(NO_ID, "Zamki", "", "Zamki i pałace", "a1"),
         {},
         {suggest("Zamki")}},
        {"a prefix without a blank after it never matches",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamkowe wzgórza", "a2")}}},
         res(NOT_FOUND, "Zamki", "", "", ""),
         {},
         {suggest("Zamki")}},
        {"an exact match later in the list wins over an earlier prefix",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamki i pałace", "a1"), d("Zamki", "a0000001046917")}}},
         res(NO_ID, "Zamki", "", "Zamki", "a0000001046917"),
         {},
         {suggest("Zamki")}},
        {"a descriptor whose form is only markup is passed over",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("<b></b>", "a9"), d("Zamki", "a0000001046917")}}},
         res(NO_ID, "Zamki", "", "Zamki", "a0000001046917"),
         {},
         {suggest("Zamki")}},
        {"a place filed under topical terms goes to 651",
         M650,
         {{'a', "Wisła (rzeka)"}},
         {},
         "Wisła (rzeka)",
         {{"geographic_descriptor", {d("Wisła (rzeka)", "a0000001002345")}}},
         wrong("Wisła (rzeka)", "Wisła (rzeka)", "a0000001002345", "651"),
         {},
         {suggest("Wisła (rzeka)")}},
        {"genre goes before place in the precedence",
         M650,
         {{'a', "Fraszki"}},
         {},
         "Fraszki",
         {{"geographic_descriptor", {d("Fraszki", "a3")}}, {"genre_descriptor", {d("Fraszki", "a4")}}},
         wrong("Fraszki", "Fraszki", "a4", "655"),
         {},
         {suggest("Fraszki")}},
        {"the other types match only exactly",
         M650,
         {{'a', "Kraków"}},
         {},
         "Kraków",
         {{"geographic_descriptor", {d("Kraków (woj. małopolskie)", "a5")}}},
         res(NOT_FOUND, "Kraków", "", "", ""),
         {},
         {suggest("Kraków")}},
        {"a prefix of the own type goes before an exact other type",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamki i pałace", "a1")}}, {"geographic_descriptor", {d("Zamki", "a6")}}},
         res(NO_ID, "Zamki", "", "Zamki i pałace", "a1"),
         {},
         {suggest("Zamki")}},
        {"case does not count in the wrong-type search",
         M650,
         {{'a', "Nowak, Anna"}},
         {},
         "Nowak, Anna",
         {{"corporate_descriptor", {d("nowak, anna", "a7")}}},
         wrong("Nowak, Anna", "nowak, anna", "a7", "610"),
         {},
         {suggest("Nowak, Anna")}},
        {"a form that is only markup never names a move",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", json::array()}, {"event_descriptor", {d("<br>", "a8")}}},
         res(NOT_FOUND, "Zamki", "", "", ""),
         {},
         {suggest("Zamki")}},
        {"651: the own type's final comma is ignored",
         M651,
         {{'a', "Kraków"}},
         {},
         "Kraków",
         {{"geographic_descriptor", {d("Kraków,", "a0000001001234")}}},
         res(NO_ID, "Kraków", "", "Kraków,", "a0000001001234"),
         {},
         {suggest("Kraków")}},
        {"650: the same comma gives no match",
         M650,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamki,", "a1")}}},
         res(NOT_FOUND, "Zamki", "", "", ""),
         {},
         {suggest("Zamki")}},
        {"651: a topical term goes to 650",
         M651,
         {{'a', "Zamki"}},
         {},
         "Zamki",
         {{"subject_descriptor", {d("Zamki", "a0000001046917")}}},
         wrong("Zamki", "Zamki", "a0000001046917", "650"),
         {},
         {suggest("Zamki")}},
        {"655: a genre found",
         M655,
         {{'a', "Poezja polska"}},
         {},
         "Poezja polska",
         {{"genre_descriptor", {d("Poezja polska", "a0000001234599")}}},
         res(NO_ID, "Poezja polska", "", "Poezja polska", "a0000001234599"),
         {},
         {suggest("Poezja polska")}},
        {"655: a person goes to 600",
         M655,
         {{'a', "Mickiewicz, Adam"}},
         {},
         "Mickiewicz, Adam",
         {{"personal_descriptor", {d("Mickiewicz, Adam", "a0000001000111")}}},
         wrong("Mickiewicz, Adam", "Mickiewicz, Adam", "a0000001000111", "600"),
         {},
         {suggest("Mickiewicz, Adam")}},
        {"nothing suggested",
         M650,
         {{'a', "Zamki"}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, "Zamki", "", "", ""),
         {},
         {suggest("Zamki")}},
    };
    for (const Case& c : cases) run(c);
}

// Every failure of a service is no answer: the authority path keeps the heading's own number,
// the suggest path finds nothing.
TEST_F(HeadingVerify, FailedServicesCountAsNoAnswer) {
    // A failure pairs a label with the response the fake gives instead of its real answer.
    struct Failure {
        const char* shows;
        FakeResponse response;
    };
    // The same response is given to both services. The status 500 body would otherwise read as
    // answers, so the status alone makes it a failure. A missing, null or empty list counts as no
    // answer, while a non-empty suggests list of the wrong shape throws instead, as
    // SuggestAnswersOfAnotherShapeFailTheHeading shows.
    const Failure failures[] = {
        {"status 500",
         FakeResponse::json(R"({"authorities":[{"x":1}],"suggests":{"subject_descriptor":[]}})", 500)},
        {"status 404 with a page", FakeResponse::text("<html>Nie ma</html>", 404, "text/html")},
        {"status 200 with an HTML page",
         FakeResponse::text("<html><body>Przerwa techniczna</body></html>", 200, "text/html")},
        {"a JSON array", FakeResponse::json(R"([{"authorities":[]}])")},
        {"a JSON string", FakeResponse::json(R"("authorities")")},
        {"an empty body", FakeResponse::json("")},
        {"truncated JSON", FakeResponse::json(R"({"authorities":[{"marc":)")},
        {"the list missing", FakeResponse::json(R"({"nextPage":""})")},
        {"the list null", FakeResponse::json(R"({"authorities":null,"suggests":null})")},
        {"the lists empty", FakeResponse::json(R"({"authorities":[],"suggests":[]})")},
        {"authorities not a list", FakeResponse::json(R"({"authorities":{"0":{}}})")},
        {"a dropped connection",
         [] {
             // The body is well formed; only the dropped connection makes this a failure.
             FakeResponse r = FakeResponse::json(R"({"authorities":[]})");
             r.drop_connection = true;
             return r;
         }()},
    };
    // Real answers for both headings are loaded first, so a not-found result can only come from
    // the failure laid over them.
    const QString K = QStringLiteral("a0000001046917");
    svc.add_authority(K, "150", {{'a', "Zamki"}});
    svc.set_suggests("Zamki", {{"subject_descriptor", {d("Zamki", "a0000001046917")}}});
    for (const Failure& f : failures) {
        svc.fail(Target::Authorities, f.response);
        svc.fail(Target::Suggest, f.response);
        // With the fetch by number failing, the heading's own number is kept in both khw_id and
        // new_khw_id, and nothing is taken from the authority.
        EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}, {'1', K}}), services()),
                  res(NOT_FOUND, "Zamki", K, "", K))
            << f.shows;
        EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}}), services()),
                  res(NOT_FOUND, "Zamki", "", "", ""))
            << f.shows;
    }
    // The same headings once the services answer again.
    svc.clear_failures();
    // With the failures cleared, the same fake answers again, which shows the not-found results
    // above came from the failures alone.
    EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}, {'1', K}}), services()).status, OK);
    EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}}), services()).status, NO_ID);
}

// Both fake services answer only after 1500 ms, well past the 200 ms limit given to the checks, so
// each request times out.
TEST_F(HeadingVerify, TimeOutAndUnreachableServicesCountAsNoAnswer) {
    const QString K = QStringLiteral("a0000001046917");
    svc.add_authority(K, "150", {{'a', "Zamki"}});
    svc.fail(Target::Authorities, [] {
        FakeResponse r = FakeResponse::json(R"({"authorities":[]})");
        r.delay_ms = 1500;
        return r;
    }());
    svc.fail(Target::Suggest, [] {
        FakeResponse r = FakeResponse::json(R"({"suggests":{}})");
        r.delay_ms = 1500;
        return r;
    }());
    VerifyServices quick = services();
    // timeout_ms is a member of the VerifyServices value, so only the checks given quick use the
    // 200 ms limit.
    quick.timeout_ms = 200;
    EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}, {'1', K}}), quick),
              res(NOT_FOUND, "Zamki", K, "", K));
    EXPECT_EQ(dbn_651_verify::_verify_one(heading("651", {{'a', "Kraków"}}), quick),
              res(NOT_FOUND, "Kraków", "", "", ""));

    // Port 1 on the loopback address normally has no listener, so the connection fails at once;
    // the path by number and the suggest path both count that as no answer.
    VerifyServices nowhere{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1")};
    EXPECT_EQ(dbn_655_verify::_verify_one(heading("655", {{'a', "Fraszki"}, {'1', "a4"}}), nowhere),
              res(NOT_FOUND, "Fraszki", "a4", "", "a4"));
    EXPECT_EQ(dbn_655_verify::_verify_one(heading("655", {{'a', "Fraszki"}}), nowhere),
              res(NOT_FOUND, "Fraszki", "", "", ""));
    // A plain-http address outside the machine is refused before any connection, and counts the same.
    VerifyServices refused{QStringLiteral("http://data.bn.org.pl.invalid"), QStringLiteral("ftp://x")};
    // Only the status is compared for the refused addresses; the ftp suggest address without $1
    // also ends in not found.
    EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}, {'1', K}}), refused).status,
              NOT_FOUND);
    EXPECT_EQ(dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}}), refused).status, NOT_FOUND);
}

// A suggests member of another shape is not treated as no answer: the check throws a ServiceError
// whose message opens with a fixed prefix. The last shape is only reached because the own list is
// empty, so the wrong-type search goes on to read the genre member.
TEST_F(HeadingVerify, SuggestAnswersOfAnotherShapeFailTheHeading) {
    struct Shape {
        const char* shows;
        const char* suggests;  // the `suggests` member
    };
    const Shape shapes[] = {
        {"suggests a string", R"("Zamki")"},
        {"suggests a list of items", R"([{"preferredName":"Zamki","nlpId":"a1"}])"},
        {"the own type an object", R"({"subject_descriptor":{"preferredName":"Zamki"}})"},
        {"the own type a string", R"({"subject_descriptor":"Zamki"})"},
        {"an item a string", R"({"subject_descriptor":["Zamki"]})"},
        {"an item null", R"({"subject_descriptor":[null]})"},
        {"preferredName a number", R"({"subject_descriptor":[{"preferredName":12,"nlpId":"a1"}]})"},
        {"preferredName a list", R"({"subject_descriptor":[{"preferredName":["Zamki"],"nlpId":"a1"}]})"},
        {"nlpId a number", R"({"subject_descriptor":[{"preferredName":"Zamki","nlpId":1046917}]})"},
        {"another type a string, reached by the wrong-type search",
         R"({"subject_descriptor":[],"genre_descriptor":"Zamki"})"},
    };
    // Each shape replaces the suggest answer for the same text; the try block records a failure
    // when no exception comes.
    for (const Shape& s : shapes) {
        svc.set_suggests("Zamki", json::parse(s.suggests));
        try {
            dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}}), services());
            ADD_FAILURE() << s.shows << ": no failure";
        } catch (const ServiceError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Nieoczekiwana odpowiedź"))) << s.shows;
        }
    }
    // Missing and null members are empty, and a part the search never reaches is not read.
    const Shape readable[] = {
        {"no preferredName, no nlpId", R"({"subject_descriptor":[{},{"preferredName":"Zamki"}]})"},
        {"null members",
         R"({"subject_descriptor":[{"preferredName":null,"nlpId":null},{"preferredName":"Zamki","nlpId":null}]})"},
        {"a null type", R"({"subject_descriptor":[{"preferredName":"Zamki"}],"genre_descriptor":null})"},
        {"a broken type after the match",
         R"({"subject_descriptor":[],"genre_descriptor":[{"preferredName":"Zamki"},7]})"},
    };
    for (const Shape& s : readable) {
        svc.set_suggests("Zamki", json::parse(s.suggests));
        // r is declared outside EXPECT_NO_THROW so the result assigned inside stays in scope for
        // the checks below.
        VerificationResult r;
        EXPECT_NO_THROW(r = dbn_650_verify::_verify_one(heading("650", {{'a', "Zamki"}}), services()))
            << s.shows;
        // Each shape yields a match, but none carries a usable nlpId, so the new number stays
        // empty.
        EXPECT_NE(r.status, NOT_FOUND) << s.shows;
        EXPECT_EQ(r.new_khw_id, QString()) << s.shows;
    }
}

// type_field lists, for each module, the other descriptor types in the order the wrong-type search
// tries them, each with the tag a heading found there belongs under; none of the three lists holds
// its module's own type.
TEST_F(HeadingVerify, EachModuleTellsItsOwnTypesApart) {
    struct Expect {
        const char* own;
        std::vector<std::string> others;
    };
    // Turns each type into "key=tag", so the lists compare as plain strings and a failure prints
    // readably.
    auto keys = [](const std::vector<heading_verify::DescriptorType>& types) {
        std::vector<std::string> out;
        for (const auto& t : types) out.push_back(std::string(t.key) + "=" + t.tag);
        return out;
    };
    EXPECT_EQ(keys(dbn_650_verify::type_field()),
              (std::vector<std::string>{"genre_descriptor=655", "geographic_descriptor=651",
                                        "chronological_descriptor=648", "personal_descriptor=600",
                                        "corporate_descriptor=610", "event_descriptor=611",
                                        "uniform_title_descriptor=630"}));
    EXPECT_EQ(keys(dbn_651_verify::type_field()),
              (std::vector<std::string>{"subject_descriptor=650", "genre_descriptor=655",
                                        "chronological_descriptor=648", "personal_descriptor=600",
                                        "corporate_descriptor=610", "event_descriptor=611",
                                        "uniform_title_descriptor=630"}));
    EXPECT_EQ(keys(dbn_655_verify::type_field()),
              (std::vector<std::string>{"subject_descriptor=650", "geographic_descriptor=651",
                                        "chronological_descriptor=648", "personal_descriptor=600",
                                        "corporate_descriptor=610", "event_descriptor=611",
                                        "uniform_title_descriptor=630"}));
    EXPECT_EQ(dbn_650_verify::ST_MISMATCH, MISMATCH);
    EXPECT_EQ(dbn_651_verify::ST_MISMATCH, MISMATCH);
    EXPECT_EQ(dbn_655_verify::ST_MISMATCH, MISMATCH);
    EXPECT_EQ(heading_verify::ST_WRONG_TYPE, QString::fromUtf8("Błędne pole"));
    EXPECT_EQ(heading_verify::ST_ERROR, QString::fromUtf8("Błąd"));
    // The pending status is a single character.
    EXPECT_EQ(heading_verify::ST_PENDING, QString(QChar(0x2026)));
    EXPECT_EQ(heading_verify::TIMEOUT_MS, 10000);
}

// Each module reads the $a of its own authority field, as the marc readers give it (trimmed); another
// module's field, an empty $a and an item without usable fields give nothing.
TEST(HeadingVerifyParsers, EachModuleReadsTheAOfItsOwnAuthorityField) {
    // Each parser reads one item as the authority service returns it and gives its $a, but only
    // for the parser's own tag.
    const struct {
        const char* own;
        std::optional<QString> (*parse)(const json&);
    } modules[] = {
        {"150", dbn_650_verify::_parse_150},
        {"151", dbn_651_verify::_parse_151},
        {"155", dbn_655_verify::_parse_155},
    };
    // Builds an item with a fixed number; only the tag and the subfields change between checks.
    auto item = [](const char* tag, QList<SubfieldPair> subfields) {
        return FakeAuthorityService::authority_item("a0000001046917", QString::fromLatin1(tag), subfields);
    };
    for (const auto& m : modules) {
        // SCOPED_TRACE adds the module's tag to every failure message inside this loop body.
        SCOPED_TRACE(m.own);
        for (const char* tag : {"150", "151", "155"}) {
            // The $a follows an $x and is padded with blanks, so the parser must find it past
            // other subfields and trim it.
            const std::optional<QString> a = m.parse(item(tag, {{'x', "historia"}, {'a', " Zamki "}}));
            if (std::string_view(tag) == m.own) {
                EXPECT_EQ(a, std::optional<QString>(QStringLiteral("Zamki"))) << tag;
            } else {
                EXPECT_EQ(a, std::nullopt) << tag;
            }
        }
        // A blank $a, no $a, an empty object and a marc member that is not a record all give
        // nothing.
        EXPECT_EQ(m.parse(item(m.own, {{'a', "  "}})), std::nullopt);
        EXPECT_EQ(m.parse(item(m.own, {{'x', "historia"}})), std::nullopt);
        EXPECT_EQ(m.parse(json::object()), std::nullopt);
        EXPECT_EQ(m.parse(json{{"marc", "nie rekord"}}), std::nullopt);
    }
}

// The dialogs check on their own background threads, several dialogs at once.
TEST_F(HeadingVerify, ChecksOnSeveralThreadsAtOnce) {
    // Twelve threads share one fake and one VerifyServices value, and i % 3 picks the module. The
    // 650 and 651 headings carry $1, so each needs one authority fetch: four each, eight in all.
    // The 655 heading has none and only asks the suggest service, four times, with no second
    // fetch.
    svc.add_authority("a0000001046917", "150", {{'a', "Zamki"}});
    svc.add_authority("a0000001001234", "151", {{'a', "Kraków"}});
    svc.set_suggests("Fraszki", {{"genre_descriptor", {d("Fraszki", "a4")}}});
    const VerifyServices where = services();
    // got is sized before the threads start, so each thread writes only its own element and the
    // vector never reallocates under them.
    std::vector<VerificationResult> got(12);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // got and where are captured by reference; the threads only read where, and the joins
        // below finish before either goes out of scope.
        threads.emplace_back([&got, &where, i] {
            switch (i % 3) {
                case 0:
                    got[i] = dbn_650_verify::_verify_one(
                        heading("650", {{'a', "Zamki"}, {'1', "a0000001046917"}}), where);
                    break;
                case 1:
                    got[i] = dbn_651_verify::_verify_one(
                        heading("651", {{'a', "Kraków,"}, {'1', "a0000001001234"}}), where);
                    break;
                default:
                    // The trailing period is dropped before asking, so the query matches the text
                    // the genre answer was set for.
                    got[i] = dbn_655_verify::_verify_one(heading("655", {{'a', "Fraszki."}}), where);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The final comma of the 651 heading is ignored, so it is OK like the 650 one; the 655
        // heading has no $1 and ends with the missing-number status.
        const QString expected = i % 3 == 2 ? NO_ID : OK;
        EXPECT_EQ(got[i].status, expected) << i;
    }
    // The fake logs every request from every thread, so these counts also show that no check
    // skipped or repeated a request.
    EXPECT_EQ(svc.requests(Target::Authorities).size(), 8u);
    EXPECT_EQ(svc.requests(Target::Suggest).size(), 4u);
}

}  // namespace
