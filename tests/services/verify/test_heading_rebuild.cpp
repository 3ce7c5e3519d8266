// Building corrected and re-tagged headings, and the text helpers the checks share.
#include <gtest/gtest.h>

#include "services/verify/dbn_600_verify.h"
#include "services/verify/dbn_650_verify.h"
#include "services/verify/dbn_651_verify.h"
#include "services/verify/dbn_655_verify.h"
#include "test_verify_support.h"

using namespace orb;
using namespace orb::verify_test;
using orb::fakes::FakeAuthorityService;

namespace {

using Pairs = QList<SubfieldPair>;

// The rows show the rebuild rules. A new $a replaces the first $a in place, or goes first when
// there is none, and later $a repeats are dropped. A new $1 replaces the first $1 where it stands,
// or goes before the first $2, else last. Other subfields keep their order and repeats. Empty new
// values leave the first $a and $1 but still drop their repeats, and a missing $a is never made
// up.
TEST(HeadingRebuild, TopicalGeographicAndGenre) {
    using Rebuild = MarcField (*)(const MarcField&, const QString&, const QString&);
    struct Case {
        const char* shows;
        const char* tag;
        Rebuild rebuild;
        Pairs heading;
        const char* new_a;
        const char* new_khw_id;
        Pairs expected;
    };
    const Case cases[] = {
        {"$a corrected, $1 put before $2",
         "650",
         dbn_650_verify::_rebuild_650,
         {{'a', "Zamek"}, {'x', "historia"}, {'2', "DBN"}},
         "Zamki",
         "N",
         {{'a', "Zamki"}, {'x', "historia"}, {'1', "N"}, {'2', "DBN"}}},
        {"without $2 the $1 goes last",
         "650",
         dbn_650_verify::_rebuild_650,
         {{'a', "Zamek"}, {'x', "historia"}},
         "Zamki",
         "N",
         {{'a', "Zamki"}, {'x', "historia"}, {'1', "N"}}},
        {"empty new values keep the first $a and $1 and drop repeats",
         "650",
         dbn_650_verify::_rebuild_650,
         {{'a', "A"}, {'a', "B"}, {'1', "X"}, {'1', "Y"}},
         "",
         "",
         {{'a', "A"}, {'1', "X"}}},
        {"a heading without $a gets it first",
         "650",
         dbn_650_verify::_rebuild_650,
         {{'x', "historia"}, {'1', "a0000001046917"}, {'2', "DBN"}},
         "Zamki",
         "a0000001046917",
         {{'a', "Zamki"}, {'x', "historia"}, {'1', "a0000001046917"}, {'2', "DBN"}}},
        {"an existing $1 is replaced where it stands",
         "650",
         dbn_650_verify::_rebuild_650,
         {{'a', "Zamki"}, {'2', "DBN"}, {'1', "stary"}},
         "",
         "a0000001046917",
         {{'a', "Zamki"}, {'2', "DBN"}, {'1', "a0000001046917"}}},
        {"$1 before the first of several $2",
         "651",
         dbn_651_verify::_rebuild_651,
         {{'a', "Kraków,"}, {'z', "Polska"}, {'2', "DBN"}, {'2', "local"}},
         "Kraków (woj. małopolskie)",
         "a1",
         {{'a', "Kraków (woj. małopolskie)"}, {'z', "Polska"}, {'1', "a1"}, {'2', "DBN"}, {'2', "local"}}},
        {"no $a and no new $a: none made up",
         "655",
         dbn_655_verify::_rebuild_655,
         {{'y', "1901-2000"}},
         "",
         "a2",
         {{'y', "1901-2000"}, {'1', "a2"}}},
        {"other subfields keep their place and repeats",
         "655",
         dbn_655_verify::_rebuild_655,
         {{'v', "x"}, {'a', "Powieść"}, {'v', "y"}, {'a', "Druga"}, {'2', "DBN"}},
         "Powieść polska",
         "",
         {{'v', "x"}, {'a', "Powieść polska"}, {'v', "y"}, {'2', "DBN"}}},
    };
    for (const Case& c : cases) {
        // The input is always tagged 650, but the expected field carries the row's tag, so each
        // rebuild also gives the field its own module's tag.
        const MarcField given =
            MarcField::data_field(QStringLiteral("650"), QLatin1Char('1'), QLatin1Char('7'), c.heading);
        // A copy taken before the call shows that the rebuild returns a new field and leaves its
        // argument as it was.
        const MarcField before = given;
        const MarcField out = c.rebuild(given, QString::fromUtf8(c.new_a), QString::fromUtf8(c.new_khw_id));
        EXPECT_EQ(out, MarcField::data_field(QString::fromLatin1(c.tag), QLatin1Char('1'), QLatin1Char('7'),
                                             c.expected))
            << c.shows;
        EXPECT_EQ(given, before) << c.shows;
    }
}

// _rebuild_600 works from the raw parts and new_khw_id of a result. A non-empty raw part replaces
// the first subfield of its code. A part the heading lacks is inserted after the last name part
// present, the missing ones in the order $a, $b, $c, $d, or at the front when no name part exists.
// Empty raw parts keep the heading's value. Repeats of name parts and of $1 are dropped, and $1
// goes before $2 or last. In the first row $d is corrected in place and the missing $c lands after
// it, before $x.
TEST(HeadingRebuild, PersonalName) {
    struct Case {
        const char* shows;
        Pairs heading;
        VerificationResult result;
        Pairs expected;
    };
    // Builds a missing-number result with only the raw parts and the new number set; an empty k
    // means there is no number to add.
    auto raw = [](const char* a, const char* b, const char* c, const char* d, const char* k) {
        VerificationResult r{.status = QStringLiteral("Brak $1"), .new_khw_id = QString::fromUtf8(k)};
        r.bn_raw_a = QString::fromUtf8(a);
        r.bn_raw_b = QString::fromUtf8(b);
        r.bn_raw_c = QString::fromUtf8(c);
        r.bn_raw_d = QString::fromUtf8(d);
        return r;
    };
    const Case cases[] = {
        {"missing $c goes after the last name part, $d corrected",
         {{'a', "X"}, {'d', "1900"}, {'x', "Y"}},
         raw("X", "", "król", "1900-1980", ""),
         {{'a', "X"}, {'d', "1900-1980"}, {'c', "król"}, {'x', "Y"}}},
        {"the same with a number",
         {{'a', "X"}, {'d', "1900"}, {'x', "Y"}},
         raw("X", "", "król", "1900-1980", "N"),
         {{'a', "X"}, {'d', "1900-1980"}, {'c', "król"}, {'x', "Y"}, {'1', "N"}}},
        {"a real name with its source code",
         {{'a', "Nowak, Anna,"}, {'x', "biografia"}, {'2', "DBN"}},
         raw("Nowak, Anna", "", "", "1950-", "a0000001234567"),
         {{'a', "Nowak, Anna"}, {'d', "1950-"}, {'x', "biografia"}, {'1', "a0000001234567"}, {'2', "DBN"}}},
        {"repeats of the name parts and of $1 dropped; parts without a counterpart kept",
         {{'a', "Nowak, Anna"},
          {'a', "Druga"},
          {'b', "I"},
          {'b', "II"},
          {'d', "1950"},
          {'1', "A"},
          {'1', "B"}},
         raw("", "", "", "", ""),
         {{'a', "Nowak, Anna"}, {'b', "I"}, {'d', "1950"}, {'1', "A"}}},
        {"a failed second fetch adds only $1",
         {{'a', "Jan Paweł"}, {'b', "II"}, {'2', "DBN"}},
         raw("", "", "", "", "a0000001002003"),
         {{'a', "Jan Paweł"}, {'b', "II"}, {'1', "a0000001002003"}, {'2', "DBN"}}},
        {"no name part at all: the missing ones go first, in order",
         {{'x', "biografia"}, {'2', "DBN"}},
         raw("Kowalski, Jan", "", "", "1931-2018", ""),
         {{'a', "Kowalski, Jan"}, {'d', "1931-2018"}, {'x', "biografia"}, {'2', "DBN"}}},
        {"missing parts follow the last name part wherever it stands",
         {{'x', "Y"}, {'a', "Jan Paweł"}, {'t', "Encyklika"}, {'b', "II"}, {'v', "z"}},
         raw("Jan Paweł", "II", "papież", "1920-2005", ""),
         {{'x', "Y"},
          {'a', "Jan Paweł"},
          {'t', "Encyklika"},
          {'b', "II"},
          {'c', "papież"},
          {'d', "1920-2005"},
          {'v', "z"}}},
        {"a result without raw parts keeps the name and corrects $1",
         {{'a', "Nowak, Anna"}, {'1', "stary"}},
         VerificationResult{.status = QStringLiteral("Nie znaleziono"), .new_khw_id = "a0000001234567"},
         {{'a', "Nowak, Anna"}, {'1', "a0000001234567"}}},
    };
    for (const Case& c : cases) {
        const MarcField given =
            MarcField::data_field(QStringLiteral("600"), QLatin1Char('1'), QLatin1Char('7'), c.heading);
        const MarcField before = given;
        EXPECT_EQ(
            dbn_600_verify::_rebuild_600(given, c.result),
            MarcField::data_field(QStringLiteral("600"), QLatin1Char('1'), QLatin1Char('7'), c.expected))
            << c.shows;
        // As with the other rebuilds, the given field must come out of the call unchanged.
        EXPECT_EQ(given, before) << c.shows;
    }
}

// _rekey_field moves a field to another tag. The indicators, blank ones included, and every
// subfield with its repeats stay as they were, and the given field keeps its tag.
TEST(HeadingRebuild, RekeyKeepsIndicatorsAndSubfields) {
    const Pairs subs = {{'a', "Wisła (rzeka)"}, {'x', "historia"}, {'a', "druga"}, {'2', "DBN"}};
    for (const auto& [i1, i2] : {std::pair{' ', ' '}, std::pair{' ', '7'}, std::pair{'1', '4'}}) {
        const MarcField given = MarcField::data_field("650", QLatin1Char(i1), QLatin1Char(i2), subs);
        const MarcField moved = dbn_650_verify::_rekey_field(given, "651");
        EXPECT_EQ(moved, MarcField::data_field("651", QLatin1Char(i1), QLatin1Char(i2), subs));
        EXPECT_EQ(given.tag(), QStringLiteral("650"));
        // The moved field has an id of its own, so it is a new field rather than the given one
        // re-tagged.
        EXPECT_NE(moved.id(), given.id());
    }
}

// Runs a check against the fake and feeds its result straight to the rebuild. The highlight markup
// of the 650 answer is stripped, and the heading's text is a prefix of the suggested form followed
// by a blank. That longer form and its number become the new $a, and the $1 goes before $2.
TEST(HeadingRebuild, CheckedThenCorrected) {
    // The road of a correction: the check's result, then the rebuild the editor applies.
    FakeAuthorityService svc;
    // A local fake, not the fixture's; the checks reach it only through these two base addresses.
    const VerifyServices services{svc.authority_base_url(), svc.suggest_base_url()};
    svc.set_suggests("Zamek",
                     {{"subject_descriptor",
                       {FakeAuthorityService::descriptor("<b>Zamek</b> (budowla)", "a0000001046917")}}});
    const MarcField zamek = heading("650", {{'a', "Zamek"}, {'x', "historia"}, {'2', "DBN"}});
    const VerificationResult r650 = dbn_650_verify::_verify_one(zamek, services);
    // ASSERT stops the test here, since the rebuild expectation below only holds for a
    // missing-number result.
    ASSERT_EQ(r650.status, QStringLiteral("Brak $1"));
    EXPECT_EQ(
        dbn_650_verify::_rebuild_650(zamek, r650.bn_a, r650.new_khw_id),
        heading("650", {{'a', "Zamek (budowla)"}, {'x', "historia"}, {'1', "a0000001046917"}, {'2', "DBN"}}));

    // The suggested personal form starts with the heading's $a and a blank, so it is chosen. Its
    // number is fetched, and the 100 parts fill $b, $c and $d after $a, ahead of $x, with $1
    // before $2.
    svc.add_authority("a0000001002003", "100",
                      {{'a', "Jan Paweł"}, {'b', "II"}, {'c', "papież"}, {'d', "1920-2005"}});
    svc.set_suggests(
        "Jan Paweł",
        {{"personal_descriptor",
          {FakeAuthorityService::descriptor("Jan Paweł II (papież ; 1920-2005)", "a0000001002003")}}});
    const MarcField person = heading("600", {{'a', "Jan Paweł"}, {'x', "pielgrzymki"}, {'2', "DBN"}});
    const VerificationResult r600 = dbn_600_verify::_verify_one(person, services);
    ASSERT_EQ(r600.status, QStringLiteral("Brak $1"));
    EXPECT_EQ(dbn_600_verify::_rebuild_600(person, r600), heading("600", {{'a', "Jan Paweł"},
                                                                          {'b', "II"},
                                                                          {'c', "papież"},
                                                                          {'d', "1920-2005"},
                                                                          {'x', "pielgrzymki"},
                                                                          {'1', "a0000001002003"},
                                                                          {'2', "DBN"}}));
}

// _strip_html removes each tag-like run of '<', at least one character and '>', even across a line
// end, then trims blanks. Character references are not decoded, and an empty or unclosed bracket
// stays as text.
TEST(HeadingText, StripHtmlAndOthers) {
    struct Case {
        const char* shows;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"highlight tags", "<b>Zamk</b>i", "Zamki"},
        {"tags with attributes, blanks trimmed", "  <span class=\"hl\">Kraków</span> (woj. małopolskie) ",
         "Kraków (woj. małopolskie)"},
        {"references not decoded", "Zamki &amp; pałace", "Zamki &amp; pałace"},
        {"an empty pair of brackets stays", "a <> b", "a <> b"},
        {"an unclosed bracket stays", "Zamki < 1500", "Zamki < 1500"},
        {"a tag across lines", "<b\nclass=x>Zamki</b>", "Zamki"},
        {"only markup", "<br/>", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heading_verify::_strip_html(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.shows;
    }
    // Trailing punctuation differs by module: the 650 reading drops periods and blanks at the end,
    // the 651 one also drops a comma, and the 655 one keeps a final comma.
    EXPECT_EQ(dbn_650_verify::_heading_a(heading("650", {{'a', "Zamki. ."}})), QStringLiteral("Zamki"));
    EXPECT_EQ(dbn_651_verify::_heading_a(heading("651", {{'a', "Kraków, ."}})), QString::fromUtf8("Kraków"));
    EXPECT_EQ(dbn_655_verify::_heading_a(heading("655", {{'a', "Fraszki,"}})), QStringLiteral("Fraszki,"));
    // descriptor_page_url appends the number as one path segment under descriptor-details.
    EXPECT_EQ(heading_verify::descriptor_page_url("https://dbn.bn.org.pl", "a0000001046917"),
              QStringLiteral("https://dbn.bn.org.pl/descriptor-details/a0000001046917"));
    // Slashes and the question mark are percent-encoded, so a number like this one cannot change
    // the path or start a query.
    EXPECT_EQ(heading_verify::descriptor_page_url("https://dbn.bn.org.pl", "a1/../x?y"),
              QStringLiteral("https://dbn.bn.org.pl/descriptor-details/a1%2F..%2Fx%3Fy"));
}

}  // namespace
