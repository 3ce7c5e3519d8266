// "Zapisz (zamknij)", "Odśwież podgląd", the 385 buttons and the description hook.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QTreeWidget>

#include "marc/iso2709.h"
#include "platform/errors.h"
#include "ui/app.h"
#include "ui/editor/description.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/record_view.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::fill_required;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;
using orb::testing::WindowCatcher;

namespace {

// The fixture builds one editor context per test with a short bibliographic record (001, 245 and a
// local 590) and a form filled with every value the save requires. Each test therefore fails only
// on what it changes itself. The close callback just counts, so a test can tell whether a handler
// closed the editor.
struct EditorSave : ::testing::Test {
    EditorSave() {
        // The thinker's clock always returns the same UTC moment, so anything it stamps with the
        // time comes out the same on every run.
        ctx.thinker = MarcThinker(
            ctx.policy, [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc()); });
        ctx.rec.set_leader("00000nam a2200000 i 4500");
        ctx.rec.append_field(MarcField::control("001", "VKR1"));
        ctx.rec.append_field(df("245", {sub('a', "Koty.")}, '1', '0'));
        // The 590 is not produced by any form value. The first test checks that it survives the
        // rebuild on save.
        ctx.rec.append_field(df("590", {sub('a', "Lokalna")}));
        // fill_required sets the values the save insists on. Without it, every save here would
        // stop at the missing-fields box.
        fill_required(ctx.form);
        ctx.close = [this] { ++closed; };
        // The handlers are registered last, after the record, the form and the close callback they
        // use are in place.
        register_apply_handlers(ctx);
    }

    EditorContext ctx;
    int closed = 0;
};

}  // namespace

// Saving rebuilds ctx.rec from the form and hands back that same record together with the writer's
// bytes for it. The new 500 from the form appears, and the 590 that no form value covers is kept.
TEST_F(EditorSave, SaveHandsBackTheRebuiltRecordAndItsBytes) {
    ctx.form.set(u"_note_500_text", "Uwaga");
    ASSERT_TRUE(ctx.handlers.call("_on_save"));
    ASSERT_TRUE(ctx.result.has_value());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ctx.result->record, ctx.rec);
    EXPECT_EQ(ctx.result->bytes, iso2709::write(ctx.rec));
    // Reading the bytes back gives the same fields. The bytes are therefore a complete ISO 2709
    // record of the saved state, not only something equal to it by construction.
    EXPECT_EQ(iso2709::read_first(ctx.result->bytes).fields(), ctx.rec.fields());
    EXPECT_TRUE(ctx.rec.has_field("500"));
    EXPECT_TRUE(ctx.rec.has_field("590"));
}

// The writer's refusals are the cataloguer's to mend in the editor: nothing is handed back.
TEST_F(EditorSave, RecordTheWriterRefusesIsNotSaved) {
    // Each case names itself for SCOPED_TRACE and puts into the form one value the ISO 2709 writer
    // cannot encode.
    struct Case {
        const char* name;
        std::function<void(EditorForm&)> fill;
    };
    const std::vector<Case> cases = {
        {"a field over 9999 bytes", [](EditorForm& f) { f.set(u"_note_500_text", QString(10000, 'x')); }},
        {"a record over 99999 bytes",
         [](EditorForm& f) {
             QStringList lines;
             // Thirty lines of 4000 letters make 120,000 characters plus 29 newlines, far over
             // 99999. Each line alone stays under the 9999 of the first case.
             for (int i = 0; i < 30; ++i) lines.append(QString(4000, QChar('a' + i % 26)));
             f.set(u"_note_500_text", lines.join('\n'));
         }},
        {"a delimiter in a value",
         [](EditorForm& f) {
             // The literal is split in two so the 'a' is not read as another hex digit of the \x1f
             // escape; "\x1fa" would be a single character.
             f.set(u"_note_504_text", QString("Bibl.\x1f"
                                              "a"));
         }},
    };
    // All cases run on the same fixture. The note values are emptied at the end of each pass so
    // the next case starts from the fixture's form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill(ctx.form);
        MessageBoxCatcher boxes;
        ctx.handlers.call("_on_save");
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Błąd");
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
        // The writer is run again on ctx.rec to get its own message. This works because ctx.rec
        // already holds the rebuilt record with the bad value, even though nothing was handed
        // back.
        QString writer_message;
        try {
            iso2709::write(ctx.rec);
        } catch (const InputError& error) {
            writer_message = error.message();
        }
        // An empty message here would mean the writer accepted the record, so the comparison below
        // would prove nothing.
        ASSERT_FALSE(writer_message.isEmpty());
        // The box shows the writer's InputError text after the save prefix and a newline.
        EXPECT_EQ(boxes.seen()[0].text, "Nie udało się zapisać zmian:\n" + writer_message);
        EXPECT_FALSE(ctx.result.has_value());
        EXPECT_EQ(closed, 0);
        ctx.form.set(u"_note_500_text", "");
        ctx.form.set(u"_note_504_text", "");
    }
    // With the notes emptied the same context saves, so a refused save leaves nothing behind that
    // blocks a later one.
    ctx.handlers.call("_on_save");
    EXPECT_TRUE(ctx.result.has_value());
}

TEST_F(EditorSave, FailedRebuildShowsItsBoxAndChangesNothing) {
    // The 800 series sanitizer is replaced by one that throws, making the rebuild fail part-way
    // for both handlers.
    ctx.handlers.set("_sanitize_series_text_widget:800",
                     [] { throw InputError(QStringLiteral("Zła linia serii.")); });
    // A changed title would alter the record if any of the rebuild got through. Equality with
    // `before` shows nothing was applied.
    ctx.form.set(u"title_var", "Nowy");
    const MarcRecord before = ctx.rec;
    struct Case {
        const char* handler;
        const char* text;
    };
    // Both handlers hit the same InputError. Only the prefix of the box text tells refresh from
    // save.
    for (const Case& c : {Case{"_apply_and_refresh", "Nie udało się zastosować zmian:\nZła linia serii."},
                          Case{"_on_save", "Nie udało się zapisać zmian:\nZła linia serii."}}) {
        SCOPED_TRACE(c.handler);
        MessageBoxCatcher boxes;
        ctx.handlers.call(c.handler);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Błąd");
        EXPECT_EQ(boxes.seen()[0].text, c.text);
        EXPECT_EQ(ctx.rec, before);
        EXPECT_FALSE(ctx.result.has_value());
        EXPECT_EQ(closed, 0);
    }
}

// Refresh writes desc_text into 520 $a of ctx.rec but produces no result and does not close.
TEST_F(EditorSave, RefreshRebuildsWithoutClosing) {
    ctx.form.set(u"desc_text", "Opis");
    ctx.handlers.call("_apply_and_refresh");
    EXPECT_EQ(ctx.rec.first_field("520")->first_value('a'), "Opis");
    EXPECT_FALSE(ctx.result.has_value());
    EXPECT_EQ(closed, 0);
}

TEST_F(EditorSave, AudienceButtonsAppendLines) {
    TextVar& box = ctx.form.extra_text("385");
    // The spaces around the age are trimmed before it becomes "$a … $m grupa wiekowa".
    ctx.form.set(u"_385_age_var", " 6-8 lat ");
    ctx.handlers.call("_extra_add_385_age");
    EXPECT_EQ(box.get(), "$a 6-8 lat $m grupa wiekowa");
    ctx.form.set(u"_385_group_var", "Dzieci");
    ctx.handlers.call("_extra_add_385_group");
    // A second line is appended after a newline, keeping the first.
    EXPECT_EQ(box.get(), "$a 6-8 lat $m grupa wiekowa\n$a Dzieci $m grupa wiekowa");
    // A group of only spaces is ignored: the box keeps its two lines.
    ctx.form.set(u"_385_group_var", "  ");
    ctx.handlers.call("_extra_add_385_group");
    EXPECT_EQ(box.get(), "$a 6-8 lat $m grupa wiekowa\n$a Dzieci $m grupa wiekowa");
    ctx.handlers.call("_apply_and_refresh");
    // Each line of the 385 box becomes its own 385 field on rebuild, so two lines give two fields.
    EXPECT_EQ(ctx.rec.fields_of("385").size(), 2);

    // _append_line on a bare TextVar: a box of only whitespace is replaced by the trimmed line.
    TextVar other;
    other.set(" \n ");
    _append_line(other, "  $a x ");
    EXPECT_EQ(other.get(), "$a x");
    // A trailing newline already in the box is not doubled: "$a x\n" plus "$a y" gives one newline
    // between them.
    other.set("$a x\n");
    _append_line(other, "$a y");
    EXPECT_EQ(other.get(), "$a x\n$a y");
}

TEST_F(EditorSave, DescriptionDialogTextIsTrimmedAndRebuilt) {
    ctx.form.set(u"desc_text", "  Stary opis ");
    QString shown_text;
    // The catcher's handler acts as the user. It reads what the dialog was opened with, types
    // padded text and presses save.
    WindowCatcher<DescriptionDialog> dialogs([&](DescriptionDialog* dialog) {
        shown_text = dialog->text();
        dialog->findChild<QPlainTextEdit*>()->setPlainText("  Nowy opis  ");
        dialog->_on_save();
    });
    ctx.handlers.call("_on_edit_description_dialog");
    EXPECT_EQ(dialogs.count(), 1);
    // The dialog is opened with the form's text trimmed.
    EXPECT_EQ(shown_text, "Stary opis");
    EXPECT_EQ(ctx.form.value(u"desc_text"), "Nowy opis");
    // Saving the dialog both updates desc_text and rebuilds the record, so 520 $a follows without
    // a separate refresh.
    EXPECT_EQ(ctx.rec.first_field("520")->first_value('a'), "Nowy opis");

    // A cancelled dialog changes neither the box nor the record.
    const MarcRecord before = ctx.rec;
    // The handler is swapped for one that cancels. The count of 2 shows a second dialog really
    // opened.
    dialogs.set_handler([](DescriptionDialog* dialog) { dialog->_on_cancel(); });
    ctx.handlers.call("_on_edit_description_dialog");
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_EQ(ctx.form.value(u"desc_text"), "Nowy opis");
    EXPECT_EQ(ctx.rec, before);
}

// The opened record has a 650 but the form's list is empty. The save judges the record it
// rebuilds, so 650 is reported missing.
TEST_F(EditorSave, RefusedWhileARequiredRowIsMissing) {
    // Removing the last 650 from its list: the save judges the rebuilt record, not the one opened.
    ctx.rec.append_field(df("650", {sub('a', "Psy"), sub('2', "DBN")}, ' ', '7'));
    ctx.form._650_items.clear();
    MessageBoxCatcher boxes;
    ctx.handlers.call("_on_save");
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Brak wymaganych pól");
    EXPECT_EQ(boxes.seen()[0].text, "Nie można zapisać rekordu. Uzupełnij wymagane pola:\n- 650");
    EXPECT_FALSE(ctx.result.has_value());
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(ctx.rec.has_field("650"));  // the rebuilt record stays

    // Adding one to the list and saving at once is enough: no "Odśwież podgląd" needed first.
    ctx.form._650_items = {df("650", {sub('a', "Koty")}, ' ', '7')};
    ctx.handlers.call("_on_save");
    // Still one box: the second save raised none.
    EXPECT_EQ(boxes.seen().size(), 1u);
    ASSERT_TRUE(ctx.result.has_value());
    // The list item carries no $2, yet the saved 650 has $2 "DBN", so the save path fills it in.
    EXPECT_EQ(ctx.result->record.first_field("650")->first_value('2'), "DBN");
}

// A uniform title as the main entry drops the 100, yet its name and role are still asked for.
TEST_F(EditorSave, UniformTitleMainEntryStillNeedsTheAuthorRows) {
    ctx.rec.append_field(df("130", {sub('a', "Biblia.")}, '0'));
    ctx.form.set(u"utitle_130_a", "Biblia");
    ctx.form.set(u"author_100_a", "");
    // A single space counts as missing, just like the empty $a.
    ctx.form.set(u"author_100_e", " ");
    MessageBoxCatcher boxes;
    ctx.handlers.call("_on_save");
    ASSERT_EQ(boxes.seen().size(), 1u);
    // The required rows are listed in the order 100$a, then 100$e, each on its own "- " line.
    EXPECT_EQ(boxes.seen()[0].text, "Nie można zapisać rekordu. Uzupełnij wymagane pola:\n- 100$a\n- 100$e");
    EXPECT_FALSE(ctx.result.has_value());

    ctx.form.set(u"author_100_a", "Lis, Adam");
    ctx.form.set(u"author_100_e", "autor");
    ctx.handlers.call("_on_save");
    EXPECT_EQ(boxes.seen().size(), 1u);
    ASSERT_TRUE(ctx.result.has_value());
    EXPECT_TRUE(ctx.result->record.has_field("130"));
    EXPECT_FALSE(ctx.result->record.has_field("100"));
}

// "Zapisz (zamknij)" in the editor opened by the main window: the window holds the result's record and
// bytes in manual mode and shows them in its field list and raw view.
TEST(EditorSaveInTheMainWindow, MainWindowShowsTheSavedRecord) {
    // Boxes raised while the App starts are taken by this catcher. stop() ends that before the
    // editor runs.
    MessageBoxCatcher startup_boxes;
    App window{orb::testing::no_services()};
    startup_boxes.stop();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::optional<EditorResult> saved;
    // The handler runs inside the editor opened by the click. It fills the form, presses the
    // editor's own save button and keeps the editor's result.
    WindowCatcher<MarcEditorDialog> editors([&](MarcEditorDialog* editor) {
        fill_required(editor->context().form);
        editor->context().form.set(u"_note_500_text", "Uwaga z edytora");
        editor->context().widgets.get<QPushButton>("_on_save")->click();
        saved = editor->result();
    });
    QPushButton* edit = nullptr;
    // The edit button is found by its text. If several match, the last one wins.
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == "Edytuj MARC21") edit = b;
    }
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    edit->click();
    ASSERT_EQ(editors.count(), 1);
    // By now the handler has run, because the click opened the editor and the handler ran inside
    // it.
    ASSERT_TRUE(saved.has_value());

    EXPECT_TRUE(window.manual_override());
    ASSERT_TRUE(window.out_record().has_value());
    EXPECT_EQ(*window.out_record(), saved->record);
    EXPECT_EQ(window.out_bytes(), std::optional<QByteArray>(saved->bytes));
    EXPECT_TRUE(saved->record.has_field("500"));
    auto* fields = window.findChild<QTreeWidget*>("field_list");
    ASSERT_NE(fields, nullptr);
    // The field list has one top-level row per field, in record order, with the tag in column 0.
    ASSERT_EQ(fields->topLevelItemCount(), saved->record.field_count());
    for (int i = 0; i < saved->record.field_count(); ++i)
        EXPECT_EQ(fields->topLevelItem(i)->text(0), saved->record.fields().at(i).tag());
    // The raw view shows raw_view_text of the saved bytes, not of a fresh write.
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("raw_view")->toPlainText(), raw_view_text(saved->bytes));
}

// The buttons of the rebuild side in the real window are live and reach their handlers.
TEST(EditorSaveInTheWindow, ButtonsAreEnabledAndTheAudienceButtonsFillTheBox) {
    // A real dialog with no parent and empty services, so its buttons are the ones wired up by the
    // dialog itself.
    MarcEditorDialog dialog(nullptr, {});
    EditorContext& ctx = dialog.context();
    for (const char* handler :
         {"_apply_and_refresh", "_on_save", "_extra_add_385_group", "_extra_add_385_age",
          "_on_edit_description_dialog", "_junk_refresh_list", "_junk_select_all", "_junk_delete_selected",
          "_junk_save_edit", "_junk_clear_edit"}) {
        // A missing button fails with the handler's name, and so does a disabled one.
        auto* button = ctx.widgets.get<QPushButton>(handler);
        ASSERT_NE(button, nullptr) << handler;
        EXPECT_TRUE(button->isEnabled()) << handler;
    }
    ctx.form.set(u"_385_age_var", "6-8 lat");
    ctx.widgets.get<QPushButton>("_extra_add_385_age")->click();
    ctx.form.set(u"_385_group_var", "Dzieci");
    ctx.widgets.get<QPushButton>("_extra_add_385_group")->click();
    // The 385 box is the widget registered under "_extra_text:385". The button clicks fill it the
    // same way the handler calls do above.
    auto* box = ctx.widgets.get<QPlainTextEdit>("_extra_text:385");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), "$a 6-8 lat $m grupa wiekowa\n$a Dzieci $m grupa wiekowa");
    ctx.widgets.get<QPushButton>("_apply_and_refresh")->click();
    EXPECT_EQ(dialog.rec().fields_of("385").size(), 2);
}
