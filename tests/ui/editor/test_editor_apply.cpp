// The rebuild: the punctuation rules of the fields the editor builds, the text boxes of subfield
// lines, the sort, and a failure half way leaving the working record as it was.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

#include "platform/errors.h"
#include "support/record_builders.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_series.h"
#include "ui/editor/editor_test_support.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::sub;

namespace {

// Checks that rebuilding the working record from the editor form with _apply_to_record writes each
// field the form manages with the indicators, subfields and ISBD punctuation expected, and leaves
// or removes the rest as the cases show. Each test builds an EditorContext, pins its clock, loads
// a record headed by a 001, fills the form and rebuilds. It then compares the fields of chosen
// tags as rendered by shown. A table of cases covers the punctuation rules. Separate tests cover
// binding the ISBN entry, the tag sort, repeat rebuilds, rollback when a step throws, and the text
// reader for repeatable fields.
const QDateTime FIXED_NOW = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());

// Replaces the context's thinker with one built on the same policy whose clock returns FIXED_NOW,
// so the 005 a rebuild stamps is the fixed "20240506070809.0" of the last table case; each test
// calls it before its first rebuild.
void use_fixed_clock(EditorContext& ctx) {
    ctx.thinker = MarcThinker(ctx.policy, [] { return FIXED_NOW; });
}

// A record as the editor gets it: its 001, then the fields.
MarcRecord record_of(const QList<MarcField>& fields) {
    // The 001 comes first, so a case may list no fields at all, and the sort test's expected tags
    // begin with 001.
    return orb::testing::record_of(QList<MarcField>{MarcField::control("001", "VKR1")} + fields);
}

// One field a line: the indicators ("#" for a blank), then each subfield with its value in braces,
// so that blanks at the ends of values show.
QStringList shown(const MarcRecord& record, const QString& tag) {
    QStringList lines;
    // fields_of yields every field of the tag in record order, so the expected lists also check
    // the order fields were written in; an absent tag gives an empty list.
    for (const MarcField& field : record.fields_of(tag)) {
        // A control field has no indicators or subfields, so its data is the whole line, as the
        // 008 and 005 cases compare.
        if (field.is_control()) {
            lines.append(field.data());
            continue;
        }
        QString line;
        // A blank indicator prints as "#", so "2#" reads as first indicator 2 and second blank.
        line += field.indicator1() == ' ' ? QChar('#') : field.indicator1();
        line += field.indicator2() == ' ' ? QChar('#') : field.indicator2();
        for (const SubfieldPair& pair : field.subfields())
            line += QString(" $%1{%2}").arg(pair.code, pair.value);
        lines.append(line);
    }
    return lines;
}

// One row of the table: a name for the trace, the record to start from, a lambda that fills a
// fresh form, the tags to show and the lines expected.
struct RuleCase {
    const char* name;
    QList<MarcField> record;  // the working record's fields besides the leader and 001
    // Receives the case's own form before the rebuild; an empty lambda tests what the rebuild
    // writes from defaults alone.
    std::function<void(EditorForm&)> fill;
    // Several tags are separated by single spaces, and their lines are joined in that order, so
    // "520 970" lists the 520 lines before the 970 lines.
    QString tag;
    QStringList expected;
};

}  // namespace

// Every rule that carries ISBD punctuation, with the values a cataloguer types and the values that
// records punctuated the other way bring in (their separators are not doubled).
TEST(EditorRebuild, PunctuationRules) {
    const std::vector<RuleCase> cases = {
        {"111 with the group",
         {},
         [](EditorForm& f) {
             // With number, date and place the group reads "(5 ; 2010 ; Warszawa)": each element
             // but the last gets " ;", the last closes the parenthesis, $a gets no period, and the
             // first indicator defaults to 2.
             f.set(u"meet_111_a", "Konferencja Naukowa");
             f.set(u"meet_111_n", "(5");
             f.set(u"meet_111_d", "2010");
             f.set(u"meet_111_c", "Warszawa");
         },
         "111",
         {"2# $a{Konferencja Naukowa} $n{(5 ;} $d{2010 ;} $c{Warszawa)}"}},
        {"111 with the record's own punctuation",
         {},
         [](EditorForm& f) {
             // The same values typed with their punctuation already in place give exactly the
             // previous case's field, so separators are not doubled.
             f.set(u"meet_111_a", "Konferencja Naukowa.");
             f.set(u"meet_111_n", "(5 ;");
             f.set(u"meet_111_d", "2010 ;");
             f.set(u"meet_111_c", "Warszawa)");
         },
         "111",
         {"2# $a{Konferencja Naukowa} $n{(5 ;} $d{2010 ;} $c{Warszawa)}"}},
        {"111 with a date only",
         {},
         [](EditorForm& f) {
             // A date alone is both first and last in the group, so "2010" gets both parentheses
             // and becomes "(2010)".
             f.set(u"meet_111_a", "Zjazd");
             f.set(u"meet_111_d", "2010");
         },
         "111",
         {"2# $a{Zjazd} $d{(2010)}"}},
        {"111 with a unit and a number",
         {},
         [](EditorForm& f) {
             // $e after the group takes a comma because $1 follows, $1 stays bare, and the "1" set
             // for the indicator replaces the default 2.
             f.set(u"meet_111_a", "Zjazd");
             f.set(u"meet_111_d", "2010");
             f.set(u"meet_111_e", "Komitet");
             f.set(u"meet_111_1", "123");
             f.set(u"meet_111_ind1", "1");
         },
         "111",
         {"1# $a{Zjazd} $d{(2010)} $e{Komitet,} $1{123}"}},
        {"111 name alone",
         {},
         [](EditorForm& f) { f.set(u"meet_111_a", "Zjazd"); },
         "111",
         {"2# $a{Zjazd.}"}},
        {"711 keeps the blank after the name",
         {df("711", {sub('a', "Stary")}, '2')},
         [](EditorForm& f) {
             // The items replace the record's 711, one field each. An empty indicator comes out as
             // 2 and "#" as a blank. Unlike 111, the name keeps a blank before the group, and a
             // lone $e closes with a period.
             f._711_items = {Marc711Item{"", "", "Konferencja Naukowa", "(5", "2010", "Warszawa", "", ""},
                             Marc711Item{"#", "", "", "", "", "", "Komitet", ""}};
         },
         "711",
         {"2# $a{Konferencja Naukowa } $n{(5 ;} $d{2010 ;} $c{Warszawa)}", "## $e{Komitet.}"}},
        {"110 with a number",
         {},
         [](EditorForm& f) {
             // An empty indicator still gives 2; $a gets a period before $b, the $b already ending
             // in one is not doubled, and $1 stays bare.
             f.set(u"corp_110_ind1", "");
             f.set(u"corp_110_a", "Uniwersytet Warszawski");
             f.set(u"corp_110_b", "Wydział Historii.");
             f.set(u"corp_110_1", "123");
         },
         "110",
         {"2# $a{Uniwersytet Warszawski.} $b{Wydział Historii.} $1{123}"}},
        {"110 keeps a colon before the next element, closes the last",
         {},
         [](EditorForm& f) {
             // An $a already ending in ":" keeps it instead of taking a period, $n takes a period,
             // and the last element $c keeps its ")".
             f.set(u"corp_110_a", "Zjazd:");
             f.set(u"corp_110_n", "5");
             f.set(u"corp_110_c", "Kraków)");
         },
         "110",
         {"2# $a{Zjazd:} $n{5.} $c{Kraków)}"}},
        {"130 as main entry removes 100, 110, 111 and 240",
         {df("100", {sub('a', "Lis, Adam.")}, '1'), df("240", {sub('a', "Stary.")}, '1', '0')},
         [](EditorForm& f) {
             // With a 130 title the only line shown across 100, 110, 111, 130 and 240 is the 130.
             // The record's 100 and 240 are removed, and the form's values for those tags are not
             // written. " 555 " is trimmed; $a takes a comma before $p.
             f.set(u"utitle_130_a", "Biblia");
             f.set(u"utitle_130_p", "Stary Testament");
             f.set(u"utitle_130_l", "pol.");
             f.set(u"utitle_130_1", " 555 ");
             f.set(u"author_100_a", "Lis, Adam");
             f.set(u"corp_110_a", "Kościół");
             f.set(u"meet_111_a", "Sobór");
             f.set(u"t240_a", "Biblia");
         },
         "100 110 111 130 240",
         {"0# $a{Biblia,} $p{Stary Testament.} $l{pol.} $1{555}"}},
        {"130 form with a language only keeps the main entries",
         {df("130", {sub('a', "Biblia.")}, '0')},
         [](EditorForm& f) {
             // A 130 form holding only $l gives no 130 and the record's 130 is dropped, while the
             // 100 is written: $a takes a comma before $e, $e closes with a period.
             f.set(u"utitle_130_l", "pol");
             f.set(u"author_100_a", "Lis, Adam");
             f.set(u"author_100_e", "autor");
             f.set(u"author_100_ind1", "1");
         },
         "100 130",
         {"1# $a{Lis, Adam,} $e{autor.}"}},
        {"240 with its indicators",
         {},
         [](EditorForm& f) {
             // "#" for the second indicator comes out blank; $a keeps its own period and $l gains
             // one.
             f.set(u"t240_a", "Hamlet.");
             f.set(u"t240_l", "pol");
             f.set(u"ind240_1_var", "1");
             f.set(u"ind240_2_var", "#");
         },
         "240",
         {"1# $a{Hamlet.} $l{pol.}"}},
        {"730 entries",
         {},
         [](EditorForm& f) {
             // The shared indicator "0" fills the first item's empty one while the second keeps
             // its "2". "Biblia," followed only by $l ends in a period instead of the comma, and
             // $1 "77" stays bare.
             f.set(u"_730_ind1_var", "0");
             f._730_items = {Marc730Item{"", "", "Biblia", "", "Stary Testament", "", "", "", ""},
                             Marc730Item{"2", "", "Biblia,", "", "", "pol", "", "", "77"}};
         },
         "730",
         {"0# $a{Biblia,} $p{Stary Testament.}", "2# $a{Biblia.} $l{pol.} $1{77}"}},
        {"250 with a statement of responsibility",
         {},
         [](EditorForm& f) {
             // $a takes " /" before the statement of responsibility in $b, which closes with a
             // period.
             f.set(u"ed250_a", "Wyd. 2");
             f.set(u"ed250_b", "oprac. zespół redakcyjny");
         },
         "250",
         {"## $a{Wyd. 2 /} $b{oprac. zespół redakcyjny.}"}},
        {"250 as loaded keeps one slash",
         {},
         [](EditorForm& f) {
             // The same values as loaded from a punctuated record give the previous case's field,
             // with one slash and one period.
             f.set(u"ed250_a", "Wyd. 2 /");
             f.set(u"ed250_b", "oprac. zespół redakcyjny.");
         },
         "250",
         {"## $a{Wyd. 2 /} $b{oprac. zespół redakcyjny.}"}},
        {"250 alone", {}, [](EditorForm& f) { f.set(u"ed250_a", "Wyd. 2."); }, "250", {"## $a{Wyd. 2.}"}},
        {"300 full",
         {},
         [](EditorForm& f) {
             // 300 moves its separators to the start of the next subfield: "216 s." loses its
             // period, $b opens with ": ", $c opens with "; " and closes the field with a period.
             f.set(u"phys300_a_var", "216 s.");
             f.set(u"phys300_b_var", "il.");
             f.set(u"phys300_c_var", "24 cm");
         },
         "300",
         {"## $a{216 s} $b{: il} $c{; 24 cm.}"}},
        {"300 $a alone",
         {},
         [](EditorForm& f) { f.set(u"phys300_a_var", "XII, 300 s."); },
         "300",
         {"## $a{XII, 300 s.}"}},
        {"300 $a ending in the colon before $b",
         {},
         [](EditorForm& f) {
             // The " :" typed at the end of $a is moved to the start of $b, which as the last
             // subfield keeps "il.".
             f.set(u"phys300_a_var", "216 s. :");
             f.set(u"phys300_b_var", "il.");
         },
         "300",
         {"## $a{216 s} $b{: il.}"}},
        {"300 $b ending in the semicolon before $c, $c before $e",
         {},
         [](EditorForm& f) {
             // Each separator typed at the end of $b and $c is removed and opens the next
             // subfield, so $e starts with "+ " and keeps its final period.
             f.set(u"phys300_a_var", "216 s.");
             f.set(u"phys300_b_var", "il. ;");
             f.set(u"phys300_c_var", "24 cm +");
             f.set(u"phys300_e_var", "1 płyta CD.");
         },
         "300",
         {"## $a{216 s} $b{: il} $c{; 24 cm} $e{+ 1 płyta CD.}"}},
        {"260 place and publisher ending in the separators before a further element",
         {},
         [](EditorForm& f) {
             // The ";" typed after place and publisher is replaced by what each position needs:
             // ":" after the place, "," after the publisher before the year, and the year closes
             // with a period.
             f.set(u"place_var", "Warszawa ;");
             f.set(u"publisher_var", "Wydawnictwo Naukowe PWN ;");
             f.set(u"year_var", "2010");
         },
         "260",
         {"## $a{Warszawa :} $b{Wydawnictwo Naukowe PWN,} $c{2010.}"}},
        {"260 publisher ending in a colon",
         {},
         [](EditorForm& f) {
             // Without a year the publisher is last, so its typed colon gives way to a closing
             // period.
             f.set(u"place_var", "Kraków");
             f.set(u"publisher_var", "Znak :");
         },
         "260",
         {"## $a{Kraków :} $b{Znak.}"}},
        {"490 entries",
         {},
         [](EditorForm& f) {
             // Item values give $a, $v and the first indicator. $a takes a comma before $v, $v or
             // a lone $a closes with a period, the item with neither is dropped, and the indicator
             // "7" comes out as 1.
             f._490_items = {Marc490Item{"Seria Kryminalna", "5", "1"}, Marc490Item{"Biblioteka", "", "0"},
                             Marc490Item{"", "", "1"}, Marc490Item{"", "t. 3", "7"}};
         },
         "490",
         {"1# $a{Seria Kryminalna,} $v{5.}", "0# $a{Biblioteka.}", "1# $v{t. 3.}"}},
        {"490 $a ending in the semicolon before $v",
         {},
         [](EditorForm& f) {
             // A " ;" typed before $v becomes the comma, and "5." is not given a second period.
             f._490_items = {Marc490Item{"Seria Kryminalna ;", "5.", "1"}};
         },
         "490",
         {"1# $a{Seria Kryminalna,} $v{5.}"}},
        {"045 years padded",
         {},
         [](EditorForm& f) {
             // Years are padded to four digits, and in the output $b values are prefixed "d" and
             // $c values "b": "500" becomes "d0500" and "300" becomes "b0300".
             f.set(u"ind045_1_var", "2");
             f._045_items = {{"b", "1914"}, {"b", "500"}, {"c", "300"}};
         },
         "045",
         {"2# $b{d1914} $b{d0500} $c{b0300}"}},
        {"045 indicator outside 0-2",
         {},
         [](EditorForm& f) {
             // An indicator outside 0 to 2, here "#", is written as 0.
             f.set(u"ind045_1_var", "#");
             f._045_items = {{"b", "2001"}};
         },
         "045",
         {"0# $b{d2001}"}},
        {"044 codes",
         {df("044", {sub('a', "xx")})},
         [](EditorForm& f) { f.set(u"_044_var", "pl, DE. x polska eng fre rus"); },
         "044",
         {"## $a{pl} $a{de} $a{eng} $a{fre}"}},
        {"044 left alone when empty",
         {df("044", {sub('a', "pl.")}), df("044", {sub('a', "de")})},
         [](EditorForm&) {},
         "044",
         {"## $a{pl.}", "## $a{de}"}},
        {"044 without a code removes them",
         {df("044", {sub('a', "pl")})},
         [](EditorForm& f) { f.set(u"_044_var", "Polska"); },
         "044",
         {}},
        {"080 and its 980",
         {df("980", {sub('a', "stary")})},
         [](EditorForm& f) {
             // Each item with a value gives one 080, and the same lines are repeated as 980 in
             // place of the record's old one. The empty item is dropped, " 94(438) " is trimmed,
             // and indicator "7" comes out as 0.
             f._080_items = {Marc080Item{"1", "821.162.1-3", "", ""},
                             Marc080Item{"7", " 94(438) ", "(091)", "MRF"}, Marc080Item{"0", "", "", ""}};
         },
         "080 980",
         {"1# $a{821.162.1-3}", "0# $a{94(438)} $x{(091)} $2{MRF}", "1# $a{821.162.1-3}",
          "0# $a{94(438)} $x{(091)} $2{MRF}"}},
        {"386 default",
         {},
         [](EditorForm&) {},
         "386",
         {"## $a{Literatura polska} $m{przynależność kulturowa}"}},
        {"386 empty",
         {df("386", {sub('a', "x")})},
         [](EditorForm& f) { f.set(u"_386_country_var", " "); },
         "386",
         {}},
        {"388 takes DBN for an empty source",
         {},
         [](EditorForm& f) {
             // An empty source becomes "DBN", and the first indicator set on the form is kept.
             f.set(u"time388_a_var", "XXI w.");
             f.set(u"time388_2_var", "");
             f.set(u"ind388_1_var", "1");
         },
         "388",
         {"1# $a{XXI w.} $2{DBN}"}},
        {"658 domain and an equal life sphere",
         {df("658", {sub('a', "Inne"), sub('2', "DBN")}, ' ', '7')},
         [](EditorForm& f) {
             // A life sphere equal to the domain once trimmed gives no second field; the old
             // "Inne" 658 is replaced.
             f.set(u"_658_domain_var", "Historia");
             f.set(u"_658_life_var", " Historia ");
         },
         "658",
         {"#7 $a{Historia} $2{DBN}"}},
        {"658 domain and life sphere",
         {},
         [](EditorForm& f) {
             // Distinct domain and life sphere give one 658 each, both with second indicator 7 and
             // $2 DBN.
             f.set(u"_658_domain_var", "Historia");
             f.set(u"_658_life_var", "Kulinaria");
         },
         "658",
         {"#7 $a{Historia} $2{DBN}", "#7 $a{Kulinaria} $2{DBN}"}},
        {"notes one a line",
         {df("500", {sub('a', "Stara uwaga")})},
         [](EditorForm& f) { f.set(u"_note_500_text", "Tyt. oryg.: Cats\n\n  Indeks  \r\n"); },
         "500",
         {"## $a{Tyt. oryg.: Cats}", "## $a{Indeks}"}},
        {"notes with their first indicator",
         {},
         [](EditorForm& f) {
             // Only 505 has its first indicator set; output follows the tag list "505 546 586",
             // not the order the notes were filled.
             f.set(u"_note_505_text", "Cz. 1. Koty");
             f.ind_default("505", 1).set("0");
             f.set(u"_note_586_text", "Nagroda Nike");
             f.set(u"_note_546_text", "Tekst pol.");
         },
         "505 546 586",
         {"0# $a{Cz. 1. Koty}", "## $a{Tekst pol.}", "## $a{Nagroda Nike}"}},
        {"520 with its indicator and no 970",
         {df("970", {sub('a', "Stary opis")})},
         [](EditorForm& f) {
             // The description is trimmed into 520 with indicator 8, and with no 970 text on the
             // form the record's 970 is removed.
             f.set(u"desc_text", "  Powieść o kotach.\n");
             f.ind_default("520", 1).set("8");
         },
         "520 970",
         {"8# $a{Powieść o kotach.}"}},
        {"970 with only $b",
         {},
         [](EditorForm& f) {
             f.set(u"desc_text", "Powieść o kotach.");
             // The 970 $b text is trimmed and written alone as $b.
             f.set(u"_local_970_b_text", " Od wydawcy ");
         },
         "520 970",
         {"## $a{Powieść o kotach.}", "## $b{Od wydawcy}"}},
        {"910 local subjects",
         {df("910", {sub('a', "Stary"), sub('x', "y")})},
         [](EditorForm& f) {
             // Each item is trimmed, blank ones are dropped, and "$2 VKR" is appended; the old 910
             // is replaced.
             f._910_items = {{" Przyjaźń "}, {"  "}, {"Wojna"}};
         },
         "910",
         {"## $a{Przyjaźń} $2{VKR}", "## $a{Wojna} $2{VKR}"}},
        {"336 to 338 from the labels",
         {df("336", {sub('a', "tekst"), sub('b', "txt"), sub('2', "rdacontent")})},
         [](EditorForm& f) {
             // A known label becomes a lower-case $a with its code and source, " Obraz " trimmed
             // first. "Nieznany" gives no 336, and the empty 338 label gives no 338.
             f._rda336_items = {"Tekst", "Nieznany", " Obraz "};
             f.set(u"_rda337_label", "Bez urządzenia pośredniczącego");
             f.set(u"_rda338_label", "");
         },
         "336 337 338",
         {"## $a{tekst} $b{txt} $2{rdacontent}", "## $a{obraz} $b{sti} $2{rdacontent}",
          "## $a{bez urządzenia pośredniczącego} $b{n} $2{rdamedia}"}},
        {"385 lines have the indicators their text says, blanks without a prefix",
         {df("385", {sub('a', "stare")}, '3', '4')},
         [](EditorForm& f) {
             // Each non-empty line gives one 385. Two characters before the first "$" are the
             // indicators ("10", "##"). A line without them gets blanks, a line whose only value
             // is blank is dropped, and the record's old 385 is replaced.
             f.extra_text("385").set(
                 "$a 6-8 lat $m grupa wiekowa\n\n10 $a Dzieci $m grupa wiekowa\n$a   \n## $a Seniorzy");
         },
         "385",
         {"## $a{6-8 lat} $m{grupa wiekowa}", "10 $a{Dzieci} $m{grupa wiekowa}", "## $a{Seniorzy}"}},
        {"800 entries keep only the form's codes; a made one's indicator is 0 or 1",
         {},
         [](EditorForm& f) {
             // Subfields outside the form's codes, such as $x, are dropped, with punctuation kept
             // as typed. An entry left with nothing gives no field, and the made entry's "3" comes
             // out as 0.
             f._800_items = {
                 SeriesEntry{
                     {sub('a', "Lis, Adam."), sub('t', "Dzieła ;"), sub('x', "1234-5678"), sub('v', "3")},
                     QLatin1Char('0'),
                     SeriesLine::Subfields},
                 SeriesEntry{{sub('x', "tylko")}, QLatin1Char('1'), SeriesLine::WithIndicator},
                 SeriesEntry{
                     {sub('a', "Kot"), sub('t', "Seria")}, QLatin1Char('3'), SeriesLine::WithIndicator}};
         },
         "800",
         {"0# $a{Lis, Adam.} $t{Dzieła ;} $v{3}", "0# $a{Kot} $t{Seria}"}},
        {"830 value with a dollar",
         {},
         [](EditorForm& f) {
             // A "$" inside a value is kept as it stands.
             f._830_items = {
                 SeriesEntry{{sub('a', "Ca$h"), sub('n', "2")}, QLatin1Char('0'), SeriesLine::Subfields}};
         },
         "830",
         {"0# $a{Ca$h} $n{2}"}},
        {"008 of 39 characters leaves the record's",
         {MarcField::control("008", QString(40, '|'))},
         [](EditorForm& f) { f.set(u"_008_full_var", QString(39, 'x')); },
         "008",
         {QString(40, '|')}},
        {"008 of 40 characters replaces it",
         {MarcField::control("008", QString(40, '|'))},
         [](EditorForm& f) { f.set(u"_008_full_var", QString(40, 'x')); },
         "008",
         {QString(40, 'x')}},
        {"005 stamped once",
         {MarcField::control("005", "1"), MarcField::control("005", "2")},
         [](EditorForm&) {},
         "005",
         {"20240506070809.0"}},
    };
    // Each case gets a fresh context, so no form value or bound field carries over between rows;
    // SCOPED_TRACE names the failing row.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorContext ctx;
        use_fixed_clock(ctx);
        ctx.rec = record_of(c.record);
        c.fill(ctx.form);
        _apply_to_record(ctx);
        QStringList got;
        for (const QString& tag : c.tag.split(' ')) got += shown(ctx.rec, tag);
        EXPECT_EQ(got, c.expected);
    }
}

// Only the 020 that was first when the editor opened takes the ISBN entry; the others keep theirs,
// however often the record is rebuilt.
TEST(EditorRebuild, TwoIsbnFields) {
    // No init_form here, yet the first 020 still takes the ISBN entry.
    EditorContext ctx;
    use_fixed_clock(ctx);
    ctx.rec = record_of(
        {df("020", {sub('a', "9788324012345")}), df("020", {sub('a', "9788324099999"), sub('q', "oprawa")})});
    // Setting the value the first 020 already has leaves both fields unchanged.
    ctx.form.set(u"isbn_var", "9788324012345");
    _apply_to_record(ctx);
    EXPECT_EQ(shown(ctx.rec, "020"), (QStringList{"## $a{9788324012345}", "## $a{9788324099999}"}));
    // The entry is trimmed, and rebuilding twice still writes it into the first 020 only.
    ctx.form.set(u"isbn_var", " 9788324011111 ");
    _apply_to_record(ctx);
    _apply_to_record(ctx);
    EXPECT_EQ(shown(ctx.rec, "020"), (QStringList{"## $a{9788324011111}", "## $a{9788324099999}"}));
    // Emptied, the entry gives its 020 back as it stood before the entry was written into it.
    ctx.form.set(u"isbn_var", "");
    // The original $a returns, so the value before the entry was written is remembered across
    // rebuilds.
    _apply_to_record(ctx);
    EXPECT_EQ(shown(ctx.rec, "020"), (QStringList{"## $a{9788324012345}", "## $a{9788324099999}"}));
}

// The ISBN entry is bound to the 020 the editor opened with, by identity: a 020 that comes to stand
// before it does not take the entry; once the bound field has gone, the first 020 does.
TEST(EditorRebuild, TheIsbnEntryWritesTheFieldItWasReadFrom) {
    EditorContext ctx;
    use_fixed_clock(ctx);
    ctx.rec = record_of({df("020", {sub('a', "9788324012345"), sub('z', "8324012345")}),
                         df("020", {sub('a', "9788324099999")})});
    // Opening the editor binds the ISBN entry to the id of the first 020.
    init_form(ctx, {});
    const FieldId bound = ctx.rec.fields_of("020").first().id();
    ASSERT_EQ(ctx.entry_bound.isbn_020_field, std::optional<FieldId>(bound));
    // Position 1 is right after the 001, so the new 020 now stands before the bound one.
    ctx.rec.insert_at(1, df("020", {sub('a', "9788324077777")}));
    ctx.form.set(u"isbn_var", "9788324011111");
    // Two rebuilds write the entry into the bound field, which keeps its $z, and leave the
    // inserted field first and unchanged.
    _apply_to_record(ctx);
    _apply_to_record(ctx);
    EXPECT_EQ(
        shown(ctx.rec, "020"),
        (QStringList{"## $a{9788324077777}", "## $a{9788324011111} $z{8324012345}", "## $a{9788324099999}"}));

    // With the bound field removed, the entry falls to the 020 now first in the record.
    ctx.rec.remove_field(bound);
    ctx.form.set(u"isbn_var", "9788324022222");
    _apply_to_record(ctx);
    EXPECT_EQ(shown(ctx.rec, "020"), (QStringList{"## $a{9788324022222}", "## $a{9788324099999}"}));
}

// Besides sorting, the first rebuild adds 005, 040, 245 and 386 even from an empty form and drops
// the record's 856 and 035. The non-numeric XYZ goes last, and the second 650 is given $2 DBN.
TEST(EditorRebuild, SortPutsNumericTagsInOrderAndKeepsListOrder) {
    EditorContext ctx;
    use_fixed_clock(ctx);
    ctx.rec =
        record_of({df("XYZ", {sub('a', "obcy")}), df("856", {sub('u', "x")}), df("035", {sub('a', "(x)1")}),
                   df("590", {sub('a', "lok")}), df("099", {sub('a', "a")})});
    ctx.form._650_items = {df("650", {sub('a', "Koty"), sub('2', "DBN")}, ' ', '7'),
                           df("650", {sub('a', "Arktyka")}, ' ', '7')};
    _apply_to_record(ctx);
    QStringList tags;
    for (const MarcField& field : ctx.rec.fields()) tags.append(field.tag());
    EXPECT_EQ(tags, (QStringList{"001", "005", "040", "099", "245", "386", "590", "650", "650", "XYZ"}));
    EXPECT_EQ(shown(ctx.rec, "650"), (QStringList{"#7 $a{Koty} $2{DBN}", "#7 $a{Arktyka} $2{DBN}"}));

    // Numeric tags sort by value, so "9" comes before "10" and "002" before both, while
    // non-numeric tags follow in their list order, "AB" before "A1".
    MarcRecord mixed = record_of({df("9", {}), df("10", {}), df("AB", {}), df("002", {}), df("A1", {})});
    _sort_record_fields_numeric(mixed);
    QStringList order;
    for (const MarcField& field : mixed.fields()) order.append(field.tag());
    EXPECT_EQ(order, (QStringList{"001", "002", "9", "10", "AB", "A1"}));
}

// A second rebuild from the same form must give an equal record. The record's 852 is gone after
// it, and the 800 line kept on the form has lost its $x.
TEST(EditorRebuild, SameFormsGiveTheSameRecord) {
    EditorContext ctx;
    use_fixed_clock(ctx);
    ctx.rec = record_of({df("245", {sub('a', "Stary")}, '1', '0'), df("852", {sub('a', "x")})});
    ctx.form.set(u"title_var", "Koty");
    ctx.form.set(u"resp_var", "Adam Lis");
    ctx.form.set(u"meet_111_a", "Zjazd");
    ctx.form.set(u"meet_111_d", "2010");
    ctx.form._711_items = {Marc711Item{"", "", "Konferencja", "5", "", "", "", ""}};
    ctx.form._800_items = {SeriesEntry{{sub('a', "Lis, Adam"), sub('t', "Seria"), sub('x', "zle")},
                                       QLatin1Char('1'),
                                       SeriesLine::WithIndicator}};
    _apply_to_record(ctx);
    const MarcRecord once = ctx.rec;
    // After the rebuild the form's 800 text is rewritten from the entries, which is why the second
    // rebuild sees the same input.
    EXPECT_EQ(orb::editor::testing::series_lines(ctx.form, "800"), QStringList{"1# $a Lis, Adam $t Seria"});
    _apply_to_record(ctx);
    EXPECT_EQ(ctx.rec, once);
    EXPECT_EQ(shown(ctx.rec, "852"), QStringList{});
}

// A rebuild that fails half way (here the series step) leaves the working record exactly as it was:
// no managed tag removed and not written back.
TEST(EditorRebuild, FailureLeavesTheRecordAsItWas) {
    // The series handler for 810 throws after the title has been changed on the form; the record
    // must still equal its copy taken before the rebuild.
    EditorContext ctx;
    use_fixed_clock(ctx);
    ctx.rec = record_of({df("245", {sub('a', "Stary tytuł.")}, '1', '0'),
                         df("650", {sub('a', "Koty")}, ' ', '7'), df("500", {sub('a', "Uwaga")})});
    const MarcRecord before = ctx.rec;
    ctx.form.set(u"title_var", "Nowy");
    ctx.handlers.set("_sanitize_series_text_widget:810",
                     [] { throw InputError(QStringLiteral("Zła linia serii.")); });
    try {
        _apply_to_record(ctx);
        ADD_FAILURE() << "the rebuild did not fail";
    } catch (const InputError& error) {
        EXPECT_EQ(error.message(), "Zła linia serii.");
    }
    EXPECT_EQ(ctx.rec, before);
}

// _apply_repeatable_from_text replaces every field of one tag from text and leaves other tags
// alone.
TEST(EditorRebuild, RepeatableTextReplacesEveryFieldOfTheTag) {
    EditorForm form;
    MarcRecord record = record_of({df("385", {sub('a', "stare")}, '1'), df("500", {sub('a', "u")})});
    // A line the reader refuses leaves every field as it was, and the message names it.
    try {
        _apply_repeatable_from_text(record, form, "385", "$a Dzieci\n\nCa$h");
        ADD_FAILURE() << "a lone dollar was read";
    } catch (const InputError& error) {
        EXPECT_TRUE(error.message().startsWith("Wiersz 3 pola 385 nie daje się odczytać: „Ca$h”."))
            << error.message().toStdString();
    }
    EXPECT_EQ(shown(record, "385"), QStringList{"1# $a{stare}"});
    // Lines are trimmed, "##" is read as blank indicators, and "$$" stands for one dollar in a
    // value.
    _apply_repeatable_from_text(record, form, "385", " $a Dzieci $m grupa wiekowa \n##  $a bez\n\nCa$$h");
    // "##" is a prefix of two blanks, as a line without one has; "Ca$$h" is one "$" of the value.
    EXPECT_EQ(shown(record, "385"),
              (QStringList{"## $a{Dzieci} $m{grupa wiekowa}", "## $a{bez}", "## $a{Ca$h}"}));
    // Rewriting 385 leaves the 500 as it was.
    EXPECT_EQ(shown(record, "500"), QStringList{"## $a{u}"});
    // A tag without indicator values keeps the blanks a line gives.
    _apply_repeatable_from_text(record, form, "500", "$a nowa");
    // With no indicator values given for 500, the line's blanks are kept.
    EXPECT_EQ(shown(record, "500"), QStringList{"## $a{nowa}"});
}
