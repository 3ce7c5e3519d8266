// The 008 controls and the copy buttons in the real editor window, driven by typed keys and clicks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_load_support.h"
#include "ui/ui_test_support.h"

namespace orb::editor {
namespace {

using namespace orb::editor::testing;
using orb::testing::sub;

// Builds editor arguments that carry only the record to edit; every other argument keeps its
// default.
MarcEditorArgs editing(const MarcRecord& record) {
    MarcEditorArgs args;
    args.record = record;
    return args;
}

// Looks the widget up by name in the dialog context's widget registry. A missing name records a
// non-fatal failure naming it and yields null, so callers must guard the result with ASSERT.
template <class T>
T* control(MarcEditorDialog& dialog, const char* name) {
    T* widget = dialog.context().widgets.get<T>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The ASSERTs here end only this helper, not the calling test; the failure is still recorded. A
// disabled button fails rather than taking a click that would do nothing.
void click(MarcEditorDialog& dialog, const char* handler) {
    auto* button = control<QPushButton>(dialog, handler);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << handler;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Select-all then Delete clears the entry through key events, so the text is replaced the way a
// user would do it, before the new text is typed.
void retype(QLineEdit* entry, const QString& text) {
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    orb::testing::type_text(entry, text);
}

// Loads the 008 controls from the seventh Polish record, changes one control, builds a full 008
// from the controls, applies it to the record, then checks that a 41-character entry is refused.
TEST(EditorLoadWindow, The008ButtonsWorkOnTheControlsShown) {
    orb::testing::MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, editing(polish(6)));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* conf = control<QLineEdit>(dialog, "_008_conf");
    auto* fest = control<QLineEdit>(dialog, "_008_fest");
    auto* lang = control<QComboBox>(dialog, "_008_lang");
    auto* full = control<QLineEdit>(dialog, "_008_full_var");
    auto* shown = control<QLineEdit>(dialog, "auto_008");
    ASSERT_TRUE(conf && fest && lang && full && shown);
    EXPECT_EQ(conf->text(), "a");
    EXPECT_EQ(fest->text(), "@");
    EXPECT_EQ(lang->currentText(), "pol");
    EXPECT_EQ(full->text(), "970513s1992    PL            a     pol d");

    // Building writes only the full-008 entry; the record and the auto_008 view keep the loaded
    // 008 until apply.
    retype(conf, QStringLiteral("1"));
    click(dialog, "_build_008_from_controls");
    const QString built = full->text();
    ASSERT_EQ(built.size(), 40);
    // The first six characters become today's date from the thinker, replacing the loaded
    // "970513".
    EXPECT_EQ(built.left(6), dialog.context().thinker._now_yymmdd());
    EXPECT_EQ(built.mid(28, 3), "|1 ");  // 28 is always "|"; "@" of 30 is a blank again
    EXPECT_EQ(built.mid(35), "pol d");
    EXPECT_EQ(shown->text(), "970513s1992    PL            a     pol d");  // the record is not touched yet

    // Applying copies the entry's 40 characters into the record's first 008 and refreshes the
    // shown 008, with no message box.
    click(dialog, "_apply_full_008");
    EXPECT_TRUE(boxes.seen().empty());
    ASSERT_NE(dialog.rec().first_field(QStringLiteral("008")), nullptr);
    EXPECT_EQ(dialog.rec().first_field(QStringLiteral("008"))->data(), built);
    EXPECT_EQ(shown->text(), built);

    // End then X makes the entry 41 characters long, so apply must refuse it with one box and
    // leave both the record and the view at the built value.
    QTest::keyClick(full, Qt::Key_End);
    QTest::keyClick(full, Qt::Key_X);
    click(dialog, "_apply_full_008");
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, "008");
    EXPECT_EQ(boxes.seen()[0].text, "008 musi mieć dokładnie 40 znaków.");
    EXPECT_EQ(dialog.rec().first_field(QStringLiteral("008"))->data(), built);
    EXPECT_EQ(shown->text(), built);
}

TEST(EditorLoadWindow, CopyButtonsFillTheirBoxes) {
    MarcRecord record = polish(0);
    record.append_field(df("520", {sub('a', "Powieść o miłości.")}));
    MarcEditorDialog dialog(nullptr, editing(record));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* isbn920 = control<QLineEdit>(dialog, "isbn920_var");
    auto* desc = control<QPlainTextEdit>(dialog, "desc_text");
    auto* local_a = control<QPlainTextEdit>(dialog, "_local_970_a_text");
    auto* local_b = control<QPlainTextEdit>(dialog, "_local_970_b_text");
    ASSERT_TRUE(isbn920 && desc && local_a && local_b);
    EXPECT_EQ(isbn920->text(), "83-247-0088-9 :");
    EXPECT_EQ(desc->toPlainText(), "Powieść o miłości.");

    // The 920 entry, loaded as "83-247-0088-9 :", holds "8324700889" after the copy: the hyphens
    // and the " :" are gone.
    click(dialog, "_copy_020_to_920");
    EXPECT_EQ(isbn920->text(), "8324700889");
    click(dialog, "_copy_520_to_970");
    EXPECT_EQ(local_a->toPlainText(), "Powieść o miłości.");

    // Blanks around the clipboard text are trimmed: " Od wydawcy " fills the box as "Od wydawcy".
    QGuiApplication::clipboard()->setText(QStringLiteral(" Od wydawcy "));
    click(dialog, "_copy_clipboard_to_970b");
    EXPECT_EQ(local_b->toPlainText(), "Od wydawcy");
    // An empty clipboard leaves the 520 box with its loaded text.
    QGuiApplication::clipboard()->clear();
    click(dialog, "_copy_clipboard_to_520");
    EXPECT_EQ(desc->toPlainText(), "Powieść o miłości.");
}

// The clipboard's text is cleaned before it is trimmed: a control character or a line break
// another program writes before or after the blanks around the text leaves no blank behind.
TEST(EditorLoadWindow, ClipboardButtonsCleanTheTextBeforeTheyTrimIt) {
    MarcEditorDialog dialog(nullptr, editing(polish(0)));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Each case pairs a trace label with the clipboard text it sets.
    struct Case {
        const char* what;
        QString clipboard;
    };
    const std::vector<Case> cases = {
        {"a control character, then a blank", QStringLiteral("\u0007 Od wydawcy \u0007")},
        {"a manual line break, then a blank", QString(QChar(0x0B)) + QStringLiteral(" Od wydawcy\r\n")},
        {"an escape, a line feed and a tab", QStringLiteral("\u001B\n \t Od wydawcy \u0085")},
    };
    // Each pair names a clipboard button's handler and the box that button fills.
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"_copy_clipboard_to_520", "desc_text"},
        {"_copy_clipboard_to_970", "_local_970_a_text"},
        {"_copy_clipboard_to_970b", "_local_970_b_text"},
    };
    // Every case runs against every button on the one dialog, nine clicks in all. Each click must
    // replace the box's earlier "Od wydawcy" with the same value.
    for (const Case& c : cases) {
        for (const auto& [handler, box_name] : buttons) {
            SCOPED_TRACE(std::string(c.what) + ", " + handler);
            QGuiApplication::clipboard()->setText(c.clipboard);
            click(dialog, handler);
            auto* box = control<QPlainTextEdit>(dialog, box_name);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->toPlainText(), "Od wydawcy");
            // The form value under the box's name must match too, so the button has to update the
            // form state and not only the widget.
            EXPECT_EQ(dialog.context().form.value(QString::fromUtf8(box_name)), "Od wydawcy");
        }
    }
}

}  // namespace
}  // namespace orb::editor
