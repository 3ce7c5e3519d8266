// The editor's tabs as built from the layout tables: every row bound and registered, the frame,
// the texts and widths that matter, and the handler wiring. Driven on the offscreen platform.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "ui/editor/autocomplete_entry.h"
#include "ui/editor/editor_layout.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/scrollable_tab.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;

namespace {

// The layout alone on a bare window: no other part of the editor registers a handler.
struct BareLayout {
    // The bare dialog the layout is built into.
    QDialog window;
    EditorContext ctx;

    // Points the context at the bare dialog, then builds the tabs into it; no handlers are
    // connected, so each test sets the ones it needs and calls connect_handlers itself.
    BareLayout() {
        ctx.window = &window;
        build_ui(ctx);
    }
    QTabWidget* notebook() { return ctx.widgets.get<QTabWidget>(QStringLiteral("notebook")); }
    // Looks a tab up by its visible title; -1 when no tab has that title.
    int tab_index(const QString& title) {
        for (int i = 0; i < notebook()->count(); ++i) {
            if (notebook()->tabText(i) == title) return i;
        }
        return -1;
    }
    // The window at its full size, shown, with the tab of that title selected.
    bool show_at_tab(const QString& title) {
        window.resize(EDITOR_WIDTH, EDITOR_HEIGHT);
        window.show();
        // False when the window never reaches the screen, which callers assert on before measuring
        // or clicking.
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        notebook()->setCurrentIndex(tab_index(title));
        QApplication::processEvents();
        return true;
    }
    // Collects the text of every label in the window, including labels on tabs that are not shown.
    QStringList label_texts() {
        QStringList out;
        for (QLabel* label : window.findChildren<QLabel*>()) out.append(label->text());
        return out;
    }
};

// Every item of every table that names something, with its tab.
template <class F>
void for_each_named_item(F&& visit) {
    // Visits each section's list item first, then every item in its head and in its blocks, column
    // by column and row by row. Items without a name are passed on too, and the callers skip them.
    for (const layout::Tab& tab : layout::editor_tabs()) {
        for (const layout::Section& section : tab.sections) {
            if (section.list) visit(tab, *section.list);
            for (const auto* blocks : {&section.head, &section.blocks})
                for (const layout::Block& block : *blocks)
                    for (const layout::Column& column : block.columns)
                        for (const layout::Row& row : column)
                            for (const layout::Item& item : row.items) visit(tab, item);
        }
    }
}

// The kinds of item that carry a form variable; every other kind is registered by name but has no
// variable.
bool is_bound(layout::Kind kind) {
    using layout::Kind;
    switch (kind) {
        case Kind::Entry:
        case Kind::ReadOnlyEntry:
        case Kind::Combo:
        case Kind::EditCombo:
        case Kind::Autocomplete:
        case Kind::Radio:
        case Kind::VarLabel:
        case Kind::Text:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Eleven tabs in a fixed order, where every page except Podgląd and Czyszczenie is a
// ScrollableTab.
TEST(EditorLayout, TabsComeInOrderAndOnlyPreviewAndCleanupDoNotScroll) {
    BareLayout ui;
    const QStringList expected{"Opis",      "Autorzy", "Serie",   "RDA",       "Hasła",      "Uwagi",
                               "Dodatkowe", "Lokalne", "Podgląd", "Kontrolne", "Czyszczenie"};
    ASSERT_EQ(ui.notebook()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ui.notebook()->tabText(i), expected[i]);
        const bool scrolls = qobject_cast<ScrollableTab*>(ui.notebook()->widget(i)) != nullptr;
        EXPECT_EQ(scrolls, expected[i] != "Podgląd" && expected[i] != "Czyszczenie")
            << expected[i].toStdString();
    }
    // "_clean_tab_id" is registered as the page at index 10, the Czyszczenie tab.
    EXPECT_EQ(ui.ctx.widgets.widget(QStringLiteral("_clean_tab_id")), ui.notebook()->widget(10));
}

TEST(EditorLayout, EveryRowBindsAFormVariableAndIsRegisteredUnderItsName) {
    BareLayout ui;
    int bound = 0;
    // Every named item must be registered; bound items must also have a variable whose value shows
    // in the control.
    for_each_named_item([&](const layout::Tab& tab, const layout::Item& item) {
        if (item.name.isEmpty()) return;
        const std::string where = tab.title.toStdString() + " / " + item.name.toStdString();
        ASSERT_TRUE(ui.ctx.widgets.has(item.name)) << where;
        QWidget* control = ui.ctx.widgets.widget(item.name);
        if (!is_bound(item.kind)) return;
        ASSERT_TRUE(ui.ctx.form.has_var(item.name)) << where;
        ++bound;
        // A value written into the variable is what the control shows.
        TextVar& var = ui.ctx.form.var(item.name);
        // The value used: a radio item uses its own value, an item with a list of values uses its
        // last, and any other item uses "X1", so a fixed combo box is given a text it offers.
        const QString value = item.kind == layout::Kind::Radio ? item.value
                              : item.values.isEmpty()          ? QStringLiteral("X1")
                                                               : item.values.last();
        var.set(value);
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(line->text(), value) << where;
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            EXPECT_EQ(combo->currentText(), value) << where;
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
            EXPECT_EQ(text->toPlainText(), value) << where;
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), value) << where;
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            // Each radio button is registered as "<name>:<value>", so the button for the value
            // just written must be the one checked.
            EXPECT_TRUE(ui.ctx.widgets.get<QRadioButton>(item.name + ':' + item.value)->isChecked()) << where;
            (void)radio;
        } else {
            ADD_FAILURE() << where << " is no known control";
        }
    });
    // Every variable has its control, but for those the forms carry without one.
    QStringList without_control;
    // Collects the variables with no control, in the order var_names gives them; the comparison
    // below is between lists, so that order is checked as well.
    for (const QString& name : ui.ctx.form.var_names()) {
        if (!ui.ctx.widgets.has(name)) without_control.append(name);
    }
    // The hidden form values: indicators that have no control, the 080 subfields carried through an
    // update, the first description and the first 336 label, and the indicator defaults shown nowhere.
    const QStringList expected{"_710_ind2_var",
                               "_rda336_label",
                               "ind648_1_var",
                               "ind650_1_var",
                               "ind651_1_var",
                               "ind655_1_var",
                               "desc_var",
                               "_080_x_var",
                               "_080_2_var",
                               "_ind_defaults:386:1",
                               "_ind_defaults:386:2",
                               "_ind_defaults:505:2",
                               "_ind_defaults:520:2",
                               "_ind_defaults:521:2",
                               "_ind_defaults:586:2",
                               "_ind_defaults:800:2",
                               "_ind_defaults:810:2",
                               "_ind_defaults:811:2",
                               "_ind_defaults:830:2"};
    EXPECT_EQ(without_control, expected);
    // Makes sure the loop above checked at least one bound item, so an empty set of tables cannot
    // pass.
    EXPECT_GT(bound, 0);
    // The list boxes, the preview boxes and the bottom bar the other parts look up by name.
    for (const char* name :
         {"_246_list", "_700_list", "_710_list", "_711_list", "_730_list", "_490_list", "_rda336_list",
          "_045_list", "_600_list", "_648_list", "_650_list", "_651_list", "_655_list", "_910_list",
          "_080_list", "_380_list", "_junk_list", "_series_listboxes:800", "_series_listboxes:830"}) {
        // Each of these must exist under its name and be a list box; the series lists are
        // registered as "_series_listboxes:<tag>".
        EXPECT_TRUE(ui.ctx.widgets.get<QListWidget>(QString::fromUtf8(name))) << name;
    }
    for (const char* name : {"warn_text", "raw_text"})
        EXPECT_TRUE(ui.ctx.widgets.get<QTextEdit>(QString::fromUtf8(name))) << name;
    for (const char* name : {"_apply_and_refresh", "_on_save", "_on_cancel"})
        EXPECT_TRUE(ui.ctx.widgets.get<QPushButton>(QString::fromUtf8(name))) << name;
}

// Label and group box texts are compared character for character, and the search buttons are found
// by their exact text anywhere in the window.
TEST(EditorLayout, LabelsKeepTheirExactTextsAndEntriesTheirWidthsInCharacters) {
    BareLayout ui;
    QStringList labels = ui.label_texts();
    for (QGroupBox* box : ui.window.findChildren<QGroupBox*>()) labels.append(box->title());
    for (const char* text :
         {"Język orginału (041$h)", "Data wydnia (260$c)", "Daty bibiograficzne (700$d)",
          "Hasło głowne: nazwa imprezy (111)", "711 - Hasło dodatkowe: nazwa imprezy", "Numer Z KHW (600$1)",
          "Odbiorca dzieła (385)", "  separator:", "008/24-27 piśm.",
          "Format podpól: $a tekst $b tekst …   (dla pól kontrolnych 00X wpisz same dane)"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    for (const char* text :
         {"Wyszukaj osobe (DBN)", "Wyszukaj tytul ujednolicony (DBN)", "Wyszukaj impreze (DBN)"}) {
        bool found = false;
        for (QPushButton* b : ui.window.findChildren<QPushButton*>())
            found = found || b->text() == QString::fromUtf8(text);
        EXPECT_TRUE(found) << text;
    }

    // The width of '0' in the window's font is the character unit for the widths in the tables.
    const int zero = QFontMetrics(ui.window.font()).horizontalAdvance(QLatin1Char('0'));
    struct WidthCase {
        const char* var;
        int chars;
    };
    for (const WidthCase& c :
         {WidthCase{"isbn_var", 30}, WidthCase{"year_var", 10}, WidthCase{"_710_a_var", 52},
          WidthCase{"_045_b_var", 8}, WidthCase{"_series_form_vars:811:a", 44}, WidthCase{"_008_date1", 8}}) {
        auto* entry = ui.ctx.widgets.get<QLineEdit>(QString::fromUtf8(c.var));
        ASSERT_TRUE(entry) << c.var;
        const int width = entry->sizeHint().width();
        // The width must fall in [chars, chars + 3) zeros: with a '0' 7 pixels wide, isbn_var at
        // 30 characters must measure 210 to 230 pixels.
        EXPECT_GE(width, c.chars * zero) << c.var;
        EXPECT_LT(width, (c.chars + 3) * zero) << c.var;
    }
    // A wider table width is a wider control: the 710 role box (49) beside the 380 choice (34).
    EXPECT_GT(ui.ctx.widgets.widget(QStringLiteral("_710_e_var"))->sizeHint().width(),
              ui.ctx.widgets.widget(QStringLiteral("_380_kind_var"))->sizeHint().width());
    // List boxes are as high as their lines: the 700 list (12) is twice the 711 list (6), roughly.
    const int h700 = ui.ctx.widgets.widget(QStringLiteral("_700_list"))->sizeHint().height();
    const int h711 = ui.ctx.widgets.widget(QStringLiteral("_711_list"))->sizeHint().height();
    // With h711 at 100 pixels, h700 must be above 150; twelve lines against six would give about
    // twice, minus the frame both share.
    EXPECT_GT(h700, h711 * 3 / 2);
}

// connect_handlers enables a button only when a handler is set under its name; a click calls that
// handler once.
TEST(EditorLayout, ButtonsWithoutAHandlerAreDisabledAndTheOthersCallTheirs) {
    BareLayout ui;
    int adds = 0;
    ui.ctx.handlers.set(QStringLiteral("_246_add"), [&] { ++adds; });
    int selections = 0;
    ui.ctx.handlers.set(QStringLiteral("_on_246_select"), [&] { ++selections; });
    connect_handlers(ui.ctx);

    auto* add = ui.ctx.widgets.get<QPushButton>(QStringLiteral("_246_add"));
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(adds, 1);
    for (const char* name :
         {"_246_update", "_on_save", "_series_add:800", "_open_710_corp_search", "_junk_save_edit"}) {
        auto* b = ui.ctx.widgets.get<QPushButton>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    // Making row 1 current after the rows are added runs the selection handler once.
    auto* list = ui.ctx.widgets.get<QListWidget>(QStringLiteral("_246_list"));
    list->addItems({"a", "b"});
    list->setCurrentRow(1);
    EXPECT_EQ(selections, 1);

    // The trivial "Wyczyść 920" needs no other part: it empties the 920 entry and nothing else.
    ui.ctx.form.set(u"isbn920_var", QStringLiteral("978-83-1"));
    ui.ctx.form.set(u"isbn_var", QStringLiteral("978831"));
    auto* clear = ui.ctx.widgets.get<QPushButton>(QStringLiteral("_clear_isbn920"));
    ASSERT_TRUE(clear && clear->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(ui.ctx.form.value(u"isbn920_var"), QString());
    EXPECT_EQ(ui.ctx.form.value(u"isbn_var"), QStringLiteral("978831"));
}

// An InputError thrown by a handler reaches the user as a message box with the error's text.
TEST(EditorLayout, AFailingHandlerIsShownNotLost) {
    BareLayout ui;
    ui.ctx.handlers.set(QStringLiteral("_246_add"), [] { throw InputError(QStringLiteral("Zły wiersz")); });
    connect_handlers(ui.ctx);
    orb::testing::MessageBoxCatcher boxes;
    QTest::mouseClick(ui.ctx.widgets.get<QPushButton>(QStringLiteral("_246_add")), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen().front().text, QStringLiteral("Zły wiersz"));
}

TEST(EditorLayout, TheTabChangeHookAndTheCleanupListRunTheirHandlers) {
    BareLayout ui;
    int refreshes = 0;
    int tab_changes = 0;
    ui.ctx.handlers.set(QStringLiteral("_junk_refresh_list"), [&] { ++refreshes; });
    ui.ctx.handlers.set(QStringLiteral("_on_nb_tab_changed"), [&] { ++tab_changes; });
    connect_handlers(ui.ctx);
    // The cleanup list's handler runs once when the handlers are connected, before any tab change.
    EXPECT_EQ(refreshes, 1);  // filled once when the window is built
    ui.notebook()->setCurrentIndex(ui.tab_index(QStringLiteral("Czyszczenie")));
    ui.notebook()->setCurrentIndex(ui.tab_index(QStringLiteral("Opis")));
    // The window starts on Opis, so both switches are changes and the hook runs for each.
    EXPECT_EQ(tab_changes, 2);
}

// The radio buttons and the variable follow each other both ways: a click sets the variable and
// setting the variable checks the matching button.
TEST(EditorLayout, TheSubtitleSeparatorIsOneOfTwoRadioButtons) {
    BareLayout ui;
    // Registered as "<variable>:<value>", so the value ":" gives the double colon at the end.
    auto* colon = ui.ctx.widgets.get<QRadioButton>(QStringLiteral("subtitle_sep_245_var::"));
    auto* equals = ui.ctx.widgets.get<QRadioButton>(QStringLiteral("subtitle_sep_245_var:="));
    ASSERT_TRUE(colon && equals);
    EXPECT_EQ(colon->text(), QStringLiteral(": (podtytuł)"));
    EXPECT_EQ(equals->text(), QStringLiteral("= (tytuł równoległy)"));
    EXPECT_TRUE(colon->isChecked());  // the variable starts as ":"
    // The window is shown on the first tab so the click lands on a visible button.
    ui.window.show();
    ui.notebook()->setCurrentIndex(0);
    QTest::mouseClick(equals, Qt::LeftButton);
    EXPECT_EQ(ui.ctx.form.value(u"subtitle_sep_245_var"), QStringLiteral("="));
    EXPECT_FALSE(colon->isChecked());
    ui.ctx.form.set(u"subtitle_sep_245_var", QStringLiteral(":"));
    EXPECT_TRUE(colon->isChecked());
    EXPECT_FALSE(equals->isChecked());
}

TEST(EditorLayout, ChoiceBoxesOfferWhatTheTablesSay) {
    BareLayout ui;
    // The RDA boxes take no typed text; their first choice is the empty label.
    for (const char* name :
         {"_rda336_sel_var", "_rda337_label", "_rda338_label", "_658_domain_var", "_658_life_var"}) {
        auto* box = ui.ctx.widgets.get<QComboBox>(QString::fromUtf8(name));
        ASSERT_TRUE(box) << name;
        EXPECT_FALSE(box->isEditable()) << name;
        EXPECT_EQ(box->itemText(0), QString()) << name;
    }
    auto* meeting = ui.ctx.widgets.get<QComboBox>(QStringLiteral("meet_111_ind1"));
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->count(), 1);
    EXPECT_EQ(meeting->itemText(0), QStringLiteral("2"));
    EXPECT_FALSE(meeting->isEditable());
    auto* roles = ui.ctx.widgets.get<QComboBox>(QStringLiteral("_710_e_var"));
    EXPECT_TRUE(roles->isEditable());
    auto* kinds = ui.ctx.widgets.get<QComboBox>(QStringLiteral("_380_kind_var"));
    // The kind box offers 20 choices and starts on the variable's initial value.
    EXPECT_EQ(kinds->count(), 20);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("Książka"));  // the variable's initial value
}

// The editable picker writes its text into the descriptor variable on each keystroke, trimmed, so
// " Mor" gives "Mor"; choosing an item and clearing the text update it too.
TEST(EditorLayout, TypingIntoThe910PickerFillsTheDescriptorAtEveryKeystroke) {
    BareLayout ui;
    ui.window.show();
    ui.notebook()->setCurrentIndex(ui.tab_index(QStringLiteral("Hasła")));
    auto* picker = ui.ctx.widgets.get<QComboBox>(QStringLiteral("_910_a_pick_var"));
    ASSERT_TRUE(picker && picker->lineEdit());
    QTest::keyClicks(picker->lineEdit(), QStringLiteral(" Mor"));
    EXPECT_EQ(ui.ctx.form.value(u"_910_a_var"), QStringLiteral("Mor"));
    QTest::keyClick(picker->lineEdit(), Qt::Key_Z);
    EXPECT_EQ(ui.ctx.form.value(u"_910_a_var"), QStringLiteral("Morz"));
    picker->setCurrentIndex(1);
    EXPECT_EQ(ui.ctx.form.value(u"_910_a_var"), picker->itemText(1));
    picker->lineEdit()->clear();
    EXPECT_EQ(ui.ctx.form.value(u"_910_a_var"), QString());
}

// The series lists have no text box of their own registered beside them; of the four series
// sections only 800 and 830 are checked here for a search button.
TEST(EditorLayout, SeriesListsHaveNoTextBesideThemAndOnlyTheirSectionsWithSearchHaveOne) {
    BareLayout ui;
    ASSERT_TRUE(ui.show_at_tab(QStringLiteral("Serie")));
    for (const char* tag : {"800", "810", "811", "830"}) {
        // The entries are the list's own: no text box stands beside it.
        EXPECT_FALSE(ui.ctx.widgets.has(QStringLiteral("_extra_text:%1").arg(tag))) << tag;
        auto* list = ui.ctx.widgets.get<QListWidget>(QStringLiteral("_series_listboxes:%1").arg(tag));
        ASSERT_TRUE(list) << tag;
        EXPECT_TRUE(list->isVisible()) << tag;
    }
    EXPECT_TRUE(ui.ctx.widgets.has(QStringLiteral("_open_800_person_search")));
    EXPECT_TRUE(ui.ctx.widgets.has(QStringLiteral("_open_830_title_search")));
    // The 385 box is the one text box of _extra_text.
    ui.notebook()->setCurrentIndex(ui.tab_index(QStringLiteral("Dodatkowe")));
    QApplication::processEvents();
    // The 385 text box appears once its tab, Dodatkowe, is shown.
    EXPECT_TRUE(ui.ctx.widgets.widget(QStringLiteral("_extra_text:385"))->isVisible());
}

// Indicator entries exist on the notes tab for 520, 505, 521 and 586 only; 500, 501, 504 and 546
// have none.
TEST(EditorLayout, IndicatorEntriesOnTheNotesTabOnlyFor520And505And521And586) {
    BareLayout ui;
    for (const char* tag : {"520", "505", "521", "586"})
        EXPECT_TRUE(ui.ctx.widgets.get<QLineEdit>(QStringLiteral("_ind_defaults:%1:1").arg(tag))) << tag;
    for (const char* tag : {"500", "501", "504", "546"})
        EXPECT_FALSE(ui.ctx.widgets.has(QStringLiteral("_ind_defaults:%1:1").arg(tag))) << tag;
}

TEST(EditorLayout, The648PeriodIsTheOneAutocompleteEntry) {
    BareLayout ui;
    auto* period = ui.ctx.widgets.get<QLineEdit>(QStringLiteral("_648_a_var"));
    ASSERT_TRUE(period);
    // The entry belongs to the editor window itself and not to a separate popup window.
    EXPECT_TRUE(period->window() == &ui.window);
    // Every single-line entry of the window, those inside the editable combo boxes included.
    const QList<QLineEdit*> entries = ui.window.findChildren<QLineEdit*>();
    // Over 100 line edits, so the count of exactly one autocomplete entry below is taken over
    // many.
    EXPECT_GT(entries.size(), 100);
    QStringList autocomplete;
    for (QLineEdit* entry : entries) {
        if (is_autocomplete_entry(entry))
            autocomplete.append(entry == period ? "_648_a_var" : "another entry");
    }
    EXPECT_EQ(autocomplete, QStringList{"_648_a_var"});

    // And it behaves as one: a text that is no period goes when the entry is left, while the next
    // entry of the form keeps it.
    ui.window.resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    ui.window.show();
    // The window has to be active for keyboard focus, and so for the focus-out that the entry
    // reacts to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.window));
    ui.notebook()->setCurrentIndex(ui.tab_index(QStringLiteral("Hasła")));
    auto* topic = ui.ctx.widgets.get<QLineEdit>(QStringLiteral("_648_x_var"));
    ASSERT_TRUE(topic);
    for (QLineEdit* entry : {period, topic}) {
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("1939"));
        QTest::keyClick(entry, Qt::Key_Tab);
    }
    // Moves focus off both entries before waiting.
    ui.notebook()->setFocus();
    // Waits out the entry's focus-out delay plus 80 ms of margin, after which the period entry has
    // dropped "1939" and the topic entry has kept it.
    QTest::qWait(AUTOCOMPLETE_FOCUS_OUT_DELAY_MS + 80);
    EXPECT_EQ(ui.ctx.form.value(u"_648_a_var"), QString());
    EXPECT_EQ(ui.ctx.form.value(u"_648_x_var"), QStringLiteral("1939"));
}

// Geometry of a control within its section's frame.
QRect within(QWidget* widget, QWidget* frame) {
    // The widget's rectangle in the frame's coordinates, mapped from its top-left corner; the
    // frame must be one of the widget's ancestors.
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}

// Each series section shows, top to bottom: the hint, "Wskaźnik 1", the list box with the form
// beside it, the search button where there is one, then the buttons.
TEST(EditorLayout, SeriesSectionsShowHintIndicatorListAndFormThenButtonsInThisOrder) {
    BareLayout ui;
    ASSERT_TRUE(ui.show_at_tab(QStringLiteral("Serie")));
    struct SeriesCase {
        const char* tag;
        const char* hint;
        const char* search;  // nullptr: none
    };
    const SeriesCase cases[] = {
        {"800", "Łączy autora z serią", "_open_800_person_search"},
        {"810", "Łączy instytucje z serią", nullptr},
        {"811", "Łączy konferencje/zjazd/cykl imprez z serią", nullptr},
        {"830", "Oznaczenie dzieł anonimowych o ustalonej tradycji tytułu", "_open_830_title_search"},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString tag = QString::fromLatin1(c.tag);
        auto* list = ui.ctx.widgets.get<QListWidget>(QStringLiteral("_series_listboxes:%1").arg(tag));
        ASSERT_TRUE(list);
        // The list box's direct parent is the section's group box, whose title ends in "(<tag>)".
        auto* frame = qobject_cast<QGroupBox*>(list->parentWidget());
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->title().endsWith(QStringLiteral("(%1)").arg(tag)));
        QLabel* hint = nullptr;
        QLabel* ind_label = nullptr;
        for (QLabel* label : frame->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(c.hint)) hint = label;
            if (label->text() == u"Wskaźnik 1") ind_label = label;
        }
        ASSERT_TRUE(hint && ind_label);
        auto* ind = ui.ctx.widgets.get<QComboBox>(QStringLiteral("_ind_defaults:%1:1").arg(tag));
        ASSERT_TRUE(ind);
        // The indicator box sits in the same frame as the list.
        EXPECT_EQ(ind->parentWidget(), frame);
        auto form_entry = [&](const char* code) {
            return ui.ctx.widgets.get<QLineEdit>(
                QStringLiteral("_series_form_vars:%1:%2").arg(tag, QString::fromLatin1(code)));
        };
        // Every series form begins with $a and ends with $1.
        QLineEdit* first = form_entry("a");
        QLineEdit* last = form_entry("1");
        ASSERT_TRUE(first && last);

        const QRect r_hint = within(hint, frame), r_label = within(ind_label, frame),
                    r_ind = within(ind, frame), r_list = within(list, frame), r_first = within(first, frame),
                    r_last = within(last, frame);
        // The hint, then the indicator row on its own: its label at the left, beside the box.
        EXPECT_LE(r_hint.bottom(), r_ind.top());
        EXPECT_LT(r_label.right(), r_ind.left());
        EXPECT_TRUE(r_label.top() < r_ind.bottom() && r_ind.top() < r_label.bottom());
        // A few pixels of slack: the label lines up with the list's left edge but need not match
        // it exactly.
        EXPECT_LE(r_label.left(), r_list.left() + 4);
        // Under it the list box, and the form beside the list, both starting below the indicator.
        EXPECT_LE(r_ind.bottom(), r_list.top());
        EXPECT_LE(r_ind.bottom(), r_first.top());
        EXPECT_LT(r_list.right(), r_first.left());
        EXPECT_LT(r_first.top(), r_last.top());
        // Then the search button, then the edit buttons from left to right.
        int below = r_last.bottom();
        if (c.search) {
            auto* search = ui.ctx.widgets.get<QPushButton>(QString::fromLatin1(c.search));
            ASSERT_TRUE(search);
            EXPECT_EQ(search->parentWidget(), frame);
            EXPECT_LE(below, within(search, frame).top());
            below = within(search, frame).bottom();
        }
        // Starts at -1, so the first button passes at any x of 0 or more; each following button
        // must start right of the previous one's right edge.
        int left = -1;
        for (const char* stem : {"_series_add", "_series_update", "_series_remove", "_series_clear_form",
                                 "_sanitize_series_text_widget"}) {
            auto* b =
                ui.ctx.widgets.get<QPushButton>(QStringLiteral("%1:%2").arg(QString::fromLatin1(stem), tag));
            ASSERT_TRUE(b) << stem;
            const QRect r = within(b, frame);
            EXPECT_LE(below, r.top()) << stem;
            EXPECT_LT(left, r.left()) << stem;
            left = r.right();
        }
    }
}

// A list row loads when it is chosen, by a click or an arrow key; a click on the row already chosen
// loads nothing, so its form keeps what was typed into it.
TEST(EditorLayout, ARowLoadsWhenItIsChosenAndAClickOnTheChosenRowLoadsNothing) {
    // Only a change of the current row loads: a click or double click on the row already chosen
    // runs no handler, and an arrow key that moves the row loads like a click.
    BareLayout ui;
    int loads = 0;
    ui.ctx.handlers.set(QStringLiteral("_on_246_select"), [&] { ++loads; });
    connect_handlers(ui.ctx);
    ASSERT_TRUE(ui.show_at_tab(QStringLiteral("Opis")));
    auto* list = ui.ctx.widgets.get<QListWidget>(QStringLiteral("_246_list"));
    ASSERT_TRUE(list);
    list->addItems({"a", "b", "c"});
    // Lets the new rows be laid out before their rectangles are measured for clicks.
    QApplication::processEvents();
    auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    auto double_click = [&](int row) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(row)).center());
    };
    click(1);
    EXPECT_EQ(loads, 1);  // a new row
    EXPECT_EQ(list->currentRow(), 1);
    click(1);
    EXPECT_EQ(loads, 1) << "the row already chosen";
    double_click(1);
    EXPECT_EQ(loads, 1) << "the row already chosen, twice";
    click(0);
    EXPECT_EQ(loads, 2);
    // The arrow key moves the current row from 0 to 1, which counts as a new choice.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(loads, 3);
    click(1);
    EXPECT_EQ(loads, 3) << "the row the arrow key chose";
}
