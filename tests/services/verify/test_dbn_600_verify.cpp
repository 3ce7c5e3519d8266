// Checking personal-name headings (600) by their four name parts against the fake authority and
// DBN suggest services, with the second fetch of a person found by the suggest service.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "services/verify/dbn_600_verify.h"
#include "test_verify_support.h"

using namespace orb;
using namespace orb::verify_test;
using orb::fakes::FakeAuthorityService;
using orb::fakes::FakeResponse;
using Target = FakeAuthorityService::Target;
namespace v600 = orb::dbn_600_verify;

namespace {

// Builds one suggest-answer item from a shown form and a number; both go through UTF-8 so the
// Polish letters of the forms reach the fake intact.
json d(const char* name, const char* id) {
    return FakeAuthorityService::descriptor(QString::fromUtf8(name), QString::fromUtf8(id));
}

// The four name parts ($a, $b, $c, $d) the check reads from the authority 100 when it fetches by
// number; res copies them into the bn_raw members of the expected result.
struct Raw {
    QString a, b, c, d;
};

// Builds the expected result of one check; when raw is absent the bn_raw members stay at their
// defaults, which is what the not-found rows expect.
VerificationResult res(const QString& status, const QString& a, const QString& khw_id, const QString& bn_a,
                       const QString& new_khw_id, std::optional<Raw> raw = std::nullopt) {
    // The designators must stay in the declaration order of VerificationResult's members, or the
    // initializer does not compile.
    VerificationResult r{.status = status, .a = a, .khw_id = khw_id, .bn_a = bn_a, .new_khw_id = new_khw_id};
    if (raw) {
        r.bn_raw_a = raw->a;
        r.bn_raw_b = raw->b;
        r.bn_raw_c = raw->c;
        r.bn_raw_d = raw->d;
    }
    return r;
}

// Expected result when the suggest service files the text under another descriptor type: khw_id is
// empty because such rows have no $1, and correct_field holds the tag the heading should move to.
VerificationResult wrong(const QString& a, const QString& bn_a, const QString& new_khw_id,
                         const QString& tag) {
    // The same status text the heading tests compare with heading_verify::ST_WRONG_TYPE.
    VerificationResult r = res(QString::fromUtf8("Błędne pole"), a, "", bn_a, new_khw_id);
    r.correct_field = tag;
    return r;
}

const QString OK = QStringLiteral("OK");
// The 650, 651 and 655 checks add "$a" to their mismatch status, but the personal-name status is
// the bare word; the last assertion of Dbn600Text checks it against v600::ST_MISMATCH.
const QString MISMATCH = QString::fromUtf8("Niezgodność");
const QString NO_ID = QStringLiteral("Brak $1");
const QString NOT_FOUND = QStringLiteral("Nie znaleziono");

// The authority number most rows use for their test person.
const char* NOWAK = "a0000001234567";

// One authority record loaded into the fake under id; run always files its subfields as a 100
// field.
struct Authority {
    const char* id;
    QList<SubfieldPair> subfields;
};

// One row of a table test. A null suggested_for leaves the suggest service without an answer. The
// two query lists hold every request expected, in order, so an extra or missing fetch fails the
// row.
struct Case {
    const char* shows;
    QList<SubfieldPair> heading;
    std::vector<Authority> authorities;  // 100 fields
    const char* suggested_for;
    json suggests;
    VerificationResult expected;
    std::vector<Query> authority_queries;
    std::vector<Query> suggest_queries;
};

class Dbn600Verify : public VerifyTest {
  protected:
    // Clears the fake first so neither the records nor the logged requests of the previous row
    // reach this one, then loads the row's authorities and suggest answer. The result, both
    // request logs and the Accept header of each suggest request are then compared.
    void run(const Case& c) {
        svc.clear();
        for (const Authority& a : c.authorities)
            svc.add_authority(QString::fromUtf8(a.id), "100", a.subfields);
        if (c.suggested_for) svc.set_suggests(QString::fromUtf8(c.suggested_for), c.suggests);
        // The heading is built as a 600 with '7' passed as the indicator argument.
        EXPECT_EQ(v600::_verify_one(heading("600", c.heading, QLatin1Char('7')), services()), c.expected)
            << c.shows;
        EXPECT_EQ(queries(Target::Authorities), c.authority_queries) << c.shows;
        EXPECT_EQ(queries(Target::Suggest), c.suggest_queries) << c.shows;
        for (const auto& r : svc.requests(Target::Suggest)) {
            EXPECT_EQ(r.header("Accept"), QByteArray("application/json")) << c.shows;
        }
    }
};

// Headings that carry $1 are checked by one fetch by that number and never ask the suggest
// service. In the first row the shown form joins the heading's $a and $d with a blank and keeps
// the comma of $a. The authority form joins the fetched parts. The status is OK because the
// trailing comma is dropped before comparing.
TEST_F(Dbn600Verify, ByAuthorityNumber) {
    const Case cases[] = {
        {"trailing comma ignored: OK; shown forms joined with blanks",
         {{'a', "Nowak, Anna,"}, {'d', "1950-"}, {'1', NOWAK}},
         {{NOWAK, {{'a', "Nowak, Anna"}, {'d', "1950-"}}}},
         nullptr,
         {},
         res(OK, "Nowak, Anna, 1950-", NOWAK, "Nowak, Anna 1950-", NOWAK,
             Raw{"Nowak, Anna", "", "", "1950-"}),
         {by_id(NOWAK)},
         {}},
        {"a further $c in the authority: mismatch",
         {{'a', "Nowak, Anna,"}, {'d', "1950-"}, {'1', NOWAK}},
         {{NOWAK, {{'a', "Nowak, Anna"}, {'c', "(historyk sztuki)"}, {'d', "1950-"}}}},
         nullptr,
         {},
         res(MISMATCH, "Nowak, Anna, 1950-", NOWAK, "Nowak, Anna (historyk sztuki) 1950-", NOWAK,
             Raw{"Nowak, Anna", "", "(historyk sztuki)", "1950-"}),
         {by_id(NOWAK)},
         {}},
        {"case counts",
         {{'a', "nowak, anna"}, {'1', NOWAK}},
         {{NOWAK, {{'a', "Nowak, Anna"}}}},
         nullptr,
         {},
         res(MISMATCH, "nowak, anna", NOWAK, "Nowak, Anna", NOWAK, Raw{"Nowak, Anna", "", "", ""}),
         {by_id(NOWAK)},
         {}},
        {"$b and $c compared too; trailing periods on both sides ignored",
         {{'a', "Jan Paweł"}, {'b', "II,"}, {'c', "papież."}, {'d', "1920-2005"}, {'1', "a0000001002003"}},
         {{"a0000001002003", {{'a', "Jan Paweł"}, {'b', "II"}, {'c', "papież"}, {'d', "1920-2005."}}}},
         nullptr,
         {},
         res(OK, "Jan Paweł II, papież. 1920-2005", "a0000001002003", "Jan Paweł II papież 1920-2005.",
             "a0000001002003", Raw{"Jan Paweł", "II", "papież", "1920-2005."}),
         {by_id("a0000001002003")},
         {}},
        {"an unknown number: not found, no raw parts",
         {{'a', "Nowak, Anna"}, {'1', "a0000009999999"}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, "Nowak, Anna", "a0000009999999", "", "a0000009999999"),
         {by_id("a0000009999999")},
         {}},
        {"an authority 100 without $a: not found",
         {{'a', "Nowak, Anna"}, {'1', NOWAK}},
         {{NOWAK, {{'d', "1950-"}}}},
         nullptr,
         {},
         res(NOT_FOUND, "Nowak, Anna", NOWAK, "", NOWAK),
         {by_id(NOWAK)},
         {}},
    };
    for (const Case& c : cases) run(c);
}

// Headings without $1 ask the suggest service with the normalized $a. When a personal descriptor
// with a number is chosen, the check fetches that number to read the 100 parts. In the
// case-folding row the upper-case heading is only a prefix of the first item, but once case is
// ignored and the dates group is stripped it equals the second, so the second number is the one
// fetched. A descriptor number of a single blank counts as none and is never fetched.
TEST_F(Dbn600Verify, BySuggestedPersons) {
    const Case cases[] = {
        {"only commas and periods in $a: nothing asked, the shown form kept",
         {{'a', " ,."}, {'d', "1950-"}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, " ,. 1950-", "", "", ""),
         {},
         {}},
        {"a person with dates matches exactly; the second fetch gives the full 100",
         {{'a', "Nowak, Anna,"}},
         {{NOWAK, {{'a', "Nowak, Anna"}, {'d', "1950-"}}}},
         "Nowak, Anna",
         {{"personal_descriptor", {d("<b>Nowak, Anna</b> (1950- )", NOWAK)}}},
         res(NO_ID, "Nowak, Anna,", "", "Nowak, Anna 1950-", NOWAK, Raw{"Nowak, Anna", "", "", "1950-"}),
         {by_id(NOWAK)},
         {suggest("Nowak, Anna")}},
        {"a failed second fetch keeps the descriptor's form, dates included",
         {{'a', "Nowak, Anna"}},
         {},
         "Nowak, Anna",
         {{"personal_descriptor", {d("Nowak, Anna (1950- )", NOWAK)}}},
         res(NO_ID, "Nowak, Anna", "", "Nowak, Anna (1950- )", NOWAK, Raw{}),
         {by_id(NOWAK)},
         {suggest("Nowak, Anna")}},
        {"a person without a number: no second request",
         {{'a', "Nowak, Anna"}},
         {},
         "Nowak, Anna",
         {{"personal_descriptor", {d("Nowak, Anna (1950- )", " ")}}},
         res(NO_ID, "Nowak, Anna", "", "Nowak, Anna (1950- )", "", Raw{}),
         {},
         {suggest("Nowak, Anna")}},
        {"case does not count in the own type; an exact match later wins over a prefix",
         {{'a', "KOWALSKI, JAN"}},
         {{"a0000001000222", {{'a', "Kowalski, Jan"}, {'d', "1931-2018"}}}},
         "KOWALSKI, JAN",
         {{"personal_descriptor",
           {d("Kowalski, Jan Maria (1901-1980)", "a0000001000111"),
            d("Kowalski, Jan (1931-2018)", "a0000001000222")}}},
         res(NO_ID, "KOWALSKI, JAN", "", "Kowalski, Jan 1931-2018", "a0000001000222",
             Raw{"Kowalski, Jan", "", "", "1931-2018"}),
         {by_id("a0000001000222")},
         {suggest("KOWALSKI, JAN")}},
        {"a prefix followed by a blank; a group without four digits stays in the name",
         {{'a', "Jan Paweł"}},
         {{"a0000001002003", {{'a', "Jan Paweł"}, {'b', "II"}, {'c', "papież"}, {'d', "1920-2005"}}}},
         "Jan Paweł",
         {{"personal_descriptor", {d("Jan Pawełek", "a9"), d("Jan Paweł II (papież)", "a0000001002003")}}},
         res(NO_ID, "Jan Paweł", "", "Jan Paweł II papież 1920-2005", "a0000001002003",
             Raw{"Jan Paweł", "II", "papież", "1920-2005"}),
         {by_id("a0000001002003")},
         {suggest("Jan Paweł")}},
        {"the same case in another type is filed elsewhere",
         {{'a', "Mickiewicz, Adam"}},
         {},
         "Mickiewicz, Adam",
         {{"personal_descriptor", json::array()},
          {"subject_descriptor", {d("Mickiewicz, Adam (1798-1855)", "a0000001000333")}}},
         wrong("Mickiewicz, Adam", "Mickiewicz, Adam (1798-1855)", "a0000001000333", "650"),
         {},
         {suggest("Mickiewicz, Adam")}},
        {"case counts in the wrong-type search of persons",
         {{'a', "Nowak, Anna"}},
         {},
         "Nowak, Anna",
         {{"corporate_descriptor", {d("nowak, anna", "a7")}}},
         res(NOT_FOUND, "Nowak, Anna", "", "", ""),
         {},
         {suggest("Nowak, Anna")}},
        {"nothing suggested",
         {{'a', "Nowak, Anna"}, {'d', "1950-"}},
         {},
         nullptr,
         {},
         res(NOT_FOUND, "Nowak, Anna 1950-", "", "", ""),
         {},
         {suggest("Nowak, Anna")}},
    };
    for (const Case& c : cases) run(c);
}

// Three failures (status 503, a dropped connection, a JSON array body) are laid first on the
// authority target alone, then on both targets. With only the fetch by number failing, a heading
// with $1 is not found but keeps its own number. A heading without $1 still gets the suggested
// person's number and form, only without raw parts.
TEST_F(Dbn600Verify, FailedServicesCountAsNoAnswer) {
    svc.add_authority(NOWAK, "100", {{'a', "Nowak, Anna"}});
    svc.set_suggests("Nowak, Anna", {{"personal_descriptor", {d("Nowak, Anna", NOWAK)}}});
    // The body is never read because the fake drops the connection.
    FakeResponse dropped = FakeResponse::json("{}");
    dropped.drop_connection = true;
    for (const FakeResponse& failure : {FakeResponse::json("{}", 503), dropped, FakeResponse::json("[]")}) {
        svc.fail(Target::Authorities, failure);
        EXPECT_EQ(v600::_verify_one(heading("600", {{'a', "Nowak, Anna"}, {'1', NOWAK}}), services()),
                  res(NOT_FOUND, "Nowak, Anna", NOWAK, "", NOWAK));
        // The person is still found, only the second fetch failed.
        EXPECT_EQ(v600::_verify_one(heading("600", {{'a', "Nowak, Anna"}}), services()),
                  res(NO_ID, "Nowak, Anna", "", "Nowak, Anna", NOWAK, Raw{}));
        // The authority failure is still in force, so now both services fail and the heading
        // without $1 gets nothing; clear_failures resets both before the next failure is tried.
        svc.fail(Target::Suggest, failure);
        EXPECT_EQ(v600::_verify_one(heading("600", {{'a', "Nowak, Anna"}}), services()),
                  res(NOT_FOUND, "Nowak, Anna", "", "", ""));
        svc.clear_failures();
    }
    // An nlpId given as a number is an answer of the wrong shape, and the check throws it as a
    // ServiceError instead of treating it as no answer.
    svc.set_suggests("Nowak, Anna",
                     {{"personal_descriptor", {{{"preferredName", "Nowak, Anna"}, {"nlpId", 5}}}}});
    EXPECT_THROW(v600::_verify_one(heading("600", {{'a', "Nowak, Anna"}}), services()), ServiceError);
}

// _norm trims blanks at both ends and any blanks, commas and periods at the end, leaving inner
// punctuation. _strip_dates trims blanks and removes the first parenthesized group that opens with
// four digits, together with the blank before it and everything after it. A group followed by
// plain text stays, while one followed by another group goes with it. Three digits, or a group
// broken by a line end, are not taken as dates.
TEST(Dbn600Text, NormStripDatesAndFormatName) {
    struct Case {
        const char* shows;
        const char* in;
        const char* norm;
        const char* without_dates;
    };
    const Case cases[] = {
        {"trailing comma", "Nowak, Anna,", "Nowak, Anna", "Nowak, Anna,"},
        {"blanks, commas and periods mixed at the end", "  Nowak, Anna ., . ", "Nowak, Anna",
         "Nowak, Anna ., ."},
        {"inner punctuation stays", "Kowalski, J. A.", "Kowalski, J. A", "Kowalski, J. A."},
        {"a trailing dates group goes with its blank", "Nowak, Anna (1950- )", "Nowak, Anna (1950- )",
         "Nowak, Anna"},
        {"a closed life span", "Mickiewicz, Adam (1798-1855)  ", "Mickiewicz, Adam (1798-1855)",
         "Mickiewicz, Adam"},
        {"a group not opening with four digits stays", "Jan Paweł II (papież)", "Jan Paweł II (papież)",
         "Jan Paweł II (papież)"},
        {"a group in the middle stays", "Nowak (1950-) Anna", "Nowak (1950-) Anna", "Nowak (1950-) Anna"},
        {"from the first group of dates to the end", "Nowak, Anna (1950- ) (malarka)",
         "Nowak, Anna (1950- ) (malarka)", "Nowak, Anna"},
        {"three digits are not dates", "Piast (ok. 850)", "Piast (ok. 850)", "Piast (ok. 850)"},
        {"the group must close the text on its own line", "Nowak, Anna (1950-\n)", "Nowak, Anna (1950-\n)",
         "Nowak, Anna (1950-\n)"},
        {"empty", "", "", ""},
    };
    // Each input feeds both functions. For the mixed ending, _norm drops the trailing commas and
    // periods, while _strip_dates only trims the blanks and keeps them.
    for (const Case& c : cases) {
        EXPECT_EQ(v600::_norm(QString::fromUtf8(c.in)), QString::fromUtf8(c.norm)) << c.shows;
        EXPECT_EQ(v600::_strip_dates(QString::fromUtf8(c.in)), QString::fromUtf8(c.without_dates)) << c.shows;
    }
    // _format_name joins the non-empty parts with single blanks, so the empty $c leaves no double
    // blank; four empty parts give an empty string.
    EXPECT_EQ(v600::_format_name("Jan Paweł", "II", "", "1920-2005"),
              QString::fromUtf8("Jan Paweł II 1920-2005"));
    EXPECT_EQ(v600::_format_name("", "", "", ""), QString());
    // _heading_a joins the first $a with $d, skipping $x and the second $a, and keeps the trailing
    // comma of $a in the shown form.
    EXPECT_EQ(v600::_heading_a(heading(
                  "600", {{'a', "Nowak, Anna,"}, {'x', "biografia"}, {'d', "1950-"}, {'a', "Druga"}})),
              QString::fromUtf8("Nowak, Anna, 1950-"));
    EXPECT_EQ(v600::ST_MISMATCH, MISMATCH);
}

}  // namespace
