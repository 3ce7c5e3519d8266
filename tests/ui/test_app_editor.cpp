// The main window's hand-off to the MARC editor: "Edytuj MARC21" opens the editor modally over the
// current record, and a cancelled editor leaves the window as it was.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "main_window_fixture.h"
#include "marc/marc_rules.h"
#include "ui/app.h"
#include "ui/editor/marc_editor.h"

using namespace orb;
using namespace orb::testing;

namespace {

// Checks that clicking "Edytuj MARC21" opens the editor as a modal dialog parented to the main
// window. With a record loaded it opens in "edit" mode on that record; with nothing loaded it
// opens in "create" mode, seeded from the typed ISBN. Cancelling it must leave the window's
// record, bytes, status and field list as they were. The click does not return while the editor
// runs, so `edit_and_cancel` queues its check-and-cancel callback before clicking, and that
// callback is what closes the dialog.
class MainWindowEditor : public MainWindowFixture {
  public:
    void SetUp() override { open_window(); }  // no service is reachable: read mode

    QPushButton* edit_button() { return button(Control::EditMarc); }

    // Clicks "Edytuj MARC21"; while the editor is open, `inside` looks at it and then cancels it.
    // False when no editor opened.
    bool edit_and_cancel(const std::function<void(editor::MarcEditorDialog&)>& inside) {
        // Set only inside the timer callback, so it stays false if no visible editor is among the
        // top-level widgets when the timer fires.
        bool opened = false;
        // A zero-delay timer fires on the next event-loop pass, which happens inside the editor's
        // modal loop started by the click below. Without it the click would block with nothing to
        // close the dialog.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<editor::MarcEditorDialog*>(w);
                // Skips other top-level windows and any editor that is no longer shown.
                if (!dialog || !dialog->isVisible()) continue;
                opened = true;
                inside(*dialog);
                // Cancelling through the dialog's own named button takes the user's path and ends
                // the modal loop, so the click below can return.
                dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_cancel"))->click();
            }
        });
        QTest::mouseClick(edit_button(), Qt::LeftButton);
        return opened;
    }
};

}  // namespace

TEST_F(MainWindowEditor, OpensTheEditorModallyOverTheLoadedRecordAndCancelChangesNothing) {
    const QByteArray bytes =
        record_bytes({MarcField::control(QStringLiteral("001"), QStringLiteral("b0000001234567")),
                      df("245", {sub('a', QStringLiteral("Duma i uprzedzenie"))}, '1', '0')});
    // Hands the window a finished search result directly, loading a record with a 001 and a 245
    // without any service.
    window->_on_search_done(QString(), QStringLiteral("b0000001234567"), bytes, parse_first_record(bytes),
                            QStringLiteral("BN"));
    ASSERT_TRUE(window->out_record());
    // Copied before the editor opens so the comparison after cancel shows the record was not
    // touched.
    const MarcRecord before = *window->out_record();
    const QString status_before = find_named<QLabel>(window.get(), "status_text")->text();
    const int rows_before = find_named<QTreeWidget>(window.get(), "field_list")->topLevelItemCount();
    ASSERT_TRUE(edit_button()->isEnabled());

    const bool opened = edit_and_cancel([&](editor::MarcEditorDialog& dialog) {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_EQ(dialog.parentWidget(), window.get());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edytuj MARC21"));
        EXPECT_EQ(dialog.mode(), QStringLiteral("edit"));
        const MarcField* title = dialog.rec().first_field(QStringLiteral("245"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->first_value(QLatin1Char('a')), QStringLiteral("Duma i uprzedzenie"));
        EXPECT_EQ(dialog.rec().first_field(QStringLiteral("001"))->data(), QStringLiteral("b0000001234567"));
    });
    ASSERT_TRUE(opened);

    EXPECT_TRUE(*window->out_record() == before);
    EXPECT_EQ(*window->out_bytes(), bytes);
    // Still false: a cancelled editor handed no record back, so manual mode never started.
    EXPECT_FALSE(window->manual_override());
    EXPECT_EQ(find_named<QLabel>(window.get(), "status_text")->text(), status_before);
    EXPECT_EQ(find_named<QTreeWidget>(window.get(), "field_list")->topLevelItemCount(), rows_before);
}

TEST_F(MainWindowEditor, WithNothingLoadedTheEditorCreatesARecordFromTheTypedIsbn) {
    find_named<QLineEdit>(window.get(), "isbn_entry")->setText(QStringLiteral("83-240-1017-1"));
    const bool opened = edit_and_cancel([](editor::MarcEditorDialog& dialog) {
        EXPECT_EQ(dialog.mode(), QStringLiteral("create"));
        const MarcField* isbn = dialog.rec().first_field(QStringLiteral("020"));
        ASSERT_TRUE(isbn);
        // The typed hyphens are stripped: "83-240-1017-1" becomes "8324010171" in the new record's
        // 020 $a.
        EXPECT_EQ(isbn->first_value(QLatin1Char('a')), QStringLiteral("8324010171"));
    });
    ASSERT_TRUE(opened);
    // Cancelling a create leaves the window with no record, so saving stays unwanted.
    EXPECT_FALSE(window->out_record());
    EXPECT_FALSE(window->control_wanted(Control::SaveMrc));
}
