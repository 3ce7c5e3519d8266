// The series added entries: lines the forms make and show, normalisation, the entries and the list
// box in step, and "Szablon 800 z 490".
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "editor_lists_test_support.h"
#include "support/record_builders.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_series.h"
#include "ui/editor/test_editor_load_support.h"

namespace orb::editor::lists_test {
namespace {

using orb::editor::testing::series_lines;
using Values = std::vector<std::pair<char, const char*>>;

// One case of turning the 800–830 form into a line: the tag, the typed first indicator, the values
// set per subfield code, and the expected line, where an empty line means no entry is made.
struct LineCase {
    const char* what;
    const char* tag;
    const char* ind1;
    Values form;
    const char* line;
};

// Each case fills a fresh EditorForm and calls _series_form_entry. For example, "Lis, Adam ; Kot,
// Ewa" splits on the semicolons into two trimmed $a values, and " Seria " becomes "$t Seria". The
// typed indicator "1" then gives the "1#" prefix.
TEST(EditorSeries, FormsMakeLinesWithTheirIndicatorPrefix) {
    const std::vector<LineCase> cases = {
        {"two names in one value",
         "800",
         "1",
         {{'a', "Lis, Adam ; Kot, Ewa"}, {'t', " Seria "}},
         "1# $a Lis, Adam $a Kot, Ewa $t Seria"},
        {"an empty or blank first indicator is 0", "810", "", {{'a', "Znak"}}, "0# $a Znak"},
        {"# is a blank, so 0", "810", "#", {{'a', "Znak"}, {'v', "2"}}, "0# $a Znak $v 2"},
        {"the authority number of 811", "811", "1", {{'a', "Zjazd"}, {'1', " k1 "}}, "1# $a Zjazd $1 k1"},
        {"repeated codes of 830 in form order",
         "830",
         "0",
         {{'n', "1;2"}, {'a', "Seria"}},
         "0# $a Seria $n 1 $n 2"},
        {"blanks and semicolons make no subfield",
         "800",
         "1",
         {{'a', " ; ; "}, {'t', "Seria"}},
         "1# $t Seria"},
        {"nothing at all makes no line", "800", "1", {{'a', " ; "}}, ""},
    };
    // Every case gets its own EditorForm, so values set by one case never leak into the next.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm form;
        const QString tag = q(c.tag);
        // The first indicator goes in before the values. An empty string or "#" comes out as "0#"
        // in the line.
        form.ind_default(tag, 1).set(q(c.ind1));
        // The 830 case sets $n before $a, yet its line prints $a first. The line's code order does
        // not follow the order in which the values were set here.
        for (const auto& [code, value] : c.form) form.series_var(tag, QLatin1Char(code)).set(q(value));
        // The result is nullopt when every value is blank or only semicolons. An empty QString
        // stands in for that, to match the case's empty line.
        const std::optional<SeriesEntry> made = _series_form_entry(form, tag);
        EXPECT_EQ(made ? _series_entry_line(*made) : QString(), q(c.line));
        // An entry built from the form is always marked WithIndicator, which is what puts the "1#"
        // or "0#" prefix on its line.
        if (made) {
            EXPECT_EQ(made->line, SeriesLine::WithIndicator);
        }
    }
}

// Showing a row fills the form's codes with its values and "Wskaźnik 1" with its own indicator,
// whether the load or the form made it.
TEST(EditorSeries, ShowingAnEntryFillsTheAllowedCodesAndItsOwnIndicator) {
    // Two $a pairs, a $x pair and a $t pair. The test checks that the two $a values appear joined
    // as "Lis, Adam ; Kot, Ewa" in the single $a field.
    const QList<SubfieldPair> pairs{sub('a', q("Lis, Adam")), sub('a', q("Kot, Ewa")), sub('x', q("obce")),
                                    sub('t', q("Seria"))};
    // One entry as a load makes it (Subfields, indicator 3) and one as the form makes it
    // (WithIndicator, indicator 0). Each must show its own indicator in the form.
    for (const SeriesEntry& entry : {SeriesEntry{pairs, QLatin1Char('3'), SeriesLine::Subfields},
                                     SeriesEntry{pairs, QLatin1Char('0'), SeriesLine::WithIndicator}}) {
        ListsHarness h;
        // A stale $p value the entry does not have. Showing the entry must clear it, as checked
        // below.
        h.set(q("_series_form_vars:800:p"), q("stare"));
        // Assigning the list alone does not redraw anything. notify_list_changed is what fills the
        // list box, so the row can then be selected.
        h.ctx->form._800_items = {entry};
        h.ctx->form.notify_list_changed(q("_800_items"));
        h.select(q("_series_listboxes:800"), 0);
        EXPECT_EQ(h.value(q("_series_form_vars:800:a")), q("Lis, Adam ; Kot, Ewa"));
        EXPECT_EQ(h.value(q("_series_form_vars:800:t")), q("Seria"));
        EXPECT_EQ(h.value(q("_series_form_vars:800:p")), QString());
        // The indicator shown comes from the entry, so it is "3" for the loaded one and "0" for
        // the made one.
        EXPECT_EQ(h.value(q("_ind_defaults:800:1")), QString(entry.ind1));
    }
}

// _series_sanitized returns nullopt when nothing allowed is left, and otherwise the trimmed entry.
// On 811, $x is dropped. A loaded entry keeps an odd indicator such as 7, while a made one with 7
// falls back to 0.
TEST(EditorSeries, NormalisationKeepsAllowedCodesAndALoadedEntrysOwnIndicator) {
    using Pairs = QList<SubfieldPair>;
    const std::vector<std::tuple<const char*, const char*, SeriesEntry, std::optional<SeriesEntry>>> cases = {
        {"no allowed code left", "811", SeriesEntry{Pairs{sub('x', q("Coś"))}}, std::nullopt},
        {"codes outside the form go", "811",
         SeriesEntry{Pairs{sub('a', q("Zjazd")), sub('x', q("Coś")), sub('v', q("3"))}, QLatin1Char('7')},
         SeriesEntry{Pairs{sub('a', q("Zjazd")), sub('v', q("3"))}, QLatin1Char('7')}},
        {"a made entry's indicator is 0 or 1", "811",
         SeriesEntry{Pairs{sub('a', q("Zjazd"))}, QLatin1Char('7'), SeriesLine::WithIndicator},
         SeriesEntry{Pairs{sub('a', q("Zjazd"))}, QLatin1Char('0'), SeriesLine::WithIndicator}},
        {"a made 1 stays", "800",
         SeriesEntry{Pairs{sub('a', q("Lis"))}, QLatin1Char('1'), SeriesLine::WithIndicator},
         SeriesEntry{Pairs{sub('a', q("Lis"))}, QLatin1Char('1'), SeriesLine::WithIndicator}},
        {"empty values go", "800", SeriesEntry{Pairs{sub('a', q("  ")), sub('t', q("Seria"))}},
         SeriesEntry{Pairs{sub('t', q("Seria"))}}},
    };
    // Each tuple holds the case name, the tag, the input entry and the expected result, where
    // nullopt means the entry is removed.
    for (const auto& [what, tag, entry, expected] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(_series_sanitized(q(tag), entry), expected);
    }
}

// The load writes every field as an entry whose line has no prefix; each entry holds its own field,
// so the rebuild gives every field its own first indicator, whatever its position and value, and a
// blank second one.
TEST(EditorSeries, LoadedLinesKeepTheirOwnFieldsFirstIndicator) {
    // A tag with its fields as they are loaded, and the indicator pairs the rebuild should write
    // back.
    struct Case {
        const char* what;
        const char* tag;
        std::vector<std::pair<const char*, const char*>> fields;  // indicators and $a
        QStringList saved;                                        // the indicators saved
    };
    // The saved pair keeps each field's own first indicator and blanks the second. For example,
    // "12" comes back as "1 ", and a blank first indicator stays blank.
    const std::vector<Case> cases = {
        {"one indicator for all", "800", {{"1 ", "Lis"}, {"1 ", "Kot"}}, {q("1 "), q("1 ")}},
        {"a family name after a forename", "800", {{"1 ", "Lis"}, {"3 ", "Kotowie"}}, {q("1 "), q("3 ")}},
        {"the second indicator goes", "800", {{"12", "Lis"}, {"0 ", "Kot"}}, {q("1 "), q("0 ")}},
        {"a name in direct order after an inverted one",
         "810",
         {{"1 ", "Znak"}, {"2 ", "PWN"}},
         {q("1 "), q("2 ")}},
        {"the same in the other order", "811", {{"2 ", "Zjazd"}, {"0 ", "Kongres"}}, {q("2 "), q("0 ")}},
        {"a blank after a 1", "810", {{"1 ", "Znak"}, {"  ", "PWN"}}, {q("1 "), q("  ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarcRecord record;
        QStringList lines;
        // Each field gets the same tag, its own two indicators, and only an $a. The expected list
        // line is "$a " plus that value, with no prefix.
        for (const auto& [inds, a] : c.fields) {
            record.append_field(
                orb::testing::df(c.tag, {sub('a', q(a))}, QLatin1Char(inds[0]), QLatin1Char(inds[1])));
            lines.append(q("$a ") + q(a));
        }
        // testing::loaded builds an editor context from the record, the way loading a record fills
        // the form.
        auto ctx = testing::loaded(record);
        const QString tag = q(c.tag);
        EXPECT_EQ(series_lines(ctx->form, tag), lines);

        // Normalisation runs before the rebuild, in the same order the rebuild itself uses.
        _sanitize_series_text_widget(*ctx, tag);
        MarcRecord rebuilt;
        _apply_series_entries(rebuilt, ctx->form, tag);
        QStringList saved;
        // Both indicators are joined into a two-character string per rebuilt field, so a blank
        // second indicator shows as a trailing space.
        for (const MarcField& f : rebuilt.fields()) saved.append(QString(f.indicator1()) + f.indicator2());
        EXPECT_EQ(saved, c.saved);
    }
}

// An entry holds its field's own pairs: a value holding a "$" shows doubled in its line and whole
// in the form, and the normalisation and the rebuild keep it whole, as they do for an entry the
// form makes.
TEST(EditorSeries, EntriesHoldTheirOwnPairs) {
    ListsHarness h;
    EditorForm& form = h.ctx->form;
    const QString tag = q("800");
    // The $t value holds a literal "$1". The $x pair is one that normalisation later removes for
    // 800.
    const QList<SubfieldPair> pairs{{QLatin1Char('t'), q("The $1 Million")},
                                    {QLatin1Char('x'), q("1234-5678")},
                                    {QLatin1Char('v'), q("3")}};
    form._800_items = {
        SeriesEntry{pairs, QLatin1Char('3'), SeriesLine::Subfields},
        SeriesEntry{{sub('t', q("Inna")), sub('1', q("k1"))}, QLatin1Char('1'), SeriesLine::Subfields}};
    form.notify_list_changed(q("_800_items"));
    // In the list rows the "$" inside a value is printed as "$$". Entries keep their own order,
    // and each keeps its own pairs.
    EXPECT_EQ(h.rows(q("_series_listboxes:800")),
              (QStringList{q("$t The $$1 Million $x 1234-5678 $v 3"), q("$t Inna $1 k1")}));

    h.select(q("_series_listboxes:800"), 0);
    EXPECT_EQ(h.value(q("_series_form_vars:800:t")), q("The $1 Million"));
    // Entry 0 has no $1 pair, so the $1 field stays empty even though its $t text holds "$1". The
    // value was not split into a subfield.
    EXPECT_EQ(h.value(q("_series_form_vars:800:1")), QString());

    // Normalisation drops $x from entry 0 and keeps the "$1" text whole inside $t. It leaves the
    // second entry's real $1 pair alone.
    _sanitize_series_text_widget(*h.ctx, tag);
    ASSERT_EQ(form._800_items.size(), 2);
    EXPECT_EQ(form._800_items.at(0).pairs,
              (QList<SubfieldPair>{{QLatin1Char('t'), q("The $1 Million")}, {QLatin1Char('v'), q("3")}}));
    EXPECT_EQ(form._800_items.at(1).pairs,
              (QList<SubfieldPair>{{QLatin1Char('t'), q("Inna")}, {QLatin1Char('1'), q("k1")}}));

    // Clearing first means "Dodaj" builds a new entry only from the values typed next, not from
    // the row shown earlier.
    h.press(q("_series_clear_form:800"));
    h.set(q("_ind_defaults:800:1"), q("1"));
    h.set(q("_series_form_vars:800:t"), q("Klub $5 książki"));
    h.press(q("_series_add:800"));
    const QStringList added = series_lines(form, tag);
    ASSERT_EQ(added.size(), 3);
    // The made entry gets the "1#" prefix and doubles the "$" in its line, like the loaded ones.
    EXPECT_EQ(added.at(2), q("1# $t Klub $$5 książki"));
    MarcRecord rebuilt;
    _apply_series_entries(rebuilt, form, tag);
    // The rebuild writes one field per entry, with each entry's own first indicator (3, 1, 1) and
    // the single "$" kept in the values.
    EXPECT_EQ(
        rebuilt.fields(),
        (QList<MarcField>{orb::testing::df("800", {sub('t', q("The $1 Million")), sub('v', q("3"))}, '3'),
                          orb::testing::df("800", {sub('t', q("Inna")), sub('1', q("k1"))}, '1'),
                          orb::testing::df("800", {sub('t', q("Klub $5 książki"))}, '1')}));
}

// Rows that print the same line are fields of their own: each row shows, keeps and loses only its
// own, whichever row "Usuń" takes.
TEST(EditorSeries, RowsThatPrintAlikeStayTheirOwn) {
    // All three entries share these pairs, so the rows print the same and differ only in their
    // first indicators 3, 1 and 2.
    const QList<SubfieldPair> pairs{{QLatin1Char('a'), q("Lisowie")}, {QLatin1Char('t'), q("Seria")}};
    const QString box = q("_series_listboxes:800");
    // Each case pairs the row removed with the first indicators of the entries left, in order. For
    // example, removing row 0 (indicator 3) leaves "12".
    const std::vector<std::pair<int, QString>> cases = {{0, q("12")}, {1, q("32")}, {2, q("31")}};
    for (const auto& [removed, left] : cases) {
        SCOPED_TRACE(removed);
        ListsHarness h;
        EditorForm& form = h.ctx->form;
        form._800_items = {SeriesEntry{pairs, QLatin1Char('3'), SeriesLine::Subfields},
                           SeriesEntry{pairs, QLatin1Char('1'), SeriesLine::Subfields},
                           SeriesEntry{pairs, QLatin1Char('2'), SeriesLine::Subfields}};
        form.notify_list_changed(q("_800_items"));
        ASSERT_EQ(h.rows(box), QStringList(3, q("$a Lisowie $t Seria")));
        // Selecting out of order checks that each row shows its own indicator, not the one of the
        // first row with the same line.
        for (int row : {2, 0, 1}) {
            h.select(box, row);
            EXPECT_EQ(h.value(q("_ind_defaults:800:1")), QString(form._800_items.at(row).ind1));
        }
        h.select(box, removed);
        h.press(q("_series_remove:800"));
        QString kept;
        // Joining the remaining indicators shows exactly which of the identical-looking entries
        // was removed.
        for (const SeriesEntry& entry : form._800_items) kept.append(entry.ind1);
        EXPECT_EQ(kept, left);
    }
}

// A walk through select, "Aktualizuj", "Wyczyść", "Dodaj" and "Usuń", checking that _800_items and
// the box rows match after each step.
TEST(EditorSeries, EntriesAndListBoxStayInStepThroughTheButtons) {
    ListsHarness h;
    const QString box = q("_series_listboxes:800");
    // Loaded entries: lines without a prefix.
    h.ctx->form._800_items = {
        SeriesEntry{
            {sub('a', q("Lis, Adam")), sub('t', q("Seria"))}, QLatin1Char('1'), SeriesLine::Subfields},
        SeriesEntry{{sub('a', q("Kot, Ewa")), sub('t', q("Inna"))}, QLatin1Char('1'), SeriesLine::Subfields}};
    // Both loaded entries print without a prefix until the form rebuilds one of them.
    h.ctx->form.notify_list_changed(q("_800_items"));
    EXPECT_EQ(h.rows(box), (QStringList{q("$a Lis, Adam $t Seria"), q("$a Kot, Ewa $t Inna")}));

    h.select(box, 1);
    EXPECT_EQ(h.value(q("_series_form_vars:800:a")), q("Kot, Ewa"));
    EXPECT_EQ(h.value(q("_ind_defaults:800:1")), q("1"));
    // Only $v is added before the update, so the updated entry keeps $a and $t from the form the
    // selection filled.
    h.set(q("_series_form_vars:800:v"), q("3"));
    h.press(q("_series_update:800"));
    // The update replaces entry 1 with one made by the form, so its line gains the "1#" prefix.
    // Entry 0 stays as it was loaded.
    EXPECT_EQ(series_lines(h.ctx->form, q("800")),
              (QStringList{q("$a Lis, Adam $t Seria"), q("1# $a Kot, Ewa $t Inna $v 3")}));
    EXPECT_EQ(h.rows(box).last(), q("1# $a Kot, Ewa $t Inna $v 3"));
    // After the update, the same row stays selected and the form keeps its values, so a second
    // update would change the same entry again.
    EXPECT_EQ(h.selected(box), 1);
    EXPECT_EQ(h.value(q("_series_form_vars:800:v")), q("3"));

    h.press(q("_series_clear_form:800"));
    EXPECT_EQ(h.value(q("_series_form_vars:800:a")), QString());
    h.set(q("_ind_defaults:800:1"), q("0"));
    h.set(q("_series_form_vars:800:a"), q("Nowak, Jan"));
    h.press(q("_series_add:800"));
    EXPECT_EQ(h.rows(box).last(), q("0# $a Nowak, Jan"));
    EXPECT_EQ(h.value(q("_series_form_vars:800:a")), QString());

    h.select(box, 0);
    // Removing row 0 moves the others up and empties the form, so no shown values point to an
    // entry that is gone.
    h.press(q("_series_remove:800"));
    EXPECT_EQ(h.rows(box), (QStringList{q("1# $a Kot, Ewa $t Inna $v 3"), q("0# $a Nowak, Jan")}));
    EXPECT_EQ(h.value(q("_series_form_vars:800:a")), QString());
}

TEST(EditorSeries, NormaliseButtonAndTheRebuildsCallRewriteTheTextAndTheBox) {
    ListsHarness h;
    // Three 811 entries: one with only $x, which is removed; one with $a and $x, which loses $x;
    // and a made one with indicator 7, which becomes 0.
    h.ctx->form._811_items = {
        SeriesEntry{{sub('x', q("tylko"))}}, SeriesEntry{{sub('a', q("Zjazd")), sub('x', q("Coś"))}},
        SeriesEntry{{sub('a', q("Sejm")), sub('1', q("k1"))}, QLatin1Char('7'), SeriesLine::WithIndicator}};
    h.ctx->form.notify_list_changed(q("_811_items"));
    // The button named after the function runs the same normalisation. Both _811_items and the
    // list box are rewritten to the two entries kept.
    h.press(q("_sanitize_series_text_widget:811"));
    EXPECT_EQ(series_lines(h.ctx->form, q("811")), (QStringList{q("$a Zjazd"), q("0# $a Sejm $1 k1")}));
    EXPECT_EQ(h.rows(q("_series_listboxes:811")), (QStringList{q("$a Zjazd"), q("0# $a Sejm $1 k1")}));

    // The rebuild's call works on a context without a window.
    EditorContext bare;
    // For 830 only $a survives here: the first entry loses its $t, and the second, holding only
    // $t, is removed.
    bare.form._830_items = {SeriesEntry{{sub('a', q("Seria")), sub('t', q("obce"))}},
                            SeriesEntry{{sub('t', q("obce"))}}};
    // The call gets a context with no window or widgets and still rewrites the entries.
    _sanitize_series_text_widget(bare, q("830"));
    EXPECT_EQ(series_lines(bare.form, q("830")), QStringList{q("$a Seria")});
}

// The rebuild normalises the series entries and redraws their lists: the chosen entry stays chosen
// at its place among the entries kept, without being shown afresh, so "Aktualizuj" after it
// changes that entry; a chosen entry the normalisation drops leaves no row chosen.
TEST(EditorSeries, TheRebuildKeepsTheChosenEntryAtItsPlaceAmongTheKeptOnes) {
    // The first 830 holds only $x, which normalisation removes. That makes the entry after it move
    // up one place.
    const MarcRecord record = orb::testing::record_of(
        {MarcField::control(q("001"), q("VKR1")),
         MarcField::data_field(q("245"), QLatin1Char('1'), QLatin1Char('0'), {sub('a', q("Koty."))}),
         MarcField::data_field(q("830"), QLatin1Char(' '), QLatin1Char('0'), {sub('x', q("1234-5678"))}),
         MarcField::data_field(q("830"), QLatin1Char(' '), QLatin1Char('0'), {sub('a', q("Seria A"))}),
         MarcField::data_field(q("830"), QLatin1Char(' '), QLatin1Char('0'), {sub('a', q("Seria B"))})});
    const QString box = q("_series_listboxes:830");
    const QString a = q("_series_form_vars:830:a");
    {
        ListsHarness h(record);
        // Before any rebuild the box shows all three loaded 830 fields, including the one with
        // only $x.
        ASSERT_EQ(h.rows(box), (QStringList{q("$x 1234-5678"), q("$a Seria A"), q("$a Seria B")}));
        h.select(box, 2);
        ASSERT_EQ(h.value(a), q("Seria B"));
        // The form is edited but "Aktualizuj" is not pressed yet, so the entry still reads "Seria
        // B" when the rebuild runs.
        h.set(a, q("Seria B x"));
        // The rebuild removes row 0, so "Seria B" moves from place 2 to 1 and stays selected. The
        // form is not reloaded, so it keeps the unsaved "Seria B x".
        h.press(q("_apply_and_refresh"));
        EXPECT_EQ(h.rows(box), (QStringList{q("$a Seria A"), q("$a Seria B")}));
        EXPECT_EQ(h.selected(box), 1);
        EXPECT_EQ(h.value(a), q("Seria B x"));
        // Because the selection followed the entry, the update now changes the "Seria B" entry and
        // not its neighbour.
        h.press(q("_series_update:830"));
        EXPECT_EQ(h.rows(box), (QStringList{q("$a Seria A"), q("$a Seria B x")}));
    }
    {
        ListsHarness h(record);
        // Row 0 is the entry with only $x, which the rebuild is about to remove.
        h.select(box, 0);
        h.press(q("_apply_and_refresh"));
        EXPECT_EQ(h.selected(box), -1) << "the chosen entry was dropped";
        h.set(a, q("Seria C"));
        // With no row selected, the update changes nothing, and the two kept entries stay as they
        // were.
        h.press(q("_series_update:830"));
        EXPECT_EQ(h.rows(box), (QStringList{q("$a Seria A"), q("$a Seria B")}));
    }
}

// "Szablon 800 z 490" empties the 800 form: it stands for no row any more, so typing into it and
// "Aktualizuj" change no entry.
TEST(EditorSeries, TheTemplateLeavesNo800RowChosen) {
    ListsHarness h;
    // Catches the information box the template shows, so the test does not block on it.
    MessageBoxCatcher boxes;
    const QString box = q("_series_listboxes:800");
    h.set(q("_series_form_vars:800:a"), q("Lis, Adam"));
    // No indicator is typed, yet the line shows "1#", which is the form's default first indicator
    // here.
    h.press(q("_series_add:800"));
    // Row 0 is selected before the template, so that the test can show the template clears the
    // selection.
    h.select(box, 0);
    h.set(q("_490_a_var"), q("Seria"));
    h.press(q("_490_to_800_template"));
    ASSERT_EQ(h.rows(box), (QStringList{q("1# $a Lis, Adam"), q("1# $t Seria")}));
    EXPECT_EQ(h.selected(box), -1);
    h.set(q("_series_form_vars:800:a"), q("Kot, Ewa"));
    h.press(q("_series_update:800"));
    EXPECT_EQ(h.rows(box), (QStringList{q("1# $a Lis, Adam"), q("1# $t Seria")}));
}

// A 490 $a and $v typed into the 490 form, and the single 800 line the template should make from
// them.
struct TemplateCase {
    const char* what;
    const char* a;
    const char* v;
    const char* line;
};

// A title before " / " becomes $t, and the name after it is reversed into $a. For example, "Kornel
// Makuszyński ;" becomes "Makuszyński, Kornel", with the trailing ";" or "," removed. With no
// slash only $t is made, and a lone $v makes just "$v 3"-style lines.
TEST(EditorSeries, TemplateMakesAn800LineFromThe490) {
    const std::vector<TemplateCase> cases = {
        {"title, slash, forename and surname", "Przygody Koziołka / Kornel Makuszyński ;", "3",
         "1# $a Makuszyński, Kornel $t Przygody Koziołka $v 3"},
        {"one word after the slash", "Seria / Makuszyński,", "", "1# $a Makuszyński $t Seria"},
        {"no slash: the title alone", "Biblioteka Narodowa ;", "", "1# $t Biblioteka Narodowa"},
        {"a volume alone", "", "12", "1# $v 12"},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListsHarness h;
        MessageBoxCatcher boxes;
        h.set(q("_490_a_var"), q(c.a));
        h.set(q("_490_v_var"), q(c.v));
        // A stale $p value that the template must clear along with the rest of the 800 form.
        h.set(q("_series_form_vars:800:p"), q("stare"));
        h.press(q("_490_to_800_template"));
        EXPECT_EQ(h.rows(q("_series_listboxes:800")), QStringList{q(c.line)});
        EXPECT_EQ(h.value(q("_series_form_vars:800:p")), QString());
        EXPECT_EQ(h.value(q("_490_a_var")), q(c.a));  // the 490 form stays
        // The template always reports what it added in an "800" box, which is checked word for
        // word.
        ASSERT_TRUE(boxes.wait_for(1));
        EXPECT_EQ(boxes.seen()[0].title, q("800"));
        EXPECT_EQ(boxes.seen()[0].text, q("Dodałem wpis 800 ($a + $t + $v). Sprawdź formę wzorcową autora "
                                          "($a) i uzupełnij ewentualnie $1."));
    }
}

// Every line break the boxes know, pasted into the series entries or held by a 490, is one blank in
// the one line the form makes, and that line is one field.
TEST(EditorSeries, LineBreaksInFormValuesMakeOneLine) {
    // Line breaks to test: LF, CR, CR LF, the Unicode line and paragraph separators, and two
    // noncharacters.
    const std::vector<std::pair<const char*, const char*>> breaks = {
        {"LF", "\n"},         {"CR", "\r"},         {"CR LF", "\r\n"},    {"U+2028", "\u2028"},
        {"U+2029", "\u2029"}, {"U+FDD0", "\uFDD0"}, {"U+FDD1", "\uFDD1"},
    };
    for (const auto& [kind, brk] : breaks) {
        SCOPED_TRACE(kind);
        const QString line_break = q(brk);
        ListsHarness h;
        // The window must be shown and exposed before a key click pastes into a line edit.
        h.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
        // Pasted, as a cataloguer brings a title from elsewhere (the entry takes the break as a
        // blank); a paste drops U+FDD0 and U+FDD1 (noncharacters), so those come in as values the
        // code writes into the form, which keep them.
        const bool pasted = !line_break.contains(QChar(0xFDD0)) && !line_break.contains(QChar(0xFDD1));
        // "%1" in each value is replaced by the break under test.
        for (const auto& [var, value] : {std::pair{"_series_form_vars:800:t", "Seria%1starsza"},
                                         std::pair{"_series_form_vars:800:a", "Lis,%1Adam"}}) {
            auto* entry = h.ctx->widgets.get<QLineEdit>(q(var));
            ASSERT_TRUE(entry) << var;
            if (pasted) {
                // The value goes through the clipboard and Ctrl+V into the focused line edit, the
                // way a user pastes.
                QApplication::clipboard()->setText(q(value).arg(line_break));
                entry->setFocus();
                QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
            } else {
                h.set(q(var), q(value).arg(line_break));
            }
            // A pasted break already arrives in the box as a single blank. A value set by code
            // keeps its break until the entry is made from it.
            ASSERT_EQ(entry->text(), q(value).arg(pasted ? q(" ") : line_break));
        }
        h.press(q("_series_add:800"));
        // Either way, the entry shows one blank per break and makes a single row.
        EXPECT_EQ(h.rows(q("_series_listboxes:800")), QStringList{q("1# $a Lis, Adam $t Seria starsza")});

        // A 490 as loaded, its $a holding the break, through "Szablon 800 z 490".
        MessageBoxCatcher boxes;
        // The 490 $a has a break on each side of " / ", so splitting at the slash has to work
        // across the breaks.
        h.ctx->form._490_items = {
            Marc490Item{q("Seria") + line_break + q("Kotów / Adam") + line_break + q("Lis"), q("3"), q("1")}};
        h.ctx->form.notify_list_changed(q("_490_items"));
        // Selecting the 490 row is what the template reads from, as the last test shows.
        h.select(q("_490_list"), 0);
        h.press(q("_490_to_800_template"));
        ASSERT_TRUE(boxes.wait_for(1));
        // The break becomes a blank in "Seria Kotów", and "Adam Lis" is reversed into $a. This
        // gives a second row after the pasted one.
        EXPECT_EQ(
            h.rows(q("_series_listboxes:800")),
            (QStringList{q("1# $a Lis, Adam $t Seria starsza"), q("1# $a Lis, Adam $t Seria Kotów $v 3")}));

        MarcRecord rebuilt;
        _apply_series_entries(rebuilt, h.ctx->form, q("800"));
        // The rebuild gives exactly two fields, so no break split either entry into extra fields
        // or values.
        EXPECT_EQ(
            rebuilt.fields(),
            (QList<MarcField>{
                orb::testing::df("800", {sub('a', q("Lis, Adam")), sub('t', q("Seria starsza"))}, '1'),
                orb::testing::df(
                    "800", {sub('a', q("Lis, Adam")), sub('t', q("Seria Kotów")), sub('v', q("3"))}, '1')}));
    }
}

TEST(EditorSeries, TemplateTakesTheSelected490RowFirstAndRefusesNothing) {
    ListsHarness h;
    MessageBoxCatcher boxes;
    // With no 490 list row and empty 490 form values, the template only shows a message and adds
    // no 800 entry.
    h.press(q("_490_to_800_template"));
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].text, q("Brak danych 490 do przepisania."));
    EXPECT_TRUE(h.rows(q("_series_listboxes:800")).isEmpty());

    h.ctx->form._490_items = {Marc490Item{q("Z listy / Jan Nowak"), q("7"), q("1")}};
    h.ctx->form.notify_list_changed(q("_490_items"));
    // The 490 form gets its own $a both before and after the row is selected. The second set
    // overrides whatever the selection put in the form.
    h.set(q("_490_a_var"), q("Z formularza"));
    h.select(q("_490_list"), 0);
    h.set(q("_490_a_var"), q("Z formularza"));
    h.press(q("_490_to_800_template"));
    // The line comes from the selected list row ("Z listy", "Nowak, Jan", "7") and not from the
    // form's "Z formularza".
    EXPECT_EQ(h.rows(q("_series_listboxes:800")), QStringList{q("1# $a Nowak, Jan $t Z listy $v 7")});
}

}  // namespace
}  // namespace orb::editor::lists_test
