// The forms as the editor opens them: the initial values from the record and the load, checked on
// the Polish National Library test records and on records made to show one rule.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "ui/editor/editor_load.h"
#include "ui/editor/editor_series.h"
#include "ui/editor/test_editor_load_support.h"
#include "ui/ui_test_support.h"

namespace orb::editor {
namespace {

using namespace orb::editor::testing;
using orb::testing::sub;

// One expected form value: the index of a Polish test record, the name of a form variable, and the
// text that variable should hold after that record is loaded. Both strings are UTF-8 literals,
// converted with QString::fromUtf8 when compared.
struct VarCase {
    int record;
    const char* var;
    const char* expected;
};

// Table-driven check of scalar form variables across several Polish National Library records,
// followed by direct checks of a few list fields on records 0, 3 and 7.
TEST(EditorLoad, PolishNationalLibraryRecordsFillTheForms) {
    // Rows for the same record need not be adjacent, and their order does not matter, because
    // every row loads its record again. Some expected values keep the record's punctuation, such
    // as the trailing " :" of isbn920_var or the final period of resp_var. Others, such as
    // ind650_2_var and the 600 indicators, are the form's own values whatever the record holds.
    const VarCase cases[] = {
        {0, "isbn_var", "8324700889"},
        {0, "isbn920_var", "83-247-0088-9 :"},
        {0, "lang_a_var", "pol"},
        {0, "lang_h_var", "eng"},
        {0, "ind041_1_var", "1"},
        {0, "title_var", "Duma i uprzedzenie"},
        {0, "resp_var", "Jane Austen ; z ang. przeł. Anna Przedpełska-Trzeciakowska."},
        {0, "ind245_1_var", "1"},
        {0, "ind245_2_var", "0"},
        {0, "subtitle_sep_245_var", ":"},
        {0, "place_var", "Warszawa"},
        {0, "publisher_var", "Świat Książki - Bertelsmann Media"},
        {0, "year_var", "2006"},
        {0, "author_100_a", "Austen, Jane"},
        {0, "author_100_d", "(1775-1817)"},
        {0, "author_100_e", ""},
        {0, "author_100_ind1", "1"},
        {0, "phys300_a_var", "367, [1] s. ;"},
        {0, "phys300_b_var", ""},
        {0, "phys300_c_var", "21 cm"},
        {0, "_note_500_text", "Publ. klubu \"Świat Książki\" nr 5374."},
        {0, "_080_ind1_var", ""},  // a blank indicator is shown as empty
        {0, "ind650_1_var", ""},
        {0, "ind650_2_var", "7"},  // the heading form's own, whatever the first 650 has
        {0, "ind600_1_var", "1"},  // no 600: the form's own values stay
        {0, "ind600_2_var", "7"},
        {0, "_386_country_var", "Literatura polska"},
        {0, "ind388_1_var", "0"},
        {0, "time388_2_var", "DBN"},
        {0, "_045_sf_var", "b  (nasza era, n.e.)"},
        {0, "desc_text", ""},
        {0, "_008_full_var", "060117s2006    pl      r    |000 f pol"},
        {0, "_008_type_date", "s"},  // 38 characters: the controls keep their defaults
        {0, "_008_lang", "|||"},
        {0, "auto_ldr", "00888nam a2200241 i 4500"},
        {0, "auto_001", ""},
        {0, "auto_008", "060117s2006    pl      r    |000 f pol"},
        {0, "corp_110_ind1", "2"},
        {0, "meet_111_ind1", "2"},
        {0, "utitle_130_ind1", "0"},
        {0, "ind240_1_var", "0"},
        {0, "ind240_2_var", ""},
        {0, "_ind_defaults:800:1", "1"},
        {0, "_ind_defaults:505:1", ""},
        {1, "_note_500_text", "Tyt. oryg.: \"Sense and sensibility\"."},
        {1, "publisher_var", "Prószyński i S-ka"},
        {3, "place_var", "Kraków"},
        {3, "publisher_var", "\"Zielona Sowa\""},
        {3, "_ind_defaults:830:1", ""},
        {3, "_ind_defaults:830:2", "0"},
        {4, "year_var", "cop. 2004"},
        {4, "phys300_c_var", "22 cm"},
        {6, "ed250_a", "[Wyd. 1 w tej ed.]."},
        {6, "year_var", "1992"},
        {7, "auto_001", "ocn8386868406"},
        {7, "auto_005", "20021114231404.0"},
        {7, "isbn_var", "83-86868-40-6 (nid.)"},
        {7, "lang_h_var", "(eng)"},
        {7, "_note_546_text", "puola."},
        {7, "ind650_2_var", "7"},
        {7, "ind651_2_var", "7"},
        {7, "author_100_a", "Austen, Jane"},
        {7, "phys300_a_var", "350 s"},
        {9, "isbn920_var", "83-921322-2-X"},
    };
    // Each failing row is reported on its own, since EXPECT_EQ does not stop the loop.
    for (const VarCase& c : cases) {
        // A fresh context for every row, so nothing set by one row's load can leak into the next,
        // at the cost of one full load per row.
        auto ctx = loaded(polish(c.record));
        // The record index and the variable go into the failure message because the same variable
        // name repeats across records.
        EXPECT_EQ(ctx->form.value(QString::fromUtf8(c.var)), QString::fromUtf8(c.expected))
            << "record " << c.record << " " << c.var;
    }

    // Record 0 is loaded once more here to inspect its lists as a whole rather than one variable
    // at a time.
    auto first = loaded(polish(0));
    // ASSERT rather than EXPECT, so a wrong size stops the test before [0] below reads out of
    // range.
    ASSERT_EQ(first->form._700_items.size(), 1);
    // The whole Marc700Item is compared, nine strings in order. Only the name, the dates and the
    // relator value are expected to be filled; the other six are empty.
    EXPECT_EQ(first->form._700_items[0],
              (Marc700Item{"Przedpełska-Trzeciakowska, Anna", "", "", "(1927- )", "Tł", "", "", "", ""}));
    EXPECT_EQ(first->form._080_items, (QList<Marc080Item>{{"", "821.111-3", "", ""}}));
    EXPECT_EQ(first->form._246_items.size(), 1);
    EXPECT_EQ(first->form._650_items.size(), 1);
    // Record 0 has no 490 entries; record 3 below is the one with a series.
    EXPECT_TRUE(first->form._490_items.isEmpty());

    auto series = loaded(polish(3));
    EXPECT_EQ(series->form._490_items, (QList<Marc490Item>{{"Arcydzieła Literatury Światowej.", "", "1"}}));
    // series_lines renders the 830 entries as "$code value" lines. The final period of the $a
    // stays as stored.
    EXPECT_EQ(series_lines(series->form, "830"),
              QStringList{"$a Arcydzieła Literatury Światowej - Zielona Sowa."});
    // Record 7 has six 650 headings and one 651, and all of them are kept in the lists.
    auto finnish = loaded(polish(7));
    EXPECT_EQ(finnish->form._650_items.size(), 6);
    EXPECT_EQ(finnish->form._651_items.size(), 1);
}

// A prefill with text is trimmed and replaces the record's own ISBN. A prefill of blanks only is
// treated like no prefill, and the 020 value from the record stays.
TEST(EditorLoad, ThePrefillTakesThePlaceOfTheRecordsIsbn) {
    EXPECT_EQ(loaded(polish(0), QStringLiteral("  978-83-1  "))->form.value(u"isbn_var"), "978-83-1");
    EXPECT_EQ(loaded(polish(0), QStringLiteral("   "))->form.value(u"isbn_var"), "8324700889");
}

// One rule scenario: a description for failure messages, tags whose fields are removed from record
// 0 first, fields appended after that, and the variable/value pairs expected afterwards.
struct RuleCase {
    const char* what;
    QStringList remove;
    QList<MarcField> add;
    QList<std::pair<const char*, const char*>> expected;
};

// Each case changes the first Polish record and checks the form values its rule gives.
TEST(EditorLoad, EachRowOfTheLoadTableReadsItsField) {
    // Worked examples. The three 110 $b values "Wydział Historyczny.", "" and "Instytut Historii."
    // give "Wydział Historyczny. ; Instytut Historii": the empty value is dropped, the inner
    // period stays and only the last period goes. A 111 with first indicator '1' still shows "2".
    // A 045 indicator '5' and a 388 indicator 'x' fall back to "0". For the 658 fields, "historia"
    // in lower case matches nothing, while " Kulinaria " is trimmed and then matches. In 385
    // lines, "##" marks blank indicators and a "$" in data is doubled, so "Ca$h" shows as "Ca$$h".
    const RuleCase cases[] = {
        {"110: every $b joined, only the last period gone",
         {},
         {df("110",
             {sub('a', "Uniwersytet Warszawski."), sub('b', "Wydział Historyczny."), sub('b', ""),
              sub('b', "Instytut Historii."), sub('n', "12 :"), sub('1', "a123 ")},
             '2')},
         {{"corp_110_a", "Uniwersytet Warszawski"},
          {"corp_110_b", "Wydział Historyczny. ; Instytut Historii"},
          {"corp_110_n", "12"},
          {"corp_110_1", "a123 "},
          {"corp_110_ind1", "2"}}},
        {"110 first indicator as held", {}, {df("110", {sub('a', "Sejm")}, '1')}, {{"corp_110_ind1", "1"}}},
        {"111: punctuation of the builder stripped, indicator always 2",
         {},
         {df("111",
             {sub('a', "Kongres Polonistów."), sub('n', "(5 ;"), sub('d', "2010 ;"), sub('c', "Warszawa)"),
              sub('e', "Sekcja,")},
             '1')},
         {{"meet_111_ind1", "2"},
          {"meet_111_a", "Kongres Polonistów"},
          {"meet_111_n", "5"},
          {"meet_111_d", "2010"},
          {"meet_111_c", "Warszawa"},
          {"meet_111_e", "Sekcja"}}},
        {"130: periods and commas stripped",
         {},
         {df("130", {sub('a', "Biblia."), sub('l', "Polski,"), sub('f', "1999.")}, '4')},
         {{"utitle_130_ind1", "4"},
          {"utitle_130_a", "Biblia"},
          {"utitle_130_l", "Polski"},
          {"utitle_130_f", "1999"}}},
        {"300: $a keeps its colon, $b $c $e lose the punctuation before and the final period",
         {"300"},
         {df("300", {sub('a', "216 s. :"), sub('b', "il. ;"), sub('c', "24 cm."), sub('e', "+ płyta CD.")})},
         {{"phys300_a_var", "216 s. :"},
          {"phys300_b_var", "il. ;"},
          {"phys300_c_var", "24 cm"},
          {"phys300_e_var", "płyta CD"}}},
        {"300: one final period only, repeated $b joined",
         {"300"},
         {df("300", {sub('a', "XII, 345 s.."), sub('b', ": il."), sub('b', "mapy")})},
         {{"phys300_a_var", "XII, 345 s."}, {"phys300_b_var", "il. ; mapy"}}},
        {"044: every $a of every 044, periods stripped",
         {},
         {df("044", {sub('a', "pl.")}), df("044", {sub('a', " "), sub('a', "de")})},
         {{"_044_var", "pl, de"}}},
        {"240: first values as stored, $n joined",
         {},
         {df("240", {sub('a', "Pride and prejudice."), sub('n', "1"), sub('n', "2"), sub('l', "pol")}, '1',
             '0')},
         {{"t240_a", "Pride and prejudice."},
          {"t240_n", "1 ; 2"},
          {"t240_l", "pol"},
          {"ind240_1_var", "1"},
          {"ind240_2_var", "0"}}},
        {"245 with a parallel title",
         {"245"},
         {df("245", {sub('a', "Tytuł ="), sub('b', "Title")}, '0', '0')},
         {{"subtitle_sep_245_var", "="}, {"title_var", "Tytuł"}, {"subtitle_var", "Title"}}},
        {"337 by code, 338 by term in other letter case",
         {},
         {df("337", {sub('a', "x"), sub('b', "n")}), df("338", {sub('a', "WOLUMIN")})},
         {{"_rda337_label", "Bez urządzenia pośredniczącego"}, {"_rda338_label", "Wolumin"}}},
        {"045 first indicator", {}, {df("045", {sub('b', "d1914")}, '2')}, {{"ind045_1_var", "2"}}},
        {"045 first indicator outside 0-2",
         {},
         {df("045", {sub('b', "d1914")}, '5')},
         {{"ind045_1_var", "0"}}},
        {"046 $k as stored", {}, {df("046", {sub('k', "1813 ")})}, {{"date046_k_var", "1813 "}}},
        {"386 trimmed",
         {},
         {df("386", {sub('a', " Literatura angielska ")})},
         {{"_386_country_var", "Literatura angielska"}}},
        {"386 with an empty $a",
         {},
         {df("386", {sub('a', "")})},
         {{"_386_country_var", "Literatura polska"}}},
        {"388 without $2",
         {},
         {df("388", {sub('a', "1801-1900")}, '1')},
         {{"ind388_1_var", "1"}, {"time388_a_var", "1801-1900"}, {"time388_2_var", ""}}},
        {"388 with a letter indicator", {}, {df("388", {sub('a', "XX w.")}, 'x')}, {{"ind388_1_var", "0"}}},
        {"658: first domain and first life sphere, exact matches only",
         {},
         {df("658", {sub('a', "historia")}, ' ', '7'), df("658", {sub('a', "Historia")}, ' ', '7'),
          df("658", {sub('a', "Psychologia")}, ' ', '7'), df("658", {sub('a', " Kulinaria ")}, ' ', '7')},
         {{"_658_domain_var", "Historia"}, {"_658_life_var", "Kulinaria"}}},
        {"970 into the description box when the 520 $a is empty",
         {},
         {df("520", {sub('a', "")}), df("970", {sub('a', "Opis z okładki "), sub('b', "Od wydawcy")})},
         {{"desc_var", "Opis z okładki"},
          {"desc_text", "Opis z okładki"},
          {"_local_970_a_text", "Opis z okładki "},
          {"_local_970_b_text", "Od wydawcy"}}},
        {"520 with its first indicator",
         {},
         {df("520", {sub('a', " Powieść o miłości. ")}, '8')},
         {{"desc_text", "Powieść o miłości."}, {"_ind_defaults:520:1", "8"}, {"_ind_defaults:520:2", ""}}},
        {"notes: one line per field, empty ones left out",
         {},
         {df("505", {sub('a', "Cz. 1")}, '0'), df("505", {sub('a', " ")}, '0'),
          df("505", {sub('a', " Cz. 2 ")}, '0')},
         {{"_note_505_text", "Cz. 1\nCz. 2"}, {"_ind_defaults:505:1", "0"}}},
        {"a line break in a note or a subfield line shows as one blank",
         {},
         {df("504", {sub('a', "Raz\r\ndwa\u2028trzy")}),
          df("385", {sub('a', "dzieci\nmłodsze"), sub('m', "grupa wiekowa")})},
         {{"_note_504_text", "Raz dwa trzy"}, {"_extra_text:385", "$a dzieci młodsze $m grupa wiekowa"}}},
        {"385 and 800 as subfield lines",
         {},
         {df("385", {sub('a', "dzieci"), sub('m', "grupa wiekowa")}), df("385", {}),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Seria"), sub('v', "3")}, '1'),
          df("800", {sub('a', "Nowak, Anna.")}, '0')},
         {{"_extra_text:385", "$a dzieci $m grupa wiekowa"}, {"_ind_defaults:800:1", "1"}}},
        {"385 lines show their indicators when one of them has any",
         {},
         {df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")}, '2', '3'),
          df("385", {sub('a', "Seniorzy")}), df("385", {sub('a', "Ca$h")}, '3')},
         {{"_extra_text:385", "23 $a Dorośli $m grupa wiekowa\n## $a Seniorzy\n3# $a Ca$$h"}}},
        {"700, 710, 711, 730 form indicators from the first field",
         {"700"},
         {df("700", {sub('a', "Lis, Adam")}, '0', '2'), df("710", {sub('a', "PWN")}, ' ', '2'),
          df("711", {sub('a', "Zjazd")}), df("730", {sub('a', "Biblia")}, '3')},
         {{"_700_ind1_var", "0"},
          {"_700_ind2_var", "2"},
          {"_710_ind1_var", ""},
          {"_710_ind2_var", "2"},
          {"_711_ind1_var", ""},
          {"_711_ind2_var", ""},
          {"_730_ind1_var", "3"}}},
        {"080 first indicator", {"080"}, {df("080", {sub('a', "94")}, '1')}, {{"_080_ind1_var", "1"}}},
        {"no 080", {"080"}, {}, {{"_080_ind1_var", "0"}}},
    };
    // Every case starts from its own fresh copy of record 0, so cases cannot affect one another.
    for (const RuleCase& c : cases) {
        MarcRecord record = polish(0);
        // Removal comes before appending. For 245, 300, 700 and 080 this leaves only the case's
        // own field, so the load reads it rather than the record's original; "no 080" removes and
        // adds nothing.
        for (const QString& tag : c.remove) record.remove_fields(tag);
        for (const MarcField& f : c.add) record.append_field(f);
        // Fields appended to a tag that is not removed come after record 0's own fields of that
        // tag.
        auto ctx = loaded(record);
        // Only the listed variables are checked; the case's description and the variable name
        // label any mismatch.
        for (const auto& [var, value] : c.expected)
            EXPECT_EQ(ctx->form.value(QString::fromUtf8(var)), QString::fromUtf8(value))
                << c.what << ": " << var;
    }
}

// Every series field is an entry holding its own pairs and first indicator; its line has no
// prefix.
TEST(EditorLoad, SeriesFieldsAreEntriesOfTheirOwn) {
    // Three 800 fields go onto record 0. The last one has no subfields and should produce no
    // entry.
    MarcRecord record = polish(0);
    record.append_field(df("800", {sub('a', "Lis, Adam."), sub('t', "Seria"), sub('v', "3")}, '1'));
    record.append_field(df("800", {sub('a', " Lisowie "), sub('t', "Ca$h")}, '3', '2'));
    record.append_field(df("800", {}));
    auto ctx = loaded(record);
    // Data is shown untrimmed, so " Lisowie " puts two blanks after "$a". The "$" in "Ca$h" is
    // doubled in the line but kept single in the stored subfield.
    EXPECT_EQ(series_lines(ctx->form, "800"),
              (QStringList{"$a Lis, Adam. $t Seria $v 3", "$a  Lisowie  $t Ca$$h"}));
    // Two items, not three: the empty 800 is left out. The ASSERT guards the at(1) below.
    ASSERT_EQ(ctx->form._800_items.size(), 2);
    EXPECT_EQ(ctx->form._800_items.at(1),
              (SeriesEntry{{sub('a', " Lisowie "), sub('t', "Ca$h")}, QChar('3'), SeriesLine::Subfields}));
}

// Many fields are appended to record 0, and each resulting list is compared as a whole, including
// order.
TEST(EditorLoad, ListsHoldTheRecordsEntries) {
    MarcRecord record = polish(0);
    // The expected list, traced: "d1914" becomes "1914", "1500" stays, "b0300" becomes "0300", and
    // " 0044 " is trimmed to "0044". "d900" and "x1234" give no entry. All $b entries come before
    // all $c entries, whatever their order in the field.
    record.append_field(df("045",
                           {sub('b', "d1914"), sub('c', "b0300"), sub('b', "1500"), sub('b', "d900"),
                            sub('b', "x1234"), sub('c', " 0044 ")},
                           '0'));
    record.append_field(df("045", {sub('b', "d2000")}, '0'));  // only the first 045 counts
    // Four 336 fields give three items. The term "tekst" and the upper-case "TEKST" both become
    // "Tekst". "nic" with an unknown $b gives nothing. The $b "ntv." matches despite its period.
    // The label takes the first item.
    record.append_field(df("336", {sub('a', "tekst"), sub('b', "txt")}));
    record.append_field(df("336", {sub('a', "TEKST")}));
    record.append_field(df("336", {sub('a', "nic"), sub('b', "qqq")}));
    record.append_field(df("336", {sub('b', "ntv.")}));
    // "Seria " is trimmed, and the entry's third value comes out as "1" although the indicator is
    // '3'.
    record.append_field(df("490", {sub('a', "Seria "), sub('v', "t. 2")}, '3'));
    record.append_field(df("490", {sub('x', "1234-5678")}, '0'));  // no $a and no $v: left out
    // The two $b values are joined with " ; ". The blank second indicator is held as a space in
    // the list, while the form's indicator variables show a blank as empty.
    record.append_field(df("710", {sub('a', "PWN"), sub('b', "A"), sub('b', "B"), sub('4', "pbl")}, '2'));
    // Unlike the meet_111 variables in the rule table, the 711 list keeps the punctuation as
    // stored: "(5 ;", "2010 ;", "Warszawa)".
    record.append_field(
        df("711", {sub('a', "Zjazd"), sub('n', "(5 ;"), sub('d', "2010 ;"), sub('c', "Warszawa)")}, '2'));
    // The 730 list entry keeps "Biblia." with its period.
    record.append_field(df("730", {sub('a', "Biblia."), sub('l', "pol")}, '0'));
    // The new 080 entry follows record 0's own, in record order.
    record.append_field(df("080", {sub('a', "94(438)"), sub('x', "(075)"), sub('2', "1991")}));
    // Trimmed to "Miłość"; the blank-only 910 on the next line is dropped.
    record.append_field(df("910", {sub('a', " Miłość ")}));
    record.append_field(df("910", {sub('a', " ")}));
    record.append_field(df("380", {sub('a', "Książka")}));
    // A blank first indicator shows as an empty ind655_1_var.
    record.append_field(df("655", {sub('a', "Powieść"), sub('2', "DBN")}, ' ', '7'));
    // This 600 has second indicator '4', yet ind600_2_var stays "7", the form's own value.
    record.append_field(df("600", {sub('a', "Darcy, Fitzwilliam")}, '1', '4'));

    auto ctx = loaded(record);
    const EditorForm& form = ctx->form;
    EXPECT_EQ(form._045_items,
              (QList<Marc045Item>{{"b", "1914"}, {"b", "1500"}, {"c", "0300"}, {"c", "0044"}}));
    EXPECT_EQ(form._rda336_items, (QStringList{"Tekst", "Tekst", "Dotykowy zapis ruchu"}));
    EXPECT_EQ(form.value(u"_rda336_label"), "Tekst");
    EXPECT_EQ(form._490_items, (QList<Marc490Item>{{"Seria", "t. 2", "1"}}));
    EXPECT_EQ(form._710_items, (QList<Marc710Item>{{"2", " ", "PWN", "A ; B", "", "pbl", "", ""}}));
    EXPECT_EQ(form._711_items,
              (QList<Marc711Item>{{"2", " ", "Zjazd", "(5 ;", "2010 ;", "Warszawa)", "", ""}}));
    EXPECT_EQ(form._730_items, (QList<Marc730Item>{{"0", " ", "Biblia.", "", "", "pol", "", "", ""}}));
    EXPECT_EQ(form._080_items,
              (QList<Marc080Item>{{"", "821.111-3", "", ""}, {"", "94(438)", "(075)", "1991"}}));
    EXPECT_EQ(form._910_items, (QList<Marc910Item>{{"Miłość"}}));
    EXPECT_EQ(form._380_items.size(), 1);
    EXPECT_EQ(form.value(u"ind600_1_var"), "1");
    EXPECT_EQ(form.value(u"ind600_2_var"), "7");  // the first 600 has 4
    EXPECT_EQ(form.value(u"ind655_1_var"), "");

    // Headings and the other field lists hold copies with identities of their own.
    const QList<std::pair<QList<MarcField>, const char*>> lists = {
        {form._600_items, "600"}, {form._650_items, "650"}, {form._655_items, "655"},
        {form._246_items, "246"}, {form._380_items, "380"},
    };
    // Each list must match the record's fields of that tag in count, order and content.
    // field_by_id returning null for an item's id shows the items are copies with new identities,
    // not the record's own fields.
    for (const auto& [items, tag] : lists) {
        const QList<MarcField> in_record = ctx->rec.fields_of(QString::fromLatin1(tag));
        ASSERT_EQ(items.size(), in_record.size()) << tag;
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(items[i].same_content(in_record[i])) << tag;
            EXPECT_EQ(ctx->rec.field_by_id(items[i].id()), nullptr) << tag;
        }
    }
}

// The context is built by hand so that the spy is connected before init_form and the load run.
// Every list named in FORM_LISTS except _junk_fields must then have been announced at least once
// through list_changed.
TEST(EditorLoad, EveryFilledListIsAnnounced) {
    EditorContext ctx;
    ctx.rec = polish(0);
    QSignalSpy spy(&ctx.form, &EditorForm::list_changed);
    // init_form runs before _load_from_record, here with an empty second argument.
    init_form(ctx, {});
    _load_from_record(ctx);
    QStringList announced;
    // The first argument of each emission is the list name. A name announced twice is harmless
    // because only presence is checked.
    for (const QList<QVariant>& args : spy) announced.append(args.at(0).toString());
    for (std::u16string_view list : FORM_LISTS) {
        // The view is converted with its explicit size rather than relying on a terminator.
        const QString name = QString::fromUtf16(list.data(), qsizetype(list.size()));
        if (name == u"_junk_fields") continue;  // the clean-up tab lists those itself
        EXPECT_TRUE(announced.contains(name)) << name.toStdString();
    }
}

// "@" for a blank in the one-character controls; the 24-27 control and the multi-position ones as
// stored.
TEST(EditorLoad, A40Character008FillsTheControlsA39CharacterOneLeavesThem) {
    // Record 6 carries a full 40-character 008, which is asserted first so that a data change
    // fails clearly.
    auto full = loaded(polish(6));
    ASSERT_EQ(full->form.value(u"_008_full_var"), "970513s1992    PL            a     pol d");
    // One-character controls show a stored blank as "@". The multi-position controls (dates,
    // place, 24-27) keep their blanks as stored, as in "PL " and "    ".
    const std::pair<const char*, const char*> expected[] = {
        {"_008_type_date", "s"}, {"_008_date1", "1992"}, {"_008_date2", "    "},  {"_008_place", "PL "},
        {"_008_illus", "@"},     {"_008_audience", "@"}, {"_008_form_item", "@"}, {"_008_nature", "    "},
        {"_008_conf", "a"},      {"_008_fest", "@"},     {"_008_index", "@"},     {"_008_lit", "@"},
        {"_008_bio", "@"},       {"_008_lang", "pol"},   {"_008_translit", "@"},  {"_008_source", "d"},
    };
    for (const auto& [var, value] : expected)
        EXPECT_EQ(full->form.value(QString::fromUtf8(var)), QString::fromUtf8(value)) << var;

    // The same 008 with one blank removed before the final "d", which leaves 39 characters.
    MarcRecord short_008 = polish(6);
    ASSERT_NE(short_008.first_field(QStringLiteral("008")), nullptr);
    short_008.first_field(QStringLiteral("008"))
        ->set_data(QStringLiteral("970513s1992    PL            a     pold"));
    auto shorter = loaded(short_008);
    // The short value is still shown in _008_full_var as typed.
    EXPECT_EQ(shorter->form.value(u"_008_full_var").size(), 39);
    // A default-constructed form supplies each control's default. Every control in CONTROLS_008
    // must keep that default, and the failing position is reported.
    const EditorForm defaults;
    for (const Control008Def& def : CONTROLS_008)
        EXPECT_EQ(shorter->form.value(def.var), defaults.value(def.var)) << def.position;
}

// A 40-character 008 with blanks where the one-character controls sit, then built back from the
// controls.
TEST(EditorLoad, Building008FromTheControlsKeepsTheirBlanks) {
    // Blanks at every position whose control shows "@" for one.
    const QString with_blanks = QStringLiteral("010113 2000    PL       abcd|      pol  ");
    ASSERT_EQ(with_blanks.size(), 40);
    MarcRecord record = polish(0);
    ASSERT_NE(record.first_field(QStringLiteral("008")), nullptr);
    record.first_field(QStringLiteral("008"))->set_data(with_blanks);
    auto ctx = loaded(record);
    // Position 6 is blank, so the type-of-date control shows "@". Position 39 is blank as well, so
    // the source control does too.
    EXPECT_EQ(ctx->form.value(u"_008_type_date"), "@");
    EXPECT_EQ(ctx->form.value(u"_008_source"), "@");
    // The call must report success before the built value is read.
    ASSERT_TRUE(ctx->handlers.call(QStringLiteral("_build_008_from_controls")));
    const QString built = ctx->form.value(u"_008_full_var");
    ASSERT_EQ(built.size(), 40);
    // The first six characters become today's date, taken from the same thinker the handler uses.
    EXPECT_EQ(built.left(6), ctx->thinker._now_yymmdd());
    // Only the date and position 28 ("|" always) change; 19-21 and 32 are blanks anyway.
    EXPECT_EQ(built.mid(6, 22), with_blanks.mid(6, 22));
    EXPECT_EQ(built.at(28), u'|');
    // Positions 29 through 39 must also come back unchanged.
    EXPECT_EQ(built.mid(29), with_blanks.mid(29));
    // The record is not touched until the 008 is applied.
    EXPECT_EQ(ctx->rec.first_field(QStringLiteral("008"))->data(), with_blanks);

    // An unchanged 40-character record gives its own 008 back but for the date and 28.
    auto unchanged = loaded(polish(6));
    // Its return value is not asserted here; the comparison below catches any difference.
    unchanged->handlers.call(QStringLiteral("_build_008_from_controls"));
    ASSERT_NE(unchanged->rec.first_field(QStringLiteral("008")), nullptr);
    QString expected = unchanged->rec.first_field(QStringLiteral("008"))->data();
    // The expected value is derived from the record's stored 008: the date is replaced at 0-5 and
    // "|" is put at 28.
    expected.replace(0, 6, unchanged->thinker._now_yymmdd());
    expected[28] = u'|';
    EXPECT_EQ(unchanged->form.value(u"_008_full_var"), expected);

    // "@" typed into the 24-27 control is a blank as well.
    unchanged->form.set(u"_008_nature", QStringLiteral("a@b"));
    unchanged->handlers.call(QStringLiteral("_build_008_from_controls"));
    EXPECT_EQ(unchanged->form.value(u"_008_full_var").mid(24, 4), "a b ");
}

// MessageBoxCatcher records message boxes instead of showing them, so their title, text and icon
// can be checked.
TEST(EditorLoad, ApplyingATyped008NeedsFortyCharacters) {
    orb::testing::MessageBoxCatcher boxes;
    auto ctx = loaded(polish(0));
    ASSERT_NE(ctx->rec.first_field(QStringLiteral("008")), nullptr);
    const QString before = ctx->rec.first_field(QStringLiteral("008"))->data();
    // 41 characters: one too many.
    ctx->form.set(u"_008_full_var", QString(41, u'x'));
    ASSERT_TRUE(ctx->handlers.call(QStringLiteral("_apply_full_008")));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "008");
    EXPECT_EQ(boxes.seen()[0].text, "008 musi mieć dokładnie 40 znaków.");
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(ctx->rec.first_field(QStringLiteral("008"))->data(), before);

    const QString typed = QStringLiteral("060117s2006    pl      r    |000 f pol d");
    ctx->form.set(u"_008_full_var", typed);
    ctx->handlers.call(QStringLiteral("_apply_full_008"));
    // Still one box: the valid 40-character value raises none.
    EXPECT_EQ(boxes.seen().size(), 1u);
    // One 008 afterwards shows the field was replaced, not appended. auto_008 then mirrors the new
    // value.
    EXPECT_EQ(ctx->rec.fields_of(QStringLiteral("008")).size(), 1);
    EXPECT_EQ(ctx->rec.first_field(QStringLiteral("008"))->data(), typed);
    EXPECT_EQ(ctx->form.value(u"auto_008"), typed);
}

TEST(EditorLoad, CopyButtonsReplaceTheirTarget) {
    auto ctx = loaded(polish(0));
    EditorForm& form = ctx->form;
    // The application's real clipboard is used, so the test needs a running QGuiApplication and
    // clears it between steps.
    QClipboard* clipboard = QGuiApplication::clipboard();

    form.set(u"isbn920_var", QStringLiteral("stare"));
    // An ISBN of blanks only leaves the 920 target as it was. Non-blank text is trimmed and
    // replaces the target.
    form.set(u"isbn_var", QStringLiteral("   "));
    ctx->handlers.call(QStringLiteral("_copy_020_to_920"));
    EXPECT_EQ(form.value(u"isbn920_var"), "stare");
    form.set(u"isbn_var", QStringLiteral(" 978-83-1 "));
    ctx->handlers.call(QStringLiteral("_copy_020_to_920"));
    EXPECT_EQ(form.value(u"isbn920_var"), "978-83-1");

    const std::pair<const char*, const char*> clipboard_buttons[] = {
        {"_copy_clipboard_to_520", "desc_text"},
        {"_copy_clipboard_to_970", "_local_970_a_text"},
        {"_copy_clipboard_to_970b", "_local_970_b_text"},
    };
    // Each clipboard button is run three times. An empty clipboard and a clipboard of only blanks
    // and a newline both leave the old text. Real text is trimmed, trailing newline included, and
    // replaces the target.
    for (const auto& [handler, target] : clipboard_buttons) {
        const QString name = QString::fromUtf8(target);
        form.set(name, QStringLiteral("było"));
        clipboard->clear();
        ctx->handlers.call(QString::fromUtf8(handler));
        EXPECT_EQ(form.value(name), "było") << handler << " with an empty clipboard";
        clipboard->setText(QStringLiteral("  \n  "));
        ctx->handlers.call(QString::fromUtf8(handler));
        EXPECT_EQ(form.value(name), "było") << handler << " with blanks only";
        clipboard->setText(QStringLiteral("  Tekst ze schowka\n"));
        ctx->handlers.call(QString::fromUtf8(handler));
        EXPECT_EQ(form.value(name), "Tekst ze schowka") << handler;
    }

    // The 520 text is trimmed into 970 $a. Unlike the clipboard buttons, a blank-only description
    // empties the target rather than leaving it.
    form.set(u"desc_text", QStringLiteral("  Opis  "));
    ctx->handlers.call(QStringLiteral("_copy_520_to_970"));
    EXPECT_EQ(form.value(u"_local_970_a_text"), "Opis");
    form.set(u"desc_text", QStringLiteral(" "));
    ctx->handlers.call(QStringLiteral("_copy_520_to_970"));
    EXPECT_EQ(form.value(u"_local_970_a_text"), "");
}

// Every readable test record, from many libraries and tools and some broken on purpose, opens:
// the initial values, the load, a 008 built from the controls and the preview.
TEST(EditorLoad, EveryReadableRecordOfTheTestDataLoads) {
    // Counts records actually opened. The lower bound of 700 fails the test if iso2709_files finds
    // nothing or far fewer records than expected.
    int opened = 0;
    for (const QString& rel : iso2709_files()) {
        for (const MarcRecord& record : records_of(rel)) {
            auto ctx = loaded(record);
            // Results are not asserted; building the 008 and refreshing the preview must simply
            // complete on every record, including the broken ones.
            ctx->handlers.call(QStringLiteral("_build_008_from_controls"));
            _refresh_preview(*ctx);
            // The leader variable must equal the record's leader exactly, and the failing file is
            // named.
            EXPECT_EQ(ctx->form.value(u"auto_ldr"), record.leader()) << rel.toStdString();
            ++opened;
        }
    }
    EXPECT_GT(opened, 700);
}

}  // namespace
}  // namespace orb::editor
