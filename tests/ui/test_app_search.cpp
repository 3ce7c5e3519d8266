// The main window's record search, driven by typed keys against the fake National Library service
// (the catalogue answers from its own fake, without records unless a test adds them). Every
// candidate choice is answered with Return, which takes the first row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>

#include "case_names.h"
#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "marc/marc_rules.h"
#include "ui/app.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/source_choice.h"
#include "ui/whole_file.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeBnService;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;

namespace {

const char* const BN_ID = "b0000001234561";
const char* const BN_ID_WITHOUT_ISBN = "b0000009990001";
const QString NO_RECORD = QStringLiteral("BN ani Fostra nie zwróciły rekordu dla podanych parametrów.");

// A slow answer: long enough that a blocked user-interface thread could not hide it, short enough
// to keep the suite quick.
constexpr int SLOW_MS = 2000;

class MainWindowSearch : public MainWindowFixture {
  protected:
    void SetUp() override {
        records = FakeBnService::polish_records();
        ASSERT_GE(records.size(), 10);
        bn.add_record(QStringLiteral("8324700889"), QString::fromLatin1(BN_ID), records[0]);
        bn.add_record(QStringLiteral("837311530X"), QStringLiteral("b0000001234563"), records[2]);
        no_isbn_record = record_bytes({df("245", {sub('a', "Bez numeru")}, '0', '0')});
        bn.add_record(QString(), QString::fromLatin1(BN_ID_WITHOUT_ISBN), no_isbn_record);

        fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3, .full_name = "Jan Nowak"});
        use_fakes();
        open_window_as(QStringLiteral("jan"), QStringLiteral("k1"));
    }

    void type_and_enter(QLineEdit* entry, const QString& text) {
        entry->clear();
        QTest::keyClicks(entry, text);
        QTest::keyClick(entry, Qt::Key_Return);
    }
    bool search_finished() {
        return search_button()->isEnabled() && !status().startsWith(QStringLiteral("Szukam"));
    }
    bool wait_for_search() {
        return wait_until([this] { return search_finished(); });
    }

    void hold_edited_record() { hold_edited({MarcField::control("001", "edited")}); }

    static FakeResponse marc_answer(const QByteArray& bytes) {
        return FakeResponse::text(bytes, 200, "application/marc");
    }

    QList<QByteArray> records;
    QByteArray no_isbn_record;
    WindowCatcher<SourceChoiceDialog> chooser{[](SourceChoiceDialog* dialog) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    }};
};

}  // namespace

TEST_F(MainWindowSearch, IsbnTypedAndReturnShowsTheNationalLibraryRecord) {
    MessageBoxCatcher boxes;
    hold_edited_record();
    type_and_enter(isbn_entry(), QStringLiteral("83-247-0088-9"));

    // The search has started and the window is locked for it; the views are empty meanwhile.
    EXPECT_EQ(status(), QStringLiteral("Szukam w BN i Fostra dla ISBN 8324700889 ..."));
    EXPECT_FALSE(window->manual_override());
    ASSERT_TRUE(wait_for_search());

    EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: BN."));
    EXPECT_TRUE(boxes.seen().empty());
    const MarcRecord expected = parse_first_record(records[0]).record;
    QTreeWidget* list = field_list();
    ASSERT_EQ(list->topLevelItemCount(), expected.field_count());
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("008"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("--"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("060117s2006    pl      r    |000 f pol"));
    EXPECT_EQ(list->topLevelItem(7)->text(0), QStringLiteral("245"));
    EXPECT_EQ(list->topLevelItem(7)->text(1), QStringLiteral("10"));
    EXPECT_EQ(list->topLevelItem(7)->text(2),
              QStringLiteral(
                  "$a Duma i uprzedzenie / $c Jane Austen ; z ang. przeł. Anna Przedpełska-Trzeciakowska."));
    EXPECT_EQ(raw(), QString::fromUtf8(records[0]));

    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(records[0]));
    EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(records[0]));
    EXPECT_EQ(window->current_isbn(), QStringLiteral("8324700889"));
    EXPECT_EQ(window->current_bn_id(), QString());
    EXPECT_TRUE(window->control_wanted(Control::SaveMrc));
    EXPECT_TRUE(window->control_wanted(Control::SendToFostra));
    EXPECT_EQ(window->focusWidget(), isbn_entry());
    EXPECT_EQ(isbn_entry()->selectedText(), isbn_entry()->text());

    // A click on a row shows that field.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(7)).center());
    EXPECT_EQ(
        find_named<QPlainTextEdit>(window.get(), "detail_box")->toPlainText(),
        QStringLiteral("Tag 245  Ind: 10\n\n$a Duma i uprzedzenie /\n$c Jane Austen ; z ang. przeł. Anna "
                       "Przedpełska-Trzeciakowska."));

    // The editor would now start from this record.
    const App::EditorStart start = window->_editor_start();
    EXPECT_EQ(start.mode, QStringLiteral("edit"));
    EXPECT_EQ(*start.record, expected);
}

TEST_F(MainWindowSearch, IdentifierSearchKeepsTheIdentifierAndFocusesItsEntryWithoutAnIsbn) {
    MessageBoxCatcher boxes;
    type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID_WITHOUT_ISBN));
    EXPECT_EQ(status(), QStringLiteral("Szukam w BN i Fostra dla ID %1 ...").arg(BN_ID_WITHOUT_ISBN));
    ASSERT_TRUE(wait_for_search());

    EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: BN."));
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(window->current_bn_id(), QString::fromLatin1(BN_ID_WITHOUT_ISBN));
    EXPECT_EQ(window->current_isbn(), QString());
    ASSERT_EQ(field_list()->topLevelItemCount(), 1);
    EXPECT_EQ(field_list()->topLevelItem(0)->text(2), QStringLiteral("$a Bez numeru"));
    EXPECT_EQ(window->focusWidget(), bn_id_entry());
    EXPECT_EQ(bn_id_entry()->selectedText(), QString::fromLatin1(BN_ID_WITHOUT_ISBN));
}

TEST_F(MainWindowSearch, IdentifierListShowsTheFirstRecordAndKeepsEveryByte) {
    type_and_enter(bn_id_entry(), QStringLiteral("%1,b0000001234563").arg(BN_ID));
    ASSERT_TRUE(wait_for_search());
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(records[0] + records[2]));
    EXPECT_EQ(field_list()->topLevelItemCount(), parse_first_record(records[0]).record.field_count());
    EXPECT_EQ(raw(), QString::fromUtf8(records[0] + records[2]));
    EXPECT_EQ(window->current_bn_id(), QStringLiteral("%1,b0000001234563").arg(BN_ID));
    // An identifier search takes the record's ISBN from its first 020.
    EXPECT_EQ(window->current_isbn(), QStringLiteral("8324700889"));
    EXPECT_EQ(window->focusWidget(), isbn_entry());
}

TEST_F(MainWindowSearch, RejectedEntriesShowTheCleanersMessageAndChangeNothing) {
    struct Case {
        const char* what;
        bool isbn;
        const char* text;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"eleven digits", true, "12345678901", "Błąd ISBN",
         "ISBN musi mieć 10 lub 13 znaków (po usunięciu myślników)."},
        {"empty ISBN", true, "", "Błąd ISBN", "Podaj ISBN."},
        {"only hyphens", true, "---", "Błąd ISBN", "Podaj ISBN."},
        {"empty identifier", false, "", "Błąd ID BN", "Podaj ID rekordu."},
        {"empty list item", false, "b1,,b2", "Błąd ID BN",
         "Nieprawidłowe ID. Dozwolone: litery/cyfry oraz przecinek jako separator listy."},
    };
    hold_edited_record();
    const QString status_before = status();
    for (const Case& c : cases) {
        MessageBoxCatcher boxes;
        type_and_enter(c.isbn ? isbn_entry() : bn_id_entry(), QString::fromUtf8(c.text));
        ASSERT_TRUE(boxes.wait_for(1)) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(boxes.seen()[0].text, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical) << c.what;
        EXPECT_EQ(boxes.seen()[0].format, Qt::PlainText) << c.what;
        // The edited record stays, in manual mode, and no search started.
        EXPECT_TRUE(window->manual_override()) << c.what;
        EXPECT_EQ(field_list()->topLevelItemCount(), 1) << c.what;
        EXPECT_EQ(status(), status_before) << c.what;
        EXPECT_TRUE(search_button()->isEnabled()) << c.what;
    }
    // The same through the buttons.
    MessageBoxCatcher boxes;
    isbn_entry()->setText(QStringLiteral("978"));
    QTest::mouseClick(search_button(), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd ISBN"));
    EXPECT_TRUE(bn.requests().empty());
}

TEST_F(MainWindowSearch, NoRecordOrAFailingServiceEndsInBrakDanychWithTheErrorLines) {
    struct Case {
        const char* what;
        std::function<void(FakeBnService&)> setup;
        bool isbn;
        const char* typed;
        QString error_line;  // empty: no error box; ends with "*": a prefix
    };
    const std::vector<Case> cases = {
        {"the service has no such record", [](FakeBnService&) {}, false, "b404", QString()},
        {"the service has no record for the ISBN", [](FakeBnService&) {}, true, "9788300000000", QString()},
        {"HTTP 500 on the identifier request",
         [](FakeBnService& s) { s.fail_marc_with(500, "Awaria <b>serwera</b>"); }, false, "b1",
         QStringLiteral("BN: BN HTTP 500: Awaria <b>serwera</b>")},
        {"the ISBN request and its JSON search both fail",
         [](FakeBnService& s) {
             s.fail_marc_with(503, "Przerwa");
             s.fail_json_with(503, "Przerwa");
         },
         true, "8324700889", QStringLiteral("BN: BN JSON HTTP 503: Przerwa")},
        {"an HTML page instead of a record",
         [](FakeBnService& s) { s.fail(FakeBnService::MarcById, FakeBnService::html_page()); }, false, "b1",
         QStringLiteral("BN: *")},
        {"a dropped connection",
         [](FakeBnService& s) {
             FakeResponse r = FakeBnService::status(200, "partial");
             r.drop_connection = true;
             s.fail(FakeBnService::MarcById, r);
         },
         false, "b1", QStringLiteral("BN: *")},
    };
    for (const Case& c : cases) {
        // A record loaded before the search is let go when nothing is found.
        bn.clear_failures();
        type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID));
        ASSERT_TRUE(wait_for_search()) << c.what;
        ASSERT_TRUE(window->marc_bytes().has_value()) << c.what;

        c.setup(bn);
        MessageBoxCatcher boxes;
        type_and_enter(c.isbn ? isbn_entry() : bn_id_entry(), QString::fromUtf8(c.typed));
        const std::size_t expected_boxes = c.error_line.isEmpty() ? 1 : 2;
        ASSERT_TRUE(boxes.wait_for(expected_boxes)) << c.what;
        QTest::qWait(100);  // nothing else follows
        ASSERT_EQ(boxes.seen().size(), expected_boxes) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Brak danych")) << c.what;
        EXPECT_EQ(boxes.seen()[0].text, NO_RECORD) << c.what;
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information) << c.what;
        if (!c.error_line.isEmpty()) {
            const SeenBox& error = boxes.seen()[1];
            EXPECT_EQ(error.title, QStringLiteral("Błąd wyszukiwania")) << c.what;
            EXPECT_EQ(error.icon, QMessageBox::Warning) << c.what;
            EXPECT_EQ(error.format, Qt::PlainText) << c.what;
            if (c.error_line.endsWith(QLatin1Char('*'))) {
                EXPECT_TRUE(error.text.startsWith(c.error_line.chopped(1)))
                    << c.what << ": " << error.text.toStdString();
                EXPECT_GT(error.text.size(), c.error_line.size()) << c.what;  // the source's message follows
                EXPECT_FALSE(error.text.contains(QLatin1Char('\n')))
                    << c.what;  // one failing source, one line
            } else {
                EXPECT_EQ(error.text, c.error_line) << c.what;
            }
        }
        EXPECT_TRUE(wait_for_search()) << c.what;
        EXPECT_EQ(status(), QStringLiteral("Brak danych.")) << c.what;
        EXPECT_TRUE(search_bn_id_button()->isEnabled()) << c.what;
        EXPECT_FALSE(window->marc_bytes().has_value()) << c.what;
        EXPECT_FALSE(window->out_record().has_value()) << c.what;
        EXPECT_EQ(window->current_bn_id(), QString()) << c.what;
        EXPECT_FALSE(window->control_wanted(Control::SaveMrc)) << c.what;
        EXPECT_EQ(field_list()->topLevelItemCount(), 0) << c.what;
    }
}

TEST_F(MainWindowSearch, ReturnWhileASearchRunsStartsNothingAndChangesNothing) {
    MessageBoxCatcher boxes;
    bn.fail(FakeBnService::MarcById, FakeBnService::slow(SLOW_MS, marc_answer(records[0])));
    type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID));
    ASSERT_TRUE(wait_until([&] { return bn.requests().size() == 1; }));
    EXPECT_FALSE(search_button()->isEnabled());
    EXPECT_FALSE(search_bn_id_button()->isEnabled());

    // The editor handed back a record meanwhile: a second Return must not end manual mode.
    hold_edited_record();
    const QString status_before = status();
    type_and_enter(bn_id_entry(), QStringLiteral("b0000001234563"));
    type_and_enter(isbn_entry(), QStringLiteral("8373115307"));
    QTest::mouseClick(search_bn_id_button(), Qt::LeftButton);
    EXPECT_TRUE(window->manual_override());
    EXPECT_EQ(status(), status_before);

    // A lookup result arriving now fills the entries but starts nothing either.
    window->_apply_bn_lookup_result(QStringLiteral("b0000001234563"), QString());
    EXPECT_EQ(bn_id_entry()->text(), QStringLiteral("b0000001234563"));

    ASSERT_TRUE(wait_for_search());
    EXPECT_EQ(bn.requests().size(), 1u);
    EXPECT_TRUE(boxes.seen().empty());
    // The first search's record arrives and replaces the edited one.
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(records[0]));
    EXPECT_FALSE(window->manual_override());
}

TEST_F(MainWindowSearch, TheWindowStaysResponsiveWhileTheServiceIsSlow) {
    bn.fail(FakeBnService::MarcById, FakeBnService::slow(SLOW_MS, marc_answer(records[0])));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);

    type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID));
    // Return came back at once: the answer is still seconds away.
    EXPECT_TRUE(status().startsWith(QStringLiteral("Szukam")));
    EXPECT_FALSE(window->marc_bytes().has_value());

    ASSERT_TRUE(wait_until([&] { return bn.requests().size() == 1; }));
    const int ticks_at_request = ticks;
    // The entries still take keys while the search runs.
    QTest::keyClicks(isbn_entry(), QStringLiteral("978"));
    EXPECT_EQ(isbn_entry()->text(), QStringLiteral("978"));
    ASSERT_TRUE(wait_for_search());
    EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: BN."));
    EXPECT_GE(ticks - ticks_at_request, 5);  // the timer kept firing while the service was answering
}

TEST_F(MainWindowSearch, ResultForAClosedWindowIsDropped) {
    MessageBoxCatcher boxes;
    bn.fail(FakeBnService::MarcById, FakeBnService::slow(SLOW_MS / 2, marc_answer(records[0])));
    type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID));
    ASSERT_TRUE(wait_until([&] { return bn.requests().size() == 1; }));
    window.reset();
    ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    QTest::qWait(200);
    EXPECT_TRUE(boxes.seen().empty());

    // The same for a failure that would show boxes.
    bn.fail(FakeBnService::MarcById, FakeBnService::slow(SLOW_MS / 2, FakeBnService::status(500, "x")));
    window = std::make_unique<App>(endpoints);
    type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID));
    ASSERT_TRUE(wait_until([&] { return bn.requests().size() == 2; }));
    window.reset();
    ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    QTest::qWait(200);
    EXPECT_TRUE(boxes.seen().empty());
}

namespace loaded_meanwhile {

enum class Meanwhile { Nothing, ReviewRecord, File, Editor };
struct Case {
    const char* what;
    Meanwhile meanwhile;
    bool review;       // the record is the review record, with its buttons
    bool held_before;  // a record is held (and shown) when the search starts
};
const Case CASES[] = {
    {"nothing, a record held before the search", Meanwhile::Nothing, false, true},
    {"nothing, and nothing held before the search", Meanwhile::Nothing, false, false},
    {"a record from the review list", Meanwhile::ReviewRecord, true, false},
    {"a .mrc file", Meanwhile::File, false, false},
    {"the editor's result", Meanwhile::Editor, false, false},
};

struct Ending {
    const char* what;
    const char* searched;  // the identifier typed
    const char* status;
    const char* box;         // the title of the one box shown; nullptr: none
    bool record_stays_held;  // with nothing loaded meanwhile
    bool offered;            // the catalogue's record is offered for the choice
};
const Ending ENDINGS[] = {
    {"nothing found", "b404", "Brak danych.", "Brak danych", false, false},
    {"the chosen catalogue record does not parse", "b405", "Błąd.", "Błąd", false, true},
    {"the choice is cancelled", "b406", "Anulowano wybór rekordu.", nullptr, true, true},
};

// A case: how the search ends, and what came in while it ran.
using Param = std::tuple<std::size_t, std::size_t>;

std::string name_of(const ::testing::TestParamInfo<Param>& info) {
    return case_name(ENDINGS[std::get<0>(info.param)].what) + "_" +
           case_name(CASES[std::get<1>(info.param)].what);
}

}  // namespace loaded_meanwhile

class ARecordLoadedWhileTheSearchRuns : public MainWindowSearch,
                                        public ::testing::WithParamInterface<loaded_meanwhile::Param> {};

// A record loaded while a search runs (from the review list, a .mrc file or the editor) is not
// the search's to let go: a search that then loads nothing, because nothing was found, because the
// chosen catalogue record does not parse or because the choice was cancelled, leaves it whole,
// with its review record and buttons. What the views show is what can be saved or sent: while the
// search runs with the views emptied, neither "Zapisz .mrc" nor "Wyślij do Katalogu Fostry" acts,
// whether a record was held before it or not; with nothing loaded meanwhile the record held when
// the search started goes with its views (nothing found, an unreadable record), or stays held but
// neither savable nor sendable (cancelled).
TEST_P(ARecordLoadedWhileTheSearchRuns, StaysWholeWhenTheSearchLoadsNothing) {
    using namespace loaded_meanwhile;
    const Ending& e = ENDINGS[std::get<0>(GetParam())];
    const Case& c = CASES[std::get<1>(GetParam())];
    SCOPED_TRACE(e.what);
    // The catalogue's only record for b405 is no MARC record; the chooser takes it.
    fostra.add_record(
        {.idek = "b405", .title = "Zepsuty", .status = "published", .marc = "to nie jest rekord MARC"});
    // The catalogue's record for b406 is offered, and the choice cancelled.
    fostra.add_record({.idek = "b406",
                       .title = "Anulowany",
                       .status = "published",
                       .marc = record_bytes({df("245", {sub('a', "Anulowany")}, '0', '0')})});
    chooser.set_handler([](SourceChoiceDialog* dialog) {
        const bool cancel =
            dialog->findChild<QTreeWidget*>()->topLevelItem(0)->text(3) == QStringLiteral("Anulowany");
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                        cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
    const QByteArray before = record_bytes(
        {MarcField::control("001", "b301"), df("245", {sub('a', "Przed wyszukaniem")}, '0', '0')});
    const QByteArray loaded =
        record_bytes({MarcField::control("001", "VKR10"), df("245", {sub('a', "W tle")}, '0', '0')});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("rekord.mrc"));
    write_whole_file(file, loaded);
    FileDialogAnswers dialogs;
    // The National Library has nothing for either identifier, and says so late.
    bn.fail(FakeBnService::MarcById, FakeBnService::slow(SLOW_MS, FakeBnService::empty_body()));
    window->on_clear_data();
    if (c.held_before) load_as_searched(before, QString(), QStringLiteral("b301"));
    MessageBoxCatcher boxes;
    type_and_enter(bn_id_entry(), QString::fromLatin1(e.searched));
    ASSERT_FALSE(search_button()->isEnabled()) << c.what;
    // Both buttons clicked while the search runs and the views are empty: no file dialog,
    // no box, nothing sent.
    ASSERT_EQ(field_list()->topLevelItemCount(), 0) << c.what;
    fostra.clear_requests();
    const std::size_t file_dialogs = dialogs.seen().size();
    for (Control control : {Control::SaveMrc, Control::SendToFostra}) {
        EXPECT_FALSE(window->control_button(control)->isEnabled()) << c.what;
        QTest::mouseClick(window->control_button(control), Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.seen().size(), file_dialogs) << c.what;
    EXPECT_TRUE(boxes.seen().empty()) << c.what;
    EXPECT_TRUE(fostra.requests().empty()) << c.what;
    ASSERT_FALSE(search_button()->isEnabled()) << c.what;  // the search still runs
    switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::ReviewRecord:
            window->_load_review_choice(ReviewRecordChoice{
                .id = 7, .idek = "b7", .isbn = "", .title = "W tle", .status = "raw", .marc_bytes = loaded});
            break;
        case Meanwhile::File:
            dialogs.plan(file);
            QTest::mouseClick(window->control_button(Control::LoadMrc), Qt::LeftButton);
            break;
        case Meanwhile::Editor:
            window->_accept_editor_result(iso2709::read_first(loaded), loaded);
            break;
    }
    if (c.meanwhile == Meanwhile::Nothing) {
        ASSERT_EQ(field_list()->topLevelItemCount(), 0) << c.what;  // emptied by the search
    } else {
        ASSERT_EQ(window->out_bytes(), std::optional<QByteArray>(loaded)) << c.what;
        ASSERT_EQ(field_list()->topLevelItemCount(), 2) << c.what;
    }

    const std::size_t box_count = e.box ? 1 : 0;
    if (e.box) {
        ASSERT_TRUE(boxes.wait_for(1, SLOW_MS * 4)) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, QString::fromUtf8(e.box)) << c.what;
    }
    ASSERT_TRUE(wait_until([&] { return status() == QString::fromUtf8(e.status); }, SLOW_MS * 4))
        << c.what << " " << status().toStdString();
    ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; })) << c.what;
    QTest::qWait(100);
    EXPECT_EQ(boxes.seen().size(), box_count) << c.what;
    EXPECT_TRUE(search_bn_id_button()->isEnabled()) << c.what;
    // The unreadable and the cancelled records were offered when they were searched for.
    EXPECT_EQ(chooser.count(), e.offered ? 1 : 0) << c.what;
    if (c.meanwhile == Meanwhile::Nothing) {
        // The views stay empty, and neither save nor send reaches a record they do not show.
        EXPECT_EQ(field_list()->topLevelItemCount(), 0) << c.what;
        EXPECT_TRUE(raw().isEmpty()) << c.what;
        const bool held = c.held_before && e.record_stays_held;
        EXPECT_EQ(window->out_record().has_value(), held) << c.what;
        EXPECT_EQ(window->marc_bytes().has_value(), held) << c.what;
        if (!held) {
            EXPECT_EQ(window->current_bn_id(), QString()) << c.what;
        }
        fostra.clear_requests();
        for (Control control : {Control::SaveMrc, Control::SendToFostra}) {
            EXPECT_FALSE(window->control_button(control)->isEnabled()) << c.what;
            QTest::mouseClick(window->control_button(control), Qt::LeftButton);
        }
        EXPECT_EQ(dialogs.seen().size(), file_dialogs) << c.what;
        EXPECT_TRUE(fostra.requests().empty()) << c.what;
        EXPECT_EQ(boxes.seen().size(), box_count) << c.what;
        return;
    }
    // The record that came in meanwhile is untouched.
    if (c.meanwhile != Meanwhile::Editor) {
        EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(loaded)) << c.what;
    }
    EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(loaded)) << c.what;
    EXPECT_TRUE(window->out_record().has_value()) << c.what;
    EXPECT_EQ(field_list()->topLevelItemCount(), 2) << c.what;
    EXPECT_EQ(field_list()->topLevelItem(0)->text(2), QStringLiteral("VKR10")) << c.what;
    EXPECT_TRUE(window->control_button(Control::SaveMrc)->isEnabled()) << c.what;
    EXPECT_TRUE(window->control_button(Control::SendToFostra)->isEnabled()) << c.what;
    EXPECT_EQ(window->current_fostra_record_id(),
              c.review ? std::optional<qint64>(7) : std::optional<qint64>())
        << c.what;
    EXPECT_EQ(window->control_button(Control::ApproveRecord)->isEnabled(), c.review) << c.what;
    EXPECT_EQ(window->control_button(Control::RejectRecord)->isEnabled(), c.review) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowSearch, ARecordLoadedWhileTheSearchRuns,
    ::testing::Combine(::testing::Range<std::size_t>(0, std::size(loaded_meanwhile::ENDINGS)),
                       ::testing::Range<std::size_t>(0, std::size(loaded_meanwhile::CASES))),
    loaded_meanwhile::name_of);

TEST_F(MainWindowSearch, OnlyTheNewestSearchIsShownWhenAnOlderOneAnswersLate) {
    // The ISBN search answers slowly; the review list unlocking the buttons lets another start.
    bn.fail(FakeBnService::MarcByIsbn, FakeBnService::slow(SLOW_MS, marc_answer(records[0])));
    type_and_enter(isbn_entry(), QStringLiteral("8324700889"));
    ASSERT_TRUE(wait_until([&] { return bn.requests().size() == 1; }));
    window->_unlock_ui_after_search();
    type_and_enter(bn_id_entry(), QStringLiteral("b0000001234563"));
    ASSERT_TRUE(wait_for_search());
    ASSERT_EQ(window->marc_bytes(), std::optional<QByteArray>(records[2]));

    ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    QTest::qWait(200);
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(records[2]));
    EXPECT_EQ(window->current_bn_id(), QStringLiteral("b0000001234563"));
}

TEST_F(MainWindowSearch, LookupResultFillsTheEntriesAndRunsTheMatchingSearch) {
    struct Case {
        const char* what;
        const char* bn_id;
        const char* isbn;
        const char* isbn_entry_after;
        const char* bn_id_entry_after;
        const char* query_key;  // what the service was asked by; nullptr: nothing asked
    };
    const Case cases[] = {
        {"identifier without ISBN: the ISBN entry is emptied", " b0000001234563 ", "", "", "b0000001234563",
         "id"},
        {"an ISBN wins over the identifier", "b0000001234563", " 83-247-0088-9 ", "83-247-0088-9",
         "b0000001234563", "isbnIssn"},
        {"nothing found: nothing happens", " ", "", "keep", "keep", nullptr},
    };
    for (const Case& c : cases) {
        bn.clear_requests();
        isbn_entry()->setText(QStringLiteral("keep"));
        bn_id_entry()->setText(QStringLiteral("keep"));
        window->_apply_bn_lookup_result(QString::fromUtf8(c.bn_id), QString::fromUtf8(c.isbn));
        EXPECT_EQ(isbn_entry()->text(), QString::fromUtf8(c.isbn_entry_after)) << c.what;
        EXPECT_EQ(bn_id_entry()->text(), QString::fromUtf8(c.bn_id_entry_after)) << c.what;
        ASSERT_TRUE(wait_for_search()) << c.what;
        if (!c.query_key) {
            EXPECT_TRUE(bn.requests().empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(bn.requests().empty()) << c.what;
        EXPECT_TRUE(bn.requests().front().has_query(QString::fromUtf8(c.query_key))) << c.what;
        EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: BN.")) << c.what;
    }
}

TEST_F(MainWindowSearch, UnreadableChosenRecordIsReportedAndTheWindowUnlocked) {
    type_and_enter(bn_id_entry(), QString::fromLatin1(BN_ID));
    ASSERT_TRUE(wait_for_search());
    window->_lock_ui_for_search();
    MessageBoxCatcher boxes;
    window->_on_search_error(QStringLiteral("Brak rekordu <w> danych"));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd"));
    EXPECT_EQ(boxes.seen()[0].text,
              QStringLiteral("Nie udało się pobrać / sparsować rekordu:\nBrak rekordu <w> danych"));
    EXPECT_EQ(boxes.seen()[0].format, Qt::PlainText);
    EXPECT_EQ(status(), QStringLiteral("Błąd."));
    EXPECT_TRUE(search_button()->isEnabled());
    EXPECT_FALSE(window->control_wanted(Control::SaveMrc));
    // Nothing came in since the search started: the record held before it goes, as its views did.
    EXPECT_FALSE(window->marc_bytes().has_value());
    EXPECT_FALSE(window->out_record().has_value());
    EXPECT_EQ(window->current_bn_id(), QString());
    EXPECT_EQ(window->focusWidget(), isbn_entry());
}

// The editor's ISBN is the record's own first 020 $a, unless the record is the one an ISBN search
// brought and the entry still reads that search's ISBN (or nothing is loaded): the entry may belong
// to another book.
TEST_F(MainWindowSearch, TheEditorsIsbnIsTheRecordsOwnUnlessItsIsbnSearchBroughtIt) {
    // A record whose 020 $a is written otherwise than its ISBN is typed.
    const QByteArray written_otherwise = records[7];
    bn.add_record(QStringLiteral("8386868406"), QStringLiteral("b0000001234568"), written_otherwise);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other_book = dir.filePath(QStringLiteral("inna.mrc"));
    write_whole_file(other_book, records[2]);  // 020 $a 8373115307
    FileDialogAnswers dialogs;
    // The record handed back by the editor with another ISBN.
    MarcRecord changed = parse_first_record(records[0]).record;
    changed.first_field(QStringLiteral("020"))
        ->set_subfields({{QLatin1Char('a'), QStringLiteral("9788373115307")}});
    const QByteArray changed_bytes = iso2709::write(changed);

    enum class Step { SearchIsbn, SearchId, TypeIsbn, LoadFile, LoadDraft, Send, Edited, RoundTrip };
    struct Case {
        const char* what;
        std::vector<std::pair<Step, const char*>> steps;
        const char* shown;  // the editor's "Numer ISBN (020)"
    };
    const std::vector<Case> cases = {
        {"an ISBN search: its ISBN", {{Step::SearchIsbn, "83-247-0088-9"}}, "8324700889"},
        {"an ISBN search, then a file of another book",
         {{Step::SearchIsbn, "8324700889"}, {Step::LoadFile, ""}},
         "8373115307"},
        {"an ISBN search, then a review draft",
         {{Step::SearchIsbn, "8324700889"}, {Step::LoadDraft, ""}},
         "8373115307"},
        {"a stale ISBN in the entry, then a search by identifier",
         {{Step::TypeIsbn, "837311530X"}, {Step::SearchId, BN_ID}},
         "8324700889"},
        {"the next book's ISBN typed and not searched",
         {{Step::SearchIsbn, "8324700889"}, {Step::TypeIsbn, "837311530X"}},
         "8324700889"},
        {"an editor's result with another ISBN, then reopening",
         {{Step::SearchIsbn, "8324700889"}, {Step::Edited, ""}},
         "9788373115307"},
        {"a round trip that changed the editor's ISBN, then reopening",
         {{Step::SearchIsbn, "8324700889"}, {Step::RoundTrip, "9788373115307"}},
         "9788373115307"},
        {"an ISBN search, then a send: still its ISBN",
         {{Step::SearchIsbn, "8324700889"}, {Step::Send, ""}},
         "8324700889"},
        // Guards: the search's own answer, its 020 written otherwise, and nothing loaded.
        {"the search's own answer with its 020 written otherwise",
         {{Step::SearchIsbn, "83-86868-40-6"}},
         "8386868406"},
        {"its untouched round trip writes the search's ISBN over it",
         {{Step::SearchIsbn, "83-86868-40-6"}, {Step::RoundTrip, ""}},
         "8386868406"},
        {"nothing loaded: the entry", {{Step::TypeIsbn, "83-247-0088-9"}}, "8324700889"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->on_clear_data();
        MessageBoxCatcher boxes;
        for (const auto& [step, text] : c.steps) {
            switch (step) {
                case Step::SearchIsbn:
                    type_and_enter(isbn_entry(), QString::fromLatin1(text));
                    ASSERT_TRUE(wait_for_search());
                    break;
                case Step::SearchId:
                    type_and_enter(bn_id_entry(), QString::fromLatin1(text));
                    ASSERT_TRUE(wait_for_search());
                    break;
                case Step::TypeIsbn:
                    isbn_entry()->clear();
                    QTest::keyClicks(isbn_entry(), QString::fromLatin1(text));
                    break;
                case Step::LoadFile:
                    dialogs.plan(other_book);
                    click(Control::LoadMrc);
                    break;
                case Step::LoadDraft:
                    window->_load_review_choice(ReviewRecordChoice{.id = 7,
                                                                   .idek = "b7",
                                                                   .isbn = "8373115307",
                                                                   .title = "Szkic",
                                                                   .status = "draft",
                                                                   .marc_bytes = records[2]});
                    break;
                case Step::Send:
                    click(Control::SendToFostra);
                    ASSERT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
                    break;
                case Step::Edited:
                    hold_edited(changed_bytes);
                    break;
                case Step::RoundTrip: {
                    // "Edytuj MARC21", the ISBN typed over when given, "Zapisz (zamknij)".
                    const QString typed = QString::fromLatin1(text);
                    WindowCatcher<editor::MarcEditorDialog> editors([&](editor::MarcEditorDialog* dialog) {
                        // The other required rows filled; the ISBN entry as it opened, or typed over.
                        const QString opened = dialog->context().form.value(u"isbn_var");
                        editor::testing::fill_required(dialog->context().form);
                        dialog->context().form.set(u"isbn_var", typed.isEmpty() ? opened : typed);
                        dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_save"))->click();
                        if (dialog->isVisible())
                            dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_cancel"))->click();
                    });
                    click(Control::EditMarc);
                    ASSERT_EQ(editors.count(), 1);
                    ASSERT_TRUE(window->manual_override());
                    const MarcField* f020 = window->out_record()->first_field(QStringLiteral("020"));
                    ASSERT_TRUE(f020);
                    EXPECT_EQ(f020->first_value(QLatin1Char('a')), QString::fromLatin1(c.shown));
                    break;
                }
            }
        }
        QString shown;
        WindowCatcher<editor::MarcEditorDialog> editors([&](editor::MarcEditorDialog* dialog) {
            shown = dialog->context().form.value(u"isbn_var");
            dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_cancel"))->click();
        });
        click(Control::EditMarc);
        ASSERT_EQ(editors.count(), 1);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    }
}
