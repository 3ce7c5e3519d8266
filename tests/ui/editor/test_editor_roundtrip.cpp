// Records saved through the real window: the editor opened on the record and "Zapisz (zamknij)"
// clicked without touching a form, "Odśwież podgląd" clicked before the save, and the saved record
// opened in a new editor and saved again all give the fields the rules make, field by field and
// subfield by subfield, whatever the position of a field among those of its tag and whatever a
// value holds. A cataloguer's own edits (typed keys, pastes, clicks) change what they change and
// keep every other field whole, also when the saved record is opened and saved again; the 385 box
// saves what its lines say, and its text as loaded the fields as loaded.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "support/case_names.h"
#include "support/record_builders.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;

namespace {

const MarcField DEFAULT_020 = df("020", {sub('a', "9788324012345")});

// One thing a user does in the window before the save.
using orb::editor::testing::Step;

struct Case {
    std::string what;
    QList<MarcField> fields;
    // What the save gives for the tags of `fields` (and of the steps); empty: the fields themselves.
    QList<MarcField> expected = {};
    // What the user does before the save; none: the record is saved untouched.
    std::vector<Step> steps = {};
};

QStringList tags_of(const QList<MarcField>& fields);

// The required rows and the case's fields; a case that brings a tag of its own (020, 100, ...)
// stands in for the required row of that tag.
MarcRecord record_of_case(const Case& c) {
    const QStringList own = tags_of(c.fields);
    QList<MarcField> fields;
    for (const MarcField& f : orb::editor::testing::required_fields()) {
        if (!own.contains(f.tag()) && f.tag() != QLatin1String("020")) fields.append(f);
    }
    if (!own.contains(QStringLiteral("020"))) fields.append(DEFAULT_020);
    return orb::testing::record_of(fields + c.fields);
}

QStringList tags_of(const QList<MarcField>& fields) {
    QStringList tags;
    for (const MarcField& f : fields) {
        if (!tags.contains(f.tag())) tags.append(f.tag());
    }
    return tags;
}

QList<MarcField> fields_of(const MarcRecord& record, const QStringList& tags) {
    QList<MarcField> out;
    for (const MarcField& f : record.fields()) {
        if (tags.contains(f.tag())) out.append(f);
    }
    return out;
}

// A value with every white space but the blank, and every control character, written as its code.
QString visible(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c != QLatin1Char(' ') &&
            (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Each subfield on its own, its value in brackets: "$a Klub $5 książki" as one subfield or two
// reads differently here.
std::string described(const QList<MarcField>& fields) {
    QStringList lines;
    for (const MarcField& f : fields) {
        QString line = f.tag() + " [" + f.indicator1() + f.indicator2() + "]";
        for (const SubfieldPair& p : f.subfields())
            line += QStringLiteral(" $%1[%2]").arg(p.code, visible(p.value));
        lines.append(line);
    }
    return lines.join('\n').toStdString();
}

// A click on the window's button that calls the handler.
Step click(const QString& handler) {
    return [handler](MarcEditorDialog& dialog) { orb::editor::testing::click_handler(dialog, handler); };
}

// A left click on every row of the named list boxes in turn, its tab shown first, as a user
// looking through the entries would.
Step click_every_row(const QStringList& list_boxes) {
    return [list_boxes](MarcEditorDialog& dialog) {
        EditorContext& ctx = dialog.context();
        auto* notebook = ctx.widgets.get<QTabWidget>(QStringLiteral("notebook"));
        ASSERT_TRUE(notebook);
        for (const QString& name : list_boxes) {
            auto* list = ctx.widgets.get<QListWidget>(name);
            ASSERT_TRUE(list) << "no list " << name.toStdString();
            for (int i = 0; i < notebook->count(); ++i) {
                if (notebook->widget(i)->isAncestorOf(list)) notebook->setCurrentIndex(i);
            }
            QApplication::processEvents();
            for (int row = 0; row < list->count(); ++row) {
                list->scrollToItem(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
                EXPECT_EQ(list->currentRow(), row) << name.toStdString();
            }
        }
    };
}

// The same over every list box of the window.
Step click_every_row_of_every_list() {
    return [](MarcEditorDialog& dialog) {
        QStringList names;
        for (const QString& name : dialog.context().widgets.names()) {
            if (dialog.context().widgets.get<QListWidget>(name)) names.append(name);
        }
        names.sort();
        click_every_row(names)(dialog);
    };
}

using orb::editor::testing::shown_widget;

// Keys typed into a text box at the end of one of its lines (counted from 0).
Step type_at_end_of_line(const QString& box_name, int line, const QString& keys) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i) QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, keys);
    };
}

// One line of a text box (not its last) selected with the keys and deleted, with its line break.
Step delete_line(const QString& box_name, int line) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i) QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Delete);
    };
}

// The last line of a text box deleted: selected to its start, deleted, then the line break before it.
Step delete_last_line(const QString& box_name) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Backspace);
    };
}

// Keys pressed in a text box where its cursor stands, each with its modifiers.
Step press(const QString& box_name, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        for (const auto& [key, modifiers] : keys) QTest::keyClick(box, key, modifiers);
    };
}

Step undo(const QString& box_name) { return press(box_name, {{Qt::Key_Z, Qt::ControlModifier}}); }
Step redo(const QString& box_name) {
    return press(box_name, {{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}});
}

// Text typed key by key where the cursor stands; a letter beyond Latin-1 ("ś") comes as the text of
// a key the keyboard has no code for, as a Polish layout sends it.
void type_text(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The cursor put at the start of a line of a text box (counted from 0).
void go_to_line(QPlainTextEdit* box, int line) {
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < line; ++i) QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Home);
}

// Keys typed into a text box at the start of one of its lines.
Step type_at_start_of_line(const QString& box_name, int line, const QString& keys) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        go_to_line(box, line);
        type_text(box, keys);
    };
}

// The text of one line selected with the keys and typed over with `text`.
Step retype_line(const QString& box_name, int line, const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        go_to_line(box, line);
        QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        type_text(box, text);
    };
}

// Everything selected with Ctrl+A and typed over, the lines ended with Return.
Step select_all_and_type(const QString& box_name, const QStringList& lines) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(box, Qt::Key_Return);
            type_text(box, lines[i]);
        }
    };
}

// A whole line (not the last) selected with Shift+Down from its start and cut with Ctrl+X.
Step cut_line(const QString& box_name, int line) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        go_to_line(box, line);
        QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    };
}

// What the box put on the clipboard pasted with Ctrl+V at the start of the text, or on a new line
// after its end (Ctrl+End, Return, Ctrl+V).
Step paste_at_top(const QString& box_name) {
    return press(box_name, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
}
Step paste_at_end(const QString& box_name) {
    return press(box_name, {{Qt::Key_End, Qt::ControlModifier},
                            {Qt::Key_Return, Qt::NoModifier},
                            {Qt::Key_V, Qt::ControlModifier}});
}

// The text pasted with Ctrl+V at the end of a text box, or into an entry in place of what it holds.
Step paste_into(const QString& name, const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        QApplication::clipboard()->setText(text);
        if (dialog.context().widgets.get<QPlainTextEdit>(name)) {
            auto* box = shown_widget<QPlainTextEdit>(dialog, name);
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        QLineEdit* entry = nullptr;
        if (auto* combo = dialog.context().widgets.get<QComboBox>(name)) {
            shown_widget<QComboBox>(dialog, name);
            entry = combo->lineEdit();
        } else {
            entry = shown_widget<QLineEdit>(dialog, name);
        }
        ASSERT_TRUE(entry) << name.toStdString();
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
    };
}

// Keys typed into an entry after what it holds.
Step type_into(const QString& name, const QString& keys) {
    return [=](MarcEditorDialog& dialog) {
        auto* entry = shown_widget<QLineEdit>(dialog, name);
        ASSERT_TRUE(entry);
        entry->end(false);
        QTest::keyClicks(entry, keys);
    };
}

// A left click on one row of a list box.
Step click_row(const QString& list_name, int row) {
    return [=](MarcEditorDialog& dialog) {
        auto* list = shown_widget<QListWidget>(dialog, list_name);
        ASSERT_TRUE(list);
        ASSERT_LT(row, list->count());
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        ASSERT_EQ(list->currentRow(), row);
    };
}

// A value chosen in a read-only list: the list opened, the value's row made current and Return
// pressed, as a user picks it (also the value the list already shows).
Step choose(const QString& combo_name, const QString& value) {
    return [=](MarcEditorDialog& dialog) {
        auto* combo = shown_widget<QComboBox>(dialog, combo_name);
        ASSERT_TRUE(combo);
        const int index = combo->findText(value);
        ASSERT_GE(index, 0);
        combo->showPopup();
        combo->view()->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        ASSERT_EQ(combo->currentText(), value);
    };
}

// What "Wskaźnik 1" shows: "" when the list shows no value.
Step expect_shown(const QString& combo_name, const QString& value) {
    return [=](MarcEditorDialog& dialog) {
        auto* combo = dialog.context().widgets.get<QComboBox>(combo_name);
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->currentIndex() < 0 ? QString() : combo->currentText(), value)
            << combo_name.toStdString();
    };
}

const QStringList SERIES_LISTS = {
    QStringLiteral("_series_listboxes:800"), QStringLiteral("_series_listboxes:810"),
    QStringLiteral("_series_listboxes:811"), QStringLiteral("_series_listboxes:830")};

using orb::editor::testing::saved_through_window;

void expect_fields(const std::optional<MarcRecord>& saved, const QList<MarcField>& expected,
                   const char* how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(saved.has_value());
    const QList<MarcField> got = fields_of(*saved, tags_of(expected));
    EXPECT_TRUE(got == expected) << "saved:\n" << described(got) << "\nexpected:\n" << described(expected);
}

// Ctrl+Z, or Ctrl+Shift+Z, in a text box until its history has no step left that way.
Step undo_to_the_end(const QString& box_name) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        for (int i = 0; i < 500 && box->document()->isUndoAvailable(); ++i)
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_FALSE(box->document()->isUndoAvailable());
    };
}
Step redo_to_the_end(const QString& box_name) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        for (int i = 0; i < 500 && box->document()->isRedoAvailable(); ++i)
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_FALSE(box->document()->isRedoAvailable());
    };
}

// The cursor put on a line (counted from 0), then the keys pressed.
Step on_line(const QString& box_name, int line,
             const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        go_to_line(box, line);
        for (const auto& [key, modifiers] : keys) QTest::keyClick(box, key, modifiers);
    };
}

// What the cataloguer sees in a text box: its lines.
Step expect_box_lines(const QString& box_name, const QStringList& lines) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = dialog.context().widgets.get<QPlainTextEdit>(box_name);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->toPlainText().split(QLatin1Char('\n')), lines) << box_name.toStdString();
    };
}

std::vector<Step> then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

const QString BOX_385 = QStringLiteral("_extra_text:385");
const Qt::KeyboardModifiers NONE = Qt::NoModifier;
const Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
const Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;

// The 385 fields the cases share. When one of them has an indicator that is not a blank, every
// line shows its indicators ("23 ", "## "); a "$" of a value shows doubled.
const MarcField ONE_A = df("385", {sub('a', "Dorośli $m grupa wiekowa")});
const MarcField A_AND_M = df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")});
const MarcField IND_23 = df("385", {sub('a', "Młodzież"), sub('m', "grupa wiekowa")}, '2', '3');
const MarcField IND_3 = df("385", {sub('a', "Seniorzy")}, '3');
const MarcField SENIORS = df("385", {sub('a', "Seniorzy")});

// The cataloguer's own edits: each changes the line, row or value it is made on, and every other
// field comes back whole.
void add_user_action_cases(std::vector<Case>& cases) {
    const QString box_385 = BOX_385;
    const MarcField dzieci_one_a = df("385", {sub('a', "Dzieci $m grupa wiekowa")});
    const MarcField dzieci_a_and_m = df("385", {sub('a', "Dzieci"), sub('m', "grupa wiekowa")});
    const QString list_800 = QStringLiteral("_series_listboxes:800");
    const QString ind_800 = QStringLiteral("_ind_defaults:800:1");
    const QString v_800 = QStringLiteral("_series_form_vars:800:v");
    auto s800 = [](const char* a, const char* t, char ind1, const char* v = nullptr) {
        QList<SubfieldPair> pairs{sub('a', a), sub('t', t)};
        if (v) pairs.append(sub('v', v));
        return df("800", pairs, ind1);
    };
    const Step update_800 = click(QStringLiteral("_series_update:800"));

    cases.push_back(
        {"typing at the end of the first of two 385 lines, its \"$\" doubled in the box",
         {ONE_A, A_AND_M},
         {df("385", {sub('a', "Dorośli $m grupa wiekowa"), sub('x', "nowe")}), A_AND_M},
         {expect_box_lines(box_385, {"$a Dorośli $$m grupa wiekowa", "$a Dorośli $m grupa wiekowa"}),
          type_at_end_of_line(box_385, 0, QStringLiteral(" $x nowe"))}});
    cases.push_back(
        {"deleting the first of two 385 lines", {ONE_A, A_AND_M}, {A_AND_M}, {delete_line(box_385, 0)}});
    cases.push_back(
        {"deleting the second of two 385 lines", {ONE_A, A_AND_M}, {ONE_A}, {delete_last_line(box_385)}});
    cases.push_back({"a loaded 385 line deleted, then \"Dodaj grupę\" writing the same text",
                     {dzieci_one_a},
                     {dzieci_a_and_m},
                     {delete_last_line(box_385), click(QStringLiteral("_extra_add_385_group"))}});
    cases.push_back({"\"Dodaj grupę\" writing a line, then the loaded line deleted",
                     {dzieci_one_a},
                     {dzieci_a_and_m},
                     {click(QStringLiteral("_extra_add_385_group")), delete_line(box_385, 0)}});
    cases.push_back({"a 385 group value with a line break through \"Dodaj grupę\"",
                     {},
                     {df("385", {sub('a', "Dzieci starsze"), sub('m', "grupa wiekowa")})},
                     {paste_into(QStringLiteral("_385_group_var"), QStringLiteral("Dzieci\u2028starsze")),
                      click(QStringLiteral("_extra_add_385_group"))}});
    // The button's line is one step of the box's history, so an undo takes it back and goes on.
    {
        const QList<MarcField> loaded{df("385", {sub('a', " Dorośli "), sub('m', "")}, '2', '3'), SENIORS};
        const std::vector<Step> typed_and_added{
            type_at_end_of_line(box_385, 1, QStringLiteral(" $x nowe")),
            click(QStringLiteral("_extra_add_385_group")),
            expect_box_lines(
                box_385, {"23 $a  Dorośli  $m", "## $a Seniorzy $x nowe", "## $a Dzieci $m grupa wiekowa"})};
        cases.push_back(
            {"\"Dodaj grupę\" after typing, then one Ctrl+Z: the button's line goes, the typing stays",
             loaded,
             {df("385", {sub('a', "Dorośli")}, '2', '3'),
              df("385", {sub('a', "Seniorzy"), sub('x', "nowe")})},
             then(typed_and_added, {undo(box_385), expect_box_lines(box_385, {"23 $a  Dorośli  $m",
                                                                              "## $a Seniorzy $x nowe"})})});
        cases.push_back({"\"Dodaj grupę\" after typing, then undo to the end: the untouched save",
                         loaded,
                         {},
                         then(typed_and_added, {undo_to_the_end(box_385)})});
    }
    cases.push_back(
        {"a line typed with a prefix and a doubled \"$\"",
         {A_AND_M},
         {A_AND_M, df("385", {sub('a', "Klub $5 książki"), sub('m', "Ca$h")}, '1', '2')},
         {press(box_385, {{Qt::Key_End, CTRL}, {Qt::Key_Return, NONE}}), [](MarcEditorDialog& dialog) {
              type_text(shown_widget<QPlainTextEdit>(dialog, BOX_385),
                        QStringLiteral("12 $a Klub $$5 książki $m Ca$$h"));
          }}});
    cases.push_back(
        {"lines typed without a prefix have blank indicators, as \"## \" says",
         {IND_3, SENIORS},
         {IND_3, SENIORS, df("385", {sub('a', "Nowa")}), df("385", {sub('a', "Inna")})},
         {expect_box_lines(box_385, {"3# $a Seniorzy", "## $a Seniorzy"}),
          press(box_385, {{Qt::Key_End, CTRL}, {Qt::Key_Return, NONE}}), [](MarcEditorDialog& dialog) {
              auto* box = shown_widget<QPlainTextEdit>(dialog, BOX_385);
              type_text(box, QStringLiteral("$a Nowa"));
              QTest::keyClick(box, Qt::Key_Return);
              type_text(box, QStringLiteral("## $a Inna"));
          }}});

    cases.push_back({"\"Aktualizuj\" on the second 800 keeps its own first indicator 0 after a 1",
                     {s800("Lis, Adam.", "Seria A", '1'), s800("Kot, Ewa.", "Seria B", '0')},
                     {s800("Lis, Adam.", "Seria A", '1'), s800("Kot, Ewa.", "Seria B", '0', "2")},
                     {click_row(list_800, 1), expect_shown(ind_800, QStringLiteral("0")),
                      type_into(v_800, "2"), update_800}});
    cases.push_back({"\"Aktualizuj\" on the second 800 keeps its own first indicator 1 after a 3",
                     {s800("Lisowie (rodzina).", "Seria A", '3'), s800("Kot, Ewa.", "Seria B", '1')},
                     {s800("Lisowie (rodzina).", "Seria A", '3'), s800("Kot, Ewa.", "Seria B", '1', "2")},
                     {click_row(list_800, 1), expect_shown(ind_800, QStringLiteral("1")),
                      type_into(v_800, "2"), update_800}});
    cases.push_back({"\"Aktualizuj\" on an 800 of 3: the list shows no value and the 3 stays",
                     {s800("Lisowie (rodzina).", "Seria A", '3'), s800("Kot, Ewa.", "Seria B", '1')},
                     {s800("Lisowie (rodzina).", "Seria A", '3', "2"), s800("Kot, Ewa.", "Seria B", '1')},
                     {click_row(list_800, 1), click_row(list_800, 0), expect_shown(ind_800, QString()),
                      type_into(v_800, "2"), update_800}});
    cases.push_back({"\"Wskaźnik 1\" picked after selecting a row serves that row's \"Aktualizuj\" only",
                     {s800("Lisowie (rodzina).", "Seria A", '3'), s800("Kot, Ewa.", "Seria B", '1')},
                     {s800("Lisowie (rodzina).", "Seria A", '0'), s800("Kot, Ewa.", "Seria B", '1')},
                     {click_row(list_800, 0), choose(ind_800, QStringLiteral("0")), update_800}});
    cases.push_back({"\"Wskaźnik 1\" chosen again with the value it shows rewrites no loaded entry",
                     {s800("Lis, Adam.", "Seria A", '1'), s800("Lisowie (rodzina).", "Seria B", '3')},
                     {},
                     {choose(ind_800, QStringLiteral("1")), click_row(list_800, 1), click_row(list_800, 0),
                      choose(ind_800, QStringLiteral("1"))}});
    cases.push_back({"\"Wskaźnik 1\" chosen for a new entry before \"Dodaj\" serves that entry only",
                     {s800("Lis, Adam.", "Seria A", '1'), s800("Lisowie (rodzina).", "Seria B", '3')},
                     {s800("Lis, Adam.", "Seria A", '1'), s800("Lisowie (rodzina).", "Seria B", '3'),
                      df("800", {sub('a', "Nowak, Jan"), sub('t', "Seria C")}, '0')},
                     {choose(ind_800, QStringLiteral("0")),
                      type_into(QStringLiteral("_series_form_vars:800:a"), QStringLiteral("Nowak, Jan")),
                      type_into(QStringLiteral("_series_form_vars:800:t"), QStringLiteral("Seria C")),
                      click(QStringLiteral("_series_add:800"))}});

    // A loaded soft hyphen is part of what the load shows: typing around it keeps it.
    {
        const QString hyphenated = QStringLiteral("opo\u00ADwia\u00ADdania");
        cases.push_back({"typing after a 250 with loaded soft hyphens keeps them",
                         {df("250", {sub('a', hyphenated)})},
                         {df("250", {sub('a', hyphenated + " 2.")})},
                         {type_into(QStringLiteral("ed250_a"), QStringLiteral(" 2"))}});
        cases.push_back(
            {"typing after a note line with a loaded soft hyphen keeps it",
             {df("500", {sub('a', hyphenated)})},
             {df("500", {sub('a', hyphenated + " nowe")})},
             {type_at_end_of_line(QStringLiteral("_note_500_text"), 0, QStringLiteral(" nowe"))}});
    }

    // Pasted control characters never reach the record (VT, FF and NEL are line breaks, which the
    // line-break tests bring); a line break pasted into a series entry is a blank in the one line
    // the form makes.
    cases.push_back(
        {"control characters pasted into a note box and an entry",
         {},
         {df("250", {sub('a', "Wyd. 2.")}), df("500", {sub('a', "Nowa uwaga.")})},
         {paste_into(QStringLiteral("_note_500_text"),
                     QString::fromUtf8("Nowa\x07 uwaga\x1b\x01.\xc2\x9f\uFFFC\uFDD0\uFFFE") + QChar(0) +
                         QChar(0xDBFF) + QChar(0xDFFF)),
          paste_into(QStringLiteral("ed250_a"), QString::fromUtf8("Wyd.\x02 2.\x7f") + QChar(0))}});
    for (const auto& [what, brk] : {std::pair{"a line feed pasted into an 800 entry", "\n"},
                                    std::pair{"a CR LF pasted into an 800 entry", "\r\n"},
                                    std::pair{"a U+2028 pasted into an 800 entry", "\u2028"}}) {
        cases.push_back(
            {what,
             {},
             {df("800", {sub('a', "Lis, Adam"), sub('t', "Seria starsza")}, '1')},
             {paste_into(QStringLiteral("_series_form_vars:800:t"),
                         QStringLiteral("Seria") + QString::fromUtf8(brk) + QStringLiteral("starsza")),
              type_into(QStringLiteral("_series_form_vars:800:a"), QStringLiteral("Lis, Adam")),
              click(QStringLiteral("_series_add:800"))}});
    }
}

// The keys a cataloguer was seen to press on the 385 box, each now saved as the box shows it.
void add_reported_key_cases(std::vector<Case>& cases) {
    const QString box = BOX_385;
    const MarcField seniors_1 = df("385", {sub('a', "Seniorzy")}, '1');
    const MarcField seniors_2 = df("385", {sub('a', "Seniorzy")}, '2');
    cases.push_back(
        {"the first of two look-alike lines deleted and the deletion undone, then all after its "
         "end deleted: the kept line keeps its \"1\"",
         {seniors_1, SENIORS},
         {seniors_1},
         {press(box, {{Qt::Key_Home, CTRL},
                      {Qt::Key_Down, SHIFT},
                      {Qt::Key_Delete, NONE},
                      {Qt::Key_Z, CTRL},
                      {Qt::Key_Up, NONE},
                      {Qt::Key_End, NONE},
                      {Qt::Key_End, CTRL | SHIFT},
                      {Qt::Key_Delete, NONE}}),
          expect_box_lines(box, {"1# $a Seniorzy"})}});
    cases.push_back({"of three look-alikes the second deleted and undone, then the third deleted",
                     {seniors_1, seniors_2, IND_3},
                     {seniors_1, seniors_2},
                     {delete_line(box, 1), undo(box), delete_last_line(box),
                      expect_box_lines(box, {"1# $a Seniorzy", "2# $a Seniorzy"})}});
    cases.push_back({"a line cut, the cut undone, and the line after it cut",
                     {seniors_1, seniors_2, IND_3},
                     {seniors_1, IND_3},
                     {press(box, {{Qt::Key_Home, CTRL},
                                  {Qt::Key_Down, SHIFT},
                                  {Qt::Key_X, CTRL},
                                  {Qt::Key_Z, CTRL},
                                  {Qt::Key_Down, SHIFT},
                                  {Qt::Key_X, CTRL}}),
                      expect_box_lines(box, {"1# $a Seniorzy", "3# $a Seniorzy"})}});
}

// A line the cataloguer brings back to what it was (an undo, a redo, a text typed back, a line cut
// and pasted elsewhere) says what it said, so it is its own field again: the loaded text as a whole
// is the untouched save, and a line moved carries its indicators in its prefix. The four loaded
// lines: two that would print alike but for the doubled "$", one with indicators "23" and one
// with "3 ".
void add_brought_back_cases(std::vector<Case>& cases) {
    const QString box = BOX_385;
    const QList<MarcField> loaded{ONE_A, A_AND_M, IND_23, IND_3};
    const QStringList texts{
        QStringLiteral("## $a Dorośli $$m grupa wiekowa"), QStringLiteral("## $a Dorośli $m grupa wiekowa"),
        QStringLiteral("23 $a Młodzież $m grupa wiekowa"), QStringLiteral("3# $a Seniorzy")};
    auto with_line = [&](int line, const MarcField& field) {
        QList<MarcField> out = loaded;
        out[line] = field;
        return out;
    };
    auto add = [&](std::string what, QList<MarcField> expected, std::vector<Step> steps) {
        cases.push_back({std::move(what), loaded, std::move(expected), std::move(steps)});
    };

    add("the loaded lines as the box shows them", loaded, {expect_box_lines(box, texts)});
    const QString first = QStringLiteral("the first line");
    const QString line_23 = QStringLiteral("the \"23\" line");
    const QString line_3 = QStringLiteral("the \"3 \" line (the last)");
    for (const auto& [line, name] : {std::pair{0, first}, std::pair{2, line_23}, std::pair{3, line_3}}) {
        const std::string on = name.toStdString();
        add("undo after typing at the end of " + on, loaded,
            {type_at_end_of_line(box, line, QStringLiteral(" $x nowe")), undo(box)});
        add("\"x\" then Backspace at the end of " + on, loaded,
            {type_at_end_of_line(box, line, QStringLiteral("x")), press(box, {{Qt::Key_Backspace, {}}})});
        add("typing at the start of " + on + " then Enter",
            [&] {
                QList<MarcField> out = loaded;
                out.insert(line, df("385", {sub('a', "Nowa")}));
                return out;
            }(),
            {type_at_start_of_line(box, line, QStringLiteral("$a Nowa")),
             press(box, {{Qt::Key_Return, {}}})});
        add(on + " typed again over its own text", loaded, {retype_line(box, line, texts[line])});
    }
    add("undo after deleting the first line", loaded, {delete_line(box, 0), undo(box)});
    add("undo after deleting the \"23\" line", loaded, {delete_line(box, 2), undo(box)});
    add("undo after deleting the last line, in its two steps", loaded,
        {delete_last_line(box), undo(box), undo(box)});
    add("undo after select all and Delete", loaded,
        {press(box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}), undo(box)});
    add("redo after an undo of typing at the end of the \"23\" line",
        with_line(2,
                  df("385", {sub('a', "Młodzież"), sub('m', "grupa wiekowa"), sub('x', "nowe")}, '2', '3')),
        {type_at_end_of_line(box, 2, QStringLiteral(" $x nowe")), undo(box), redo(box)});
    add("undo, redo and undo of typing at the end of the \"23\" line", loaded,
        {type_at_end_of_line(box, 2, QStringLiteral(" $x nowe")), undo(box), redo(box), undo(box)});
    add("undo, redo and undo of deleting the \"23\" line", loaded,
        {delete_line(box, 2), undo(box), redo(box), undo(box)});
    add("redo of the paste of the cut \"23\" line at the top", {IND_23, ONE_A, A_AND_M, IND_3},
        {cut_line(box, 2), paste_at_top(box), undo(box), redo(box)});
    add("undo, redo and undo of select all and Delete", loaded,
        {press(box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}), undo(box), redo(box),
         undo(box)});
    // A field whose only $a is empty, or whose value is not trimmed, is more than its line can
    // show: the text as loaded brings it back whole.
    {
        const QList<MarcField> odd{df("385", {sub('a', "")}),
                                   df("385", {sub('a', " Dzieci "), sub('m', "grupa wiekowa")}, '2', '3')};
        cases.push_back({"undo after select all and Delete, with an empty $a and an untrimmed value",
                         odd,
                         {},
                         {press(box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}), undo(box)}});
        cases.push_back(
            {"an edit elsewhere reads those lines as they show: the empty $a goes, the value is trimmed",
             odd,
             {df("385", {sub('a', "Dzieci"), sub('m', "grupa wiekowa"), sub('x', "y")}, '2', '3')},
             {expect_box_lines(box, {"## $a", "23 $a  Dzieci  $m grupa wiekowa"}),
              type_at_end_of_line(box, 1, QStringLiteral(" $x y"))}});
    }
    add("the whole text selected and typed again", loaded, {select_all_and_type(box, texts)});
    add("the \"23\" line cut and pasted at the top", {IND_23, ONE_A, A_AND_M, IND_3},
        {cut_line(box, 2), paste_at_top(box)});
    add("the first line cut and pasted at the end", {A_AND_M, IND_23, IND_3, ONE_A},
        {cut_line(box, 0), paste_at_end(box)});
    add("the \"23\" line cut and pasted at the end", {ONE_A, A_AND_M, IND_3, IND_23},
        {cut_line(box, 2), paste_at_end(box)});
    add("a line cut and pasted back, then that undone", loaded,
        {cut_line(box, 2), paste_at_top(box), undo(box), undo(box)});
}

// Longer sequences of keys, each taken back to the end by undo: the text comes back as loaded, and
// the save is the untouched save, field for field; a move by cut or copy and paste takes the
// line's prefix along.
void add_multi_step_cases(std::vector<Case>& cases) {
    const QString box = BOX_385;
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const Keys backspace{{Qt::Key_Backspace, {}}};
    const MarcField with_x = df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa"), sub('x', "nowe")});
    const MarcField alike_23 = df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")}, '2', '3');
    const MarcField one_a_23 = df("385", {sub('a', "Dorośli $m grupa wiekowa")}, '2', '3');
    const MarcField empty_a = df("385", {sub('a', "")});
    const MarcField youth = df("385", {sub('a', "Młodzież")});
    const MarcField cash = df("385", {sub('a', "Ca$h")});

    // Enter before " $x nowe" on the first line, the last line deleted, "x" and Backspace on the
    // first line.
    Keys eight_left{{Qt::Key_End, {}}};
    for (int i = 0; i < 8; ++i) eight_left.push_back({Qt::Key_Left, {}});
    eight_left.push_back({Qt::Key_Return, {}});
    const std::vector<Step> split_and_delete{on_line(box, 0, eight_left), delete_last_line(box),
                                             type_at_end_of_line(box, 0, QStringLiteral("x")),
                                             press(box, backspace)};
    cases.push_back({"a line split, the \"23\" line deleted, \"x\" and Backspace, then undo to the end",
                     {with_x, alike_23},
                     {},
                     then(split_and_delete, {undo_to_the_end(box)})});
    cases.push_back(
        {"fields whose $a is empty: Enter inside the first line, select all and Delete, \"$a \" "
         "typed, then undo to the end",
         {IND_3, empty_a, empty_a},
         {},
         {on_line(box, 0,
                  {{Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Return, {}}}),
          press(box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}),
          type_at_end_of_line(box, 0, QStringLiteral("$a ")), undo_to_the_end(box)}});
    cases.push_back(
        {"a line holding a \"$\" split and joined, its look-alike typed over, then undo to the end",
         {alike_23, cash},
         {},
         {type_at_end_of_line(box, 1, QStringLiteral(" y")),
          on_line(box, 0, {{Qt::Key_End, {}}, {Qt::Key_Return, {}}}),
          on_line(box, 0, {{Qt::Key_End, {}}, {Qt::Key_Delete, {}}}), delete_line(box, 0),
          retype_line(box, 0, QStringLiteral("## $a Ca$$h")), undo_to_the_end(box)}});
    cases.push_back(
        {"look-alikes with other indicators deleted, moved and typed on, then undo to the end",
         {IND_3, SENIORS, IND_3},
         {},
         {delete_line(box, 0), cut_line(box, 0), paste_at_end(box),
          type_at_end_of_line(box, 1, QStringLiteral("x")), press(box, backspace), undo_to_the_end(box)}});
    const std::vector<Step> cut_into_empty{
        cut_line(box, 1), press(box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}),
        press(box, {{Qt::Key_V, Qt::ControlModifier}})};
    cases.push_back({"the \"3 \" line cut, everything deleted, the cut line pasted: it is the line moved",
                     {youth, IND_3, SENIORS},
                     {IND_3},
                     cut_into_empty});
    cases.push_back(
        {"the cut line pasted into the emptied box, then three undos and three redos",
         {youth, IND_3, SENIORS},
         {IND_3},
         then(cut_into_empty, {undo(box), undo(box), undo(box), redo(box), redo(box), redo(box)})});
    cases.push_back({"the cut line pasted into the emptied box, then undo to the end",
                     {youth, IND_3, SENIORS},
                     {},
                     then(cut_into_empty, {undo_to_the_end(box)})});
    const std::vector<Step> copy_to_top{
        on_line(box, 1, {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_C, Qt::ControlModifier}}),
        on_line(box, 0, {{Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Return, {}}}), delete_last_line(box)};
    cases.push_back({"a line copied, pasted at the top with Enter, and the original deleted: the copy is it",
                     {youth, one_a_23},
                     {one_a_23, youth},
                     copy_to_top});
    cases.push_back({"the copy pasted at the top, then undo to the end",
                     {youth, one_a_23},
                     {},
                     then(copy_to_top, {undo_to_the_end(box)})});
    // The entry's undo brings its loaded value back as it was, soft hyphens included.
    cases.push_back({"a 250 with loaded soft hyphens typed over, then Ctrl+Z",
                     {df("250", {sub('a', "opo\u00ADwia\u00ADdania.")})},
                     {},
                     {[](MarcEditorDialog& dialog) {
                         auto* entry = shown_widget<QLineEdit>(dialog, QStringLiteral("ed250_a"));
                         ASSERT_TRUE(entry);
                         entry->selectAll();
                         QTest::keyClicks(entry, QStringLiteral("Nowe"));
                         QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
                     }}});
}

// The editor of another record, opened beside, its 385 lines selected with the keys (all of them,
// or one line without its line break) and copied with Ctrl+C; then closed.
Step copy_from_another_record(const QList<MarcField>& fields, std::optional<int> line = std::nullopt) {
    return [=](MarcEditorDialog&) {
        MarcEditorArgs args;
        args.record = record_of_case({"", fields});
        MarcEditorDialog other(nullptr, args);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        auto* box = shown_widget<QPlainTextEdit>(other, BOX_385);
        ASSERT_TRUE(box);
        if (line) {
            go_to_line(box, *line);
            QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        } else {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        }
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    };
}

// What the clipboard brings is plain text, cleaned as typing is, wherever it was copied: a line
// copied from another record says its indicators in its prefix when that record shows them, and a
// line without one saves two blanks.
void add_clipboard_cases(std::vector<Case>& cases) {
    const QString box = BOX_385;
    const QList<MarcField> here{IND_23, df("385", {sub('a', "Dzieci")})};
    const QList<MarcField> other{IND_3, SENIORS, ONE_A};
    const Step paste_over_all = press(box, {{Qt::Key_A, CTRL}, {Qt::Key_V, CTRL}});
    cases.push_back({"another record's 385 lines pasted over the whole box: its fields exactly",
                     here,
                     other,
                     {copy_from_another_record(other), paste_over_all}});
    cases.push_back({"another record's \"3 \" line pasted at the end",
                     here,
                     {IND_23, df("385", {sub('a', "Dzieci")}), IND_3},
                     {copy_from_another_record(other, 0), paste_at_end(box)}});
    cases.push_back(
        {"this record's \"23\" line deleted, another record's blank line of its text pasted",
         here,
         {df("385", {sub('a', "Dzieci")}), df("385", {sub('a', "Młodzież"), sub('m', "grupa wiekowa")})},
         {delete_line(box, 0),
          copy_from_another_record({IND_3, df("385", {sub('a', "Młodzież"), sub('m', "grupa wiekowa")})}, 1),
          paste_at_end(box)}});
    cases.push_back({"lines of a record whose 385 are all blank show no prefix, and save blank here too",
                     here,
                     {IND_23, df("385", {sub('a', "Dzieci")}), df("385", {sub('a', "Seniorzy")})},
                     {copy_from_another_record({SENIORS}, 0), paste_at_end(box)}});
    cases.push_back({"another record's line of an empty $a shows as \"23 $a\" and saves nothing",
                     here,
                     here,
                     {copy_from_another_record({df("385", {sub('a', "")}, '2', '3')}, 0), paste_at_end(box),
                      expect_box_lines(box, {"23 $a Młodzież $m grupa wiekowa", "## $a Dzieci", "23 $a"})}});

    // Control characters a loaded value held show in the box as they were; a cut and paste of the
    // whole text brings it back through the typing filter, without them, and with each line break
    // a loaded VT, FF or NEL was a line feed.
    const QString odd = QStringLiteral("Opis\u0001 pierwszy\u0002 drugi\u009f trzeci\uFFFC.");
    const QString breaks = QStringLiteral("Opis\r\nksiążki\uFDD0o kotach\u000b i\u000c psach\u0085\uFFFC.");
    const Step cut_and_paste_all = [](MarcEditorDialog& dialog) {
        for (const char* name :
             {"_extra_text:385", "_note_500_text", "desc_text", "_local_970_a_text", "_local_970_b_text"}) {
            press(QString::fromLatin1(name),
                  {{Qt::Key_A, CTRL}, {Qt::Key_X, CTRL}, {Qt::Key_V, CTRL}})(dialog);
        }
    };
    const QList<MarcField> loaded{df("385", {sub('a', odd), sub('m', "grupa wiekowa")}, '2', '3'),
                                  df("385", {sub('a', "Dzieci")}), df("500", {sub('a', odd)}),
                                  df("520", {sub('a', breaks)}),
                                  df("970", {sub('a', breaks), sub('b', odd)})};
    const QString clean = QStringLiteral("Opis pierwszy drugi trzeci.");
    const QString clean_breaks = QStringLiteral("Opis\nksiążki\no kotach\n i\n psach\n.");
    cases.push_back(
        {"select all, cut and paste in the 385, 500, 520 and 970 boxes",
         loaded,
         {df("385", {sub('a', clean), sub('m', "grupa wiekowa")}, '2', '3'), df("385", {sub('a', "Dzieci")}),
          df("500", {sub('a', clean)}), df("520", {sub('a', clean_breaks)}),
          df("970", {sub('a', clean_breaks), sub('b', clean)})},
         {cut_and_paste_all}});
}

// The description and the 970 texts hold line breaks the boxes show as their own paragraphs; an
// edit taken back gives the value as it was loaded.
void add_taken_back_text_cases(std::vector<Case>& cases) {
    const QList<MarcField> loaded{
        df("520", {sub('a', "Opis\r\nksiążki\u2028o kotach.")}),
        df("970", {sub('a', "Z okładki:\r\nkot\u2028pies."), sub('b', "Od\r\nwydawcy\u2028tekst.")})};
    const QStringList boxes{QStringLiteral("desc_text"), QStringLiteral("_local_970_a_text"),
                            QStringLiteral("_local_970_b_text")};
    std::vector<Step> typed_and_undone;
    std::vector<Step> typed_and_erased;
    for (const QString& box : boxes) {
        typed_and_undone.push_back(press(
            box, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_X, {}}, {Qt::Key_Z, Qt::ControlModifier}}));
        typed_and_erased.push_back(
            press(box, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_X, {}}, {Qt::Key_Backspace, {}}}));
    }
    cases.push_back({"\"x\" typed at the end of the description and the 970 texts, then Ctrl+Z",
                     loaded,
                     {},
                     typed_and_undone});
    cases.push_back({"\"x\" typed at the end of the description and the 970 texts, then Backspace",
                     loaded,
                     {},
                     typed_and_erased});
}

// The series entries: each list operation changes the one entry it is made on, or adds one, and
// every other entry is saved as the untouched save gives it, its own indicators (2 and 3 among
// them) included.
void add_series_operation_cases(std::vector<Case>& cases) {
    const QList<MarcField> loaded{
        df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
        df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3'),
        df("800", {sub('a', "Kot, Ewa."), sub('t', "The $1 Million"), sub('x', "1234-5678")}, '0'),
        df("810", {sub('a', "Znak."), sub('t', "Seria")}, '2'),
        df("810", {sub('a', "Polska."), sub('t', "Seria")}, '1'),
        df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '2'),
        df("830", {sub('a', "Seria.")}, ' ', '4'),
    };
    // What the untouched save gives: codes the form lacks dropped, no second indicator.
    const QList<MarcField> untouched{loaded[0],
                                     loaded[1],
                                     df("800", {sub('a', "Kot, Ewa."), sub('t', "The $1 Million")}, '0'),
                                     loaded[3],
                                     loaded[4],
                                     loaded[5],
                                     df("830", {sub('a', "Seria.")})};
    auto with = [&](std::function<void(QList<MarcField>&)> change) {
        QList<MarcField> out = untouched;
        change(out);
        return out;
    };
    auto add = [&](std::string what, QList<MarcField> expected, std::vector<Step> steps) {
        cases.push_back({std::move(what), loaded, std::move(expected), std::move(steps)});
    };
    auto list = [](const char* tag) {
        return QStringLiteral("_series_listboxes:%1").arg(QLatin1String(tag));
    };
    auto form = [](const char* tag, char code) {
        return QStringLiteral("_series_form_vars:%1:%2").arg(QLatin1String(tag)).arg(QLatin1Char(code));
    };
    auto button = [](const char* handler, const char* tag) {
        return click(QStringLiteral("%1:%2").arg(QLatin1String(handler), QLatin1String(tag)));
    };

    add("every row of every series list clicked", untouched, {click_every_row(SERIES_LISTS)});
    add("\"Dodaj\" of a new 800", with([](QList<MarcField>& f) {
            f.insert(3, df("800", {sub('a', "Nowak, Jan"), sub('t', "Seria C")}, '1'));
        }),
        {type_into(form("800", 'a'), QStringLiteral("Nowak, Jan")),
         type_into(form("800", 't'), QStringLiteral("Seria C")), button("_series_add", "800")});
    add("\"Aktualizuj\" of the third 800, a value with a \"$\" kept whole", with([](QList<MarcField>& f) {
            f[2] = df("800", {sub('a', "Kot, Ewa."), sub('t', "The $1 Million"), sub('v', "2")}, '0');
        }),
        {click_row(list("800"), 2), type_into(form("800", 'v'), QStringLiteral("2")),
         button("_series_update", "800")});
    add("\"Aktualizuj\" of the 810 of 2 keeps its 2", with([](QList<MarcField>& f) {
            f[3] = df("810", {sub('a', "Znak."), sub('t', "Seria"), sub('v', "5")}, '2');
        }),
        {click_row(list("810"), 0), type_into(form("810", 'v'), QStringLiteral("5")),
         button("_series_update", "810")});
    add("\"Usuń\" of the first 800", with([](QList<MarcField>& f) { f.removeAt(0); }),
        {click_row(list("800"), 0), button("_series_remove", "800")});
    add("\"Usuń\" of the 811", with([](QList<MarcField>& f) { f.removeAt(5); }),
        {click_row(list("811"), 0), button("_series_remove", "811")});
    add("\"Normalizuj linie\" of every series tag", untouched,
        {button("_sanitize_series_text_widget", "800"), button("_sanitize_series_text_widget", "810"),
         button("_sanitize_series_text_widget", "811"), button("_sanitize_series_text_widget", "830")});
}

// A case saved through the window: one with steps after the steps, reopened and saved again, and
// reopened with every row of every list clicked; an untouched one also after "Odśwież podgląd" and
// after row clicks.
void check_case(const Case& c) {
    SCOPED_TRACE(c.what);
    const MarcRecord record = record_of_case(c);
    const QList<MarcField> expected = c.expected.isEmpty() ? c.fields : c.expected;
    if (!c.steps.empty()) {
        const std::optional<MarcRecord> edited = saved_through_window(record, c.steps);
        expect_fields(edited, expected, "edited, then saved");
        if (edited)
            expect_fields(saved_through_window(*edited), expected, "saved, reopened and saved again");
        if (edited)
            expect_fields(saved_through_window(*edited, {click_every_row_of_every_list()}), expected,
                          "saved, reopened, every row of every list clicked and saved again");
        return;
    }

    const std::optional<MarcRecord> once = saved_through_window(record);
    expect_fields(once, expected, "saved once");
    expect_fields(saved_through_window(record, {click(QStringLiteral("_apply_and_refresh"))}), expected,
                  "refreshed, then saved");
    expect_fields(saved_through_window(record, {click_every_row(SERIES_LISTS)}), expected,
                  "every series row clicked, then saved");
    expect_fields(saved_through_window(record, {click_every_row_of_every_list()}), expected,
                  "every row of every list clicked, then saved");
    if (once) expect_fields(saved_through_window(*once), expected, "saved, reopened and saved again");
}

// A case is told by what it shows, in a failure's message too.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Each case of a table is a test of its own.
class RoundTripCase : public ::testing::TestWithParam<Case> {};

std::vector<Case> untouched_record_cases() {
    std::vector<Case> cases = {
        {"an ISBN with its cancelled one beside another ISBN",
         {df("020", {sub('a', "9788324012345"), sub('z', "8324012345")}),
          df("020", {sub('a', "9788324099999")})}},
        {"two 711 whose second indicators differ",
         {df("711", {sub('a', "Zjazd Historyków.")}, '2', '2'),
          df("711", {sub('a', "Kongres Kultury.")}, '2')}},
        {"a 711 with a blank first indicator after one without",
         {df("711", {sub('a', "Zjazd Historyków.")}, '2'), df("711", {sub('a', "Kongres Kultury.")})}},
        {"two 730 whose second indicators differ",
         {df("730", {sub('a', "Biblia.")}, '0', '2'), df("730", {sub('a', "Koran.")}, '0')}},
        {"two 800 whose first indicators differ; a series has no second indicator",
         {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1', '2'),
          df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria B")}, '0')},
         {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
          df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria B")}, '0')}},
        {"810, 811 and 830 fields keep their first indicators",
         {df("810", {sub('a', "Znak."), sub('t', "Seria")}, '1'),
          df("810", {sub('a', "PWN."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '1'),
          df("830", {sub('a', "Seria.")}, ' ', '0'), df("830", {sub('a', "Inna seria.")}, '1')},
         {df("810", {sub('a', "Znak."), sub('t', "Seria")}, '1'),
          df("810", {sub('a', "PWN."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '1'), df("830", {sub('a', "Seria.")}),
          df("830", {sub('a', "Inna seria.")}, '1')}},
        {"a 385 value holding a token",
         {df("385", {sub('a', "Klub $5 książki"), sub('m', "grupa wiekowa")})}},
        {"series values holding tokens; codes the form lacks still go",
         {df("800", {sub('a', "Lis, Adam."), sub('t', "The $1 Million"), sub('x', "1234-5678")}, '1'),
          df("830", {sub('a', "Seria $v 2."), sub('n', "3")}, '0')},
         {df("800", {sub('a', "Lis, Adam."), sub('t', "The $1 Million")}, '1'),
          df("830", {sub('a', "Seria $v 2."), sub('n', "3")}, '0')}},
        {"260 punctuated before a further place",
         {df("260", {sub('a', "Warszawa ;"), sub('b', "Wydawnictwo Naukowe PWN ;"), sub('c', "2010.")})},
         {df("260", {sub('a', "Warszawa :"), sub('b', "Wydawnictwo Naukowe PWN,"), sub('c', "2010.")})}},
        {"800 with a forename, then a family name",
         {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
          df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3')}},
        {"800 with a family name, then a forename",
         {df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3'),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1')}},
        {"810 inverted, then in direct order",
         {df("810", {sub('a', "Polska."), sub('t', "Seria")}, '1'),
          df("810", {sub('a', "Znak."), sub('t', "Seria")}, '2')}},
        {"810 in direct order, then inverted",
         {df("810", {sub('a', "Znak."), sub('t', "Seria")}, '2'),
          df("810", {sub('a', "Polska."), sub('t', "Seria")}, '1')}},
        {"811 inverted, then in direct order",
         {df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '2')}},
        {"811 in direct order, then inverted",
         {df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '2'),
          df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0')}},
        {"an entry in every list the forms fill; the 490 as its rule punctuates it",
         {df("246", {sub('a', "Hobbit")}, '1', '3'),
          df("490", {sub('a', "Seria z Kotem ;"), sub('v', "3")}, '1'),
          df("600", {sub('a', "Lis, Adam"), sub('2', "DBN")}, '1', '7'),
          df("648", {sub('a', "1901-2000"), sub('2', "DBN")}, ' ', '7'),
          df("651", {sub('a', "Polska"), sub('2', "DBN")}, ' ', '7'),
          df("700", {sub('a', "Nowak, Anna,"), sub('e', "tł.")}, '1'),
          df("700", {sub('a', "Kot, Ewa."), sub('t', "Wiersze.")}, '1'),
          df("910", {sub('a', "Koty"), sub('2', "VKR")})},
         {df("246", {sub('a', "Hobbit")}, '1', '3'),
          df("490", {sub('a', "Seria z Kotem,"), sub('v', "3.")}, '1'),
          df("600", {sub('a', "Lis, Adam"), sub('2', "DBN")}, '1', '7'),
          df("648", {sub('a', "1901-2000"), sub('2', "DBN")}, ' ', '7'),
          df("651", {sub('a', "Polska"), sub('2', "DBN")}, ' ', '7'),
          df("700", {sub('a', "Nowak, Anna,"), sub('e', "tł.")}, '1'),
          df("700", {sub('a', "Kot, Ewa."), sub('t', "Wiersze.")}, '1'),
          df("910", {sub('a', "Koty"), sub('2', "VKR")})}},
        {"initials closing a name, with and without a role",
         {df("100", {sub('a', "Tolkien, J. R. R."), sub('e', "autor")}, '1'),
          df("700", {sub('a', "Rowling, J. K.")}, '1')},
         {df("100", {sub('a', "Tolkien, J. R. R.,"), sub('e', "autor.")}, '1'),
          df("700", {sub('a', "Rowling, J. K.")}, '1')}},
        {"two 385 that would print alike but for the doubled \"$\"",
         {df("385", {sub('a', "Dorośli $m grupa wiekowa")}),
          df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")})}},
        {"two 800 that would print alike but for the doubled \"$\"",
         {df("800", {sub('t', "Seria $v 1")}, '1'), df("800", {sub('t', "Seria"), sub('v', "1")}, '1')}},
        {"the description and both 970 texts keep their line breaks while they are left alone",
         {df("520", {sub('a', "Opis\r\nksiążki.\rDruga\u2028trzecia\u2029czwarta\uFDD0piąta.")}),
          df("970", {sub('a', "Z okładki:\r\nkot\u2029pies."), sub('b', "Od\rwydawcy\u2028\uFDD0tekst.")})}},
        {"a line break used as a subfield code; a series drops the code as one its form lacks",
         {df("385", {sub('a', "Dzieci"), SubfieldPair{QChar(0x2028), "x"}, sub('m', "grupa wiekowa")}),
          df("800", {sub('a', "Lis, Adam."), SubfieldPair{QChar(0x2029), "y"}, sub('t', "Seria")}, '1'),
          df("800", {sub('a', "Kot, Ewa."), SubfieldPair{QChar(0xFDD0), "z"}, sub('t', "Seria")}, '3')},
         {df("385", {sub('a', "Dzieci"), SubfieldPair{QChar(0x2028), "x"}, sub('m', "grupa wiekowa")}),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Seria")}, '1'),
          df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria")}, '3')}},
        {"soft hyphens, a zero-width space, a word joiner and U+FEFF loaded in an entry, a note, the "
         "description, a 385, a series value and a heading",
         {df("250", {sub('a', "Wyd.\u20602, po\u00ADpra\u00ADwione.")}),
          df("385", {sub('a', "Dzieci\u200B starsze"), sub('m', "grupa wiekowa")}),
          df("500", {sub('a', "\uFEFFUwa\u00ADga.")}), df("520", {sub('a', "Opo\u00ADwia\u00ADdania.")}),
          df("650", {sub('a', "Psy do\u00ADmowe"), sub('2', "DBN")}, ' ', '7'),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Se\u00ADria\u200BA")}, '1')}},
        {"a no-break space and a tab in an entry, a note, the description, a 385 and a series value",
         {df("250", {sub('a', "Wyd.\u00a02.")}),
          df("385", {sub('a', "Dzieci\u00a0starsze"), sub('m', "grupa wiekowa")}),
          df("500", {sub('a', "Tom\u00a01\tcz. 2.")}), df("520", {sub('a', "Opis\u00a0książki.")}),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Seria\u00a0A")}, '1')}},
    };
    // A value holding a line break, of every kind the text boxes know, stays one field with one
    // blank in its place.
    for (const auto& [kind, brk] : {std::pair{"LF", "\n"}, std::pair{"CR", "\r"}, std::pair{"CR LF", "\r\n"},
                                    std::pair{"U+2028", "\u2028"}, std::pair{"U+2029", "\u2029"},
                                    std::pair{"U+FDD0", "\uFDD0"}, std::pair{"U+FDD1", "\uFDD1"}}) {
        auto with_break = [brk](const char* first, const char* second) {
            return QString::fromUtf8(first) + QString::fromUtf8(brk) + QString::fromUtf8(second);
        };
        auto with_blank = [](const char* first, const char* second) {
            return QString::fromUtf8(first) + ' ' + QString::fromUtf8(second);
        };
        QList<MarcField> fields{
            df("385", {sub('a', with_break("Dzieci", "starsze")), sub('m', "grupa wiekowa")})};
        QList<MarcField> expected{
            df("385", {sub('a', with_blank("Dzieci", "starsze")), sub('m', "grupa wiekowa")})};
        for (const char* note : {"500", "501", "504", "505", "521", "546", "586"}) {
            fields.append(df(note, {sub('a', with_break("Pierwsza linia uwagi.", "Druga linia uwagi."))}));
            expected.append(df(note, {sub('a', with_blank("Pierwsza linia uwagi.", "Druga linia uwagi."))}));
        }
        fields.append(df("800", {sub('a', "Lis, Adam."), sub('t', with_break("Seria", "starsza"))}, '1'));
        expected.append(df("800", {sub('a', "Lis, Adam."), sub('t', with_blank("Seria", "starsza"))}, '1'));
        cases.push_back({kind, fields, expected});
    }
    return cases;
}

std::vector<Case> cataloguers_edit_cases() {
    std::vector<Case> cases;
    add_user_action_cases(cases);
    add_reported_key_cases(cases);
    return cases;
}

std::vector<Case> brought_back_cases() {
    std::vector<Case> cases;
    add_brought_back_cases(cases);
    add_taken_back_text_cases(cases);
    return cases;
}

std::vector<Case> multi_step_cases() {
    std::vector<Case> cases;
    add_multi_step_cases(cases);
    return cases;
}

std::vector<Case> clipboard_cases() {
    std::vector<Case> cases;
    add_clipboard_cases(cases);
    return cases;
}

std::vector<Case> series_operation_cases() {
    std::vector<Case> cases;
    add_series_operation_cases(cases);
    return cases;
}

using AnUntouchedRecord = RoundTripCase;
using ACataloguersEdit = RoundTripCase;
using WhatIsBroughtBackToItsText = RoundTripCase;
using KeysUndoneToTheEnd = RoundTripCase;
using LinesFromTheClipboard = RoundTripCase;
using ASeriesOperation = RoundTripCase;

}  // namespace

TEST_P(AnUntouchedRecord, IsSavedAsTheRulesGiveIt) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, AnUntouchedRecord, ::testing::ValuesIn(untouched_record_cases()),
                         orb::testing::NamedByWhat());

// The cataloguer's own edits, with real keys, pastes and clicks.
TEST_P(ACataloguersEdit, ChangesWhatItIsMadeOnAndKeepsEveryOtherField) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, ACataloguersEdit, ::testing::ValuesIn(cataloguers_edit_cases()),
                         orb::testing::NamedByWhat());

// Lines and values taken back by an undo, typed back, cut and pasted, moved.
TEST_P(WhatIsBroughtBackToItsText, SavesWhatItsTextSays) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, WhatIsBroughtBackToItsText,
                         ::testing::ValuesIn(brought_back_cases()), orb::testing::NamedByWhat());

// Longer sequences taken back to the end.
TEST_P(KeysUndoneToTheEnd, GiveTheUntouchedSave) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, KeysUndoneToTheEnd, ::testing::ValuesIn(multi_step_cases()),
                         orb::testing::NamedByWhat());

// Lines brought by the clipboard.
TEST_P(LinesFromTheClipboard, AreItsPlainText) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, LinesFromTheClipboard, ::testing::ValuesIn(clipboard_cases()),
                         orb::testing::NamedByWhat());

// Every list operation of the series on one entry, and the other entries as loaded.
TEST_P(ASeriesOperation, ChangesItsOwnEntryAndNoOther) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, ASeriesOperation, ::testing::ValuesIn(series_operation_cases()),
                         orb::testing::NamedByWhat());

namespace {

// The clipboard as another program may leave it: plain text, and beside it a form that claims to be
// the editor's own copy of lines with fields of their own.
Step clipboard_with_own_form(const QString& text, const QString& claimed_text) {
    return [=](MarcEditorDialog&) {
        auto* data = new QMimeData;
        data->setText(text);
        const QJsonObject line{
            {"text", claimed_text},
            {"fields", QJsonObject{{"pairs", QJsonArray{QJsonArray{"a", "Coś zupełnie innego"},
                                                        QJsonArray{"9", "ukryte"}}},
                                   {"indicators", "77"}}}};
        const QJsonObject copy{{"text", claimed_text}, {"lines", QJsonArray{line}}};
        data->setData(QStringLiteral("application/x-orbisca-fostra-lines"),
                      QJsonDocument(copy).toJson(QJsonDocument::Compact));
        QApplication::clipboard()->setMimeData(data);
    };
}

std::vector<Case> paste_cases() {
    const QString box = BOX_385;
    const QString odd = QStringLiteral("Uwaga") + QChar(0) + QStringLiteral("\u001b\u007f\u009f\uFFFE") +
                        QChar(0xD800) + QStringLiteral(" tekst.");
    const Step paste_over_all = press(box, {{Qt::Key_A, CTRL}, {Qt::Key_V, CTRL}});
    std::vector<Case> cases{
        {"a form of lines whose fields say otherwise than the plain text",
         {IND_23},
         {df("385", {sub('a', "Seniorzy")})},
         {clipboard_with_own_form(QStringLiteral("$a Seniorzy"), QStringLiteral("$a Seniorzy")),
          paste_over_all, expect_box_lines(box, {"$a Seniorzy"})}},
        {"control characters in a plain text that the other form repeats",
         {IND_23, df("500", {sub('a', "Stara uwaga.")}), df("520", {sub('a', "Stary opis.")})},
         {df("385", {sub('a', "Uwaga tekst.")}), df("500", {sub('a', "Uwaga tekst.")}),
          df("520", {sub('a', "Uwaga tekst.")})},
         {clipboard_with_own_form(odd, odd), paste_over_all,
          press(QStringLiteral("_note_500_text"), {{Qt::Key_A, CTRL}, {Qt::Key_V, CTRL}}),
          press(QStringLiteral("desc_text"), {{Qt::Key_A, CTRL}, {Qt::Key_V, CTRL}})}},
    };
    return cases;
}

using APaste = RoundTripCase;

}  // namespace

// Whatever else the clipboard carries, a paste is its plain text through the typing filter: the
// box shows it, and the save writes what the box shows.
TEST_P(APaste, IsTheClipboardsPlainTextWhateverElseItCarries) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, APaste, ::testing::ValuesIn(paste_cases()),
                         orb::testing::NamedByWhat());

// "Szablon 800 z 490" adds one entry and every loaded entry is saved as the untouched save gives it.
TEST(EditorRoundTrip, TheTemplateAddsAnEntryAndLeavesEveryOtherItsField) {
    const QList<MarcField> loaded{df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
                                  df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3'),
                                  df("810", {sub('a', "Znak."), sub('t', "Seria")}, '2')};
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    args.record = record_of_case({"", loaded});
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    type_into(QStringLiteral("_490_a_var"), QStringLiteral("Przygody / Jan Nowak"))(dialog);
    type_into(QStringLiteral("_490_v_var"), QStringLiteral("3"))(dialog);
    click(QStringLiteral("_490_to_800_template"))(dialog);
    ASSERT_TRUE(boxes.wait_for(1));
    click(QStringLiteral("_on_save"))(dialog);
    ASSERT_TRUE(dialog.result().has_value());
    EXPECT_EQ(boxes.seen().size(), 1u);
    QList<MarcField> expected = loaded;
    expected.insert(2, df("800", {sub('a', "Nowak, Jan"), sub('t', "Przygody"), sub('v', "3")}, '1'));
    expect_fields(dialog.result()->record, expected, "the template's entry added");
}

namespace {

// A sequence of keys chosen by a seeded generator over the 385 box: typing (a "$$" and an
// indicator prefix among it), Backspace and Delete, Enter, lines joined, a line cut and pasted
// elsewhere, select all and Delete, the box left with only white space, "Dodaj grupę" and "Dodaj
// wiek", undo and redo, and new edits after an undo. The same seed gives
// the same keys on the same text, so two windows can take the same sequence.
Step random_keys(const QString& box_name, unsigned seed, int count) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        QApplication::clipboard()->clear();
        std::mt19937 random(seed);
        auto pick = [&](int n) { return n > 0 ? int(random() % unsigned(n)) : 0; };
        auto to_line = [&] {
            const int line = pick(box->document()->blockCount());
            go_to_line(box, line);
            return line;
        };
        auto right = [&](int n) {
            for (int i = 0; i < n; ++i) QTest::keyClick(box, Qt::Key_Right);
        };
        auto press_button = [&](const char* handler) {
            auto* button = dialog.context().widgets.get<QPushButton>(QString::fromLatin1(handler));
            ASSERT_TRUE(button) << handler;
            QTest::mouseClick(button, Qt::LeftButton);
            box->setFocus();
        };
        for (int i = 0; i < count; ++i) {
            switch (pick(28)) {
                case 0:
                case 1:
                case 2:
                    to_line();
                    QTest::keyClick(box, Qt::Key_End);
                    type_text(box, QStringLiteral("x"));
                    break;
                case 3:
                    to_line();
                    right(pick(2) ? 0 : 4);
                    QTest::keyClick(box, Qt::Key_Backspace);
                    break;
                case 4:
                    to_line();
                    if (pick(2)) QTest::keyClick(box, Qt::Key_End);
                    QTest::keyClick(box, Qt::Key_Delete);
                    break;
                case 5:
                    to_line();
                    right(pick(2) * 3);
                    QTest::keyClick(box, Qt::Key_Return);
                    break;
                case 6:
                case 7:
                    to_line();
                    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
                    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
                    to_line();
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                    break;
                case 8:
                    to_line();
                    QTest::keyClick(box, Qt::Key_End);
                    type_text(box, QStringLiteral(" $x y"));
                    break;
                case 9:
                    to_line();
                    QTest::keyClick(box, Qt::Key_End);
                    type_text(box, QStringLiteral(" $$"));
                    break;
                case 10:
                    to_line();
                    type_text(box, pick(2) ? QStringLiteral("1# ") : QStringLiteral("## $a "));
                    break;
                case 11:
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(box, Qt::Key_Delete);
                    break;
                case 12:
                case 13:
                case 14:
                case 15:
                case 16:
                case 17:
                case 18:
                    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
                    break;
                case 19:
                case 20:
                case 21:
                    // A new edit after an undo: the redo steps are gone.
                    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
                    to_line();
                    QTest::keyClick(box, Qt::Key_End);
                    type_text(box, QStringLiteral("z"));
                    break;
                case 24:
                    press_button("_extra_add_385_group");
                    break;
                case 25:
                    press_button("_extra_add_385_age");
                    break;
                case 26:
                    // The box left holding only white space, a blank or an empty line, and at times
                    // a button's line added to it.
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(box, Qt::Key_Delete);
                    QTest::keyClick(box, pick(2) ? Qt::Key_Return : Qt::Key_Space);
                    if (pick(2)) press_button(pick(2) ? "_extra_add_385_group" : "_extra_add_385_age");
                    break;
                default:
                    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                    break;
            }
        }
    };
}

// The box's lines, as the cataloguer sees them when the step runs.
Step keep_box_lines(const QString& box_name, std::shared_ptr<QStringList> lines) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = dialog.context().widgets.get<QPlainTextEdit>(box_name);
        ASSERT_TRUE(box);
        *lines = box->toPlainText().split(QLatin1Char('\n'));
    };
}

// A seed of the key sequences, each a test of its own, and whether its keys leave loaded lines
// standing among changed ones (so that the first check has lines to judge) or none at all.
struct KeySeed {
    unsigned seed;
    bool leaves_loaded_lines;
};
void PrintTo(const KeySeed& s, std::ostream* os) { *os << "seed " << s.seed; }

class AnyKeys : public ::testing::TestWithParam<KeySeed> {};

// What a save through the window comes to: the saved 385s, or the text of the one box that refused
// it while the window stayed open.
struct SaveOutcome {
    std::optional<QList<MarcField>> saved;
    QString refusal;
    bool operator==(const SaveOutcome&) const = default;
};
SaveOutcome save_outcome(const MarcRecord& record, const std::vector<Step>& steps) {
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    args.record = record;
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Step& step : steps) step(dialog);
    orb::editor::testing::click_handler(dialog, QStringLiteral("_on_save"));
    SaveOutcome outcome;
    if (dialog.result()) outcome.saved = fields_of(dialog.result()->record, {QStringLiteral("385")});
    EXPECT_EQ(boxes.seen().size(), outcome.saved ? 0u : 1u);
    if (!boxes.seen().empty()) outcome.refusal = boxes.seen().front().text;
    return outcome;
}

std::string seed_name(const ::testing::TestParamInfo<KeySeed>& info) {
    return "Seed" + std::to_string(info.param.seed);
}

}  // namespace

// Sequences of 25 to 80 keys over 385 lines that print alike but for their prefixes or a doubled
// "$", one with an empty $a and one with an untrimmed value. Three things hold for every sequence:
// - every line that reads as a loaded line is saved as that line's field, and only the lines that
//   hold a subfield are saved, one field a line;
// - undo to the end gives the untouched save, field for field;
// - undo to the end, then redo to the end, gives the save of redo to the end straight after the keys.
TEST_P(AnyKeys, SaveWhatTheBoxShowsAndUndoneToTheEndTheUntouchedSave) {
    const QString box = BOX_385;
    // The first has indicators "3 ": a line that loses its prefix saves two blanks.
    const QList<MarcField> seven{IND_3,
                                 ONE_A,
                                 A_AND_M,
                                 SENIORS,
                                 df("385", {sub('a', "")}, '2', '3'),
                                 df("385", {sub('a', "Młodzież")}, '1'),
                                 df("385", {sub('a', " Dzieci "), sub('m', "grupa wiekowa")}, '2')};
    const QList<MarcField> loaded = seven + seven + seven;
    const MarcRecord record = record_of_case({"", loaded});
    auto loaded_lines = std::make_shared<QStringList>();
    ASSERT_TRUE(saved_through_window(record, {keep_box_lines(box, loaded_lines)}));
    ASSERT_EQ(loaded_lines->size(), loaded.size());
    // The loaded lines that say all of their field, by their text.
    QHash<QString, MarcField> said;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(loaded_lines->at(i));
        if (!read.refused() && read->pairs == loaded[i].subfields() && read->ind1 == loaded[i].indicator1() &&
            read->ind2 == loaded[i].indicator2())
            said.insert(loaded_lines->at(i), loaded[i]);
    }
    ASSERT_EQ(said.size(), 5);  // all but the empty $a and the untrimmed value, by their text

    const unsigned seed = GetParam().seed;
    const int count = 25 + int((seed * 13) % 56);
    auto final_lines = std::make_shared<QStringList>();
    const SaveOutcome outcome =
        save_outcome(record, {random_keys(box, seed, count), keep_box_lines(box, final_lines)});
    int lines_checked = 0;
    // A text with a line the reader refuses is refused by its first such line, number and text.
    qsizetype refused = -1;
    for (qsizetype i = 0; refused < 0 && i < final_lines->size(); ++i) {
        if (_parse_subfield_line_with_ind(final_lines->at(i)).refused()) refused = i;
    }
    if (refused >= 0) {
        EXPECT_FALSE(outcome.saved);
        const QString named = QStringLiteral("Wiersz %1 pola 385 nie daje się odczytać: „%2”.")
                                  .arg(refused + 1)
                                  .arg(final_lines->at(refused));
        EXPECT_TRUE(outcome.refusal.contains(named)) << outcome.refusal.toStdString();
    } else if (*final_lines == *loaded_lines) {
        ASSERT_TRUE(outcome.saved) << outcome.refusal.toStdString();
        EXPECT_TRUE(*outcome.saved == loaded) << "the keys gave the loaded text back:\n"
                                              << described(*outcome.saved);
    } else {
        ASSERT_TRUE(outcome.saved) << outcome.refusal.toStdString();
        const QList<MarcField>& saved = *outcome.saved;
        QStringList with_pairs;
        for (const QString& line : *final_lines) {
            if (!_parse_subfield_line_with_ind(line)->pairs.isEmpty()) with_pairs.append(line.trimmed());
        }
        ASSERT_EQ(saved.size(), with_pairs.size()) << final_lines->join('\n').toStdString();
        for (qsizetype i = 0; i < with_pairs.size(); ++i) {
            if (!said.contains(with_pairs[i])) continue;
            ++lines_checked;
            EXPECT_TRUE(saved[i] == said.value(with_pairs[i]))
                << with_pairs[i].toStdString() << "\nsaved: " << described({saved[i]});
        }
    }
    if (refused < 0) {
        EXPECT_EQ(lines_checked > 0, GetParam().leaves_loaded_lines) << lines_checked;
    }
    const SaveOutcome redone = save_outcome(record, {random_keys(box, seed, count), redo_to_the_end(box)});
    expect_fields(saved_through_window(record, {random_keys(box, seed, count), undo_to_the_end(box)}), loaded,
                  "undone to the end");
    // Saved or refused, the text redone after undoing everything comes to the same.
    EXPECT_TRUE(save_outcome(record, {random_keys(box, seed, count), undo_to_the_end(box),
                                      redo_to_the_end(box)}) == redone)
        << "undone, then redone to the end: " << redone.refusal.toStdString();
}
INSTANTIATE_TEST_SUITE_P(EditorRoundTrip, AnyKeys,
                         ::testing::Values(KeySeed{1, false}, KeySeed{2, false}, KeySeed{3, false},
                                           KeySeed{12, false}, KeySeed{14, true}, KeySeed{21, false},
                                           KeySeed{33, false}, KeySeed{35, true}, KeySeed{38, true},
                                           KeySeed{39, true}),
                         seed_name);

// A loaded entry selected shows its blank indicator as empty; "Aktualizuj" with that form keeps the
// blank, whatever the form's indicator entries held before, and the save writes it.
TEST(EditorRoundTrip, AnEntryUpdatedUnchangedKeepsItsBlankIndicator) {
    struct ListCase {
        const char* tag;
        MarcField first;
        MarcField second;
        const char* ind2_var;
        QString second_line;
    };
    const std::vector<ListCase> cases = {
        {"711", df("711", {sub('a', "Zjazd Historyków.")}, '2', '2'),
         df("711", {sub('a', "Kongres Kultury.")}, '2'), "_711_ind2_var", "Kongres Kultury. [ind1=2 ind2= ]"},
        {"730", df("730", {sub('a', "Biblia.")}, '0', '2'), df("730", {sub('a', "Koran.")}, '0'),
         "_730_ind2_var", "Koran. [ind1=0 ind2= ]"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.tag);
        MessageBoxCatcher boxes;
        MarcEditorArgs args;
        args.record = record_of_case({"", {c.first, c.second}});
        MarcEditorDialog dialog(nullptr, args);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EditorContext& ctx = dialog.context();
        const QString tag = QString::fromLatin1(c.tag);
        auto* list = ctx.widgets.get<QListWidget>(QStringLiteral("_%1_list").arg(tag));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), c.second_line);
        // The form-wide entries come from the first field.
        EXPECT_EQ(ctx.form.value(QString::fromLatin1(c.ind2_var)), QStringLiteral("2"));
        list->setCurrentRow(1);
        EXPECT_EQ(ctx.form.value(QString::fromLatin1(c.ind2_var)), QString());
        QTest::mouseClick(ctx.widgets.get<QPushButton>(QStringLiteral("_%1_update").arg(tag)),
                          Qt::LeftButton);
        EXPECT_EQ(list->item(1)->text(), c.second_line);
        list->setCurrentRow(0);
        QTest::mouseClick(ctx.widgets.get<QPushButton>(QStringLiteral("_on_save")), Qt::LeftButton);
        ASSERT_TRUE(dialog.result().has_value());
        EXPECT_TRUE(fields_of(dialog.result()->record, {tag}) == (QList<MarcField>{c.first, c.second}))
            << described(fields_of(dialog.result()->record, {tag}));
        EXPECT_TRUE(boxes.seen().empty());
    }
}

// "Wskaźnik 1" chosen by hand with the keys, between row clicks, rewrites no loaded series line:
// each keeps its own field's first indicator, wherever it stands.
TEST(EditorRoundTrip, AFirstIndicatorChosenByHandLeavesEveryLoadedLineItsOwn) {
    const QList<MarcField> loaded = {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
                                     df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3')};
    const std::optional<MarcRecord> saved = saved_through_window(
        record_of_case({"", loaded}),
        {click_every_row({QStringLiteral("_series_listboxes:800")}),
         [](MarcEditorDialog& dialog) {
             auto* box = dialog.context().widgets.get<QComboBox>(QStringLiteral("_ind_defaults:800:1"));
             ASSERT_TRUE(box);
             // The second row, clicked last, shows its own "3" as no value; the first shows its "1".
             EXPECT_EQ(box->currentIndex(), -1);
             click_row(QStringLiteral("_series_listboxes:800"), 0)(dialog);
             ASSERT_EQ(box->currentText(), QStringLiteral("1"));
             QTest::keyClick(box, Qt::Key_Up);
             ASSERT_EQ(box->currentText(), QStringLiteral("0"));
         },
         click_every_row({QStringLiteral("_series_listboxes:800")})});
    expect_fields(saved, loaded, "chosen by hand");
}

namespace {

// Whether the platform carries a drag: the offscreen one ends every drag at once, with nothing
// dropped.
bool platform_carries_drags() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

// This test run again in a process of its own on an X server of its own (Xvfb, started by
// xvfb-run), where a drag is carried as on a desktop; whether it passed there.
::testing::AssertionResult passes_under_x_server(const QString& xvfb_run) {
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.json"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfb_run, {QStringLiteral("-a"), QStringLiteral("-s"),
                           QStringLiteral("-screen 0 1600x1200x24"), QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name()),
                           QStringLiteral("--gtest_output=json:%1").arg(report)});
    if (!child.waitForFinished(180000)) return ::testing::AssertionFailure() << "the run did not end";
    const QString output = QString::fromUtf8(child.readAll());
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no report:\n" << output.toStdString();
    // The report, not the exit code: the X libraries keep some memory to the end, which the leak
    // check of a sanitized build would count.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray suites = root.value(QStringLiteral("testsuites")).toArray();
    const QJsonArray tests =
        suites.isEmpty() ? QJsonArray() : suites.first().toObject().value("testsuite").toArray();
    if (tests.size() != 1 || root.value(QStringLiteral("failures")).toInt() != 0 ||
        tests.first().toObject().value(QStringLiteral("result")).toString() != u"COMPLETED")
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

// A whole line (its line break included) selected with the keys and dragged with the mouse to the
// start of another line, dropped there through the box's own drop handling.
Step drag_line(const QString& box_name, int line, int to_line) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, box_name);
        ASSERT_TRUE(box);
        for (QWidget* w = box->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(box);
        }
        box->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
        QApplication::processEvents();
        go_to_line(box, line);
        QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
        QTextCursor inside(box->document());
        inside.setPosition(box->textCursor().selectionStart() + 3);
        const QPoint from = box->cursorRect(inside).center();
        QTextCursor target(box->document());
        target.setPosition(box->document()->findBlockByNumber(to_line).position());
        const QPoint to = box->cursorRect(target).center();
        QWidget* viewport = box->viewport();
        auto dropped = std::make_shared<bool>(false);
        // The drag runs its own event loop once it has started; the rest of the gesture comes from
        // inside that loop.
        auto* gesture = new QTimer(viewport);
        QObject::connect(gesture, &QTimer::timeout, viewport, [box, viewport, to, dropped, gesture] {
            if (!box->findChild<QDrag*>()) return;
            gesture->stop();
            QTest::mouseMove(viewport, to + QPoint(0, 2));
            QTest::mouseMove(viewport, to);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
            *dropped = true;
        });
        gesture->start(20);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        const int far = QApplication::startDragDistance() + 10;
        QTest::mouseMove(viewport, from + QPoint(far, 0));
        QTest::mouseMove(viewport, from + QPoint(far, far));
        const bool done = orb::testing::wait_until([dropped] { return *dropped; });
        delete gesture;
        ASSERT_TRUE(done) << "no drag started";
        QApplication::processEvents();
    };
}

}  // namespace

// A line dragged with the mouse inside the 385 box takes its prefix along, and the lines it passes,
// two of which would print alike but for a doubled "$", stay what they say; the saved fields follow
// the new order of the lines. On the offscreen platform, which carries no drag, the test runs itself
// again under Xvfb.
TEST(EditorRoundTrip, ALineDraggedInsideTheBoxKeepsItsFieldAndSoDoTheLinesItPasses) {
    if (!platform_carries_drags()) {
        const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb_run.isEmpty())
            GTEST_SKIP() << "the offscreen platform carries no drag and no X server (xvfb-run) is installed";
        EXPECT_TRUE(passes_under_x_server(xvfb_run));
        return;
    }
    const QString box = QStringLiteral("_extra_text:385");
    const MarcField one_a = df("385", {sub('a', "Dorośli $m grupa wiekowa")});
    const MarcField a_and_m = df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")});
    const MarcField ind_23 = df("385", {sub('a', "Młodzież"), sub('m', "grupa wiekowa")}, '2', '3');
    const MarcField ind_3 = df("385", {sub('a', "Seniorzy")}, '3');
    struct DragCase {
        const char* what;
        QList<MarcField> loaded;
        int line;
        int to_line;
        QList<MarcField> expected;
    };
    const std::vector<DragCase> cases = {
        {"the \"23\" line dragged up over the two that print alike",
         {one_a, a_and_m, ind_23, ind_3},
         2,
         0,
         {ind_23, one_a, a_and_m, ind_3}},
        {"the \"23\" line dragged down over the first that prints alike",
         {ind_23, one_a, a_and_m, ind_3},
         0,
         2,
         {one_a, ind_23, a_and_m, ind_3}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MarcRecord> edited =
            saved_through_window(record_of_case({"", c.loaded}), {drag_line(box, c.line, c.to_line)});
        expect_fields(edited, c.expected, "dragged, then saved");
        if (edited)
            expect_fields(saved_through_window(*edited), c.expected, "saved, reopened and saved again");
    }
}
