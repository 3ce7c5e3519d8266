// Qt's own texts in Polish: the translation the start-up installs turns the entries' context menus
// and the file dialogs' buttons Polish, and without a translation file nothing is installed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>

#include "ui/launcher.h"
#include "ui/qt_translation.h"
#include "ui_test_support.h"

using namespace orb;
using namespace orb::testing;

namespace {

// Takes the translator back out of the application when the test ends, whatever its outcome: the
// other tests of the binary read Qt's texts as they are.
struct InstalledTranslation {
    QTranslator* translator;
    ~InstalledTranslation() {
        if (!translator) return;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
};

// The texts of the context menu a right click opens over the entry (the event the platform sends
// for it).
QStringList context_menu_texts(QLineEdit& entry) {
    QStringList texts;
    WindowCatcher<QMenu> menus([&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            // Without the shortcut Qt writes after a tab.
            if (!action->isSeparator()) texts.append(action->text().section(QLatin1Char('\t'), 0, 0));
        }
        menu->close();
    });
    const QPoint at = entry.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, entry.mapToGlobal(at));
    QApplication::sendEvent(&entry, &event);
    EXPECT_TRUE(wait_until([&] { return menus.count() == 1; }));
    return texts;
}

struct SeenFileDialogTexts {
    QString cancel;
    QString look_in;
};

// The widget file dialog the main window's "Wczytaj .mrc" opens where the system offers none.
SeenFileDialogTexts file_dialog_texts() {
    QFileDialog dialog(nullptr, QStringLiteral("Wczytaj .mrc"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    SeenFileDialogTexts seen;
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) seen.cancel = cancel->text();
    }
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))) seen.look_in = label->text();
    dialog.reject();
    return seen;
}

}  // namespace

TEST(QtTranslation, TheStartUpsTranslationMakesQtsOwnTextsPolish) {
    const InstalledTranslation installed{install_qt_translation()};
    ASSERT_NE(installed.translator, nullptr)
        << "no qtbase_pl.qm or qt_pl.qm in " << qt_translation_dirs().join(", ").toStdString();

    QLineEdit entry(QStringLiteral("Lalka"));
    entry.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
    const QStringList menu = context_menu_texts(entry);
    EXPECT_TRUE(menu.contains(QStringLiteral("&Cofnij"))) << menu.join(" | ").toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("&Wklej"))) << menu.join(" | ").toStdString();
    EXPECT_FALSE(menu.contains(QStringLiteral("&Undo")));

    const SeenFileDialogTexts dialog = file_dialog_texts();
    EXPECT_EQ(dialog.cancel, QStringLiteral("Anuluj"));
    EXPECT_EQ(dialog.look_in, QStringLiteral("Szukaj w:"));
}

TEST(QtTranslation, WithoutATranslationFileNothingIsInstalledAndQtStaysAsItIs) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const InstalledTranslation installed{install_qt_translation({empty.path(), QString()})};
    EXPECT_EQ(installed.translator, nullptr);

    QLineEdit entry(QStringLiteral("Lalka"));
    entry.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
    EXPECT_TRUE(context_menu_texts(entry).contains(QStringLiteral("&Undo")));
}

// A folder that holds only the catalogue `qt_pl.qm` (which names the module files beside it) gives
// no translation: the next folder's own module file is the one loaded, and Qt's texts are Polish.
TEST(QtTranslation, AFolderWithOnlyTheCatalogueGivesWayToTheNextFolder) {
    const QString qt_dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString catalogue = QDir(qt_dir).filePath(QStringLiteral("qt_pl.qm"));
    ASSERT_TRUE(QFileInfo(catalogue).isFile()) << catalogue.toStdString();
    QTemporaryDir beside;
    ASSERT_TRUE(beside.isValid());
    ASSERT_TRUE(QFile::copy(catalogue, beside.filePath(QStringLiteral("qt_pl.qm"))));

    const InstalledTranslation installed{install_qt_translation({beside.path(), qt_dir})};
    ASSERT_NE(installed.translator, nullptr);
    EXPECT_EQ(QFileInfo(installed.translator->filePath()).canonicalFilePath(),
              QFileInfo(QDir(qt_dir).filePath(QStringLiteral("qtbase_pl.qm"))).canonicalFilePath());

    QLineEdit entry(QStringLiteral("Lalka"));
    entry.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
    const QStringList menu = context_menu_texts(entry);
    EXPECT_TRUE(menu.contains(QStringLiteral("&Wklej"))) << menu.join(" | ").toStdString();
}

// The start-up itself makes Qt's texts Polish before the main window, for as long as its result is
// held.
TEST(QtTranslation, TheStartUpPutsQtsOwnTextsIntoPolish) {
    using namespace orb::launcher;
    LauncherEnv env;
    env.system_facts = [] { return SystemFacts{8ULL * 1073741824ULL, 3600.0, std::nullopt}; };
    env.message_box = [](QWidget*, BoxKind, const QString&, const QString&) { return true; };
    env.prepare_step = [](int) {};
    env.fetch_update_info = [] { return std::optional<json>(); };
    env.installed_version = QStringLiteral("v0.14.0");
    QLineEdit* entry = nullptr;
    env.make_main_window = [&entry](bool) {
        auto window = std::make_unique<QMainWindow>();
        entry = new QLineEdit(QStringLiteral("Lalka"));
        window->setCentralWidget(entry);
        return window;
    };
    {
        StartupResult result = start(env);
        ASSERT_TRUE(result.main_window);
        ASSERT_NE(result.qt_translation.get(), nullptr);
        // The base module's own file, not the catalogue that only names it.
        EXPECT_EQ(QFileInfo(result.qt_translation.get()->filePath()).fileName(),
                  QStringLiteral("qtbase_pl.qm"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(result.main_window.get()));
        const QStringList menu = context_menu_texts(*entry);
        EXPECT_TRUE(menu.contains(QStringLiteral("&Wklej"))) << menu.join(" | ").toStdString();
    }
    // Taken back with the result: the other tests read Qt's texts as they are.
    QLineEdit after(QStringLiteral("Lalka"));
    after.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&after));
    EXPECT_TRUE(context_menu_texts(after).contains(QStringLiteral("&Undo")));
}
