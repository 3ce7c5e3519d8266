// The authority lookups driven for real: typed queries, the search button and Return, rows from
// the fake authority search, selection, insert and close.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "fakes/fake_authority_lookup_service.h"
#include "ui/lookup/dbn_lookups.h"
#include "ui/ui_test_support.h"

namespace orb {
namespace {

using fakes::FakeAuthorityLookupService;
using fakes::FakeResponse;
using testing::MessageBoxCatcher;
using testing::sub;
using testing::type_text;
using testing::wait_until;
using Field = FakeAuthorityLookupService::Field;

// Fixture for the dialog tests: one fake authority service per test, which the dialogs reach
// through endpoints(), plus helpers that read the results table and wait on it. Requests made to
// the fake add up over the whole test, so later checks count from the first dialog opened.
class AuthorityLookupTest : public ::testing::Test {
  protected:
    // Only the BN base URL is set, to the fake service's address; every other endpoint keeps its
    // default.
    ServiceEndpoints endpoints() const {
        ServiceEndpoints e;
        e.bn_base_url = service.base_url();
        return e;
    }

    // Reads the header item's text for each column in order, so a test compares the whole header
    // row with one list.
    static QStringList headings(const AuthorityLookupDialog& d) {
        QStringList out;
        for (int i = 0; i < d.table()->columnCount(); ++i) out.append(d.table()->headerItem()->text(i));
        return out;
    }
    // When no row exists at index, the loop's item check fails at once and the list comes back
    // empty rather than crashing.
    static QStringList row(const AuthorityLookupDialog& d, int index) {
        QStringList out;
        QTreeWidgetItem* item = d.table()->topLevelItem(index);
        for (int i = 0; item && i < d.table()->columnCount(); ++i) out.append(item->text(i));
        return out;
    }
    // The search button is disabled while a search runs, so requiring it enabled means the search
    // has finished and a stale row count from the table cannot satisfy the wait.
    static bool wait_rows(const AuthorityLookupDialog& d, int count) {
        return wait_until(
            [&] { return d.search_button()->isEnabled() && d.table()->topLevelItemCount() == count; });
    }
    // A press and release first: the view takes a double-click only on the row it saw pressed.
    static void double_click_row(const AuthorityLookupDialog& d, int index) {
        // Centre of the row's rectangle in viewport coordinates, the widget the mouse events are
        // sent to.
        const QPoint at = d.table()->visualItemRect(d.table()->topLevelItem(index)).center();
        QTest::mouseClick(d.table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(d.table()->viewport(), Qt::LeftButton, {}, at);
    }
    // Waits only for the search to end, for cases such as failures where no row count is expected.
    static bool wait_idle(const AuthorityLookupDialog& d) {
        return wait_until([&] { return d.search_button()->isEnabled(); });
    }

    FakeAuthorityLookupService service;
};

// One case per member: what is typed, what is served, what the table and the result must show.
struct MemberCase {
    // Shown by SCOPED_TRACE, so a failing check names the member it came from.
    const char* name;
    // Returns a new dialog that the caller owns; the loop wraps it in a unique_ptr.
    std::function<AuthorityLookupDialog*(const ServiceEndpoints&)> open;
    // Index passed to query_entry: 1 where the query belongs in the second entry, as for the
    // title-mode person lookup and the series lookup.
    int entry;  // the entry typed into
    // The request parameter that must carry the query, with limit the only other one.
    QString key;
    QString query;
    QList<Field> fields;  // of the item served (001 is "a001", the VIAF number 4711)
    // The expected header texts, checked before any search so they cannot depend on the answer.
    QStringList columns;
    QStringList first_row;
    // What insert must store: subfield letters mapped to values, plus "viaf" or "001" for the
    // record number.
    LookupResult result;
};

// A 024 field with VIAF number 4711. The expected results show that person and genre-style lookups
// keep the record's 001 ("a001") instead, while the corporate, meeting, uniform-title and series
// lookups take 4711.
const Field VIAF = FakeAuthorityLookupService::viaf_024(QStringLiteral("4711"));

// Every case has its own key and query pair, so the items added for one member are never served to
// another, and each search finds exactly one row.
std::vector<MemberCase> member_cases() {
    return {
        {"person keeps its 001 as viaf",
         [](const ServiceEndpoints& e) { return new Dbn600PersonLookupDialog(nullptr, e); },
         0,
         "name",
         "Prus",
         {{"100",
           {sub('a', "Prus, Bolesław"), sub('c', "pseud."), sub('d', "(1847-1912)"), sub('t', "Lalka")}},
          VIAF},
         {"Nazwa osobowa (100$a/$b/$c)", "Daty (100$d)", "VIAF ID"},
         {"Prus, Bolesław pseud.", "(1847-1912)", "a001"},
         {{"a", "Prus, Bolesław"},
          {"b", ""},
          {"c", "pseud."},
          {"d", "(1847-1912)"},
          {"t", "Lalka"},
          {"viaf", "a001"}}},
        {"person in title mode sends and shows the title",
         [](const ServiceEndpoints& e) {
             // The trailing arguments give the window title and switch on title mode: a title
             // column appears between name and dates, and the query typed into entry 1 is sent
             // under "title".
             return new Dbn600PersonLookupDialog(nullptr, e, {}, {},
                                                 QStringLiteral("Wyszukaj osobe (700) – DBN BN"), true);
         },
         1,
         "title",
         "Lalka",
         {{"100", {sub('a', "Prus, Bolesław"), sub('d', "(1847-1912)"), sub('t', "Lalka")}}},
         {"Nazwa osobowa (100$a/$b/$c)", "Tytul dziela (100$t)", "Daty (100$d)", "VIAF ID"},
         {"Prus, Bolesław", "Lalka", "(1847-1912)", "a001"},
         {{"a", "Prus, Bolesław"},
          {"b", ""},
          {"c", ""},
          {"d", "(1847-1912)"},
          {"t", "Lalka"},
          {"viaf", "a001"}}},
        {"corporate body takes the VIAF number",
         [](const ServiceEndpoints& e) { return new Dbn110CorpLookupDialog(nullptr, e); },
         0,
         "name",
         "Biblioteka",
         {{"110", {sub('a', "Biblioteka Narodowa"), sub('b', "Zakład")}}, VIAF},
         {"Nazwa instytucji (110$a)", "Jednostka podrzedna (110$b)", "VIAF ID"},
         {"Biblioteka Narodowa", "Zakład", "4711"},
         {{"a", "Biblioteka Narodowa"}, {"b", "Zakład"}, {"viaf", "4711"}}},
        {"meeting shows its non-empty parts in parentheses",
         [](const ServiceEndpoints& e) { return new Dbn111EventLookupDialog(nullptr, e); },
         0,
         "name",
         "Konferencja",
         {{"111", {sub('a', "Konferencja"), sub('n', ""), sub('d', "2020"), sub('c', "Kraków")}}, VIAF},
         {"Nazwa imprezy (111$a/$n/$c)", "Data (111$d)", "VIAF ID"},
         {"Konferencja (2020 ; Kraków)", "2020", "4711"},
         {{"a", "Konferencja"}, {"n", ""}, {"d", "2020"}, {"c", "Kraków"}, {"viaf", "4711"}}},
        {"uniform title searches by title",
         [](const ServiceEndpoints& e) { return new Dbn130TitleLookupDialog(nullptr, e); },
         0,
         "title",
         "Biblia",
         {{"130", {sub('a', "Biblia")}}, VIAF},
         {"Tytul ujednolicony (130$a)", "VIAF ID"},
         {"Biblia", "4711"},
         {{"a", "Biblia"}, {"viaf", "4711"}}},
        {"geographic name searches by subject and keeps 001",
         [](const ServiceEndpoints& e) { return new Dbn651GeoLookupDialog(nullptr, e); },
         0,
         "subject",
         "Kraków",
         {{"151", {sub('a', "Kraków (woj. małopolskie)"), sub('x', "historia")}}, VIAF},
         {"Nazwa geograficzna (151$a)", "Doprecyzowanie (151$x)"},
         {"Kraków (woj. małopolskie)", "historia"},
         {{"a", "Kraków (woj. małopolskie)"}, {"x", "historia"}, {"001", "a001"}}},
        {"genre keeps 001",
         [](const ServiceEndpoints& e) { return new Dbn655FormLookupDialog(nullptr, e); },
         0,
         "subject",
         "Powieść",
         {{"155", {sub('a', "Powieść")}}},
         {"Forma/Gatunek (155$a)", "Doprecyzowanie (155$x)"},
         {"Powieść", ""},
         {{"a", "Powieść"}, {"x", ""}, {"001", "a001"}}},
        {"person with series takes the VIAF number",
         [](const ServiceEndpoints& e) { return new Dbn800LookupDialog(nullptr, e); },
         1,
         "title",
         "Dzieła",
         {{"100", {sub('a', "Mickiewicz, Adam"), sub('d', "(1798-1855)"), sub('t', "Dzieła")}}, VIAF},
         {"Osoba + Tytul serii (100$a...$t)", "Daty (100$d)", "VIAF ID"},
         {"Mickiewicz, Adam. Dzieła", "(1798-1855)", "4711"},
         {{"a", "Mickiewicz, Adam"},
          {"b", ""},
          {"c", ""},
          {"d", "(1798-1855)"},
          {"t", "Dzieła"},
          {"viaf", "4711"}}},
        {"topical descriptor keeps 001",
         [](const ServiceEndpoints& e) { return new DbnDescriptorLookupDialog(nullptr, e); },
         0,
         "subject",
         "Zamki",
         {{"150", {sub('a', "Zamki"), sub('x', "architektura")}}, VIAF},
         {"Haslo glowne (150$a)", "Doprecyzowanie (150$x)"},
         {"Zamki", "architektura"},
         {{"a", "Zamki"}, {"x", "architektura"}, {"001", "a001"}}},
    };
}

// For each member: open, check modality and headings, type the query, click Search, then check the
// request, the first row, its selection and what Insert returns.
TEST_F(AuthorityLookupTest, EachMemberSendsItsKeyShowsItsColumnsAndInsertsItsHeading) {
    for (const MemberCase& c : member_cases()) {
        SCOPED_TRACE(c.name);
        // Every served item has 001 "a001", the number the person, geographic, genre and
        // descriptor results expect.
        service.add(c.key, c.query, FakeAuthorityLookupService::item(QStringLiteral("a001"), c.fields));
        // The unique_ptr deletes the dialog at the end of each pass, so the next member starts
        // with a fresh window while the service keeps all earlier requests.
        std::unique_ptr<AuthorityLookupDialog> dialog(c.open(endpoints()));
        dialog->show();
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(headings(*dialog), c.columns);
        type_text(dialog->query_entry(c.entry), c.query);
        QTest::mouseClick(dialog->search_button(), Qt::LeftButton);
        // ASSERT inside the loop ends the whole test, so later members are not run once one
        // member's search fails.
        ASSERT_TRUE(wait_rows(*dialog, 1));

        {
            const auto requests = service.requests();
            ASSERT_FALSE(requests.empty());
            const auto& last = requests.back();
            // For example the first case sends name=Prus and limit=50 and nothing more.
            EXPECT_EQ(last.query_value(QStringLiteral("limit")), QStringLiteral("50"));
            EXPECT_EQ(last.query_value(c.key), c.query);
            // Two parameters: the typed key and limit; for instance no empty title goes with a
            // name search.
            EXPECT_EQ(last.query.size(), 2) << "only the typed query is sent";
        }
        EXPECT_EQ(row(*dialog, 0), c.first_row);
        // The single row comes back already selected, which is why Insert is enabled without
        // clicking it.
        EXPECT_TRUE(dialog->table()->topLevelItem(0)->isSelected());
        ASSERT_TRUE(dialog->insert_button()->isEnabled());
        QTest::mouseClick(dialog->insert_button(), Qt::LeftButton);
        // Insert hides the dialog and leaves the chosen heading in result().
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_TRUE(dialog->result().has_value());
        EXPECT_EQ(*dialog->result(), c.result);
    }
}

// Person lookup outside title mode: a handed-in title is not sent, and the notes pane follows the
// current row.
TEST_F(AuthorityLookupTest, PersonOutsideTitleModeSendsTheNameOnlyAndShowsNotes) {
    // The first item carries one 667 and two 670 fields, whose text the notes pane must list in
    // record order.
    auto item = FakeAuthorityLookupService::item(QStringLiteral("a1"),
                                                 {{"100", {sub('a', "Prus, Bolesław"), sub('t', "Lalka")}},
                                                  {"667", {sub('a', "Nota redakcyjna")}},
                                                  {"670", {sub('a', "Źródło 1")}},
                                                  {"670", {sub('a', "Źródło 2")}}});
    service.add("name", "Prus", item);
    // A second item under the same key and query; the fake serves both, so the table gets two
    // rows, a1 first.
    service.add("name", "Prus",
                FakeAuthorityLookupService::item(QStringLiteral("a2"), {{"100", {sub('a', "Prus, Jan")}}}));
    MessageBoxCatcher boxes;
    // The fourth argument is a title, while the person lookup is not in title mode here.
    Dbn600PersonLookupDialog dialog(nullptr, endpoints(), {}, QStringLiteral("Lalka"));
    dialog.show();
    // The default title names field 600 when no window title is passed.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wyszukaj osobe (600) – DBN BN"));
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Wpisz nazwisko i kliknij Szukaj."));
    // The title handed in starts the opening search as any prefill does; outside title mode it is
    // no query, so that search asks for one and sends nothing.
    ASSERT_TRUE(boxes.wait_for(1));
    // The refused opening search reports through an information box, not an error.
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Info"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Wpisz nazwisko i/lub tytul."));
    EXPECT_TRUE(service.requests().empty());
    // The refused search leaves the dialog ready for the next one.
    EXPECT_TRUE(dialog.search_button()->isEnabled());

    // Spaces around the name; the two items added under "Prus" still come back.
    type_text(dialog.query_entry(0), QStringLiteral("  Prus "));
    // In the person lookup Return in the name entry starts a search, unlike the series lookup's
    // name entry.
    QTest::keyClick(dialog.query_entry(0), Qt::Key_Return);
    ASSERT_TRUE(wait_rows(dialog, 2));
    ASSERT_EQ(service.requests().size(), 1u);
    // The title handed in at opening is still not sent, even with a name typed.
    EXPECT_FALSE(service.requests()[0].has_query(QStringLiteral("title")));
    // Three columns: the title column exists only in title mode.
    EXPECT_EQ(dialog.table()->columnCount(), 3);
    EXPECT_EQ(dialog.status_label()->text(),
              QStringLiteral("Znaleziono: 2 osob. Wybierz i kliknij \"Wstaw do formularza\"."));
    // Each 667 and 670 becomes "tag $a  text", one per line, in the order the record holds them.
    EXPECT_EQ(dialog.detail_text()->toPlainText(),
              QStringLiteral("667 $a  Nota redakcyjna\n670 $a  Źródło 1\n670 $a  Źródło 2"));

    // Row 1 has no notes, so the pane shows the placeholder text instead of staying empty.
    dialog.table()->setCurrentItem(dialog.table()->topLevelItem(1));
    EXPECT_EQ(dialog.detail_text()->toPlainText(), QStringLiteral("(brak pol 667/670 w tym rekordzie)"));
    // With no row selected, Insert is disabled and the notes pane is cleared completely.
    dialog.table()->clearSelection();
    EXPECT_FALSE(dialog.insert_button()->isEnabled());
    EXPECT_TRUE(dialog.detail_text()->toPlainText().isEmpty());

    // A double-click on a row inserts it, with no Insert click needed.
    double_click_row(dialog, 0);
    ASSERT_TRUE(dialog.result().has_value());
    // The result keeps 100 $t from the record although no column shows it.
    EXPECT_EQ(dialog.result()->value("t"), QStringLiteral("Lalka")) << "the title is kept though not shown";
}

// What the parsers pass over and how equal entries collapse.
struct ParseCase {
    // Names the case in SCOPED_TRACE.
    const char* name;
    // The lookup definition handed to parse_lookup_items; it also gives number_key.
    const LookupDef* def;
    std::vector<nlohmann::ordered_json> items;
    // $a of each entry that is kept, in kept order.
    QStringList kept_a;
    // For each kept entry, its value under the definition's number_key, or empty when the item has
    // none.
    QStringList kept_number;
};

// Calls the parser directly, with no dialog and no service involved.
TEST(AuthorityLookupParse, PassesOverUnreadableItemsAndKeepsTheFirstOfEqualOnes) {
    using F = FakeAuthorityLookupService;
    // Two VIAF numbers, so otherwise equal uniform titles can be told apart.
    const Field viaf1 = F::viaf_024(QStringLiteral("1"));
    const Field viaf2 = F::viaf_024(QStringLiteral("2"));
    // In the person case p1 and p2 differ only in 001 and collapse into p1, while p3 adds $d and
    // stays. For uniform titles a different VIAF number keeps a second row, and t3 repeats t1 and
    // is dropped. Only the first 100 $a counts; when it is empty the whole item goes.
    const std::vector<ParseCase> cases{
        {"equal persons give one row, the first",
         &DBN_600_DEF,
         {F::item("p1", {{"100", {sub('a', "Nowak, Jan")}}}),
          F::item("p2", {{"100", {sub('a', "Nowak, Jan")}}}),
          F::item("p3", {{"100", {sub('a', "Nowak, Jan"), sub('d', "1900-")}}})},
         {"Nowak, Jan", "Nowak, Jan"},
         {"p1", "p3"}},
        {"a first 100 $a that is empty passes the item over",
         &DBN_600_DEF,
         {F::item("p1", {{"100", {sub('a', "")}}, {"100", {sub('a', "Later, Name")}}})},
         {},
         {}},
        {"unreadable items are passed over",
         &DBN_600_DEF,
         {nlohmann::ordered_json(42), nlohmann::ordered_json::object(), nlohmann::ordered_json{{"marc", "x"}},
          F::item("p1", {{"110", {sub('a', "Not a person")}}}), F::item("p2", {{"100", {sub('a', "Kept")}}})},
         {"Kept"},
         {"p2"}},
        {"the same title under two VIAF numbers is two rows",
         &DBN_130_DEF,
         {F::item("t1", {{"130", {sub('a', "Biblia")}}, viaf1}),
          F::item("t2", {{"130", {sub('a', "Biblia")}}, viaf2}),
          F::item("t3", {{"130", {sub('a', "Biblia")}}, viaf1})},
         {"Biblia", "Biblia"},
         {"1", "2"}},
        {"a corporate body without VIAF is kept with an empty number",
         &DBN_110_DEF,
         {F::item("c1", {{"110", {sub('a', "Sejm")}}})},
         {"Sejm"},
         {""}},
        {"the series lookup needs 100 $t",
         &DBN_800_DEF,
         {F::item("s1", {{"100", {sub('a', "Bez, Tytułu")}}}),
          F::item("s2", {{"100", {sub('a', "Z"), sub('t', "Seria")}}})},
         {"Z"},
         {""}},
    };
    // Each case runs the parser once and compares the two kept lists.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList a, number;
        for (const LookupEntry& e : parse_lookup_items(*c.def, c.items)) {
            a.append(e.values.value("a"));
            // number_key is a Latin-1 C string in the definition; the person cases read back 001
            // values, the others a VIAF number or "".
            number.append(e.values.value(QString::fromLatin1(c.def->number_key)));
        }
        EXPECT_EQ(a, c.kept_a);
        EXPECT_EQ(number, c.kept_number);
    }
}

// One corporate-body dialog goes through an empty query, an HTTP error, a non-JSON answer and
// answers without items; the box count confirms which of these raise a box.
TEST_F(AuthorityLookupTest, FailuresAndEmptyAnswers) {
    MessageBoxCatcher boxes;
    Dbn110CorpLookupDialog dialog(nullptr, endpoints());
    dialog.show();

    // An empty query asks for one and sends nothing.
    QTest::mouseClick(dialog.search_button(), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Info"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Wpisz fraze do wyszukania."));
    EXPECT_TRUE(service.requests().empty());

    // A 300-character body with status 503: the box shows "BN HTTP 503: " followed by only the
    // first 200 characters.
    const QByteArray long_body(300, 'x');
    service.respond(FakeResponse::text(long_body, 503));
    type_text(dialog.query_entry(0), QStringLiteral("Sejm"));
    QTest::mouseClick(dialog.search_button(), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(2));
    EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Blad"));
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("BN HTTP 503: ") + QString(200, QLatin1Char('x')));
    EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical);
    // After the error the button is enabled again, the status reports failure and the table holds
    // no rows.
    ASSERT_TRUE(wait_idle(dialog));
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Blad wyszukiwania."));
    EXPECT_EQ(dialog.table()->topLevelItemCount(), 0);

    // An answer that is not JSON fails with the JSON reader's own message.
    service.respond(FakeResponse::text("<html>", 200));
    // The expected text comes from making the same JSON library fail on "<html>", so its wording
    // is not written into the test; ADD_FAILURE marks the case where it parses.
    QString reader_message;
    try {
        const auto parsed = nlohmann::ordered_json::parse("<html>");
        ADD_FAILURE() << "parsed: " << parsed.dump();
    } catch (const nlohmann::json::exception& e) {
        reader_message = QString::fromUtf8(e.what());
    }
    ASSERT_FALSE(reader_message.isEmpty());
    // No retyping: the entry still holds "Sejm" from the last search.
    QTest::mouseClick(dialog.search_button(), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(3));
    EXPECT_EQ(boxes.seen()[2].title, QStringLiteral("Blad"));
    EXPECT_EQ(boxes.seen()[2].text, reader_message);
    ASSERT_TRUE(wait_idle(dialog));
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Blad wyszukiwania."));

    // Answers without items are no rows, not failures.
    for (const char* body : {"null", "{}", "{\"authorities\": null}", "[1]"}) {
        SCOPED_TRACE(body);
        service.respond(FakeResponse::json(body));
        QTest::mouseClick(dialog.search_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] {
            return dialog.status_label()->text() ==
                   QStringLiteral("Nie znaleziono rekordow instytucji (110$a) dla podanej frazy.");
        }));
        EXPECT_FALSE(dialog.insert_button()->isEnabled());
    }
    // Still three boxes: none of the itemless answers raised one.
    EXPECT_EQ(boxes.seen().size(), 3u);
}

// A prefill starts the search on opening; without one, the dialog only shows its prompt.
TEST_F(AuthorityLookupTest, PrefillSearchesOnOpeningAndEmptyPrefillWaits) {
    service.add("subject", "Kraków", FakeAuthorityLookupService::item("g1", {{"151", {sub('a', "Kraków")}}}));
    {
        // No prefill: 300 ms pass without any request.
        Dbn651GeoLookupDialog idle(nullptr, endpoints());
        idle.show();
        QTest::qWait(300);
        EXPECT_TRUE(service.requests().empty());
        EXPECT_EQ(idle.status_label()->text(), QStringLiteral("Wpisz nazwe miejsca i kliknij Szukaj."));
    }
    // The third argument prefills the query, which is searched at once when the dialog is shown.
    Dbn651GeoLookupDialog dialog(nullptr, endpoints(), QStringLiteral("Kraków"));
    dialog.show();
    ASSERT_TRUE(wait_rows(dialog, 1));
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wyszukaj nazwe geograficzna (651) – DBN BN"));

    // The person lookup in title mode opened with a title alone searches by that title.
    service.add(
        "title", "Lalka",
        FakeAuthorityLookupService::item("p1", {{"100", {sub('a', "Prus, Bolesław"), sub('t', "Lalka")}}}));
    // Title mode with only a title prefilled: the opening search sends "title" and no "name".
    Dbn600PersonLookupDialog person(nullptr, endpoints(), {}, QStringLiteral("Lalka"),
                                    QStringLiteral("Wyszukaj osobe (700) – DBN BN"), true);
    person.show();
    ASSERT_TRUE(wait_rows(person, 1));
    // Two requests: the geographic search and this one, since the dialog without a prefill sent
    // none.
    ASSERT_EQ(service.requests().size(), 2u);
    EXPECT_FALSE(service.requests()[1].has_query(QStringLiteral("name")));
    EXPECT_TRUE(service.requests()[1].has_query(QStringLiteral("title")));
}

// The 300 ms delay keeps the first search running while the second Return arrives.
TEST_F(AuthorityLookupTest, ReturnTwiceStartsOneSearchAndTheSeriesNameEntryIgnoresReturn) {
    service.set_delay(300);
    Dbn800LookupDialog dialog(nullptr, endpoints());
    dialog.show();
    type_text(dialog.query_entry(0), QStringLiteral("Mickiewicz"));
    // In the series lookup Return in the name entry is ignored; 100 ms later the button is still
    // enabled, so no search began.
    QTest::keyClick(dialog.query_entry(0), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(dialog.search_button()->isEnabled()) << "Return in the name entry does nothing";

    // Two quick Returns in the title entry; the second arrives while the first search is still
    // running.
    QTest::keyClick(dialog.query_entry(1), Qt::Key_Return);
    QTest::keyClick(dialog.query_entry(1), Qt::Key_Return);
    // The status is set the moment the search starts, quoting both entries, the empty title
    // included.
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Szukam: name=\"Mickiewicz\" title=\"\"..."));
    ASSERT_TRUE(wait_idle(dialog));
    // Extra time for a second search, had one been queued, to reach the service before the count
    // is checked.
    QTest::qWait(100);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].query_value("name"), QStringLiteral("Mickiewicz"));
    // The empty title entry is not sent as a parameter.
    EXPECT_FALSE(service.requests()[0].has_query("title"));
}

// Closing the dialog, by its Close button or the window, never leaves a result, even with a row
// selected or a search under way.
TEST_F(AuthorityLookupTest, CancelAndCloseDuringSearchLeaveNoResult) {
    service.add("name", "Prus", FakeAuthorityLookupService::item("p1", {{"100", {sub('a', "Prus")}}}));
    {
        Dbn600PersonLookupDialog dialog(nullptr, endpoints(), QStringLiteral("Prus"));
        dialog.show();
        ASSERT_TRUE(wait_rows(dialog, 1));
        // A row is selected after the search, yet Close leaves no result.
        QTest::mouseClick(dialog.close_button(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.result().has_value());
    }
    // Each answer now takes 400 ms, so the window closes before the search ends.
    service.set_delay(400);
    Dbn600PersonLookupDialog dialog(nullptr, endpoints());
    dialog.show();
    type_text(dialog.query_entry(0), QStringLiteral("Prus"));
    QTest::mouseClick(dialog.search_button(), Qt::LeftButton);
    // The status text captured while searching; it must be the same at the end.
    const QString searching = dialog.status_label()->text();
    EXPECT_EQ(searching, QStringLiteral("Szukam: name=\"Prus\"..."));
    dialog.close();  // the window frame
    // A job that had not reached the service when the window closed never asks it; one that had
    // gets its late answer, which is dropped.
    wait_until([&] { return service.requests().size() == 1; }, 1500);
    // 800 ms is longer than the 400 ms delay, so any late answer has arrived by now.
    QTest::qWait(800);
    EXPECT_FALSE(dialog.result().has_value());
    EXPECT_EQ(dialog.table()->topLevelItemCount(), 0);
    // The late answer changed neither table nor status.
    EXPECT_EQ(dialog.status_label()->text(), searching);
}

// Descriptor lookup given a callback: headings are added while the dialog stays open, and related
// terms start their own searches.
TEST_F(AuthorityLookupTest, DescriptorAddsHeadingsWhileOpenAndSearchesRelatedTerms) {
    service.add("subject", "Zamki",
                FakeAuthorityLookupService::item("d1", {{"150", {sub('a', "Zamki"), sub('x', "historia")}},
                                                        {"550", {sub('a', "Fortyfikacje")}},
                                                        {"550", {sub('a', "Pałace")}}}));
    service.add("subject", "Pałace", FakeAuthorityLookupService::item("d2", {{"150", {sub('a', "Pałace")}}}));
    std::vector<LookupResult> added;
    // The fourth argument is the callback; with it, adding calls back instead of closing the
    // dialog.
    DbnDescriptorLookupDialog dialog(nullptr, endpoints(), QStringLiteral("Zamki"),
                                     [&](const LookupResult& r) { added.push_back(r); });
    dialog.show();
    ASSERT_TRUE(wait_rows(dialog, 1));
    ASSERT_TRUE(dialog.direct_insert_button()->isEnabled());
    // Both 550 fields are listed, formatted like the notes.
    ASSERT_EQ(dialog.related_list()->count(), 2);
    EXPECT_EQ(dialog.related_list()->item(1)->text(), QStringLiteral("550 $a  Pałace"));

    // Two clicks give two identical calls; repeats are not filtered out.
    QTest::mouseClick(dialog.direct_insert_button(), Qt::LeftButton);
    QTest::mouseClick(dialog.direct_insert_button(), Qt::LeftButton);
    ASSERT_EQ(added.size(), 2u);
    // The descriptor result carries 001 "d1" as its number.
    const LookupResult expected{{"a", "Zamki"}, {"x", "historia"}, {"001", "d1"}};
    EXPECT_EQ(added[0], expected);
    EXPECT_EQ(added[1], expected);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.result().has_value());
    EXPECT_EQ(dialog.status_label()->text(),
              QStringLiteral("Dodano: \"Zamki\". Możesz wyszukiwać kolejne deskryptory."));
    // The table keeps its row after adding, so further headings can be added.
    EXPECT_EQ(dialog.table()->topLevelItemCount(), 1);

    // A double-click on a row adds as well when the editor gave a callback.
    double_click_row(dialog, 0);
    EXPECT_EQ(added.size(), 3u);
    EXPECT_TRUE(dialog.isVisible());

    // A related term searches for itself; while that search runs another term only changes the entry.
    service.set_delay(400);
    // The "Pałace" line, second in the list.
    QListWidgetItem* palace = dialog.related_list()->item(1);
    dialog.related_list()->setCurrentItem(palace);
    // The signal is emitted directly, as an activation by keyboard or mouse would.
    emit dialog.related_list()->itemActivated(palace);
    // Activation copies the term without its "550 $a  " prefix into the entry and starts a search
    // at once, so the button is already disabled.
    EXPECT_EQ(dialog.query_entry(0)->text(), QStringLiteral("Pałace"));
    EXPECT_FALSE(dialog.search_button()->isEnabled());
    ASSERT_TRUE(wait_rows(dialog, 1));
    EXPECT_EQ(service.requests().back().query_value("subject"), QStringLiteral("Pałace"));
    // Two requests: the opening "Zamki" search and this one; adding headings sends none.
    EXPECT_EQ(service.requests().size(), 2u);
}

// Activating a related term while a search runs only changes the query and starts no second
// search.
TEST_F(AuthorityLookupTest, RelatedTermDuringSearchChangesTheQueryOnly) {
    service.add("subject", "Zamki",
                FakeAuthorityLookupService::item(
                    "d1", {{"150", {sub('a', "Zamki")}}, {"550", {sub('a', "Fortyfikacje")}}}));
    DbnDescriptorLookupDialog dialog(nullptr, endpoints(), QStringLiteral("Zamki"),
                                     [](const LookupResult&) {});
    dialog.show();
    ASSERT_TRUE(wait_rows(dialog, 1));
    // Keep the list line while a slow search clears the table.
    auto* line = new QListWidgetItem(QStringLiteral("550 $a  Fortyfikacje"));
    // A 400 ms delay keeps the button's search running while the line is activated.
    service.set_delay(400);
    QTest::mouseClick(dialog.search_button(), Qt::LeftButton);
    ASSERT_FALSE(dialog.search_button()->isEnabled());
    // The line is added only after the search began, so the table clearing cannot remove it first.
    dialog.related_list()->addItem(line);
    dialog.related_list()->setCurrentItem(line);
    // Activated during the search: the entry changes, no search is queued.
    emit dialog.related_list()->itemActivated(line);
    EXPECT_EQ(dialog.query_entry(0)->text(), QStringLiteral("Fortyfikacje"));
    ASSERT_TRUE(wait_idle(dialog));
    // Time for a queued search, had one been started, to reach the service.
    QTest::qWait(100);
    EXPECT_EQ(service.requests().size(), 2u) << "the opening search and the button's";
}

}  // namespace
}  // namespace orb
