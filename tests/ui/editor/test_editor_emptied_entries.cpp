// The three entries that write their field only while they hold a value (the ISBN entry its 020,
// the 044 entry, the 008 entry while it holds a whole 008), through the real window: a value
// typed, written by "Odśwież podgląd" or by a refused save, then taken away again by Ctrl+Z or by
// keys, leaves the field as the editor opened it, in the saved record and in the preview; only
// "Zastosuj 008 (pełne)" and the clean-up tab's edit change what an emptied entry gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "support/record_builders.h"
#include "ui/editor/description.h"
#include "ui/editor/editor_steps_support.h"
#include "ui/editor/editor_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::described;
using orb::editor::testing::press_keys;
using orb::editor::testing::required_fields;
using orb::editor::testing::shown_widget;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;
using orb::testing::type_text;

namespace {

// One thing the cataloguer does; `boxes` answers the window's questions and records its boxes.
using Act = std::function<void(MarcEditorDialog&, MessageBoxCatcher& boxes)>;

QLineEdit* entry(MarcEditorDialog& dialog, const char* name) {
    auto* e = shown_widget<QLineEdit>(dialog, QString::fromLatin1(name));
    EXPECT_TRUE(e) << name;
    return e;
}

// Builds an act that runs the dialog's handler of this name through click_handler. The lambda
// copies only the pointer, so the name must be a string literal that outlives the act.
Act click(const char* handler) {
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        orb::editor::testing::click_handler(dialog, QString::fromLatin1(handler));
    };
}

// The "Odśwież podgląd" handler, built once and shared by every row that refreshes between its
// other acts.
const Act refresh = click("_apply_and_refresh");

// The entry's text replaced by typed keys.
Act retype(const char* name, const QString& text) {
    // Ctrl+A and Delete clear the entry through its own key handling before the typing, so each
    // step goes through the same path as the cataloguer's keys.
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        QLineEdit* e = entry(dialog, name);
        press_keys(e, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}});
        type_text(e, text);
    };
}

// End puts the cursor after whatever the entry shows, so the typed text is added to the loaded
// value rather than replacing it.
Act type_at_end(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        QLineEdit* e = entry(dialog, name);
        press_keys(e, {{Qt::Key_End, Qt::NoModifier}});
        type_text(e, text);
    };
}

// Checks that the entry really reads empty afterwards, so the row's expectation rests on an
// emptied entry and not on a key press that did nothing.
Act empty_by_keys(const char* name) {
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        press_keys(entry(dialog, name), {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}});
        EXPECT_EQ(entry(dialog, name)->text(), "");
    };
}

// Ctrl+Z as far as the entry's history goes.
Act undo_to_the_end(const char* name) {
    // Capped at 100 presses so that an entry whose history never runs out ends the loop. The
    // EXPECT_FALSE below then fails the row instead of leaving it hanging.
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        QLineEdit* e = entry(dialog, name);
        for (int i = 0; i < 100 && e->isUndoAvailable(); ++i)
            press_keys(e, {{Qt::Key_Z, Qt::ControlModifier}});
        EXPECT_FALSE(e->isUndoAvailable());
    };
}

// "Zapisz (zamknij)" refused for the emptied title: the record is rebuilt and the window stays.
Act refused_save() {
    // Counting the boxes first lets wait_for wait for exactly one new box. The emptied title makes
    // the save refuse with "Brak wymaganych pól" and no result. The title is then typed back as
    // "Koty", so the row's own final save is not refused for the title.
    return [](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
        const std::size_t before = boxes.seen().size();
        retype("title_var", QString())(dialog, boxes);
        orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
        ASSERT_TRUE(boxes.wait_for(before + 1));
        EXPECT_EQ(boxes.seen().back().title, "Brak wymaganych pól");
        EXPECT_FALSE(dialog.result().has_value());
        retype("title_var", QStringLiteral("Koty"))(dialog, boxes);
    };
}

// "Edytuj opis (Gemini)": a new description typed into the dialog and "Zapisz", which rebuilds.
Act description_dialog() {
    // The catcher is set up before the click, because the click opens the dialog. Its callback
    // types the text and presses "save_button". A count of 1 shows the dialog opened exactly once.
    return [](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
        orb::testing::WindowCatcher<DescriptionDialog> catcher([](DescriptionDialog* d) {
            auto* box = d->findChild<QPlainTextEdit*>(QStringLiteral("description_text"));
            ASSERT_TRUE(box);
            type_text(box, QStringLiteral("Opis z okna."));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        });
        click("_on_edit_description_dialog")(dialog, boxes);
        EXPECT_EQ(catcher.count(), 1);
    };
}

// The 008 the controls built, kept for the row's expectation.
QString& built_008() {
    // A function-local static shared by build_008 and the expectation lambdas of the
    // Short008Built…Applied rows. It holds the right value only because the test calls
    // c.expected() after all the acts have run.
    static QString built;
    return built;
}

// Runs the build handler and keeps what the full 008 entry then shows. It expects 40 characters,
// against the 39 of LOADED_008_39.
Act build_008() {
    return [](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
        click("_build_008_from_controls")(dialog, boxes);
        built_008() = entry(dialog, "_008_full_var")->text();
        EXPECT_EQ(built_008().size(), 40);
    };
}

// The clean-up tab: the listed 599 becomes a 044 ("Zapisz zmiany w polu", the question answered yes).
Act move_599_to_044() {
    // Exactly one list row may start with "599". The click at the centre of its rectangle selects
    // it. The questions are set to be answered yes before the save, so the confirmation the save
    // asks does not stop the act. The row then expects a 044 carrying the 599's $a de and $2
    // lokalne.
    return [](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
        auto* list = shown_widget<QListWidget>(dialog, QStringLiteral("_junk_list"));
        ASSERT_TRUE(list);
        const QList<QListWidgetItem*> rows = list->findItems(QStringLiteral("599"), Qt::MatchStartsWith);
        ASSERT_EQ(rows.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.first()).center());
        retype("_junk_tag_var", QStringLiteral("044"))(dialog, boxes);
        boxes.answer_questions(true);
        click("_junk_save_edit")(dialog, boxes);
    };
}

// 39 characters long, so each row that loads it starts from an 008 one short of the 40 that
// build_008 checks for.
const QString LOADED_008_39 = QStringLiteral("240506s2010    pl a          000 1 pol ");
const MarcField F044_PL = df("044", {sub('a', "pl")});
const MarcField F020 = df("020", {sub('a', "9788324012345"), sub('z', "8324012345")});
// The field that move_599_to_044 turns into a 044 on the clean-up tab.
const MarcField F599 = df("599", {sub('a', "de"), sub('2', "lokalne")});

// One row of the emptied-entry table. `tag` names both the field checked in the preview and save,
// and the required field left out of the loaded record. `acts` run in order before the refresh and
// save.
struct EmptiedCase {
    const char* name;
    // The record's fields beside the required ones; a tag given here replaces the required row.
    QList<MarcField> loaded;
    // The field under test. A required field of this tag is dropped even when `loaded` is empty,
    // so the No020 and No044 rows open a record without that field.
    const char* tag;
    // Run in the listed order, each against the same dialog and box catcher.
    std::vector<Act> acts;
    // The tag's fields saved (the working record when the save is refused).
    std::function<QList<MarcField>()> expected;
    // False for the 020 rows, whose final save is refused, so the comparison reads the working
    // record instead.
    bool saves = true;
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const EmptiedCase& c, std::ostream* os) { *os << c.name; }

// Wraps a fixed list as a row expectation. Rows that depend on built_008 use their own lambda
// instead.
std::function<QList<MarcField>()> fields(QList<MarcField> expected) {
    return [expected] { return expected; };
}

// Keeps a required field only when no loaded field has its tag and its tag is not the row's tag.
// The loaded fields are appended after the kept ones. For example, F044_PL with tag "044" gives
// the required fields without any 044, followed by the single $a pl 044.
MarcRecord record_for(const EmptiedCase& c) {
    QList<MarcField> all;
    for (const MarcField& f : required_fields()) {
        const bool replaced = std::any_of(c.loaded.begin(), c.loaded.end(),
                                          [&](const MarcField& l) { return l.tag() == f.tag(); });
        if (!replaced && f.tag() != QLatin1String(c.tag)) all.append(f);
    }
    return orb::testing::record_of(all + c.loaded);
}

// Keeps record order, since `same` compares position by position.
QList<MarcField> of_tag(const MarcRecord& record, const QString& tag) {
    QList<MarcField> out;
    for (const MarcField& f : record.fields()) {
        if (f.tag() == tag) out.append(f);
    }
    return out;
}

// The preview's lines of the tag.
QStringList preview_lines(const QString& mnemonic, const QString& tag) {
    QStringList out;
    for (const QString& line : mnemonic.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('=') + tag)) out.append(line);
    }
    return out;
}

// Compares in order by same_content, so the same fields in another order count as different.
bool same(const QList<MarcField>& a, const QList<MarcField>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].same_content(b[i])) return false;
    }
    return true;
}

class AnEmptiedEntry : public ::testing::TestWithParam<EmptiedCase> {};

}  // namespace

// After the acts, "Odśwież podgląd" shows the field as the row says, and "Zapisz (zamknij)" saves it
// so (or, refused for the ISBN the record requires, leaves it so in the working record).
TEST_P(AnEmptiedEntry, SavesItsFieldAsLoaded) {
    // The tag comes from the row's C string, so it can be compared with field tags and mnemonic
    // lines.
    const EmptiedCase& c = GetParam();
    const QString tag = QString::fromLatin1(c.tag);
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    // The record is built from the row, so the dialog opens with exactly the loaded fields plus
    // the kept required ones.
    args.record = record_for(c);
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    // The dialog must be exposed before the acts, since they drive shown widgets by keys and
    // mouse.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Act& act : c.acts) act(dialog, boxes);
    // Called only after the acts, so a row that reads built_008 gets the value its build stored.
    const QList<MarcField> expected = c.expected();

    // A refresh after the acts must raise no box; a box here would mean the emptied entry was
    // taken as an error.
    const std::size_t before = boxes.seen().size();
    refresh(dialog, boxes);
    EXPECT_EQ(boxes.seen().size(), before);
    QWidget* preview = dialog.context().widgets.widget(QStringLiteral("raw_text"));
    ASSERT_TRUE(preview);
    // Both sides go through the dialog's own to_mnemonic and are cut to the tag's lines. The
    // preview then only has to agree on the field under test, not on how every other field is
    // written.
    EXPECT_EQ(preview_lines(preview->property("plainText").toString(), tag),
              preview_lines(dialog.context().thinker.to_mnemonic(orb::testing::record_of(expected)), tag));

    // Called without waiting for boxes; `saves` decides whether a result must exist.
    orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
    EXPECT_EQ(dialog.result().has_value(), c.saves);
    const QList<MarcField> got =
        of_tag(dialog.result() ? dialog.result()->record : dialog.context().rec, tag);
    EXPECT_TRUE(same(got, expected)) << "saved:\n" << described(got) << "expected:\n" << described(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AnEmptiedEntry,
    ::testing::Values(
        EmptiedCase{"No044TypedRefreshedUndone",
                    {},
                    "044",
                    {retype("_044_var", "de"), refresh, undo_to_the_end("_044_var")},
                    fields({})},
        EmptiedCase{"No044TypedRefreshedDeleted",
                    {},
                    "044",
                    {retype("_044_var", "de"), refresh, empty_by_keys("_044_var")},
                    fields({})},
        EmptiedCase{"No044TypedThroughARefusedSaveUndone",
                    {},
                    "044",
                    {retype("_044_var", "de"), refused_save(), undo_to_the_end("_044_var")},
                    fields({})},
        EmptiedCase{"No044TypedThroughARefusedSaveDeleted",
                    {},
                    "044",
                    {retype("_044_var", "de"), refused_save(), empty_by_keys("_044_var")},
                    fields({})},
        EmptiedCase{"No044TypedThroughTheDescriptionDialogDeleted",
                    {},
                    "044",
                    {retype("_044_var", "de"), description_dialog(), empty_by_keys("_044_var")},
                    fields({})},
        EmptiedCase{"Loaded044AddedToRefreshedDeleted",
                    {F044_PL},
                    "044",
                    {type_at_end("_044_var", ", de"), refresh, empty_by_keys("_044_var")},
                    fields({F044_PL})},
        EmptiedCase{"Loaded044AddedToThroughARefusedSaveDeleted",
                    {F044_PL},
                    "044",
                    {type_at_end("_044_var", ", de"), refused_save(), empty_by_keys("_044_var")},
                    fields({F044_PL})},
        EmptiedCase{"No044MovedThereByTheCleanUpTab",
                    {F599},
                    "044",
                    {retype("_044_var", "pl"), refresh, move_599_to_044(), empty_by_keys("_044_var")},
                    fields({df("044", {sub('a', "de"), sub('2', "lokalne")})})},
        EmptiedCase{"No020TypedRefreshedUndone",
                    {},
                    "020",
                    {retype("isbn_var", "9788324099999"), refresh, undo_to_the_end("isbn_var")},
                    fields({}),
                    false},
        EmptiedCase{"No020TypedRefreshedDeleted",
                    {},
                    "020",
                    {retype("isbn_var", "9788324099999"), refresh, empty_by_keys("isbn_var")},
                    fields({}),
                    false},
        EmptiedCase{"Loaded020RetypedRefreshedDeleted",
                    {F020},
                    "020",
                    {retype("isbn_var", "9788324099999"), refresh, empty_by_keys("isbn_var")},
                    fields({F020}),
                    false},
        EmptiedCase{"Loaded020RetypedThroughARefusedSaveDeleted",
                    {F020},
                    "020",
                    {retype("isbn_var", "9788324099999"), refused_save(), empty_by_keys("isbn_var")},
                    fields({F020}),
                    false},
        EmptiedCase{"Short008BuiltRefreshedUndone",
                    {MarcField::control("008", LOADED_008_39)},
                    "008",
                    {build_008(), refresh, undo_to_the_end("_008_full_var")},
                    fields({MarcField::control("008", LOADED_008_39)})},
        EmptiedCase{"Short008BuiltThroughARefusedSaveUndone",
                    {MarcField::control("008", LOADED_008_39)},
                    "008",
                    {build_008(), refused_save(), undo_to_the_end("_008_full_var")},
                    fields({MarcField::control("008", LOADED_008_39)})},
        EmptiedCase{"Short008BuiltAppliedUndone",
                    {MarcField::control("008", LOADED_008_39)},
                    "008",
                    {build_008(), click("_apply_full_008"), undo_to_the_end("_008_full_var")},
                    [] { return QList<MarcField>{MarcField::control("008", built_008())}; }},
        EmptiedCase{"Short008BuiltRefreshedAppliedUndone",
                    {MarcField::control("008", LOADED_008_39)},
                    "008",
                    {build_008(), refresh, click("_apply_full_008"), undo_to_the_end("_008_full_var")},
                    [] { return QList<MarcField>{MarcField::control("008", built_008())}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The 008 entry at the save ---------------------------------------------------------------------

namespace {

// 40 characters, the length the refusal's warning asks for.
const QString LOADED_008_40 = QStringLiteral("240506s2010    pl a          000 1 pol c");
// 39 characters, like LOADED_008_39 but with "eng" in place of "pol", so it differs from the
// loaded 008 and is still one short.
const QString TYPED_008_39 = QStringLiteral("240506s2010    pl a          000 1 eng ");
const QString LENGTH_WARNING = QStringLiteral("008 ma niepoprawną długość (musi być 40 znaków).");
// The refusal text of a save stopped by the 008 length alone: a heading line followed by the same
// warning the preview gives.
const QString REFUSED = QStringLiteral("Nie można zapisać rekordu.\n") + LENGTH_WARNING;

// Sets the clipboard text, selects the whole entry and pastes over it, so the new text arrives as
// a paste rather than as typed keys.
Act paste(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        QApplication::clipboard()->setText(text);
        press_keys(entry(dialog, name), {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
    };
}

// "Zapisz (zamknij)" refused for the 008 entry alone: the box and the entry as the cataloguer left it.
Act save_refused_for_the_008(const QString& kept) {
    // Refuses the save with "Błąd" and REFUSED, returns no result, and checks that the entry still
    // shows `kept`, the text the cataloguer left in it.
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
        const std::size_t before = boxes.seen().size();
        orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
        ASSERT_TRUE(boxes.wait_for(before + 1));
        EXPECT_EQ(boxes.seen().back().title, "Błąd");
        EXPECT_EQ(boxes.seen().back().text, REFUSED);
        EXPECT_FALSE(dialog.result().has_value());
        EXPECT_EQ(entry(dialog, "_008_full_var")->text(), kept);
    };
}

// One row for the 008 entry. `boxes` lists what the final save must show, in order; an empty list
// means the save must succeed.
struct Save008Case {
    const char* name;
    QString loaded_008;
    // Run in order before the final save; they may include saves of their own.
    std::vector<Act> acts;
    // The boxes of the final save, as title and text; none when it saves.
    std::vector<std::pair<QString, QString>> boxes;
    // The 008 entry after the final save, when it is refused; the saved 008 otherwise.
    QString entry_or_saved;
};

void PrintTo(const Save008Case& c, std::ostream* os) { *os << c.name; }

class The008EntryAtTheSave : public ::testing::TestWithParam<Save008Case> {};

}  // namespace

// An 008 typed or pasted into the entry that is not 40 characters long refuses the save, with the
// preview's warning, and stays in the entry, through a refused save and the description dialog
// alike; only "Odśwież podgląd" puts the record's 008 in its place. An untouched entry, one that
// shows the record's 008 again, and an emptied one save the record's 008, of any length.
TEST_P(The008EntryAtTheSave, SavesOrRefusesAsTheEntryShows) {
    // Reuses EmptiedCase and record_for with tag "008", so the required 008 is replaced by the
    // row's loaded one.
    const Save008Case& c = GetParam();
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    EmptiedCase loaded{c.name, {MarcField::control("008", c.loaded_008)}, "008", {}, fields({})};
    args.record = record_for(loaded);
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Act& act : c.acts) act(dialog, boxes);

    const std::size_t before = boxes.seen().size();
    orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
    // The boxes are counted straight after the click without wait_for, so the row expects every
    // one of them to have been raised by the time the click returns.
    ASSERT_EQ(boxes.seen().size(), before + c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        EXPECT_EQ(boxes.seen()[before + i].title, c.boxes[i].first);
        EXPECT_EQ(boxes.seen()[before + i].text, c.boxes[i].second);
    }
    // The save succeeds exactly when the row expects no boxes.
    EXPECT_EQ(dialog.result().has_value(), c.boxes.empty());
    // Refused: the entry must still hold the cataloguer's text, for example TYPED_008_39 in the
    // Typed39 row.
    if (!dialog.result()) {
        EXPECT_EQ(entry(dialog, "_008_full_var")->text(), c.entry_or_saved);
        return;
    }
    // Saved: exactly one 008. In Typed39RefusedThenMended it holds the 39 typed characters plus
    // "c", 40 in all. In Typed39Refreshed and Typed39Emptied it holds the record's LOADED_008_40.
    const QList<MarcField> saved = of_tag(dialog.result()->record, QStringLiteral("008"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].data(), c.entry_or_saved);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, The008EntryAtTheSave,
    ::testing::Values(Save008Case{"Typed39",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39)},
                                  {{"Błąd", REFUSED}},
                                  TYPED_008_39},
                      Save008Case{"Pasted41",
                                  LOADED_008_40,
                                  {paste("_008_full_var", LOADED_008_40 + "x\r\n")},
                                  {{"Błąd", REFUSED}},
                                  LOADED_008_40 + "x"},
                      Save008Case{"Typed39BesideAMissingRow",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39), retype("title_var", QString())},
                                  {{"Brak wymaganych pól",
                                    "Nie można zapisać rekordu. Uzupełnij wymagane pola:\n- 245$a\n\n" +
                                        LENGTH_WARNING}},
                                  TYPED_008_39},
                      Save008Case{"Typed39ThroughARefusedSave",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39), refused_save()},
                                  {{"Błąd", REFUSED}},
                                  TYPED_008_39},
                      Save008Case{"Typed39ThroughTheDescriptionDialog",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39), description_dialog()},
                                  {{"Błąd", REFUSED}},
                                  TYPED_008_39},
                      Save008Case{"Typed39RefusedThenMended",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39),
                                   save_refused_for_the_008(TYPED_008_39), type_at_end("_008_full_var", "c")},
                                  {},
                                  TYPED_008_39 + "c"},
                      Save008Case{"Typed39Refreshed",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39), refresh},
                                  {},
                                  LOADED_008_40},
                      Save008Case{"Typed39Emptied",
                                  LOADED_008_40,
                                  {retype("_008_full_var", TYPED_008_39), empty_by_keys("_008_full_var")},
                                  {},
                                  LOADED_008_40},
                      Save008Case{"ShortLoadedUntouched", LOADED_008_39, {}, {}, LOADED_008_39},
                      Save008Case{"ShortLoadedBuiltRefreshedUndone",
                                  LOADED_008_39,
                                  {build_008(), refresh, undo_to_the_end("_008_full_var")},
                                  {},
                                  LOADED_008_39}),
    [](const auto& info) { return std::string(info.param.name); });
