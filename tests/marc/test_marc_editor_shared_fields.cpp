// The editor's readers over the record, indicator normalising, list items and the subfield line.
#include <gtest/gtest.h>

#include "marc/marc_editor_shared.h"
#include "support/print_text.h"
#include "support/record_builders.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::record_of;
using orb::testing::sub;

namespace {

// The character every indicator check expects for a blank, whether the line wrote it as "#", "_"
// or a space.
const QChar BLANK = QLatin1Char(' ');

// Prints pairs as "(code|value)" joined by blanks, so a failing comparison shows readable pairs;
// for example a:"Ala" and x:"Koty" print as "(a|Ala) (x|Koty)".
std::string show(const QList<SubfieldPair>& pairs) {
    QStringList parts;
    for (const SubfieldPair& pair : pairs) parts.append(QString("(%1|%2)").arg(pair.code, pair.value));
    return parts.join(' ').toStdString();
}

}  // namespace

// _sf_first gives the first value of a code as stored, and an empty string for a missing code, a
// null field or a control field. _sf_join skips empty values, so the three $b here give two parts.
TEST(EditorFieldReaders, SubfieldValuesFieldsAndControlData) {
    const MarcField f710 = df(
        "710", {sub('a', " Uniwersytet "), sub('b', "Wydział A"), sub('b', ""), sub('b', "Katedra B")}, '2');
    // The reader does not trim: the blanks around the value come back as stored.
    EXPECT_EQ(_sf_first(f710, QLatin1Char('a')), " Uniwersytet ");  // as held
    EXPECT_EQ(_sf_first(f710, QLatin1Char('x')), "");
    // The cast picks the pointer form, the same form that _first_field's result goes through
    // below; a null field reads as empty rather than failing.
    EXPECT_EQ(_sf_first(static_cast<const MarcField*>(nullptr), QLatin1Char('a')), "");
    // The empty $b between the two is dropped, so the result has no empty part between separators;
    // " ; " is the default separator.
    EXPECT_EQ(_sf_join(f710, QLatin1Char('b')), "Wydział A ; Katedra B");
    EXPECT_EQ(_sf_join(f710, QLatin1Char('b'), " | "), "Wydział A | Katedra B");
    EXPECT_EQ(_sf_join(f710, QLatin1Char('x')), "");

    // A control field has no subfields, so both readers give an empty string for any code.
    const MarcField control = MarcField::control("008", "250101s2024    pl");
    EXPECT_EQ(_sf_first(control, QLatin1Char('a')), "");
    EXPECT_EQ(_sf_join(control, QLatin1Char('a')), "");

    // No "LDR" field is listed, yet _get_control reads it: that tag answers with the record's
    // leader, the string expected below.
    const MarcRecord record =
        record_of({MarcField::control("001", "VKR1"), control, f710, df("710", {sub('a', "Drugi")})});
    EXPECT_EQ(_get_control(record, "LDR"), "00000nam a2200000 i 4500");
    EXPECT_EQ(_get_control(record, "008"), "250101s2024    pl");
    // An absent control tag gives an empty string, not an error.
    EXPECT_EQ(_get_control(record, "005"), "");
    // The record holds two 710 fields; _first_field takes the first in record order, so $a is "
    // Uniwersytet " and not "Drugi".
    ASSERT_NE(_first_field(record, "710"), nullptr);
    EXPECT_EQ(_sf_first(_first_field(record, "710"), QLatin1Char('a')), " Uniwersytet ");
    EXPECT_EQ(_first_field(record, "711"), nullptr);
}

// Each input goes through both strippers. _strip_leading_punct drops leading blanks and the
// punctuation shown here (":", ";", "+") and leaves the end alone. _strip_trailing_period trims
// both ends and removes at most one final period, with the blanks before it.
TEST(EditorFieldReaders, PunctuationOfLoadedValuesIsStripped) {
    struct Case {
        QString in;
        QString leading;
        QString trailing;
    };
    // Worked case: " : il." loses " : " at the front to give "il.". At the back the period goes,
    // and the outer trimming takes the leading blank, giving ": il".
    const std::vector<Case> cases = {
        {" : il.", "il.", ": il"},
        {"XII, 345 s..", "XII, 345 s..", "XII, 345 s."},  // one period only
        {" ;+ : Dzieła ", "Dzieła", ";+ : Dzieła"},
        {"Kraków .", "Kraków .", "Kraków"},  // blanks before the removed period go too
        {"", "", ""},
        {" : ", "", ":"},
        {"+48 s.", "48 s.", "+48 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(_strip_leading_punct(c.in), c.leading);
        EXPECT_EQ(_strip_trailing_period(c.in), c.trailing);
    }
    // _norm_text trims white space, line feeds included; a null string gives an empty one.
    EXPECT_EQ(_norm_text(QString()), "");
    EXPECT_EQ(_norm_text("  Ala \n"), "Ala");
}

// _norm_indicator turns a typed or loaded value into the one character a record holds.
// _ui_indicator_value goes the other way: it gives the form's text, where a blank shows as an
// empty field.
TEST(EditorIndicators, RecordAndFormForms) {
    struct Case {
        const char* name;
        QString value;
        QString default_value;
        QString expected;
    };
    // Rules traced: "#" becomes a blank; an empty value takes the default; only the first
    // character counts ("12" gives "1"); an empty or "#" default gives a blank. A blank value is
    // kept and does not take the default.
    const std::vector<Case> cases = {
        {"hash is a blank", "#", " ", " "},
        {"empty takes the default", "", "1", "1"},
        {"first character only", "12", " ", "1"},
        {"empty default gives a blank", "", "", " "},
        {"hash default is a blank", "", "#", " "},
        {"a blank value stays", " ", "1", " "},
        {"digit stays", "0", "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_norm_indicator(c.value, c.default_value), c.expected);
    }
    // Without a default, an empty value becomes a blank.
    EXPECT_EQ(_norm_indicator(""), " ");

    // A blank or null indicator shows as an empty field, and a longer value is cut to its first
    // character. The QChar form gives the same results.
    EXPECT_EQ(_ui_indicator_value(" "), "");
    EXPECT_EQ(_ui_indicator_value(QString()), "");
    EXPECT_EQ(_ui_indicator_value("0"), "0");
    EXPECT_EQ(_ui_indicator_value("12"), "1");
    EXPECT_EQ(_ui_indicator_value(BLANK), "");
    EXPECT_EQ(_ui_indicator_value(QLatin1Char('2')), "2");
}

// _field_to_710_item fills the item in this order: indicators, then $a, $b joined, $t, $4, $e
// joined and $1. The "#" second indicator comes back as a blank, and the empty $b is skipped as
// _sf_join does.
TEST(EditorItems, CorporateNameItemsFromFieldsAndForms) {
    const MarcField field = df(
        "710",
        {sub('a', "Uniwersytet Warszawski"), sub('b', "Wydział A"), sub('b', ""), sub('b', "Katedra B"),
         sub('4', "pbl"), sub('e', "wydawca"), sub('e', "dystrybutor"), sub('1', "n123"), sub('t', "Raport")},
        '2', '#');
    EXPECT_EQ(_field_to_710_item(field),
              (Marc710Item{"2", " ", "Uniwersytet Warszawski", "Wydział A ; Katedra B", "Raport", "pbl",
                           "wydawca ; dystrybutor", "n123"}));

    // A typed item is normalised member by member: indicators by the _norm_indicator rules, and
    // every text member trimmed.
    const Marc710Item typed{"", "#", " Ala ", " b ", "", " 4 ", "", " 1 "};
    EXPECT_EQ(_normalized_710_item(typed), (Marc710Item{" ", " ", "Ala", "b", "", "4", "", "1"}));
    // Given the defaults "2" and "0", the empty first indicator takes "2". The second keeps its
    // blank because "#" is not empty, so the default "0" never applies.
    EXPECT_EQ(_normalized_710_item(typed, "2", "0"), (Marc710Item{"2", " ", "Ala", "b", "", "4", "", "1"}));

    // Indicators alone never count as data; any one text member, here the last, is enough.
    EXPECT_FALSE(_has_any_710_data(Marc710Item{"2", "0"}));  // indicators alone are no data
    EXPECT_TRUE(_has_any_710_data(Marc710Item{"", "", "", "", "", "", "", "n1"}));
}

// The 490 first indicator is kept only as "0" or "1". A blank or any other digit becomes "1",
// while the values stay untrimmed with their punctuation ("Seria ;").
TEST(EditorItems, SeriesItemsKeepATracedIndicator) {
    struct Case {
        const char* name;
        QChar ind1;
        QString expected;
    };
    const std::vector<Case> cases = {{"blank becomes traced", BLANK, "1"},
                                     {"untraced stays", QLatin1Char('0'), "0"},
                                     {"traced stays", QLatin1Char('1'), "1"},
                                     {"other digits become traced", QLatin1Char('8'), "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarcField field = df("490", {sub('a', "Seria ;"), sub('v', "3")});
        field.set_indicator1(c.ind1);
        EXPECT_EQ(_field_to_490_item(field), (Marc490Item{"Seria ;", "3", c.expected}));
    }
    // Normalising trims both values. Unlike _norm_indicator, it turns an empty or "#" first
    // indicator into "1" and not a blank; "0" is kept.
    EXPECT_EQ(_normalized_490_item(Marc490Item{" Seria ", " 3 ", ""}), (Marc490Item{"Seria", "3", "1"}));
    EXPECT_EQ(_normalized_490_item(Marc490Item{"S", "", "0"}).ind1, "0");
    EXPECT_EQ(_normalized_490_item(Marc490Item{"S", "", "#"}).ind1, "1");
    // As for 710, the indicator alone is no data; a $v-position value alone is.
    EXPECT_FALSE(_has_any_490_data(Marc490Item{"", "", "0"}));
    EXPECT_TRUE(_has_any_490_data(Marc490Item{"", "2", ""}));
}

// A 700 item is trimmed member by member, and a member holding only a blank becomes empty.
TEST(EditorItems, PersonAndLocalSubjectItems) {
    const Marc700Item typed{" Lis, Adam ", "", " ", "(1900-1980)", " tłumacz ", "", "", "", " n1 "};
    EXPECT_EQ(_normalized_700_item(typed),
              (Marc700Item{"Lis, Adam", "", "", "(1900-1980)", "tłumacz", "", "", "", "n1"}));
    // A default-built item has no data; the last member alone is enough to count.
    EXPECT_FALSE(_has_any_700_data(Marc700Item{}));
    EXPECT_TRUE(_has_any_700_data(Marc700Item{"", "", "", "", "", "", "", "", "n1"}));
    EXPECT_EQ(_normalized_910_item(Marc910Item{" Przyjaźń "}), Marc910Item{"Przyjaźń"});
}

// _lines_from_repeatable gives one line per field of the tag, in record order, without an
// indicator prefix. The 245 between the fields is ignored and the 385 without subfields gives no
// line at all, not an empty one.
TEST(EditorSubfieldLines, LinesFromRepeatableFields) {
    const MarcRecord record = record_of({
        df("385", {sub('a', "dzieci"), sub('m', "grupa wiekowa")}),
        df("245", {sub('a', "Inne")}, '1', '0'),
        df("385", {}),
        df("385", {sub('a', "7-9 lat"), sub('m', "grupa wiekowa")}),
    });
    EXPECT_EQ(_lines_from_repeatable(record, "385"),
              (QStringList{"$a dzieci $m grupa wiekowa", "$a 7-9 lat $m grupa wiekowa"}));
    // An absent tag gives an empty list, and so does a control field, which has no subfields to
    // write.
    EXPECT_EQ(_lines_from_repeatable(record, "800"), QStringList{});
    EXPECT_EQ(_lines_from_repeatable(record_of({MarcField::control("008", "x")}), "008"), QStringList{});
}

// What a row expects of a line: these pairs, or a refusal of this kind at this place.
struct Refused {
    // The kind of refusal the row expects.
    LineRefusal::Kind kind;
    // The index in the raw line, before any trimming, of the character where reading failed; the
    // leading white space counts, so "  9-13 lat ..." fails at 2.
    qsizetype place;
};
using Expected = std::variant<QList<SubfieldPair>, Refused>;
using Kind = LineRefusal::Kind;

// The ASSERT_NE returns from this helper only, so the calling loop goes on to its next row. Every
// refusal must also carry advice for the user.
template <typename T>
void expect_refused(const LineRead<T>& read, const Refused& refused) {
    const LineRefusal* refusal = read.refusal();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->kind, refused.kind);
    EXPECT_EQ(refusal->place, refused.place);
    EXPECT_FALSE(refusal->advice.isEmpty());
}

// Reading rules shown by these rows: a token is a "$" at the line start or after white space, then
// one code character, then white space. A doubled "$" is one "$" of the value, and empty values
// are dropped. A line without tokens is one $a. Text before the first token is refused, and so is
// any other "$", at its index.
TEST(EditorSubfieldLines, ReadingWithoutIndicators) {
    struct Case {
        const char* name;
        QString line;
        Expected expected;
    };
    using Pairs = QList<SubfieldPair>;
    // Worked places: in "$a US$$$ 5" the "$" at 5 and 6 pair up, so the odd one at 7 is refused.
    // In "$a Cena $10 zł" the "$" at 8 is followed by two characters, not a code and a blank, so
    // it starts no token. "$5 " does, as its row shows.
    const std::vector<Case> cases = {
        {"tokens", "$a Ala $x Koty", Pairs{sub('a', "Ala"), sub('x', "Koty")}},
        {"no dollar is one $a", "  Lis, Adam  ", Pairs{sub('a', "Lis, Adam")}},
        {"a doubled dollar without a token is one $a", "The $$1 Million", Pairs{sub('a', "The $1 Million")}},
        {"empty line", "   ", Pairs{}},
        {"empty value dropped", "$a   $x Koty", Pairs{sub('x', "Koty")}},
        {"code alone gives nothing", "$a", Pairs{}},
        {"a code between blanks is a token", "$a Cena $5 $x z", Pairs{sub('a', "Cena"), sub('x', "z")}},
        {"a doubled dollar is one dollar of the value", "$$a Ala", Pairs{sub('a', "$a Ala")}},
        {"doubled dollars inside tokens", "$a Klub $$5 książki $m Ca$$h $$$$",
         Pairs{sub('a', "Klub $5 książki"), sub('m', "Ca$h $$")}},
        {"a doubled dollar at the end", "$a Koszt 5$$", Pairs{sub('a', "Koszt 5$")}},
        {"white space before the first token", " \t$a Nowy", Pairs{sub('a', "Nowy")}},
        {"token after a tab", "$a Ala\t$x Koty", Pairs{sub('a', "Ala"), sub('x', "Koty")}},
        {"Polish letters", "$a Żółć gęślą $x Łódź", Pairs{sub('a', "Żółć gęślą"), sub('x', "Łódź")}},
        {"punctuation stays", "$a Seria ; $v 3", Pairs{sub('a', "Seria ;"), sub('v', "3")}},
        // Text before the first token is never a code: no prefix is read here either.
        {"text before the first token", "ab $x c", Refused{Kind::TextBeforeToken, 0}},
        {"a value without $a", "Dzieci $m grupa wiekowa", Refused{Kind::TextBeforeToken, 0}},
        {"the place after white space", "  9-13 lat $m grupa wiekowa", Refused{Kind::TextBeforeToken, 2}},
        {"a prefix is text here", "## $a Seria", Refused{Kind::TextBeforeToken, 0}},
        // A "$" neither doubled nor a token.
        {"values glued to codes", "$aAla$xKoty", Refused{Kind::LoneDollar, 0}},
        {"a dollar without a code", "$ Ala", Refused{Kind::LoneDollar, 0}},
        {"an odd run of dollars", "$a US$$$ 5", Refused{Kind::LoneDollar, 7}},
        {"dollar inside a word", "$a Ca$h $x Koty", Refused{Kind::LoneDollar, 5}},
        {"dollar between blanks", "$a Dzieci $ młodzież", Refused{Kind::LoneDollar, 10}},
        {"dollar before two characters", "$a Cena $10 zł", Refused{Kind::LoneDollar, 8}},
        {"dollar at the end", "$a Cena 5 $", Refused{Kind::LoneDollar, 10}},
        {"a word with a dollar and no token", "Ca$h", Refused{Kind::LoneDollar, 2}},
        {"a price", "Koszt 5$", Refused{Kind::LoneDollar, 7}},
        {"a code glued to the value before", "$a Dzieci$m grupa wiekowa", Refused{Kind::LoneDollar, 9}},
        {"a value glued to its code", "$aMłodzież", Refused{Kind::LoneDollar, 0}},
        {"a dollar glued before the first token", "$ab $x c", Refused{Kind::LoneDollar, 0}},
        {"a dollar inside the text before a token", "v$w K $x c", Refused{Kind::LoneDollar, 1}},
        {"a code outside the Basic Multilingual Plane", QString::fromUtf8("$\xF0\x9F\x98\x80 x"),
         Refused{Kind::LoneDollar, 0}},
    };
    // Each row expects either pairs or a refusal, and the variant chooses which check runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineRead<QList<SubfieldPair>> read = _parse_subfield_line(c.line);
        if (const auto* pairs = std::get_if<QList<SubfieldPair>>(&c.expected)) {
            // The message after << is built only when the assertion fails, that is when the read
            // was refused, so refusal() is not null there.
            ASSERT_FALSE(read.refused()) << read.refusal()->advice.toStdString();
            EXPECT_EQ(*read, *pairs) << show(*read);
        } else {
            expect_refused(read, std::get<Refused>(c.expected));
        }
    }
}

// With indicators, a prefix is two indicator characters followed by white space before the first
// token, judged on the raw line. "#" and "_" read as blanks, and lower-case letters and digits are
// kept. A tab is never an indicator, and a prefix with no token after it is plain text.
TEST(EditorSubfieldLines, ReadingWithIndicators) {
    struct Case {
        const char* name;
        QString line;
        QChar ind1;
        QChar ind2;
        Expected expected;
    };
    using Pairs = QList<SubfieldPair>;
    const QChar one = QLatin1Char('1');
    const QChar zero = QLatin1Char('0');
    // Worked contrasts: "Dz $m" has the prefix shape with an upper-case "D", so it is refused as
    // bad indicators at 0. "$$ $a X" is one doubled dollar, a single character, so it is text
    // before the token. "10$a" glues the token's "$" to text, so it is a lone dollar at 2.
    const std::vector<Case> cases = {
        {"two digits", "10 $a Lis, Adam $t Dzieła", one, zero,
         Pairs{sub('a', "Lis, Adam"), sub('t', "Dzieła")}},
        {"hashes are blanks", "## $a Seria", BLANK, BLANK, Pairs{sub('a', "Seria")}},
        {"underscores are blanks", "__ $a Seria", BLANK, BLANK, Pairs{sub('a', "Seria")}},
        {"blank first, read before any trimming", " 0 $a Nowy", BLANK, zero, Pairs{sub('a', "Nowy")}},
        {"two blanks as a prefix", "   $a Nowy", BLANK, BLANK, Pairs{sub('a', "Nowy")}},
        {"one blank is no prefix", " $a Nowy", BLANK, BLANK, Pairs{sub('a', "Nowy")}},
        {"tabs before the first token are skipped", "\t\t $a Nowy", BLANK, BLANK, Pairs{sub('a', "Nowy")}},
        {"a blank and an upper-case letter", " A $a X", BLANK, BLANK, Refused{Kind::TextBeforeToken, 1}},
        {"no prefix", "$a Seria ; $v 3", BLANK, BLANK, Pairs{sub('a', "Seria ;"), sub('v', "3")}},
        {"no dollar at all", "Lis", BLANK, BLANK, Pairs{sub('a', "Lis")}},
        {"an age typed without a token", "9-13 lat", BLANK, BLANK, Pairs{sub('a', "9-13 lat")}},
        {"letters as indicators", "ab $x c", QLatin1Char('a'), QLatin1Char('b'), Pairs{sub('x', "c")}},
        {"several blanks after the prefix", "0#    $a Seria", zero, BLANK, Pairs{sub('a', "Seria")}},
        {"tab after the prefix", "1#\t$a Seria", one, BLANK, Pairs{sub('a', "Seria")}},
        {"a tab and a blank after the prefix", "23\t $a Seria", QLatin1Char('2'), QLatin1Char('3'),
         Pairs{sub('a', "Seria")}},
        // A tab is white space but no indicator, as a blank is: where a prefix would stand, the
        // characters before the first token are text.
        {"a tab first, then an indicator", "\t1 $a Nowy", BLANK, BLANK, Refused{Kind::TextBeforeToken, 1}},
        {"an indicator, then a tab", "1\t $a Nowy", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"an indicator and a tab before the token", "1\t$a Nowy", BLANK, BLANK,
         Refused{Kind::TextBeforeToken, 0}},
        {"a tab before a prefix", "\t#1 $a Nowy", BLANK, BLANK, Refused{Kind::TextBeforeToken, 1}},
        {"line feeds around", "\n10 $a Seria\r\n", one, zero, Pairs{sub('a', "Seria")}},
        {"blank-only line", " \n ", BLANK, BLANK, Pairs{}},
        {"prefix without a token is text", "10 ", BLANK, BLANK, Pairs{sub('a', "10")}},
        {"prefix and an empty token", "10 $a ", one, zero, Pairs{}},
        {"doubled dollar after a prefix", "1# $a Ca$$h $v 3", one, BLANK,
         Pairs{sub('a', "Ca$h"), sub('v', "3")}},
        {"Polish letters", "#0 $a Żeromski, Stefan $t Przedwiośnie", BLANK, zero,
         Pairs{sub('a', "Żeromski, Stefan"), sub('t', "Przedwiośnie")}},
        // Refused: text before the first token that makes no prefix.
        {"a value without $a", "Dzieci $m grupa wiekowa", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"an age without $a", "9-13 lat $m grupa wiekowa", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"a Polish first letter", "Żaneta $m grupa", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"three digits", "123 $a Typed", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"one hash", "# $a Typed", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"one digit", "1 $a Typed", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"a prefix before text", "10 Lis $a x", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"an upper-case indicator", "Dz $m grupa", BLANK, BLANK, Refused{Kind::BadIndicators, 0}},
        {"a Polish letter as indicator", "śx $a X", BLANK, BLANK, Refused{Kind::BadIndicators, 0}},
        {"a second indicator out of the set", "#Z $a X", BLANK, BLANK, Refused{Kind::BadIndicators, 1}},
        // A loaded "$" indicator shows as "$$"; such a line was refused before too, now as indicators.
        {"a doubled dollar as first indicator", "$$2 $a Dorośli", BLANK, BLANK,
         Refused{Kind::BadIndicators, 0}},
        {"a doubled dollar as second indicator", "1$$ $a Dorośli", BLANK, BLANK,
         Refused{Kind::BadIndicators, 1}},
        {"two doubled dollars", "$$$$ $a X", BLANK, BLANK, Refused{Kind::BadIndicators, 0}},
        {"a line break's mark as indicator", "¶2 $a X", BLANK, BLANK, Refused{Kind::BadIndicators, 0}},
        {"a doubled dollar alone before a token", "$$ $a X", BLANK, BLANK, Refused{Kind::TextBeforeToken, 0}},
        {"a doubled dollar in a line without a token", "$$2 Dorośli", BLANK, BLANK,
         Pairs{sub('a', "$2 Dorośli")}},
        // Refused: a lone "$".
        {"a dollar as indicator", "#$ $a Seniorzy", BLANK, BLANK, Refused{Kind::LoneDollar, 1}},
        {"a prefix glued to its token", "##$a Seniorzy", BLANK, BLANK, Refused{Kind::LoneDollar, 2}},
        {"no blank after two characters", "10$a Seria", BLANK, BLANK, Refused{Kind::LoneDollar, 2}},
        {"a dollar in text after two characters", "10 Ca$h", BLANK, BLANK, Refused{Kind::LoneDollar, 5}},
        {"a dollar at the end of a short line", "1 $", BLANK, BLANK, Refused{Kind::LoneDollar, 2}},
        {"a dollar is never an indicator", "$  $0 x", BLANK, BLANK, Refused{Kind::LoneDollar, 0}},
        {"a value glued to its code", "$aMłodzież", BLANK, BLANK, Refused{Kind::LoneDollar, 0}},
        {"a code glued to a value", "$a Dzieci$m grupa wiekowa", BLANK, BLANK, Refused{Kind::LoneDollar, 9}},
        {"a price after a prefix", "23 $a Koszt 5$", BLANK, BLANK, Refused{Kind::LoneDollar, 13}},
    };
    // Same dispatch as above; on success the indicators are checked as well as the pairs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(c.line);
        if (const auto* pairs = std::get_if<QList<SubfieldPair>>(&c.expected)) {
            ASSERT_FALSE(read.refused()) << read.refusal()->advice.toStdString();
            EXPECT_EQ(read->ind1, c.ind1);
            EXPECT_EQ(read->ind2, c.ind2);
            EXPECT_EQ(read->pairs, *pairs) << show(read->pairs);
        } else {
            expect_refused(read, std::get<Refused>(c.expected));
        }
    }
}

// The message names the line and what to write; a refused line has no pairs to ask for.
TEST(EditorSubfieldLines, ARefusalSaysWhatToWrite) {
    // Each row pairs a refused line with a fragment its message must contain, so every refusal
    // kind shown here gives advice the user can act on.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"Dzieci $m grupa wiekowa", "„$a ” przed wartością"},
        {"# $a Typed", "dwa znaki i spacja"},
        {"Dz $m grupa", "„Dz” to nie wskaźniki"},
        {"Koszt 5$", "„$$”"},
    };
    for (const auto& c : cases) {
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(c.line);
        ASSERT_TRUE(read.refused()) << c.line;
        // The message opens with the given label and quotes the line as typed, then adds the
        // advice.
        const QString message = _line_refusal_message("Wiersz 4 pola 385", c.line, *read.refusal());
        EXPECT_TRUE(message.startsWith(QString("Wiersz 4 pola 385 nie daje się odczytać: „%1”.").arg(c.line)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        // A refused read has no value; reaching for its pairs throws std::logic_error.
        EXPECT_THROW((void)read->pairs, std::logic_error);
    }
    // The clean-up tab reads no prefix, so its advice names none.
    const LineRead<QList<SubfieldPair>> plain = _parse_subfield_line("Dzieci $m grupa");
    ASSERT_TRUE(plain.refused());
    EXPECT_FALSE(plain.refusal()->advice.contains("wskaźnik"));
}

// Whatever a cataloguer types and the reader reads, writing it back gives the written form, and
// that form reads back to the same field: the rebuild and the series forms never drift.
TEST(EditorSubfieldLines, WrittenFormRoundTrips) {
    // Round trip: the written form always has a prefix with blank indicators as "#". Tokens are
    // separated by one blank, empty values are dropped and each "$" in a value is doubled. Reading
    // that form gives the same indicators and pairs.
    struct Case {
        const char* name;
        QString typed;
        QString written;  // with indicator prefix
    };
    // Worked case: "0# $a $$ $v 5$$" reads as $a "$" and $v "5$", and writing doubles each "$"
    // again, so the line comes back as typed.
    const std::vector<Case> cases = {
        {"tidy line", "10 $a Lis, Adam $t Dzieła", "10 $a Lis, Adam $t Dzieła"},
        {"blank indicators shown as hash", "__   $a  Seria   $v 3 ", "## $a Seria $v 3"},
        {"no prefix", "$a Seria ; $v 3", "## $a Seria ; $v 3"},
        {"empty values vanish", "0# $a $x Koty $y", "0# $x Koty"},
        {"a doubled dollar stays doubled", "## $a Klub $$5 książki", "## $a Klub $$5 książki"},
        {"doubled dollars at the ends of values", "0# $a $$ $v 5$$", "0# $a $$ $v 5$$"},
        {"plain text", "Żółta łódź", "## $a Żółta łódź"},
        {"plain text with a doubled dollar", "The $$1 Million", "## $a The $$1 Million"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(c.typed);
        ASSERT_FALSE(read.refused());
        const QString written = _format_subfield_line_with_ind(read->ind1, read->ind2, read->pairs);
        EXPECT_EQ(written, c.written);
        const LineRead<SubfieldLine> again = _parse_subfield_line_with_ind(written);
        ASSERT_FALSE(again.refused());
        // Whatever the typed line had, the written form must carry a prefix, so prefixed is set on
        // the second read.
        EXPECT_TRUE(again->prefixed);
        EXPECT_EQ(again->ind1, read->ind1);
        EXPECT_EQ(again->ind2, read->ind2);
        EXPECT_EQ(again->pairs, read->pairs);
        // Without prefix the tokens read back to the same pairs too.
        EXPECT_EQ(*_parse_subfield_line(_format_subfield_line(read->pairs)), read->pairs);
    }
}

// A field's stored subfields, trailing punctuation included, survive both line forms unchanged.
// The blank second indicator is written as "#" and read back as a blank.
TEST(EditorSubfieldLines, FieldsRoundTripThroughLines) {
    const MarcField field =
        df("800", {sub('a', "Lis, Adam."), sub('t', "Dzieła zebrane ;"), sub('v', "t. 3")}, '1');
    const MarcRecord record = record_of({field});
    const QStringList lines = _lines_from_repeatable(record, "800");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(*_parse_subfield_line(lines.first()), field.subfields());
    const QString with_ind =
        _format_subfield_line_with_ind(field.indicator1(), field.indicator2(), field.subfields());
    EXPECT_EQ(with_ind, "1# $a Lis, Adam. $t Dzieła zebrane ; $v t. 3");
    const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(with_ind);
    EXPECT_EQ(read->ind1, QLatin1Char('1'));
    EXPECT_EQ(read->ind2, BLANK);
    EXPECT_EQ(read->pairs, field.subfields());
}

// A prefix says the indicators it stands for, two blanks included; a line without one says none.
// The shape alone decides, whatever the tokens after it hold.
TEST(EditorSubfieldLines, APrefixIsTold) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"## $a Seria", true}, {"23 $a Dorośli", true}, {"_3 $a Seria", true}, {"10 $a ", true},
        {" 2 $a Nowy", true},  {"23 $a Ca$h", true},    {"$a Seria", false},   {"Lis", false},
        {"10 Ca$h", false},    {"$$ $a x", false},      {"A2 $a x", false},    {" $a Nowy", false},
    };
    for (const auto& [line, prefixed] : cases) {
        EXPECT_EQ(_has_indicator_prefix(line), prefixed) << line;
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(line);
        // A refused read has no SubfieldLine, so for those rows only the shape check applies.
        if (!read.refused()) {
            EXPECT_EQ(read->prefixed, prefixed) << line;
        }
    }
}

// Loaded values that hold a "$" come back from their line as they were.
TEST(EditorSubfieldLines, DollarInLoadedValuesSurvivesTheLine) {
    // Values holding a "$" in every position a refusal row above would reject are written with the
    // "$" doubled, so the line reads back to the same subfields.
    const MarcField field =
        df("385", {sub('a', "Ca$h"), sub('a', "Dzieci $ młodzież"), sub('b', "US$ 5"), sub('m', "cena $10")});
    const QStringList lines = _lines_from_repeatable(record_of({field}), "385");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(*_parse_subfield_line(lines.first()), field.subfields());
    EXPECT_EQ(_parse_subfield_line_with_ind(lines.first())->pairs, field.subfields());
    // Values that read as tokens, or as a prefix, when their "$" were not doubled.
    for (const QString& value : {QStringLiteral("Klub $5 książki"), QStringLiteral("$a Seria"),
                                 QStringLiteral("$$"), QStringLiteral("10 $a x"), QStringLiteral("$")}) {
        // These values would read as a token or a prefix if their "$" were not doubled; each must
        // come back whole and keep $m as a separate pair.
        const QList<SubfieldPair> pairs{sub('a', value), sub('m', "grupa wiekowa")};
        EXPECT_EQ(*_parse_subfield_line(_format_subfield_line(pairs)), pairs) << value.toStdString();
        const LineRead<SubfieldLine> read =
            _parse_subfield_line_with_ind(_format_subfield_line_with_ind(QLatin1Char('2'), BLANK, pairs));
        EXPECT_EQ(read->pairs, pairs) << value.toStdString();
        EXPECT_EQ(read->ind1, QLatin1Char('2'));
    }
}

// A loaded indicator shows as the prefix writes it when a prefix can hold it, and then reads back
// ("#" and "_" as blanks); any other is shown so that its line is refused as no indicators: a "$"
// as "$$", white space and line breaks as "¶", any other character as it is.
TEST(EditorSubfieldLines, LoadedIndicatorsNoPrefixHoldsAreRefusedByTheirLine) {
    // Each row says how a loaded indicator pair is shown, and whether the shown line reads back
    // (the expected pair) or is refused as bad indicators (nothing).
    struct Case {
        QChar ind1;
        QChar ind2;
        const char* shown;
        std::optional<std::pair<QChar, QChar>> read;  // nothing: refused as indicators
    };
    // A no-break space is white space but no blank, so it shows as "¶" and is refused like a tab.
    const QChar nbsp(0x00A0);
    const std::vector<Case> cases = {
        {BLANK, QLatin1Char('7'), "#7 $a Koty", std::pair{BLANK, QLatin1Char('7')}},
        {QLatin1Char('#'), QLatin1Char('_'), "#_ $a Koty", std::pair{BLANK, BLANK}},
        {QLatin1Char('a'), QLatin1Char('1'), "a1 $a Koty", std::pair{QLatin1Char('a'), QLatin1Char('1')}},
        {QLatin1Char('$'), QLatin1Char('2'), "$$2 $a Koty", std::nullopt},
        {QLatin1Char('1'), QLatin1Char('$'), "1$$ $a Koty", std::nullopt},
        {QLatin1Char('$'), QLatin1Char('$'), "$$$$ $a Koty", std::nullopt},
        {QLatin1Char('\n'), QLatin1Char('0'), "¶0 $a Koty", std::nullopt},
        {QChar(0x2028), BLANK, "¶# $a Koty", std::nullopt},
        {QLatin1Char('\t'), QLatin1Char('1'), "¶1 $a Koty", std::nullopt},
        {nbsp, nbsp, "¶¶ $a Koty", std::nullopt},
        {QLatin1Char('A'), BLANK, "A# $a Koty", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The shown line keeps "#" and "_" as loaded; both read back as blanks, while the
        // lower-case "a" reads back as itself.
        const QString line = _one_line_of_with_ind(c.ind1, c.ind2, {sub('a', "Koty")});
        EXPECT_EQ(line, QString::fromUtf8(c.shown));
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(line);
        if (c.read) {
            ASSERT_FALSE(read.refused());
            EXPECT_EQ(read->ind1, c.read->first);
            EXPECT_EQ(read->ind2, c.read->second);
            EXPECT_EQ(read->pairs, (QList<SubfieldPair>{sub('a', "Koty")}));
        } else {
            ASSERT_TRUE(read.refused());
            EXPECT_EQ(read.refusal()->kind, LineRefusal::Kind::BadIndicators);
            // Every refused indicator pair gets the same kind of advice, whatever character caused
            // it.
            EXPECT_TRUE(read.refusal()->advice.contains("to nie wskaźniki"))
                << read.refusal()->advice.toStdString();
        }
    }
}

// A code no token can write (a blank, a line break, a "$") shows as a lone "$" and a blank, so its
// line is refused once read instead of joining the value to the one before it.
TEST(EditorSubfieldLines, CodesNoTokenCanWriteShowAsALoneDollar) {
    // A blank, "$", tab or line feed as a code would make a token no reader can take. Each is
    // shown as "$" followed by a blank, so all four give the same line.
    for (const QChar code : {QChar(u' '), QChar(u'$'), QChar(u'\t'), QChar(u'\n')}) {
        const QList<SubfieldPair> pairs{sub('a', "Dzieci"), SubfieldPair{code, "x"}};
        const QString line = _one_line_of(pairs);
        // The case's code number is printed, since the failing lines themselves all look alike.
        EXPECT_EQ(line, "$a Dzieci $  x") << int(code.unicode());
        const LineRead<QList<SubfieldPair>> read = _parse_subfield_line(line);
        ASSERT_TRUE(read.refused());
        // "$a Dzieci " is ten characters, so the lone "$" stands at index 10 and the line is
        // refused there, rather than "x" joining "Dzieci".
        EXPECT_EQ(read.refusal()->place, 10);
    }
}
