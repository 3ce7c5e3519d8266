// The entry list editors (246, 380, 490, 910, 336, 045, 700, 080, 710, 711, 730) and the rules of
// the one engine that runs them, headings and series included.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include "editor_lists_test_support.h"
#include "ui/editor/editor_list_builders.h"

namespace orb::editor::lists_test {
namespace {

using Values = std::vector<std::pair<const char*, const char*>>;

// Sets each named form value in list order through EditorForm::set. Names not in the list keep
// whatever the form already holds, so a later call that names only an indicator, as in
// FormsMakeTheirEntries, leaves the earlier values in place.
void fill(EditorForm& form, const Values& values) {
    for (const auto& [name, value] : values) form.set(q(name), q(value));
}

// ---------------------------------------------------------------------------------------------
// 246 builder
// ---------------------------------------------------------------------------------------------

struct Field246Case {
    // Label handed to SCOPED_TRACE, so a failure names the row that broke.
    const char* what;
    // Values set into a fresh form before building; any name not listed keeps the form's default.
    Values form;
    // std::nullopt when the form must build no field; otherwise the built field is compared by
    // same_content.
    std::optional<MarcField> expected;
};

// Builds an expected 246 data field from two indicator characters and the subfield pairs, which
// are moved into the field.
MarcField f246(char ind1, char ind2, QList<SubfieldPair> pairs) {
    return MarcField::data_field(QStringLiteral("246"), QLatin1Char(ind1), QLatin1Char(ind2),
                                 std::move(pairs));
}

// Each row pairs form values with the exact 246 the builder must make. For example, "Tytuł" with
// the remainder "podtytuł" gives "$a Tytuł :" and "$b podtytuł.", and "Hura!" keeps its "!" and
// gets no period. In these rows the first indicator is 3 when given as 3 and 1 otherwise, and "@"
// or an empty second indicator becomes a blank.
TEST(EditorLists246, BuildsTheFieldWithItsPunctuation) {
    const std::vector<Field246Case> cases = {
        {"title and remainder",
         {{"_246_a_var", "Tytuł"}, {"_246_b_var", "podtytuł"}},
         f246('1', '0', {sub('a', q("Tytuł :")), sub('b', q("podtytuł."))})},
        {"note and title",
         {{"_246_i_var", "Tytuł okładkowy :"}, {"_246_a_var", "Koty"}},
         f246('1', '0', {sub('i', q("Tytuł okładkowy:")), sub('a', q("Koty."))})},
        {"a terminal title gets no period",
         {{"_246_a_var", "Hura!"}},
         f246('1', '0', {sub('a', q("Hura!"))})},
        {"part number and name",
         {{"_246_a_var", "Dzieła"}, {"_246_n_var", "T. 2."}, {"_246_p_var", "Poezje"}},
         f246('1', '0', {sub('a', q("Dzieła.")), sub('n', q("T. 2,")), sub('p', q("Poezje."))})},
        {"remainder before a number, loaded punctuation stripped",
         {{"_246_a_var", "Dzieła / "}, {"_246_b_var", "wybór ;"}, {"_246_n_var", "1"}},
         f246('1', '0', {sub('a', q("Dzieła :")), sub('b', q("wybór.")), sub('n', q("1."))})},
        {"title before a number",
         {{"_246_a_var", "Dzieła"}, {"_246_n_var", "Cz. 1"}},
         f246('1', '0', {sub('a', q("Dzieła.")), sub('n', q("Cz. 1."))})},
        {"indicators: 3 kept, @ a blank",
         {{"_246_ind1_var", "3"}, {"_246_ind2_var", "@"}, {"_246_a_var", "Koty"}},
         f246('3', ' ', {sub('a', q("Koty."))})},
        {"indicators: anything else is 1, an empty second a blank",
         {{"_246_ind1_var", "2"}, {"_246_ind2_var", ""}, {"_246_a_var", "Koty"}},
         f246('1', ' ', {sub('a', q("Koty."))})},
        {"nothing but punctuation makes no field",
         {{"_246_a_var", " / "}, {"_246_i_var", ":"}},
         std::nullopt},
    };
    // A fresh EditorForm for each row keeps one row's values out of the next.
    for (const Field246Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm form;
        fill(form, c.form);
        const std::optional<MarcField> made = _246_make_field_from_ui(form);
        // Presence is checked first, so the dereference of expected below only happens when both
        // sides hold a field; ASSERT ends the test at the first mismatch.
        ASSERT_EQ(made.has_value(), c.expected.has_value());
        if (made) {
            // On failure the built subfields are streamed as one line, so the message shows what
            // was actually made.
            EXPECT_TRUE(made->same_content(*c.expected))
                << _format_subfield_line(made->subfields()).toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Entries made by the forms
// ---------------------------------------------------------------------------------------------

TEST(EditorListsEntries, FormsMakeTheirEntries) {
    // One form is reused for all tags; each fill sets only names of its own tag. Values come back
    // trimmed (" Seria " becomes "Seria"), and the 490 first indicator given as "#" comes back as
    // "1".
    EditorForm form;
    fill(form, {{"_490_a_var", " Seria "}, {"_490_v_var", " 3 "}, {"_490_ind1_var", "#"}});
    EXPECT_EQ(_current_490_item(form), (Marc490Item{q("Seria"), q("3"), q("1")}));
    // Refilling only the indicator shows that a "0" is kept as given, while the other 490 values
    // stay from the fill above.
    fill(form, {{"_490_ind1_var", "0"}});
    EXPECT_EQ(_current_490_item(form).ind1, q("0"));

    // For 080, "#" becomes "0"; the item holds ind1, $a, $x and $2, and the last two stay empty
    // here.
    fill(form, {{"_080_ind1_var", "#"}, {"_080_a_var", " 821 "}});
    EXPECT_EQ(_080_current_item(form), (Marc080Item{q("0"), q("821"), {}, {}}));
    fill(form, {{"_080_ind1_var", "1"}});
    EXPECT_EQ(_080_current_item(form).ind1, q("1"));

    // 710, 711 and 730 hold a blank as a blank.
    fill(form, {{"_710_ind1_var", "#"}, {"_710_ind2_var", ""}, {"_710_a_var", " Znak "}});
    // "#" and an empty second indicator both come back as a single blank, and the $4 slot holds
    // "pbl" although no relator was filled in.
    EXPECT_EQ(_current_710_item(form), (Marc710Item{q(" "), q(" "), q("Znak"), {}, {}, q("pbl"), {}, {}}));
    fill(form,
         {{"_711_ind1_var", "#"}, {"_711_ind2_var", "1"}, {"_711_a_var", " Zjazd "}, {"_711_1_var", " 7 "}});
    // The 711 second indicator "1" is kept, and " 7 " in $1 is trimmed to "7".
    EXPECT_EQ(_current_711_item(form), (Marc711Item{q(" "), q("1"), q("Zjazd"), {}, {}, {}, {}, q("7")}));
    fill(form,
         {{"_730_ind1_var", "0"}, {"_730_ind2_var", " "}, {"_730_a_var", "Biblia"}, {"_730_l_var", " pol "}});
    // A second indicator typed as " " stays a blank, and " pol " in $l is trimmed.
    EXPECT_EQ(_current_730_item(form),
              (Marc730Item{q("0"), q(" "), q("Biblia"), {}, {}, q("pol"), {}, {}, {}}));

    // The era choice carries a label after its code; _045_get_sf returns only the leading code
    // letter, so "c  (przed naszą erą, p.n.e.)" gives "c".
    fill(form, {{"_045_sf_var", "c  (przed naszą erą, p.n.e.)"}});
    EXPECT_EQ(_045_get_sf(form), q("c"));
    fill(form, {{"_045_sf_var", "b  (nasza era, n.e.)"}});
    EXPECT_EQ(_045_get_sf(form), q("b"));
}

// Accepted years are trimmed and keep leading zeros ("0050" stays "0050"). The rejected inputs are
// empty, a letter inside, five digits, a sign and non-ASCII digits; each must throw InputError
// with the same message.
TEST(EditorListsEntries, YearCheckTakesOneToFourDigits) {
    const std::vector<std::pair<const char*, const char*>> good = {
        {"0", "0"}, {" 1914 ", "1914"}, {"0050", "0050"}};
    for (const auto& [typed, kept] : good) EXPECT_EQ(_045_validate_year(q(typed)), q(kept)) << typed;
    for (const char* bad : {"", "19a4", "12345", "-12", "１９"}) {
        // Reaching ADD_FAILURE means the call returned instead of throwing; an exception of
        // another type is not caught here and fails the test.
        try {
            _045_validate_year(q(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const InputError& e) {
            EXPECT_EQ(e.message(), q("Rok musi składać się z 1 do 4 cyfr (np. 1900)."));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// List lines
// ---------------------------------------------------------------------------------------------

TEST(EditorListsLines, EveryMemberListsItsEntries) {
    // Each row pairs a formatter's output with the exact list line. A missing name or title gives
    // a parenthesised placeholder, indicators are appended in brackets, and 045 writes "$b d1914
    // (n.e.)" for the common era and "$c b50  (p.n.e.)" before it.
    const std::vector<std::pair<QString, const char*>> cases = {
        {_246_format_item(f246('1', ' ', {sub('a', q(" Koty. "))})), "Koty. [ind1=1 ind2= ]"},
        {_246_format_item(f246('3', '0', {sub('b', q("x"))})), "(bez tytułu) [ind1=3 ind2=0]"},
        {_380_format_item(MarcField::data_field(q("380"), ' ', ' ', {sub('a', q(" Mapa "))})), "Mapa"},
        {_380_format_item(MarcField::data_field(q("380"), ' ', ' ', {})), "(puste 380)"},
        {_490_format_item({q("Seria"), q("3"), q("0")}), "Seria - v:3 [ind1=0]"},
        {_490_format_item({{}, {}, q("1")}), "(bez nazwy) [ind1=1]"},
        {_910_format_item({q("Wojna")}), "Wojna"},
        {_910_format_item({}), "(bez deskryptora)"},
        {_045_format_item({q("b"), q("1914")}), "$b d1914  (n.e.)"},
        {_045_format_item({q("c"), q("50")}), "$c b50  (p.n.e.)"},
        {_700_format_item(
             {q("Lis, Adam"), {}, {}, q("1900-1980"), q("tłumacz"), q("Dzieła"), q("2"), {}, {}}),
         "Lis, Adam [1900-1980] - tłumacz | $t=Dzieła; $n=2"},
        {_700_format_item({}), "(bez nazwy)"},
        {_080_format_item({{}, q("821"), q("(075)"), q("2011")}), "821 | $x (075) | $2 2011 [ind1=0]"},
        {_080_format_item({q("1"), {}, {}, {}}), "(bez 080$a) [ind1=1]"},
        {_710_format_item({q("2"), q(" "), {}, {}, {}, q("pbl"), {}, {}}),
         "(bez instytucji) | $4 pbl [ind1=2 ind2= ]"},
        {_710_format_item({q("2"), q("1"), q("Znak"), q("Dział"), q("Rocznik"), {}, q("wydawca"), q("k1")}),
         "Znak | Dział | Rocznik | $e wydawca, $1 k1 [ind1=2 ind2=1]"},
        {_711_format_item({q("2"), {}, q("Zjazd"), q("3"), q("2001"), q("Kraków"), q("Sekcja"), q("k1")}),
         "Zjazd | $n 3 | $d 2001 | $c Kraków | $e Sekcja | $1 k1 [ind1=2 ind2= ]"},
        {_711_format_item({}), "(bez nazwy) [ind1=  ind2= ]"},
        {_730_format_item({q("0"), {}, q("Biblia"), {}, q("Psalmy"), q("pol"), q("1990"), q("Wybór"), {}}),
         "Biblia | $p Psalmy | $l pol | $f 1990 | $k Wybór [ind1=0 ind2= ]"},
        {_730_format_item({q("0"), {}, {}, {}, {}, {}, {}, {}, {}}), "(bez tytułu) [ind1=0 ind2= ]"},
    };
    // EXPECT_EQ rather than ASSERT, so every mismatching row is reported in one run.
    for (const auto& [line, expected] : cases) EXPECT_EQ(line, q(expected));
}

// ---------------------------------------------------------------------------------------------
// The engine's rules, one row a member, through the buttons
// ---------------------------------------------------------------------------------------------

enum class EmptyUpdate { Nothing, Replaces, Message };

// One row per list member, driving the same button sequence; the fields record where the members
// differ.
struct RuleCase {
    // Tag passed to find_list_member and to SCOPED_TRACE.
    const char* tag;
    Values entry;            // a form that makes an entry; its first value is the probe
    const char* other;       // another value of the probe that makes an entry
    Values empty;            // the form emptied (what the emptiness test sees)
    // Whether the probe entry reads empty after "Dodaj"; with false it must still hold
    // probe_value.
    bool cleared_after_add;  // else the form is kept
    // What "Aktualizuj" does with a selected row when the form is emptied: keep the row silently,
    // replace its line, or keep it and show an error box.
    EmptyUpdate empty_update;
    // Read only for EmptyUpdate::Replaces; placeholder lines follow the formatters, e.g. "(bez
    // nazwy)" for 700.
    const char* empty_line;  // the row after an empty update that replaces
    // Whether the probe entry reads empty after "Usuń"; the probe is set back to probe_value just
    // before, so the flag tells clearing from keeping.
    bool cleared_after_remove;
};

// The steps run in a fixed order on one harness per member: the entry add must leave exactly one
// row, and every later step selects row 0 again, so the outcome of each step does not hinge on the
// selection the previous one left.
TEST(EditorListsEngine, RulesOfEveryMember) {
    const std::vector<RuleCase> cases = {
        {"246",
         {{"_246_a_var", "Hura!"}},
         "Psy!",
         {{"_246_a_var", ""}},
         false,
         EmptyUpdate::Nothing,
         "",
         false},
        {"380",
         {{"_380_a_var", "Mapa"}},
         "Nuty",
         {{"_380_a_var", ""}},
         false,
         EmptyUpdate::Nothing,
         "",
         true},
        {"490",
         {{"_490_a_var", "Seria"}},
         "Inna seria",
         {{"_490_a_var", ""}},
         true,
         EmptyUpdate::Replaces,
         "(bez nazwy) [ind1=1]",
         true},
        {"910",
         {{"_910_a_var", "Wojna"}},
         "Miłość",
         {{"_910_a_var", ""}, {"_910_a_pick_var", ""}},
         true,
         EmptyUpdate::Replaces,
         "(bez deskryptora)",
         true},
        {"045", {{"_045_b_var", "1914"}}, "1915", {{"_045_b_var", ""}}, true, EmptyUpdate::Message, "", true},
        {"700",
         {{"_700_a_var", "Lis, Adam"}},
         "Kot, Ewa",
         {{"_700_a_var", ""}},
         true,
         EmptyUpdate::Replaces,
         "(bez nazwy)",
         true},
        {"080", {{"_080_a_var", "821"}}, "82-3", {{"_080_a_var", ""}}, true, EmptyUpdate::Nothing, "", true},
        {"710",
         {{"_710_a_var", "Znak"}},
         "Iskry",
         {{"_710_a_var", ""}, {"_710_4_var", ""}},
         true,
         EmptyUpdate::Replaces,
         "(bez instytucji) [ind1=2 ind2= ]",
         true},
        {"711",
         {{"_711_a_var", "Zjazd"}},
         "Sejm",
         {{"_711_a_var", ""}},
         true,
         EmptyUpdate::Replaces,
         "(bez nazwy) [ind1=2 ind2= ]",
         true},
        {"730",
         {{"_730_a_var", "Biblia"}},
         "Koran",
         {{"_730_a_var", ""}},
         true,
         EmptyUpdate::Replaces,
         "(bez tytułu) [ind1=0 ind2= ]",
         true},
        {"600",
         {{"_600_a_var", "Lis, Adam"}},
         "Kot, Ewa",
         {{"_600_a_var", ""}},
         true,
         EmptyUpdate::Nothing,
         "",
         true},
        {"648",
         {{"_648_a_var", "1939-1945"}},
         "1945-1989",
         {{"_648_a_var", ""}},
         true,
         EmptyUpdate::Nothing,
         "",
         true},
        {"650", {{"_650_a_var", "Koty"}}, "Psy", {{"_650_a_var", ""}}, true, EmptyUpdate::Nothing, "", true},
        {"651",
         {{"_651_a_var", "Polska"}},
         "Kraków",
         {{"_651_a_var", ""}},
         true,
         EmptyUpdate::Nothing,
         "",
         true},
        {"655",
         {{"_655_a_var", "Powieść"}},
         "Poezja",
         {{"_655_a_var", ""}},
         true,
         EmptyUpdate::Nothing,
         "",
         true},
        {"800",
         {{"_series_form_vars:800:a", "Lis, Adam"}},
         "Kot, Ewa",
         {{"_series_form_vars:800:a", ""}},
         true,
         EmptyUpdate::Nothing,
         "",
         true},
        {"830",
         {{"_series_form_vars:830:a", "Seria"}},
         "Inna",
         {{"_series_form_vars:830:a", ""}},
         true,
         EmptyUpdate::Nothing,
         "",
         true},
    };
    // A fresh harness and box catcher for each member, so rows and caught boxes of one member
    // never count for the next.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.tag);
        ListsHarness h;
        MessageBoxCatcher boxes;
        const ListMember& m = *find_list_member(q(c.tag));
        // The probe is the name of the entry's first form value, and probe_value is what that row
        // sets it to.
        const QString probe = q(c.entry.front().first);
        const QString probe_value = q(c.entry.front().second);

        // An empty form adds nothing.
        fill(h.form(), c.empty);
        // The emptied form is pressed first, so the real add below must produce the first and only
        // row.
        h.press(m.names.add);
        EXPECT_TRUE(h.rows(m.list_box).isEmpty());

        fill(h.form(), c.entry);
        h.press(m.names.add);
        ASSERT_EQ(h.rows(m.list_box).size(), 1);
        const QString line = h.rows(m.list_box).front();
        // The row's line is kept to check later that "Aktualizuj" without a selection left it
        // unchanged.
        EXPECT_EQ(h.value(probe), c.cleared_after_add ? QString() : probe_value);

        // Without a selected row "Aktualizuj" and "Usuń" change nothing.
        h.choose_no_row(m.list_box);
        // The form is refilled and the probe changed, so an update acting on no row would have
        // something different to write.
        fill(h.form(), c.entry);
        h.form().set(probe, q(c.other));
        h.press(m.names.update);
        h.press(m.names.remove);
        EXPECT_EQ(h.rows(m.list_box), QStringList{line});

        // Selecting shows the entry; an update with the changed form keeps its row chosen.
        h.select(m.list_box, 0);
        EXPECT_EQ(h.value(probe), probe_value);
        h.form().set(probe, q(c.other));
        h.press(m.names.update);
        // The row's line changes while row 0 stays selected, so the update wrote into that row
        // rather than appending one.
        EXPECT_NE(h.rows(m.list_box).front(), line);
        EXPECT_EQ(h.selected(m.list_box), 0);

        // An emptied form on "Aktualizuj".
        h.select(m.list_box, 0);
        // `before` is the line after the update above, so the Nothing and Message cases compare
        // against the updated entry, not the first one.
        const QString before = h.rows(m.list_box).front();
        fill(h.form(), c.empty);
        h.press(m.names.update);
        switch (c.empty_update) {
            case EmptyUpdate::Nothing:
                EXPECT_EQ(h.rows(m.list_box).front(), before);
                EXPECT_TRUE(boxes.seen().empty());
                break;
            case EmptyUpdate::Replaces:
                EXPECT_EQ(h.rows(m.list_box).front(), q(c.empty_line));
                break;
            case EmptyUpdate::Message:
                EXPECT_EQ(h.rows(m.list_box).front(), before);
                // wait_for(1) waits for the error box; its title must be "Błąd", and the row stays
                // as it was.
                ASSERT_TRUE(boxes.wait_for(1));
                EXPECT_EQ(boxes.seen().front().title, q("Błąd"));
                break;
        }

        // "Usuń" of the selected row, and what it leaves in the form.
        h.select(m.list_box, 0);
        h.form().set(probe, probe_value);
        h.press(m.names.remove);
        EXPECT_TRUE(h.rows(m.list_box).isEmpty());
        EXPECT_EQ(h.value(probe), c.cleared_after_remove ? QString() : probe_value);
    }
}

// ---------------------------------------------------------------------------------------------
// Members' own rules
// ---------------------------------------------------------------------------------------------

TEST(EditorLists380, DuplicatesIgnoreCaseOnAddOnlyAndQuickChoiceAddsThroughTheForm) {
    // 380 refuses on "Dodaj" a value already listed in any letter case, while "Aktualizuj" accepts
    // one.
    ListsHarness h;
    h.set(q("_380_a_var"), q("Książka"));
    h.press(q("_380_add"));
    EXPECT_EQ(h.selected(q("_380_list")), 0);  // the new row is selected
    h.set(q("_380_kind_var"), q(" Mapa "));
    // The quick choice " Mapa " arrives trimmed as row "Mapa", the $a entry is emptied and the new
    // row 1 becomes selected.
    h.press(q("_380_add_from_kind"));
    EXPECT_EQ(h.rows(q("_380_list")), (QStringList{q("Książka"), q("Mapa")}));
    EXPECT_EQ(h.value(q("_380_a_var")), QString());
    EXPECT_EQ(h.selected(q("_380_list")), 1);

    // A listed value in other letter case is refused by "Dodaj" (and by the quick choice)...
    h.set(q("_380_a_var"), q("MAPA"));
    h.press(q("_380_add"));
    h.set(q("_380_kind_var"), q("książka"));
    h.press(q("_380_add_from_kind"));
    // Both attempts match listed rows ignoring case, so the stored items still number two, and the
    // $a entry reads empty afterwards.
    EXPECT_EQ(h.ctx->form._380_items.size(), 2);
    EXPECT_EQ(h.value(q("_380_a_var")), QString());
    // ...but "Aktualizuj" puts it on another row.
    h.select(q("_380_list"), 0);
    h.set(q("_380_a_var"), q("MAPA"));
    // Updating row 0 to "MAPA" is allowed although row 1 holds "Mapa", and the stored field gets
    // exactly "MAPA" in $a.
    h.press(q("_380_update"));
    EXPECT_EQ(h.rows(q("_380_list")), (QStringList{q("MAPA"), q("Mapa")}));
    EXPECT_TRUE(h.ctx->form._380_items[0].same_content(
        MarcField::data_field(q("380"), ' ', ' ', {sub('a', q("MAPA"))})));

    // "Wyczyść" empties $a and the selection; the quick choice stays.
    h.press(q("_380_clear_form"));
    EXPECT_EQ(h.value(q("_380_a_var")), QString());
    // -1 means no row is selected.
    EXPECT_EQ(h.selected(q("_380_list")), -1);
    EXPECT_EQ(h.value(q("_380_kind_var")), q("książka"));
}

TEST(EditorLists045, BadYearsShowTheMessageAndYearZeroIsListed) {
    ListsHarness h;
    MessageBoxCatcher boxes;
    for (const char* bad : {"19a4", "12345"}) {
        h.set(q("_045_b_var"), q(bad));
        h.press(q("_045_add"));
    }
    // Two boxes are expected, one per bad year, each titled "Błąd" with the validation message,
    // and no item is stored.
    ASSERT_TRUE(boxes.wait_for(2));
    for (const auto& box : boxes.seen()) {
        EXPECT_EQ(box.title, q("Błąd"));
        EXPECT_EQ(box.text, q("Rok musi składać się z 1 do 4 cyfr (np. 1900)."));
    }
    EXPECT_TRUE(h.ctx->form._045_items.isEmpty());

    // "0" is a valid year; after that add the era entry is back at the common era, so the second
    // year needs "c" set explicitly.
    h.set(q("_045_b_var"), q("0"));
    h.press(q("_045_add"));
    h.set(q("_045_sf_var"), q("c  (przed naszą erą, p.n.e.)"));
    h.set(q("_045_b_var"), q("300"));
    h.press(q("_045_add"));
    // The lines show the era prefix in the year: "d0" for n.e., "b300" for p.n.e.
    EXPECT_EQ(h.rows(q("_045_list")), (QStringList{q("$b d0  (n.e.)"), q("$c b300  (p.n.e.)")}));
    // Clearing gave back the common era; selecting shows the entry's.
    EXPECT_EQ(h.value(q("_045_sf_var")), q("b  (nasza era, n.e.)"));
    // Selecting row 1 puts back both its era and its year.
    h.select(q("_045_list"), 1);
    EXPECT_EQ(h.value(q("_045_sf_var")), q("c  (przed naszą erą, p.n.e.)"));
    EXPECT_EQ(h.value(q("_045_b_var")), q("300"));
}

TEST(EditorLists710, DefaultRelatorCodeCountsAsDataAndClearingRestoresIt) {
    ListsHarness h;
    // An add with nothing typed still makes a row, because the default $4 "pbl" counts as data;
    // the line shows ind1 2.
    h.press(q("_710_add"));
    EXPECT_EQ(h.rows(q("_710_list")), QStringList{q("(bez instytucji) | $4 pbl [ind1=2 ind2= ]")});
    // "dst" replaces the default for this entry; the add then restores "pbl" and empties $a.
    h.set(q("_710_4_var"), q("dst"));
    h.set(q("_710_a_var"), q("Znak"));
    h.press(q("_710_add"));
    EXPECT_EQ(h.value(q("_710_4_var")), q("pbl"));
    EXPECT_EQ(h.value(q("_710_a_var")), QString());
    // Selecting sets the hidden second indicator from the entry.
    h.ctx->form._710_items[1].ind2 = q("1");
    h.select(q("_710_list"), 1);
    EXPECT_EQ(h.value(q("_710_ind2_var")), q("1"));
    EXPECT_EQ(h.value(q("_710_4_var")), q("dst"));
}

TEST(EditorLists080, HiddenSubfieldsTravelThroughUpdateAndAddAfterASelection) {
    ListsHarness h;
    // Items are seeded directly; notify_list_changed is what makes the list box redraw, as
    // ListBoxesFollowTheirListsAndRedrawAll shows.
    h.ctx->form._080_items = {Marc080Item{{}, q("821"), q("(075)"), q("2011")}};
    h.ctx->form.notify_list_changed(q("_080_items"));
    EXPECT_EQ(h.rows(q("_080_list")), QStringList{q("821 | $x (075) | $2 2011 [ind1=0]")});
    h.select(q("_080_list"), 0);
    EXPECT_EQ(h.value(q("_080_ind1_var")), QString());  // a loaded blank shows as empty
    h.set(q("_080_a_var"), q("82-3"));
    // The update takes $a from the form and "0" for the empty indicator, while $x and $2, which
    // the form does not show, carry over from the selected item.
    h.press(q("_080_update"));
    EXPECT_EQ(h.ctx->form._080_items[0], (Marc080Item{q("0"), q("82-3"), q("(075)"), q("2011")}));
    h.select(q("_080_list"), 0);
    // "Dodaj" after a selection copies the whole entry, hidden subfields included, into a new row
    // 1.
    h.press(q("_080_add"));
    EXPECT_EQ(h.ctx->form._080_items[1], h.ctx->form._080_items[0]);
    // "Dodaj" cleared the hidden values too: an entry of $a alone, selected and emptied, stays.
    EXPECT_EQ(h.value(q("_080_x_var")), QString());
    h.set(q("_080_a_var"), q("94"));
    h.press(q("_080_add"));
    h.select(q("_080_list"), 2);
    h.set(q("_080_a_var"), QString());
    // Row 2 holds only $a, so emptying $a and updating is an empty update, and for 080 that leaves
    // the item as it was.
    h.press(q("_080_update"));
    EXPECT_EQ(h.ctx->form._080_items[2], (Marc080Item{q("0"), q("94"), {}, {}}));
}

TEST(EditorLists336, LabelsListTwiceAndTheTrackedLabelIsTheFirst) {
    ListsHarness h;
    // 336 allows the same label twice; the tracked label follows the first row and is emptied when
    // no rows remain.
    h.set(q("_rda336_sel_var"), q("Tekst"));
    h.press(q("_rda336_add"));
    EXPECT_EQ(h.value(q("_rda336_sel_var")), QString());
    h.set(q("_rda336_sel_var"), q("Tekst"));
    h.press(q("_rda336_add"));
    h.press(q("_rda336_add"));  // no label chosen: nothing
    EXPECT_EQ(h.rows(q("_rda336_list")), (QStringList{q("Tekst"), q("Tekst")}));
    EXPECT_EQ(h.value(q("_rda336_label")), q("Tekst"));
    // Row 1 goes first, so the tracked label still names the first row until row 0 is removed too.
    h.select(q("_rda336_list"), 1);
    h.press(q("_rda336_remove"));
    h.select(q("_rda336_list"), 0);
    h.press(q("_rda336_remove"));
    EXPECT_TRUE(h.rows(q("_rda336_list")).isEmpty());
    EXPECT_EQ(h.value(q("_rda336_label")), QString());
}

TEST(EditorLists910, PickerFillsTheDescriptorAndSelectingFillsBoth) {
    ListsHarness h;
    // Setting the picker fills the descriptor entry trimmed, with no button press; "Dodaj" then
    // empties both.
    h.set(q("_910_a_pick_var"), q("  Fantasy "));
    EXPECT_EQ(h.value(q("_910_a_var")), q("Fantasy"));
    h.press(q("_910_add"));
    EXPECT_EQ(h.value(q("_910_a_var")), QString());
    EXPECT_EQ(h.value(q("_910_a_pick_var")), QString());
    h.select(q("_910_list"), 0);
    EXPECT_EQ(h.value(q("_910_a_var")), q("Fantasy"));
    EXPECT_EQ(h.value(q("_910_a_pick_var")), q("Fantasy"));
}

TEST(EditorLists246, SelectingShowsTheFieldInTheForm) {
    ListsHarness h;
    // A loaded field with ind1 2, a blank ind2, two $n and punctuated $i, $a and $b is seeded
    // directly.
    h.ctx->form._246_items = {f246('2', ' ',
                                   {sub('i', q("Tyt. okł. : ")), sub('a', q("Koty :")), sub('b', q("i psy.")),
                                    sub('n', q("1")), sub('n', q("2")), sub('p', q("Wiersze"))})};
    h.ctx->form.notify_list_changed(q("_246_items"));
    h.select(q("_246_list"), 0);
    // Selecting shows ind1 2 as "1" and the blank ind2 as "@", keeps $a and $b with their
    // punctuation, joins the two $n with " ; " and strips the trailing " : " from $i.
    EXPECT_EQ(h.value(q("_246_ind1_var")), q("1"));
    EXPECT_EQ(h.value(q("_246_ind2_var")), q("@"));
    EXPECT_EQ(h.value(q("_246_a_var")), q("Koty :"));
    EXPECT_EQ(h.value(q("_246_b_var")), q("i psy."));
    EXPECT_EQ(h.value(q("_246_n_var")), q("1 ; 2"));
    EXPECT_EQ(h.value(q("_246_i_var")), q("Tyt. okł."));
}

TEST(EditorListsEngine, ListBoxesFollowTheirListsAndRedrawAll) {
    ListsHarness h;
    h.ctx->form._700_items = {Marc700Item{q("Lis, Adam")}, Marc700Item{q("Kot, Ewa")}};
    h.ctx->form._490_items = {Marc490Item{q("Seria"), {}, q("1")}};
    // Changing the items directly does not redraw the box; redraw_all_lists redraws every list,
    // and notify_list_changed redraws only the named one.
    EXPECT_TRUE(h.rows(q("_700_list")).isEmpty());  // nobody said so yet
    redraw_all_lists(*h.ctx);
    EXPECT_EQ(h.rows(q("_700_list")), (QStringList{q("Lis, Adam"), q("Kot, Ewa")}));
    // A 490 entry with an empty $v omits the " - v:" part.
    EXPECT_EQ(h.rows(q("_490_list")), QStringList{q("Seria [ind1=1]")});
    h.ctx->form._700_items.removeFirst();
    h.ctx->form.notify_list_changed(q("_700_items"));
    EXPECT_EQ(h.rows(q("_700_list")), QStringList{q("Kot, Ewa")});
}

}  // namespace
}  // namespace orb::editor::lists_test

namespace orb::editor::lists_test {
namespace {

// The window's list buttons all reach a handler, and every member's buttons and list box are in
// the window under the names the engine registers.
TEST(EditorListsWindow, EveryListControlOfTheWindowIsWired) {
    ListsHarness h;
    // Only buttons whose names carry these prefixes count: a three-digit tag, the series, 336 and
    // open prefixes, and a few named actions.
    static const QRegularExpression ours(
        QStringLiteral("^_(\\d{3}_|rda336_|series_|open_|sanitize_series|490_to_800|clear_\\d{3}_)"));
    int buttons = 0;
    for (const QString& name : h.ctx->widgets.names()) {
        auto* button = h.ctx->widgets.get<QPushButton>(name);
        // Names that are not push buttons or do not match are skipped, so only this window's list
        // buttons are checked for being enabled.
        if (!button || !ours.match(name).hasMatch()) continue;
        ++buttons;
        EXPECT_TRUE(button->isEnabled()) << name.toStdString();
    }
    // Guards against a filter that matches nothing, which would let the loop above pass with
    // nothing checked.
    EXPECT_GT(buttons, 0);
    for (const auto* members : {&entry_list_members(), &heading_list_members(), &series_list_members()}) {
        for (const ListMember& m : *members) {
            SCOPED_TRACE(m.tag.toStdString());
            // ASSERT, because the property check below dereferences the box.
            ASSERT_TRUE(h.box(m.list_box));
            for (const QString& handler : {m.names.add, m.names.remove}) {
                EXPECT_TRUE(h.ctx->widgets.get<QPushButton>(handler)) << handler.toStdString();
            }
            // A member may have no update or select handler; an empty name skips its check.
            if (!m.names.update.isEmpty()) {
                EXPECT_TRUE(h.ctx->widgets.get<QPushButton>(m.names.update));
            }
            if (!m.names.select.isEmpty()) {
                // The list box names its select handler in the dynamic property
                // "orb_select_handler", which must equal the registered name.
                EXPECT_EQ(h.box(m.list_box)->property("orb_select_handler"), m.names.select);
            }
        }
    }
}

}  // namespace
}  // namespace orb::editor::lists_test

namespace orb::editor::lists_test {
namespace {

// The first $a of every field with this tag, one value per field, in record order.
QStringList first_a_of(const MarcRecord& record, const char* tag) {
    QStringList out;
    for (const MarcField& f : record.fields()) {
        if (f.tag() == q(tag)) out.append(f.first_value(QLatin1Char('a')));
    }
    return out;
}

TEST(EditorListsWindow, TheRebuildWritesTheListsInListOrder) {
    ListsHarness h;
    // Psy, Koty and Ryby are added; removing row 0 leaves Koty and Ryby, and updating row 1 turns
    // Ryby into Ptaki.
    for (const char* a : {"Psy", "Koty", "Ryby"}) {
        h.set(q("_650_a_var"), q(a));
        h.press(q("_650_add"));
    }
    h.select(q("_650_list"), 0);
    h.press(q("_650_remove"));
    h.select(q("_650_list"), 1);
    h.set(q("_650_a_var"), q("Ptaki"));
    h.press(q("_650_update"));
    for (const char* a : {"Lis, Adam", "Kot, Ewa"}) {
        h.set(q("_700_a_var"), q(a));
        h.press(q("_700_add"));
    }
    for (const char* a : {"Nowak, Jan", "Lis, Adam"}) {
        h.set(q("_series_form_vars:800:a"), q(a));
        h.set(q("_series_form_vars:800:t"), q("Seria"));
        h.press(q("_series_add:800"));
    }
    // The rebuild writes the lists into h.ctx->rec: 650 and 700 get a closing period, the 800
    // names stay as typed, and the repeated "Lis, Adam" in 700 and 800 does not merge entries.
    h.press(q("_apply_and_refresh"));
    EXPECT_EQ(first_a_of(h.ctx->rec, "650"), (QStringList{q("Koty."), q("Ptaki.")}));
    EXPECT_EQ(first_a_of(h.ctx->rec, "700"), (QStringList{q("Lis, Adam."), q("Kot, Ewa.")}));
    EXPECT_EQ(first_a_of(h.ctx->rec, "800"), (QStringList{q("Nowak, Jan"), q("Lis, Adam")}));
}

}  // namespace
}  // namespace orb::editor::lists_test

namespace orb::editor::lists_test {
namespace {

// The list member of `tag`, with its tab (`tab`) brought to the front so that its rows can be clicked.
const ListMember* member_on_its_tab(ListsHarness& h, const char* tag, const char* tab) {
    // Without a notebook this returns nullptr, which the callers' ASSERT_TRUE turns into a
    // failure.
    auto* notebook = h.ctx->widgets.get<QTabWidget>(q("notebook"));
    if (!notebook) return nullptr;
    for (int i = 0; i < notebook->count(); ++i) {
        // Every tab is checked; if two tabs shared a text, the last one would be current.
        if (notebook->tabText(i) == q(tab)) notebook->setCurrentIndex(i);
    }
    // The member is found by tag whether or not the tab was found.
    return find_list_member(q(tag));
}

// A click on the row already chosen changes nothing in its form: what was typed into an entry
// stays, and so does the entry's undo history; in every list with a select handler.
TEST(EditorListsWindow, AClickOnTheChosenRowKeepsWhatWasTypedAndItsUndo) {
    struct Case {
        const char* tag;
        const char* tab;
        const char* var;    // an entry of the form the entry fills
        const char* value;  // what the entry is made from
    };
    const Case cases[] = {
        {"246", "Opis", "_246_a_var", "Lalka"},
        {"710", "Opis", "_710_a_var", "PWN"},
        {"700", "Autorzy", "_700_a_var", "Lis, Adam"},
        {"711", "Autorzy", "_711_a_var", "Zjazd"},
        {"730", "Autorzy", "_730_a_var", "Biblia"},
        {"490", "Serie", "_490_a_var", "Seria"},
        {"800", "Serie", "_series_form_vars:800:a", "Nowak, Jan"},
        {"810", "Serie", "_series_form_vars:810:a", "Polska Akademia Nauk"},
        {"811", "Serie", "_series_form_vars:811:a", "Zjazd"},
        {"830", "Serie", "_series_form_vars:830:a", "Biblioteka Narodowa"},
        {"045", "Hasła", "_045_b_var", "1914"},
        {"600", "Hasła", "_600_a_var", "Mickiewicz, Adam"},
        // The period entry keeps only a value of its table: the typing goes into the topic.
        {"648", "Hasła", "_648_x_var", "Wojna"},
        {"650", "Hasła", "_650_a_var", "Koty"},
        {"651", "Hasła", "_651_a_var", "Kraków"},
        {"655", "Hasła", "_655_a_var", "Powieść"},
        {"910", "Hasła", "_910_a_var", "Morze"},
        {"080", "Dodatkowe", "_080_a_var", "821.162.1"},
        {"380", "Dodatkowe", "_380_a_var", "Mapa"},
    };
    // The table holds every list that loads a row.
    QStringList with_select;
    // Members with a select handler are gathered from all three member lists; comparing the sorted
    // tags makes the test fail when a member gains a handler without a row in the table, or a row
    // names a member without one.
    for (const auto* members : {&entry_list_members(), &heading_list_members(), &series_list_members()}) {
        for (const ListMember& m : *members) {
            if (!m.names.select.isEmpty()) with_select.append(m.tag);
        }
    }
    QStringList tags;
    for (const Case& c : cases) tags.append(q(c.tag));
    with_select.sort();
    tags.sort();
    ASSERT_EQ(tags, with_select);

    ListsHarness h;
    // The window is sized and shown and the test waits for exposure, because the clicks below land
    // on real row positions.
    h.window->resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const ListMember* member = member_on_its_tab(h, c.tag, c.tab);
        ASSERT_TRUE(member);
        h.set(q(c.var), q(c.value));
        h.press(member->names.add);
        QListWidget* list = h.box(member->list_box);
        auto* entry = h.ctx->widgets.get<QLineEdit>(q(c.var));
        ASSERT_TRUE(list && entry);
        // Exactly one row is expected, so each case must use a list that was still empty.
        ASSERT_EQ(list->count(), 1);
        // Pending events are processed so visualItemRect gives the row's laid-out position.
        QApplication::processEvents();
        auto click_first_row = [list] {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
        };
        click_first_row();
        ASSERT_EQ(h.selected(member->list_box), 0);
        const QString loaded = h.value(q(c.var));
        // Only the prefix is checked, so a member may load the entry with more text than was
        // typed.
        EXPECT_TRUE(loaded.startsWith(q(c.value))) << loaded.toStdString();

        entry->setFocus();
        // End moves the cursor so the typed text is appended after the loaded value.
        QTest::keyClick(entry, Qt::Key_End);
        orb::testing::type_text(entry, q(" zmieniony"));
        // A second click on the chosen row must not reload the form, which would replace the typed
        // text and its undo history.
        click_first_row();
        EXPECT_EQ(h.selected(member->list_box), 0);
        EXPECT_EQ(entry->text(), loaded + q(" zmieniony")) << "the typed text stays";
        EXPECT_EQ(h.value(q(c.var)), entry->text());
        entry->setFocus();
        // One Ctrl+Z must return the entry to the loaded text, so the typing is still on the
        // entry's own undo stack.
        QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(entry->text(), loaded) << "Ctrl+Z takes the typing back";
    }
}

}  // namespace
}  // namespace orb::editor::lists_test

namespace orb::editor::lists_test {
namespace {

// A form stays bound to the row it shows: a click in the list's empty area below its rows, or a
// Ctrl+click on the chosen row (which would deselect it), changes no choice and no form, and neither
// does a rebuild ("Odśwież podgląd" redraws the series lists); "Aktualizuj" then writes what was
// typed into that very row. A click on another row shows that row.
TEST(EditorListsWindow, AClickBesideTheRowsLeavesTheFormBoundToItsRow) {
    struct Case {
        const char* tag;
        const char* tab;
        const char* var;  // the form's entry that is typed into
        const char* first;
        const char* second;
        // The formatting differs per member: for 650 "Koty x" is shown as "$a Koty x.", and for
        // 830 the indicators "0#" come first.
        const char* typed_line;  // the first row's line after "Aktualizuj"
    };
    const Case cases[] = {
        {"650", "Hasła", "_650_a_var", "Koty", "Psy", "$a Koty x."},
        {"700", "Autorzy", "_700_a_var", "Lis, Adam", "Kot, Ewa", "Lis, Adam x"},
        {"830", "Serie", "_series_form_vars:830:a", "Seria A", "Seria B", "0# $a Seria A x"},
        {"910", "Hasła", "_910_a_var", "Morze", "Góry", "Morze x"},
        {"246", "Opis", "_246_a_var", "Hura!", "Psy!", "Hura! x. [ind1=1 ind2=0]"},
    };
    ListsHarness h;
    h.window->resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const ListMember* member = member_on_its_tab(h, c.tag, c.tab);
        ASSERT_TRUE(member);
        for (const char* value : {c.first, c.second}) {
            h.set(q(c.var), q(value));
            h.press(member->names.add);
        }
        QListWidget* list = h.box(member->list_box);
        auto* entry = h.ctx->widgets.get<QLineEdit>(q(c.var));
        ASSERT_TRUE(list && entry);
        ASSERT_EQ(list->count(), 2);
        QApplication::processEvents();
        // The second row's line is kept to check that "Aktualizuj" leaves it untouched.
        const QStringList second_line{h.rows(member->list_box).at(1)};
        auto row_point = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
        // A point 4 pixels below row 1 at the row's x; the two asserts require it to lie on no row
        // yet inside the viewport, else the layout gives no empty area to test.
        const QPoint below(row_point(1).x(), list->visualItemRect(list->item(1)).bottom() + 4);
        ASSERT_FALSE(list->indexAt(below).isValid());
        ASSERT_TRUE(list->viewport()->rect().contains(below)) << "no empty area to click";

        // Clicking row 0 loads it, and the entry must show exactly the first value.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row_point(0));
        ASSERT_EQ(h.selected(member->list_box), 0);
        ASSERT_EQ(entry->text(), q(c.first));
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_End);
        orb::testing::type_text(entry, q(" x"));
        const QString typed = entry->text();

        // Each gesture below targets the selection; every one must leave row 0 chosen and the form
        // unchanged.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        EXPECT_EQ(h.selected(member->list_box), 0) << "the empty area";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row_point(0));
        EXPECT_EQ(h.selected(member->list_box), 0) << "Ctrl+click on the chosen row";
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_EQ(h.selected(member->list_box), 0) << "Ctrl+Space on the chosen row";
        // The rebuild must keep the choice and leave the typed text in the entry.
        h.press(q("_apply_and_refresh"));
        EXPECT_EQ(h.selected(member->list_box), 0) << "the rebuild";
        EXPECT_EQ(entry->text(), typed);
        entry->setFocus();
        // Undo and then redo with Ctrl+Shift+Z show that the typing is still the entry's last step
        // and can be restored.
        QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(entry->text(), q(c.first)) << "the typing is still the entry's last step";
        QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(entry->text(), typed);

        // The update writes the typed text into row 0 and leaves row 1's line as captured.
        h.press(member->names.update);
        EXPECT_EQ(h.rows(member->list_box), QStringList{q(c.typed_line)} + second_line);
        EXPECT_EQ(h.selected(member->list_box), 0) << "\"Aktualizuj\" keeps its row chosen";

        // The guard: another row shows that row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row_point(1));
        EXPECT_EQ(h.selected(member->list_box), 1);
        // The entry shows row 1's value exactly, replacing the text typed for row 0.
        EXPECT_EQ(entry->text(), q(c.second));

        // "Dodaj" leaves no row chosen (the form made a new entry); "Usuń" removes the chosen one.
        h.press(member->names.add);
        EXPECT_EQ(h.selected(member->list_box), -1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row_point(0));
        // The add made a third row; after selecting row 0 and removing it, two rows remain and
        // none is chosen.
        h.press(member->names.remove);
        EXPECT_EQ(h.selected(member->list_box), -1);
        EXPECT_EQ(list->count(), 2);
    }
}

}  // namespace
}  // namespace orb::editor::lists_test
