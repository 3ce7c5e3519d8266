// The joint bibliographic lookup, driven with clicks and typed keys against the fake National
// Library and the fake Fostra catalogue.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "fakes/fake_bn_service.h"
#include "fakes/fake_fostra_service.h"
#include "services/api/bn_client.h"
#include "ui/lookup/bn_lookup.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeBnService;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

// Decodes the literal as UTF-8, so the Polish letters in these sources become the same characters
// the dialog shows and compares against.
QString u(const char* text) { return QString::fromUtf8(text); }

// A National Library item as the JSON search sends it, with its MARC in the service's JSON form.
json bn_item(const char* id_001, const char* isbn, const char* title, const char* author_100,
             const char* publisher, const char* form = "Książki", const char* item_author = "") {
    // The 001 field is always written, even when empty, which is how an item with no identifier
    // comes to show an empty IDBN; the 100 field is added only when author_100 is non-empty.
    json fields = json::array();
    fields.push_back({{"001", id_001}});
    // With no 100 field the item's own "author" is item_author when given, else the empty
    // author_100. For example, bn_item("", "", "Lalka : powieść", "", "Greg", "Książki", "Prus
    // B.") carries no 100 and the author "Prus B.", which is what the expected row shows.
    if (*author_100) {
        fields.push_back({{"100", {{"ind1", "1"}, {"ind2", " "}, {"subfields", {{{"a", author_100}}}}}}});
    }
    // The service pages by `id`, so every item needs its own.
    return {{"id", std::string("item-") + id_001 + "-" + title},
            {"isbnIssn", isbn},
            {"title", title},
            {"author", *item_author ? item_author : author_100},
            {"publisher", publisher},
            {"kind", "książka"},
            {"formOfWork", form},
            {"marc", {{"fields", fields}}}};
}

// The expected row for a catalogue record: source "Orbisca" and status "zweryfikowany" are fixed,
// and kind is given as the dialog displays it ("Książki"), not as the record stores it
// ("książki").
BnLookupRow fostra_row(const char* idek, const char* isbn, const char* kind, const char* title,
                       const char* author, const char* publisher) {
    return {u("Orbisca"), u("zweryfikowany"), u(idek), u(isbn), u(kind), u(title), u(author), u(publisher)};
}

// The expected row for a National Library item: source "BN", status "niezweryfikowany" and kind
// "książka", the same kind bn_item always sends.
BnLookupRow bn_row(const char* id, const char* isbn, const char* title, const char* author,
                   const char* publisher) {
    return {u("BN"), u("niezweryfikowany"), u(id), u(isbn), u("książka"), u(title), u(author), u(publisher)};
}

// Renders each row as its eight fields joined by " | ", one row per line, so a failed comparison
// prints the whole table legibly.
std::string describe(const QList<BnLookupRow>& rows) {
    QStringList lines;
    for (const BnLookupRow& r : rows) {
        lines << QStringList{r.source, r.status, r.bn_id, r.isbn, r.kind, r.title, r.author, r.publisher}
                     .join(QStringLiteral(" | "));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Holds both fakes, the endpoints that point at them and the dialog under test; each test builds
// the fakes' data first, then calls open, then drives the widgets.
class BnLookupDialogTest : public ::testing::Test {
  public:  // the case tables reach the widgets through the fixture
    // The account registered here has the same login and key that open hands the dialog, so
    // catalogue requests authenticate; only the two lookup services point at the fakes, the rest
    // stay as no_services gives them.
    void SetUp() override {
        fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3});
        endpoints.bn_base_url = bn.base_url();
        endpoints.fostra_api_url = fostra.api_url();
    }

    // The dialog goes first, then the test waits for the background pool to drain, because the
    // fakes are members destroyed only after TearDown returns.
    void TearDown() override {
        dialog.reset();
        // No search may outlive the fakes it talks to.
        EXPECT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    }

    // The account the main window would give, and whether it says the user moderates.
    void open(int limit = 100) {
        // When has_account is false read_fostra_auth is left unset, so the dialog gets no
        // catalogue credentials at all.
        BnLookupParentLink link;
        if (has_account)
            link.read_fostra_auth = [] { return std::optional<FostraAuth>(FostraAuth{"jan", "k1"}); };
        // Captures this, so moderator is read when the dialog asks, not when the link is built;
        // cases set it before calling open.
        link.can_moderate_fostra = [this] { return moderator; };
        open_with(link, limit);
    }
    // Assigning a new dialog destroys the one from an earlier case; main_window.get() is null
    // unless a test created the main window.
    void open_with(BnLookupParentLink link, int limit = 100) {
        dialog = std::make_unique<BnLookupDialog>(endpoints, std::move(link), limit, main_window.get());
        dialog->show();
        // Waiting for exposure ensures the mouse clicks that follow land on a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Every accessor looks the widget up by object name on each call, so it always reaches the
    // current dialog, even after a case reopens it.
    QLineEdit* author() { return find_named<QLineEdit>(dialog.get(), "author_entry"); }
    QLineEdit* title() { return find_named<QLineEdit>(dialog.get(), "title_entry"); }
    QLineEdit* publisher() { return find_named<QLineEdit>(dialog.get(), "publisher_entry"); }
    QComboBox* kind() { return find_named<QComboBox>(dialog.get(), "kind_combo"); }
    QPushButton* search_button() { return find_named<QPushButton>(dialog.get(), "search_button"); }
    QPushButton* insert_button() { return find_named<QPushButton>(dialog.get(), "insert_button"); }
    QPushButton* close_button() { return find_named<QPushButton>(dialog.get(), "close_button"); }
    QTreeWidget* table() { return find_named<QTreeWidget>(dialog.get(), "results_table"); }
    // Reads the status label's text, which the tests compare against the dialog's idle, searching,
    // found and error texts.
    QString status() { return find_named<QLabel>(dialog.get(), "status_label")->text(); }
    QLabel* failures() { return find_named<QLabel>(dialog.get(), "lookup_failures"); }

    // All three entries are always set, and an omitted publisher becomes empty, so a second fill
    // on the same dialog leaves nothing from the first.
    void fill(const QString& author_text, const QString& title_text, const QString& publisher_text = {}) {
        author()->setText(author_text);
        title()->setText(title_text);
        publisher()->setText(publisher_text);
    }
    // Both conditions are needed: the button alone is enabled before the click too, and the search
    // text only lasts while the search runs.
    bool search_finished() {
        return search_button()->isEnabled() && status() != u("Szukam w BN i Orbisca...");
    }
    void search() {
        // The click puts the dialog into its searching state synchronously
        // (ASecondSearchWhileOneRunsIsIgnored checks this right after a click), so the wait below
        // cannot succeed before the search has started.
        QTest::mouseClick(search_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_until([this] { return search_finished(); }));
    }

    // Columns 0 to 7 are read in the order of BnLookupRow's fields: source, status, IDBN, ISBN,
    // kind, title, author, publisher.
    QList<BnLookupRow> rows() {
        QList<BnLookupRow> out;
        for (int i = 0; i < table()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = table()->topLevelItem(i);
            out.append({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4),
                        item->text(5), item->text(6), item->text(7)});
        }
        return out;
    }
    // Item clicks go to the viewport, at the centre of the row's visual rectangle, which is in
    // viewport coordinates.
    void click_row(int index, bool twice = false) {
        QTreeWidgetItem* item = table()->topLevelItem(index);
        const QPoint at = table()->visualItemRect(item).center();
        if (twice) {
            // The first click of a double click presses the row the second one lands on.
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
        }
    }

    // Every request the National Library fake recorded since its last clear_requests.
    std::vector<RecordedRequest> bn_requests() { return bn.requests(); }
    // Only the catalogue's records.search requests are counted; any other calls the dialog makes
    // to the catalogue are left out.
    std::vector<RecordedRequest> fostra_searches() {
        return fostra.requests(QStringLiteral("records.search"));
    }

    // Defaults add a published book from PIW; passing another status or work type lets a test
    // check that such a record is kept out of the rows.
    void add_published(const char* idek, const char* isbn, const char* title_text, const char* authors,
                       const char* work_type = "książki", const char* publisher_text = "PIW",
                       const char* status_text = "published") {
        fostra.add_record({.idek = u(idek),
                           .isbn = u(isbn),
                           .title = u(title_text),
                           .authors = u(authors),
                           .status = u(status_text),
                           .work_type = u(work_type),
                           .publisher = u(publisher_text)});
    }

    // Each fake serves on its own URL, which SetUp writes into endpoints.
    FakeBnService bn;
    FakeFostraService fostra;
    // Starts from no_services so that only the two URLs set in SetUp are reachable.
    ServiceEndpoints endpoints = no_services();
    // Read by open: false gives the dialog a link without credentials.
    bool has_account = true;
    // Read through the can_moderate_fostra callback every time the dialog asks.
    bool moderator = false;
    std::unique_ptr<QWidget> main_window;  // before the dialog: a child goes first
    // Created by open_with and reset in TearDown, before the fakes go away.
    std::unique_ptr<BnLookupDialog> dialog;
};

}  // namespace

// A fresh dialog has made no request, has an enabled search button and a disabled insert button,
// and offers the fixed list of work types with "Książki" chosen.
TEST_F(BnLookupDialogTest, OpensIdleWithTheFormTheTableAndNoSearch) {
    open();
    EXPECT_EQ(dialog->windowTitle(), u("Znajdź IDBN/ISBN (BN + Orbisca)"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(status(), u("Gotowe."));
    EXPECT_TRUE(search_button()->isEnabled());
    EXPECT_FALSE(insert_button()->isEnabled());
    EXPECT_EQ(insert_button()->text(), u("Wstaw do głównego okna"));
    EXPECT_EQ(close_button()->text(), u("Zamknij"));

    QStringList kinds;
    for (int i = 0; i < kind()->count(); ++i) kinds << kind()->itemText(i);
    // The combo lists exactly bn_lookup_work_types, in its order: 22 entries, not editable, so
    // only those kinds can be chosen.
    EXPECT_EQ(kinds, bn_lookup_work_types());
    EXPECT_EQ(kinds.size(), 22);
    EXPECT_EQ(kind()->currentText(), u("Książki"));
    EXPECT_FALSE(kind()->isEditable());

    const QStringList headings = {u("Źródło"),     u("Status"), u("IDBN"),  u("ISBN/ISSN"),
                                  u("Typ zbioru"), u("Tytuł"),  u("Autor"), u("Wydawca")};
    // The widths apply to the heading at the same index, e.g. 250 for "Tytuł".
    const QList<int> widths = {95, 120, 120, 130, 90, 250, 190, 190};
    ASSERT_EQ(table()->columnCount(), headings.size());
    for (int i = 0; i < headings.size(); ++i) {
        EXPECT_EQ(table()->headerItem()->text(i), headings[i]);
        EXPECT_EQ(table()->columnWidth(i), widths[i]) << headings[i].toStdString();
    }
    EXPECT_EQ(table()->topLevelItemCount(), 0);
    EXPECT_TRUE(bn_requests().empty());
    EXPECT_TRUE(fostra_searches().empty());
}

// Of the five records, 12 ("review") and 15 ("draft") are not published and 13 is an audiobook, so
// the catalogue lists 11 and 14, and 11 only once although both variants find it; of the National
// Library items, 23 is not asked for because it is an audiobook.
TEST_F(BnLookupDialogTest, CatalogueRowsComeFirstThenNationalLibraryRowsInTheTablesColumns) {
    // Title search finds Lalka (twice: a verified copy and one in review) and an audiobook of a
    // kind not chosen; the author search finds Lalka again and Faraon.
    add_published("b0000000000011", "9788324012345", "Lalka", "Prus, Bolesław");
    add_published("b0000000000012", "9788324099999", "Lalka", "Prus, Bolesław", "książki", "PIW", "review");
    add_published("b0000000000013", "9788300000013", "Lalka", "Prus, Bolesław", "audiobooki");
    add_published("b0000000000014", "", "Faraon", "Prus, Bolesław", "książki", "Czytelnik");
    add_published("b0000000000015", "9788300000015", "Lalka", "Prus, Bolesław", "książki", "Wydawnictwo X",
                  "draft");
    bn.add_json_item(bn_item("b0000000000021", "9788307033620", "Lalka", "Prus, Bolesław (1847-1912)",
                             "Państwowy Instytut Wydawniczy"));
    // An empty 001 stays an empty IDBN; the author falls back to the item's own when 100 is missing.
    bn.add_json_item(bn_item("", "", "Lalka : powieść", "", "Greg", "Książki", "Prus B."));
    // Another kind of work is not asked for.
    bn.add_json_item(bn_item("b0000000000023", "", "Lalka", "Prus, Bolesław", "Greg", "Audiobooki"));

    open();
    // Created after open, so it sees only the boxes the search raises.
    MessageBoxCatcher boxes;
    fill(u("Prus"), u("Lalka"));
    search();

    const QList<BnLookupRow> expected = {
        fostra_row("b0000000000011", "9788324012345", "Książki", "Lalka", "Prus, Bolesław", "PIW"),
        fostra_row("b0000000000014", "", "Książki", "Faraon", "Prus, Bolesław", "Czytelnik"),
        bn_row("b0000000000021", "9788307033620", "Lalka", "Prus, Bolesław (1847-1912)",
               "Państwowy Instytut Wydawniczy"),
        bn_row("", "", "Lalka : powieść", "Prus B.", "Greg"),
    };
    EXPECT_EQ(rows(), expected) << describe(rows());
    // 4 is the two catalogue rows plus the two National Library rows, against the default limit of
    // 100.
    EXPECT_EQ(status(), u("Znaleziono: 4 (limit: 100)."));
    EXPECT_TRUE(boxes.seen().empty());

    // The first row is selected and current, so it can be inserted at once.
    EXPECT_EQ(table()->currentItem(), table()->topLevelItem(0));
    EXPECT_TRUE(table()->topLevelItem(0)->isSelected());
    EXPECT_TRUE(insert_button()->isEnabled());

    // Two catalogue searches, the title one first; the publisher was not given, so not sent.
    const auto searches = fostra_searches();
    // Author and title give two catalogue variants, title first, each sending its own word both as
    // q and as its own field.
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0].query_value("title"), u("Lalka"));
    EXPECT_EQ(searches[0].query_value("q"), u("Lalka"));
    EXPECT_FALSE(searches[0].has_query("author"));
    EXPECT_EQ(searches[1].query_value("author"), u("Prus"));
    EXPECT_EQ(searches[1].query_value("q"), u("Prus"));
    EXPECT_FALSE(searches[1].has_query("title"));
    for (const RecordedRequest& r : searches) {
        // Every variant asks only for published records and carries the dialog's limit.
        EXPECT_EQ(r.query_value("status"), u("published"));
        EXPECT_EQ(r.query_value("limit"), u("100"));
        EXPECT_FALSE(r.has_query("publisher"));
    }
    const auto bn_reqs = bn_requests();
    // The National Library is asked once, with both words and the chosen kind translated by
    // bn_form_of_work.
    ASSERT_EQ(bn_reqs.size(), 1u);
    EXPECT_EQ(bn_reqs[0].query_value("author"), u("Prus"));
    EXPECT_EQ(bn_reqs[0].query_value("title"), u("Lalka"));
    EXPECT_EQ(bn_reqs[0].query_value("formOfWork"), bn_form_of_work(u("Książki")));
    EXPECT_EQ(bn_reqs[0].query_value("limit"), u("100"));
}

// A publisher alone makes a single catalogue search whose q is the publisher itself; the text is
// trimmed first, so "  Czytelnik " is sent as "Czytelnik" and b2, from PIW, is left out.
TEST_F(BnLookupDialogTest, OnlyAPublisherIsOneCatalogueSearchByTheWordAndTheFilter) {
    add_published("b1", "9788300000001", "Zbrodnia i kara", "Dostojewski, Fiodor", "książki", "Czytelnik");
    add_published("b2", "9788300000002", "Idiota", "Dostojewski, Fiodor", "książki", "PIW");
    open();
    fill({}, {}, u("  Czytelnik "));
    search();

    const auto searches = fostra_searches();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query_value("q"), u("Czytelnik"));
    EXPECT_EQ(searches[0].query_value("publisher"), u("Czytelnik"));
    EXPECT_FALSE(searches[0].has_query("title"));
    EXPECT_FALSE(searches[0].has_query("author"));
    EXPECT_EQ(rows(), (QList<BnLookupRow>{fostra_row("b1", "9788300000001", "Książki", "Zbrodnia i kara",
                                                     "Dostojewski, Fiodor", "Czytelnik")}))
        << describe(rows());
}

// When a title is given, q is the title and the publisher travels only as a filter, so of the two
// Lalka records only b2, from PIW, is listed.
TEST_F(BnLookupDialogTest, WithATitleThePublisherOnlyFiltersTheVariant) {
    add_published("b1", "9788300000001", "Lalka", "Prus, Bolesław", "książki", "Czytelnik");
    add_published("b2", "9788300000002", "Lalka", "Prus, Bolesław", "książki", "PIW");
    open();
    fill({}, u("Lalka"), u("PIW"));
    search();

    const auto searches = fostra_searches();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query_value("q"), u("Lalka"));
    EXPECT_EQ(searches[0].query_value("title"), u("Lalka"));
    EXPECT_EQ(searches[0].query_value("publisher"), u("PIW"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0].bn_id, u("b2"));
}

// The chosen kind narrows catalogue rows only when it has a catalogue code: "Książki" keeps the
// book k1; "Starodruki" has no code, so every record is listed and the unknown code "komiksy" is
// shown unchanged; "Rękopisy" matches no record.
TEST_F(BnLookupDialogTest, KindOfWorkFiltersCatalogueRowsOnlyWhenTheCatalogueHasTheKind) {
    struct Case {
        const char* name;
        const char* kind;
        QStringList catalogue_ids;  // the catalogue rows listed, in order
        QStringList catalogue_kinds;
    };
    const std::vector<Case> cases = {
        {"Ksiazki keeps only the book code", "Książki", {u("k1")}, {u("Książki")}},
        {"Starodruki has no code: every kind is listed, unknown codes as they are",
         "Starodruki",
         {u("k1"), u("k2"), u("k3")},
         {u("Książki"), u("Gry i Zabawki"), u("komiksy")}},
        {"Gry i Zabawki matches its lower-case code", "Gry i Zabawki", {u("k2")}, {u("Gry i Zabawki")}},
        {"Rekopisy lower-cases its Polish letter", "Rękopisy", {}, {}},
    };
    add_published("k1", "9788300000001", "Kot w butach", "Perrault, Charles", "książki");
    add_published("k2", "9788300000002", "Kot w butach", "Perrault, Charles", "gry i zabawki");
    add_published("k3", "9788300000003", "Kot w butach", "Perrault, Charles", "komiksy");
    bn.add_json_item(bn_item("b1", "", "Kot w butach", "", "Nasza Księgarnia", "Starodruki"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The National Library fake records across cases, so each case clears it before counting
        // its single request.
        bn.clear_requests();
        open();
        // On a non-editable combo this only selects an existing item; the assertion makes sure the
        // kind named in the case is in the list.
        kind()->setCurrentText(u(c.kind));
        ASSERT_EQ(kind()->currentText(), u(c.kind));
        fill({}, u("Kot w butach"));
        search();

        QStringList ids, kinds;
        for (const BnLookupRow& r : rows()) {
            // Only catalogue rows are compared; the single National Library item only matters for
            // the request check below.
            if (r.source != u("Orbisca")) continue;
            ids << r.bn_id;
            kinds << r.kind;
        }
        EXPECT_EQ(ids, c.catalogue_ids);
        EXPECT_EQ(kinds, c.catalogue_kinds);
        const auto bn_reqs = bn_requests();
        ASSERT_EQ(bn_reqs.size(), 1u);
        // Every case asks the National Library once, with the kind translated by bn_form_of_work.
        EXPECT_EQ(bn_reqs[0].query_value("formOfWork"), bn_form_of_work(u(c.kind)));
    }
}

// The dialog's limit caps both sources, except that a moderator lifts the catalogue's: its request
// then asks for a page of 100 and all 5 records are listed, while the National Library still stops
// at 3 (5 + 3 = 8, with the unlimited-mode text in the status).
TEST_F(BnLookupDialogTest, RowLimitsOfBothSources) {
    struct Case {
        const char* name;
        int limit;
        bool moderator;
        int catalogue_rows;           // rows the catalogue lists
        const char* catalogue_limit;  // `limit` of the catalogue's request (its page size when unlimited)
        int bn_rows;
        bool bn_paged;  // more than one National Library page asked
        const char* status;
    };
    const std::vector<Case> cases = {
        {"limit 3 for a librarian holds for both sources", 3, false, 3, "3", 3, false,
         "Znaleziono: 6 (limit: 3)."},
        {"limit 3 for a moderator lifts only the catalogue's", 3, true, 5, "100", 3, false,
         "Znaleziono: 8 (tryb bez limitu dla user_lvl 1/2)."},
        {"limit 100 is one National Library page of 100", 100, false, 5, "100", 100, false,
         "Znaleziono: 105 (limit: 100)."},
        {"limit 150 takes every page and keeps the first 150", 150, false, 5, "150", 150, true,
         "Znaleziono: 155 (limit: 150)."},
    };
    // Five catalogue records, fewer than any case's page, so unlimited catalogue cases list all
    // five.
    for (int i = 0; i < 5; ++i) {
        const std::string id = "c" + std::to_string(i);
        add_published(id.c_str(), "", "Pan Tadeusz", "Mickiewicz, Adam");
    }
    // 230 items fill more than two National Library pages of 100, so limit 150 has to go past the
    // first page.
    for (int i = 0; i < 230; ++i) {
        const std::string id = "b" + std::to_string(1000 + i);
        bn.add_json_item(bn_item(id.c_str(), "", "Pan Tadeusz", "Mickiewicz, Adam", "Ossolineum"));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bn.clear_requests();
        fostra.clear_requests();
        moderator = c.moderator;
        open(c.limit);
        fill({}, u("Pan Tadeusz"));
        search();

        const QList<BnLookupRow> found = rows();
        int catalogue = 0, national = 0;
        // A row counts as National Library only when its source is "BN"; every other row counts as
        // catalogue.
        for (const BnLookupRow& r : found) (r.source == u("BN") ? national : catalogue)++;
        EXPECT_EQ(catalogue, c.catalogue_rows);
        EXPECT_EQ(national, c.bn_rows);
        EXPECT_EQ(status(), u(c.status));
        if (national > 0) {
            // Catalogue rows come first, so index catalogue is the first National Library row;
            // items keep the service's order, so limit 150 ends at b1149 (1000 + 150 - 1).
            EXPECT_EQ(found[catalogue].bn_id, u("b1000"));  // service order, from the first item
            EXPECT_EQ(found.last().bn_id, QStringLiteral("b%1").arg(1000 + c.bn_rows - 1));
        }

        const auto searches = fostra_searches();
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_EQ(searches[0].query_value("limit"), u(c.catalogue_limit));
        const auto bn_reqs = bn_requests();
        if (c.bn_paged) {
            EXPECT_GT(bn_reqs.size(), 1u);
        } else {
            ASSERT_EQ(bn_reqs.size(), 1u);
            // When the National Library is asked only once, its limit is the dialog's limit
            // itself, e.g. 3 or 100.
            EXPECT_EQ(bn_reqs[0].query_value("limit"), QString::number(c.limit));
        }
    }
}

// A catalogue failure never removes the National Library rows; it is shown as one plain-text line
// above the table, no message box is raised, and the next successful search clears it.
TEST_F(BnLookupDialogTest, AFailingCatalogueIsSaidAboveTheNationalLibraryRows) {
    struct Case {
        const char* name;
        bool account;
        std::optional<FakeResponse> failure;
        bool first_only;  // only the first (title) variant fails
        int catalogue_rows;
        std::size_t catalogue_requests;
        QString line;  // empty: no line; ending in "*": a prefix, the transport's words follow
    };
    const std::vector<Case> cases = {
        {"no account: the catalogue is not asked", false, std::nullopt, false, 0, 0, QString()},
        {"an answer without records is no failure", true,
         FakeResponse::json(R"({"ok":true,"results":[],"total":0})"), false, 0, 2, QString()},
        {"refusal of the title variant: the author variant is still asked", true,
         FakeFostraService::refusal(500, u("Awaria <b>bazy</b>")), true, 1, 2,
         u("Fostra: Awaria <b>bazy</b>")},
        {"every search refused: said once", true, FakeFostraService::refusal(401, u("Zły klucz")), false, 0,
         2, u("Fostra: Zły klucz")},
        {"answered by a page", true, FakeFostraService::html_page(), false, 0, 2,
         u("Fostra: API Fostra zwróciło niepoprawny JSON (HTTP 200).")},
        {"not answered (connection closed)", true, FakeFostraService::dropped(), false, 0, 2,
         u("Fostra: Brak połączenia z API Fostra: *")},
        {"answer that is not JSON", true, FakeFostraService::not_json(), false, 0, 2,
         u("Fostra: API Fostra zwróciło niepoprawny JSON (HTTP 200).")},
    };
    // Found by the author variant only.
    add_published("c1", "9788300000001", "Sonety krymskie", "Mickiewicz, Adam");
    bn.add_json_item(bn_item("b1", "9788304000001", "Pan Tadeusz", "Mickiewicz, Adam", "Ossolineum"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fostra.clear_requests();
        // Held in a shared_ptr so that every copy of the handler increments the same counter.
        auto calls = std::make_shared<std::atomic<int>>(0);
        fostra.set_handler(QStringLiteral("records.search"),
                           [this, c, calls](const RecordedRequest& request) {
                               const int call = (*calls)++;
                               // With first_only, only call 0, the title variant that is sent
                               // first, fails; the author variant, which is the one that finds c1,
                               // is still answered, so that case lists one catalogue row.
                               if (c.failure && (!c.first_only || call == 0)) return *c.failure;
                               return fostra.answer(request);
                           });
        // The no-account case makes no catalogue request, so its handler is never called.
        has_account = c.account;
        open();
        MessageBoxCatcher boxes;
        fill(u("Mickiewicz"), u("Pan Tadeusz"));
        search();

        QList<BnLookupRow> expected;
        if (c.catalogue_rows) {
            expected << fostra_row("c1", "9788300000001", "Książki", "Sonety krymskie", "Mickiewicz, Adam",
                                   "PIW");
        }
        expected << bn_row("b1", "9788304000001", "Pan Tadeusz", "Mickiewicz, Adam", "Ossolineum");
        EXPECT_EQ(rows(), expected) << describe(rows());
        // The count follows the rows: 2 when c1 survives, otherwise 1.
        EXPECT_EQ(status(), QStringLiteral("Znaleziono: %1 (limit: 100).").arg(expected.size()));
        EXPECT_EQ(fostra_searches().size(), c.catalogue_requests);
        EXPECT_EQ(failures()->isVisible(), !c.line.isEmpty());
        // The label stays plain text, so a refusal's "<b>" tags appear as written instead of being
        // rendered.
        EXPECT_EQ(failures()->textFormat(), Qt::PlainText);
        // A trailing "*" marks a prefix: the rest comes from the transport, and the line must
        // still fit on one line.
        if (c.line.endsWith(QLatin1Char('*'))) {
            EXPECT_TRUE(failures()->text().startsWith(c.line.chopped(1))) << failures()->text().toStdString();
            EXPECT_FALSE(failures()->text().contains(QLatin1Char('\n')));
        } else {
            EXPECT_EQ(failures()->text(), c.line);
        }
        // The line stands above the results.
        EXPECT_LT(failures()->mapTo(dialog.get(), QPoint(0, 0)).y(),
                  table()->mapTo(dialog.get(), QPoint(0, 0)).y());
        // Gives a box that arrives late a chance to appear before the check below.
        QTest::qWait(50);
        EXPECT_TRUE(boxes.seen().empty());  // said in the dialog, not in a box
    }

    // The next search that reaches the catalogue says nothing of the last one's failure.
    fostra.set_handler(QStringLiteral("records.search"),
                       [this](const RecordedRequest& request) { return fostra.answer(request); });
    search();
    EXPECT_EQ(rows().size(), 2);
    EXPECT_FALSE(failures()->isVisible());
    EXPECT_EQ(failures()->text(), QString());
}

// Each catalogue answer is delayed past LOOKUP_FOSTRA_TIMEOUT_MS; the search still completes with
// the National Library row alone.
TEST_F(BnLookupDialogTest, ACatalogueSlowerThanItsTimeOutIsLeftOut) {
    fostra.set_handler(QStringLiteral("records.search"), [this](const RecordedRequest& request) {
        FakeResponse answer = fostra.answer(request);
        answer.delay_ms = LOOKUP_FOSTRA_TIMEOUT_MS + 1500;
        return answer;
    });
    add_published("c1", "9788300000001", "Chłopi", "Reymont, Władysław");
    bn.add_json_item(bn_item("b1", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg"));
    open();
    MessageBoxCatcher boxes;
    // The publisher alone gives one catalogue variant, so only that one request has to time out.
    fill({}, {}, u("Greg"));
    search();
    EXPECT_EQ(rows(),
              (QList<BnLookupRow>{bn_row("b1", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg")}));
    // An answer that came too late is one that did not come.
    EXPECT_TRUE(failures()->isVisible());
    EXPECT_TRUE(failures()->text().startsWith(u("Fostra: Brak połączenia z API Fostra: ")))
        << failures()->text().toStdString();
    EXPECT_TRUE(boxes.seen().empty());
}

// When the parent's callbacks throw, or are left unset, the dialog goes on as if there were no
// account and no moderator rights: no catalogue request, and the status shows the ordinary limit.
TEST_F(BnLookupDialogTest, AParentThatCannotAnswerCountsAsNoAccountAndNoModerator) {
    bn.add_json_item(bn_item("b1", "", "Chłopi", "Reymont, Władysław", "Greg"));
    BnLookupParentLink link;
    link.read_fostra_auth = []() -> std::optional<FostraAuth> { throw std::runtime_error("config.json"); };
    link.can_moderate_fostra = []() -> bool { throw std::runtime_error("no access check"); };
    open_with(link);
    fill({}, u("Chłopi"));
    search();
    EXPECT_TRUE(fostra_searches().empty());
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(status(), u("Znaleziono: 1 (limit: 100)."));

    // A parent without the two answers behaves the same.
    open_with({});
    fill({}, u("Chłopi"));
    search();
    EXPECT_TRUE(fostra_searches().empty());
    EXPECT_EQ(rows().size(), 1);
}

// A National Library failure on a status or a time-out ends the search with a critical "Błąd" box,
// the error status and an empty table, even though the catalogue did answer.
TEST_F(BnLookupDialogTest, ANationalLibraryFailureShowsTheErrorAndNoRowsAtAll) {
    struct Case {
        const char* name;
        FakeResponse answer;
        QString message_start;  // empty: any message
    };
    const std::vector<Case> cases = {
        {"HTTP 500", FakeBnService::status(500, "Awaria"), u("BN JSON HTTP 500: Awaria")},
        {"HTTP 404 with a page", FakeBnService::status(404, "<html><body>Not Found</body></html>"),
         u("BN JSON HTTP 404: <html>")},
        {"slower than its time-out",
         FakeBnService::slow(LOOKUP_BN_TIMEOUT_MS + 1500, FakeResponse::json("{}")),
         {}},
    };
    add_published("c1", "9788300000001", "Chłopi", "Reymont, Władysław");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs its own failing answer for the JSON search, replacing the one from
        // the case before.
        bn.fail(FakeBnService::Json, c.answer);
        open();
        MessageBoxCatcher boxes;
        fill({}, u("Chłopi"));
        search();
        // wait_for(1) waits until the first box has been seen.
        ASSERT_TRUE(boxes.wait_for(1));
        EXPECT_EQ(boxes.seen()[0].title, u("Błąd"));
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
        EXPECT_FALSE(boxes.seen()[0].text.isEmpty());
        if (!c.message_start.isEmpty()) {
            EXPECT_TRUE(boxes.seen()[0].text.startsWith(c.message_start))
                << boxes.seen()[0].text.toStdString();
        }
        // Search is enabled again after the failure; insert stays disabled because there is no row
        // to select.
        EXPECT_EQ(status(), u("Błąd wyszukiwania."));
        // The catalogue answered, but its rows go with the failed search.
        EXPECT_FALSE(fostra_searches().empty());
        EXPECT_EQ(table()->topLevelItemCount(), 0);
        EXPECT_TRUE(search_button()->isEnabled());
        EXPECT_FALSE(insert_button()->isEnabled());
        // The catalogue's requests are cleared so that the next case's non-empty check only counts
        // its own.
        fostra.clear_requests();
    }
}

// Fields holding only spaces count as empty: an information box asks for a query, and neither
// service is asked.
TEST_F(BnLookupDialogTest, NoQueryAsksForOneWithoutSearching) {
    open();
    MessageBoxCatcher boxes;
    fill(u("   "), {}, u(" "));
    QTest::mouseClick(search_button(), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, u("Info"));
    EXPECT_EQ(boxes.seen()[0].text, u("Podaj przynajmniej Autor, Tytuł lub Wydawcę."));
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
    EXPECT_EQ(status(), u("Gotowe."));
    EXPECT_TRUE(search_button()->isEnabled());
    EXPECT_TRUE(bn_requests().empty());
    EXPECT_TRUE(fostra_searches().empty());
}

// The search's boxes stand over the main window that opened the dialog, not over the dialog.
TEST_F(BnLookupDialogTest, TheInfoAndErrorBoxesStandOverTheMainWindow) {
    // Shown and exposed before open, so the dialog gets a real window as its parent.
    main_window = std::make_unique<QWidget>();
    main_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window.get()));
    bn.fail(FakeBnService::Json, FakeBnService::status(500, "Awaria"));
    open();
    ASSERT_EQ(dialog->parentWidget(), main_window.get());

    struct Seen {
        QString title;
        QWidget* parent;
    };
    std::vector<Seen> seen;
    // Each box is closed with done(0) as soon as it appears, so its modal loop does not hold up
    // the test.
    WindowCatcher<QMessageBox> boxes([&seen](QMessageBox* box) {
        seen.push_back({box->windowTitle(), box->parentWidget()});
        box->done(0);
    });
    // The fields are still empty after open, which gives the "Info" box first.
    QTest::mouseClick(search_button(), Qt::LeftButton);  // nothing to search for
    ASSERT_TRUE(boxes.wait_for(1));
    fill({}, u("Chłopi"));
    search();
    ASSERT_TRUE(boxes.wait_for(2));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, u("Info"));
    EXPECT_EQ(seen[1].title, u("Błąd"));
    // Both boxes have the main window as parent, not the dialog.
    for (const Seen& s : seen) EXPECT_EQ(s.parent, main_window.get()) << s.title.toStdString();
}

// Return in any of the dialog's widgets starts exactly one new search, including the table with a
// selected row and the insert button; the dialog stays open and returns no result.
TEST_F(BnLookupDialogTest, ReturnAnywhereStartsASearchAndNeverInserts) {
    bn.add_json_item(bn_item("b1", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg"));
    struct Case {
        const char* name;
        std::function<QWidget*(BnLookupDialogTest&)> widget;
    };
    const std::vector<Case> cases = {
        {"title entry", [](BnLookupDialogTest& t) -> QWidget* { return t.title(); }},
        {"publisher entry", [](BnLookupDialogTest& t) -> QWidget* { return t.publisher(); }},
        {"combo box", [](BnLookupDialogTest& t) -> QWidget* { return t.kind(); }},
        {"result table with a selected row", [](BnLookupDialogTest& t) -> QWidget* { return t.table(); }},
        {"insert button", [](BnLookupDialogTest& t) -> QWidget* { return t.insert_button(); }},
        {"close button", [](BnLookupDialogTest& t) -> QWidget* { return t.close_button(); }},
    };
    open();
    fill({}, u("Chłopi"));
    search();
    // The search leaves its first row selected, which the table case relies on.
    ASSERT_EQ(rows().size(), 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bn.clear_requests();
        QWidget* target = c.widget(*this);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Waiting for the search to finish before counting ensures the single request is that
        // case's own.
        ASSERT_TRUE(wait_until([this] { return search_finished(); }));
        EXPECT_EQ(bn_requests().size(), 1u);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->lookup_result().has_value());
        EXPECT_EQ(rows().size(), 1);
    }
}

// The National Library answer takes a second, long enough for a Return key and a direct on_search
// call to arrive while the first search runs; neither sends a request.
TEST_F(BnLookupDialogTest, ASecondSearchWhileOneRunsIsIgnored) {
    bn.add_json_item(bn_item("b1", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg"));
    bn.fail(FakeBnService::Json,
            FakeBnService::slow(1000, FakeResponse::json(R"({"bibs":[],"nextPage":""})")));
    open();
    fill({}, u("Chłopi"));
    QTest::mouseClick(search_button(), Qt::LeftButton);
    // Checked right after the click: status, search button and insert button change before any
    // answer comes back.
    EXPECT_EQ(status(), u("Szukam w BN i Orbisca..."));
    EXPECT_FALSE(search_button()->isEnabled());
    EXPECT_FALSE(insert_button()->isEnabled());
    QTest::keyClick(title(), Qt::Key_Return);
    dialog->on_search();
    ASSERT_TRUE(wait_until([this] { return search_finished(); }));
    EXPECT_EQ(bn_requests().size(), 1u);
    // The slow answer holds an empty list, so the search ends with no row and insert stays
    // disabled.
    EXPECT_EQ(status(), u("Znaleziono: 0 (limit: 100)."));
    EXPECT_FALSE(insert_button()->isEnabled());
}

// Closing the dialog while its search runs throws the outcome away: no box, no rows and no result,
// whether the late answer holds a row or a failure.
TEST_F(BnLookupDialogTest, AnOutcomeAfterTheDialogClosedIsDropped) {
    struct Case {
        const char* name;
        FakeResponse answer;
    };
    const std::vector<Case> cases = {
        {"rows", FakeBnService::slow(
                     800, FakeResponse::json(R"({"bibs":[{"id":"b9","title":"Późny"}],"nextPage":""})"))},
        {"failure", FakeBnService::slow(800, FakeBnService::status(500, "Awaria"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bn.fail(FakeBnService::Json, c.answer);
        open();
        MessageBoxCatcher boxes;
        fill({}, u("Późny"));
        QTest::mouseClick(search_button(), Qt::LeftButton);
        QTest::mouseClick(close_button(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        // The wait for the pool to empty, plus 200 ms for any queued delivery, gives a late
        // outcome every chance to show itself.
        ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
        QTest::qWait(200);
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(table()->topLevelItemCount(), 0);
        EXPECT_FALSE(dialog->lookup_result().has_value());
    }
}

// Insert, by button or by double click, hides the dialog as accepted and hands back the row's IDBN
// and ISBN; a row without an ISBN hands back an empty one.
TEST_F(BnLookupDialogTest, InsertingARowHandsBackItsIdentifierAndIsbn) {
    bn.add_json_item(bn_item("b0000000000001", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg"));
    bn.add_json_item(bn_item("b0000000000002", "", "Chłopi. T. 2", "Reymont, Władysław", "Greg"));
    struct Case {
        const char* name;
        int row;
        bool double_click;
        const char* bn_id;
        const char* isbn;
    };
    const std::vector<Case> cases = {
        {"button on the first row, selected by the search", 0, false, "b0000000000001", "9788304000001"},
        {"button on a clicked row without an ISBN", 1, false, "b0000000000002", ""},
        {"double click", 1, true, "b0000000000002", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        fill({}, u("Chłopi"));
        search();
        ASSERT_EQ(rows().size(), 2);
        if (c.double_click) {
            click_row(c.row, true);
        } else {
            // Row 0 is already selected by the search, so only other rows need a click.
            if (c.row != 0) click_row(c.row);
            ASSERT_TRUE(table()->topLevelItem(c.row)->isSelected());
            ASSERT_TRUE(insert_button()->isEnabled());
            QTest::mouseClick(insert_button(), Qt::LeftButton);
        }
        EXPECT_FALSE(dialog->isVisible());
        // The qualified call reads QDialog's accept/reject code.
        EXPECT_EQ(dialog->QDialog::result(), QDialog::Accepted);
        ASSERT_TRUE(dialog->lookup_result().has_value());
        EXPECT_EQ(dialog->lookup_result()->bn_id, u(c.bn_id));
        EXPECT_EQ(dialog->lookup_result()->isbn, u(c.isbn));
    }
}

// Closing with Zamknij, the window frame or Escape hides the dialog without a result, even with a
// row selected and insert enabled.
TEST_F(BnLookupDialogTest, ClosingInAnyOtherWayHandsBackNothing) {
    bn.add_json_item(bn_item("b0000000000001", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg"));
    struct Case {
        const char* name;
        std::function<void(BnLookupDialogTest&)> close;
    };
    const std::vector<Case> cases = {
        {"Zamknij", [](BnLookupDialogTest& t) { QTest::mouseClick(t.close_button(), Qt::LeftButton); }},
        {"window frame", [](BnLookupDialogTest& t) { t.dialog->close(); }},
        {"Escape", [](BnLookupDialogTest& t) { QTest::keyClick(t.table(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        fill({}, u("Chłopi"));
        search();
        ASSERT_TRUE(insert_button()->isEnabled());
        c.close(*this);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->lookup_result().has_value());
    }
}

// The insert button is enabled exactly while a row is selected, and on_insert does nothing while
// no row is selected.
TEST_F(BnLookupDialogTest, InsertFollowsTheSelection) {
    bn.add_json_item(bn_item("b0000000000001", "9788304000001", "Chłopi", "Reymont, Władysław", "Greg"));
    open();
    fill({}, u("Chłopi"));
    search();
    ASSERT_TRUE(insert_button()->isEnabled());
    table()->clearSelection();
    EXPECT_FALSE(insert_button()->isEnabled());
    dialog->on_insert();  // nothing selected: nothing happens
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->lookup_result().has_value());
    click_row(0);
    EXPECT_TRUE(insert_button()->isEnabled());
}

// n1 has an "id" of null set through extra, while its IDBN column shows its idek; rows are
// recognised as repeats only when they have an id, so n1 appears once from each variant, while w1
// appears only once.
TEST_F(BnLookupDialogTest, CatalogueRowsWithoutAnIdAreNeverRepeats) {
    // Both variants find both records; the ones without an identifier are listed every time.
    fostra.add_record({.idek = u("n1"),
                       .title = u("Lalka"),
                       .authors = u("Prus, Bolesław"),
                       .status = u("published"),
                       .work_type = u("książki"),
                       .extra = QJsonObject{{"id", QJsonValue::Null}}});
    add_published("w1", "", "Lalka", "Prus, Bolesław");
    open();
    fill(u("Prus"), u("Lalka"));
    search();
    QStringList ids;
    for (const BnLookupRow& r : rows()) ids << r.bn_id;
    // Title variant rows come first (n1, w1), then the author variant adds only the n1 it cannot
    // match.
    EXPECT_EQ(ids, (QStringList{u("n1"), u("w1"), u("n1")}));
}

// A National Library answer of 200 that is no list of records is a failed half: the catalogue's
// rows stay, and the line says that the National Library's could not be read, beside the answers
// that hold a list (an empty one included) and the empty body the service gives for no record.
TEST_F(BnLookupDialogTest, ANationalLibraryAnswerThatIsNoListIsAFailedHalfBesideTheCatalogueRows) {
    struct Case {
        const char* name;
        FakeResponse answer;
        QStringList ids;  // the National Library rows
        bool failed;
    };
    const std::vector<Case> cases = {
        {"JSON without the list", FakeResponse::json(R"({"nextPage":""})"), {}, true},
        {"a null list", FakeResponse::json(R"({"bibs":null})"), {}, true},
        {"a list that is no list", FakeResponse::json(R"({"bibs":{"id":"b1"}})"), {}, true},
        {"a value that is no object", FakeResponse::json("[]"), {}, true},
        {"a page", FakeBnService::html_page(), {}, true},
        {"a body that cannot be read", FakeResponse::json(R"({"bibs":[{"id")"), {}, true},
        {"an empty body: no record", FakeBnService::empty_body(), {}, false},
        {"an empty list", FakeResponse::json(R"({"bibs":[],"nextPage":""})"), {}, false},
        {"items that are not objects are passed over",
         FakeResponse::json(R"({"bibs":[1,"b2",null,{"id":"b3"}]})"),
         {u("b3")},
         false},
    };
    // The single catalogue record stays first in every case, so the count is 1 plus the National
    // Library rows.
    add_published("c1", "9788300000001", "Lalka", "Prus, Bolesław");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bn.fail(FakeBnService::Json, c.answer);
        open();
        MessageBoxCatcher boxes;
        fill({}, u("Lalka"));
        search();
        QStringList sources, ids;
        for (const BnLookupRow& r : rows()) {
            sources << r.source;
            if (r.source == u("BN")) ids << r.bn_id;
        }
        EXPECT_EQ(sources.value(0), u("Orbisca"));  // the catalogue's row stays
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(status(), QStringLiteral("Znaleziono: %1 (limit: 100).").arg(1 + c.ids.size()));
        // The BN line is shown only in the failed cases, with a fixed text rather than the
        // parser's words.
        EXPECT_EQ(failures()->isVisible(), c.failed);
        EXPECT_EQ(failures()->text(),
                  c.failed ? u("BN: Biblioteka Narodowa zwróciła nieczytelną listę rekordów.") : QString());
        QTest::qWait(50);
        EXPECT_TRUE(boxes.seen().empty());  // said in the dialog, not in a box
    }
}

// Above 100 rows every page is read so: a later page that is no list keeps the rows read before it.
TEST_F(BnLookupDialogTest, ALaterPageThatIsNoListKeepsTheRowsReadSoFar) {
    add_published("c1", "", "Pan Tadeusz", "Mickiewicz, Adam");
    for (int i = 0; i < 230; ++i) {
        const std::string id = "b" + std::to_string(1000 + i);
        bn.add_json_item(bn_item(id.c_str(), "", "Pan Tadeusz", "Mickiewicz, Adam", "Ossolineum"));
    }
    // Only requests for a following page fail; the first JSON page is answered normally.
    bn.fail(FakeBnService::JsonNextPage, FakeBnService::html_page());
    open(150);
    MessageBoxCatcher boxes;
    fill({}, u("Pan Tadeusz"));
    search();
    const QList<BnLookupRow> found = rows();
    ASSERT_EQ(found.size(), 101) << describe(found.mid(0, 3));
    EXPECT_EQ(found.first().source, u("Orbisca"));
    EXPECT_EQ(found.last().bn_id, u("b1099"));
    EXPECT_EQ(status(), u("Znaleziono: 101 (limit: 150)."));
    EXPECT_EQ(failures()->text(), u("BN: Biblioteka Narodowa zwróciła nieczytelną listę rekordów."));
    EXPECT_TRUE(failures()->isVisible());
    EXPECT_TRUE(boxes.seen().empty());
}

// Each search's lines are its own: the second search, whose National Library half alone fails,
// says that and nothing of the catalogue's failure in the first; a third that fails on a status
// shows its box with no line left standing.
TEST_F(BnLookupDialogTest, EachSearchSaysOnlyItsOwnFailedHalves) {
    add_published("c1", "9788300000001", "Lalka", "Prus, Bolesław");
    bn.add_json_item(bn_item("b1", "9788304000001", "Lalka", "Prus, Bolesław", "PIW"));
    fostra.fail_next(QStringLiteral("records.search"), FakeFostraService::refusal(500, u("Awaria bazy")));
    open();
    MessageBoxCatcher boxes;
    fill({}, u("Lalka"));
    search();
    EXPECT_EQ(failures()->text(), u("Fostra: Awaria bazy"));
    EXPECT_EQ(rows().size(), 1);

    bn.fail(FakeBnService::Json, FakeResponse::json(R"({"bibs":null})"));
    search();
    EXPECT_EQ(failures()->text(), u("BN: Biblioteka Narodowa zwróciła nieczytelną listę rekordów."));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0].source, u("Orbisca"));

    bn.fail(FakeBnService::Json, FakeBnService::status(500, "Awaria"));
    search();
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, u("Błąd"));
    EXPECT_FALSE(failures()->isVisible());
    EXPECT_EQ(failures()->text(), QString());
}
