// The candidate choice after a search in both sources: the catalogue's published records first,
// the National Library record last, always offered in the dialog, driven with clicks and keys
// against the fake services.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "fakes/fake_bn_service.h"
#include "fakes/fake_fostra_service.h"
#include "marc/marc_rules.h"
#include "ui/app.h"
#include "ui/source_choice.h"
#include "ui_config_sandbox.h"
#include "ui_test_support.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeBnService;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;

namespace {

// The cleaned form of the ISBN. The first test types it with hyphens and expects this form in the
// request and in the rows.
const QString ISBN = QStringLiteral("9788324631766");
// Used as the National Library record's identifier and, in some tests, as a catalogue record's
// idek, so that an identifier search finds both.
const QString BN_ID = QStringLiteral("b0000004444441");

// What the cataloguer saw in one choice dialog.
struct SeenChoice {
    QString title;
    QStringList headers;
    QList<int> widths;
    QList<QStringList> rows;
    QString detail_at_opening;
    QStringList details;  // the detail line after each row was selected, in row order
    // The dialog's minimum size, taken when it opens.
    QSize minimum;
};

QTreeWidget* table_of(SourceChoiceDialog* d) { return find_named<QTreeWidget>(d, "candidate_table"); }
QString detail_of(SourceChoiceDialog* d) { return find_named<QLabel>(d, "candidate_detail")->text(); }

// The click goes to the viewport at the centre of the row's rectangle, where a tree widget
// receives its mouse events. With twice, a double click follows the single click.
void click_row(QTreeWidget* table, int row, bool twice = false) {
    const QPoint at = table->visualItemRect(table->topLevelItem(row)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
}

// Taken when the dialog opens, before the handler changes the selection, so the detail line is the
// one shown for the row selected at opening.
SeenChoice look_at(SourceChoiceDialog* d) {
    SeenChoice seen;
    seen.title = d->windowTitle();
    seen.minimum = d->minimumSize();
    QTreeWidget* table = table_of(d);
    for (int c = 0; c < table->columnCount(); ++c) {
        seen.headers.append(table->headerItem()->text(c));
        seen.widths.append(table->columnWidth(c));
    }
    for (int r = 0; r < table->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) cells.append(table->topLevelItem(r)->text(c));
        seen.rows.append(cells);
    }
    seen.detail_at_opening = detail_of(d);
    return seen;
}

class CandidateChoice : public ::testing::Test {
  public:
    void SetUp() override {
        // The same account is in the fake and in the config, at level 3, so the window starts with
        // access and its searches carry "jan" and "k1".
        fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3, .full_name = "Jan Nowak"});
        config.write_fostra_account(QStringLiteral("jan"), QStringLiteral("k1"));
        // The first 020 $a is empty and the second is padded with blanks. The first test expects
        // the row to show the first non-empty one, trimmed.
        bn_record = record_bytes({
            MarcField::control("001", "b0000004444441"),
            df("020", {sub('a', "")}),
            df("020", {sub('a', " 9788324631766 ")}),
            df("100", {sub('a', "Prus, Bolesław")}, '1'),
            df("245", {sub('a', "Lalka /")}, '1', '0'),
            df("264", {sub('a', "Warszawa :"), sub('b', "Czytelnik")}, ' ', '1'),
        });
        // The two catalogue records differ in 001 and title, so a test can tell which one was
        // loaded by comparing bytes.
        first_hit =
            record_bytes({MarcField::control("001", "VKR1"), df("245", {sub('a', "Lalka")}, '0', '0')});
        second_hit =
            record_bytes({MarcField::control("001", "VKR2"), df("245", {sub('a', "Lalka t. 2")}, '0', '0')});

        ServiceEndpoints endpoints = no_services();
        endpoints.bn_base_url = bn.base_url();
        endpoints.fostra_api_url = fostra.api_url();
        window = std::make_unique<App>(endpoints);
        window->show();
        // The window has to be exposed before focus and key clicks reach its widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override {
        // Fails the test if a background task is still running when the test ends, before the
        // fixture's fakes and window are destroyed.
        EXPECT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    }

    // Two published records in this order: the second has an empty idek and author and no cover or
    // publisher. The draft shares the ISBN, and the first test expects three rows, not four.
    void add_two_catalogue_records() {
        fostra.add_record({.idek = "f-77",
                           .isbn = "9788324631766",
                           .title = "Lalka",
                           .authors = "Prus, Bolesław",
                           .status = "published",
                           .cover_url = "/covers/1.jpg",
                           .publisher = "PIW",
                           .marc = first_hit});
        fostra.add_record({.idek = "",
                           .isbn = "9788324631766",
                           .title = "Lalka t. 2",
                           .authors = "",
                           .status = "published",
                           .marc = second_hit});
        // Neither a draft nor a record in review is a candidate.
        fostra.add_record({.isbn = "9788324631766", .title = "Szkic", .status = "draft", .marc = first_hit});
    }

    // Runs a search and answers its choice dialog with `act`; gives what the dialog showed.
    SeenChoice search_and_choose(bool by_isbn, const QString& typed,
                                 std::function<void(SourceChoiceDialog*)> act) {
        SeenChoice seen;
        // The handler first takes the snapshot, then selects each row in turn to record its detail
        // line. It selects row 0 again before act, so every act starts from the selection the
        // dialog opened with.
        WindowCatcher<SourceChoiceDialog> chooser([&](SourceChoiceDialog* d) {
            seen = look_at(d);
            QTreeWidget* table = table_of(d);
            for (int r = 0; r < table->topLevelItemCount(); ++r) {
                table->clearSelection();
                table->topLevelItem(r)->setSelected(true);
                seen.details.append(detail_of(d));
            }
            table->clearSelection();
            table->topLevelItem(0)->setSelected(true);
            act(d);
        });
        QLineEdit* entry = by_isbn ? isbn_entry() : bn_id_entry();
        entry->clear();
        // The text is typed and Return is pressed in the entry, so the search starts the way a
        // user starts it, not from the button.
        QTest::keyClicks(entry, typed);
        QTest::keyClick(entry, Qt::Key_Return);
        // Waits until exactly one dialog has appeared and the window is idle again.
        EXPECT_TRUE(wait_until([&] { return chooser.count() == 1 && search_finished(); }));
        return seen;
    }

    static std::function<void(SourceChoiceDialog*)> press(Qt::Key key) {
        // The key goes to the widget that has focus in the dialog, as it would for a user.
        return [key](SourceChoiceDialog* d) { QTest::keyClick(d->focusWidget(), key); };
    }
    static std::function<void(SourceChoiceDialog*)> click_row_then_ok(int row) {
        return [row](SourceChoiceDialog* d) {
            click_row(table_of(d), row);
            QTest::mouseClick(find_named<QPushButton>(d, "ok_button"), Qt::LeftButton);
        };
    }

    QLineEdit* isbn_entry() { return find_named<QLineEdit>(window.get(), "isbn_entry"); }
    QLineEdit* bn_id_entry() { return find_named<QLineEdit>(window.get(), "bn_id_entry"); }
    QPushButton* search_button() { return find_named<QPushButton>(window.get(), "search_button"); }
    QTreeWidget* field_list() { return find_named<QTreeWidget>(window.get(), "field_list"); }
    QString status() { return find_named<QLabel>(window.get(), "status_text")->text(); }
    // A search is over once the button is enabled again and the status no longer begins with
    // "Szukam".
    bool search_finished() {
        return search_button()->isEnabled() && !status().startsWith(QStringLiteral("Szukam"));
    }

    ConfigSandbox config;
    FakeBnService bn;
    FakeFostraService fostra;
    QByteArray bn_record, first_hit, second_hit;
    // Held by pointer, so a test can replace the window with one built from other settings.
    std::unique_ptr<App> window;
};

}  // namespace

TEST_F(CandidateChoice, CatalogueRecordsComeFirstInServiceOrderAndTheNationalLibraryLast) {
    bn.add_record(ISBN, BN_ID, bn_record);
    add_two_catalogue_records();
    MessageBoxCatcher boxes;
    const SeenChoice seen =
        search_and_choose(true, QStringLiteral("978-83-246-3176-6"), click_row_then_ok(1));

    EXPECT_EQ(seen.title, QStringLiteral("Wybór rekordu"));
    EXPECT_EQ(seen.minimum, QSize(900, 360));
    EXPECT_EQ(seen.headers, (QStringList{"Źródło", "Status", "ISBN", "Tytuł", "Autor", "Wydawca"}));
    EXPECT_EQ(seen.widths, (QList<int>{90, 130, 140, 300, 180, 180}));
    ASSERT_EQ(seen.rows.size(), 3);
    // The catalogue's "published" shows as "zweryfikowany"; the National Library row shows
    // "niezweryfikowany".
    EXPECT_EQ(seen.rows[0],
              (QStringList{"Fostra", "zweryfikowany", "9788324631766", "Lalka", "Prus, Bolesław", "PIW"}));
    EXPECT_EQ(seen.rows[1], (QStringList{"Fostra", "zweryfikowany", "9788324631766", "Lalka t. 2", "", ""}));
    // The National Library record: the first non-empty 020 $a, trimmed; the place of publication
    // from 264 stands under "Wydawca".
    EXPECT_EQ(seen.rows[2], (QStringList{"BN", "niezweryfikowany", "9788324631766", "Lalka /",
                                         "Prus, Bolesław", "Warszawa :"}));
    // Row 0 is selected at opening, so its line shows first, with its idek f-77 as ID.
    EXPECT_EQ(seen.detail_at_opening,
              QStringLiteral("Źródło: Fostra | Status: zweryfikowany | ISBN: 9788324631766 | ID: f-77"));
    ASSERT_EQ(seen.details.size(), 3);
    // The second catalogue record has an empty idek, so nothing follows "ID: ".
    EXPECT_EQ(seen.details[1],
              QStringLiteral("Źródło: Fostra | Status: zweryfikowany | ISBN: 9788324631766 | ID: "));
    // An ISBN search has no identifier to fall back on.
    EXPECT_EQ(seen.details[2],
              QStringLiteral("Źródło: BN | Status: niezweryfikowany | ISBN: 9788324631766 | ID: "));

    // The second catalogue record is loaded: parsed now, with the searched ISBN's identity.
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: Fostra."));
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(second_hit));
    // second_hit has two fields, 001 and 245, and the second line shows the 245 subfield.
    ASSERT_EQ(field_list()->topLevelItemCount(), 2);
    EXPECT_EQ(field_list()->topLevelItem(1)->text(2), QStringLiteral("$a Lalka t. 2"));
    // The searched ISBN becomes the record's ISBN, and its identifier is the chosen record's empty
    // idek.
    EXPECT_EQ(window->current_isbn(), QStringLiteral("9788324631766"));
    EXPECT_EQ(window->current_bn_id(), QString());
    EXPECT_TRUE(window->control_wanted(Control::SaveMrc));

    // The catalogue was asked with the account and the cleaned ISBN, for published records only.
    const auto asked = fostra.requests(QStringLiteral("records.search"));
    // Exactly one search request reached the catalogue, whatever the number of rows.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query_value(QStringLiteral("login")), QStringLiteral("jan"));
    EXPECT_EQ(asked[0].query_value(QStringLiteral("apikey")), QStringLiteral("k1"));
    EXPECT_EQ(asked[0].query_value(QStringLiteral("isbn")), ISBN);
    EXPECT_EQ(asked[0].query_value(QStringLiteral("status")), QStringLiteral("published"));
}

TEST_F(CandidateChoice, HowTheChoiceIsMadeDecidesWhichRecordIsLoaded) {
    bn.add_record(ISBN, BN_ID, bn_record);
    add_two_catalogue_records();
    struct Way {
        const char* what;
        std::function<void(SourceChoiceDialog*)> act;
        int loaded;  // 0, 1 catalogue hits; 2 the National Library record
    };
    // Each way answers a new search on the same window, so each one loads over the record the
    // previous way left.
    const std::vector<Way> ways = {
        {"Return takes the row selected at opening", press(Qt::Key_Return), 0},
        {"Enter on the keypad as well", press(Qt::Key_Enter), 0},
        {"a double click takes its row", [](SourceChoiceDialog* d) { click_row(table_of(d), 2, true); }, 2},
        {"Return after choosing a row with the arrow keys",
         [](SourceChoiceDialog* d) {
             // Row 0 is selected at opening, so one Down selects row 1.
             QTest::keyClick(table_of(d), Qt::Key_Down);
             QTest::keyClick(table_of(d), Qt::Key_Return);
         },
         1},
        {"Return with the focus on Anuluj still means OK",
         [](SourceChoiceDialog* d) {
             // Return with the focus on the cancel button still accepts the selected row.
             auto* cancel = find_named<QPushButton>(d, "cancel_button");
             cancel->setFocus();
             QTest::keyClick(cancel, Qt::Key_Return);
         },
         0},
    };
    // The arrays are indexed by Way::loaded: 0 and 1 are the catalogue records, 2 the National
    // Library record.
    const QByteArray* loaded[] = {&first_hit, &second_hit, &bn_record};
    const char* labels[] = {"Fostra", "Fostra", "BN"};
    // Only the first catalogue record has an idek. An ISBN search gives the National Library row
    // no identifier.
    const char* bn_ids[] = {"f-77", "", ""};
    for (const Way& way : ways) {
        search_and_choose(true, ISBN, way.act);
        EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(*loaded[way.loaded])) << way.what;
        EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: %1.").arg(labels[way.loaded]))
            << way.what;
        EXPECT_EQ(window->current_bn_id(), QString::fromUtf8(bn_ids[way.loaded])) << way.what;
        // Only a catalogue record with a cover link brings one.
        EXPECT_EQ(window->cover_url(), way.loaded == 0 ? QStringLiteral("/covers/1.jpg") : QString())
            << way.what;
    }
}

TEST_F(CandidateChoice, CancellingLeavesThePreviousRecordHeldAndTheViewsEmpty) {
    bn.add_record(ISBN, BN_ID, bn_record);
    const std::vector<std::pair<const char*, std::function<void(SourceChoiceDialog*)>>> ways = {
        {"Anuluj",
         [](SourceChoiceDialog* d) {
             QTest::mouseClick(find_named<QPushButton>(d, "cancel_button"), Qt::LeftButton);
         }},
        {"Escape", press(Qt::Key_Escape)},
        {"the window's close button", [](SourceChoiceDialog* d) { d->close(); }},
        {"OK with no row selected",
         [](SourceChoiceDialog* d) {
             // OK with nothing selected ends like a cancel.
             table_of(d)->clearSelection();
             QTest::mouseClick(find_named<QPushButton>(d, "ok_button"), Qt::LeftButton);
         }},
    };
    // A record is held before each cancelled search.
    search_and_choose(false, BN_ID, press(Qt::Key_Return));
    ASSERT_EQ(window->marc_bytes(), std::optional<QByteArray>(bn_record));
    // After each cancel the views are emptied and saving is not wanted, but the bytes and
    // identifier held before the search stay.
    for (const auto& [what, act] : ways) {
        MessageBoxCatcher boxes;
        search_and_choose(true, ISBN, act);
        EXPECT_EQ(status(), QStringLiteral("Anulowano wybór rekordu.")) << what;
        EXPECT_TRUE(search_button()->isEnabled()) << what;
        EXPECT_FALSE(window->control_wanted(Control::SaveMrc)) << what;
        EXPECT_EQ(field_list()->topLevelItemCount(), 0) << what;
        EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(bn_record)) << what;
        EXPECT_EQ(window->current_bn_id(), BN_ID) << what;
        EXPECT_TRUE(boxes.seen().empty()) << what;
    }
}

TEST_F(CandidateChoice, IdentifierSearchShowsTheSearchedIdentifierForARecordWithoutIsbn) {
    // The record has no 001 and no 020. Its author comes from 700 and its place from 260, there
    // being no 264.
    const QByteArray no_020 =
        record_bytes({df("245", {sub('a', "Bez ISBN")}, '0', '0'), df("260", {sub('a', "Kraków :")}),
                      df("700", {sub('a', "Kowalska, Anna")}, '1')});
    // Added with no ISBN, so only the identifier search finds it.
    bn.add_record(QString(), BN_ID, no_020);
    // A catalogue record whose status is empty and whose ISBN is empty.
    fostra.add_record({.idek = BN_ID,
                       .isbn = "",
                       .title = "Bez ISBN",
                       .status = "published",
                       .marc = first_hit,
                       .extra = QJsonObject{{"status", ""}}});
    const SeenChoice seen = search_and_choose(false, BN_ID, press(Qt::Key_Return));
    ASSERT_EQ(seen.rows.size(), 2);
    EXPECT_EQ(seen.rows[0], (QStringList{"Fostra", "-", "", "Bez ISBN", "", ""}));
    EXPECT_EQ(seen.rows[1],
              (QStringList{"BN", "niezweryfikowany", "", "Bez ISBN", "Kowalska, Anna", "Kraków :"}));
    // With no ISBN on the record, the National Library row's ID is the identifier that was
    // searched for.
    EXPECT_EQ(seen.details[1],
              QStringLiteral("Źródło: BN | Status: niezweryfikowany | ISBN:  | ID: %1").arg(BN_ID));
    EXPECT_EQ(window->current_bn_id(), BN_ID);
    EXPECT_EQ(window->current_isbn(), QString());
    // An identifier search sends the identifier as idek.
    EXPECT_EQ(fostra.requests(QStringLiteral("records.search"))[0].query_value(QStringLiteral("idek")),
              BN_ID);
}

TEST_F(CandidateChoice, ACatalogueRecordWithoutIsbnTakesTheSearchedIsbn) {
    // The extra object clears the record's isbn, so its row has no ISBN to show.
    fostra.add_record({.idek = "f-9",
                       .isbn = "",
                       .title = "Lalka",
                       .status = "published",
                       .marc = first_hit,
                       .extra = QJsonObject{{"isbn", ""}}});
    // The fake matches the ISBN filter on its own data; the record's row still says nothing.
    fostra.set_handler(QStringLiteral("records.search"), [this](const orb::fakes::RecordedRequest& r) {
        orb::fakes::RecordedRequest all = r;
        all.query.removeIf(
            [](const QPair<QString, QString>& kv) { return kv.first == "isbn" || kv.first == "q"; });
        return fostra.answer(all);
    });
    const SeenChoice seen = search_and_choose(true, ISBN, press(Qt::Key_Return));
    // The choice dialog opens even for a single candidate.
    ASSERT_EQ(seen.rows.size(), 1);  // a single candidate is still offered
    EXPECT_EQ(seen.rows[0][2], QString());
    // The record takes the searched ISBN and keeps its own idek as the identifier.
    EXPECT_EQ(window->current_isbn(), ISBN);
    EXPECT_EQ(window->current_bn_id(), QStringLiteral("f-9"));
    EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: Fostra."));
}

TEST_F(CandidateChoice, ASourceThatFailedIsSaidUnderTheTableAndTheChoiceIsStillOffered) {
    struct Case {
        const char* what;
        std::function<void(CandidateChoice&)> setup;
        const char* source;  // of the first row, the one chosen
        QString line;        // empty: no line; ending in "*": a prefix, the transport's words follow
    };
    const auto bn_has_it = [](CandidateChoice& t) { t.bn.add_record(ISBN, BN_ID, t.bn_record); };
    // Builds a setup that adds the National Library record and queues one answer for the next
    // catalogue search. The answer is captured by value, since each setup runs after this call
    // returns.
    const auto catalogue_answers = [&](FakeResponse answer) {
        return [&bn_has_it, answer](CandidateChoice& t) {
            bn_has_it(t);
            t.fostra.fail_next(QStringLiteral("records.search"), answer);
        };
    };
    // In this order: the catalogue's records stay from the first case on, the National Library's
    // from the third.
    const std::vector<Case> cases = {
        // A source that answered with no record is no failure.
        {"the National Library holds no record", [](CandidateChoice& t) { t.add_two_catalogue_records(); },
         "Fostra", QString()},
        {"the National Library fails",
         [](CandidateChoice& t) {
             // Both National Library requests fail, and the reported line names the JSON request.
             t.bn.fail_marc_with(500, "Awaria");
             t.bn.fail_json_with(500, "Awaria");
         },
         "Fostra", QStringLiteral("BN: BN JSON HTTP 500: Awaria")},
        {"the catalogue's search answered 500",
         catalogue_answers(FakeFostraService::refusal(500, "Awaria <b>bazy</b>")), "BN",
         QStringLiteral("Fostra: Awaria <b>bazy</b>")},
        {"the catalogue's search answered by a page", catalogue_answers(FakeFostraService::html_page()), "BN",
         QStringLiteral("Fostra: API Fostra zwróciło niepoprawny JSON (HTTP 200).")},
        {"the catalogue's search not answered", catalogue_answers(FakeFostraService::dropped()), "BN",
         QStringLiteral("Fostra: Brak połączenia z API Fostra: *")},
        {"the catalogue answers with no record",
         catalogue_answers(FakeResponse::json(R"({"ok":true,"results":[],"total":0})")), "BN", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the National Library answering normally, even after case two made
        // it fail.
        bn.clear_failures();
        c.setup(*this);
        MessageBoxCatcher boxes;
        bool shown = false;
        QString line;
        // The initial AutoText fails the PlainText check if the handler never read the label.
        Qt::TextFormat format = Qt::AutoText;
        QStringList sources;
        search_and_choose(true, ISBN, [&](SourceChoiceDialog* d) {
            auto* label = find_named<QLabel>(d, "source_failures");
            shown = label->isVisible();
            line = label->text();
            format = label->textFormat();
            QTreeWidget* table = table_of(d);
            for (int r = 0; r < table->topLevelItemCount(); ++r)
                sources.append(table->topLevelItem(r)->text(0));
            // Return accepts the row selected at opening, row 0, whose source is checked.
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        // The choice is offered as ever, with what the other source gave.
        ASSERT_FALSE(sources.isEmpty());
        EXPECT_EQ(sources.first(), QString::fromUtf8(c.source));
        EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: %1.").arg(c.source));
        EXPECT_EQ(shown, !c.line.isEmpty());
        // Plain text keeps markup such as "<b>bazy</b>" from the service as literal characters.
        EXPECT_EQ(format, Qt::PlainText);
        // A trailing '*' marks the text as a prefix. The size check requires some text after it.
        if (c.line.endsWith(QLatin1Char('*'))) {
            EXPECT_TRUE(line.startsWith(c.line.chopped(1))) << line.toStdString();
            EXPECT_GT(line.size(), c.line.size() - 1);
        } else {
            EXPECT_EQ(line, c.line);
        }
        // The pause lets a message box that comes late show up before the check that there is
        // none.
        QTest::qWait(50);
        EXPECT_TRUE(boxes.seen().empty());  // said in the dialog, not in a box
    }
}

TEST_F(CandidateChoice, NoCandidateAtAllShowsBrakDanychThenTheErrorLinesInSourceOrder) {
    struct Case {
        const char* what;
        std::function<void(CandidateChoice&)> setup;
        QString lines;  // empty: no error box
    };
    const std::vector<Case> cases = {
        {"neither source has the record", [](CandidateChoice&) {}, QString()},
        {"only the catalogue failed",
         [](CandidateChoice& t) {
             t.fostra.fail_next(QStringLiteral("records.search"),
                                FakeFostraService::refusal(503, "Przerwa <b>serwisu</b>"));
         },
         QStringLiteral("Fostra: Przerwa <b>serwisu</b>")},
        {"both failed",
         [](CandidateChoice& t) {
             t.bn.fail_marc_with(500, "Awaria");
             t.bn.fail_json_with(500, "Awaria");
             t.fostra.fail_next(QStringLiteral("records.search"), FakeFostraService::html_page(502));
         },
         QStringLiteral(
             "BN: BN JSON HTTP 500: Awaria\nFostra: API Fostra zwróciło niepoprawny JSON (HTTP 502).")},
        {"the catalogue's records have no MARC data",
         [](CandidateChoice& t) {
             // A catalogue record with no MARC data is not a candidate, so the outcome equals
             // finding nothing, with no error box.
             t.fostra.add_record({.isbn = "9788324631766", .title = "Bez MARC", .status = "published"});
         },
         QString()},
    };
    for (const Case& c : cases) {
        bn.clear_failures();
        c.setup(*this);
        MessageBoxCatcher boxes;
        // With no handler, the catcher only counts dialogs; none is expected to open.
        WindowCatcher<SourceChoiceDialog> chooser;
        isbn_entry()->setText(ISBN);
        QTest::keyClick(isbn_entry(), Qt::Key_Return);
        // "Brak danych" always comes first, and an error box follows it only if some source
        // failed.
        const std::size_t expected = c.lines.isEmpty() ? 1 : 2;
        ASSERT_TRUE(boxes.wait_for(expected)) << c.what;
        // The extra wait lets a third, unexpected box appear before the count is checked.
        QTest::qWait(100);
        ASSERT_EQ(boxes.seen().size(), expected) << c.what;
        EXPECT_EQ(chooser.count(), 0) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Brak danych")) << c.what;
        EXPECT_EQ(boxes.seen()[0].text,
                  QStringLiteral("BN ani Fostra nie zwróciły rekordu dla podanych parametrów."))
            << c.what;
        if (expected == 2) {
            EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Błąd wyszukiwania")) << c.what;
            EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Warning) << c.what;
            EXPECT_EQ(boxes.seen()[1].format, Qt::PlainText) << c.what;
            // The lines come in source order, National Library first, joined by a newline.
            EXPECT_EQ(boxes.seen()[1].text, c.lines) << c.what;
        }
        EXPECT_EQ(status(), QStringLiteral("Brak danych.")) << c.what;
        EXPECT_TRUE(search_button()->isEnabled()) << c.what;
    }
}

// A catalogue answer whose list of records cannot be read is a source that failed, in both
// searches, and not a catalogue without a copy: the National Library record is not offered as
// the only one there is, beside the catalogue answers that hold a list.
TEST_F(CandidateChoice, AnUnreadableCatalogueListIsAFailedSourceInBothSearches) {
    struct Case {
        const char* what;
        std::optional<QByteArray> answer;  // nothing: the catalogue's own answer
        QStringList sources;               // the rows offered, in order
        QString line;                      // empty: no line
    };
    const QString unreadable = QStringLiteral("Fostra: API Fostra zwróciło nieczytelną listę rekordów.");
    // The results hold a valid record, but as a JSON object keyed "1" rather than a list.
    const QByteArray object_rows =
        R"({"ok":true,"results":{"1":{"id":1,"status":"published","title":"Lalka","marc_b64":")" +
        first_hit.toBase64() + R"("}}})";
    const std::vector<Case> cases = {
        {"results a text", QByteArray(R"({"ok":true,"results":"…"})"), {"BN"}, unreadable},
        {"results an object", object_rows, {"BN"}, unreadable},
        {"the catalogue's own answer", std::nullopt, {"Fostra", "BN"}, QString()},
        {"an answer with no records", QByteArray(R"({"ok":true,"results":[],"total":0})"), {"BN"}, QString()},
    };
    // The catalogue record's idek and ISBN both match, so it is found by both kinds of search when
    // the catalogue answers from its own data.
    bn.add_record(ISBN, BN_ID, bn_record);
    fostra.add_record(
        {.idek = BN_ID, .isbn = "9788324631766", .title = "Lalka", .status = "published", .marc = first_hit});
    for (const bool by_isbn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (by_isbn ? ", Szukaj" : ", Szukaj ID"));
            // Only cases with an answer queue one. The third case lets the fake answer from its
            // data, giving two rows.
            if (c.answer) fostra.fail_next(QStringLiteral("records.search"), FakeResponse::json(*c.answer));
            QString line;
            bool shown = false;
            const SeenChoice seen =
                search_and_choose(by_isbn, by_isbn ? ISBN : BN_ID, [&](SourceChoiceDialog* d) {
                    auto* label = find_named<QLabel>(d, "source_failures");
                    shown = label->isVisible();
                    line = label->text();
                    // Escape closes the dialog; only what it showed is checked.
                    QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
                });
            QStringList sources;
            for (const QStringList& row : seen.rows) sources.append(row.value(0));
            EXPECT_EQ(sources, c.sources);
            EXPECT_EQ(shown, !c.line.isEmpty());
            EXPECT_EQ(line, c.line);
        }
    }
}

TEST_F(CandidateChoice, EmptyCredentialsMakeTheCatalogueALineOfItsOwn) {
    // The default config has no catalogue account, so the new window starts in read mode.
    config.write(default_config());
    ServiceEndpoints endpoints;
    endpoints.bn_base_url = bn.base_url();
    endpoints.fostra_api_url = fostra.api_url();
    MessageBoxCatcher boxes;
    // Replacing the fixture's window destroys the first one. The new window is not shown; the key
    // click below still reaches its entry.
    window = std::make_unique<App>(endpoints);  // read mode, said in a pop-up
    ASSERT_EQ(boxes.seen().size(), 1u);
    isbn_entry()->setText(ISBN);
    QTest::keyClick(isbn_entry(), Qt::Key_Return);
    // Three boxes: the startup pop-up, "Brak danych" and the line for the catalogue.
    ASSERT_TRUE(boxes.wait_for(3));
    EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Brak danych"));
    EXPECT_EQ(boxes.seen()[2].text,
              QStringLiteral("Fostra: Brak login/apikey Fostra w konfiguracji aplikacji."));
    // Without credentials no search request reaches the catalogue.
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.search")).empty());
}

TEST_F(CandidateChoice, AChosenCatalogueRecordThatDoesNotParseIsReported) {
    bn.add_record(ISBN, BN_ID, bn_record);
    // The bytes are not a MARC record, so choosing this record fails when it is parsed.
    fostra.add_record({.isbn = "9788324631766",
                       .title = "Zepsuty",
                       .status = "published",
                       .cover_url = "/covers/9.jpg",
                       .marc = "to nie jest rekord MARC"});
    // A record is held before the search.
    search_and_choose(false, BN_ID, press(Qt::Key_Return));
    MessageBoxCatcher boxes;
    // Return takes row 0, and catalogue rows come first, so the broken record is chosen.
    search_and_choose(true, ISBN, press(Qt::Key_Return));
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd"));
    EXPECT_TRUE(
        boxes.seen()[0].text.startsWith(QStringLiteral("Nie udało się pobrać / sparsować rekordu:\n")))
        << boxes.seen()[0].text.toStdString();
    // The prefix is 42 characters long, so more than 45 means at least four characters follow it.
    EXPECT_GT(boxes.seen()[0].text.size(), 45);
    EXPECT_EQ(status(), QStringLiteral("Błąd."));
    EXPECT_FALSE(window->control_wanted(Control::SaveMrc));
    // Nothing came in since the search started: the record held before it goes with its views, so
    // that nothing unseen is saved or sent.
    EXPECT_FALSE(window->marc_bytes().has_value());
    // The outgoing record is dropped along with the bytes.
    EXPECT_FALSE(window->out_record().has_value());
    EXPECT_EQ(window->cover_url(), QString());  // no cover is fetched
    EXPECT_EQ(field_list()->topLevelItemCount(), 0);
}

// The dialog on its own: what it offers and how it closes.
TEST(SourceChoiceDialogAlone, ReturnWithoutAnyRowClosesWithoutAResult) {
    // A dialog with no candidates and no failure lines.
    SourceChoiceDialog dialog(nullptr, {});
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Return with no row closes the dialog, and result() stays empty.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.result().has_value());
    EXPECT_EQ(dialog.result(), std::nullopt);
}

TEST(SourceChoiceDialogAlone, EveryFailedSourceHasItsLineInTheOrderGiven) {
    // The failure lines are the third argument. They are joined with newlines in the order given,
    // and markup is kept as text.
    SourceChoiceDialog dialog(
        nullptr, {CandidateMeta{{"source", "Fostra"}}},
        {QStringLiteral("BN: BN HTTP 500: Awaria"), QStringLiteral("Fostra: <i>x</i>")});
    dialog.show();
    auto* label = find_named<QLabel>(&dialog, "source_failures");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("BN: BN HTTP 500: Awaria\nFostra: <i>x</i>"));
    // It stands under the table.
    EXPECT_GT(label->mapTo(&dialog, QPoint(0, 0)).y(),
              table_of(&dialog)->mapTo(&dialog, QPoint(0, table_of(&dialog)->height())).y() - 1);
    // The dialog is closed here because it was shown with no handler to answer it.
    dialog.close();
}

TEST(SourceChoiceDialogAlone, OutsideTextIsShownAsPlainText) {
    // Markup in a candidate's values is shown as it stands.
    SourceChoiceDialog dialog(
        nullptr, {CandidateMeta{{"source", "Fostra"}, {"status", "<b>raw</b>"}, {"bn_id", "<i>x</i>"}}});
    for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // A candidate with no ISBN leaves "ISBN: " empty, and its "bn_id" value fills ID.
    EXPECT_EQ(detail_of(&dialog),
              QStringLiteral("Źródło: Fostra | Status: <b>raw</b> | ISBN:  | ID: <i>x</i>"));
    // The dialog is modal, so the window waits for the choice.
    EXPECT_TRUE(dialog.isModal());
}
