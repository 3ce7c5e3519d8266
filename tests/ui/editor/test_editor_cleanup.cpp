// The "Czyszczenie" tab in the real window: listing the fields no form manages, deleting them after
// a question, editing one with its checks, and the caller's record staying as it was on cancel.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "support/record_builders.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_steps_support.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;

namespace {

// A record as the editor gets it: its 001 and title, then the fields.
MarcRecord record_of(const QList<MarcField>& fields) {
    return orb::testing::record_of(
        QList<MarcField>{MarcField::control("001", "VKR1"), df("245", {sub('a', "Koty.")}, '1', '0')} +
        fields);
}

MarcRecord three_foreign() {
    return record_of({df("035", {sub('a', "(OCoLC)123")}), df("852", {sub('a', "Czytelnia")}),
                      df("856", {sub('u', "http://example.org/a"), sub('y', "Opis")}, '4', '1')});
}

struct Editor {
    explicit Editor(const MarcRecord& record) : dialog(nullptr, args(record)) {}
    static MarcEditorArgs args(const MarcRecord& record) {
        MarcEditorArgs a;
        a.record = record;
        return a;
    }
    EditorContext& ctx() { return dialog.context(); }
    QListWidget* list() { return ctx().widgets.get<QListWidget>("_junk_list"); }
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) out.append(list()->item(i)->text());
        return out;
    }
    void click(const char* handler) {
        auto* button = ctx().widgets.get<QPushButton>(handler);
        ASSERT_NE(button, nullptr) << handler;
        ASSERT_TRUE(button->isEnabled()) << handler;
        button->click();
    }
    // Chooses exactly these rows in one change of the selection, as a click (with Ctrl for more
    // rows) ends up doing.
    void select(std::initializer_list<int> indexes) {
        QItemSelection rows;
        for (int i : indexes) {
            const QModelIndex index = list()->model()->index(i, 0);
            rows.select(index, index);
        }
        list()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    }
    void type(const char* var, const QString& text) {
        auto* entry = ctx().widgets.get<QLineEdit>(var);
        ASSERT_NE(entry, nullptr) << var;
        entry->clear();
        orb::testing::type_text(entry, text);
    }
    QString count() { return ctx().form.value(u"_junk_count_var"); }
    QString raw() { return ctx().widgets.get<QTextEdit>("raw_text")->toPlainText(); }

    MarcEditorDialog dialog;
};

}  // namespace

TEST(EditorCleanup, ListsDeletesAfterTheQuestionAndRefreshesThePreview) {
    const MarcRecord caller = three_foreign();
    Editor e(caller);
    EXPECT_EQ(e.rows(), (QStringList{"035  ## $a (OCoLC)123", "852  ## $a Czytelnia",
                                     "856  41 $u http://example.org/a $y Opis"}));
    EXPECT_EQ(e.count(), "Pola spoza formularzy: 3");
    EXPECT_EQ(e.list()->selectionMode(), QAbstractItemView::ExtendedSelection);

    MessageBoxCatcher boxes;
    e.click("_junk_delete_selected");
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Czyszczenie");
    EXPECT_EQ(boxes.seen()[0].text, "Zaznacz pola do usunięcia.");

    e.click("_junk_select_all");
    EXPECT_EQ(e.list()->selectedItems().size(), 3);
    e.click("_junk_delete_selected");  // answered "Nie"
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].title, "Usunąć pola?");
    EXPECT_EQ(boxes.seen()[1].text,
              "Usunąć 3 pól z rekordu?\n\n035  ## $a (OCoLC)123\n852  ## $a Czytelnia\n"
              "856  41 $u http://example.org/a $y Opis");
    EXPECT_EQ(e.rows().size(), 3);
    EXPECT_TRUE(e.dialog.rec().has_field("852"));

    boxes.answer_questions(true);
    e.click("_junk_delete_selected");
    ASSERT_EQ(boxes.seen().size(), 3u);
    EXPECT_EQ(e.rows(), QStringList{});
    EXPECT_EQ(e.count(), "Brak pól spoza formularzy — rekord czysty.");
    for (const char* tag : {"035", "852", "856"}) {
        EXPECT_FALSE(e.dialog.rec().has_field(tag)) << tag;
        EXPECT_FALSE(e.raw().contains(QString("=%1").arg(tag))) << tag;
    }

    // Cancelling after the delete hands nothing back; the caller's record never changed.
    e.dialog._on_cancel();
    EXPECT_FALSE(e.dialog.result().has_value());
    EXPECT_EQ(caller, three_foreign());
}

TEST(EditorCleanup, QuestionShowsTwelveRowsAndCountsTheRest) {
    QList<MarcField> fields;
    for (int i = 0; i < 13; ++i) fields.append(df("590", {sub('a', QString("Uwaga %1").arg(i))}));
    Editor e(record_of(fields));
    e.click("_junk_select_all");
    MessageBoxCatcher boxes;
    e.click("_junk_delete_selected");
    ASSERT_EQ(boxes.seen().size(), 1u);
    const QStringList lines = boxes.seen()[0].text.split('\n');
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], "Usunąć 13 pól z rekordu?");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "590  ## $a Uwaga 0");
    EXPECT_EQ(lines[13], "590  ## $a Uwaga 11");
    EXPECT_EQ(lines[14], "… (+1 więcej)");
}

TEST(EditorCleanup, EditingChecksTheTagAndAsksForAManagedOne) {
    Editor e(three_foreign());
    MessageBoxCatcher boxes;
    e.click("_junk_save_edit");
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Czyszczenie");
    EXPECT_EQ(boxes.seen()[0].text, "Najpierw zaznacz jedno pole z listy.");

    e.select({2});
    EXPECT_EQ(e.ctx().form.value(u"_junk_tag_var"), "856");
    EXPECT_EQ(e.ctx().form.value(u"_junk_ind_var"), "41");
    EXPECT_EQ(e.ctx().form.value(u"_junk_body_var"), "$u http://example.org/a $y Opis");
    e.select({0, 1});
    EXPECT_EQ(e.ctx().form.value(u"_junk_tag_var"), "");

    e.select({2});
    for (const char* bad : {"85a", "85", "8560", "８５６"}) {
        SCOPED_TRACE(bad);
        e.ctx().form.set(u"_junk_tag_var", QString::fromUtf8(bad));
        const std::size_t before = boxes.seen().size();
        e.click("_junk_save_edit");
        ASSERT_EQ(boxes.seen().size(), before + 1);
        EXPECT_EQ(boxes.seen().back().title, "Czyszczenie");
        EXPECT_EQ(boxes.seen().back().text, "Tag musi mieć 3 cyfry (np. 856).");
        EXPECT_EQ(boxes.seen().back().icon, QMessageBox::Critical);
    }
    EXPECT_EQ(e.rows().size(), 3);

    e.type("_junk_tag_var", "500");
    e.click("_junk_save_edit");  // answered "Nie"
    const QString question =
        "Tag 500 jest obsługiwany przez inne zakładki i przy zapisie rekordu zostanie "
        "nadpisany przez odpowiedni formularz. Zapisać mimo to?";
    EXPECT_EQ(boxes.seen().back().title, "Uwaga");
    EXPECT_EQ(boxes.seen().back().text, question);
    EXPECT_FALSE(e.dialog.rec().has_field("500"));

    boxes.answer_questions(true);
    e.click("_junk_save_edit");
    EXPECT_EQ(boxes.seen().back().text, question);
    // In the 856's place, out of the list; the next rebuild writes the notes tab's 500s instead.
    const int at = e.dialog.rec().index_of(e.dialog.rec().first_field("500")->id());
    EXPECT_EQ(e.dialog.rec().fields().at(at - 1).tag(), "852");
    EXPECT_EQ(e.dialog.rec().first_field("500")->subfields(),
              (QList<SubfieldPair>{sub('u', "http://example.org/a"), sub('y', "Opis")}));
    EXPECT_EQ(e.rows(), (QStringList{"035  ## $a (OCoLC)123", "852  ## $a Czytelnia"}));
    e.click("_apply_and_refresh");
    EXPECT_FALSE(e.dialog.rec().has_field("500"));
}

TEST(EditorCleanup, RowShowsTheFieldAsASubfieldLine) {
    struct Case {
        const char* name;
        MarcField field;
        QString row;
    };
    const std::vector<Case> cases = {
        {"blank indicators as hashes", df("852", {sub('a', "Czytelnia")}), "852  ## $a Czytelnia"},
        {"tokens joined by one blank", df("856", {sub('u', "http://x"), sub('y', "Opis")}, '4', '1'),
         "856  41 $u http://x $y Opis"},
        {"trailing blanks removed", df("590", {sub('a', "Tekst  ")}, ' ', '1'), "590  #1 $a Tekst"},
        {"no subfields leaves the indicators only", df("590", {}), "590  ##"},
        {"a control field shows its data", MarcField::control("009", "dane"), "009  dane"},
        {"a field without a tag", df("", {sub('a', "x")}), "???  ## $a x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_junk_row_text(c.field), c.row);
    }
}

TEST(EditorCleanup, EditRowMakesTheField) {
    struct Case {
        const char* name;
        QString tag, ind, body;
        QString row;  // the field's row after the save
    };
    const std::vector<Case> cases = {
        {"one indicator", "590", "1", "$a Tekst", "590  1# $a Tekst"},
        {"underscore and hash are blanks", "590", "_4", "$a Tekst", "590  #4 $a Tekst"},
        {"indicators cut to two", "590", "123", "$a Tekst", "590  12 $a Tekst"},
        {"a body without a dollar is one $a", "590", "", "Tekst uwagi", "590  ## $a Tekst uwagi"},
        {"a dollar written doubled is one dollar of the value", "590", "##", "$a Ca$$h $b Dzieci $$ młodzież",
         "590  ## $a Ca$$h $b Dzieci $$ młodzież"},
        {"a doubled dollar is one dollar of the value", "590", "##", "$a Klub $$5 książki",
         "590  ## $a Klub $$5 książki"},
        {"a control field takes the data, its blanks included", "009", "", "  dane  ", "009    dane  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(record_of({df("852", {sub('a', "Czytelnia")})}));
        e.select({0});
        e.type("_junk_tag_var", c.tag);
        e.type("_junk_ind_var", c.ind);
        e.type("_junk_body_var", c.body);
        MessageBoxCatcher boxes;
        e.click("_junk_save_edit");
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(e.rows(), QStringList{c.row});
        EXPECT_FALSE(e.dialog.rec().has_field("852"));
    }
}

// A changed body is read as it reads or refused by name, the field and the body left as they were:
// no prefix is read here, the indicators come from their own entry alone.
TEST(EditorCleanup, ABodyIsReadAsItReadsOrRefusedByName) {
    struct Case {
        const char* name;
        QString body;
        std::optional<QList<SubfieldPair>> saved;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"white space before the first token", " $a Nowy", QList<SubfieldPair>{sub('a', "Nowy")}},
        {"a doubled dollar without a token", "The $$1 Million",
         QList<SubfieldPair>{sub('a', "The $1 Million")}},
        {"a prefix is text here", "## $a Seria", std::nullopt},
        {"a value without $a", "Dzieci $m grupa wiekowa", std::nullopt},
        {"one digit", "1 $a Typed", std::nullopt},
        {"a value glued to its code", "$aMłodzież", std::nullopt},
        {"a code glued to a value", "$a Dzieci$m grupa wiekowa", std::nullopt},
        {"a price", "Koszt 5$", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(record_of({df("590", {sub('a', "Stara")}, '1')}));
        e.select({0});
        e.type("_junk_body_var", c.body);
        MessageBoxCatcher boxes;
        e.click("_junk_save_edit");
        if (c.saved) {
            EXPECT_TRUE(boxes.seen().empty());
            ASSERT_TRUE(e.dialog.rec().has_field("590"));
            EXPECT_EQ(e.dialog.rec().first_field("590")->subfields(), *c.saved);
            EXPECT_EQ(e.dialog.rec().first_field("590")->indicator1(), QLatin1Char('1'));
            continue;
        }
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Czyszczenie");
        EXPECT_TRUE(boxes.seen()[0].text.startsWith(
            QStringLiteral("Treść pola 590 nie daje się odczytać: „%1”.").arg(c.body)))
            << boxes.seen()[0].text.toStdString();
        EXPECT_EQ(e.ctx().form.value(u"_junk_body_var"), c.body);
        EXPECT_EQ(e.dialog.rec().first_field("590")->subfields(), QList<SubfieldPair>{sub('a', "Stara")});
        EXPECT_EQ(e.rows(), QStringList{"590  1# $a Stara"});
    }
}

// A row saved without a change to its body keeps the field's own subfields, even where the body
// would read otherwise; a changed body is read with the line syntax. Tag and indicators come from
// the edit row.
TEST(EditorCleanup, AnUnchangedBodyKeepsTheFieldsOwnSubfields) {
    struct Case {
        const char* name;
        MarcField field;
        QString tag, ind;
        std::optional<QString> body;  // nothing: left as the row showed it
        QList<SubfieldPair> expected;
    };
    const std::vector<Case> cases = {
        {"a token inside a value",
         df("590", {sub('a', "Cena $5 za tom")}),
         "590",
         "##",
         std::nullopt,
         {sub('a', "Cena $5 za tom")}},
        {"a link holding a token",
         df("856", {sub('u', "http://example.org/a $b c"), sub('y', "Opis")}, '4', '1'),
         "856",
         "41",
         std::nullopt,
         {sub('u', "http://example.org/a $b c"), sub('y', "Opis")}},
        {"an empty value and blanks at a value's end",
         df("590", {sub('a', ""), sub('b', "Koniec  ")}),
         "591",
         "1",
         std::nullopt,
         {sub('a', ""), sub('b', "Koniec  ")}},
        {"a changed body is read again",
         df("590", {sub('a', "Cena $5 za tom")}),
         "590",
         "##",
         QStringLiteral("$a Cena $5 za tomy"),
         {sub('a', "Cena"), sub('5', "za tomy")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(record_of({c.field}));
        e.select({0});
        e.type("_junk_tag_var", c.tag);
        e.type("_junk_ind_var", c.ind);
        if (c.body) e.type("_junk_body_var", *c.body);
        MessageBoxCatcher boxes;
        e.click("_junk_save_edit");
        EXPECT_TRUE(boxes.seen().empty());
        const MarcField* saved = e.dialog.rec().first_field(c.tag);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->subfields(), c.expected);
        EXPECT_EQ(QString(saved->indicator1()) + saved->indicator2(),
                  c.ind == u"##" ? QStringLiteral("  ") : c.ind.leftJustified(2, QLatin1Char(' ')));
    }
}

TEST(EditorCleanup, EmptyEditIsRefused) {
    struct Case {
        const char* name;
        QString tag, body;
    };
    for (const Case& c : {Case{"empty control field", "009", "  "}, Case{"no subfield", "590", "$a   $b"}}) {
        SCOPED_TRACE(c.name);
        Editor e(record_of({MarcField::control("009", "stare"), df("590", {sub('a', "x")})}));
        e.select({c.tag == "009" ? 0 : 1});
        e.ctx().form.set(u"_junk_tag_var", c.tag);
        e.ctx().form.set(u"_junk_body_var", c.body);
        MessageBoxCatcher boxes;
        e.click("_junk_save_edit");
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Czyszczenie");
        EXPECT_EQ(boxes.seen()[0].text, "Pole jest puste — brak danych do zapisania.");
        EXPECT_EQ(e.rows().size(), 2);
    }
}

TEST(EditorCleanup, ClearForgetsTheEditedFieldAndTheTabListsAgain) {
    Editor e(three_foreign());
    e.select({1});
    e.click("_junk_clear_edit");
    EXPECT_EQ(e.ctx().form.value(u"_junk_tag_var"), "");
    EXPECT_EQ(e.ctx().form.value(u"_junk_body_var"), "");
    EXPECT_EQ(e.ctx().form._junk_edit_index, -1);

    // A rebuild drops the 035, 852 and 856 and adds a 040 (safe completions); the list shows the record as
    // it was listed until its tab is chosen again.
    e.click("_apply_and_refresh");
    EXPECT_EQ(e.rows().size(), 3);
    auto* notebook = e.ctx().widgets.get<QTabWidget>("notebook");
    ASSERT_NE(notebook, nullptr);
    notebook->setCurrentIndex(0);
    for (int i = 0; i < notebook->count(); ++i) {
        if (notebook->tabText(i) == "Czyszczenie") notebook->setCurrentIndex(i);
    }
    EXPECT_EQ(notebook->tabText(notebook->currentIndex()), "Czyszczenie");
    const QStringList completed{"040  ## $a VKR $d VKR $e rda"};  // the rebuild's completion of 040
    EXPECT_EQ(e.rows(), completed);

    // A field the rebuild removed since the listing is skipped by a delete, silently.
    Editor f(three_foreign());
    f.click("_junk_select_all");
    f.click("_apply_and_refresh");
    MessageBoxCatcher boxes;
    boxes.answer_questions(true);
    f.click("_junk_delete_selected");
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Usunąć pola?");
    EXPECT_EQ(f.rows(), completed);
}

// --- The 008 entry through the clean-up tab's changes ---------------------------------------------

namespace {

using orb::editor::testing::press_keys;
using orb::editor::testing::required_fields;
using orb::editor::testing::shown_widget;

// The 008 the record loads (that of the required rows), what the cataloguer makes of it by keys, and
// a whole 008 the clean-up tab moves a field to.
const QString LOADED_008 = QStringLiteral("240506s2010    pl a          000 1 pol c");
const QString TYPED_008 = QStringLiteral("240506s2010    pl a          000 1 eng c");
const QString SHORT_008 = QStringLiteral("240506s2010    pl a          000 1 pol ");
const QString MOVED_008 = QStringLiteral("991231s1999    de            000 0 ger d");
// Moved 008s of 39 characters and of 40 that end in blanks, which are data of an 008.
const QString MOVED_39 = QStringLiteral("991231s1999    de            000 0 ger ");
const QString MOVED_40_BLANKS = QStringLiteral("991231s1999    de            000 0 ger  ");
const QString LENGTH_WARNING = QStringLiteral("008 ma niepoprawną długość (musi być 40 znaków).");

MarcRecord cleanup_record() {
    return orb::testing::record_of(required_fields() + QList<MarcField>{
                                                           df("590", {sub('a', "Pierwsza uwaga")}),
                                                           df("599", {sub('a', "Pole do 008")}),
                                                       });
}

// One thing the cataloguer does; `boxes` answers the window's questions "Tak".
using Act = std::function<void(MarcEditorDialog&, MessageBoxCatcher& boxes)>;

QLineEdit* shown_entry(MarcEditorDialog& dialog, const char* name) {
    auto* entry = shown_widget<QLineEdit>(dialog, QString::fromLatin1(name));
    EXPECT_TRUE(entry) << name;
    return entry;
}

void retype(QLineEdit* entry, const QString& text) {
    press_keys(entry, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}});
    orb::testing::type_text(entry, text);
}

Act click_button(const char* handler) {
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher&) {
        orb::editor::testing::click_handler(dialog, QString::fromLatin1(handler));
    };
}

// "eng" typed over "pol": a whole 008 of the cataloguer's.
const Act type_eng_over_pol = [](MarcEditorDialog& dialog, MessageBoxCatcher&) {
    QLineEdit* entry = shown_entry(dialog, "_008_full_var");
    press_keys(entry, {{Qt::Key_Home, Qt::NoModifier}});
    for (int i = 0; i < 35; ++i) QTest::keyClick(entry, Qt::Key_Right);
    for (int i = 0; i < 3; ++i) QTest::keyClick(entry, Qt::Key_Right, Qt::ShiftModifier);
    orb::testing::type_text(entry, QStringLiteral("eng"));
    EXPECT_EQ(entry->text(), TYPED_008);
};

// The last character taken away: 39 characters.
const Act shorten_by_one = [](MarcEditorDialog& dialog, MessageBoxCatcher&) {
    QLineEdit* entry = shown_entry(dialog, "_008_full_var");
    press_keys(entry, {{Qt::Key_End, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}});
    EXPECT_EQ(entry->text(), SHORT_008);
};

// A click on the clean-up row of the tag.
void choose_row(MarcEditorDialog& dialog, const char* tag) {
    auto* list = shown_widget<QListWidget>(dialog, QStringLiteral("_junk_list"));
    ASSERT_TRUE(list);
    const QList<QListWidgetItem*> rows = list->findItems(QString::fromLatin1(tag), Qt::MatchStartsWith);
    ASSERT_EQ(rows.size(), 1) << tag;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.first()).center());
}

// "Zapisz zmiany w polu" of the 590 with a word typed at the end of "Podpola".
const Act edit_590 = [](MarcEditorDialog& dialog, MessageBoxCatcher&) {
    choose_row(dialog, "590");
    QLineEdit* body = shown_entry(dialog, "_junk_body_var");
    press_keys(body, {{Qt::Key_End, Qt::NoModifier}});
    orb::testing::type_text(body, QStringLiteral(" zmieniona"));
    orb::editor::testing::click_handler(dialog, QStringLiteral("_junk_save_edit"));
};

// "Usuń zaznaczone" of the 590, the question answered "Tak".
const Act delete_590 = [](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
    choose_row(dialog, "590");
    const std::size_t before = boxes.seen().size();
    orb::editor::testing::click_handler(dialog, QStringLiteral("_junk_delete_selected"));
    ASSERT_EQ(boxes.seen().size(), before + 1);
    EXPECT_EQ(boxes.seen().back().title, "Usunąć pola?");
};

// The 599 made an 008 of the typed data with "Zapisz zmiany w polu", the question "Uwaga" answered
// "Tak".
Act move_599_to_008_as(const QString& data) {
    return [=](MarcEditorDialog& dialog, MessageBoxCatcher& boxes) {
        choose_row(dialog, "599");
        retype(shown_entry(dialog, "_junk_tag_var"), QStringLiteral("008"));
        retype(shown_entry(dialog, "_junk_body_var"), data);
        const std::size_t before = boxes.seen().size();
        orb::editor::testing::click_handler(dialog, QStringLiteral("_junk_save_edit"));
        ASSERT_EQ(boxes.seen().size(), before + 1);
        EXPECT_EQ(boxes.seen().back().title, "Uwaga");
    };
}
const Act move_599_to_008 = move_599_to_008_as(MOVED_008);

// The entry retyped by keys with the loaded 008 one character short.
const Act type_39 = [](MarcEditorDialog& dialog, MessageBoxCatcher&) {
    retype(shown_entry(dialog, "_008_full_var"), SHORT_008);
};

struct Typed008Case {
    const char* name;
    std::vector<Act> acts;
    QString entry;               // the 008 entry after the acts
    bool warns;                  // the preview's length warning after the acts
    QStringList saved_008;       // the data of the saved 008 fields (refused: the working record's)
    QStringList saved_590 = {};  // the saved 590 $a values (refused: the working record's)
    bool refused = false;        // the save is refused for the typed entry's length
};

void PrintTo(const Typed008Case& c, std::ostream* os) { *os << c.name; }

const QStringList FIRST = {QStringLiteral("Pierwsza uwaga")};
const QStringList CHANGED = {QStringLiteral("Pierwsza uwaga zmieniona")};

std::vector<Typed008Case> typed_008_cases() {
    const Act refresh = click_button("_apply_and_refresh");
    return {
        {"Typed40ThenFieldEdited", {type_eng_over_pol, edit_590}, TYPED_008, false, {TYPED_008}, CHANGED},
        {"Typed40ThenFieldDeleted", {type_eng_over_pol, delete_590}, TYPED_008, false, {TYPED_008}, {}},
        {"Typed40ThenAFieldMovedTo008",
         {type_eng_over_pol, move_599_to_008},
         TYPED_008,
         false,
         {TYPED_008},
         FIRST},
        {"Typed39ThenFieldEdited", {shorten_by_one, edit_590}, SHORT_008, true, {LOADED_008}, CHANGED, true},
        {"Typed39ThenFieldDeleted", {shorten_by_one, delete_590}, SHORT_008, true, {LOADED_008}, {}, true},
        {"UntouchedThenFieldEdited", {edit_590}, LOADED_008, false, {LOADED_008}, CHANGED},
        {"UntouchedThenAFieldMovedTo008", {move_599_to_008}, MOVED_008, false, {MOVED_008}, FIRST},
        // "Odśwież podgląd" read the entry: a 39-character one gave way to the record's 008 then,
        // a whole one was written, and either now shows the record's 008.
        {"Typed39RefreshedThenFieldEdited",
         {shorten_by_one, refresh, edit_590},
         LOADED_008,
         false,
         {LOADED_008},
         CHANGED},
        {"Typed40RefreshedThenAFieldMovedTo008",
         {type_eng_over_pol, refresh, move_599_to_008},
         MOVED_008,
         false,
         {MOVED_008},
         FIRST},
        {"Typed40AppliedThenAFieldMovedTo008",
         {type_eng_over_pol, click_button("_apply_full_008"), move_599_to_008},
         MOVED_008,
         false,
         {MOVED_008},
         FIRST},
        // One 008 a save: the moved field replaces the record's at once, a typed whole entry wins
        // over it, a typed short one refuses the save, an untouched one saves the moved field,
        // whatever its length, and its blanks with it.
        {"Typed40ThenA39Moved",
         {type_eng_over_pol, move_599_to_008_as(MOVED_39)},
         TYPED_008,
         false,
         {TYPED_008},
         FIRST},
        {"Typed40ThenA40Moved",
         {type_eng_over_pol, move_599_to_008_as(MOVED_40_BLANKS)},
         TYPED_008,
         false,
         {TYPED_008},
         FIRST},
        {"Typed39ThenA39Moved",
         {type_39, move_599_to_008_as(MOVED_39)},
         SHORT_008,
         true,
         {MOVED_39},
         FIRST,
         true},
        {"Typed39ThenA40Moved",
         {type_39, move_599_to_008_as(MOVED_40_BLANKS)},
         SHORT_008,
         true,
         {MOVED_40_BLANKS},
         FIRST,
         true},
        {"UntouchedThenA39Moved", {move_599_to_008_as(MOVED_39)}, MOVED_39, true, {MOVED_39}, FIRST},
        {"UntouchedThenA40Moved",
         {move_599_to_008_as(MOVED_40_BLANKS)},
         MOVED_40_BLANKS,
         false,
         {MOVED_40_BLANKS},
         FIRST},
    };
}

class ATyped008 : public ::testing::TestWithParam<Typed008Case> {};

QStringList saved_values(const MarcRecord& record, const QString& tag, std::optional<QChar> code) {
    QStringList out;
    for (const MarcField& f : record.fields()) {
        if (f.tag() != tag) continue;
        if (code)
            out += f.values(*code);
        else
            out.append(f.data());
    }
    return out;
}

}  // namespace

// The clean-up tab's changes read no entry: the 008 entry keeps what the cataloguer typed, whatever
// its length; the save writes it when it holds 40 characters and is refused, the entry kept, when
// it holds another number. An entry left as it last showed the record's 008 follows the record, so
// an 008 the tab moves a field to shows there and is saved. A field moved to 008 replaces the
// record's, so there is one 008 whatever is saved.
TEST_P(ATyped008, StaysThroughTheCleanupTabsChanges) {
    const Typed008Case& c = GetParam();
    MessageBoxCatcher boxes;
    boxes.answer_questions(true);
    MarcEditorDialog dialog(nullptr, Editor::args(cleanup_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Act& act : c.acts) act(dialog, boxes);
    EXPECT_EQ(shown_entry(dialog, "_008_full_var")->text(), c.entry);
    auto* warn = dialog.context().widgets.get<QTextEdit>(QStringLiteral("warn_text"));
    ASSERT_TRUE(warn);
    EXPECT_EQ(warn->toPlainText().contains(LENGTH_WARNING), c.warns);

    const std::size_t before = boxes.seen().size();
    orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
    ASSERT_EQ(dialog.result().has_value(), !c.refused);
    const MarcRecord& saved = c.refused ? dialog.rec() : dialog.result()->record;
    EXPECT_EQ(saved_values(saved, QStringLiteral("008"), std::nullopt), c.saved_008);
    EXPECT_EQ(saved_values(saved, QStringLiteral("590"), QLatin1Char('a')), c.saved_590);
    for (std::size_t i = 0; i < boxes.seen().size(); ++i) {
        const orb::testing::SeenBox& box = boxes.seen()[i];
        if (c.refused && i == before) {
            EXPECT_EQ(box.title, QStringLiteral("Błąd"));
            EXPECT_EQ(box.text, QStringLiteral("Nie można zapisać rekordu.\n") + LENGTH_WARNING);
            continue;
        }
        EXPECT_TRUE(box.title == QStringLiteral("Usunąć pola?") || box.title == QStringLiteral("Uwaga"))
            << box.title.toStdString() << ": " << box.text.toStdString();
    }
    EXPECT_EQ(boxes.seen().size(), before + (c.refused ? 1 : 0));
    // A refused save leaves the entry as the cataloguer typed it.
    if (c.refused) {
        EXPECT_EQ(shown_entry(dialog, "_008_full_var")->text(), c.entry);
    }
}

INSTANTIATE_TEST_SUITE_P(EditorCleanup, ATyped008, ::testing::ValuesIn(typed_008_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The ISBN and 044 entries are never set from the record after the load: what was typed into them
// stays through the clean-up tab's changes and is saved.
TEST(EditorCleanup, TypedIsbnAnd044StayThroughTheCleanupTabsChanges) {
    MessageBoxCatcher boxes;
    boxes.answer_questions(true);
    MarcEditorDialog dialog(nullptr, Editor::args(cleanup_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    retype(shown_entry(dialog, "isbn_var"), QStringLiteral("9788324099999"));
    retype(shown_entry(dialog, "_044_var"), QStringLiteral("de"));
    for (const Act& act : {edit_590, delete_590, move_599_to_008}) act(dialog, boxes);
    EXPECT_EQ(shown_entry(dialog, "isbn_var")->text(), QStringLiteral("9788324099999"));
    EXPECT_EQ(shown_entry(dialog, "_044_var")->text(), QStringLiteral("de"));
    orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
    ASSERT_TRUE(dialog.result().has_value());
    EXPECT_EQ(saved_values(dialog.result()->record, QStringLiteral("020"), QLatin1Char('a')),
              QStringList{QStringLiteral("9788324099999")});
    EXPECT_EQ(saved_values(dialog.result()->record, QStringLiteral("044"), QLatin1Char('a')),
              QStringList{QStringLiteral("de")});
}

// "Wyczyść" forgets the edited field and its row: the list shows no row chosen, so a click on that
// row chooses it again, and "Zapisz zmiany w polu" then edits it.
TEST(EditorCleanup, ClearLeavesNoRowChosenSoAClickChoosesItAgain) {
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, Editor::args(cleanup_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    choose_row(dialog, "590");
    QLineEdit* body = shown_entry(dialog, "_junk_body_var");
    EXPECT_EQ(body->text(), QStringLiteral("$a Pierwsza uwaga"));
    orb::editor::testing::click_handler(dialog, QStringLiteral("_junk_clear_edit"));
    EXPECT_EQ(body->text(), QString());
    auto* list = dialog.context().widgets.get<QListWidget>(QStringLiteral("_junk_list"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->selectedItems().isEmpty());

    edit_590(dialog, boxes);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(saved_values(dialog.rec(), QStringLiteral("590"), QLatin1Char('a')), CHANGED);
}

// A control field's "Podpola" is its data: the blanks an 008 ends in stay, and only the line breaks
// and tabs that come with a copied line go; a body of nothing but white space makes no field.
TEST(EditorCleanup, AControlFieldsBodyLosesOnlyTheLineBreaksAndTabsAtItsEnds) {
    struct Case {
        const char* what;
        QString body;
        std::optional<QString> data;
    };
    const std::vector<Case> cases = {
        {"an 008 ending in blanks", MOVED_40_BLANKS, MOVED_40_BLANKS},
        {"with a tab before it and CR LF after it", "\t" + MOVED_40_BLANKS + "\r\n", MOVED_40_BLANKS},
        {"with a paragraph separator after it", MOVED_40_BLANKS + "\u2029", MOVED_40_BLANKS},
        {"a blank before it stays", " " + MOVED_39 + "\n", " " + MOVED_39},
        {"blanks only", QStringLiteral("   "), std::nullopt},
        {"line ends only", QStringLiteral("\r\n\t"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MarcField> field = _junk_build_field(QStringLiteral("008"), QString(), c.body);
        ASSERT_EQ(field.has_value(), c.data.has_value());
        if (!field) continue;
        EXPECT_TRUE(field->is_control());
        EXPECT_EQ(field->data(), *c.data);
    }
}

// A click below the rows, a Ctrl+click or Ctrl+Space on the chosen row change no choice and no edit
// row: "Zapisz zmiany w polu" then saves what was typed into that very field. A click on another
// row shows that row.
TEST(EditorCleanup, AClickBesideTheRowsKeepsTheEditRowAndItsField) {
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, Editor::args(cleanup_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    choose_row(dialog, "590");
    auto* list = shown_widget<QListWidget>(dialog, QStringLiteral("_junk_list"));
    ASSERT_TRUE(list);
    QListWidgetItem* row_590 = list->findItems(QStringLiteral("590"), Qt::MatchStartsWith).value(0);
    ASSERT_TRUE(row_590);
    QLineEdit* body = shown_entry(dialog, "_junk_body_var");
    press_keys(body, {{Qt::Key_End, Qt::NoModifier}});
    orb::testing::type_text(body, QStringLiteral(" zmieniona"));

    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    const QPoint below(last.center().x(), last.bottom() + 4);
    ASSERT_FALSE(list->indexAt(below).isValid());
    ASSERT_TRUE(list->viewport()->rect().contains(below));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{row_590}) << "the empty area";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(row_590).center());
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{row_590}) << "Ctrl+click on the chosen row";
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{row_590}) << "Ctrl+Space on the chosen row";
    EXPECT_EQ(body->text(), QStringLiteral("$a Pierwsza uwaga zmieniona"));
    EXPECT_EQ(dialog.context().form.value(u"_junk_tag_var"), QStringLiteral("590"));

    orb::editor::testing::click_handler(dialog, QStringLiteral("_junk_save_edit"));
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(saved_values(dialog.rec(), QStringLiteral("590"), QLatin1Char('a')), CHANGED);
    // The listing after the edit clears the edit row, as every listing does.
    EXPECT_EQ(body->text(), QString());

    choose_row(dialog, "599");
    EXPECT_EQ(body->text(), QStringLiteral("$a Pole do 008"));
}
