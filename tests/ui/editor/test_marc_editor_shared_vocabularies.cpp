// The editor's fixed vocabularies and the look-ups that turn a chosen label into MARC codes.
#include <gtest/gtest.h>

#include <QSet>

#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor_shared.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::sub;

namespace {

// Turns the UTF-16 views the tables hold into QString so they compare with the expected texts.
QString q(std::u16string_view text) { return to_qstring(text); }

// One vocabulary list: its expected count, its leading entries compared in order, and its final
// entry; entries in between are checked only through the count.
struct ListCase {
    const char* name;
    QStringList values;
    int size;
    QStringList head;  // the first entries, in order
    QString last;
};

}  // namespace

// The 700 row's head is the whole 100 list, so the 700 relators are the eight 100 relators in the
// same order followed by one more, "lektor" (8 + 1 = 9); the 008 country codes keep a trailing
// blank, so "pl " is three characters.
TEST(EditorVocabularies, ListsHaveTheirSizeOrderAndExactValues) {
    const std::vector<ListCase> cases = {
        {"relators of 100",
         as_string_list(RELATOR_ROLES_PL),
         8,
         {"autor", "współautor", "redaktor", "tłumacz", "ilustrator", "autor wstępu", "opracowanie"},
         "osoba przeprowadzająca wywiad"},
        {"relators of 700 end with the reader", as_string_list(RELATOR_ROLES_700_PL), 9,
         as_string_list(RELATOR_ROLES_PL), "lektor"},
        {"publisher roles keep the missing diacritic",
         as_string_list(PUBLISHER_ROLES_PL),
         6,
         {"wydawca", "dystrybutor", "producent", "właściciel", "drukarnia"},
         "instytucja sprawująca opieke"},
        {"041 languages start empty", as_string_list(LANG_CODES), 15, {"", "pol", "eng", "ger"}, "est"},
        {"008 languages start with fill characters",
         as_string_list(LANG_008_CODES),
         11,
         {"|||", "pol"},
         "mul"},
        {"008 countries keep their blank",
         as_string_list(COUNTRY_008_CODES),
         8,
         {"xx ", "pl ", "de "},
         "ua "},
        {"910 suggestions", as_string_list(LOCAL_910_A_PLACEHOLDERS), 10, {"Przyjaźń", "Miłość"}, "Edukacja"},
        {"658 domains",
         as_string_list(DBN_658_DOMAINS),
         33,
         {"Archeologia", "Architektura i budownictwo", "Bezpieczeństwo i wojskowość"},
         "Zarządzanie i marketing"},
        {"658 spheres of life",
         as_string_list(DBN_658_LIFE_SPHERES),
         8,
         {"Dom i ogród", "Hobby i czas wolny"},
         "Styl życia, moda i uroda"},
        {"648 periods",
         as_string_list(DBN_648_PERIODS),
         47,
         {QString::fromUtf8("2000–1901 p.n.e."), QString::fromUtf8("1900–1801 p.n.e.")},
         QString::fromUtf8("2001–")},
        {"386 popular labels",
         as_string_list(POPULAR_386),
         9,
         {"Literatura polska", "Literatura angielska"},
         "Literatura rosyjska"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT failure returns from the whole test, so once one list has the wrong size the
        // cases after it go unchecked.
        ASSERT_EQ(c.values.size(), c.size);
        EXPECT_EQ(c.values.mid(0, c.head.size()), c.head);
        EXPECT_EQ(c.values.last(), c.last);
    }
}

// Positions 40 to 45 hold six ranges written with a hyphen-minus, between "1901–2000" at 39 and
// the open-ended "2001–" at 46; all other entries use the en dash U+2013.
TEST(EditorVocabularies, PeriodsUseTheEnDashExceptTheSixHistoricalOnes) {
    const QStringList periods = as_string_list(DBN_648_PERIODS);
    const QChar en_dash(0x2013);
    EXPECT_EQ(periods.at(19), QString::fromUtf8("100–1 p.n.e."));
    EXPECT_EQ(periods.at(20), QString::fromUtf8("1–100"));
    EXPECT_EQ(periods.at(39), QString::fromUtf8("1901–2000"));
    EXPECT_EQ(periods.mid(40, 6),
              (QStringList{"1901-1914", "1914-1918", "1918-1939", "1939-1945", "1945-1989", "1989-2000"}));
    // Counts the hyphen entries; every entry without one must hold an en dash, so 47 − 6 = 41
    // entries use the dash.
    int with_hyphen = 0;
    for (const QString& period : periods) {
        if (period.contains(QLatin1Char('-')))
            ++with_hyphen;
        else
            EXPECT_TRUE(period.contains(en_dash)) << period.toStdString();
    }
    EXPECT_EQ(with_hyphen, 6);
    EXPECT_EQ(periods.count(QString::fromUtf8("1201–1300")), 1);
    // A set of the 47 entries still has 47 members, so no period appears twice.
    EXPECT_EQ(QSet<QString>(periods.begin(), periods.end()).size(), 47);
}

// The choice list holds 194 labels: the nine popular labels first, in the same order as
// POPULAR_386, then the rest from "Literatura afgańska" on, with "Literatura nigeryjska" the one
// label listed twice.
TEST(EditorVocabularies, NationalityChoiceHasPopularLabelsFirstAndNigeryjskaTwice) {
    ASSERT_EQ(LITERATURE_386_VALUES.size(), 194);
    EXPECT_EQ(LITERATURE_386_VALUES.at(0), "Literatura polska");
    EXPECT_EQ(LITERATURE_386_VALUES.at(8), "Literatura rosyjska");
    EXPECT_EQ(LITERATURE_386_VALUES.at(9), QString::fromUtf8("Literatura afgańska"));
    EXPECT_EQ(LITERATURE_386_VALUES.last(), "Literatura zimbabwejska");
    EXPECT_EQ(LITERATURE_386_VALUES.mid(0, 9), as_string_list(POPULAR_386));
    EXPECT_EQ(LITERATURE_386_VALUES.count("Literatura nigeryjska"), 2);
    // indexOf finds the first "Literatura nigeryjska"; the entry right after it must be the same
    // label, so the two copies sit next to each other.
    const qsizetype first = LITERATURE_386_VALUES.indexOf("Literatura nigeryjska");
    EXPECT_EQ(LITERATURE_386_VALUES.at(first + 1), "Literatura nigeryjska");
    // The countries behind the popular labels add nothing further.
    for (const QString& popular : as_string_list(POPULAR_386)) {
        EXPECT_EQ(LITERATURE_386_VALUES.count(popular), 1) << popular.toStdString();
    }
    // The default choice is the first entry, "Literatura polska".
    EXPECT_EQ(q(DEFAULT_386_VALUE), LITERATURE_386_VALUES.first());
}

TEST(EditorVocabularies, CountriesMapToTheirLiteratureLabels) {
    // The 194 countries match the 194 labels of the choice list in count.
    ASSERT_EQ(COUNTRIES_386.size(), 194u);
    EXPECT_EQ(q(COUNTRIES_386.front()), "Afghanistan");
    EXPECT_EQ(q(COUNTRIES_386.back()), "Zimbabwe");
    const std::vector<std::pair<QString, QString>> cases = {
        {"United Kingdom", "Literatura angielska"},
        {"DR Congo", "Literatura kongijska (DRK)"},
        {"Sao Tome and Principe", QString::fromUtf8("Literatura Wysp Świętego Tomasza i Książęcej")},
        {"Burkina Faso", "Literatura Burkina Faso"},
        {"Atlantis", "Literatura Atlantis"},  // unknown: the English name stands in
    };
    // Known countries map to Polish labels, some with a qualifier such as "(DRK)"; a country with
    // no entry, "Atlantis" here, becomes "Literatura " followed by its English name.
    for (const auto& [country, label] : cases) EXPECT_EQ(_country_lit_label(country), label);
    // Every listed country yields a label that begins with "Literatura ", through its own entry or
    // the fallback.
    for (std::u16string_view country : COUNTRIES_386) {
        EXPECT_TRUE(_country_lit_label(q(country)).startsWith("Literatura ")) << q(country).toStdString();
    }
}

// Row 0 of each table is the empty no-choice row; every later row has a code, and its term is the
// label with only the first letter lower-cased, as "Słowo mówione" gives "słowo mówione".
TEST(EditorVocabularies, RdaTablesStartWithNoChoiceAndTermsAreLowerCasedLabels) {
    const std::vector<std::pair<std::span<const RdaRow>, int>> tables = {
        {RDA_336_CONTENT, 26}, {RDA_337_MEDIA, 11}, {RDA_338_CARRIER, 11}};
    for (const auto& [rows, size] : tables) {
        ASSERT_EQ(static_cast<int>(rows.size()), size);
        EXPECT_TRUE(rows[0].label.empty() && rows[0].term.empty() && rows[0].code.empty());
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const QString label = q(rows[i].label);
            EXPECT_EQ(q(rows[i].term), label.left(1).toLower() + label.mid(1)) << label.toStdString();
            EXPECT_FALSE(rows[i].code.empty());
        }
    }
    // rda_labels keeps the empty first row as "", so a choice list built from it starts with no
    // choice.
    EXPECT_EQ(rda_labels(RDA_337_MEDIA).mid(0, 3),
              (QStringList{"", "Audio", QString::fromUtf8("Bez urządzenia pośredniczącego")}));
    EXPECT_EQ(q(RDA_336_CONTENT[22].label), QString::fromUtf8("Słowo mówione"));
    EXPECT_EQ(q(RDA_336_CONTENT[22].term), QString::fromUtf8("słowo mówione"));
    EXPECT_EQ(q(RDA_338_CARRIER[8].label), QString::fromUtf8("Płyta audio"));
    EXPECT_EQ(q(RDA_338_CARRIER[8].code), "sd");
}

// The label must match exactly, letter case and blanks included; a miss gives an empty term and
// code. "Tekst dotykowy" shares the code "txt" with "Tekst".
TEST(EditorVocabularies, RdaLabelGivesTermAndCodeExactly) {
    struct Case {
        const char* name;
        std::span<const RdaRow> rows;
        QString label;
        QString term;
        QString code;
    };
    const std::vector<Case> cases = {
        {"carrier", RDA_338_CARRIER, "Wolumin", "wolumin", "nc"},
        {"media", RDA_337_MEDIA, "Bez urządzenia pośredniczącego", "bez urządzenia pośredniczącego", "n"},
        {"content with shared code", RDA_336_CONTENT, "Tekst dotykowy", "tekst dotykowy", "txt"},
        {"letter case counts", RDA_338_CARRIER, "wolumin", "", ""},
        {"blank around the label counts", RDA_338_CARRIER, "Wolumin ", "", ""},
        {"empty label is no choice", RDA_336_CONTENT, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RdaTermCode found = rda_term_code_for_label(c.rows, c.label);
        EXPECT_EQ(found.term, c.term);
        EXPECT_EQ(found.code, c.code);
    }
}

// The tag picks both the table and the $2 source name, and the first indicator is blank; an empty
// label, a label not in the table, or a tag outside 336 to 338 (245 here) gives no field.
TEST(EditorVocabularies, RdaFieldForLabelWritesTermCodeAndSource) {
    const std::optional<MarcField> field = rda_field_for_label("338", "Wolumin");
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->tag(), "338");
    EXPECT_EQ(field->subfields(),
              (QList<SubfieldPair>{sub('a', "wolumin"), sub('b', "nc"), sub('2', "rdacarrier")}));
    EXPECT_EQ(field->indicator1(), QLatin1Char(' '));

    const std::optional<MarcField> content = rda_field_for_label("336", "Tekst");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->first_value(QLatin1Char('2')), "rdacontent");
    EXPECT_EQ(rda_field_for_label("337", "Komputer")->first_value(QLatin1Char('2')), "rdamedia");

    EXPECT_FALSE(rda_field_for_label("338", "").has_value());
    EXPECT_FALSE(rda_field_for_label("338", "Zwój").has_value());
    EXPECT_FALSE(rda_field_for_label("245", "Wolumin").has_value());
}

// $b is tried first: blanks and all final periods are stripped (" txt. " becomes "txt") and the
// first row with that code wins; otherwise $a is compared with the labels ignoring letter case; an
// empty or lone-period input matches nothing, never the empty row 0.
TEST(EditorVocabularies, RdaReadingPrefersTheCodeThenTheTerm) {
    struct Case {
        const char* name;
        std::span<const RdaRow> rows;
        QString a;
        QString b;
        QString label;
    };
    const std::vector<Case> cases = {
        {"shared code: first row wins", RDA_336_CONTENT, "", "ntv", "Dotykowy zapis ruchu"},
        {"tdm is the 2D moving image", RDA_336_CONTENT, "", "tdm", "Obraz ruchomy 2D"},
        {"final period and blanks of the code go", RDA_336_CONTENT, "", " txt. ", "Tekst"},
        {"several final periods go", RDA_338_CARRIER, "", "nc..", "Wolumin"},
        {"code wins over a different term", RDA_336_CONTENT, "tekst dotykowy", "txt", "Tekst"},
        {"term in upper case", RDA_336_CONTENT, "TEKST", "", "Tekst"},
        {"term against the label", RDA_337_MEDIA, "bez URZĄDZENIA pośredniczącego", "",
         "Bez urządzenia pośredniczącego"},
        {"unknown code falls back to the term", RDA_338_CARRIER, "Wolumin", "qq", "Wolumin"},
        {"nothing matches", RDA_338_CARRIER, "zwój", "qq", ""},
        {"empty subfields never pick the empty row", RDA_336_CONTENT, "", "", ""},
        {"a lone period is no code", RDA_336_CONTENT, " ", ".", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rda_label_for_subfields(c.rows, c.a, c.b), c.label);
    }
}

// Only the first $a of each 658 counts, trimmed and compared with letter case kept; each list
// takes the first match in record order, so in the mixed case "Psychologia" wins the domain over
// the later "Historia", while "Coś innego" matches neither list.
TEST(EditorVocabularies, Dbn658ChoicesTakeTheFirstExactEntry) {
    struct Case {
        const char* name;
        QList<MarcField> fields;
        QString domain;
        QString sphere;
    };
    const std::vector<Case> cases = {
        {"a domain", {df("658", {sub('a', "Historia")})}, "Historia", ""},
        {"a sphere of life", {df("658", {sub('a', "Kulinaria")})}, "", "Kulinaria"},
        {"letter case counts", {df("658", {sub('a', "historia")})}, "", ""},
        {"trimmed before comparing", {df("658", {sub('a', " Historia ")})}, "Historia", ""},
        {"first matching 658 for each choice",
         {df("658", {sub('a', "Coś innego")}), df("658", {sub('a', "Kulinaria")}),
          df("658", {sub('a', "Psychologia")}), df("658", {sub('a', "Historia")})},
         "Psychologia",
         "Kulinaria"},
        {"only the first $a of a field", {df("658", {sub('a', "x"), sub('a', "Historia")})}, "", ""},
        {"other tags do not count", {df("650", {sub('a', "Historia")})}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarcRecord record;
        for (const MarcField& field : c.fields) record.append_field(field);
        EXPECT_EQ(dbn_658_choice_from_record(record, DBN_658_DOMAINS), c.domain);
        EXPECT_EQ(dbn_658_choice_from_record(record, DBN_658_LIFE_SPHERES), c.sphere);
    }
}
