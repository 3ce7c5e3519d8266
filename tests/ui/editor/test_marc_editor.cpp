// The editor window: its frame, the working record the constructor makes, and how it closes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "support/record_builders.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using namespace orb::testing;

namespace {

// Builds a book record whose only variable part is the 001 control field, beside a fixed 245
// title, so the cases below differ in their 001 alone.
MarcRecord book_with_001(const QString& data) {
    return record_of({MarcField::control(QStringLiteral("001"), data),
                      df("245", {sub('a', QStringLiteral("Duma i uprzedzenie"))}, '1', '0')});
}

// The same book with no 001 at all, the case where the constructor has to add one.
MarcRecord book_without_001() {
    return record_of({df("245", {sub('a', QStringLiteral("Duma i uprzedzenie"))}, '1', '0')});
}

// Wraps a record in otherwise default editor arguments, so title and mode keep their defaults.
MarcEditorArgs editing(const MarcRecord& record) {
    MarcEditorArgs args;
    args.record = record;
    return args;
}

}  // namespace

// With default arguments the window takes the fixed title and the sizes checked here, is
// window-modal over the given owner and starts with no result; a non-empty title in the arguments
// replaces the default title.
TEST(MarcEditor, IsAModalWindowOfItsSizeTitleAndMinimum) {
    QWidget owner;
    MarcEditorDialog dialog(&owner, {});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edytuj MARC21"));
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog.size(), QSize(1160, 820));
    EXPECT_EQ(dialog.minimumSize(), QSize(980, 680));
    EXPECT_EQ(dialog.parentWidget(), &owner);
    EXPECT_FALSE(dialog.result().has_value());

    MarcEditorArgs titled;
    titled.title = QStringLiteral("Nowy rekord");
    MarcEditorDialog other(&owner, titled);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Nowy rekord"));
}

// Blanks around the prefill, spaces and a tab here, are stripped before the number becomes 020 $a,
// and a record made in create mode still gets a 001.
TEST(MarcEditor, ANewRecordTakesTheTrimmedIsbnPrefill) {
    MarcEditorArgs args;
    args.mode = QStringLiteral("create");
    args.isbn_prefill = QStringLiteral("  9788324010172 \t");
    MarcEditorDialog dialog(nullptr, args);
    const MarcField* isbn = dialog.rec().first_field(QStringLiteral("020"));
    ASSERT_TRUE(isbn);
    EXPECT_EQ(isbn->first_value(QLatin1Char('a')), QStringLiteral("9788324010172"));
    EXPECT_EQ(dialog.mode(), QStringLiteral("create"));
    EXPECT_TRUE(dialog.rec().has_field(QStringLiteral("001")));
}

TEST(MarcEditor, TheWorkingRecordGetsA001OnlyWhenItHasNoneOrAnEmptyOne) {
    struct Case {
        const char* name;
        MarcRecord record;
        bool replaced;
    };
    // The third case shows that only the first 001 is judged: it is empty, so a new 001 is made
    // even though a later one holds data, and the record ends with exactly one 001.
    const Case cases[] = {
        {"no 001", book_without_001(), true},
        {"empty 001", book_with_001(QString()), true},
        {"two 001, the first empty",
         [] {
             MarcRecord r = book_with_001(QString());
             r.append_field(MarcField::control(QStringLiteral("001"), QStringLiteral("b0000001")));
             return r;
         }(),
         true},
        {"a 001 of its own", book_with_001(QStringLiteral("b0000012345")), false},
    };
    for (const Case& c : cases) {
        const MarcRecord before = c.record;
        // The two clock readings bracket the constructor, so a 001 built from the current time
        // must fall between them in whole seconds.
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        MarcEditorDialog dialog(nullptr, editing(c.record));
        const qint64 end = QDateTime::currentSecsSinceEpoch();
        // The caller's record is never touched.
        EXPECT_TRUE(c.record == before) << c.name;
        const QList<MarcField> ids = dialog.rec().fields_of(QStringLiteral("001"));
        ASSERT_EQ(ids.size(), 1) << c.name;
        if (!c.replaced) {
            EXPECT_EQ(ids.front().data(), QStringLiteral("b0000012345")) << c.name;
            continue;
        }
        const QString data = ids.front().data();
        ASSERT_TRUE(data.startsWith(QStringLiteral("VKR"))) << c.name;
        // Everything after the three-character prefix is read as seconds; a tail that is not a
        // number reads as 0 and fails the lower bound.
        const qint64 seconds = data.mid(3).toLongLong();
        EXPECT_GE(seconds, start) << c.name;
        EXPECT_LE(seconds, end) << c.name;
        // Appended after the other fields until a rebuild sorts the record.
        EXPECT_EQ(dialog.rec().fields().back().tag(), QStringLiteral("001")) << c.name;
    }
}

TEST(MarcEditor, ClosingOrCancellingLeavesNoResultAndEscapeDoesNotClose) {
    MarcEditorDialog dialog(nullptr, editing(book_with_001(QStringLiteral("b1"))));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Escape would reject a plain QDialog; this window must stay open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // Return in an entry presses no button either.
    auto* isbn = dialog.context().widgets.get<QLineEdit>(QStringLiteral("isbn_var"));
    ASSERT_TRUE(isbn);
    QTest::keyClick(isbn, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    dialog.close();  // the window manager's close box
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.result().has_value());
    // The qualified call reaches QDialog's own result, which the editor's result() hides: a close
    // box gives Rejected while the editor's result stays empty.
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Rejected);

    // Shown again so the same window can be closed the second way, through its cancel button.
    dialog.show();
    auto* cancel = dialog.context().widgets.get<QPushButton>(QStringLiteral("_on_cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Anuluj"));
    EXPECT_TRUE(cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.result().has_value());
}

TEST(MarcEditor, RunningItWaitsUntilTheWindowClosesAndGivesNothingOnCancel) {
    QWidget owner;
    bool seen_modal = false;
    // A zero timer fires only once run_marc_editor's modal loop is running, so the editor is found
    // visible and active as the modal widget; clicking cancel then ends that loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* editor = qobject_cast<MarcEditorDialog*>(w);
            if (!editor || !editor->isVisible()) continue;
            seen_modal = QApplication::activeModalWidget() == editor;
            editor->context().widgets.get<QPushButton>(QStringLiteral("_on_cancel"))->click();
        }
    });
    // Returns only after the window has closed; a cancel yields no value.
    const std::optional<EditorResult> result = run_marc_editor(&owner, editing(book_without_001()));
    EXPECT_TRUE(seen_modal);
    EXPECT_FALSE(result.has_value());
}

// Every button the layout makes has its handler in the finished window: a handler registered under
// a name the layout does not use would leave its button disabled.
TEST(MarcEditor, EveryButtonOfTheFinishedWindowHasItsHandler) {
    QWidget owner;
    MarcEditorDialog dialog(&owner, editing(book_with_001(QStringLiteral("b1"))));
    int buttons = 0;
    for (const QString& name : dialog.context().widgets.names()) {
        auto* button = dialog.context().widgets.get<QPushButton>(name);
        if (!button) continue;
        ++buttons;
        EXPECT_TRUE(button->isEnabled()) << name.toStdString() << " (" << button->text().toStdString() << ")";
    }
    // Keeps the loop from passing with nothing checked when few or no buttons are registered.
    EXPECT_GT(buttons, 100);
}
