// The authority search buttons: each opens its lookup with its title and the form's texts, and a
// chosen heading fills only the form values of its keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

#include "editor_lists_test_support.h"
#include "fakes/fake_authority_lookup_service.h"
#include "ui/background.h"
#include "ui/editor/editor_search.h"
#include "ui/lookup/dbn_lookups.h"

namespace orb::editor::lists_test {
namespace {

using fakes::FakeAuthorityLookupService;
using testing::WindowCatcher;

struct SearchCase {
    const char* handler;
    const char* title;
    std::vector<std::pair<const char*, const char*>> form;  // the search texts as typed
    QStringList queries;                                    // what the lookup's entries show
};

class EditorSearch : public ::testing::Test {
  protected:
    ~EditorSearch() override { background_pool()->waitForDone(); }
    EditorServices services() const {
        EditorServices s;
        s.endpoints.bn_base_url = lookup.base_url();
        return s;
    }
    FakeAuthorityLookupService lookup;
};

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
    ASSERT_EQ(authority_searches().size(), cases.size());
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.handler);
        ListsHarness h(services());
        for (const auto& [var, value] : c.form) h.set(q(var), q(value));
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
            modal = d->isModal() && d->parentWidget() == h.window.get();
            for (int i = 0; d->query_entry(i); ++i) queries.append(d->query_entry(i)->text());
            // With a text the lookup searches by itself; with none (the empty 800 form) it waits.
            const std::size_t asked = lookup.requests().size();
            if (queries.join(QString()).isEmpty()) {
                QTest::qWait(300);
                EXPECT_EQ(lookup.requests().size(), asked);
            } else {
                EXPECT_TRUE(wait_until([&] { return lookup.requests().size() > asked; }));
            }
            d->close_button()->click();
        });
        h.press(q(c.handler));
        EXPECT_EQ(catcher.count(), 1);
        EXPECT_EQ(title, q(c.title));
        EXPECT_EQ(queries, c.queries);
        EXPECT_TRUE(modal);
        QStringList after;
        for (const QString& name : h.form().var_names()) after.append(h.value(name));
        EXPECT_EQ(after, before);
    }
}

// Inserts the first row once the lookup's search has shown it.
void insert_first_row(AuthorityLookupDialog* d) {
    ASSERT_TRUE(
        wait_until([d] { return d->table()->topLevelItemCount() > 0 && d->search_button()->isEnabled(); }));
    d->table()->setCurrentItem(d->table()->topLevelItem(0));
    QTest::mouseClick(d->insert_button(), Qt::LeftButton);
}

TEST_F(EditorSearch, AChosenHeadingFillsOnlyTheValuesOfItsKeys) {
    lookup.add(q("name"), q("Znak"),
               FakeAuthorityLookupService::item(
                   q("x1"), {{q("110"), {sub('a', q("Społeczny Instytut Wydawniczy Znak"))}},
                             FakeAuthorityLookupService::viaf_024(q("123"))}));
    ListsHarness h(services());
    h.set(q("corp_110_a"), q("Znak"));
    h.set(q("corp_110_b"), q("Dział"));
    h.set(q("corp_110_n"), q("3"));
    h.set(q("corp_110_d"), q("2001"));
    h.set(q("corp_110_c"), q("Kraków"));
    WindowCatcher<AuthorityLookupDialog> catcher(insert_first_row);
    h.press(q("_open_110_corp_search"));
    ASSERT_EQ(catcher.count(), 1);
    EXPECT_EQ(h.value(q("corp_110_a")), q("Społeczny Instytut Wydawniczy Znak"));
    EXPECT_EQ(h.value(q("corp_110_b")), QString());  // the result's empty b
    EXPECT_EQ(h.value(q("corp_110_1")), q("123"));
    EXPECT_EQ(h.value(q("corp_110_n")), q("3"));
    EXPECT_EQ(h.value(q("corp_110_d")), q("2001"));
    EXPECT_EQ(h.value(q("corp_110_c")), q("Kraków"));
}

TEST_F(EditorSearch, APersonFillsTheFormButNotTheList) {
    lookup.add(
        q("name"), q("Lis"),
        FakeAuthorityLookupService::item(
            q("k700"),
            {{q("100"), {sub('a', q("Lis, Adam")), sub('d', q("1900-1980")), sub('t', q("Dzieła"))}}}));
    ListsHarness h(services());
    h.set(q("_700_a_var"), q("Lis"));
    h.set(q("_700_e_var"), q("tłumacz"));
    h.set(q("author_100_a"), q("Lis"));
    h.set(q("author_100_e"), q("autor"));
    WindowCatcher<AuthorityLookupDialog> catcher(insert_first_row);
    h.press(q("_open_700_person_search"));
    EXPECT_EQ(h.value(q("_700_a_var")), q("Lis, Adam"));
    EXPECT_EQ(h.value(q("_700_d_var")), q("1900-1980"));
    EXPECT_EQ(h.value(q("_700_t_var")), q("Dzieła"));
    EXPECT_EQ(h.value(q("_700_1_var")), q("k700"));
    EXPECT_EQ(h.value(q("_700_e_var")), q("tłumacz"));
    EXPECT_TRUE(h.ctx->form._700_items.isEmpty());
    EXPECT_TRUE(h.rows(q("_700_list")).isEmpty());

    // The 100 search does not take the title; its role stays.
    h.press(q("_open_100_person_search"));
    EXPECT_EQ(h.value(q("author_100_a")), q("Lis, Adam"));
    EXPECT_EQ(h.value(q("author_100_1")), q("k700"));
    EXPECT_EQ(h.value(q("author_100_e")), q("autor"));
    EXPECT_EQ(catcher.count(), 2);
}

}  // namespace
}  // namespace orb::editor::lists_test
