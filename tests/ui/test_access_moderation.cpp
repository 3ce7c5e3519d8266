// Access levels and moderation: the access check of the main window with its greeting and
// pop-up, the controls each level sees, the review list and the three status changes, driven
// with clicks against the fake catalogue.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "main_window_fixture.h"
#include "ui/app.h"
#include "ui/record_verification.h"
#include "ui/source_choice.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeFostraAccount;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;

namespace {

// The read-mode sentence that ends every refusal: the status line gets it after a space, and a
// pop-up gets it on its own line after the reason, as the tails built in the outcome test show.
const QString READ_MODE = QStringLiteral("Tryb odczytu aktywny, zapis do Fostra zablokowany.");

// Builds on MainWindowFixture with the fixture's fake catalogue `fostra`. Every test here adds
// accounts and records before start(), because the window checks access as it is built, and the
// greeting and controls reflect the accounts present at that moment.
class Access : public MainWindowFixture {
  public:
    void SetUp() override {
        // The fakes are set up before the MARC records are built, so both records exist before any
        // test adds them to the catalogue.
        use_fakes();
        // The two records differ only in their 001 and title. Comparing marc_bytes() with either
        // one therefore tells which record the window holds.
        review_marc =
            record_bytes({MarcField::control("001", "VKR10"), df("245", {sub('a', "Lalka")}, '0', '0')});
        draft_marc =
            record_bytes({MarcField::control("001", "VKR11"), df("245", {sub('a', "Szkic")}, '0', '0')});
    }
    // Builds the window as the start-up does; the boxes of its constructor are kept.
    void start(const QString& login = QStringLiteral("mod"), const QString& key = QStringLiteral("k2")) {
        // The default login and key match the account from add_moderator, so a plain start() after
        // it is accepted at level 2. The outcome test reuses the same pair against accounts with
        // other levels.
        open_window_as(login, key);
    }
    void add_moderator() {
        // This account has a full name, so the greeting names the person. That is the text the
        // rights-restored check expects after access is refreshed.
        fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2, .full_name = "Anna Moderator"});
    }
    void add_review_records() {
        // Three records with three statuses. The one in review and the draft are listed, in that
        // order, as rows 0 and 1. The published one is never listed and is only reached by an ISBN
        // search. It carries review_marc, so loading it gives the same bytes as the review record
        // but a different ISBN.
        review_id = fostra.add_record({.idek = "b1",
                                       .isbn = "9788301000011",
                                       .title = "Lalka",
                                       .authors = "Prus, Bolesław",
                                       .status = "review",
                                       .created_at = "2026-01-03 09:00:00",
                                       .cover_url = "/covers/r.jpg",
                                       .marc = review_marc});
        draft_id = fostra.add_record(
            {.idek = "b2", .isbn = "9788301000028", .title = "Szkic", .status = "draft", .marc = draft_marc});
        fostra.add_record(
            {.isbn = "9788301000035", .title = "Opublikowany", .status = "published", .marc = review_marc});
    }

    // Checks visibility, not enabled state: users without moderation rights have the box hidden,
    // and hidden buttons keep their enabled state.
    bool review_box_shown() { return named<QGroupBox>("review_box")->isVisible(); }

    // Opens the review list with a click and hands the dialog, once listed, to `act`.
    void open_review_list(const std::function<void(RecordVerificationDialog*)>& act) {
        // The catcher's callback runs while the list dialog is up. It first waits until the list
        // label starts with the loaded or the error prefix, so `act` always works on a finished
        // list. That includes failed ones, which would otherwise wait out the whole timeout.
        WindowCatcher<RecordVerificationDialog> dialogs([&](RecordVerificationDialog* d) {
            auto* list_status = find_named<QLabel>(d, "review_status");
            EXPECT_TRUE(wait_until([&] {
                return list_status->text().startsWith("Załadowano") || list_status->text().startsWith("Błąd");
            }));
            act(d);
        });
        // The dialog is opened by a real click on the review control, not by calling the slot.
        // This way the control's visibility and connection are exercised too.
        QTest::mouseClick(button(Control::RecordReview), Qt::LeftButton);
        // Exactly one dialog must have come up and been handed to the callback by the time the
        // click returns.
        EXPECT_EQ(dialogs.count(), 1);
    }
    // Selects the row by a real click at the centre of its visual rectangle in the viewport, as a
    // user would, and then presses the load button.
    static void load_row(RecordVerificationDialog* d, int row) {
        auto* table = find_named<QTreeWidget>(d, "review_table");
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->topLevelItem(row)).center());
        QTest::mouseClick(find_named<QPushButton>(d, "load_button"), Qt::LeftButton);
    }
    // Row 0 is the record in review and row 1 the draft, in the order the list shows them after
    // add_review_records.
    void load_review_record(int row) {
        open_review_list([row](RecordVerificationDialog* d) { load_row(d, row); });
    }

    // MARC bytes of the two listed records, built in SetUp.
    QByteArray review_marc, draft_marc;
    // Catalogue ids handed back by add_record. They stay 0 until add_review_records runs.
    qint64 review_id = 0, draft_id = 0;
};

}  // namespace

// Each case uses its own service and account and points the endpoints at it, so the fixture's
// `fostra` plays no part. The case table maps each access outcome to its greeting, optional
// warning, and the send and moderate controls.
TEST_F(Access, EachOutcomeHasItsGreetingPopUpAndControls) {
    struct Case {
        const char* what;
        FakeFostraAccount account;
        bool unreachable;
        QString status;
        // A null title marks an accepted account, for which no start-up box may appear.
        const char* popup_title;  // nullptr: none
        QString popup_text;
        bool send, moderate;
    };
    // A refusal's status line is "Fostra API: " plus the service's reason, this tail and the
    // read-mode sentence.
    const QString refused_tail = QStringLiteral(" (wymagany zweryfikowany użytkownik). ") + READ_MODE;
    // The pop-up text is the bare reason followed by this tail. Its exact spacing is compared as
    // written.
    const QString popup_tail = QStringLiteral("\n\nWymagany  zweryfikowany użytkownik.\n") + READ_MODE;
    // Levels 1 and 2 may send and moderate, level 3 may only send, and level 4 is refused even
    // with the right key, with the service's own "OK" as the reason. The greeting's name falls
    // back from full name to e-mail to a generic address. A level sent as the text "2" counts as
    // level 2.
    const std::vector<Case> cases = {
        {"an administrator by full name",
         {.login = "mod",
          .apikey = "k2",
          .user_lvl = 1,
          .full_name = "Ewa Admin",
          .email = "ewa@example.org"},
         false,
         "Dzień dobry Ewa Admin. Fostra API: dostęp administratora (lvl 1).",
         nullptr,
         {},
         true,
         true},
        {"a moderator without a name by e-mail",
         {.login = "mod", .apikey = "k2", .user_lvl = 2, .email = "mod@example.org"},
         false,
         "Dzień dobry mod@example.org. Fostra API: dostęp moderatora (lvl 2).",
         nullptr,
         {},
         true,
         true},
        {"a librarian with neither",
         {.login = "mod", .apikey = "k2", .user_lvl = 3},
         false,
         "Dzień dobry użytkowniku. Fostra API: dostęp bibliotekarza (lvl 3).",
         nullptr,
         {},
         true,
         false},
        {"a level given as text",
         {.login = "mod", .apikey = "k2", .user_lvl = QStringLiteral("2"), .full_name = "Jan"},
         false,
         "Dzień dobry Jan. Fostra API: dostęp moderatora (lvl 2).",
         nullptr,
         {},
         true,
         true},
        {"level 4 is read mode",
         {.login = "mod", .apikey = "k2", .user_lvl = 4, .full_name = "Jan"},
         false,
         "Fostra API: OK" + refused_tail,
         "Fostra API - ograniczenia",
         "OK" + popup_tail,
         false,
         false},
        {"a wrong key",
         {.login = "mod", .apikey = "other", .user_lvl = 1},
         false,
         "Fostra API: Nieprawidłowy login/apikey." + refused_tail,
         "Fostra API - ograniczenia",
         "Nieprawidłowy login/apikey." + popup_tail,
         false,
         false},
        {"an inactive account",
         {.login = "mod", .apikey = "k2", .user_lvl = 1, .active = false},
         false,
         "Fostra API: Konto API jest nieaktywne." + refused_tail,
         "Fostra API - ograniczenia",
         "Konto API jest nieaktywne." + popup_tail,
         false,
         false},
    };
    // The service is local to each pass. The window is reset at the end of the pass, so it is
    // destroyed before the service it talked to goes away.
    for (const Case& c : cases) {
        FakeFostraService service;
        service.add_account(c.account);
        // The endpoint must be set before start(), since the access check runs while the window is
        // built.
        endpoints.fostra_api_url = service.api_url();
        start();
        EXPECT_EQ(status(), c.status) << c.what;
        if (c.popup_title) {
            // ASSERT rather than EXPECT: with any other count, reading the first box below would
            // index an empty or wrong list.
            ASSERT_EQ(startup_boxes.size(), 1u) << c.what;
            EXPECT_EQ(startup_boxes[0].title, QString::fromUtf8(c.popup_title)) << c.what;
            EXPECT_EQ(startup_boxes[0].text, c.popup_text) << c.what;
            EXPECT_EQ(startup_boxes[0].icon, QMessageBox::Warning) << c.what;
        } else {
            EXPECT_TRUE(startup_boxes.empty()) << c.what;
        }
        // Both the visibility of the controls and the window's own predicates are checked, so what
        // a user sees and what the actions allow must agree for each level.
        EXPECT_EQ(button(Control::SendToFostra)->isVisible(), c.send) << c.what;
        EXPECT_EQ(button(Control::RecordReview)->isVisible(), c.moderate) << c.what;
        EXPECT_EQ(review_box_shown(), c.moderate) << c.what;
        EXPECT_EQ(window->_can_send_to_fostra(), c.send) << c.what;
        EXPECT_EQ(window->_can_moderate_fostra(), c.moderate) << c.what;
        // Drops the window so the next case builds a fresh one with a fresh access check.
        window.reset();
    }
}

// A login of spaces counts as missing: the refusal names the missing configuration and no request
// reaches the catalogue at all.
TEST_F(Access, EmptyCredentialsAndAnUnreachableServiceGiveReadModeWithTheirBoxes) {
    fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 1});
    start(QStringLiteral("  "), QStringLiteral("k2"));
    EXPECT_EQ(status(),
              QStringLiteral("Fostra API: Brak login/apikey Fostra w konfiguracji aplikacji. (wymagany "
                             "zweryfikowany użytkownik). ") +
                  READ_MODE);
    ASSERT_EQ(startup_boxes.size(), 1u);
    EXPECT_EQ(startup_boxes[0].title, QStringLiteral("Fostra API - ograniczenia"));
    EXPECT_TRUE(startup_boxes[0].text.startsWith(
        QStringLiteral("Brak login/apikey Fostra w konfiguracji aplikacji.")));
    EXPECT_TRUE(fostra.requests().empty());
    window.reset();

    // Nothing listens at the address.
    endpoints.fostra_api_url = QStringLiteral("http://127.0.0.1:9/fostra/api.php");
    // The unreachable case gets its own title and a Critical icon, whereas refusals get a Warning.
    // The transport's message follows the fixed prefix, with the read-mode sentence after a blank
    // line.
    start();
    ASSERT_EQ(startup_boxes.size(), 1u);
    EXPECT_EQ(startup_boxes[0].title, QStringLiteral("Błąd komunikacji z Fostra API"));
    EXPECT_EQ(startup_boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(startup_boxes[0].text.startsWith(QStringLiteral("Brak połączenia z API Fostra: ")));
    EXPECT_TRUE(startup_boxes[0].text.endsWith(QStringLiteral("\n\n") + READ_MODE));
    EXPECT_TRUE(
        status().startsWith(QStringLiteral("Błąd komunikacji z Fostra API: Brak połączenia z API Fostra: ")));
    EXPECT_TRUE(status().endsWith(QStringLiteral(" ") + READ_MODE));
    EXPECT_FALSE(button(Control::SendToFostra)->isVisible());
    EXPECT_FALSE(review_box_shown());
    // fostra_connection_error is what lets the guards below give connection messages instead of
    // rights messages.
    EXPECT_TRUE(window->fostra_connection_error());

    // The guards tell the two apart.
    MessageBoxCatcher boxes;
    // Each of the three guarded actions shows exactly one box, giving three in order: opening the
    // review list, the send guard (which also returns false), and rejection.
    window->on_open_record_verification();
    EXPECT_FALSE(window->_assert_fostra_send_allowed());
    window->on_reject_record();
    ASSERT_EQ(boxes.seen().size(), 3u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Fostra API"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Brak połączenia z API Fostra."));
    EXPECT_EQ(
        boxes.seen()[1].text,
        QStringLiteral("Brak połączenia z API Fostra. Dla bezpieczeństwa zapis do API jest zablokowany."));
    EXPECT_EQ(boxes.seen()[2].text,
              QStringLiteral("Brak połączenia z API Fostra. Zatwierdzanie/odrzucanie jest zablokowane."));
}

// At level 3 the send guard passes silently. Opening the review list and approving each give one
// box, so exactly two boxes appear.
TEST_F(Access, ALibrarianMaySendButNotModerate) {
    fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 3});
    start();
    MessageBoxCatcher boxes;
    window->on_open_record_verification();
    EXPECT_TRUE(window->_assert_fostra_send_allowed());
    window->on_approve_record();
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Brak uprawnień"));
    EXPECT_EQ(boxes.seen()[0].text,
              QStringLiteral("Sekcja dostępna wyłącznie dla administratora lub moderatora (lvl 1-2)."));
    EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Fostra API"));
    EXPECT_EQ(boxes.seen()[1].text,
              QStringLiteral("Brak uprawnień moderatora (wymagane uprawnienia administratora)."));
    // Both moderation actions stop before any request: no search and no status change reaches the
    // catalogue.
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.search")).empty());
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.status")).empty());
    // The checks before moderation leave the greeting in the status line.
    EXPECT_EQ(status(), QStringLiteral("Dzień dobry użytkowniku. Fostra API: dostęp bibliotekarza (lvl 3)."));
}

// The list shows the record in review and the draft but not the published one. Loading a row
// replaces whatever the window held and makes that row the review record.
TEST_F(Access, TheReviewListShowsRecordsInReviewAndDraftsAndLoadsOne) {
    add_moderator();
    add_review_records();
    start();
    ASSERT_TRUE(review_box_shown());
    // An edited record is in force; the listed record replaces it.
    const QByteArray edited = record_bytes({MarcField::control("001", "edited")});
    // An edited record is put in first, so the test proves that loading replaces it and clears the
    // manual override.
    window->_accept_editor_result(iso2709::read_first(edited), edited);

    QStringList headers;
    QList<int> widths;
    QList<QStringList> rows;
    QString list_status, title;
    // The table is read inside the callback because the dialog is gone once it returns. The draft,
    // row 1, is loaded last.
    open_review_list([&](RecordVerificationDialog* d) {
        title = d->windowTitle();
        list_status = find_named<QLabel>(d, "review_status")->text();
        auto* table = find_named<QTreeWidget>(d, "review_table");
        for (int c = 0; c < table->columnCount(); ++c) {
            headers.append(table->headerItem()->text(c));
            widths.append(table->columnWidth(c));
        }
        for (int r = 0; r < table->topLevelItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) cells.append(table->topLevelItem(r)->text(c));
            rows.append(cells);
        }
        // The first row is selected at once, so it can be loaded.
        EXPECT_TRUE(find_named<QPushButton>(d, "load_button")->isEnabled());
        load_row(d, 1);
    });
    EXPECT_EQ(title, QStringLiteral("Weryfikacja rekordów"));
    EXPECT_EQ(headers, (QStringList{"ID", "Dodano", "Status", "ID BN", "ISBN", "Tytuł", "Autor"}));
    EXPECT_EQ(widths, (QList<int>{60, 150, 90, 120, 130, 390, 220}));
    // Two rows, since the published record is not listed. The record in review shows "raw" in the
    // status column, while the draft shows its own status.
    EXPECT_EQ(list_status, QStringLiteral("Załadowano rekordy RAW: 2"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{QString::number(review_id), "2026-01-03 09:00:00", "raw", "b1",
                                    "9788301000011", "Lalka", "Prus, Bolesław"}));
    EXPECT_EQ(rows[1], (QStringList{QString::number(draft_id), "2026-01-02 10:00:00", "draft", "b2",
                                    "9788301000028", "Szkic", ""}));
    // Both requests carried the account and asked for the MARC data, 500 rows each.
    const auto asked = fostra.requests(QStringLiteral("records.search"));
    // Two searches: the list asks for records in review and for drafts in separate requests, as
    // the per-status handler of the failure test also relies on.
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& r : asked) {
        EXPECT_EQ(r.query_value(QStringLiteral("login")), QStringLiteral("mod"));
        EXPECT_EQ(r.query_value(QStringLiteral("limit")), QStringLiteral("500"));
        EXPECT_EQ(r.query_value(QStringLiteral("include_marc")), QStringLiteral("1"));
    }

    // After loading the draft, the window holds its bytes, id, status, BN id (idek) and ISBN, and
    // approve and reject become usable.
    EXPECT_EQ(status(), QStringLiteral("Załadowano rekord ze źródła: Fostra/RAW."));
    EXPECT_FALSE(window->manual_override());
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(draft_marc));
    EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(draft_id));
    EXPECT_EQ(window->current_fostra_record_status(), QStringLiteral("draft"));
    EXPECT_EQ(window->current_bn_id(), QStringLiteral("b2"));
    EXPECT_EQ(window->current_isbn(), QStringLiteral("9788301000028"));
    EXPECT_TRUE(button(Control::ApproveRecord)->isEnabled());
    EXPECT_TRUE(button(Control::RejectRecord)->isEnabled());
    EXPECT_TRUE(window->control_wanted(Control::SaveMrc));
}

// Approving a draft promotes it to review, approving a record in review publishes it, and
// rejecting archives it. Each change first asks for confirmation and afterwards reports in a box
// and in the status line.
TEST_F(Access, EachStatusChangeAsksSendsAndReports) {
    struct Case {
        const char* what;
        int row;  // 0 the record in review, 1 the draft
        Control control;
        QString question;        // %1: the id
        QString status_line;     // %1: the id
        const char* new_status;  // what the catalogue then holds
    };
    const Case cases[] = {
        {"a draft is handed on to review", 1, Control::ApproveRecord,
         "Rekord ID %1 jest szkicem (draft).\nCzy przekazać go do weryfikacji (review)?",
         "Przekazano do weryfikacji rekord ID %1.", "review"},
        {"a record in review is approved", 0, Control::ApproveRecord, "Czy zatwierdzić rekord ID %1?",
         "Zatwierdzono rekord ID %1.", "published"},
        {"a record is rejected", 0, Control::RejectRecord, "Czy odrzucić rekord ID %1?",
         "Odrzucono rekord ID %1.", "archived"},
    };
    add_moderator();
    add_review_records();
    start();
    // All cases run on one window. The id is read back from the window rather than taken from the
    // fixture, because an earlier case changes a record's status and so what the list holds.
    for (const Case& c : cases) {
        // Clears the catalogue's log so that the count of auth.verify requests covers only this
        // pass.
        fostra.clear_requests();
        load_review_record(c.row);
        ASSERT_TRUE(window->current_fostra_record_id().has_value()) << c.what;
        const qint64 id = *window->current_fostra_record_id();
        MessageBoxCatcher boxes;
        // Answering yes makes box 0 the confirmation and box 1 the outcome, which is why exactly
        // two boxes are expected.
        boxes.answer_questions(true);
        QTest::mouseClick(button(c.control), Qt::LeftButton);
        ASSERT_EQ(boxes.seen().size(), 2u) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Potwierdzenie")) << c.what;
        EXPECT_EQ(boxes.seen()[0].text, c.question.arg(id)) << c.what;
        EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Sukces")) << c.what;
        EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Status rekordu zmieniony na %1.").arg(c.new_status))
            << c.what;
        EXPECT_EQ(status(), c.status_line.arg(id)) << c.what;
        // The fake catalogue itself now holds the new status, so the request really reached it.
        EXPECT_EQ(fostra.record(id)->status, QString::fromLatin1(c.new_status)) << c.what;
        // The review record is forgotten; the record stays in the views.
        EXPECT_FALSE(window->current_fostra_record_id().has_value()) << c.what;
        EXPECT_FALSE(button(Control::ApproveRecord)->isEnabled()) << c.what;
        EXPECT_FALSE(button(Control::RejectRecord)->isEnabled()) << c.what;
        EXPECT_TRUE(window->out_record().has_value()) << c.what;
        // The access was checked again right before.
        EXPECT_EQ(fostra.requests(QStringLiteral("auth.verify")).size(), 2u) << c.what;
    }
}

// One record in review stays loaded through every failure. Each failed change must leave its id,
// its buttons and the status line as they were, and the catalogue's status unchanged.
TEST_F(Access, RefusalsAndFailuresKeepTheReviewRecord) {
    struct Case {
        const char* what;
        Control control;
        FakeResponse answer;
        const char* title;
        const char* text;  // nullptr: any text
    };
    // A 500 answer with an empty JSON object and no reason, so the box falls back to "HTTP 500".
    FakeResponse silent = FakeResponse::json("{}", 500);
    const Case cases[] = {
        {"approve refused with a reason", Control::ApproveRecord,
         FakeFostraService::refusal(409, "Konflikt <b>"), "Błąd zatwierdzenia", "Konflikt <b>"},
        {"approve refused without one", Control::ApproveRecord, silent, "Błąd zatwierdzenia", "HTTP 500"},
        {"reject refused", Control::RejectRecord,
         FakeFostraService::refusal(403, "Brak uprawnień do zmiany statusu."), "Błąd odrzucenia",
         "Brak uprawnień do zmiany statusu."},
        {"the connection drops", Control::RejectRecord, FakeFostraService::dropped(), "Błąd", nullptr},
    };
    add_moderator();
    add_review_records();
    start();
    load_review_record(0);
    const QString status_before = status();
    for (const Case& c : cases) {
        // fail_next scripts only the next status change. The re-check of access before it still
        // gets the normal answer.
        fostra.fail_next(QStringLiteral("records.status"), c.answer);
        MessageBoxCatcher boxes;
        boxes.answer_questions(true);
        QTest::mouseClick(button(c.control), Qt::LeftButton);
        ASSERT_EQ(boxes.seen().size(), 2u) << c.what;
        EXPECT_EQ(boxes.seen()[1].title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical) << c.what;
        if (c.text) {
            EXPECT_EQ(boxes.seen()[1].text, QString::fromUtf8(c.text)) << c.what;
        }
        // The dropped connection has no fixed text, but the box must still say something.
        EXPECT_FALSE(boxes.seen()[1].text.isEmpty()) << c.what;
        EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(review_id)) << c.what;
        EXPECT_TRUE(button(Control::ApproveRecord)->isEnabled()) << c.what;
        EXPECT_EQ(status(), status_before) << c.what;
    }
    EXPECT_EQ(fostra.record(review_id)->status, QStringLiteral("review"));

    // "Nie" sends nothing.
    fostra.clear_requests();
    // Without answer_questions(true) the confirmation is declined: only the question box appears
    // and no status request is sent.
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(Control::ApproveRecord), Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.status")).empty());
    EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(review_id));
}

// A web server's page in place of the catalogue's answer, whatever its status, confirms no change:
// each box shows the status and one sentence, never the page, and the review record stays. An
// empty body or plain text with a success status is still the catalogue's success.
TEST_F(Access, APageInPlaceOfTheAnswerConfirmsNoStatusChange) {
    const QString page_sentence =
        QStringLiteral("\n\nSerwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.");
    // A non-empty status_line marks a confirmed change and is what the window then shows.
    struct Case {
        const char* what;
        int row;  // 0 the record in review, 1 the draft
        Control control;
        FakeResponse answer;
        QString title;
        QString text;         // %1: the id
        QString status_line;  // %1: the id; empty: the status line stays as it was
    };
    const Case cases[] = {
        {"an approve answered 200 by a page",
         0,
         Control::ApproveRecord,
         FakeFostraService::html_page(200),
         "Błąd zatwierdzenia",
         "HTTP 200" + page_sentence,
         {}},
        {"a promote answered 201 by a page after a byte-order mark",
         1,
         Control::ApproveRecord,
         FakeResponse::json("\xEF\xBB\xBF <!doctype html><p>OK</p>", 201),
         "Błąd zatwierdzenia",
         "HTTP 201" + page_sentence,
         {}},
        {"a reject answered 200 by a page",
         0,
         Control::RejectRecord,
         FakeFostraService::html_page(200),
         "Błąd odrzucenia",
         "HTTP 200" + page_sentence,
         {}},
        {"an approve answered 503 by a page",
         0,
         Control::ApproveRecord,
         FakeFostraService::html_page(503),
         "Błąd zatwierdzenia",
         "HTTP 503" + page_sentence,
         {}},
        {"a reject answered 500 by a page typed as plain text",
         0,
         Control::RejectRecord,
         FakeResponse::text("<html><body><h1>500</h1></body></html>", 500),
         "Błąd odrzucenia",
         "HTTP 500" + page_sentence,
         {}},
        {"an approve answered 200 by a page that opens with an XML prolog",
         0,
         Control::ApproveRecord,
         FakeResponse::text("<?xml version=\"1.0\"?>\n<!DOCTYPE html><html/>", 200, "text/html"),
         "Błąd zatwierdzenia",
         "HTTP 200" + page_sentence,
         {}},
        {"a reject answered 200 by a bare head",
         0,
         Control::RejectRecord,
         FakeResponse::text("<head><title>OK</title></head>", 200, "text/html"),
         "Błąd odrzucenia",
         "HTTP 200" + page_sentence,
         {}},
        // A gateway's answer that is no page confirms nothing either.
        {"an approve answered 504 with a gateway's JSON",
         0,
         Control::ApproveRecord,
         FakeResponse::json(R"({"ok":false,"error":"Gateway Timeout"})", 504),
         "Błąd zatwierdzenia",
         "HTTP 504\n\nSerwer pośredniczący nie przekazał odpowiedzi API Fostra.",
         {}},
        // The guards: no page, no doubt.
        {"an approve answered 200 with an empty body", 0, Control::ApproveRecord, FakeResponse::json(""),
         "Sukces", "OK", "Zatwierdzono rekord ID %1."},
        {"a reject answered 200 with plain text", 0, Control::RejectRecord, FakeResponse::text("Gotowe"),
         "Sukces", "OK", "Odrzucono rekord ID %1."},
        {"a promote answered 200 with text typed as a page", 1, Control::ApproveRecord,
         FakeResponse::text("Przekazano.", 200, "text/html"), "Sukces", "OK",
         "Przekazano do weryfikacji rekord ID %1."},
    };
    add_moderator();
    add_review_records();
    start();
    // The record is loaded again in every pass, because a confirmed change forgets it while an
    // unconfirmed one keeps it.
    for (const Case& c : cases) {
        load_review_record(c.row);
        ASSERT_TRUE(window->current_fostra_record_id().has_value()) << c.what;
        const qint64 id = *window->current_fostra_record_id();
        const QString status_before = status();
        // The status line is read before the answer is scripted, so the unconfirmed cases can
        // check that it is unchanged.
        fostra.fail_next(QStringLiteral("records.status"), c.answer);
        MessageBoxCatcher boxes;
        boxes.answer_questions(true);
        QTest::mouseClick(button(c.control), Qt::LeftButton);
        ASSERT_EQ(boxes.seen().size(), 2u) << c.what;
        EXPECT_EQ(boxes.seen()[1].title, c.title) << c.what;
        EXPECT_EQ(boxes.seen()[1].text, c.text.arg(id)) << c.what;
        // A confirmed case expects an Information box and a forgotten record. An unconfirmed one
        // expects a Critical box, the same status line and the record kept.
        const bool confirmed = !c.status_line.isEmpty();
        EXPECT_EQ(boxes.seen()[1].icon, confirmed ? QMessageBox::Information : QMessageBox::Critical)
            << c.what;
        EXPECT_EQ(status(), confirmed ? c.status_line.arg(id) : status_before) << c.what;
        // Not confirmed: the review record and its buttons stay, for another try.
        EXPECT_EQ(window->current_fostra_record_id(), confirmed ? std::nullopt : std::optional<qint64>(id))
            << c.what;
        EXPECT_EQ(button(Control::ApproveRecord)->isEnabled(), !confirmed) << c.what;
        EXPECT_EQ(button(Control::RejectRecord)->isEnabled(), !confirmed) << c.what;
        EXPECT_TRUE(window->out_record().has_value()) << c.what;
    }
}

// The re-check of access before the change is refused with 401. The window then shows one rights
// box before any confirmation question, sends no status change and hides the moderation and send
// controls.
TEST_F(Access, RightsLostSinceTheLastCheckHideTheControlsAndSendNothing) {
    add_moderator();
    add_review_records();
    start();
    load_review_record(0);
    fostra.fail_next(QStringLiteral("auth.verify"),
                     FakeFostraService::refusal(401, "Nieprawidłowy login/apikey."));
    MessageBoxCatcher boxes;
    boxes.answer_questions(true);
    window->on_approve_record();
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text,
              QStringLiteral("Brak uprawnień moderatora (wymagane uprawnienia administratora)."));
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.status")).empty());
    EXPECT_FALSE(review_box_shown());
    EXPECT_FALSE(button(Control::SendToFostra)->isVisible());
    // Hidden, the buttons keep their state for when the rights come back.
    EXPECT_TRUE(button(Control::ApproveRecord)->isEnabled());
    // A later access refresh that the catalogue answers normally shows the review box again and
    // restores the greeting.
    window->_refresh_fostra_access(true, false);
    EXPECT_TRUE(review_box_shown());
    EXPECT_EQ(status(), QStringLiteral("Dzień dobry Anna Moderator. Fostra API: dostęp moderatora (lvl 2)."));
}

// With no record loaded, approve and reject give the same box each and send nothing, even though
// questions would be answered yes.
TEST_F(Access, WithoutAReviewRecordThereIsNothingToApprove) {
    add_moderator();
    start();
    MessageBoxCatcher boxes;
    boxes.answer_questions(true);
    window->on_approve_record();
    window->on_reject_record();
    ASSERT_EQ(boxes.seen().size(), 2u);
    for (const SeenBox& box : boxes.seen()) {
        EXPECT_EQ(box.title, QStringLiteral("Brak rekordu"));
        EXPECT_EQ(box.text, QStringLiteral("Najpierw załaduj rekord przez 'Weryfikacja rekordów'."));
    }
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.status")).empty());
}

// Three listed records that cannot be loaded: one without marc_b64, one whose marc_b64 does not
// decode, and one whose bytes are not a MARC record. Each gives its own box, and the first two
// leave the list open for another choice.
TEST_F(Access, ListedRecordsThatCannotBeLoadedKeepTheDialogOpenOrTheWindowUnchanged) {
    add_moderator();
    fostra.add_record({.title = "Bez MARC", .status = "review"});
    fostra.add_record(
        {.title = "Zły Base64", .status = "review", .extra = QJsonObject{{"marc_b64", "!!!!"}}});
    fostra.add_record({.title = "Nie MARC", .status = "review", .marc = "to nie jest rekord"});
    start();
    const QString status_before = status();
    MessageBoxCatcher boxes;
    open_review_list([&](RecordVerificationDialog* d) {
        // The dialog must still be visible after each of the first two failures. After the third,
        // only the box is checked.
        load_row(d, 0);
        EXPECT_TRUE(d->isVisible());
        load_row(d, 1);
        EXPECT_TRUE(d->isVisible());
        load_row(d, 2);
    });
    ASSERT_EQ(boxes.seen().size(), 3u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Brak MARC"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Wybrany rekord nie zawiera marc_b64."));
    EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Błąd"));
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Nie udało się zdekodować marc_b64."));
    EXPECT_EQ(boxes.seen()[2].title, QStringLiteral("Błąd MARC"));
    // No record, review id or status change reached the window from any of the three.
    EXPECT_FALSE(window->marc_bytes().has_value());
    EXPECT_FALSE(window->current_fostra_record_id().has_value());
    EXPECT_EQ(status(), status_before);
}

// The hyphenated and the plain ISBN each find one row, and the prefix "97883" finds both listed
// records, giving counts 1, 1 and 2. The title filter is trimmed before it is sent.
TEST_F(Access, FiltersGoToTheCatalogueAndAnIsbnWithHyphensFindsTheSameRows) {
    add_moderator();
    add_review_records();
    start();
    QList<int> counts;
    open_review_list([&](RecordVerificationDialog* d) {
        auto* list_status = find_named<QLabel>(d, "review_status");
        for (const char* typed : {"978-83-01-00001-1", "9788301000011", "97883"}) {
            auto* isbn = find_named<QLineEdit>(d, "isbn_filter");
            isbn->setText(QString::fromUtf8(typed));
            QTest::mouseClick(find_named<QPushButton>(d, "refresh_button"), Qt::LeftButton);
            // Right after the click, before the answer comes, the label shows the loading text, so
            // the search runs without blocking the dialog.
            EXPECT_EQ(list_status->text(), QStringLiteral("Pobieram rekordy RAW..."));
            EXPECT_TRUE(wait_until([&] { return list_status->text().startsWith("Załadowano"); }));
            counts.append(find_named<QTreeWidget>(d, "review_table")->topLevelItemCount());
        }
        find_named<QLineEdit>(d, "title_filter")->setText(QStringLiteral("  Lalka "));
        find_named<QLineEdit>(d, "isbn_filter")->clear();
        QTest::mouseClick(find_named<QPushButton>(d, "refresh_button"), Qt::LeftButton);
        EXPECT_TRUE(wait_until([&] { return list_status->text().startsWith("Załadowano"); }));
        EXPECT_EQ(list_status->text(), QStringLiteral("Załadowano rekordy RAW: 1"));
        // Closing through the close button returns no record, so the window stays empty.
        QTest::mouseClick(find_named<QPushButton>(d, "close_button"), Qt::LeftButton);
    });
    EXPECT_EQ(counts, (QList<int>{1, 1, 2}));
    EXPECT_EQ(fostra.requests(QStringLiteral("records.search")).back().query_value(QStringLiteral("title")),
              QStringLiteral("Lalka"));
    EXPECT_FALSE(window->marc_bytes().has_value());  // closed without a record
}

// Each case scripts the answers for records in review and for drafts separately. Rows from the
// request that succeeded are still listed, and one plain-text error box reports the failure. When
// both requests are dropped, only one box appears.
TEST_F(Access, AFailedRequestOfTheReviewListIsSaidBesideTheRecordsThatCame) {
    add_moderator();
    add_review_records();
    start();
    const QString LOST = QStringLiteral("Brak połączenia z API Fostra: *");
    const QString PAGE = QStringLiteral("API Fostra zwróciło niepoprawny JSON (HTTP 200).");
    struct Case {
        const char* shows;
        std::optional<FakeResponse> review, draft;  // nothing: the catalogue's own answer
        QStringList titles;                         // the rows listed
        // The asterisk is only a marker and is chopped off before the prefix comparison.
        QString box;  // empty: no box; ending in "*": a prefix, the transport's words follow
    };
    const std::vector<Case> cases = {
        {"records in review answered 500",
         FakeFostraService::refusal(500, "Awaria <b>bazy</b>"),
         std::nullopt,
         {"Szkic"},
         QStringLiteral("Awaria <b>bazy</b>")},
        {"drafts answered 500", std::nullopt, FakeFostraService::refusal(500, "Awaria"), {"Lalka"}, "Awaria"},
        {"records in review answered by a page",
         FakeFostraService::html_page(502),
         std::nullopt,
         {"Szkic"},
         QStringLiteral("API Fostra zwróciło niepoprawny JSON (HTTP 502).")},
        {"drafts answered by a page", std::nullopt, FakeFostraService::html_page(), {"Lalka"}, PAGE},
        {"records in review not answered", FakeFostraService::dropped(), std::nullopt, {"Szkic"}, LOST},
        {"drafts not answered", std::nullopt, FakeFostraService::dropped(), {"Lalka"}, LOST},
        {"the catalogue unreachable for both (said once)",
         FakeFostraService::dropped(),
         FakeFostraService::dropped(),
         {},
         LOST},
        // No records is no failure.
        {"no records in review (results missing)",
         FakeResponse::json(R"({"ok":true})"),
         std::nullopt,
         {"Szkic"},
         QString()},
        {"no drafts (results null)",
         std::nullopt,
         FakeResponse::json(R"({"ok":true,"results":null})"),
         {"Lalka"},
         QString()},
        {"nothing at all (empty lists)",
         FakeResponse::json(R"({"ok":true,"results":[]})"),
         FakeResponse::json(R"({"ok":true,"results":[]})"),
         {},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // The handler tells the two searches apart by their status parameter. A status the case
        // does not script gets the catalogue's normal answer.
        fostra.set_handler(QStringLiteral("records.search"), [this, c](const orb::fakes::RecordedRequest& r) {
            const bool draft = r.query_value(QStringLiteral("status")) == QStringLiteral("draft");
            const std::optional<FakeResponse>& scripted = draft ? c.draft : c.review;
            return scripted ? *scripted : fostra.answer(r);
        });
        MessageBoxCatcher boxes;
        QStringList titles;
        QString list_status;
        bool loadable = false;
        open_review_list([&](RecordVerificationDialog* d) {
            // The error box can come after the label has settled, so the callback waits for it
            // before reading the table.
            if (!c.box.isEmpty()) {
                EXPECT_TRUE(boxes.wait_for(1));
            }
            auto* table = find_named<QTreeWidget>(d, "review_table");
            for (int r = 0; r < table->topLevelItemCount(); ++r)
                titles.append(table->topLevelItem(r)->text(5));
            list_status = find_named<QLabel>(d, "review_status")->text();
            loadable = find_named<QPushButton>(d, "load_button")->isEnabled();
            d->close();
        });
        EXPECT_EQ(titles, c.titles);
        // The rows that came can be loaded as ever.
        EXPECT_EQ(loadable, !c.titles.isEmpty());
        if (c.box.isEmpty()) {
            // A short wait gives a late box the chance to appear before the test asserts that none
            // did.
            QTest::qWait(50);
            EXPECT_TRUE(boxes.seen().empty());
            EXPECT_EQ(list_status, QStringLiteral("Załadowano rekordy RAW: %1").arg(c.titles.size()));
            continue;
        }
        ASSERT_EQ(boxes.seen().size(), 1u);
        const SeenBox& box = boxes.seen()[0];
        EXPECT_EQ(box.title, QStringLiteral("Błąd"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        // Plain text format means the "<b>" in a reason is shown as it stands.
        EXPECT_EQ(box.format, Qt::PlainText);
        if (c.box.endsWith(QLatin1Char('*'))) {
            // The transport's words follow the prefix on the same line, with no line break
            // anywhere in the box.
            EXPECT_TRUE(box.text.startsWith(c.box.chopped(1))) << box.text.toStdString();
            EXPECT_FALSE(box.text.contains(QLatin1Char('\n'))) << box.text.toStdString();
        } else {
            EXPECT_EQ(box.text, c.box);
        }
        EXPECT_EQ(list_status, QStringLiteral("Błąd pobierania rekordów RAW."));
    }
}

// Both searches of the list are made slow and refused. The dialog is closed as soon as the first
// one arrives, and once the background pool is idle no late box or record may show up.
TEST_F(Access, ClosingTheReviewListWhileItsFirstSearchRunsShowsNothingLater) {
    add_moderator();
    add_review_records();
    start();
    fostra.fail_next(QStringLiteral("records.search"),
                     FakeFostraService::slow(FakeFostraService::refusal(500, "x"), 1500), 2);
    MessageBoxCatcher boxes;
    WindowCatcher<RecordVerificationDialog> dialogs([&](RecordVerificationDialog* d) {
        EXPECT_TRUE(wait_until([&] { return !fostra.requests(QStringLiteral("records.search")).empty(); }));
        d->close();
    });
    QTest::mouseClick(button(Control::RecordReview), Qt::LeftButton);
    ASSERT_EQ(dialogs.count(), 1);
    // Waits until no background task is left, then a little longer, so any late result would
    // already have reached the window.
    ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    QTest::qWait(200);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_FALSE(window->marc_bytes().has_value());
}

// With an empty FostraAuth, the dialog reports the missing credentials without sending any
// request. The refresh button stays usable for another try, and the dialog closes without a
// result.
TEST(RecordVerificationDialogAlone, AFailedSearchIsReportedAndTheListCanBeAskedAgain) {
    FakeFostraService fostra;
    MessageBoxCatcher boxes;
    RecordVerificationDialog dialog(nullptr, FostraAuth{}, fostra.api_url());
    EXPECT_EQ(find_named<QLabel>(&dialog, "review_status")->text(),
              QStringLiteral("Ładowanie rekordów RAW..."));
    // Before show() the label only reads as loading. The search starts when the dialog is shown.
    dialog.show();  // the first search runs by itself
    auto* list_status = find_named<QLabel>(&dialog, "review_status");
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Brak login/apikey Fostra w konfiguracji aplikacji."));
    EXPECT_EQ(list_status->text(), QStringLiteral("Błąd pobierania rekordów RAW."));
    EXPECT_TRUE(find_named<QPushButton>(&dialog, "refresh_button")->isEnabled());
    EXPECT_FALSE(find_named<QPushButton>(&dialog, "load_button")->isEnabled());
    EXPECT_TRUE(fostra.requests().empty());
    dialog.close();
    EXPECT_FALSE(dialog.result().has_value());
}

// Starting an ISBN search forgets the loaded review record at once: the checks right after the key
// press come before the chooser has shown. Cancelling the chooser then only reports the
// cancellation, with no box.
TEST_F(Access, ASearchThatStartsForgetsTheReviewRecord) {
    add_moderator();
    add_review_records();
    start();
    load_review_record(0);
    ASSERT_TRUE(button(Control::ApproveRecord)->isEnabled());
    // The catalogue's published record is offered; the choice is cancelled.
    WindowCatcher<SourceChoiceDialog> chooser([](SourceChoiceDialog* d) { d->close(); });
    MessageBoxCatcher boxes;
    auto* isbn = find_named<QLineEdit>(window.get(), "isbn_entry");
    isbn->setText(QStringLiteral("9788301000035"));
    QTest::keyClick(isbn, Qt::Key_Return);
    EXPECT_FALSE(window->current_fostra_record_id().has_value());
    EXPECT_EQ(window->current_fostra_record_status(), QString());
    EXPECT_FALSE(button(Control::ApproveRecord)->isEnabled());
    EXPECT_FALSE(button(Control::RejectRecord)->isEnabled());
    ASSERT_TRUE(wait_until([&] { return status() == QStringLiteral("Anulowano wybór rekordu."); }));
    EXPECT_EQ(chooser.count(), 1);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_FALSE(button(Control::ApproveRecord)->isEnabled());
}

// The window's own search for the published record is delayed, and the review record is loaded
// meanwhile. When the late result is accepted in the chooser, the review record is forgotten and
// replaced.
TEST_F(Access, ASearchResultLoadedAfterAReviewRecordForgetsIt) {
    add_moderator();
    add_review_records();
    start();
    // The catalogue answers the window's search late; the review list's searches at once.
    fostra.set_handler(QStringLiteral("records.search"), [this](const orb::fakes::RecordedRequest& r) {
        FakeResponse answer = fostra.answer(r);
        // Only the search for published records, which is the window's ISBN search, is delayed.
        // The review list's searches for review and draft records answer at once.
        if (r.query_value(QStringLiteral("status")) == QLatin1String("published")) answer.delay_ms = 1500;
        return answer;
    });
    WindowCatcher<SourceChoiceDialog> chooser([](SourceChoiceDialog* d) {
        // Return on the focused widget accepts the chooser's default choice.
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
    });
    auto* isbn = find_named<QLineEdit>(window.get(), "isbn_entry");
    isbn->setText(QStringLiteral("9788301000035"));
    QTest::keyClick(isbn, Qt::Key_Return);
    load_review_record(0);
    ASSERT_EQ(window->current_fostra_record_id(), std::optional<qint64>(review_id));
    ASSERT_TRUE(button(Control::ApproveRecord)->isEnabled());
    ASSERT_EQ(chooser.count(), 0);  // the search is still running

    ASSERT_TRUE(
        wait_until([&] { return status() == QStringLiteral("Załadowano rekord ze źródła: Fostra."); }));
    EXPECT_EQ(chooser.count(), 1);
    EXPECT_FALSE(window->current_fostra_record_id().has_value());
    EXPECT_EQ(window->current_fostra_record_status(), QString());
    EXPECT_FALSE(button(Control::ApproveRecord)->isEnabled());
    EXPECT_FALSE(button(Control::RejectRecord)->isEnabled());
    // What the window holds is the search's record.
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(review_marc));
    EXPECT_EQ(window->current_isbn(), QStringLiteral("9788301000035"));
}

// Each handler records the status line while its request is in flight. A refused status change and
// an explicit access refresh must show nothing in the status line before, during or after.
TEST_F(Access, ChecksAndStatusChangesWithoutFeedbackLeaveTheStatusLineAlone) {
    add_moderator();
    add_review_records();
    start();
    load_review_record(0);
    const QString before = status();
    // What the status line reads while each request is on its way.
    std::mutex seen_mutex;
    QStringList seen;
    for (const char* action : {"auth.verify", "records.status"}) {
        // Only the status change is refused, with a 409. Access checks get the catalogue's normal
        // answer.
        const bool refuse = QLatin1String(action) == QLatin1String("records.status");
        fostra.set_handler(QString::fromLatin1(action),
                           [&, refuse, this](const orb::fakes::RecordedRequest& r) {
                               const QString shown = status();  // the window waits for this answer, blocked
                               {
                                   std::lock_guard lock(seen_mutex);
                                   seen.append(shown);
                               }
                               return refuse ? FakeFostraService::refusal(409, "Konflikt") : fostra.answer(r);
                           });
    }
    MessageBoxCatcher boxes;
    boxes.answer_questions(true);
    QTest::mouseClick(button(Control::ApproveRecord), Qt::LeftButton);  // refused: a box, no status
    // An explicit access refresh that produces the third recorded request.
    window->_refresh_fostra_access(false);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].title, QStringLiteral("Błąd zatwierdzenia"));
    EXPECT_EQ(status(), before);
    std::lock_guard lock(seen_mutex);
    // Three requests were seen, each reading the status line as it was before the click.
    ASSERT_EQ(seen.size(), 3);  // the check before the change, the change, and the check asked for here
    for (const QString& s : seen) EXPECT_EQ(s, before);
}
