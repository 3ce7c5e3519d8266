#include <gtest/gtest.h>

#include <QSet>

#include "ui/editor/editor_form.h"

namespace orb::editor {
namespace {

using Origins = QList<std::optional<LineOrigin>>;

// A change of a held text as its box reports it (with the place of the edit) or as code sets it.
void edit_text(EditorForm& form, const QString& tag, const QString& after,
               const std::optional<TextEdit>& edit) {
    if (edit) {
        form.extra_text(tag).set_edited(after, *edit);
    } else {
        form.extra_text(tag).set(after);
    }
}

Origins origins_of(const EditorForm& form, const QString& tag) {
    Origins got;
    for (const HeldLine& line : form.held_lines(tag)) got.append(line.origin);
    return got;
}

TEST(EditorForm, EveryVariableHasOneNameAndItsInitialValue) {
    EditorForm form;
    const QStringList names = form.var_names();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    struct Case {
        const char* name;
        const char* initial;
    };
    const Case cases[] = {
        {"ind041_1_var", "0"},        {"_710_4_var", "pbl"},        {"subtitle_sep_245_var", ":"},
        {"_008_date1", "||||"},       {"_008_place", "xx "},        {"_008_nature", "    "},
        {"_008_source", "c"},         {"_380_kind_var", "Książka"}, {"_386_country_var", "Literatura polska"},
        {"_ind_defaults:800:1", "1"}, {"_ind_defaults:810:1", "0"}, {"_series_form_vars:830:l", ""},
        {"_extra_text:385", ""},      {"time388_2_var", "DBN"},     {"_045_sf_var", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.value(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
    EXPECT_THROW(form.var(u"no_such_var"), std::logic_error);
}

TEST(EditorForm, SeriesSourceAndManagedTagsFollowTheirTables) {
    NewRecordPolicy policy;
    policy.cataloging_source_008_39 = QStringLiteral("d");
    EditorForm form(policy);
    EXPECT_EQ(form.value(u"_008_source"), QStringLiteral("d"));
    EXPECT_EQ(form.series_var(QStringLiteral("800"), QLatin1Char('v')).get(), QString());
    EXPECT_FALSE(form.has_var(u"_series_form_vars:811:b"));
    EXPECT_TRUE(is_form_managed_tag(QStringLiteral("980")));
    EXPECT_FALSE(is_form_managed_tag(QStringLiteral("999")));
    EXPECT_FALSE(is_form_managed_tag(QStringLiteral("LDR")));
}

// The lines of a text held as lines follow every change of the text: a line the change leaves
// alone keeps what it was written from, wherever it moves; a line the change touches or removes
// loses it, unless it reads again as it was written. Two lines print alike here, so only the place
// of the change tells them apart.
TEST(EditorForm, HeldLinesFollowEveryChangeOfTheirText) {
    const QString tag = QStringLiteral("385");
    const QString alike = QStringLiteral("$a Dorośli");
    const LineOrigin first{{{QLatin1Char('a'), QStringLiteral("first")}}};
    const LineOrigin second{{{QLatin1Char('a'), QStringLiteral("second")}}};
    struct Case {
        const char* what;
        QString after;
        std::optional<TextEdit> edit;  // where the box says it changed; none: found from the texts
        Origins origins;
    };
    const qsizetype n = alike.size();
    const std::vector<Case> cases = {
        {"the first line deleted in the box", alike, TextEdit{0, n + 1, 0}, {second}},
        {"the second line deleted in the box", alike, TextEdit{n, n + 1, 0}, {first}},
        {"a deletion found from the texts is taken at their end", alike, std::nullopt, {first}},
        {"a place that does not fit the texts is not taken", alike, TextEdit{0, 1, 0}, {first}},
        {"typed at the end of the first line",
         alike + "x\n" + alike,
         TextEdit{n, 0, 1},
         {std::nullopt, second}},
        {"typed inside the second line",
         alike + "\n$a Dxorośli",
         TextEdit{n + 5, 0, 1},
         {first, std::nullopt}},
        {"a line break typed after the first line",
         alike + "\n\n" + alike,
         TextEdit{n, 0, 1},
         {first, second}},
        {"a blank typed before the second line",
         alike + "\n " + alike,
         TextEdit{n + 1, 0, 1},
         {first, second}},
        {"a new line typed before both",
         "$a Nowe\n" + alike + "\n" + alike,
         TextEdit{0, 0, 8},
         {std::nullopt, first, second}},
        {"the two lines joined", alike + alike, TextEdit{n, 1, 0}, {std::nullopt}},
        {"both replaced by the same text",
         alike + "\n" + alike,
         TextEdit{0, 2 * n + 1, 2 * n + 1},
         {first, second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm form;
        form.set_held_lines(tag, {{alike, first}, {alike, second}});
        ASSERT_EQ(form.value(u"_extra_text:385"), alike + "\n" + alike);
        edit_text(form, tag, c.after, c.edit);
        EXPECT_EQ(origins_of(form, tag), c.origins);
    }
}

// A line that holds nothing (brought back to the text it was written as, with any edits, or one
// that stood beside its look-alike) takes back what it was written from when no other line holds
// that: first what the lines the last change touched held, then what stood nearest, of equals what
// was let go of last. A line that holds its own keeps it.
TEST(EditorForm, ALineBroughtBackToItsTextTakesBackWhatItWasWrittenFrom) {
    const QString tag = QStringLiteral("385");
    const QString alike = QStringLiteral("$a Dorośli");
    const QString other = QStringLiteral("$a Młodzież");
    const qsizetype n = alike.size();
    const qsizetype m = other.size();
    auto origin = [](const char* value) {
        return LineOrigin{{{QLatin1Char('a'), QString::fromUtf8(value)}}};
    };
    const LineOrigin first = origin("first"), second = origin("second"), third = origin("third");
    // One change of the text; no place: found from the texts.
    struct Change {
        QString after;
        std::optional<TextEdit> edit;
    };
    struct Case {
        const char* what;
        QList<HeldLine> lines;
        std::vector<Change> changes;
        Origins origins;
    };
    const QString two = alike + "\n" + alike;
    const QString three = alike + "\n" + alike + "\n" + other;
    const QList<HeldLine> two_alike{{alike, first}, {alike, second}};
    const QList<HeldLine> three_lines{{alike, first}, {alike, second}, {other, third}};
    const std::vector<Case> cases = {
        {"\"x\" typed at the end of the second line, then erased",
         two_alike,
         {{two + "x", TextEdit{2 * n + 1, 0, 1}}, {two, TextEdit{2 * n + 1, 1, 0}}},
         {first, second}},
        {"the first line deleted, then the deletion undone",
         two_alike,
         {{alike, TextEdit{0, n + 1, 0}}, {two, TextEdit{0, 0, n + 1}}},
         {first, second}},
        {"everything deleted, then typed again",
         three_lines,
         {{QString(), TextEdit{0, three.size(), 0}}, {three, TextEdit{0, 0, three.size()}}},
         {first, second, third}},
        {"the first line deleted, the other one changed and changed back: it is its own again",
         two_alike,
         {{alike, TextEdit{0, n + 1, 0}}, {alike + "x", TextEdit{n, 0, 1}}, {alike, TextEdit{n, 1, 0}}},
         {second}},
        {"the last line cut and pasted at the top, the box reporting the whole first line as changed",
         three_lines,
         {{two, TextEdit{2 * n + 1, m + 1, 0}}, {other + "\n" + two, TextEdit{0, n + 1, m + 1 + n + 1}}},
         {third, first, second}},
        {"the second of two alike cut and pasted at the top, reported as the whole first line",
         two_alike,
         {{alike + "\n", TextEdit{n + 1, n, 0}}, {two + "\n", TextEdit{0, n + 1, 2 * n + 2}}},
         {second, first}},
        {"a line moved in one change from the end to the top: the lines between keep theirs",
         three_lines,
         {{other + "\n" + two, TextEdit{0, three.size(), three.size()}}},
         {third, first, second}},
        {"a line that holds nothing takes what a line it prints like let go of, whatever change did it",
         {{alike, std::nullopt}, {alike, first}},
         {{alike, TextEdit{n, n + 1, 0}}, {alike + "\n" + other, TextEdit{n, 0, m + 1}}},
         {first, std::nullopt}},
        {"a line that holds its own keeps it, though it reads as a line let go of",
         two_alike,
         {{alike, TextEdit{n, n + 1, 0}}, {alike + "\n" + other, TextEdit{n, 0, m + 1}}},
         {first, std::nullopt}},
        {"a change found from the texts alone",
         three_lines,
         {{alike + "\n" + other, std::nullopt}, {three, std::nullopt}},
         {first, second, third}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm form;
        form.set_held_lines(tag, c.lines);
        for (const Change& change : c.changes) edit_text(form, tag, change.after, change.edit);
        EXPECT_EQ(origins_of(form, tag), c.origins);
    }
}

// A line added at the end stands for what it was added from; the lines before keep theirs.
TEST(EditorForm, AHeldLineAddedAtTheEndKeepsTheOthers) {
    EditorForm form;
    const QString tag = QStringLiteral("385");
    const LineOrigin loaded{{{QLatin1Char('a'), QStringLiteral("Dzieci $m grupa wiekowa")}},
                            std::pair{QChar(QLatin1Char('1')), QChar(QLatin1Char(' '))}};
    const LineOrigin button{
        {{QLatin1Char('a'), QStringLiteral("Dzieci")}, {QLatin1Char('m'), QStringLiteral("grupa wiekowa")}}};
    const QString line = QStringLiteral("$a Dzieci $m grupa wiekowa");
    form.set_held_lines(tag, {{line, loaded}});
    form.append_held_line(tag, {line, button});
    EXPECT_EQ(form.held_lines(tag), (QList<HeldLine>{{line, loaded}, {line, button}}));
    form.extra_text(tag).set(form.extra_text(tag).get() + QStringLiteral("\n\n"));
    form.append_held_line(tag, {line, button});
    EXPECT_EQ(form.value(u"_extra_text:385"), line + "\n" + line + "\n\n" + line);
    EXPECT_EQ(form.held_lines(tag).size(), 3);
    EXPECT_EQ(form.held_lines(tag).at(0).origin, loaded);
    const QList<ReadLine> read = form.read_lines(tag);
    EXPECT_EQ(read.at(0).field_indicators, (std::pair{QChar(QLatin1Char('1')), QChar(QLatin1Char(' '))}));
    EXPECT_EQ(read.at(2).line.pairs, button.pairs);
    EXPECT_FALSE(read.at(2).field_indicators);
}

}  // namespace
}  // namespace orb::editor
