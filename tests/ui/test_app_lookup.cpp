// The main window's hand-off to the bibliographic lookup: "Znajdź ID/ISBN" opens the dialog with
// the configured row limit and the window's account and level, its result runs the matching
// search, and a lookup the start-up could not prepare keeps the button disabled for the run.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <stdexcept>

#include "main_window_fixture.h"
#include "ui/app.h"
#include "ui/launcher.h"
#include "ui/lookup/bn_lookup.h"
#include "ui/source_choice.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeBnService;
using orb::fakes::FakeFostraService;

namespace {

// Tests the "Znajdź ID/ISBN" hand-off. The lookup dialog opens with the configured row limit and
// is parented to the window. Its searches use the window's account. A chosen row fills the
// window's entries and runs the ISBN or identifier search. A lookup whose start-up step failed
// keeps its button disabled. SetUp registers two National Library records and a level-2 account,
// then installs the fakes. Each `start` call writes a config for that account with the given limit
// and opens a fresh window. Each `WindowCatcher` acts on its dialog as soon as the dialog appears.
class LookupHandOff : public MainWindowFixture {
  public:
    void SetUp() override {
        const QList<QByteArray> records = FakeBnService::polish_records();
        // Records 0 and 2 are used below, so at least three are needed.
        ASSERT_GE(records.size(), 3);
        bn.add_record(QStringLiteral("8324700889"), QStringLiteral("b0000001234561"), records[0]);
        bn.add_record(QStringLiteral("837311530X"), QStringLiteral("b0000001234563"), records[2]);
        // Level 2: the dialog's status later reports its no-limit mode for levels 1 and 2.
        fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2, .full_name = "Anna"});
        use_fakes();
    }

    // A JSON null (the default) removes the limit key instead of setting it, which covers the
    // "missing" case.
    void start(const nlohmann::ordered_json& limit = nullptr) {
        Config cfg = default_config();
        cfg["fostra"]["api_login"] = "mod";
        cfg["fostra"]["api_key"] = "k2";
        if (limit.is_null()) {
            cfg["lookup"].erase("bn_lookup_limit");
        } else {
            cfg["lookup"]["bn_lookup_limit"] = limit;
        }
        config.write(cfg);
        // The config is written before the window opens, so the new window starts from it.
        open_window();
    }
    QPushButton* lookup_button() { return button(Control::FindIdIsbn); }
};

}  // namespace

TEST_F(LookupHandOff, TheDialogOpensWithTheConfiguredLimitAndAsksTheWindow) {
    struct Case {
        const char* what;
        nlohmann::ordered_json limit;
        int opened_with;
    };
    // Any limit that is missing, zero, negative or not a number falls back to 100. A number held
    // in text with spaces, " 40 ", is read as 40.
    const std::vector<Case> cases = {
        {"missing", nullptr, 100}, {"0", 0, 100},     {"not a whole number", "abc", 100},
        {"negative", -3, 100},     {"150", 150, 150}, {"a number in text", " 40 ", 40},
    };
    for (const Case& c : cases) {
        start(c.limit);
        std::optional<int> limit;
        QWidget* parent = nullptr;
        // Records what the dialog opened with and who owns it, then cancels it.
        WindowCatcher<BnLookupDialog> dialogs([&](BnLookupDialog* d) {
            limit = d->default_limit();
            parent = d->parentWidget();
            d->on_cancel();
        });
        ASSERT_TRUE(lookup_button()->isEnabled()) << c.what;
        QTest::mouseClick(lookup_button(), Qt::LeftButton);
        ASSERT_EQ(dialogs.count(), 1) << c.what;
        EXPECT_EQ(limit, std::optional<int>(c.opened_with)) << c.what;
        EXPECT_EQ(parent, window.get()) << c.what;
        EXPECT_TRUE(bn.requests().empty()) << c.what;  // cancelled: nothing searched
    }

    // A search in the dialog asks the window for its account and level: a moderator searches the
    // catalogue without a row limit.
    QString found;
    // A real author search in the dialog, waiting for the status that reports found rows.
    WindowCatcher<BnLookupDialog> dialogs([&](BnLookupDialog* d) {
        find_named<QLineEdit>(d, "author_entry")->setText(QStringLiteral("Prus"));
        QTest::mouseClick(find_named<QPushButton>(d, "search_button"), Qt::LeftButton);
        auto* status = find_named<QLabel>(d, "status_label");
        EXPECT_TRUE(wait_until([&] { return status->text().startsWith(QStringLiteral("Znaleziono")); }))
            << status->text().toStdString();
        found = status->text();
        d->on_cancel();
    });
    // Cleared so that `searches[0]` is this dialog's search and not an earlier one.
    fostra.clear_requests();
    QTest::mouseClick(lookup_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(found.endsWith(QStringLiteral("(tryb bez limitu dla user_lvl 1/2)."))) << found.toStdString();
    const auto searches = fostra.requests(QStringLiteral("records.search"));
    ASSERT_FALSE(searches.empty());
    // The search went out with the window's login, not one of the dialog's own.
    EXPECT_EQ(searches[0].query_value(QStringLiteral("login")), QStringLiteral("mod"));
}

TEST_F(LookupHandOff, TheChosenRowRunsTheIsbnOrTheIdentifierSearch) {
    struct Case {
        const char* what;
        BnLookupRow row;
        const char* asked_by;  // the National Library query key of the search that ran
        const char* isbn_entry;
        const char* bn_id_entry;
    };
    const Case cases[] = {
        {"a row with an ISBN runs the ISBN search",
         {"BN", "niezweryfikowany", "b0000001234563", "83-247-0088-9", "Książki", "Lalka", "", ""},
         "isbnIssn",
         "83-247-0088-9",
         "b0000001234563"},
        {"a row with only an identifier runs the identifier search",
         {"Orbisca", "zweryfikowany", "b0000001234563", "", "", "Faraon", "", ""},
         "id",
         "",
         "b0000001234563"},
    };
    start(100);
    // Answers any source choice with Return, on the focused widget when there is one, which takes
    // the first row.
    WindowCatcher<SourceChoiceDialog> chooser([](SourceChoiceDialog* d) {
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
    });
    for (const Case& c : cases) {
        bn.clear_requests();
        // A placeholder, so the identifier-only case shows the ISBN entry gets emptied rather than
        // kept.
        find_named<QLineEdit>(window.get(), "isbn_entry")->setText(QStringLiteral("stary"));
        WindowCatcher<BnLookupDialog> dialogs([&](BnLookupDialog* d) {
            d->_on_search_done({c.row}, false);  // as a search would have listed it
            QTest::mouseClick(find_named<QPushButton>(d, "insert_button"), Qt::LeftButton);
        });
        QTest::mouseClick(lookup_button(), Qt::LeftButton);
        ASSERT_EQ(dialogs.count(), 1) << c.what;
        EXPECT_EQ(find_named<QLineEdit>(window.get(), "isbn_entry")->text(), QString::fromUtf8(c.isbn_entry))
            << c.what;
        EXPECT_EQ(find_named<QLineEdit>(window.get(), "bn_id_entry")->text(),
                  QString::fromUtf8(c.bn_id_entry))
            << c.what;
        auto* status = find_named<QLabel>(window.get(), "status_text");
        // Either status means the triggered search has ended.
        ASSERT_TRUE(wait_until([&] {
            return status->text().startsWith(QStringLiteral("Załadowano")) ||
                   status->text() == QStringLiteral("Brak danych.");
        })) << c.what;
        ASSERT_FALSE(bn.requests().empty()) << c.what;
        EXPECT_TRUE(bn.requests().front().has_query(QString::fromUtf8(c.asked_by))) << c.what;
        // Resets the status so the next case's wait cannot succeed on this case's text.
        window->set_status(QStringLiteral("Gotowe."));
    }
}

// The start-up as the program runs it, with the lookup's step failing: the real main window it
// creates keeps "Znajdź ID/ISBN" disabled for the whole run.
TEST_F(LookupHandOff, ALookupTheStartUpCouldNotPrepareStaysDisabled) {
    config.write_fostra_account(QStringLiteral("mod"), QStringLiteral("k2"));
    // The start-up runs twice: once with the lookup step failing, and once, as a control, with
    // every step passing.
    for (const bool fails : {true, false}) {
        launcher::LauncherEnv env;
        env.endpoints = endpoints;
        env.system_facts = [] { return launcher::SystemFacts{8ULL << 30, 3600.0, std::nullopt}; };
        // Every message box is answered yes without showing.
        env.message_box = [](QWidget*, launcher::BoxKind, const QString&, const QString&) { return true; };
        // Throws only in the lookup's own step, and only in the failing run.
        env.prepare_step = [fails](int step) {
            if (fails && step == launcher::BN_LOOKUP_STEP)
                throw std::runtime_error("brak modułu wyszukiwania");
        };
        env.fetch_update_info = [] { return std::optional<nlohmann::ordered_json>(); };
        launcher::StartupResult started = launcher::start(env);
        // Null if the start-up returned some other window type.
        auto* app = qobject_cast<App*>(started.main_window.get());
        ASSERT_TRUE(app) << fails;
        QPushButton* b = app->control_button(Control::FindIdIsbn);
        // The button is enabled exactly when the lookup step did not fail.
        EXPECT_EQ(b->isEnabled(), !fails) << fails;
        if (!fails) continue;
        // Nothing the record's roads do brings it back.
        app->on_clear_data();
        // Clearing data and accepting an editor result both re-evaluate the controls, yet the
        // button stays disabled.
        app->_accept_editor_result(MarcRecord(), QByteArray());
        EXPECT_FALSE(b->isEnabled());
        // The window itself no longer wants the control, so no later update turns it back on.
        EXPECT_FALSE(app->control_wanted(Control::FindIdIsbn));
        WindowCatcher<BnLookupDialog> dialogs([](BnLookupDialog* d) { d->on_cancel(); });
        // Calling the slot directly bypasses the disabled button, and still no dialog appears
        // within the wait.
        app->on_open_bn_lookup();
        QTest::qWait(100);
        EXPECT_EQ(dialogs.count(), 0);
    }
}
