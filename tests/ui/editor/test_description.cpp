// The description dialog driven for real: typing, saving and cancelling, and the Gemini road against
// the fake service with the daily cap counted in a temporary configuration and event log.
#include "ui/editor/description.h"

#include <gtest/gtest.h>

#include <QFutureWatcherBase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <future>
#include <memory>
#include <mutex>
#include <sstream>

#include "fakes/fake_gemini_service.h"
#include "services/test_config_store_env.h"
#include "ui/background.h"
#include "ui/editor/editor_test_support.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeGeminiService;
namespace fs = std::filesystem;

namespace {

// Status lines the dialog's status_text() is compared against; WAITING_PREFIX is only the start of
// the line shown while a rate-limited request waits.
const QString INITIAL = QStringLiteral("Stary opis");
const QString BUSY = QStringLiteral("Gemini: analizuję zdjęcie…");
const QString SENDING = QStringLiteral("Gemini: wysyłam zdjęcie…");
const QString WAITING_PREFIX = QStringLiteral("Gemini: limit requestów — czekam ");
// The services' clock always returns this moment, so the dialog counts daily uses in the log file
// named by TODAY_LOG; the two must name the same day.
const LocalDateTime NOON{2025, 3, 7, 12, 0, 0};
const char* TODAY_LOG = "2025-03-07.log";

// Holds a reading inside its rate-limit wait until the test lets it go on.
class Gate {
  public:
    // Blocks the calling thread, the background reading inside its rate-limit sleep, until open()
    // is called; already-opened gates return at once.
    void wait() { opened_.wait(); }
    // call_once lets open() be called any number of times: a second set_value would throw, and
    // TearDown opens the gate again after tests that opened it.
    void open() {
        std::call_once(once_, [this] { promise_.set_value(); });
    }

  private:
    std::promise<void> promise_;
    // Declared after promise_ so the promise exists when its future is taken; members are built in
    // declaration order.
    std::shared_future<void> opened_ = promise_.get_future().share();
    std::once_flag once_;
};

// One entry per call of the photo chooser, so tests can check its title and filter and count
// whether a photograph was asked for at all.
struct ChooserCall {
    QString title;
    QString filter;
};

// Builds on ConfigEnv's temporary root, config path and AppData path; each test starts with a
// 2000×1000 PNG as the chosen photograph and a config holding the fake service's key.
class DescriptionDialogTest : public orb_test::ConfigEnv {
  public:
    void SetUp() override {
        ConfigEnv::SetUp();
        logs = root / "logs";
        photo = QString::fromStdString((root / "okladka.png").string());
        fakes::write_test_png(photo, 2000, 1000);
        chosen = photo;
        write_config(QString::fromLatin1(FakeGeminiService::KEY));
    }

    // Order matters: the gate opens first so a reading held in its sleep can finish, the pool is
    // then drained, and pending events are delivered now instead of inside the next test.
    void TearDown() override {
        // No reading may outlive the test: it would post into the next one.
        gate->open();
        background_pool()->waitForDone(WAIT_MS);
        QCoreApplication::processEvents();
        ConfigEnv::TearDown();
    }

    // An empty model means none is configured; logs_dir points the daily cap at the test's own
    // folder, and the limit defaults to 5 uses.
    void write_config(const QString& key, const QString& model = {}, int daily_limit = 5) {
        Config config = Config::object();
        config["gemini"] = {
            {"api_key", key.toStdString()}, {"model", model.toStdString()}, {"daily_limit", daily_limit}};
        config["paths"] = {{"logs_dir", logs.string()}};
        orb_test::write_bytes(pd_config, config.dump());
    }

    // Overwrites the log file for the clock's day with n successful uses, so the cap starts from a
    // known count.
    void write_events(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "{\"kind\": \"gemini\", \"ok\": true, \"note\": \"backcover_ocr\"}\n";
        orb_test::write_bytes(logs / TODAY_LOG, text);
    }

    // Today's events as the cap reads them.
    std::vector<Config> gemini_events() {
        std::vector<Config> out;
        std::istringstream lines(orb_test::read_bytes(logs / TODAY_LOG));
        for (std::string line; std::getline(lines, line);) {
            if (line.find_first_not_of(" \r") == std::string::npos) continue;
            out.push_back(Config::parse(line));
        }
        return out;
    }

    // Neither the logs folder nor its fallback under AppData can be made, so the cap cannot count.
    void block_logs() {
        fs::remove_all(logs);
        orb_test::write_bytes(logs, "not a folder");
        orb_test::write_bytes(appdata, "not a folder");
    }
    fs::path scratch(const char* name) const { return root / name; }
    // Removes only paths that are files, leaving real folders alone; needed because cases sharing
    // one fixture may have blocked the logs earlier.
    void unblock_logs() {
        if (!fs::is_directory(logs)) fs::remove(logs);
        if (!fs::is_directory(appdata)) fs::remove(appdata);
    }

    // The chooser records its call and returns `chosen` as it is at call time, so a case may
    // change it after the services are built; the fixed clock pins the day being counted.
    DescriptionDialogServices services() {
        DescriptionDialogServices s;
        s.endpoints.gemini_base_url = svc.base_url();
        s.choose_photo = [this](QWidget*, const QString& title, const QString& filter) {
            chooser_calls.push_back({title, filter});
            return chosen;
        };
        s.clock = [] { return NOON; };
        // The sleep between rate-limited retries blocks on the gate instead of sleeping, and it
        // holds its own copy of the shared pointer, so that gate outlives a later replacement of
        // the fixture's gate.
        s.gemini_sleep = [gate = gate](double) { gate->wait(); };
        return s;
    }

    // EXPECT rather than ASSERT because a failing ASSERT cannot return from a function that
    // returns a value.
    std::unique_ptr<DescriptionDialog> open_dialog(const QString& initial = INITIAL) {
        auto dialog = std::make_unique<DescriptionDialog>(nullptr, initial, services());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    static QPushButton* button(DescriptionDialog& d, const char* name) {
        return find_named<QPushButton>(&d, name);
    }
    static QPlainTextEdit* text_box(DescriptionDialog& d) {
        return find_named<QPlainTextEdit>(&d, "description_text");
    }
    static QWidget* busy_row(DescriptionDialog& d) { return find_named<QWidget>(&d, "busy_row"); }
    static QProgressBar* progress(DescriptionDialog& d) {
        return find_named<QProgressBar>(&d, "progress_bar");
    }

    // Starts a reading that waits in its rate-limit pause until the gate opens.
    void start_held_reading(DescriptionDialog& d,
                            const QString& answer = QStringLiteral("Tekst z okładki.")) {
        // The first request is refused as rate-limited, so the reading enters gemini_sleep and
        // blocks on the gate; the second queued reply is the text it gets after the gate opens.
        // Waiting for the waiting status proves it is inside that pause.
        svc.queue(FakeGeminiService::rate_limited(17));
        svc.queue(FakeGeminiService::text_reply(answer));
        QTest::mouseClick(button(d, "gemini_button"), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return d.status_text().startsWith(WAITING_PREFIX); }));
    }

    // Same lookup as the debug window's own tests: only a visible top-level widget named
    // debug_window counts.
    static QWidget* debug_window() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("debug_window") && w->isVisible()) return w;
        }
        return nullptr;
    }

    FakeGeminiService svc;
    // Shared because the background reading's sleep keeps its own reference to it.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    fs::path logs;
    QString photo;
    QString chosen;
    std::vector<ChooserCall> chooser_calls;
};

}  // namespace

TEST_F(DescriptionDialogTest, WindowShowsTheTextWithItsControls) {
    auto dialog = open_dialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edytuj opis"));
    EXPECT_EQ(dialog->size(), QSize(DESCRIPTION_DIALOG_WIDTH, DESCRIPTION_DIALOG_HEIGHT));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(text_box(*dialog)->toPlainText(), INITIAL);
    EXPECT_TRUE(text_box(*dialog)->hasFocus());
    EXPECT_EQ(text_box(*dialog)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(text_box(*dialog)->isReadOnly());

    QStringList labels;
    for (QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Opis zostanie zapisany do 520$a oraz 970$a:")));
    EXPECT_EQ(button(*dialog, "gemini_button")->text(), QStringLiteral("Zczytaj opis (Gemini)"));
    EXPECT_EQ(button(*dialog, "save_button")->text(), QStringLiteral("Zapisz"));
    EXPECT_EQ(button(*dialog, "cancel_button")->text(), QStringLiteral("Anuluj"));
    // "Zapisz" at the right edge, "Anuluj" to its left.
    EXPECT_LT(button(*dialog, "cancel_button")->x(), button(*dialog, "save_button")->x());
    EXPECT_FALSE(busy_row(*dialog)->isVisible());
    EXPECT_FALSE(dialog->busy());
    EXPECT_FALSE(dialog->result().has_value());

    // Busy shows the row with its status and a running bar, and locks the button; idle undoes it all.
    dialog->_set_busy(true);
    EXPECT_TRUE(busy_row(*dialog)->isVisible());
    EXPECT_EQ(dialog->status_text(), BUSY);
    EXPECT_EQ(progress(*dialog)->maximum(), 0);
    EXPECT_EQ(progress(*dialog)->width(), 180);
    EXPECT_FALSE(button(*dialog, "gemini_button")->isEnabled());
    dialog->_set_busy(false);
    EXPECT_FALSE(busy_row(*dialog)->isVisible());
    EXPECT_EQ(dialog->status_text(), QString());
    EXPECT_NE(progress(*dialog)->maximum(), 0);
    EXPECT_TRUE(button(*dialog, "gemini_button")->isEnabled());
}

TEST_F(DescriptionDialogTest, SavingGivesTheTrimmedTextAndEveryOtherWayOutGivesNothing) {
    struct Case {
        const char* shows;
        std::function<void(QPlainTextEdit*)> type;
        std::function<void(DescriptionDialog&)> finish;
        std::optional<QString> result;
    };
    // Ctrl+A selects the initial text first, so the typing replaces it instead of adding to it.
    const auto typed = [](const QString& text) {
        return [text](QPlainTextEdit* box) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            type_text(box, text);
        };
    };
    const auto click = [](const char* name) {
        return [name](DescriptionDialog& d) { QTest::mouseClick(button(d, name), Qt::LeftButton); };
    };
    const auto keys = [](Qt::Key key, Qt::KeyboardModifiers mods) {
        return [key, mods](DescriptionDialog& d) { QTest::keyClick(text_box(d), key, mods); };
    };
    const std::vector<Case> cases = {
        {"Zapisz saves the typed text without the blanks around it",
         typed(QStringLiteral("  Nowy opis książki  ")), click("save_button"),
         QStringLiteral("Nowy opis książki")},
        {"Return inside the box starts a new line, it does not save",
         [](QPlainTextEdit* box) {
             QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(box, QStringLiteral("Linia 1"));
             QTest::keyClick(box, Qt::Key_Return);
             QTest::keyClicks(box, QStringLiteral("Linia 2"));
         },
         click("save_button"), QStringLiteral("Linia 1\nLinia 2")},
        {"Ctrl+Return saves", typed(QStringLiteral("Opis z klawiatury")),
         keys(Qt::Key_Return, Qt::ControlModifier), QStringLiteral("Opis z klawiatury")},
        {"Ctrl+Return with blanks only saves an empty text", typed(QStringLiteral("   ")),
         keys(Qt::Key_Return, Qt::ControlModifier), QString()},
        {"Zapisz without typing keeps the initial text", [](QPlainTextEdit*) {}, click("save_button"),
         INITIAL},
        {"Anuluj gives nothing", typed(QStringLiteral("porzucony")), click("cancel_button"), std::nullopt},
        {"Escape gives nothing", typed(QStringLiteral("porzucony")), keys(Qt::Key_Escape, Qt::NoModifier),
         std::nullopt},
        {"closing the window gives nothing", typed(QStringLiteral("porzucony")),
         [](DescriptionDialog& d) { d.close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        auto dialog = open_dialog();
        c.type(text_box(*dialog));
        c.finish(*dialog);
        // Waits for the dialog to hide, then compares its result: a trimmed text on save, nullopt
        // on cancel, Escape or close.
        EXPECT_TRUE(wait_until([&] { return !dialog->isVisible(); }));
        EXPECT_EQ(dialog->result(), c.result);
    }
}

TEST_F(DescriptionDialogTest, ReadingPutsTheTextIntoTheBoxAndCountsOneUse) {
    struct Case {
        const char* shows;
        QString configured_model;
        QString model_sent;
        QString answer;  // the service's text
        QString shown;   // the box's text for it
    };
    const std::vector<Case> cases = {
        {"no model configured: the default one; an answer of paragraphs", QString(),
         QStringLiteral("models/gemini-2.5-flash"),
         QStringLiteral("Pierwszy akapit\nciąg dalszy.\n\nDrugi akapit."),
         QStringLiteral("Pierwszy akapit ciąg dalszy.\n\nDrugi akapit.")},
        {"the configured model, named without its prefix; an answer of one line",
         QStringLiteral(" gemini-2.0-flash "), QStringLiteral("models/gemini-2.0-flash"),
         QStringLiteral("Jeden akapit."), QStringLiteral("Jeden akapit.")},
    };
    svc.serve_model(QStringLiteral("models/gemini-2.0-flash"));
    // The fake service, the chooser log and the day's event log persist across cases, so each
    // count is checked against i + 1.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.shows);
        write_config(QString::fromLatin1(FakeGeminiService::KEY), c.configured_model);
        svc.queue(FakeGeminiService::text_reply(c.answer));
        MessageBoxCatcher boxes;
        auto dialog = open_dialog();

        QTest::mouseClick(button(*dialog, "gemini_button"), Qt::LeftButton);
        // The reading runs in the background and may already have moved from analysing to sending
        // when this is checked, so either status passes.
        EXPECT_TRUE(dialog->busy());
        EXPECT_TRUE(dialog->status_text() == BUSY || dialog->status_text() == SENDING)
            << dialog->status_text().toStdString();
        ASSERT_TRUE(wait_until([&] { return !dialog->busy(); }));

        EXPECT_EQ(dialog->text(), c.shown);
        // gtest builds the streamed message only when the check fails, so front() is only reached
        // when a box was seen.
        EXPECT_TRUE(boxes.seen().empty()) << boxes.seen().front().text.toStdString();
        EXPECT_EQ(debug_window(), nullptr);
        EXPECT_FALSE(busy_row(*dialog)->isVisible());
        EXPECT_EQ(dialog->status_text(), QString());
        EXPECT_TRUE(button(*dialog, "gemini_button")->isEnabled());
        EXPECT_FALSE(dialog->result().has_value()) << "a reading does not save";
        EXPECT_TRUE(dialog->isVisible());

        ASSERT_EQ(chooser_calls.size(), i + 1);
        EXPECT_EQ(chooser_calls.back().title, QStringLiteral("Wybierz zdjęcie z opisem (Gemini)"));
        EXPECT_EQ(
            chooser_calls.back().filter,
            QStringLiteral("Obrazy (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp);;Wszystkie pliki (*.*)"));

        const auto sent = svc.accepted();
        ASSERT_EQ(sent.size(), i + 1);
        EXPECT_EQ(sent.back().model, c.model_sent);
        EXPECT_EQ(sent.back().api_key, QByteArray(FakeGeminiService::KEY));
        // The 2000×1000 photograph keeps its 2:1 ratio when shrunk to 1600 pixels wide, giving 800
        // high.
        EXPECT_EQ(sent.back().jpeg.width, 1600) << "the photograph is shrunk to 1600 pixels";
        EXPECT_EQ(sent.back().jpeg.height, 800);
        EXPECT_TRUE(svc.problems().isEmpty()) << svc.problems().join(QLatin1Char('\n')).toStdString();

        const auto events = gemini_events();
        // With the clock pinned to one day, both cases count into the same log file, one event
        // each.
        ASSERT_EQ(events.size(), i + 1) << "one use counted per text that arrived";
        EXPECT_EQ(events.back().value("kind", ""), "gemini");
        EXPECT_EQ(events.back().value("ok", false), true);
        EXPECT_EQ(events.back().value("note", ""), "backcover_ocr");

        // The text read replaced the old one in one step, and what is typed right after it is a
        // step of its own: Ctrl+Z takes back the typing, then the text read, giving the old one.
        QPlainTextEdit* box = text_box(*dialog);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        type_text(box, QStringLiteral(" Dopisek"));
        EXPECT_EQ(dialog->text(), c.shown + QStringLiteral(" Dopisek"));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(dialog->text(), c.shown) << "one Ctrl+Z after the typing";
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(dialog->text(), INITIAL) << "the second Ctrl+Z";
    }
}

TEST_F(DescriptionDialogTest, WhileReadingTheRowShowsProgressAndTheButtonDoesNothing) {
    auto dialog = open_dialog();
    start_held_reading(*dialog);

    EXPECT_TRUE(dialog->busy());
    EXPECT_TRUE(busy_row(*dialog)->isVisible());
    EXPECT_EQ(progress(*dialog)->maximum(), 0) << "the bar runs while the reading waits";
    EXPECT_FALSE(button(*dialog, "gemini_button")->isEnabled());
    // Both a click on the disabled button and a direct call of the handler: the single chooser
    // call shows the handler itself ignores a second reading while busy.
    QTest::mouseClick(button(*dialog, "gemini_button"), Qt::LeftButton);
    dialog->_on_gemini_click();
    EXPECT_EQ(chooser_calls.size(), 1u) << "a second reading does not start";
    EXPECT_EQ(svc.requests().size(), 1u);
    EXPECT_EQ(dialog->text(), INITIAL);

    gate->open();
    ASSERT_TRUE(wait_until([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->text(), QStringLiteral("Tekst z okładki."));
    // Two requests: the rate-limited one, then its one repeat after the gate opened.
    EXPECT_EQ(svc.requests().size(), 2u) << "the rate-limited request was repeated once";
    EXPECT_FALSE(busy_row(*dialog)->isVisible());
    EXPECT_EQ(dialog->status_text(), QString()) << "late progress lines do not outlive the reading";
    EXPECT_TRUE(button(*dialog, "gemini_button")->isEnabled());
    EXPECT_EQ(gemini_events().size(), 1u);
}

TEST_F(DescriptionDialogTest, CapReachedShowsTheNumbersAndAsksForNoPhotograph) {
    // A limit of 2 with 2 uses already logged: the cap is reached before the chooser is ever
    // opened, and the warning shows the count over the limit.
    write_config(QString::fromLatin1(FakeGeminiService::KEY), {}, 2);
    write_events(2);
    MessageBoxCatcher boxes;
    auto dialog = open_dialog();

    QTest::mouseClick(button(*dialog, "gemini_button"), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Gemini"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Limit dzienny osiągnięty (2/2)."));
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(chooser_calls.empty());
    EXPECT_TRUE(svc.requests().empty());
    EXPECT_FALSE(dialog->busy());
    EXPECT_EQ(dialog->text(), INITIAL);
    EXPECT_EQ(gemini_events().size(), 2u);
}

TEST_F(DescriptionDialogTest, EveryFailureEndsInOneBoxAndLeavesTheTextAndTheCap) {
    struct Case {
        const char* shows;
        std::function<void(DescriptionDialogTest&)> arrange;
        QString box_text;  // the box's text, or its start when `prefix_only`; empty: no box at all
        bool prefix_only;
        bool asks_for_photo;
        bool reaches_service;
    };
    // The cases show the order of checks: the cap is read before the photograph is asked for, the
    // key is checked only after it is chosen, and a file that is not an image fails before any
    // request is sent.
    const std::vector<Case> cases = {
        {"no Gemini key: reported after the photograph is chosen",
         [](DescriptionDialogTest& t) { t.write_config(QStringLiteral("   ")); },
         QStringLiteral("Brak Gemini API Key. Ustaw w Ustawieniach."), false, true, false},
        {"no photograph chosen: the road ends quietly", [](DescriptionDialogTest& t) { t.chosen.clear(); },
         QString(), false, true, false},
        {"the cap cannot be read", [](DescriptionDialogTest& t) { t.block_logs(); },
         QStringLiteral("Limiter error: "), true, false, false},
        {"the service refuses the key",
         [](DescriptionDialogTest& t) { t.write_config(QStringLiteral("AIza-wrong-key")); },
         QStringLiteral("GeminiError: Gemini request failed: "), true, true, true},
        {"the photograph is not an image",
         [](DescriptionDialogTest& t) {
             orb_test::write_bytes(t.scratch("notatka.png"), "to nie jest obraz");
             t.chosen = QString::fromStdString(t.scratch("notatka.png").string());
         },
         QStringLiteral("InputError: "), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // Earlier cases change the logs, config and chosen photograph, so each case starts from
        // the fixture's usual state again.
        unblock_logs();
        write_config(QString::fromLatin1(FakeGeminiService::KEY));
        chosen = photo;
        chooser_calls.clear();
        // The fake service keeps its requests across cases, so only growth past this count shows
        // the case reached it.
        const std::size_t requests_before = svc.requests().size();
        c.arrange(*this);
        MessageBoxCatcher boxes;
        auto dialog = open_dialog();

        QTest::mouseClick(button(*dialog, "gemini_button"), Qt::LeftButton);
        if (c.box_text.isEmpty()) {
            // No box is expected; the short wait gives a late box the chance to appear before
            // checking that none did.
            QTest::qWait(50);
            EXPECT_TRUE(boxes.seen().empty());
        } else {
            ASSERT_TRUE(boxes.wait_for(1));
            ASSERT_EQ(boxes.seen().size(), 1u);
            EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Gemini"));
            EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
            if (c.prefix_only) {
                EXPECT_TRUE(boxes.seen()[0].text.startsWith(c.box_text))
                    << boxes.seen()[0].text.toStdString();
                EXPECT_GT(boxes.seen()[0].text.size(), c.box_text.size()) << "the failure's own text follows";
            } else {
                EXPECT_EQ(boxes.seen()[0].text, c.box_text);
            }
        }
        EXPECT_TRUE(wait_until([&] { return !dialog->busy(); }));
        EXPECT_EQ(chooser_calls.size(), c.asks_for_photo ? 1u : 0u);
        EXPECT_EQ(svc.requests().size() > requests_before, c.reaches_service);
        EXPECT_EQ(dialog->text(), INITIAL);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->result().has_value());
        EXPECT_TRUE(button(*dialog, "gemini_button")->isEnabled());
        EXPECT_EQ(debug_window(), nullptr);
        // After block_logs the logs path may be a file, so events are read only when it is a
        // folder.
        if (fs::is_directory(logs)) {
            EXPECT_TRUE(gemini_events().empty());
        }
    }
}

TEST_F(DescriptionDialogTest, AnswerWithoutTextWarnsAndOpensTheDebugWindow) {
    // Every request gets an answer with no candidates: the dialog warns, shows the raw answer in a
    // debug window parented to itself, and counts no use.
    svc.set_default(FakeGeminiService::empty_candidates());
    MessageBoxCatcher boxes;
    auto dialog = open_dialog();

    QTest::mouseClick(button(*dialog, "gemini_button"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return debug_window() != nullptr; }));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Gemini"));
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Gemini nie zwrócił tekstu."));
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Warning);

    QWidget* debug = debug_window();
    EXPECT_EQ(debug->windowTitle(), QStringLiteral("Gemini - debug odpowiedzi"));
    EXPECT_EQ(debug->parentWidget(), dialog.get());
    auto* dump = find_named<QPlainTextEdit>(debug, "debug_text");
    EXPECT_TRUE(dump->isReadOnly());
    EXPECT_TRUE(dump->toPlainText().contains(QStringLiteral("blockReason"))) << "the service's raw answer";

    EXPECT_EQ(dialog->text(), INITIAL);
    EXPECT_FALSE(dialog->busy());
    EXPECT_TRUE(gemini_events().empty()) << "an empty answer is not counted";
    // Closed so no visible debug window is left for later debug_window() checks.
    debug->close();
}

TEST_F(DescriptionDialogTest, FailureToCountTheUseKeepsTheText) {
    MessageBoxCatcher boxes;
    auto dialog = open_dialog();
    // The cap was checked and passed before the logs are blocked; only the counting after the text
    // arrives fails, and the text still lands in the box.
    start_held_reading(*dialog);
    block_logs();
    gate->open();

    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Gemini"));
    EXPECT_TRUE(boxes.seen()[0].text.startsWith(QStringLiteral("Nie udało się zapisać usage: ")))
        << boxes.seen()[0].text.toStdString();
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(wait_until([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->text(), QStringLiteral("Tekst z okładki."));
}

TEST_F(DescriptionDialogTest, ClosingWhileReadingDropsTheLateOutcome) {
    struct Case {
        const char* shows;
        bool destroy;  // the window goes away entirely, not only hidden
    };
    const std::vector<Case> cases = {
        {"closed with Anuluj, the window object kept", false},
        {"closed and destroyed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // A fresh, closed gate per case, since the previous case opened its own.
        gate = std::make_shared<Gate>();
        MessageBoxCatcher boxes;
        auto dialog = open_dialog();
        start_held_reading(*dialog);

        QTest::mouseClick(button(*dialog, "cancel_button"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << "the dialog closes at once";
        EXPECT_FALSE(dialog->result().has_value());
        // Destroyed while the reading still waits in the background, so the late outcome has no
        // window to reach.
        if (c.destroy) dialog.reset();

        gate->open();
        // Once the pool has drained, the reading has finished; for a kept window, its watchers
        // being gone shows the outcome was delivered and thrown away.
        ASSERT_TRUE(background_pool()->waitForDone(WAIT_MS));
        if (dialog) {
            // The outcome reached the window and was thrown away there.
            ASSERT_TRUE(wait_until([&] { return dialog->findChildren<QFutureWatcherBase*>().isEmpty(); }));
            EXPECT_EQ(dialog->text(), INITIAL);
            EXPECT_FALSE(dialog->busy());
            EXPECT_EQ(dialog->status_text(), QString());
            EXPECT_FALSE(dialog->result().has_value());
        }
        QTest::qWait(50);
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(debug_window(), nullptr);
        EXPECT_TRUE(gemini_events().empty()) << "a dropped text is not counted";
        EXPECT_FALSE(svc.accepted().empty()) << "the reading itself ran to its end";
    }
}

TEST_F(DescriptionDialogTest, EditDescriptionWaitsForTheDialogAndGivesItsResult) {
    struct Case {
        const char* shows;
        const char* button;
        std::optional<QString> result;
    };
    const std::vector<Case> cases = {
        {"saved", "save_button", QStringLiteral("Opis z okładki")},
        {"cancelled", "cancel_button", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        bool clicked = false;
        // Runs inside the dialog's own event loop: the call below has not returned yet.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(wait_until([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* dialog = qobject_cast<DescriptionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->text(), QStringLiteral("Opis z okładki"))
                << "the dialog opens on the trimmed text";
            QTest::mouseClick(button(*dialog, c.button), Qt::LeftButton);
            clicked = true;
        });
        // The blanks and newline around the text are trimmed before the dialog shows it.
        const auto result = edit_description(nullptr, QStringLiteral("  Opis z okładki \n"), services());
        EXPECT_TRUE(clicked);
        EXPECT_EQ(result, c.result);
    }
}

// A description loaded from a record comes back as it was: a no-break space stays one.
// Saved unchanged, the text comes back as it came: a no-break space, and line breaks the box shows
// as its own paragraphs (CR LF, CR, U+2028, U+2029, U+FDD0). A text the user changed is the box's.
TEST_F(DescriptionDialogTest, SavingUnchangedKeepsANoBreakSpaceAndTheLineBreaks) {
    struct Case {
        const char* what;
        QString loaded;
        QString typed;  // typed at the end before the save
        QString saved;
    };
    // Holds a no-break space and five kinds of line break, each of which the box shows as a
    // paragraph of its own.
    const QString breaks = QStringLiteral("Tom\u00a01\r\nopowiada\ro\u2028kotach\u2029i\uFDD0psach.");
    const std::vector<Case> cases = {
        {"a no-break space", QStringLiteral("Tom\u00a01 opowiada o kotach."), QString(),
         QStringLiteral("Tom\u00a01 opowiada o kotach.")},
        {"every line break the box knows", breaks, QString(), breaks},
        {"typed into", breaks, QStringLiteral("!"),
         QStringLiteral("Tom\u00a01\nopowiada\no\nkotach\ni\npsach.!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(wait_until([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* dialog = qobject_cast<DescriptionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!c.typed.isEmpty()) {
                auto* box = dialog->findChild<QPlainTextEdit*>(QStringLiteral("description_text"));
                ASSERT_NE(box, nullptr);
                QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(box, c.typed);
            }
            QTest::mouseClick(button(*dialog, "save_button"), Qt::LeftButton);
        });
        // Unchanged, the loaded text comes back exactly; once typed into, the box's text comes
        // back with each break turned into a plain newline.
        EXPECT_EQ(edit_description(nullptr, c.loaded, services()), c.saved);
    }
}
