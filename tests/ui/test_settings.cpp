// The settings dialog: what it shows, its rules on "Zapisz", the file it writes, and the main
// window checking access again with the new account once it closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <fstream>
#include <memory>

#include "fakes/fake_fostra_service.h"
#include "services/config_store.h"
#include "ui/app.h"
#include "ui/settings.h"
#include "ui_config_sandbox.h"
#include "ui_test_support.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeFostraService;

namespace {

// Each test starts from a config file in the sandbox that holds known values; the empty model and
// the zero daily limit are the values the first test expects to be shown as their defaults.
class Settings : public ::testing::Test {
  public:
    void SetUp() override {
        // Keys set below override default_config(); marc.std_kat is left as it is, and the first
        // test expects its entry to be empty.
        Config c = default_config();
        c["gemini"]["api_key"] = "g-secret";
        c["gemini"]["model"] = "";
        c["gemini"]["daily_limit"] = 0;
        c["paths"]["logs_dir"] = "/var/log/orb";
        c["fostra"]["api_login"] = "jan";
        c["fostra"]["api_key"] = "k1";
        c["marc"]["inst_mod"] = "WA N";
        c["lookup"]["bn_lookup_limit"] = 40;
        config.write(c);
        // cfg is read back through load_config, so it matches what the app itself gets from the
        // file and can be compared with a mapping after a save.
        cfg = load_config().config;
    }

    QLineEdit* entry(SettingsDialog& d, const char* name) { return find_named<QLineEdit>(&d, name); }
    QString dialog_status(SettingsDialog& d) { return find_named<QLabel>(&d, "settings_status")->text(); }
    // Saving clicks the button with the mouse, so the click handling of "save_button" runs, not a
    // method called directly.
    void save(SettingsDialog& d) {
        QTest::mouseClick(find_named<QPushButton>(&d, "save_button"), Qt::LeftButton);
    }
    // Gives the file's raw bytes, both to compare before and after a failed save and to search for
    // a key in clear text.
    std::string file_text() {
        std::ifstream in(config.config_path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ConfigSandbox config;
    Config cfg;
};

}  // namespace

TEST_F(Settings, ShowsTheStoredValuesWithDefaultsForMissingOnes) {
    SettingsDialog d(nullptr, cfg, config.config_path());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Ustawienia"));
    EXPECT_EQ(d.size(), QSize(720, 420));
    // Equal minimum and maximum sizes keep the dialog at 720x420.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());  // not resizable
    EXPECT_EQ(find_named<QLabel>(&d, "config_path_label")->text(),
              QStringLiteral("Plik konfiguracji: ") + QString::fromStdString(config.config_path().string()));
    struct Shown {
        const char* name;
        const char* text;
        bool masked;
    };
    // Each row gives an entry's object name, the text it shows on opening and whether it masks.
    // The daily limit stored as 0 shows as 220, the default named by "(domyślnie 220)".
    const Shown shown[] = {
        {"gemini_key_entry", "g-secret", true},
        {"daily_limit_entry", "220", false},
        {"logs_dir_entry", "/var/log/orb", false},
        {"fostra_login_entry", "jan", false},
        {"fostra_key_entry", "k1", true},
        {"inst_mod_entry", "WA N", false},
        {"std_kat_entry", "", false},
        {"bn_lookup_limit_entry", "40", false},
    };
    for (const Shown& s : shown) {
        QLineEdit* e = entry(d, s.name);
        // An ASSERT ends the whole test, so a missing entry is never dereferenced on the next
        // line.
        ASSERT_TRUE(e) << s.name;
        EXPECT_EQ(e->text(), QString::fromUtf8(s.text)) << s.name;
        EXPECT_EQ(e->echoMode() == QLineEdit::Password, s.masked) << s.name;
    }
    auto* model = find_named<QComboBox>(&d, "gemini_model_box");
    // The stored model is empty, so the box shows the default, which is also the second of the
    // four models offered.
    EXPECT_EQ(model->currentText(), QStringLiteral("models/gemini-2.5-flash"));
    QStringList offered;
    for (int i = 0; i < model->count(); ++i) offered.append(model->itemText(i));
    EXPECT_EQ(offered, (QStringList{"models/gemini-flash-latest", "models/gemini-2.5-flash",
                                    "models/gemini-2.5-pro", "models/gemini-3-flash-preview"}));
    QStringList labels;
    // Only the presence of each label text is checked, not its place or order.
    for (QLabel* l : d.findChildren<QLabel*>()) labels.append(l->text());
    for (const char* text : {"Gemini API Key:", "Model:", "Limit dzienny:", "(domyślnie 220)",
                             "Katalog logów:", "Fostra login:", "Fostra API key:", "Inst. modyfikująca:",
                             "Std. katalogowania:", "Limit BN lookup:", "(domyślnie 100)"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_EQ(dialog_status(d), QString());
    EXPECT_EQ(d.focusWidget(), entry(d, "gemini_key_entry"));
}

// Most styles mask with a bullet; the key entries show "*" on every one, for the stored key and for
// what is typed, and stay ordinary entries for editing.
TEST_F(Settings, KeyEntriesShowEveryCharacterAsAnAsteriskOnEveryStyle) {
    // The style in use is put back after the loop, so tests that run later keep it.
    const QString original_style = QApplication::style()->name();
    // The test runs once for each style the platform offers.
    const QStringList styles = QStyleFactory::keys();
    ASSERT_FALSE(styles.isEmpty());
    for (const QString& style : styles) {
        SCOPED_TRACE(style.toStdString());
        QApplication::setStyle(style);
        SettingsDialog d(nullptr, cfg, config.config_path());
        d.show();
        QLineEdit* gemini = entry(d, "gemini_key_entry");
        QLineEdit* fostra = entry(d, "fostra_key_entry");
        // "g-secret" has 8 characters and "k1" has 2, so there are 8 and 2 asterisks.
        EXPECT_EQ(gemini->displayText(), QStringLiteral("********"));
        EXPECT_EQ(fostra->displayText(), QStringLiteral("**"));

        fostra->setFocus();
        // end(false) moves the cursor to the end without a selection, so the typed text is
        // appended and replaces nothing.
        fostra->end(false);
        QTest::keyClicks(fostra, QStringLiteral("-x9"));
        // "k1" plus "-x9" is 5 characters. A style that briefly shows the last typed character
        // would show it here.
        EXPECT_EQ(fostra->displayText(), QStringLiteral("*****")) << "the last typed character is not shown";
        // Backspace drops "9" and Home with "z" inserts at the start, giving "zk1-x": the masked
        // entry still edits like a plain one.
        QTest::keyClick(fostra, Qt::Key_Backspace);
        QTest::keyClick(fostra, Qt::Key_Home);
        QTest::keyClicks(fostra, QStringLiteral("z"));
        EXPECT_EQ(fostra->text(), QStringLiteral("zk1-x"));
        EXPECT_EQ(fostra->displayText(), QStringLiteral("*****"));

        // The other entries show what they hold.
        EXPECT_EQ(entry(d, "fostra_login_entry")->displayText(), QStringLiteral("jan"));
    }
    QApplication::setStyle(original_style);
}

// The rules are checked in the order daily limit, logs folder, lookup limit. In the second and
// third cases a later field is also invalid, and only the first rule that fails is reported. In
// the last case " 5 " passes once trimmed, and "2.5" fails because it is not a whole number.
TEST_F(Settings, RulesOnSaveStopAtTheFirstFailureAndWriteNothing) {
    struct Case {
        const char* what;
        const char* daily;
        const char* logs;
        const char* lookup;
        const char* message;
    };
    const Case cases[] = {
        {"a daily limit of 0", "0", "/x", "5", "Błąd: limit dzienny musi być liczbą >= 1."},
        {"a daily limit that is no number", "dużo", "", "abc", "Błąd: limit dzienny musi być liczbą >= 1."},
        {"a logs folder of blanks", "5", "   ", "abc", "Błąd: podaj katalog logów."},
        {"a lookup limit below 1", "5", "/x", "-3", "Błąd: limit BN lookup musi być liczbą >= 1."},
        {"a lookup limit with a fraction", " 5 ", "/x", "2.5", "Błąd: limit BN lookup musi być liczbą >= 1."},
    };
    const std::string before = file_text();
    for (const Case& c : cases) {
        // Each case works on its own copy, and the check against cfg below shows any change made
        // to it.
        Config mapping = cfg;
        SettingsDialog d(nullptr, mapping, config.config_path());
        d.show();
        // The Gemini key is a valid change, so an unchanged file shows that a failed rule stops
        // the whole save.
        entry(d, "gemini_key_entry")->setText(QStringLiteral("changed"));
        entry(d, "daily_limit_entry")->setText(QString::fromUtf8(c.daily));
        entry(d, "logs_dir_entry")->setText(QString::fromUtf8(c.logs));
        entry(d, "bn_lookup_limit_entry")->setText(QString::fromUtf8(c.lookup));
        save(d);
        EXPECT_EQ(dialog_status(d), QString::fromUtf8(c.message)) << c.what;
        EXPECT_TRUE(d.isVisible()) << c.what;
        EXPECT_EQ(mapping, cfg) << c.what;
        EXPECT_EQ(file_text(), before) << c.what;
    }
}

TEST_F(Settings, SavedValuesAreTrimmedWithDefaultsForEmptyEntries) {
    SettingsDialog d(nullptr, cfg, config.config_path());
    d.show();
    // An empty daily limit is saved as the default 220.
    entry(d, "daily_limit_entry")->clear();
    entry(d, "bn_lookup_limit_entry")->setText(QStringLiteral("  7 "));
    entry(d, "fostra_login_entry")->setText(QStringLiteral("  ewa "));
    entry(d, "fostra_key_entry")->clear();
    // The new key is typed key by key into the cleared masked entry rather than set, so typed
    // input is what gets saved.
    QTest::keyClicks(entry(d, "fostra_key_entry"), QStringLiteral("nowy-klucz"));
    entry(d, "std_kat_entry")->setText(QStringLiteral(" rda "));
    // The model box is editable. Surrounding blanks are trimmed, and a model not in the list is
    // kept as typed.
    find_named<QComboBox>(&d, "gemini_model_box")->setEditText(QStringLiteral("  models/wlasny  "));
    save(d);
    const QString saved_line =
        QStringLiteral("Zapisano: ") + QString::fromStdString(config.config_path().string());
    EXPECT_EQ(dialog_status(d), saved_line);
    // Saving again says so again; the dialog stays open.
    save(d);
    EXPECT_EQ(dialog_status(d), saved_line);
    EXPECT_TRUE(d.isVisible());

    // Values are checked as load_config reads them, so a key stored in another form still compares
    // equal to what was typed.
    const Config stored = load_config().config;
    EXPECT_EQ(stored["gemini"]["daily_limit"], 220);
    EXPECT_EQ(stored["lookup"]["bn_lookup_limit"], 7);
    EXPECT_EQ(stored["fostra"]["api_login"], "ewa");
    EXPECT_EQ(stored["fostra"]["api_key"], "nowy-klucz");
    EXPECT_EQ(stored["marc"]["std_kat"], "rda");
    EXPECT_EQ(stored["gemini"]["model"], "models/wlasny");
    // A field left alone keeps its stored value.
    EXPECT_EQ(stored["paths"]["logs_dir"], "/var/log/orb");
    // The keys never stand in the file in clear text.
    EXPECT_EQ(file_text().find("nowy-klucz"), std::string::npos);

    // An empty model box saves the default model.
    find_named<QComboBox>(&d, "gemini_model_box")->setEditText(QString());
    // After the earlier saves the model box is cleared, and saving stores the default model again.
    save(d);
    EXPECT_EQ(load_config().config["gemini"]["model"], "models/gemini-2.5-flash");
}

TEST_F(Settings, AFileThatCannotBeWrittenIsReportedInTheDialog) {
    // The folder the file should go to is a file.
    const std::filesystem::path blocker = config.config_path().parent_path() / "zajete";
    // The temporary stream writes "x" and closes at the end of the statement. "zajete" is then a
    // regular file, so "zajete/config.json" cannot be created.
    std::ofstream(blocker) << "x";
    SettingsDialog d(nullptr, cfg, blocker / "config.json");
    d.show();
    save(d);
    // Only the prefix is checked; the test does not fix the text after it.
    EXPECT_TRUE(dialog_status(d).startsWith(QStringLiteral("Błąd zapisu: ")))
        << dialog_status(d).toStdString();
    EXPECT_TRUE(d.isVisible());
}

TEST(SettingsFromTheMainWindow, NewCredentialsTakeEffectWhenTheDialogCloses) {
    ConfigSandbox config;
    FakeFostraService fostra;
    fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2, .full_name = "Anna Moderator"});
    ServiceEndpoints endpoints;
    endpoints.fostra_api_url = fostra.api_url();
    endpoints.bn_base_url = QStringLiteral("http://127.0.0.1:9");
    // While the window is built with no account in the sandbox, it shows exactly one pop-up, which
    // is caught here. stop() keeps later boxes out of this count.
    MessageBoxCatcher startup;
    App window(endpoints);  // no account yet: read mode
    startup.stop();
    ASSERT_EQ(startup.seen().size(), 1u);
    window.show();
    // In read mode the review box is hidden.
    ASSERT_FALSE(find_named<QGroupBox>(&window, "review_box")->isVisible());

    MessageBoxCatcher boxes;
    // The handler runs when the settings dialog appears: it enters an account the fake knows,
    // saves it, then closes the dialog.
    WindowCatcher<SettingsDialog> dialogs([](SettingsDialog* d) {
        find_named<QLineEdit>(d, "fostra_login_entry")->setText(QStringLiteral("mod"));
        find_named<QLineEdit>(d, "fostra_key_entry")->setText(QStringLiteral("k2"));
        QTest::mouseClick(find_named<QPushButton>(d, "save_button"), Qt::LeftButton);
        QTest::mouseClick(find_named<QPushButton>(d, "close_button"), Qt::LeftButton);
    });
    QPushButton* settings = window.control_button(Control::Settings);
    ASSERT_TRUE(settings->isEnabled());
    // The dialog count is checked right after the click, so by then the handler has already run
    // and the dialog has closed.
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(boxes.seen().empty());  // no pop-up after the settings
    // The name and level come from the fake's account, so the window checked access again with the
    // saved login and key.
    EXPECT_EQ(find_named<QLabel>(&window, "status_text")->text(),
              QStringLiteral("Dzień dobry Anna Moderator. Fostra API: dostęp moderatora (lvl 2)."));
    EXPECT_TRUE(find_named<QGroupBox>(&window, "review_box")->isVisible());
    EXPECT_EQ(window._read_fostra_auth().login, QStringLiteral("mod"));

    // Values typed but not saved are dropped when the dialog closes.
    dialogs.set_handler([](SettingsDialog* d) {
        find_named<QLineEdit>(d, "fostra_login_entry")->setText(QStringLiteral("inny"));
        d->close();
    });
    QTest::mouseClick(settings, Qt::LeftButton);
    // "inny" was typed but never saved, so the window still uses "mod".
    EXPECT_EQ(window._read_fostra_auth().login, QStringLiteral("mod"));
}
