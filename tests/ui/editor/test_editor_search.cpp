// The authority search buttons: each opens its lookup with its title and the form's texts, and a
// chosen heading fills only the form values of its keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QTreeWidget>

#include "editor_lists_test_support.h"
#include "fakes/fake_authority_lookup_service.h"
#include "ui/background.h"
#include "ui/editor/editor_search.h"
#include "ui/lookup/dbn_lookups.h"

namespace orb::editor::lists_test {
namespace {

using fakes::FakeAuthorityLookupService;
using orb::testing::WindowCatcher;

// One authority search button: its handler, the window title its lookup must have, the form texts
// set before pressing it, and the texts its query entries must show, in entry order.
struct SearchCase {
    const char* handler;
    const char* title;
    std::vector<std::pair<const char*, const char*>> form;  // the search texts as typed
    QStringList queries;                                    // what the lookup's entries show
};

// Each test owns a fake authority lookup service, and services() points the BN base URL at it.
class EditorSearch : public ::testing::Test {
  protected:
    // The destructor body runs before the members are destroyed. Waiting for the background pool
    // here lets searches started on it finish while the fake lookup still exists.
    ~EditorSearch() override { background_pool()->waitForDone(); }
    EditorServices services() const {
        EditorServices s;
        s.endpoints.bn_base_url = lookup.base_url();
        return s;
    }
    FakeAuthorityLookupService lookup;
};

// For every search: set its texts, snapshot every form value, press the button and record what the
// lookup shows. Then close the lookup and check that the values are unchanged. The expected
// queries show the typed texts trimmed, e.g. " Prus " becomes "Prus" and "Lis " becomes "Lis".
TEST_F(EditorSearch, EveryButtonOpensItsLookupWithItsTitleAndTextsAndACancelChangesNothing) {
    const std::vector<SearchCase> cases = {
        {"_open_100_person_search",
         "Wyszukaj osobe (100) – DBN BN",
         {{"author_100_a", " Prus "}},
         {q("Prus")}},
        {"_open_700_person_search",
         "Wyszukaj osobe (700) – DBN BN",
         {{"_700_a_var", "Lis "}, {"_700_t_var", " Dzieła"}},
         {q("Lis"), q("Dzieła")}},
        {"_open_110_corp_search",
         "Wyszukaj instytucje (110) – DBN BN",
         {{"corp_110_a", "Znak"}},
         {q("Znak")}},
        {"_open_710_corp_search", "Wyszukaj instytucje (710) – DBN BN", {{"_710_a_var", "PWN"}}, {q("PWN")}},
        {"_open_111_event_search",
         "Wyszukaj impreze (111) – DBN BN",
         {{"meet_111_a", "Zjazd"}},
         {q("Zjazd")}},
        {"_open_711_event_search", "Wyszukaj impreze (711) – DBN BN", {{"_711_a_var", "Sejm"}}, {q("Sejm")}},
        {"_open_130_title_search",
         "Wyszukaj tytul ujednolicony (130) – DBN BN",
         {{"utitle_130_a", "Biblia"}},
         {q("Biblia")}},
        {"_open_730_title_search",
         "Wyszukaj tytul ujednolicony (730) – DBN BN",
         {{"_730_a_var", "Koran"}},
         {q("Koran")}},
        {"_open_830_title_search",
         "Wyszukaj tytul ujednolicony (830) – DBN BN",
         {{"_series_form_vars:830:a", "Seria"}},
         {q("Seria")}},
        {"_open_800_person_search",
         "Wyszukaj haslo osobowe + seria (800) – DBN BN",
         {{"_series_form_vars:800:a", ""}, {"_series_form_vars:800:t", ""}},
         {QString(), QString()}},
        {"_open_600_person_search",
         "Wyszukaj osobe (600) – DBN BN",
         {{"_600_a_var", "Mickiewicz"}},
         {q("Mickiewicz")}},
        {"_open_650_descriptor_search",
         "Wyszukaj Deskryptor BN (650)",
         {{"_650_a_var", "Koty"}},
         {q("Koty")}},
        {"_open_651_geo_search",
         "Wyszukaj nazwe geograficzna (651) – DBN BN",
         {{"_651_a_var", "Kraków"}},
         {q("Kraków")}},
        {"_open_655_form_search",
         "Wyszukaj forme/gatunek (655) – DBN BN",
         {{"_655_a_var", "Powieść"}},
         {q("Powieść")}},
    };
    // The table must have one case per registered search, so an added search fails here until it
    // gets a row.
    ASSERT_EQ(authority_searches().size(), cases.size());
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.handler);
        // A fresh harness per case, so values set for one search do not carry into the next.
        ListsHarness h(services());
        for (const auto& [var, value] : c.form) h.set(q(var), q(value));
        // The snapshot follows var_names() order, the same order `after` is taken in below.
        const QStringList before = [&] {
            QStringList values;
            for (const QString& name : h.form().var_names()) values.append(h.value(name));
            return values;
        }();
        QString title;
        QStringList queries;
        bool modal = false;
        WindowCatcher<AuthorityLookupDialog> catcher([&](AuthorityLookupDialog* d) {
            title = d->windowTitle();
            // The lookup must be modal and parented to the harness window.
            modal = d->isModal() && d->parentWidget() == h.window.get();
            // The loop stops at the first index whose query_entry is null.
            for (int i = 0; d->query_entry(i); ++i) queries.append(d->query_entry(i)->text());
            // With a text the lookup searches by itself; with none (the empty 800 form) it waits.
            const std::size_t asked = lookup.requests().size();
            // The empty 800 case has no text to search, so after 300 ms no new request may have
            // been sent. Every other case must send one on its own.
            if (queries.join(QString()).isEmpty()) {
                QTest::qWait(300);
                EXPECT_EQ(lookup.requests().size(), asked);
            } else {
                EXPECT_TRUE(wait_until([&] { return lookup.requests().size() > asked; }));
            }
            // Closing instead of inserting is the cancel whose effect on the form is checked
            // below.
            d->close_button()->click();
        });
        h.press(q(c.handler));
        EXPECT_EQ(catcher.count(), 1);
        EXPECT_EQ(title, q(c.title));
        EXPECT_EQ(queries, c.queries);
        EXPECT_TRUE(modal);
        QStringList after;
        for (const QString& name : h.form().var_names()) after.append(h.value(name));
        // A cancelled lookup leaves every form value as it was.
        EXPECT_EQ(after, before);
    }
}

// Inserts the first row once the lookup's search has shown it.
void insert_first_row(AuthorityLookupDialog* d) {
    // Rows alone may show before the search ends. The enabled search button is also waited for
    // before anything is chosen.
    ASSERT_TRUE(
        wait_until([d] { return d->table()->topLevelItemCount() > 0 && d->search_button()->isEnabled(); }));
    d->table()->setCurrentItem(d->table()->topLevelItem(0));
    // A real mouse click on the insert button, so the path taken is the one a user's click takes.
    QTest::mouseClick(d->insert_button(), Qt::LeftButton);
}

using Values = std::vector<std::pair<const char*, const char*>>;
using Fake = FakeAuthorityLookupService;

// One search with the form set before it, the authority item the fake returns for its key and
// text, and the values choosing it must write.
struct PickCase {
    const char* handler;
    Values form;  // the form before the search: its search texts and values that must stay
    // The authority record the lookup finds, under its search key and text.
    const char* key;
    const char* text;
    nlohmann::ordered_json item;
    // Each case differs only in the values listed here. The test starts from a full snapshot and
    // overwrites just these.
    Values expected;  // the form values the chosen heading writes; every other value stays
};

// Every list of the editor with its number of entries, and every list box with its rows.
QMap<QString, QStringList> lists_of(ListsHarness& h) {
    // The snapshot maps each list member's tag to its entry count, as a one-string list. It also
    // maps each widget name that is a QListWidget to that box's rows, so one map comparison covers
    // both.
    QMap<QString, QStringList> out;
    for (const auto* members : {&entry_list_members(), &heading_list_members(), &series_list_members()}) {
        for (const ListMember& m : *members) out.insert(m.tag, {QString::number(m.ops.count(*h.ctx))});
    }
    for (const QString& name : h.ctx->widgets.names()) {
        if (h.ctx->widgets.get<QListWidget>(name)) out.insert(name, h.rows(name));
    }
    return out;
}

// Choosing the found heading ("Wstaw do formularza") in each search writes the values of the
// result's keys into its form (a key the result has no value for empties its value) and nothing
// else: no other form value and no list changes.
TEST_F(EditorSearch, AChosenHeadingFillsOnlyTheValuesOfItsKeys) {
    const std::vector<PickCase> cases = {
        {"_open_100_person_search",
         {{"author_100_a", " Prus "}, {"author_100_b", "X"}, {"author_100_e", "autor"}},
         "name",
         "Prus",
         Fake::item(q("k100"), {{q("100"),
                                 {sub('a', q("Prus, Bolesław")), sub('c', q("pisarz")),
                                  sub('d', q("1847-1912")), sub('t', q("Lalka"))}}}),
         // No $b in the heading empties the numbering; the 100 search does not take the title.
         {{"author_100_a", "Prus, Bolesław"},
          {"author_100_b", ""},
          {"author_100_c", "pisarz"},
          {"author_100_d", "1847-1912"},
          {"author_100_1", "k100"}}},
        {"_open_700_person_search",
         {{"_700_a_var", "Lis"},
          {"_700_e_var", "tłumacz"},
          {"author_100_a", "Lis"},
          {"author_100_e", "autor"}},
         "name",
         "Lis",
         Fake::item(
             q("k700"),
             {{q("100"), {sub('a', q("Lis, Adam")), sub('d', q("1900-1980")), sub('t', q("Dzieła"))}}}),
         {{"_700_a_var", "Lis, Adam"},
          {"_700_b_var", ""},
          {"_700_c_var", ""},
          {"_700_d_var", "1900-1980"},
          {"_700_t_var", "Dzieła"},
          {"_700_1_var", "k700"}}},
        {"_open_110_corp_search",
         {{"corp_110_a", "Znak"},
          {"corp_110_b", "Dział"},
          {"corp_110_n", "3"},
          {"corp_110_d", "2001"},
          {"corp_110_c", "Kraków"}},
         "name",
         "Znak",
         Fake::item(q("x1"), {{q("110"), {sub('a', q("Społeczny Instytut Wydawniczy Znak"))}},
                              Fake::viaf_024(q("123"))}),
         {{"corp_110_a", "Społeczny Instytut Wydawniczy Znak"}, {"corp_110_b", ""}, {"corp_110_1", "123"}}},
        {"_open_710_corp_search",
         {{"_710_a_var", "PWN"}, {"_710_t_var", "Rocznik"}, {"_710_e_var", "wydawca"}},
         "name",
         "PWN",
         Fake::item(
             q("x2"),
             {{q("110"), {sub('a', q("Państwowe Wydawnictwo Naukowe")), sub('b', q("Oddział w Łodzi"))}},
              Fake::viaf_024(q("456"))}),
         {{"_710_a_var", "Państwowe Wydawnictwo Naukowe"},
          {"_710_b_var", "Oddział w Łodzi"},
          {"_710_1_var", "456"}}},
        {"_open_111_event_search",
         {{"meet_111_a", "Zjazd"}, {"meet_111_e", "Sekcja"}},
         "name",
         "Zjazd",
         Fake::item(q("x3"), {{q("111"),
                               {sub('a', q("Zjazd Bibliotekarzy Polskich")), sub('n', q("7")),
                                sub('d', q("1936")), sub('c', q("Warszawa"))}},
                              Fake::viaf_024(q("789"))}),
         {{"meet_111_a", "Zjazd Bibliotekarzy Polskich"},
          {"meet_111_n", "7"},
          {"meet_111_d", "1936"},
          {"meet_111_c", "Warszawa"},
          {"meet_111_1", "789"}}},
        {"_open_711_event_search",
         {{"_711_a_var", "Sejm"}, {"_711_e_var", "Komisja"}, {"_711_1_var", "stary numer"}},
         "name",
         "Sejm",
         // Without an 024 the heading has no number: the old one goes.
         Fake::item(q("x4"), {{q("111"),
                               {sub('a', q("Sejm Czteroletni")), sub('n', q("1")), sub('d', q("1788-1792")),
                                sub('c', q("Warszawa"))}}}),
         {{"_711_a_var", "Sejm Czteroletni"},
          {"_711_n_var", "1"},
          {"_711_d_var", "1788-1792"},
          {"_711_c_var", "Warszawa"},
          {"_711_1_var", ""}}},
        {"_open_130_title_search",
         {{"utitle_130_a", "Biblia"}, {"utitle_130_n", "1"}},
         "title",
         "Biblia",
         Fake::item(q("x5"), {{q("130"), {sub('a', q("Biblia łacińska"))}}, Fake::viaf_024(q("111"))}),
         {{"utitle_130_a", "Biblia łacińska"}, {"utitle_130_1", "111"}}},
        {"_open_730_title_search",
         {{"_730_a_var", "Koran"}, {"_730_l_var", "pol"}},
         "title",
         "Koran",
         Fake::item(q("x6"), {{q("130"), {sub('a', q("Koran polski"))}}, Fake::viaf_024(q("222"))}),
         {{"_730_a_var", "Koran polski"}, {"_730_1_var", "222"}}},
        {"_open_830_title_search",
         {{"_series_form_vars:830:a", "Seria"}, {"_series_form_vars:830:n", "5"}},
         "title",
         "Seria",
         Fake::item(q("x7"), {{q("130"), {sub('a', q("Seria Literacka"))}}, Fake::viaf_024(q("333"))}),
         {{"_series_form_vars:830:a", "Seria Literacka"}, {"_series_form_vars:830:1", "333"}}},
        {"_open_800_person_search",
         {{"_series_form_vars:800:a", "Sienkiewicz"},
          {"_series_form_vars:800:t", "Dzieła"},
          {"_series_form_vars:800:v", "12"}},
         "name",
         "Sienkiewicz",
         Fake::item(q("x8"), {{q("100"),
                               {sub('a', q("Sienkiewicz, Henryk")), sub('c', q("pisarz")),
                                sub('d', q("1846-1916")), sub('t', q("Dzieła wszystkie"))}},
                              Fake::viaf_024(q("444"))}),
         {{"_series_form_vars:800:a", "Sienkiewicz, Henryk"},
          {"_series_form_vars:800:b", ""},
          {"_series_form_vars:800:c", "pisarz"},
          {"_series_form_vars:800:d", "1846-1916"},
          {"_series_form_vars:800:t", "Dzieła wszystkie"},
          {"_series_form_vars:800:1", "444"}}},
        {"_open_600_person_search",
         {{"_600_a_var", "Mickiewicz"}, {"_600_x_var", "w literaturze"}},
         "name",
         "Mickiewicz",
         Fake::item(q("k600"), {{q("100"), {sub('a', q("Mickiewicz, Adam")), sub('d', q("1798-1855"))}}}),
         {{"_600_a_var", "Mickiewicz, Adam"},
          {"_600_b_var", ""},
          {"_600_c_var", ""},
          {"_600_d_var", "1798-1855"},
          {"_600_1_var", "k600"}}},
        {"_open_650_descriptor_search",
         {{"_650_a_var", "Koty"}},
         "subject",
         "Koty",
         Fake::item(q("k650"), {{q("150"), {sub('a', q("Koty domowe")), sub('x', q("hodowla"))}}}),
         {{"_650_a_var", "Koty domowe"}, {"_650_x_var", "hodowla"}, {"_650_1_var", "k650"}}},
        {"_open_651_geo_search",
         {{"_651_a_var", "Kraków"}, {"_651_y_var", "1939-1945"}},
         "subject",
         "Kraków",
         Fake::item(q("k651"), {{q("151"), {sub('a', q("Kraków-Podgórze")), sub('x', q("historia"))}}}),
         {{"_651_a_var", "Kraków-Podgórze"}, {"_651_x_var", "historia"}, {"_651_1_var", "k651"}}},
        {"_open_655_form_search",
         {{"_655_a_var", "Powieść"}, {"_655_x_var", "stary"}, {"_655_v_var", "Forma"}},
         "subject",
         "Powieść",
         // A heading without $x empties the form's $x.
         Fake::item(q("k655"), {{q("155"), {sub('a', q("Powieść polska"))}}}),
         {{"_655_a_var", "Powieść polska"}, {"_655_x_var", ""}, {"_655_1_var", "k655"}}},
    };
    // One row per search of the editor.
    QStringList handlers, table;
    // The cases must follow authority_searches() in both set and order, compared by handler name.
    for (const AuthoritySearch& search : authority_searches()) handlers.append(search.handler);
    for (const PickCase& c : cases) table.append(q(c.handler));
    ASSERT_EQ(table, handlers);

    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.handler);
        // The fake now answers this key and text with the case's item. Items added in earlier
        // cases stay in the fake.
        lookup.add(q(c.key), q(c.text), c.item);
        ListsHarness h(services());
        for (const auto& [var, value] : c.form) h.set(q(var), q(value));
        // The expected values start as a copy of every current form value, so any value a case
        // does not list must stay as it is.
        QMap<QString, QString> expected;
        for (const QString& name : h.form().var_names()) expected.insert(name, h.value(name));
        for (const auto& [var, value] : c.expected) {
            // A listed name that is not a form value fails here instead of passing silently.
            ASSERT_TRUE(expected.contains(q(var))) << var;
            expected[q(var)] = q(value);
        }
        // The lists are taken before the pick. Choosing a heading must leave every list count and
        // list box unchanged.
        const QMap<QString, QStringList> lists = lists_of(h);

        // Each lookup that opens is answered by choosing its first found row.
        WindowCatcher<AuthorityLookupDialog> catcher(insert_first_row);
        h.press(q(c.handler));
        ASSERT_EQ(catcher.count(), 1);
        // Every form value is compared, not only the listed ones, so a stray write to another
        // value fails too.
        for (const QString& name : h.form().var_names())
            EXPECT_EQ(h.value(name), expected.value(name)) << name.toStdString();
        EXPECT_EQ(lists_of(h), lists);
    }
}

}  // namespace
}  // namespace orb::editor::lists_test
