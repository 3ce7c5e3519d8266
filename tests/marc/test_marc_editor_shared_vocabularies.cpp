// The editor's fixed vocabularies and the look-ups that turn a chosen label into MARC codes.
#include <gtest/gtest.h>

#include <QSet>

#include "marc/marc_editor_shared.h"
#include "support/print_text.h"
#include "support/record_builders.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::sub;

namespace {

// Converts a UTF-16 view with to_qstring, so table entries held as std::u16string_view can be
// compared with QString results and literals.
QString q(std::u16string_view text) { return to_qstring(text); }

// Builds a QSet from the list; equal sizes mean no entry was dropped as a duplicate. For example,
// {"a","b","a"} gives a set of 2 against 3 entries and returns false. An empty list counts as
// unique, which is why the loop below also checks for emptiness.
bool unique(const QStringList& values) {
    return QSet<QString>(values.begin(), values.end()).size() == values.size();
}

}  // namespace

// Each choice offers an entry once; the codes have the width of their place in the record.
TEST(EditorVocabularies, ListsHoldEachEntryOnceAndCodesOfTheirWidth) {
    // Each vocabulary is paired with a name that SCOPED_TRACE prints, so a failure says which list
    // broke. as_string_list turns every constant into a QStringList, so one loop can check all
    // eleven.
    const std::vector<std::pair<const char*, QStringList>> lists = {
        {"relators of 100", as_string_list(RELATOR_ROLES_PL)},
        {"relators of 700", as_string_list(RELATOR_ROLES_700_PL)},
        {"publisher roles", as_string_list(PUBLISHER_ROLES_PL)},
        {"041 languages", as_string_list(LANG_CODES)},
        {"008 languages", as_string_list(LANG_008_CODES)},
        {"008 countries", as_string_list(COUNTRY_008_CODES)},
        {"910 suggestions", as_string_list(LOCAL_910_A_PLACEHOLDERS)},
        {"658 domains", as_string_list(DBN_658_DOMAINS)},
        {"658 spheres of life", as_string_list(DBN_658_LIFE_SPHERES)},
        {"648 periods", as_string_list(DBN_648_PERIODS)},
        {"386 popular labels", as_string_list(POPULAR_386)},
    };
    for (const auto& [name, values] : lists) {
        SCOPED_TRACE(name);
        // On a duplicate, the whole list joined with '|' goes into the message so the repeated
        // entry can be found.
        EXPECT_FALSE(values.isEmpty());
        EXPECT_TRUE(unique(values)) << values.join(u'|').toStdString();
    }

    // 041: the empty first entry is no language; the others are three-letter codes.
    const QStringList lang = as_string_list(LANG_CODES);
    // The first 041 entry is checked apart from the rest, and mid(1) skips it, because the empty
    // string would fail the width-3 check.
    EXPECT_EQ(lang.first(), "");
    for (const QString& code : lang.mid(1)) EXPECT_EQ(code.size(), 3) << code.toStdString();
    // 008 35-37 start with the fill characters; 15-17 are two letters and a blank.
    EXPECT_EQ(as_string_list(LANG_008_CODES).first(), "|||");
    // Unlike 041, every 008 language entry has width 3, including the leading fill entry.
    for (const QString& code : as_string_list(LANG_008_CODES))
        EXPECT_EQ(code.size(), 3) << code.toStdString();
    // A country code is two letters followed by a blank, so "xx " passes and "xx" or "xxx" fail.
    for (const QString& code : as_string_list(COUNTRY_008_CODES))
        EXPECT_TRUE(code.size() == 3 && code.endsWith(u' ')) << code.toStdString();

    // 700 offers the relators of 100 and the reader of an audiobook besides.
    const QStringList r100 = as_string_list(RELATOR_ROLES_PL);
    // If the 100 list has n entries, the 700 list must have n+1: the same n in the same order,
    // then "lektor" alone.
    QStringList r700 = as_string_list(RELATOR_ROLES_700_PL);
    EXPECT_EQ(r700.mid(0, r100.size()), r100);
    EXPECT_EQ(r700.mid(r100.size()), QStringList{"lektor"});
    // The publisher role keeps its missing diacritic.
    EXPECT_TRUE(as_string_list(PUBLISHER_ROLES_PL).contains("instytucja sprawująca opieke"));

    // A 658 term picks one of the two choices: no entry is both a domain and a sphere of life.
    const QStringList domains = as_string_list(DBN_658_DOMAINS);
    // Testing each sphere against the domains in this one direction is enough to find any entry
    // the two lists share.
    for (const QString& sphere : as_string_list(DBN_658_LIFE_SPHERES))
        EXPECT_FALSE(domains.contains(sphere)) << sphere.toStdString();
}

// Periods are written with the en dash (U+2013); only the twentieth century's historical periods
// use the hyphen-minus.
TEST(EditorVocabularies, PeriodsUseTheEnDashButTheTwentiethCenturysHistoricalOnes) {
    // The test splits on the hyphen-minus: a period without one must hold exactly one en dash, and
    // a period with one must hold no en dash.
    const QChar en_dash(0x2013);
    for (const QString& period : as_string_list(DBN_648_PERIODS)) {
        SCOPED_TRACE(period.toStdString());
        if (!period.contains(QLatin1Char('-'))) {
            EXPECT_EQ(period.count(en_dash), 1);
            continue;
        }
        EXPECT_FALSE(period.contains(en_dash));
        // "1901-2000" splits into 1901 and 2000, both inside the bounds. A non-numeric part gives
        // toInt() == 0 and fails the lower bound.
        const QStringList years = period.split(QLatin1Char('-'));
        // ASSERT ends the whole test on a wrong part count, so the year checks never read a split
        // of three or more parts.
        ASSERT_EQ(years.size(), 2);
        for (const QString& year : years) {
            EXPECT_GE(year.toInt(), 1901);
            EXPECT_LE(year.toInt(), 2000);
        }
    }
}

// The 386 choice: the popular labels in their order, then the label of every country in the
// countries' order that is not among them (so a label two countries share comes twice).
TEST(EditorVocabularies, NationalityChoiceIsThePopularLabelsThenTheCountries) {
    const QStringList popular = as_string_list(POPULAR_386);
    QStringList expected = popular;
    // The expected list is rebuilt here independently of the code under test. Each country's label
    // is appended unless it is popular, so a non-popular label shared by two countries is appended
    // twice.
    for (std::u16string_view country : COUNTRIES_386) {
        const QString label = _country_lit_label(q(country));
        if (!popular.contains(label)) expected.append(label);
    }
    EXPECT_EQ(LITERATURE_386_VALUES, expected);
    EXPECT_EQ(LITERATURE_386_VALUES.count("Literatura nigeryjska"), 2);  // Niger and Nigeria
    // Each popular label must appear exactly once in the result, so no country label repeats a
    // popular one.
    for (const QString& label : popular) {
        EXPECT_TRUE(label.startsWith("Literatura ")) << label.toStdString();
        EXPECT_EQ(LITERATURE_386_VALUES.count(label), 1) << label.toStdString();
    }
    // The default is the first entry, which is the first popular label; the list-emptiness check
    // above guarantees there is one.
    EXPECT_EQ(q(DEFAULT_386_VALUE), LITERATURE_386_VALUES.first());
}

TEST(EditorVocabularies, CountriesMapToTheirLiteratureLabels) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"United Kingdom", "Literatura angielska"},
        {"DR Congo", "Literatura kongijska (DRK)"},
        {"Sao Tome and Principe", QString::fromUtf8("Literatura Wysp Świętego Tomasza i Książęcej")},
        {"Burkina Faso", "Literatura Burkina Faso"},
        {"Atlantis", "Literatura Atlantis"},  // unknown: the English name stands in
    };
    // The cases include a two-word name, an abbreviated name, a label with Polish letters built
    // through fromUtf8, and an unknown country.
    for (const auto& [country, label] : cases) EXPECT_EQ(_country_lit_label(country), label);
    QStringList countries;
    // Every country in COUNTRIES_386 must map to a label with the "Literatura " prefix, and the
    // country names must not repeat.
    for (std::u16string_view country : COUNTRIES_386) {
        countries.append(q(country));
        EXPECT_TRUE(_country_lit_label(q(country)).startsWith("Literatura ")) << q(country).toStdString();
    }
    EXPECT_TRUE(unique(countries));
}

TEST(EditorVocabularies, RdaTablesStartWithNoChoiceAndTermsAreLowerCasedLabels) {
    // One loop covers the 336, 337 and 338 tables, each viewed through a std::span.
    for (std::span<const RdaRow> rows :
         {std::span<const RdaRow>(RDA_336_CONTENT), std::span<const RdaRow>(RDA_337_MEDIA),
          std::span<const RdaRow>(RDA_338_CARRIER)}) {
        // ASSERT, because rows[0] is read on the next line.
        ASSERT_FALSE(rows.empty());
        // Row 0 is the no-choice row, with an empty label, term and code.
        EXPECT_TRUE(rows[0].label.empty() && rows[0].term.empty() && rows[0].code.empty());
        QStringList labels;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString label = q(rows[i].label);
            labels.append(label);
            if (i == 0) continue;
            // The term is the label with only its first character lowered, so "Tekst dotykowy"
            // gives "tekst dotykowy". Any later capitals in the label would stay.
            EXPECT_EQ(q(rows[i].term), label.left(1).toLower() + label.mid(1)) << label.toStdString();
            EXPECT_FALSE(rows[i].code.empty()) << label.toStdString();
        }
        EXPECT_TRUE(unique(labels));
        // The choice shows the labels in the table's order.
        EXPECT_EQ(rda_labels(rows), labels);
    }
}

TEST(EditorVocabularies, RdaLabelGivesTermAndCodeExactly) {
    struct Case {
        const char* name;
        std::span<const RdaRow> rows;
        QString label;
        QString term;
        QString code;
    };
    // Only an exact label match yields a term and code. A change of case, a trailing blank, or an
    // empty label yields two empty strings. "Tekst dotykowy" shares the code txt with "Tekst".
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

TEST(EditorVocabularies, RdaFieldForLabelWritesTermCodeAndSource) {
    // The 338 field gets $a as the term, $b as the code and $2 as the source, in that order, with
    // a blank first indicator.
    const std::optional<MarcField> field = rda_field_for_label("338", "Wolumin");
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->tag(), "338");
    EXPECT_EQ(field->subfields(),
              (QList<SubfieldPair>{sub('a', "wolumin"), sub('b', "nc"), sub('2', "rdacarrier")}));
    EXPECT_EQ(field->indicator1(), QLatin1Char(' '));

    // The $2 source follows the tag: 336 gives rdacontent, 337 gives rdamedia and 338 gives
    // rdacarrier.
    const std::optional<MarcField> content = rda_field_for_label("336", "Tekst");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->first_value(QLatin1Char('2')), "rdacontent");
    EXPECT_EQ(rda_field_for_label("337", "Komputer")->first_value(QLatin1Char('2')), "rdamedia");

    // No field is made for an empty label, for a label missing from the table such as "Zwój", or
    // for a tag outside 336–338.
    EXPECT_FALSE(rda_field_for_label("338", "").has_value());
    EXPECT_FALSE(rda_field_for_label("338", "Zwój").has_value());
    EXPECT_FALSE(rda_field_for_label("245", "Wolumin").has_value());
}

TEST(EditorVocabularies, RdaReadingPrefersTheCodeThenTheTerm) {
    struct Case {
        const char* name;
        std::span<const RdaRow> rows;
        QString a;
        QString b;
        QString label;
    };
    // Taken together, the cases show that $b is tried first, with blanks and every trailing period
    // removed (" txt. " becomes "txt", "nc.." becomes "nc"), and that a code shared by rows picks
    // the first row. Without a code match, $a is compared with the labels case-insensitively.
    // Empty subfields, or a lone ".", give "" instead of the empty row 0.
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

TEST(EditorVocabularies, Dbn658ChoicesTakeTheFirstExactEntry) {
    struct Case {
        const char* name;
        QList<MarcField> fields;
        QString domain;
        QString sphere;
    };
    // Only the first $a of each 658 counts, trimmed but compared with its case. Each list takes
    // the first field in record order that matches it, so in the mixed case Psychologia precedes
    // Historia and wins the domain.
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
        // Fields are appended one by one, so the record keeps the case's order, which decides
        // which match comes first.
        for (const MarcField& field : c.fields) record.append_field(field);
        EXPECT_EQ(dbn_658_choice_from_record(record, DBN_658_DOMAINS), c.domain);
        EXPECT_EQ(dbn_658_choice_from_record(record, DBN_658_LIFE_SPHERES), c.sphere);
    }
}
