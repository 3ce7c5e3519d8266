// The subject heading lists: builders, lines, selection, identities, the verification windows'
// corrections and moves, and the 650 direct insert.
#include <gtest/gtest.h>

#include <QApplication>

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "editor_lists_test_support.h"
#include "fakes/fake_authority_lookup_service.h"
#include "fakes/fake_authority_service.h"
#include "ui/background.h"
#include "ui/editor/editor_list_builders.h"
#include "ui/lookup/dbn_lookups.h"
#include "ui/lookup/heading_verify_dialog.h"

namespace orb::editor::lists_test {
namespace {

using fakes::FakeAuthorityLookupService;
using fakes::FakeAuthorityService;
using orb::testing::WindowCatcher;
using Values = std::vector<std::pair<const char*, const char*>>;

// Builds a data field from a tag, two indicator characters and its subfield pairs, so each case
// can state the heading it expects in one expression.
MarcField heading(const char* tag, char ind1, char ind2, QList<SubfieldPair> pairs) {
    return MarcField::data_field(q(tag), QLatin1Char(ind1), QLatin1Char(ind2), std::move(pairs));
}
// The source subfield $2 DBN, which every heading the builder makes here carries as its last
// subfield, after any $1.
SubfieldPair dbn() { return sub('2', q("DBN")); }

// One builder case: the trace label, the tag whose builder runs, the form variables to set as name
// and value pairs, and the heading expected, or nullopt when the form must yield none.
struct BuildCase {
    const char* what;
    const char* tag;
    Values form;
    std::optional<MarcField> expected;
};

// Traced from the first case: "Lis", "II." and "1900-1980" become "Lis,", "II," and "1900-1980.",
// so inner name parts end with a comma and the last with a period, replacing any mark typed. Other
// cases show a 648 period left open, an existing final period kept rather than doubled, "#" read
// as a blank indicator and empty indicators falling back to 1 and 7.
TEST(EditorHeadings, BuildersPunctuateAndEndWithKhwThenDbn) {
    const std::vector<BuildCase> cases = {
        {"600 name parts joined by commas, the last closed",
         "600",
         {{"_600_a_var", "Lis"}, {"_600_b_var", "II."}, {"_600_d_var", "1900-1980"}},
         heading("600", '1', '7',
                 {sub('a', q("Lis,")), sub('b', q("II,")), sub('d', q("1900-1980.")), dbn()})},
        {"600 name and topic both closed, $1 before $2",
         "600",
         {{"_600_a_var", "Lis, Adam,"}, {"_600_x_var", "w literaturze"}, {"_600_1_var", " k1 "}},
         heading("600", '1', '7',
                 {sub('a', q("Lis, Adam.")), sub('x', q("w literaturze.")), sub('1', q("k1")), dbn()})},
        {"600 a terminal part stays",
         "600",
         {{"_600_a_var", "Lis"}, {"_600_c_var", "(postać fikcyjna)"}},
         heading("600", '1', '7', {sub('a', q("Lis,")), sub('c', q("(postać fikcyjna)")), dbn()})},
        {"648 period of the table gets no period",
         "648",
         {{"_648_a_var", "1939-1945"}, {"_648_z_var", " Polska "}},
         heading("648", ' ', '7', {sub('a', q("1939-1945")), sub('z', q("Polska")), dbn()})},
        {"650 with only $x",
         "650",
         {{"_650_x_var", "historia."}, {"_650_1_var", "a1"}},
         heading("650", ' ', '7', {sub('x', q("historia.")), sub('1', q("a1")), dbn()})},
        {"650 with $a and $x: only $x closed",
         "650",
         {{"_650_a_var", "Koty."}, {"_650_x_var", "psychologia"}},
         heading("650", ' ', '7', {sub('a', q("Koty")), sub('x', q("psychologia.")), dbn()})},
        {"651 only the last closed",
         "651",
         {{"_651_a_var", "Polska."}, {"_651_y_var", "1939-1945"}},
         heading("651", ' ', '7', {sub('a', q("Polska")), sub('y', q("1939-1945.")), dbn()})},
        {"655 with form-wide indicators",
         "655",
         {{"ind655_1_var", "4"}, {"ind655_2_var", "#"}, {"_655_a_var", "Powieść"}, {"_655_v_var", "Komiks!"}},
         heading("655", '4', ' ', {sub('a', q("Powieść")), sub('v', q("Komiks!")), dbn()})},
        {"600 indicators: empty gives the default",
         "600",
         {{"ind600_1_var", ""}, {"ind600_2_var", ""}, {"_600_a_var", "Lis"}},
         heading("600", '1', '7', {sub('a', q("Lis.")), dbn()})},
        {"an empty form makes no heading", "650", {{"_650_a_var", " . "}}, std::nullopt},
    };
    // Each case gets a fresh form, so no value set for one case reaches the next.
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm form;
        for (const auto& [name, value] : c.form) form.set(q(name), q(value));
        const std::optional<MarcField> made = make_heading_from_form(q(c.tag), form);
        // An assertion rather than an expectation: when made holds a heading, c.expected is then
        // known to hold one before it is dereferenced below.
        ASSERT_EQ(made.has_value(), c.expected.has_value());
        if (made) {
            // On a mismatch the message shows both indicators and the subfield line of the heading
            // actually built.
            EXPECT_TRUE(made->same_content(*c.expected))
                << made->indicator1().toLatin1() << made->indicator2().toLatin1() << " "
                << _format_subfield_line(made->subfields()).toStdString();
        }
    }
}

// A line lists the subfields in order but leaves out empty ones and $2, so an empty $x vanishes
// and "$1 a1" stays.
TEST(EditorHeadings, LinesSkipTheSourceCode) {
    EXPECT_EQ(_6xx_format_item(
                  heading("650", ' ', '7', {sub('a', q("Koty")), sub('x', q("")), sub('1', q("a1")), dbn()})),
              q("$a Koty $1 a1"));
    // A heading whose only subfield is $2 counts as empty and shows as "(puste <tag>)", the same
    // as one with no subfields at all.
    EXPECT_EQ(_6xx_format_item(heading("650", ' ', '7', {dbn()})), q("(puste 650)"));
    EXPECT_EQ(_6xx_format_item(heading("655", ' ', '7', {})), q("(puste 655)"));
}

// Selecting a row strips the closing punctuation the builders add, empties entries the heading
// lacks and never touches the indicator entries.
TEST(EditorHeadings, SelectingFillsTheFormAndLeavesIndicators) {
    ListsHarness h;
    h.ctx->form._600_items = {heading("600", '0', '4',
                                      {sub('a', q("Lis, Adam,")), sub('d', q("1900-1980.")),
                                       sub('x', q("Ala, kot.")), sub('1', q("k1.")), dbn()})};
    h.ctx->form._650_items = {heading("650", ' ', '7', {sub('a', q("Koty. ")), sub('1', q("a1.")), dbn()})};
    // The item lists were written directly, so each change is announced before a row is selected,
    // which lets the list boxes show the new rows.
    h.ctx->form.notify_list_changed(q("_600_items"));
    h.ctx->form.notify_list_changed(q("_650_items"));
    // A stale value in an entry that the selected heading has no subfield for.
    h.set(q("_600_t_var"), q("stary tytuł"));
    h.select(q("_600_list"), 0);
    // "Lis, Adam," loses its trailing comma; the comma inside the name stays.
    EXPECT_EQ(h.value(q("_600_a_var")), q("Lis, Adam"));
    EXPECT_EQ(h.value(q("_600_d_var")), q("1900-1980"));
    EXPECT_EQ(h.value(q("_600_x_var")), q("Ala, kot"));
    // The 600 $1 "k1." loses its period, while the 650 $1 "a1." below keeps it.
    EXPECT_EQ(h.value(q("_600_1_var")), q("k1"));
    // The heading has no $t, so the stale title is cleared rather than left behind.
    EXPECT_EQ(h.value(q("_600_t_var")), QString());
    // The heading's first indicator is '0', yet the form still shows 1: selection leaves the
    // indicator entries alone.
    EXPECT_EQ(h.value(q("ind600_1_var")), q("1"));
    h.select(q("_650_list"), 0);
    EXPECT_EQ(h.value(q("_650_a_var")), q("Koty"));
    EXPECT_EQ(h.value(q("_650_1_var")), q("a1."));
}

// Adding, and updating with values that have not changed, each hand the heading a new identity, so
// four list entries must carry four distinct ids.
TEST(EditorHeadings, EveryHeadingEnteringAListGetsAnIdentityOfItsOwn) {
    ListsHarness h;
    std::set<FieldId> seen;
    for (const char* a : {"Koty", "Psy"}) {
        h.set(q("_650_a_var"), q(a));
        h.press(q("_650_add"));
    }
    h.set(q("_651_a_var"), q("Polska"));
    h.press(q("_651_add"));
    for (const MarcField& f : h.ctx->form._650_items) seen.insert(f.id());
    seen.insert(h.ctx->form._651_items[0].id());
    const FieldId before = h.ctx->form._650_items[0].id();
    h.select(q("_650_list"), 0);
    h.press(q("_650_update"));  // the same values: still a new heading
    seen.insert(h.ctx->form._650_items[0].id());
    EXPECT_NE(h.ctx->form._650_items[0].id(), before);
    // Two 650 adds, one 651 add and one update: four ids, none repeated.
    EXPECT_EQ(seen.size(), 4u);
    // The builder closed each single $a with a period when the heading was added.
    EXPECT_EQ(h.rows(q("_650_list")), (QStringList{q("$a Koty."), q("$a Psy.")}));
}

// ---------------------------------------------------------------------------------------------
// Verification
// ---------------------------------------------------------------------------------------------

class HeadingVerification : public ::testing::Test {
  protected:
    // The destructor body runs before the members are destroyed, so the editor and its windows are
    // gone and the background checks are finished while svc can still answer them.
    ~HeadingVerification() override {
        harness.reset();
        background_pool()->waitForDone();  // no check outlives the fake it asks
    }

    // Points both the BN authority endpoint and the DBN suggest endpoint at the one fake service.
    EditorServices services() const {
        EditorServices s;
        s.endpoints.bn_base_url = svc.authority_base_url();
        s.endpoints.dbn_base_url = svc.suggest_base_url();
        return s;
    }
    // Built on first use and rebuilt after harness.reset(), so a test can start again with a fresh
    // editor against the same fake service.
    ListsHarness& h() {
        if (!harness) harness = std::make_unique<ListsHarness>(services());
        return *harness;
    }
    // Replaces the tag's whole heading list, then announces "_<tag>_items" so the list box shows
    // the new rows.
    void put(const char* tag, QList<MarcField> headings) {
        *h().ctx->form.heading_list(q(tag)) = headings;
        h().ctx->form.notify_list_changed(QStringLiteral("_%1_items").arg(q(tag)));
    }
    // The verification windows are top-level windows of their own, not children of the editor.
    static QList<HeadingVerifyDialog*> windows() {
        // Only visible dialogs count, so a window that has been hidden but not yet deleted is not
        // taken for an open one.
        QList<HeadingVerifyDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* w = qobject_cast<HeadingVerifyDialog*>(widget);
            if (w && w->isVisible()) found.append(w);
        }
        return found;
    }
    // Finds the window that the "_open_<tag>_verify" button opened by comparing the windows before
    // and after the press. It returns nullptr unless exactly one appeared, as with an empty list,
    // and otherwise waits for its check to end so the results are in before any button is pressed.
    HeadingVerifyDialog* open(const char* tag) {
        const QList<HeadingVerifyDialog*> before = windows();
        h().press(QStringLiteral("_open_%1_verify").arg(q(tag)));
        QList<HeadingVerifyDialog*> opened;
        for (HeadingVerifyDialog* w : windows()) {
            if (!before.contains(w)) opened.append(w);
        }
        if (opened.size() != 1) return nullptr;
        HeadingVerifyDialog* w = opened.first();
        EXPECT_TRUE(wait_until([w] { return w->check_ended(); }));
        return w;
    }
    // Clicks a button of the window found by its object name, for example "apply_button" or
    // "move_button".
    static void press(HeadingVerifyDialog* w, const char* button) {
        w->findChild<QPushButton*>(q(button))->click();
    }

    FakeAuthorityService svc;
    std::unique_ptr<ListsHarness> harness;
};

// A DBN 650 heading with second indicator 7: $a, then $1 when an identifier is given, then $2 DBN.
MarcField h650(const char* a, const char* khw = nullptr) {
    QList<SubfieldPair> pairs{sub('a', q(a))};
    if (khw) pairs.append(sub('1', q(khw)));
    pairs.append(dbn());
    return heading("650", ' ', '7', pairs);
}

// Four headings get a correction each: a1 and a3 from their authority records, Koty its a2 from a
// suggestion. While the window is open the first heading is removed and the last replaced, so only
// the corrections for Koty and Psy may land, each found again by identity and not by row.
TEST_F(HeadingVerification, CorrectionsReachTheirHeadingsByIdentityAndSkipThoseRemovedOrReplaced) {
    svc.add_authority(q("a1"), q("150"), {sub('a', q("Zamki"))});
    svc.add_authority(q("a3"), q("150"), {sub('a', q("Psy domowe."))});
    svc.add_authority(q("a4"), q("150"), {sub('a', q("Ryby słodkowodne"))});
    svc.set_suggests(q("Koty"),
                     {{"subject_descriptor", {FakeAuthorityService::descriptor(q("Koty"), q("a2"))}}});
    put("650", {h650("Zamek", "a1"), h650("Koty"), h650("Psy", "a3"), h650("Ryby", "a4")});
    // A copy of the list as it was when the window opened, keeping the identities to compare with
    // afterwards.
    const QList<MarcField> loaded = h().ctx->form._650_items;

    HeadingVerifyDialog* w = open("650");
    ASSERT_TRUE(w);
    // Meanwhile the cataloguer removes the first heading and replaces the last.
    h().select(q("_650_list"), 0);
    h().press(q("_650_remove"));
    // After the removal, row 2 is the Ryby heading, the last one loaded.
    h().select(q("_650_list"), 2);
    h().set(q("_650_a_var"), q("Ryby morskie"));
    h().press(q("_650_update"));
    const MarcField replaced = h().ctx->form._650_items[2];

    // The guard turns null once the window is deleted, which lets the test see it close after
    // applying.
    QPointer<HeadingVerifyDialog> guard(w);
    press(w, "apply_button");
    const QList<MarcField>& now = h().ctx->form._650_items;
    // Three rows: Zamek's a1 correction went nowhere because its heading was removed.
    ASSERT_EQ(now.size(), 3);
    EXPECT_EQ(now[0].id(), loaded[1].id());
    EXPECT_TRUE(now[0].same_content(h650("Koty", "a2")));
    EXPECT_EQ(now[1].id(), loaded[2].id());
    // The authority's "Psy domowe." arrives without its final period.
    EXPECT_TRUE(now[1].same_content(h650("Psy domowe", "a3")));
    // The replaced heading kept its new identity and content; the a4 correction aimed at the old
    // identity was skipped.
    EXPECT_EQ(now[2].id(), replaced.id());
    EXPECT_TRUE(now[2].same_content(replaced));
    EXPECT_EQ(h().rows(q("_650_list")),
              (QStringList{q("$a Koty $1 a2"), q("$a Psy domowe $1 a3"), q("$a Ryby morskie. $1 a4")}));
    EXPECT_TRUE(wait_until([&] { return guard.isNull(); }));  // the window closed itself
}

// A correction's values come from the service: cleaned as a paste into an entry is, each line
// break (a line feed included) one blank and a control character gone.
TEST_F(HeadingVerification, ACorrectionIsCleanedAsAPasteIntoAnEntry) {
    // Every case has to come out as "Psy domowe": the control character is dropped where the blank
    // already exists, and each line break, \r\n counted as one, becomes a single blank.
    struct Case {
        const char* what;
        QString authority;
    };
    const std::vector<Case> cases = {
        {"a control character", q("Psy\u0007 domowe")},
        {"a line feed", q("Psy\ndomowe")},
        {"a carriage return and a line feed", q("Psy\r\ndomowe")},
        {"a manual line break", q("Psy") + QChar(0x0B) + q("domowe")},
        {"a line separator", q("Psy") + QChar(0x2028) + q("domowe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over with a fresh editor and registers a3 with its own text before the
        // list is loaded.
        harness.reset();
        svc.add_authority(q("a3"), q("150"), {sub('a', c.authority)});
        put("650", {h650("Psy", "a3")});
        HeadingVerifyDialog* w = open("650");
        ASSERT_TRUE(w);
        press(w, "apply_button");
        ASSERT_EQ(h().ctx->form._650_items.size(), 1);
        EXPECT_EQ(h().ctx->form._650_items[0].first_value('a'), q("Psy domowe"));
    }
}

// A 650 window and a 651 window stay open together; each move button acts only on headings from
// the list its own window checked, and the suggestion kind decides the target list.
TEST_F(HeadingVerification, TwoWindowsAtOnceMoveFromTheirOwnLists) {
    svc.set_suggests(q("Powieść"),
                     {{"genre_descriptor", {FakeAuthorityService::descriptor(q("Powieść"), q("g1"))}}});
    svc.set_suggests(q("Znak"),
                     {{"corporate_descriptor", {FakeAuthorityService::descriptor(q("Znak"), q("c1"))}}});
    svc.set_suggests(q("Koty"),
                     {{"subject_descriptor", {FakeAuthorityService::descriptor(q("Koty"), q("s1"))}}});
    put("650", {h650("Powieść"), h650("Znak")});
    MarcField koty = heading("651", '1', '7', {sub('a', q("Koty")), sub('x', q("w literaturze")), dbn()});
    put("651", {koty});
    // Taken back from the list after put, so the later comparison uses the heading as the list
    // holds it.
    koty = h().ctx->form._651_items[0];
    const QList<MarcField> loaded_650 = h().ctx->form._650_items;

    HeadingVerifyDialog* w650 = open("650");
    HeadingVerifyDialog* w651 = open("651");
    ASSERT_TRUE(w650 && w651);
    // Opening the second window leaves the first one open.
    EXPECT_TRUE(w650->isVisible() && w651->isVisible());

    press(w650, "move_button");
    // To 655 with the same indicators and subfields under a new identity; the 610 stays.
    ASSERT_EQ(h().ctx->form._655_items.size(), 1);
    const MarcField moved = h().ctx->form._655_items[0];
    EXPECT_EQ(moved.tag(), q("655"));
    EXPECT_EQ(moved.indicator2(), QLatin1Char('7'));
    // The subfields move unchanged, $2 DBN included, and the second indicator 7 goes with them.
    EXPECT_EQ(moved.subfields(), loaded_650[0].subfields());
    EXPECT_NE(moved.id(), loaded_650[0].id());
    ASSERT_EQ(h().ctx->form._650_items.size(), 1);
    // Znak had only a corporate suggestion, so it stays in 650 under the identity it was loaded
    // with.
    EXPECT_EQ(h().ctx->form._650_items[0].id(), loaded_650[1].id());

    press(w651, "move_button");
    // The 651 window moves its own Koty even after the 650 list has already changed under the
    // other window.
    EXPECT_TRUE(h().ctx->form._651_items.isEmpty());
    ASSERT_EQ(h().ctx->form._650_items.size(), 2);
    const MarcField arrived = h().ctx->form._650_items[1];
    EXPECT_EQ(arrived.tag(), q("650"));
    // The first indicator '1' travels with the heading; the moved heading is appended after Znak.
    EXPECT_EQ(arrived.indicator1(), QLatin1Char('1'));
    EXPECT_EQ(arrived.subfields(), koty.subfields());
    EXPECT_EQ(h().rows(q("_650_list")), (QStringList{q("$a Znak"), q("$a Koty $x w literaturze")}));
    EXPECT_EQ(h().rows(q("_655_list")), QStringList{q("$a Powieść")});
    EXPECT_TRUE(h().rows(q("_651_list")).isEmpty());
}

// The heading is removed after the check and before the move, so the move finds no heading with
// its identity and adds nothing to 655.
TEST_F(HeadingVerification, AMoveForAHeadingNoLongerInItsListIsSkipped) {
    svc.set_suggests(q("Powieść"),
                     {{"genre_descriptor", {FakeAuthorityService::descriptor(q("Powieść"), q("g1"))}}});
    put("650", {h650("Powieść")});
    HeadingVerifyDialog* w = open("650");
    ASSERT_TRUE(w);
    h().select(q("_650_list"), 0);
    h().press(q("_650_remove"));
    press(w, "move_button");
    EXPECT_TRUE(h().ctx->form._650_items.isEmpty());
    EXPECT_TRUE(h().ctx->form._655_items.isEmpty());
}

// Each of the four verify buttons on an empty list shows its own message and opens no window.
TEST_F(HeadingVerification, AnEmptyListSaysSoAndOpensNothing) {
    MessageBoxCatcher boxes;
    for (const char* tag : {"600", "650", "651", "655"}) {
        h().press(QStringLiteral("_open_%1_verify").arg(q(tag)));
    }
    // Waits for all four boxes, one for each press, before reading them in order.
    ASSERT_TRUE(boxes.wait_for(4));
    const char* expected[] = {"Brak haseł 600 do weryfikacji.", "Brak haseł 650 do weryfikacji.",
                              "Brak haseł 651 do weryfikacji.", "Brak haseł 655 do weryfikacji."};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes.seen()[i].title, q("Weryfikacja"));
        EXPECT_EQ(boxes.seen()[i].text, q(expected[i]));
    }
    EXPECT_TRUE(windows().isEmpty());
    // 648 has no verification handler at all.
    EXPECT_FALSE(h().ctx->handlers.has(q("_open_648_verify")));
}

// Rejecting the editor dialog deletes every verification window it opened, which the QPointers
// notice by turning null.
TEST_F(HeadingVerification, ClosingTheEditorClosesItsWindows) {
    svc.set_suggests(q("Koty"),
                     {{"subject_descriptor", {FakeAuthorityService::descriptor(q("Koty"), q("s1"))}}});
    put("650", {h650("Koty")});
    put("651", {heading("651", ' ', '7', {sub('a', q("Polska")), dbn()})});
    QPointer<HeadingVerifyDialog> a = open("650");
    QPointer<HeadingVerifyDialog> b = open("651");
    ASSERT_TRUE(a && b);
    h().window->done(QDialog::Rejected);
    EXPECT_TRUE(wait_until([&] { return a.isNull() && b.isNull(); }));
}

// Here the check runs with no waiting after the reset, so the windows are deleted together with
// the editor and not on a later turn of the event loop.
TEST_F(HeadingVerification, AnEditorGoneWhileAWindowIsOpenTakesItsWindowsWithIt) {
    put("650", {h650("Koty"), h650("Psy")});
    QPointer<HeadingVerifyDialog> w = open("650");
    ASSERT_TRUE(w);
    // The verification window must not outlive the editor with callbacks into it.
    harness.reset();
    EXPECT_TRUE(w.isNull());
}

// The form stays bound to the row it shows while the verification rewrites or moves other headings:
// the row stays chosen, the typing stays, and "Aktualizuj" writes it into that heading.
TEST_F(HeadingVerification, TheChosenHeadingStaysChosenThroughOtherHeadingsCorrectionsAndMoves) {
    svc.add_authority(q("a3"), q("150"), {sub('a', q("Psy domowe."))});
    svc.set_suggests(q("Powieść"),
                     {{"genre_descriptor", {FakeAuthorityService::descriptor(q("Powieść"), q("g1"))}}});
    put("650", {h650("Powieść"), h650("Koty"), h650("Psy", "a3")});
    h().select(q("_650_list"), 1);
    ASSERT_EQ(h().value(q("_650_a_var")), q("Koty"));
    // The typing is only in the form; the list row still reads "$a Koty" until "Aktualizuj".
    h().set(q("_650_a_var"), q("Koty x"));

    HeadingVerifyDialog* w = open("650");
    ASSERT_TRUE(w);
    press(w, "apply_button");
    ASSERT_EQ(h().rows(q("_650_list")),
              (QStringList{q("$a Powieść"), q("$a Koty"), q("$a Psy domowe $1 a3")}));
    EXPECT_EQ(h().selected(q("_650_list")), 1) << "\"Zastosuj\"";
    EXPECT_EQ(h().value(q("_650_a_var")), q("Koty x"));

    // A second window: Powieść still has its genre suggestion, and Psy has already been corrected.
    w = open("650");
    ASSERT_TRUE(w);
    press(w, "move_button");
    ASSERT_EQ(h().rows(q("_650_list")), (QStringList{q("$a Koty"), q("$a Psy domowe $1 a3")}));
    // The move took out row 0, so the chosen heading is now at row 0 and is still chosen.
    EXPECT_EQ(h().selected(q("_650_list")), 0) << "the move of the heading before it";
    EXPECT_EQ(h().value(q("_650_a_var")), q("Koty x"));

    // The update writes into the heading the form stayed bound to; the builder closes it as "Koty
    // x.".
    h().press(q("_650_update"));
    EXPECT_EQ(h().rows(q("_650_list")), (QStringList{q("$a Koty x."), q("$a Psy domowe $1 a3")}));
    EXPECT_EQ(h().rows(q("_655_list")), QStringList{q("$a Powieść")});
}

// A correction of the chosen heading itself shows in its form as one step of the entries' undo
// history, the typing before it kept behind it.
TEST_F(HeadingVerification, ACorrectionOfTheChosenHeadingShowsInItsFormAsOneUndoStep) {
    svc.add_authority(q("a3"), q("150"), {sub('a', q("Psy domowe."))});
    put("650", {h650("Koty"), h650("Psy", "a3")});
    // The editor is shown for real, so the click and the keystrokes pass through the event system
    // and build the entry's own undo history.
    h().window->resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    h().window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h().window.get()));
    auto* notebook = h().ctx->widgets.get<QTabWidget>(q("notebook"));
    for (int i = 0; i < notebook->count(); ++i) {
        if (notebook->tabText(i) == q("Hasła")) notebook->setCurrentIndex(i);
    }
    QListWidget* list = h().box(q("_650_list"));
    // Lets the tab change and the layout settle before the row's rectangle is measured for the
    // click.
    QApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    auto* entry = h().ctx->widgets.get<QLineEdit>(q("_650_a_var"));
    ASSERT_EQ(entry->text(), q("Psy"));
    entry->setFocus();
    // Moves the cursor to the end so the typed " x" is appended to "Psy".
    QTest::keyClick(entry, Qt::Key_End);
    orb::testing::type_text(entry, q(" x"));

    HeadingVerifyDialog* w = open("650");
    ASSERT_TRUE(w);
    press(w, "apply_button");
    EXPECT_EQ(h().selected(q("_650_list")), 1);
    // The corrected heading is the chosen one, so its form shows the authority text, without its
    // final period, in place of the typing.
    EXPECT_EQ(entry->text(), q("Psy domowe"));
    EXPECT_EQ(h().value(q("_650_1_var")), q("a3"));
    // Focus goes back to the entry so the Ctrl+Z keystrokes reach its undo history.
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(entry->text(), q("Psy x")) << "one Ctrl+Z takes the correction back";
    QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(entry->text(), q("Psy")) << "the next one the typing";
}

// ---------------------------------------------------------------------------------------------
// Thesauri: the second indicator names the source of a heading
// ---------------------------------------------------------------------------------------------

MarcRecord with_headings(QList<MarcField> headings) {
    // A minimal record: a 001 control field and a 245 title, followed by the headings given.
    return orb::testing::record_of(QList<MarcField>{MarcField::control(q("001"), q("VKR1")),
                                                    heading("245", '1', '0', {sub('a', q("Koty."))})} +
                                   headings);
}

// Picks the mnemonic lines of one tag: in "=650   0 $aCats", mid(1, 3) is "650".
QStringList lines_of(const MarcRecord& record, const char* tag) {
    QStringList out;
    for (const QString& line : MarcThinker().to_mnemonic(record).split(QLatin1Char('\n'))) {
        if (line.mid(1, 3) == q(tag)) out.append(line);
    }
    return out;
}

// After a loaded LCSH heading the form still makes DBN headings: second indicator 7 and $2 DBN,
// while the LCSH one is saved as loaded, in its place.
TEST(EditorHeadingsThesauri, AHeadingAddedAfterALoadedLcshOneIsADbnOne) {
    // A 650 with second indicator 0 is loaded, yet the form's second indicator entry still reads
    // 7.
    ListsHarness h(with_headings({heading("650", ' ', '0', {sub('a', q("Cats")), sub('v', q("Fiction."))})}));
    EXPECT_EQ(h.value(q("ind650_2_var")), q("7"));
    h.set(q("_650_a_var"), q("Koty"));
    h.press(q("_650_add"));
    // Writes the form's lists into h.ctx->rec, which lines_of then reads.
    h.press(q("_apply_and_refresh"));
    // The loaded heading comes first, unchanged; the added one gets indicator 7, the closing
    // period and $2DBN.
    EXPECT_EQ(lines_of(h.ctx->rec, "650"),
              (QStringList{q("=650   0 $aCats $vFiction."), q("=650   7 $aKoty. $2DBN")}));
}

// "Aktualizuj" keeps the updated heading's own second indicator and gives $2 DBN only where it
// leaves room for a source code.
TEST(EditorHeadingsThesauri, AnUpdatedHeadingKeepsItsOwnSecondIndicator) {
    // Each case updates "Dogs" to "Psy" and gives the second indicator and the saved mnemonic
    // line. Indicators 0, 2 and 6 are kept with no $2, while 4, 7 and blank are kept and get
    // $2DBN; with a blank the line shows blanks in both indicator places.
    struct Case {
        char ind2;
        const char* saved;
    };
    const Case cases[] = {
        {'0', "=650   0 $aPsy."},       {'2', "=650   2 $aPsy."},       {'6', "=650   6 $aPsy."},
        {'4', "=650   4 $aPsy. $2DBN"}, {'7', "=650   7 $aPsy. $2DBN"}, {' ', "=650     $aPsy. $2DBN"},
    };
    for (const Case& c : cases) {
        // Labels each case with its indicator, so a failure names the case.
        SCOPED_TRACE(std::string("second indicator '") + c.ind2 + "'");
        ListsHarness h(with_headings({heading("650", ' ', c.ind2, {sub('a', q("Dogs"))})}));
        h.select(q("_650_list"), 0);
        h.set(q("_650_a_var"), q("Psy"));
        h.press(q("_650_update"));
        h.press(q("_apply_and_refresh"));
        EXPECT_EQ(lines_of(h.ctx->rec, "650"), QStringList{q(c.saved)});
    }
}

// ---------------------------------------------------------------------------------------------
// The 650 direct insert
// ---------------------------------------------------------------------------------------------

TEST(EditorHeadingsSearch, DirectInsertAddsWhileTheLookupStaysOpen) {
    // A fake lookup that answers the query "Zamki" in "subject" with one record, d1, whose 150
    // holds $a Zamki $x historia.
    FakeAuthorityLookupService lookup;
    lookup.add(q("subject"), q("Zamki"),
               FakeAuthorityLookupService::item(
                   q("d1"), {{q("150"), {sub('a', q("Zamki")), sub('x', q("historia"))}}}));
    EditorServices services;
    services.endpoints.bn_base_url = lookup.base_url();
    ListsHarness h(services);
    // Form values the insert must override or keep: second indicator 4 is kept, while the stale $x
    // and $1 are replaced by the record's.
    h.set(q("ind650_2_var"), q("4"));
    h.set(q("_650_a_var"), q(" Zamki "));
    h.set(q("_650_x_var"), q("stare"));
    h.set(q("_650_1_var"), q("old"));

    bool checked = false;
    // The catcher's callback drives the dialog once it appears, while the press that opened it is
    // still in progress; checked proves the callback ran.
    WindowCatcher<DbnDescriptorLookupDialog> catcher([&](DbnDescriptorLookupDialog* d) {
        EXPECT_EQ(d->windowTitle(), q("Wyszukaj Deskryptor BN (650)"));
        // The query entry gets the form's $a with its outer blanks trimmed.
        EXPECT_EQ(d->query_entry(0)->text(), q("Zamki"));
        // Waits for the one result row and for the search button to be enabled again, which shows
        // the search has finished.
        ASSERT_TRUE(wait_until(
            [d] { return d->table()->topLevelItemCount() == 1 && d->search_button()->isEnabled(); }));
        d->table()->setCurrentItem(d->table()->topLevelItem(0));
        QTest::mouseClick(d->direct_insert_button(), Qt::LeftButton);
        // After a direct insert the lookup stays open for another choice.
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(h.ctx->form._650_items.size(), 1);
        // The inserted heading takes indicator 4 from the form and $a and $x from the record,
        // closes $x as "historia.", and adds $1 d1 and $2 DBN.
        EXPECT_TRUE(h.ctx->form._650_items[0].same_content(heading(
            "650", ' ', '4', {sub('a', q("Zamki")), sub('x', q("historia.")), sub('1', q("d1")), dbn()})));
        // After the insert the form's entries are emptied, ready for the next heading.
        EXPECT_EQ(h.value(q("_650_a_var")), QString());
        EXPECT_EQ(h.value(q("_650_x_var")), QString());
        EXPECT_EQ(h.value(q("_650_1_var")), QString());
        checked = true;
        // Closing the dialog lets the press below return.
        d->close_button()->click();
    });
    h.press(q("_open_650_descriptor_search"));
    EXPECT_TRUE(checked);
    // Closed without "Wstaw do formularza": the form stays as the insert left it.
    EXPECT_EQ(h.value(q("_650_a_var")), QString());
    EXPECT_EQ(h.rows(q("_650_list")), QStringList{q("$a Zamki $x historia. $1 d1")});
}

}  // namespace
}  // namespace orb::editor::lists_test
