// The buttons and dialogs that write an entry or a text box of the editor, through the real window:
// whatever the control held (text, only white space, nothing), the button's change is one step of
// its undo history and what is typed right after it another. One Ctrl+Z takes the typing back, a
// second the button's change and nothing else, Ctrl+Z to the end gives the loaded text, and the
// save is then the untouched save. A text from outside (the clipboard, a
// lookup's answer, a Gemini answer) reaches the record without the characters a paste drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "fakes/fake_authority_lookup_service.h"
#include "fakes/fake_gemini_service.h"
#include "services/test_config_store_env.h"
#include "support/record_builders.h"
#include "ui/background.h"
#include "ui/editor/editor_steps_support.h"
#include "ui/editor/editor_test_support.h"
#include "ui/lookup/authority_lookup.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::click;
using orb::editor::testing::described;
using orb::editor::testing::press_keys;
using orb::editor::testing::required_fields;
using orb::editor::testing::shown_widget;
using orb::editor::testing::Step;
using orb::editor::testing::then;
using orb::fakes::FakeAuthorityLookupService;
using orb::fakes::FakeGeminiService;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;
using orb::testing::type_text;
using orb::testing::wait_until;
using orb::testing::WindowCatcher;

namespace {

// The fields every row loads beside the required ones: each control a button writes holds a
// loaded value, so that Ctrl+Z to the end has a text to come back to.
QList<MarcField> loaded_fields() {
    return {
        df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")}),
        df("385", {sub('a', "Seniorzy")}, '3'),
        df("490", {sub('a', "Przygody / Jan Nowak"), sub('v', "3")}, '0'),
        df("246", {sub('a', "Koty i psy")}, '1', '3'),
        df("520", {sub('a', "Opis\r\nksiążki.")}),
        df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
        df("920", {sub('a', "9788324099999")}),
        df("970", {sub('a', "Z okładki."), sub('b', "Od wydawcy.")}),
        df("910", {sub('a', "Koty"), sub('2', "VKR")}),
        df("599", {sub('a', "Pole spoza formularzy.")}),
    };
}

MarcRecord loaded_record() { return orb::testing::record_of(required_fields() + loaded_fields()); }

// The fields of a record but its 005 (the save stamps it), for comparison.
QList<MarcField> comparable(const MarcRecord& record, const QStringList& left_out = {}) {
    QList<MarcField> out;
    for (const MarcField& f : record.fields()) {
        if (f.tag() != u"005" && !left_out.contains(f.tag())) out.append(f);
    }
    return out;
}

// An entry, the entry of an editable combo box, or a text box, by the name the window gives it.
struct Control {
    QLineEdit* entry = nullptr;
    QPlainTextEdit* box = nullptr;
    QWidget* widget() const { return entry ? static_cast<QWidget*>(entry) : box; }
    QString text() const { return entry ? entry->text() : box->toPlainText(); }
    bool undo_available() const {
        return entry ? entry->isUndoAvailable() : box->document()->isUndoAvailable();
    }
};

Control control_of(MarcEditorDialog& dialog, const QString& name) {
    QWidget* widget = shown_widget<QWidget>(dialog, name);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return {combo->lineEdit(), nullptr};
    if (auto* entry = qobject_cast<QLineEdit*>(widget)) return {entry, nullptr};
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) return {nullptr, box};
    ADD_FAILURE() << "no entry or text box " << name.toStdString();
    return {};
}

// The control's whole text replaced by typed keys.
void retype(const Control& c, const QString& text) {
    press_keys(c.widget(), {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}});
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(c.widget(), Qt::Key_Return);
        type_text(c.widget(), lines[i]);
    }
}

// Typed keys at the end of the control's text, after a click there.
void type_at_the_end(const Control& c, const QString& text) {
    c.widget()->setFocus();
    if (c.box) {
        QTest::keyClick(c.box, Qt::Key_End, Qt::ControlModifier);
    } else {
        QTest::keyClick(c.entry, Qt::Key_End);
    }
    type_text(c.widget(), text);
}

Step type_into(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog) { retype(control_of(dialog, QString::fromLatin1(name)), text); };
}

Step clipboard(const QString& text) {
    return [=](MarcEditorDialog&) { QApplication::clipboard()->setText(text); };
}

// What a control holds when the button is pressed.
enum class Held { Text, WhiteSpace, Nothing };

const char* held_name(Held held) {
    switch (held) {
        case Held::Text:
            return "OnText";
        case Held::WhiteSpace:
            return "OnWhiteSpace";
        case Held::Nothing:
            return "OnNothing";
    }
    return "";
}

struct ButtonRow {
    const char* name;     // the button, as the test's name shows it
    const char* control;  // the entry or text box it writes
    Step before;          // what the button needs first (its source values, the clipboard)
    Step press;           // the click, and what its dialog is answered
    // A button that only empties its control changes nothing in an empty one.
    bool only_empties = false;
    // Tags whose list the button changes besides the control (lists keep no undo history).
    QStringList list_tags = {};
    std::size_t boxes = 0;  // the message boxes it shows
    // Other entries its `before` typed into or it wrote: taken back to the end too before the save.
    std::vector<const char*> others = {};
};

void PrintTo(const ButtonRow& row, std::ostream* os) { *os << row.name; }

// The lookup's answers, for the rows that search: one fake for the whole run.
FakeAuthorityLookupService& lookup_service() {
    static FakeAuthorityLookupService* service = new FakeAuthorityLookupService;
    return *service;
}

// Inserts the lookup's first row once its search has shown it; without one the lookup is closed.
void insert_first_row(AuthorityLookupDialog* d) {
    if (!wait_until([d] { return d->table()->topLevelItemCount() > 0 && d->search_button()->isEnabled(); })) {
        ADD_FAILURE() << "the lookup found nothing";
        d->close_button()->click();
        return;
    }
    d->table()->setCurrentItem(d->table()->topLevelItem(0));
    QTest::mouseClick(d->insert_button(), Qt::LeftButton);
}

// A click on a search button whose lookup inserts its first row.
Step search_and_insert(const char* handler) {
    return [=](MarcEditorDialog& dialog) {
        WindowCatcher<AuthorityLookupDialog> catcher(insert_first_row);
        click(handler)(dialog);
        EXPECT_EQ(catcher.count(), 1);
    };
}

// "Edytuj opis (Gemini)", whose dialog gets a new text typed and "Zapisz".
Step description_dialog_with(const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        WindowCatcher<DescriptionDialog> catcher([text](DescriptionDialog* d) {
            auto* box = d->findChild<QPlainTextEdit*>(QStringLiteral("description_text"));
            ASSERT_TRUE(box);
            press_keys(box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}});
            type_text(box, text);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        });
        click("_on_edit_description_dialog")(dialog);
        EXPECT_EQ(catcher.count(), 1);
    };
}

std::vector<ButtonRow> button_rows() {
    const QString group = QStringLiteral("Dzieci");
    return {
        {"DodajGrupe", "_extra_text:385", type_into("_385_group_var", group), click("_extra_add_385_group")},
        {"DodajWiek", "_extra_text:385", type_into("_385_age_var", QStringLiteral("9-13 lat")),
         click("_extra_add_385_age")},
        {"KopiujZ520", "_local_970_a_text", {}, click("_copy_520_to_970")},
        {"KopiujZSchowkaDo520", "desc_text", clipboard(QStringLiteral("Tekst ze schowka.")),
         click("_copy_clipboard_to_520")},
        {"KopiujZSchowkaZLiniamiDo520", "desc_text", clipboard(QStringLiteral("Tekst\nze schowka.\n")),
         click("_copy_clipboard_to_520")},
        {"KopiujZSchowkaDo970a", "_local_970_a_text", clipboard(QStringLiteral("Tekst ze schowka.")),
         click("_copy_clipboard_to_970")},
        {"KopiujZSchowkaDo970b", "_local_970_b_text", clipboard(QStringLiteral("Tekst ze schowka.")),
         click("_copy_clipboard_to_970b")},
        {"KopiujZ020", "isbn920_var", {}, click("_copy_020_to_920")},
        {"Zbuduj008ZKontrolek", "_008_full_var", {}, click("_build_008_from_controls")},
        {"Wyczysc920", "isbn920_var", {}, click("_clear_isbn920"), true},
        {"Szablon800Z490",
         "_series_form_vars:800:a",
         type_into("_490_a_var", QStringLiteral("Przygody / Jan Nowak")),
         click("_490_to_800_template"),
         true,
         {"800"},
         1},
        {"WyczyscListy380", "_380_a_var", {}, click("_380_clear_form"), true},
        {"WyczyscListy910", "_910_a_pick_var", {}, click("_910_clear_form"), true},
        {"WyczyscFormularzaHasel650", "_650_a_var", {}, click("_650_clear_form"), true},
        {"WyczyscSerii800", "_series_form_vars:800:t", {}, click("_series_clear_form:800"), true},
        {"WyczyscZakladkiPorzadkow", "_junk_body_var", {}, click("_junk_clear_edit"), true},
        {"OdswiezPodglad008", "_008_full_var", {}, click("_apply_and_refresh")},
        {"WyszukajOsobe100",
         "author_100_d",
         type_into("author_100_a", QStringLiteral("Zawada")),
         search_and_insert("_open_100_person_search"),
         false,
         {},
         0,
         {"author_100_a", "author_100_1"}},
        {"OpisZOkna", "desc_text", {}, description_dialog_with(QStringLiteral("Opis z okna."))},
    };
}

// One Ctrl+Z, or Ctrl+Z until the history has no step left.
void undo_once(const Control& c) { press_keys(c.widget(), {{Qt::Key_Z, Qt::ControlModifier}}); }
void undo_to_the_end(const Control& c) {
    for (int i = 0; i < 500 && c.undo_available(); ++i) undo_once(c);
    EXPECT_FALSE(c.undo_available());
}

class AButtonsChange : public ::testing::TestWithParam<std::tuple<ButtonRow, Held>> {
  protected:
    void SetUp() override {
        lookup_service().add(QStringLiteral("name"), QStringLiteral("Zawada"),
                             FakeAuthorityLookupService::item(
                                 QStringLiteral("k100"),
                                 {{QStringLiteral("100"), {sub('a', "Zawada, Anna"), sub('d', "1950-")}}}));
    }
};

std::string row_name(const ::testing::TestParamInfo<std::tuple<ButtonRow, Held>>& info) {
    return std::string(std::get<0>(info.param).name) + held_name(std::get<1>(info.param));
}

MarcEditorArgs args_of(const MarcRecord& record) {
    MarcEditorArgs args;
    args.record = record;
    args.services.endpoints.bn_base_url = lookup_service().base_url();
    return args;
}

QList<MarcField> untouched_save() {
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(loaded_record()));
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click("_on_save")(dialog);
    EXPECT_TRUE(dialog.result().has_value());
    EXPECT_TRUE(boxes.seen().empty());
    return dialog.result() ? comparable(dialog.result()->record) : QList<MarcField>{};
}

}  // namespace

// The button's change on a control holding text, only white space or nothing, and typing right
// after it: one Ctrl+Z gives the text the button left, a second the text the control held before
// the click, Ctrl+Z to the end the loaded text, and the save the untouched save.
TEST_P(AButtonsChange, IsOneUndoStep) {
    const auto& [row, held] = GetParam();
    const QList<MarcField> untouched = untouched_save();

    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(loaded_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const Control c = control_of(dialog, QString::fromLatin1(row.control));
    ASSERT_TRUE(c.widget());
    // The list forms show a loaded entry, so that their entries hold text; choosing the row starts
    // their history afresh, as the load does.
    for (const char* list : {"_380_list", "_650_list", "_910_list", "_series_listboxes:800", "_junk_list"}) {
        if (auto* box = dialog.context().widgets.get<QListWidget>(QString::fromLatin1(list));
            box && box->count())
            box->setCurrentRow(0);
    }
    const QString loaded = c.text();
    switch (held) {
        case Held::Text:
            retype(c, QStringLiteral("Stary tekst"));
            break;
        case Held::WhiteSpace:
            retype(c, c.box ? QStringLiteral("  \n ") : QStringLiteral("   "));
            break;
        case Held::Nothing:
            retype(c, QString());
            break;
    }
    const QString before = c.text();
    if (row.before) row.before(dialog);
    row.press(dialog);
    const QString after = c.text();
    if (row.only_empties && held == Held::Nothing) {
        EXPECT_EQ(after, before);
    } else {
        ASSERT_NE(after, before) << "the button changed nothing";
        // What is typed right after the button is a step of its own.
        type_at_the_end(c, QStringLiteral(" dalej"));
        EXPECT_EQ(c.text(), after + QStringLiteral(" dalej"));
        undo_once(c);
        EXPECT_EQ(c.text(), after) << "one Ctrl+Z after the typing";
        undo_once(c);
        EXPECT_EQ(c.text(), before) << "the second Ctrl+Z after the button";
    }
    undo_to_the_end(c);
    EXPECT_EQ(c.text(), loaded) << "Ctrl+Z to the end";
    for (const char* other : row.others) undo_to_the_end(control_of(dialog, QString::fromLatin1(other)));
    click("_on_save")(dialog);
    ASSERT_TRUE(dialog.result().has_value());
    EXPECT_EQ(boxes.seen().size(), row.boxes);
    const QList<MarcField> saved = comparable(dialog.result()->record, row.list_tags);
    QList<MarcField> expected;
    for (const MarcField& f : untouched) {
        if (!row.list_tags.contains(f.tag())) expected.append(f);
    }
    EXPECT_TRUE(saved == expected) << "saved:\n" << described(saved) << "untouched:\n" << described(expected);
}

INSTANTIATE_TEST_SUITE_P(EditorButtonUndo, AButtonsChange,
                         ::testing::Combine(::testing::ValuesIn(button_rows()),
                                            ::testing::Values(Held::Text, Held::WhiteSpace, Held::Nothing)),
                         row_name);

namespace {

// Every character the typing filter drops that a paste test brings, each followed by a letter. A
// service's answer comes as UTF-8, which cannot carry a half of a surrogate pair. (NEL is a line
// break, kept as one: the line-break tests bring it.)
QList<QChar> untypables(bool lone_surrogate) {
    QList<QChar> odd{QChar(0x07),   QChar(0),      QChar(0x1B), QChar(0x7F), QChar(0x9F),
                     QChar(0xFFFE), QChar(0xFDD0), QChar(0x1D), QChar(0x1E), QChar(0x1F)};
    if (lone_surrogate) odd.append(QChar(0xD800));
    return odd;
}
QString with_untypables(bool lone_surrogate = true) {
    QString out = QStringLiteral("Opis");
    for (QChar c : untypables(lone_surrogate)) out += c + QStringLiteral("x");
    return out + QStringLiteral(" okładki.");
}
// The same without them.
QString cleaned(bool lone_surrogate = true) {
    return QStringLiteral("Opis") + QString(untypables(lone_surrogate).size(), QLatin1Char('x')) +
           QStringLiteral(" okładki.");
}

// A road by which an outside text reaches the record, and the field and subfield it ends in.
struct OutsideRoad {
    const char* name;
    Step bring;  // the text brought and put where the road puts it
    const char* tag;
    char code;
    bool from_a_service = false;
};

void PrintTo(const OutsideRoad& road, std::ostream* os) { *os << road.name; }

class AnOutsideText : public orb_test::ConfigEnv, public ::testing::WithParamInterface<OutsideRoad> {
  protected:
    void SetUp() override {
        ConfigEnv::SetUp();
        Config config = Config::object();
        config["gemini"] = {{"api_key", FakeGeminiService::KEY}, {"model", ""}, {"daily_limit", 5}};
        config["paths"] = {{"logs_dir", (root / "logs").string()}};
        orb_test::write_bytes(pd_config, config.dump());
        photo = QString::fromStdString((root / "okladka.png").string());
        fakes::write_test_png(photo, 200, 100);
        gemini().set_default(FakeGeminiService::text_reply(with_untypables(false)));
        lookup_service().add(
            QStringLiteral("subject"), QStringLiteral("Psy"),
            FakeAuthorityLookupService::item(QStringLiteral("k650"),
                                             {{QStringLiteral("150"), {sub('a', with_untypables(false))}}}));
    }
    void TearDown() override {
        background_pool()->waitForDone();
        QCoreApplication::processEvents();
        ConfigEnv::TearDown();
    }

    static FakeGeminiService& gemini() {
        static FakeGeminiService* service = new FakeGeminiService;
        return *service;
    }

    MarcEditorArgs args() const {
        MarcEditorArgs a = args_of(loaded_record());
        a.services.description.endpoints.gemini_base_url = gemini().base_url();
        a.services.description.choose_photo = [photo = photo](QWidget*, const QString&, const QString&) {
            return photo;
        };
        a.services.description.gemini_sleep = [](double) {};
        return a;
    }

    QString photo;
};

// "Edytuj opis (Gemini)", whose dialog reads the photograph and is saved with the answer.
Step gemini_answer() {
    return [](MarcEditorDialog& dialog) {
        WindowCatcher<DescriptionDialog> catcher([](DescriptionDialog* d) {
            auto* box = d->findChild<QPlainTextEdit*>(QStringLiteral("description_text"));
            ASSERT_TRUE(box);
            const QString before = box->toPlainText();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("gemini_button")), Qt::LeftButton);
            ASSERT_TRUE(wait_until([&] { return box->toPlainText() != before; }));
            EXPECT_EQ(box->toPlainText(), cleaned(false)) << "the dialog's box";
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        });
        click("_on_edit_description_dialog")(dialog);
        EXPECT_EQ(catcher.count(), 1);
    };
}

// "Wyszukaj Deskryptor", whose lookup adds its first row to the 650 list with "Wstaw
// bezpośrednio" and is then closed.
Step dictionary_insert() {
    return [](MarcEditorDialog& dialog) {
        WindowCatcher<AuthorityLookupDialog> catcher([](AuthorityLookupDialog* d) {
            if (wait_until(
                    [d] { return d->table()->topLevelItemCount() > 0 && d->search_button()->isEnabled(); })) {
                d->table()->setCurrentItem(d->table()->topLevelItem(0));
                QTest::mouseClick(d->direct_insert_button(), Qt::LeftButton);
            } else {
                ADD_FAILURE() << "the lookup found nothing";
            }
            d->close_button()->click();
        });
        click("_open_650_descriptor_search")(dialog);
        EXPECT_EQ(catcher.count(), 1);
    };
}

std::vector<OutsideRoad> outside_roads() {
    return {
        {"KopiujZSchowkaDo520", then({clipboard(with_untypables()), click("_copy_clipboard_to_520")}), "520",
         'a'},
        {"KopiujZSchowkaDo970a", then({clipboard(with_untypables()), click("_copy_clipboard_to_970")}), "970",
         'a'},
        {"KopiujZSchowkaDo970b", then({clipboard(with_untypables()), click("_copy_clipboard_to_970b")}),
         "970", 'b'},
        {"OdpowiedzGemini", gemini_answer(), "520", 'a', true},
        {"WyszukajDeskryptor650",
         then({type_into("_650_a_var", QStringLiteral("Psy")),
               search_and_insert("_open_650_descriptor_search"), click("_650_add")}),
         "650", 'a', true},
        {"WstawBezposrednio650", then({type_into("_650_a_var", QStringLiteral("Psy")), dictionary_insert()}),
         "650", 'a', true},
    };
}

std::string road_name(const ::testing::TestParamInfo<OutsideRoad>& info) { return info.param.name; }

}  // namespace

// The text reaches its entry or box, and the saved field, without a character a paste drops; the
// letters around each stay.
TEST_P(AnOutsideText, ReachesTheRecordCleanedAsAPasteIs) {
    const OutsideRoad& road = GetParam();
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    road.bring(dialog);
    click("_on_save")(dialog);
    ASSERT_TRUE(dialog.result().has_value());
    for (const orb::testing::SeenBox& box : boxes.seen())
        ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
    QStringList values;
    for (const MarcField& f : dialog.result()->record.fields()) {
        if (f.tag() == QLatin1String(road.tag)) values += f.values(QLatin1Char(road.code));
    }
    EXPECT_TRUE(values.contains(cleaned(!road.from_a_service)))
        << values.join(QStringLiteral(" | ")).toStdString();
    for (const QString& value : values) EXPECT_EQ(typed_text(value), value) << value.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EditorButtonUndo, AnOutsideText, ::testing::ValuesIn(outside_roads()), road_name);

namespace {

// --- Rows chosen in a list ---------------------------------------------------------------------

// The record of the row rows: lists of several rows, two of them filling an entry with the same
// text ("Koty" in 650 $a, "Lis, Adam." in 800 $a, the body of 591 and 592).
MarcRecord rows_record() {
    return orb::testing::record_of(
        required_fields() +
        QList<MarcField>{
            df("650", {sub('a', "Psy."), sub('2', "DBN")}, ' ', '7'),
            df("650", {sub('a', "Koty"), sub('x', "hodowla."), sub('2', "DBN")}, ' ', '7'),
            df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
            df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria B")}, '1'),
            df("800", {sub('a', "Lis, Adam."), sub('t', "Seria C")}, '1'),
            df("590", {sub('a', "Pierwsza uwaga")}),
            df("591", {sub('a', "Druga uwaga"), sub('b', "ważna")}),
            df("592", {sub('a', "Druga uwaga"), sub('b', "ważna")}),
        });
}

QListWidget* shown_list(MarcEditorDialog& dialog, const char* list) {
    return shown_widget<QListWidget>(dialog, QString::fromLatin1(list));
}

// A left click on the row of the list box, as the user makes it.
Step click_row(const char* list, int row) {
    return [=](MarcEditorDialog& dialog) {
        QListWidget* box = shown_list(dialog, list);
        ASSERT_TRUE(box);
        ASSERT_LT(row, box->count()) << list;
        box->scrollToItem(box->item(row));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(row)).center());
        ASSERT_EQ(box->currentRow(), row) << list;
    };
}

// The next row chosen with the Down key.
Step key_down(const char* list) {
    return [=](MarcEditorDialog& dialog) {
        QListWidget* box = shown_list(dialog, list);
        ASSERT_TRUE(box);
        const int row = box->currentRow();
        QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentRow(), row + 1) << list;
    };
}

struct RowRow {
    const char* name;
    std::vector<Step> choose;   // the clicks and keys that bind the form to its last row
    const char* control;        // the entry typed into once the row is chosen
    const char* save;           // the row's own save
    const char* tag = nullptr;  // a tag whose values the save changes, checked by `values`
    QStringList values = {};    // its first subfield's values as saved
};

void PrintTo(const RowRow& row, std::ostream* os) { *os << row.name; }

std::vector<RowRow> row_rows() {
    const char* junk = "_junk_list";
    const char* headings = "_650_list";
    const char* series = "_series_listboxes:800";
    return {
        {"PorzadkiInnyWiersz", {click_row(junk, 0), click_row(junk, 1)}, "_junk_body_var", "_junk_save_edit"},
        {"PorzadkiWierszOTejSamejTresci",
         {click_row(junk, 1), click_row(junk, 2)},
         "_junk_body_var",
         "_junk_save_edit"},
        {"Hasla650InnyWiersz", {click_row(headings, 1), click_row(headings, 2)}, "_650_a_var", "_650_update"},
        {"Hasla650WierszOTymSamymA",
         {click_row(headings, 0), click_row(headings, 2)},
         "_650_a_var",
         "_650_update"},
        {"Hasla650StrzalkaWDol", {click_row(headings, 1), key_down(headings)}, "_650_a_var", "_650_update"},
        {"Serie800InnyWiersz",
         {click_row(series, 0), click_row(series, 1)},
         "_series_form_vars:800:t",
         "_series_update:800"},
        {"Serie800WierszOTymSamymA",
         {click_row(series, 0), click_row(series, 2)},
         "_series_form_vars:800:a",
         "_series_update:800"},
        {"Forma380PoDodaj",
         {click_row("_380_list", 0), type_into("_380_a_var", QStringLiteral("Mapa")), click("_380_add")},
         "_380_a_var",
         "_380_update",
         "380",
         {QStringLiteral("Książki"), QStringLiteral("Mapa")}},
    };
}

std::string row_row_name(const ::testing::TestParamInfo<RowRow>& info) { return info.param.name; }

class ARowChoice : public ::testing::TestWithParam<RowRow> {};

QList<MarcField> saved_untouched(const MarcRecord& record) {
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(record));
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click("_on_save")(dialog);
    EXPECT_TRUE(dialog.result().has_value());
    EXPECT_TRUE(boxes.seen().empty());
    return dialog.result() ? comparable(dialog.result()->record) : QList<MarcField>{};
}

}  // namespace

// Choosing a row binds the form to it and starts its entries' history afresh: typing and then
// Ctrl+Z as far as it goes give the row's own text, never another row's, so the row's save keeps
// the row as loaded (or as "Dodaj" added it), and every other row stays as loaded too.
TEST_P(ARowChoice, StartsTheFormsHistoryAfresh) {
    const RowRow& row = GetParam();
    const MarcRecord record = rows_record();
    const QList<MarcField> untouched = saved_untouched(record);

    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(record));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Step& step : row.choose) step(dialog);
    const Control c = control_of(dialog, QString::fromLatin1(row.control));
    ASSERT_TRUE(c.widget());
    const QString chosen = c.text();
    ASSERT_FALSE(chosen.isEmpty());
    type_at_the_end(c, QStringLiteral(" nowe"));
    undo_to_the_end(c);
    EXPECT_EQ(c.text(), chosen) << "Ctrl+Z to the end";
    click(row.save)(dialog);
    click("_on_save")(dialog);
    ASSERT_TRUE(dialog.result().has_value());
    for (const orb::testing::SeenBox& box : boxes.seen())
        ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
    const QStringList left_out = row.tag ? QStringList{QString::fromLatin1(row.tag)} : QStringList{};
    const QList<MarcField> saved = comparable(dialog.result()->record, left_out);
    QList<MarcField> expected;
    for (const MarcField& f : untouched) {
        if (!left_out.contains(f.tag())) expected.append(f);
    }
    EXPECT_TRUE(saved == expected) << "saved:\n" << described(saved) << "untouched:\n" << described(expected);
    if (row.tag) {
        QStringList values;
        for (const MarcField& f : dialog.result()->record.fields()) {
            if (f.tag() == QLatin1String(row.tag)) values.append(f.subfields().value(0).value);
        }
        EXPECT_EQ(values, row.values);
    }
}

INSTANTIATE_TEST_SUITE_P(EditorRowUndo, ARowChoice, ::testing::ValuesIn(row_rows()), row_row_name);

namespace {

// --- The row already chosen, clicked again --------------------------------------------------------

// A list of each kind: headings, names, series entries, a plain-text list, the clean-up tab's list;
// the 910, 045 and series lists, whose "Wyczyść" leaves the row chosen, have two rows each.
MarcRecord again_record() {
    return orb::testing::record_of(
        required_fields() +
        QList<MarcField>{
            df("045", {sub('b', "d1914"), sub('b', "d1939")}, '0'),
            df("650", {sub('a', "Psy."), sub('2', "DBN")}, ' ', '7'),
            df("650", {sub('a', "Koty"), sub('x', "hodowla."), sub('2', "DBN")}, ' ', '7'),
            df("700", {sub('a', "Nowak, Jan."), sub('e', "tł.")}, '1'),
            df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
            df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria B")}, '1'),
            df("590", {sub('a', "Pierwsza uwaga")}),
            df("591", {sub('a', "Druga uwaga"), sub('b', "ważna")}),
            df("910", {sub('a', "Koty"), sub('2', "VKR")}),
            df("910", {sub('a', "Psy"), sub('2', "VKR")}),
        });
}

struct AgainRow {
    const char* name;
    const char* list;
    int row;
    const char* control;  // typed into once the row is chosen
    QString typed;
    const char* save;  // the list's "Aktualizuj"
    const char* tag;   // the saved field that shows the typing
    char code;
    QString saved;  // how that subfield's value begins once saved
};

void PrintTo(const AgainRow& row, std::ostream* os) { *os << row.name; }

std::vector<AgainRow> again_rows() {
    return {
        {"Haslo650", "_650_list", 2, "_650_x_var", QStringLiteral(" psów"), "_650_update", "650", 'x',
         QStringLiteral("hodowla psów")},
        {"Osoba700", "_700_list", 0, "_700_a_var", QStringLiteral(" Maria"), "_700_update", "700", 'a',
         QStringLiteral("Nowak, Jan Maria")},
        {"Seria800", "_series_listboxes:800", 1, "_series_form_vars:800:t", QStringLiteral(" bis"),
         "_series_update:800", "800", 't', QStringLiteral("Seria B bis")},
        {"Lokalne910", "_910_list", 0, "_910_a_var", QStringLiteral(" domowe"), "_910_update", "910", 'a',
         QStringLiteral("Koty domowe")},
        {"Porzadki591", "_junk_list", 1, "_junk_body_var", QStringLiteral(" i pilna"), "_junk_save_edit",
         "591", 'b', QStringLiteral("ważna i pilna")},
    };
}

class AChosenRowClickedAgain : public ::testing::TestWithParam<AgainRow> {};

std::string again_row_name(const ::testing::TestParamInfo<AgainRow>& info) { return info.param.name; }

}  // namespace

// A click on the row already chosen changes nothing in its form: the typed text stays, Ctrl+Z takes
// it back as before the click, and the list's "Aktualizuj" saves what the form then holds.
TEST_P(AChosenRowClickedAgain, KeepsTheTypedTextAndItsUndo) {
    const AgainRow& row = GetParam();
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(again_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click_row(row.list, row.row)(dialog);
    const Control c = control_of(dialog, QString::fromLatin1(row.control));
    ASSERT_TRUE(c.widget());
    const QString chosen = c.text();
    ASSERT_FALSE(chosen.isEmpty());

    type_at_the_end(c, row.typed);
    click_row(row.list, row.row)(dialog);
    EXPECT_EQ(c.text(), chosen + row.typed) << "the typed text stays";
    undo_once(c);
    EXPECT_EQ(c.text(), chosen) << "one Ctrl+Z takes the typing back";
    type_at_the_end(c, row.typed);
    click_row(row.list, row.row)(dialog);
    EXPECT_EQ(c.text(), chosen + row.typed);

    click(row.save)(dialog);
    click("_on_save")(dialog);
    ASSERT_TRUE(dialog.result().has_value());
    for (const orb::testing::SeenBox& box : boxes.seen())
        ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
    QStringList values;
    for (const MarcField& f : dialog.result()->record.fields()) {
        if (f.tag() == QLatin1String(row.tag)) values += f.values(QLatin1Char(row.code));
    }
    EXPECT_TRUE(std::ranges::any_of(values, [&](const QString& v) { return v.startsWith(row.saved); }))
        << values.join(QStringLiteral(" | ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EditorRowUndo, AChosenRowClickedAgain, ::testing::ValuesIn(again_rows()),
                         again_row_name);

namespace {

// The lists whose "Wyczyść" empties the form and leaves its row chosen.
struct ClearedRow {
    const char* name;
    const char* list;
    const char* control;  // an entry the row fills
    const char* clear;
};

void PrintTo(const ClearedRow& row, std::ostream* os) { *os << row.name; }

class AChosenRowCleared : public ::testing::TestWithParam<ClearedRow> {};

std::string cleared_row_name(const ::testing::TestParamInfo<ClearedRow>& info) { return info.param.name; }

}  // namespace

// After "Wyczyść" the row stays chosen and a click on it keeps the emptied form; Ctrl+Z brings the
// row's value back, and so does choosing another row and then this one.
TEST_P(AChosenRowCleared, KeepsTheEmptiedFormUntilCtrlZOrAnotherChoice) {
    const ClearedRow& row = GetParam();
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(again_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click_row(row.list, 0)(dialog);
    const Control c = control_of(dialog, QString::fromLatin1(row.control));
    ASSERT_TRUE(c.widget());
    const QString chosen = c.text();
    ASSERT_FALSE(chosen.isEmpty());

    click(row.clear)(dialog);
    EXPECT_EQ(c.text(), QString());
    click_row(row.list, 0)(dialog);
    EXPECT_EQ(c.text(), QString()) << "the emptied form stays";
    EXPECT_EQ(shown_list(dialog, row.list)->selectedItems().size(), 1) << "the row stays chosen";
    undo_once(c);
    EXPECT_EQ(c.text(), chosen) << "Ctrl+Z brings the row's value back";

    click(row.clear)(dialog);
    click_row(row.list, 1)(dialog);
    const QString other = c.text();
    EXPECT_NE(other, chosen);
    EXPECT_FALSE(other.isEmpty());
    click_row(row.list, 0)(dialog);
    EXPECT_EQ(c.text(), chosen) << "another row chosen, then this one";
    EXPECT_TRUE(boxes.seen().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EditorRowUndo, AChosenRowCleared,
    ::testing::Values(ClearedRow{"Lokalne910", "_910_list", "_910_a_var", "_910_clear_form"},
                      ClearedRow{"Czas045", "_045_list", "_045_b_var", "_045_clear_form"},
                      ClearedRow{"Seria800", "_series_listboxes:800", "_series_form_vars:800:a",
                                 "_series_clear_form:800"}),
    cleared_row_name);

namespace {

// A button's change replaces only the part of the box that differs: the user's cursor elsewhere
// stays where it was, so the keys typed next land there, and Ctrl+Z takes back that typing and
// then the button's change.
struct CursorRow {
    const char* name;
    const char* source;  // the entry the button takes its value from
    QString value;
    const char* button;
    int line;  // where the cursor is: the line (from 0) and the characters before it
    int column;
};

void PrintTo(const CursorRow& row, std::ostream* os) { *os << row.name; }

class AButtonsPartialChange : public ::testing::TestWithParam<CursorRow> {};

std::string cursor_row_name(const ::testing::TestParamInfo<CursorRow>& info) { return info.param.name; }

}  // namespace

TEST_P(AButtonsPartialChange, LeavesTheCursorAndItsStepsAlone) {
    const CursorRow& row = GetParam();
    MessageBoxCatcher boxes;
    MarcEditorDialog dialog(nullptr, args_of(loaded_record()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    type_into(row.source, row.value)(dialog);
    const Control c = control_of(dialog, QStringLiteral("_extra_text:385"));
    ASSERT_TRUE(c.box);
    const QString before = c.text();
    press_keys(c.box, {{Qt::Key_Home, Qt::ControlModifier}});
    for (int i = 0; i < row.line; ++i) QTest::keyClick(c.box, Qt::Key_Down);
    QTest::keyClick(c.box, Qt::Key_Home);
    for (int i = 0; i < row.column; ++i) QTest::keyClick(c.box, Qt::Key_Right);
    click(row.button)(dialog);
    const QString after = c.text();
    ASSERT_NE(after, before);
    c.box->setFocus();
    type_text(c.box, QStringLiteral("X"));
    QStringList lines = after.split(QLatin1Char('\n'));
    lines[row.line].insert(row.column, QLatin1Char('X'));
    EXPECT_EQ(c.text(), lines.join(QLatin1Char('\n'))) << "typed where the cursor was";
    undo_once(c);
    EXPECT_EQ(c.text(), after) << "one Ctrl+Z after the typing";
    undo_once(c);
    EXPECT_EQ(c.text(), before) << "the second Ctrl+Z after the button";
    EXPECT_TRUE(boxes.seen().empty());
}

INSTANTIATE_TEST_SUITE_P(EditorButtonUndo, AButtonsPartialChange,
                         ::testing::Values(CursorRow{"DodajGrupeKursorWPierwszejLinii", "_385_group_var",
                                                     QStringLiteral("Dzieci"), "_extra_add_385_group", 0, 3},
                                           CursorRow{"DodajWiekKursorNaPoczatkuDrugiejLinii", "_385_age_var",
                                                     QStringLiteral("9-13 lat"), "_extra_add_385_age", 1, 0}),
                         cursor_row_name);
