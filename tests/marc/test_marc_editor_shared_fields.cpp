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

const QChar BLANK = QLatin1Char(' ');

std::string show(const QList<SubfieldPair>& pairs) {
    QStringList parts;
    for (const SubfieldPair& pair : pairs) parts.append(QString("(%1|%2)").arg(pair.code, pair.value));
    return parts.join(' ').toStdString();
}

}  // namespace

TEST(EditorFieldReaders, SubfieldValuesFieldsAndControlData) {
    const MarcField f710 = df(
        "710", {sub('a', " Uniwersytet "), sub('b', "Wydział A"), sub('b', ""), sub('b', "Katedra B")}, '2');
    EXPECT_EQ(_sf_first(f710, QLatin1Char('a')), " Uniwersytet ");  // as held
    EXPECT_EQ(_sf_first(f710, QLatin1Char('x')), "");
    EXPECT_EQ(_sf_first(static_cast<const MarcField*>(nullptr), QLatin1Char('a')), "");
    EXPECT_EQ(_sf_join(f710, QLatin1Char('b')), "Wydział A ; Katedra B");
    EXPECT_EQ(_sf_join(f710, QLatin1Char('b'), " | "), "Wydział A | Katedra B");
    EXPECT_EQ(_sf_join(f710, QLatin1Char('x')), "");

    const MarcField control = MarcField::control("008", "250101s2024    pl");
    EXPECT_EQ(_sf_first(control, QLatin1Char('a')), "");
    EXPECT_EQ(_sf_join(control, QLatin1Char('a')), "");

    const MarcRecord record =
        record_of({MarcField::control("001", "VKR1"), control, f710, df("710", {sub('a', "Drugi")})});
    EXPECT_EQ(_get_control(record, "LDR"), "00000nam a2200000 i 4500");
    EXPECT_EQ(_get_control(record, "008"), "250101s2024    pl");
    EXPECT_EQ(_get_control(record, "005"), "");
    ASSERT_NE(_first_field(record, "710"), nullptr);
    EXPECT_EQ(_sf_first(_first_field(record, "710"), QLatin1Char('a')), " Uniwersytet ");
    EXPECT_EQ(_first_field(record, "711"), nullptr);
}

TEST(EditorFieldReaders, PunctuationOfLoadedValuesIsStripped) {
    struct Case {
        QString in;
        QString leading;
        QString trailing;
    };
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
    EXPECT_EQ(_norm_text(QString()), "");
    EXPECT_EQ(_norm_text("  Ala \n"), "Ala");
}

TEST(EditorIndicators, RecordAndFormForms) {
    struct Case {
        const char* name;
        QString value;
        QString default_value;
        QString expected;
    };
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
    EXPECT_EQ(_norm_indicator(""), " ");

    EXPECT_EQ(_ui_indicator_value(" "), "");
    EXPECT_EQ(_ui_indicator_value(QString()), "");
    EXPECT_EQ(_ui_indicator_value("0"), "0");
    EXPECT_EQ(_ui_indicator_value("12"), "1");
    EXPECT_EQ(_ui_indicator_value(BLANK), "");
    EXPECT_EQ(_ui_indicator_value(QLatin1Char('2')), "2");
}

TEST(EditorItems, CorporateNameItemsFromFieldsAndForms) {
    const MarcField field = df(
        "710",
        {sub('a', "Uniwersytet Warszawski"), sub('b', "Wydział A"), sub('b', ""), sub('b', "Katedra B"),
         sub('4', "pbl"), sub('e', "wydawca"), sub('e', "dystrybutor"), sub('1', "n123"), sub('t', "Raport")},
        '2', '#');
    EXPECT_EQ(_field_to_710_item(field),
              (Marc710Item{"2", " ", "Uniwersytet Warszawski", "Wydział A ; Katedra B", "Raport", "pbl",
                           "wydawca ; dystrybutor", "n123"}));

    const Marc710Item typed{"", "#", " Ala ", " b ", "", " 4 ", "", " 1 "};
    EXPECT_EQ(_normalized_710_item(typed), (Marc710Item{" ", " ", "Ala", "b", "", "4", "", "1"}));
    EXPECT_EQ(_normalized_710_item(typed, "2", "0"), (Marc710Item{"2", " ", "Ala", "b", "", "4", "", "1"}));

    EXPECT_FALSE(_has_any_710_data(Marc710Item{"2", "0"}));  // indicators alone are no data
    EXPECT_TRUE(_has_any_710_data(Marc710Item{"", "", "", "", "", "", "", "n1"}));
}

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
    EXPECT_EQ(_normalized_490_item(Marc490Item{" Seria ", " 3 ", ""}), (Marc490Item{"Seria", "3", "1"}));
    EXPECT_EQ(_normalized_490_item(Marc490Item{"S", "", "0"}).ind1, "0");
    EXPECT_EQ(_normalized_490_item(Marc490Item{"S", "", "#"}).ind1, "1");
    EXPECT_FALSE(_has_any_490_data(Marc490Item{"", "", "0"}));
    EXPECT_TRUE(_has_any_490_data(Marc490Item{"", "2", ""}));
}

TEST(EditorItems, PersonAndLocalSubjectItems) {
    const Marc700Item typed{" Lis, Adam ", "", " ", "(1900-1980)", " tłumacz ", "", "", "", " n1 "};
    EXPECT_EQ(_normalized_700_item(typed),
              (Marc700Item{"Lis, Adam", "", "", "(1900-1980)", "tłumacz", "", "", "", "n1"}));
    EXPECT_FALSE(_has_any_700_data(Marc700Item{}));
    EXPECT_TRUE(_has_any_700_data(Marc700Item{"", "", "", "", "", "", "", "", "n1"}));
    EXPECT_EQ(_normalized_910_item(Marc910Item{" Przyjaźń "}), Marc910Item{"Przyjaźń"});
}

TEST(EditorSubfieldLines, LinesFromRepeatableFields) {
    const MarcRecord record = record_of({
        df("385", {sub('a', "dzieci"), sub('m', "grupa wiekowa")}),
        df("245", {sub('a', "Inne")}, '1', '0'),
        df("385", {}),
        df("385", {sub('a', "7-9 lat"), sub('m', "grupa wiekowa")}),
    });
    EXPECT_EQ(_lines_from_repeatable(record, "385"),
              (QStringList{"$a dzieci $m grupa wiekowa", "$a 7-9 lat $m grupa wiekowa"}));
    EXPECT_EQ(_lines_from_repeatable(record, "800"), QStringList{});
    EXPECT_EQ(_lines_from_repeatable(record_of({MarcField::control("008", "x")}), "008"), QStringList{});
}

TEST(EditorSubfieldLines, ReadingWithoutIndicators) {
    struct Case {
        const char* name;
        QString line;
        QList<SubfieldPair> pairs;
    };
    const std::vector<Case> cases = {
        {"tokens", "$a Ala $x Koty", {sub('a', "Ala"), sub('x', "Koty")}},
        {"a value glued to its code is text", "$aAla$xKoty", {sub('a', "$aAla$xKoty")}},
        {"no dollar is one $a", "  Lis, Adam  ", {sub('a', "Lis, Adam")}},
        {"empty line", "   ", {}},
        {"empty value dropped", "$a   $x Koty", {sub('x', "Koty")}},
        {"code alone gives nothing", "$a", {}},
        {"text before the first dollar is a piece", "ab $x c", {sub('a', "b"), sub('x', "c")}},
        {"a code between blanks is a token",
         "$a Cena $5 $x z",
         {sub('a', "Cena"), sub('5', ""), sub('x', "z")}},
        {"a dollar without a code is text", "$ Ala", {sub('a', "$ Ala")}},
        {"a doubled dollar is one dollar of the value", "$$a Ala", {sub('a', "$a Ala")}},
        {"doubled dollars inside tokens",
         "$a Klub $$5 książki $m Ca$$h $$$$",
         {sub('a', "Klub $5 książki"), sub('m', "Ca$h $$")}},
        {"an odd run of dollars keeps its lone one", "$a US$$$ 5", {sub('a', "US$$ 5")}},
        {"dollar inside a word", "$a Ca$h $x Koty", {sub('a', "Ca$h"), sub('x', "Koty")}},
        {"dollar between blanks", "$a Dzieci $ młodzież", {sub('a', "Dzieci $ młodzież")}},
        {"dollar before two characters", "$a Cena $10 zł", {sub('a', "Cena $10 zł")}},
        {"dollar at the end", "$a Cena 5 $", {sub('a', "Cena 5 $")}},
        {"a word with a dollar and no token", "Ca$h", {sub('a', "Ca$h")}},
        {"token after a tab", "$a Ala\t$x Koty", {sub('a', "Ala"), sub('x', "Koty")}},
        {"Polish letters", "$a Żółć gęślą $x Łódź", {sub('a', "Żółć gęślą"), sub('x', "Łódź")}},
        {"punctuation stays", "$a Seria ; $v 3", {sub('a', "Seria ;"), sub('v', "3")}},
        // Text before the first token reads back the same once written as tokens.
        {"a dollar glued before the first token marks the code", "$ab $x c", {sub('a', "b"), sub('x', "c")}},
        {"a token left after the code of the first piece", "v$w K $x c", {sub('w', "K"), sub('x', "c")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SubfieldPair> expected;
        for (const SubfieldPair& pair : c.pairs) {
            if (!pair.value.isEmpty()) expected.append(pair);
        }
        EXPECT_EQ(_parse_subfield_line(c.line), expected) << show(_parse_subfield_line(c.line));
    }
}

TEST(EditorSubfieldLines, ReadingWithIndicators) {
    struct Case {
        const char* name;
        QString line;
        QChar ind1;
        QChar ind2;
        QList<SubfieldPair> pairs;
    };
    const QChar one = QLatin1Char('1');
    const QChar zero = QLatin1Char('0');
    const std::vector<Case> cases = {
        {"two digits", "10 $a Lis, Adam $t Dzieła", one, zero, {sub('a', "Lis, Adam"), sub('t', "Dzieła")}},
        {"hashes are blanks", "## $a Seria", BLANK, BLANK, {sub('a', "Seria")}},
        {"underscores are blanks", "__ $a Seria", BLANK, BLANK, {sub('a', "Seria")}},
        {"blank first", " 0 $a Seria", BLANK, zero, {sub('a', "Seria")}},
        {"no prefix", "$a Seria ; $v 3", BLANK, BLANK, {sub('a', "Seria ;"), sub('v', "3")}},
        {"no dollar at all", "Lis", BLANK, BLANK, {sub('a', "Lis")}},
        {"letters as indicators", "ab $x c", QLatin1Char('a'), QLatin1Char('b'), {sub('x', "c")}},
        {"several blanks after the prefix", "0#    $a Seria", zero, BLANK, {sub('a', "Seria")}},
        {"tab after the prefix", "1#\t$a Seria", one, BLANK, {sub('a', "Seria")}},
        {"line feeds around", "\n10 $a Seria\r\n", one, zero, {sub('a', "Seria")}},
        {"blank-only line", " \n ", BLANK, BLANK, {}},
        {"prefix without pairs", "10 ", BLANK, BLANK, {sub('a', "10")}},
        {"prefix and an empty token", "10 $a ", one, zero, {}},
        {"too short for a prefix", "1 $", BLANK, BLANK, {sub('a', "1 $")}},
        {"no blank after two characters", "10$a Seria", BLANK, BLANK, {sub('a', "10$a Seria")}},
        {"no token, no prefix", "10 Ca$h", BLANK, BLANK, {sub('a', "10 Ca$h")}},
        {"a dollar is never an indicator", "$  $0 x", BLANK, BLANK, {sub('0', "x")}},
        {"dollar in a value after a prefix",
         "1# $a Ca$h $v 3",
         one,
         BLANK,
         {sub('a', "Ca$h"), sub('v', "3")}},
        {"Polish letters",
         "#0 $a Żeromski, Stefan $t Przedwiośnie",
         BLANK,
         zero,
         {sub('a', "Żeromski, Stefan"), sub('t', "Przedwiośnie")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SubfieldPair> expected;
        for (const SubfieldPair& pair : c.pairs) {
            if (!pair.value.isEmpty()) expected.append(pair);
        }
        const SubfieldLine line = _parse_subfield_line_with_ind(c.line);
        EXPECT_EQ(line.ind1, c.ind1);
        EXPECT_EQ(line.ind2, c.ind2);
        EXPECT_EQ(line.pairs, expected) << show(line.pairs);
    }
}

// Whatever a cataloguer types, reading it and writing it back gives the written form, and that
// form reads back to the same field: the rebuild and the series forms never drift.
TEST(EditorSubfieldLines, WrittenFormRoundTrips) {
    struct Case {
        const char* name;
        QString typed;
        QString written;  // with indicator prefix
    };
    const std::vector<Case> cases = {
        {"tidy line", "10 $a Lis, Adam $t Dzieła", "10 $a Lis, Adam $t Dzieła"},
        {"values glued to codes are text", "1# $aLis$tDzieła", "## $a 1# $$aLis$$tDzieła"},
        {"blank indicators shown as hash", "__   $a  Seria   $v 3 ", "## $a Seria $v 3"},
        {"no prefix", "$a Seria ; $v 3", "## $a Seria ; $v 3"},
        {"empty values vanish", "0# $a $x Koty $y", "0# $x Koty"},
        {"dollar inside a value is written doubled", "## $a Cena $10 zł", "## $a Cena $$10 zł"},
        {"dollar inside a word is written doubled", "0# $a Ca$h $v 3", "0# $a Ca$$h $v 3"},
        {"dollar between blanks is written doubled", "$a Dzieci $ młodzież", "## $a Dzieci $$ młodzież"},
        {"a doubled dollar stays doubled", "## $a Klub $$5 książki", "## $a Klub $$5 książki"},
        {"plain text", "Żółta łódź", "## $a Żółta łódź"},
        {"missing code", "## $ Ala", "## $a ## $$ Ala"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SubfieldLine read = _parse_subfield_line_with_ind(c.typed);
        const QString written = _format_subfield_line_with_ind(read.ind1, read.ind2, read.pairs);
        EXPECT_EQ(written, c.written);
        const SubfieldLine again = _parse_subfield_line_with_ind(written);
        EXPECT_TRUE(again.prefixed);
        EXPECT_EQ(again.ind1, read.ind1);
        EXPECT_EQ(again.ind2, read.ind2);
        EXPECT_EQ(again.pairs, read.pairs);
        EXPECT_EQ(_format_subfield_line_with_ind(again.ind1, again.ind2, again.pairs), written);
        // Without prefix the tokens read back to the same pairs too.
        EXPECT_EQ(_parse_subfield_line(_format_subfield_line(read.pairs)), read.pairs);
    }
}

TEST(EditorSubfieldLines, FieldsRoundTripThroughLines) {
    const MarcField field =
        df("800", {sub('a', "Lis, Adam."), sub('t', "Dzieła zebrane ;"), sub('v', "t. 3")}, '1');
    const MarcRecord record = record_of({field});
    const QStringList lines = _lines_from_repeatable(record, "800");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(_parse_subfield_line(lines.first()), field.subfields());
    const QString with_ind =
        _format_subfield_line_with_ind(field.indicator1(), field.indicator2(), field.subfields());
    EXPECT_EQ(with_ind, "1# $a Lis, Adam. $t Dzieła zebrane ; $v t. 3");
    const SubfieldLine read = _parse_subfield_line_with_ind(with_ind);
    EXPECT_EQ(read.ind1, QLatin1Char('1'));
    EXPECT_EQ(read.ind2, BLANK);
    EXPECT_EQ(read.pairs, field.subfields());
}

// A prefix says the indicators it stands for, two blanks included; a line without one says none.
TEST(EditorSubfieldLines, APrefixIsTold) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"## $a Seria", true}, {"23 $a Dorośli", true}, {"_3 $a Seria", true}, {"10 $a ", true},
        {"$a Seria", false},   {"Lis", false},          {"10 Ca$h", false},    {"$$ $a x", false},
    };
    for (const auto& [line, prefixed] : cases)
        EXPECT_EQ(_parse_subfield_line_with_ind(line).prefixed, prefixed) << line;
}

// Loaded values that hold a "$" come back from their line as they were.
TEST(EditorSubfieldLines, DollarInLoadedValuesSurvivesTheLine) {
    const MarcField field =
        df("385", {sub('a', "Ca$h"), sub('a', "Dzieci $ młodzież"), sub('b', "US$ 5"), sub('m', "cena $10")});
    const QStringList lines = _lines_from_repeatable(record_of({field}), "385");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(_parse_subfield_line(lines.first()), field.subfields());
    EXPECT_EQ(_parse_subfield_line_with_ind(lines.first()).pairs, field.subfields());
    // Values that read as tokens, or as a prefix, when their "$" were not doubled.
    for (const QString& value : {QStringLiteral("Klub $5 książki"), QStringLiteral("$a Seria"),
                                 QStringLiteral("$$"), QStringLiteral("10 $a x"), QStringLiteral("$")}) {
        const QList<SubfieldPair> pairs{sub('a', value), sub('m', "grupa wiekowa")};
        EXPECT_EQ(_parse_subfield_line(_format_subfield_line(pairs)), pairs) << value.toStdString();
        const SubfieldLine read =
            _parse_subfield_line_with_ind(_format_subfield_line_with_ind(QLatin1Char('2'), BLANK, pairs));
        EXPECT_EQ(read.pairs, pairs) << value.toStdString();
        EXPECT_EQ(read.ind1, QLatin1Char('2'));
    }
}
