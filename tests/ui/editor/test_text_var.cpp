// The editor's text boxes and entries driven with real keys, the real clipboard and real input
// method events: what no record should get never reaches a value, whole code points counted; an
// entry that had to drop something keeps its undo history; and what is copied, cut or pasted
// keeps its text as it stands, no-break spaces included, through a real save of the editor.
#include "ui/editor/text_var.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "support/record_builders.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::sub;

namespace {

const QString U_10FFFF = QString::fromUcs4(U"\U0010FFFF");
const QString U_1FFFE = QString::fromUcs4(U"\U0001FFFE");
const QString HIGH_ALONE(QChar(0xD834));
const QString LOW_ALONE(QChar(0xDD1E));
// U+1D11E MUSICAL SYMBOL G CLEF: a code point beyond the first plane that is typable.
const QString CLEF = QString::fromUcs4(U"\U0001D11E");

TEST(TypedText, ReadsWholeCodePoints) {
    struct Case {
        const char* what;
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"noncharacters beyond the first plane", "a" + U_10FFFF + "b" + U_1FFFE + "c", "abc"},
        {"a character beyond the first plane", "a" + CLEF, "a" + CLEF},
        {"a high surrogate alone, inside and at the end", "a" + HIGH_ALONE + "b" + HIGH_ALONE, "ab"},
        {"a low surrogate alone, at the start", LOW_ALONE + "a", "a"},
        {"a pair written the wrong way round", "a" + LOW_ALONE + HIGH_ALONE + "b", "ab"},
        {"a high surrogate before a pair", HIGH_ALONE + CLEF, CLEF},
        {"a no-break space and a line feed stay, a tab is a blank", "a\u00A0b\tc\nd", "a\u00A0b c\nd"},
        {"CR LF is one line feed", "c\r\nd", "c\nd"},
        {"every other line break is a line feed", "a\rb\u000Bc\u000Cd\u0085e\u2028f\u2029g",
         "a\nb\nc\nd\ne\nf\ng"},
        {"LF CR is two line feeds", "a\n\rb", "a\n\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_text(c.typed), c.kept) << c.what;
    // In a single-line entry each of them, the line feed included, is one blank.
    EXPECT_EQ(typed_line(QStringLiteral("a\r\nb\nc\u000Bd\u2029e\u0007")), "a b c d e");
}

// A single-line entry takes the text as one line: the line breaks and tabs at the text's own ends
// go and the blanks among them stay; inside, a run of line breaks with the white space beside it is
// one blank, and a tab elsewhere one blank.
TEST(TypedText, ALineLosesTheLineBreaksAndTabsAtItsEnds) {
    struct Case {
        const char* what;
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"CR LF at the end", "Koty\r\n", "Koty"},
        {"a paragraph separator at the end", "Koty\u2029", "Koty"},
        {"a tab at the start", "\tKoty", "Koty"},
        {"line breaks and tabs around", "\r\n\t Koty \t\n", " Koty "},
        {"the blanks before a line end stay", "008  \r\n", "008  "},
        {"the blanks among the line ends stay", "a \n \r\n", "a  "},
        {"two paragraphs are one blank apart", "Koty\r\n\r\ni psy", "Koty i psy"},
        {"with the blanks and tabs beside the breaks", "Koty \t\n \n\ti psy", "Koty i psy"},
        {"a tab inside is a blank", "Koty\t\ti psy", "Koty  i psy"},
        {"blanks inside stay", "Koty  i psy", "Koty  i psy"},
        {"nothing but line ends", "\r\n\t\u2028", ""},
        {"blanks alone stay", "  ", "  "},
        {"what no record gets goes before the ends are read", "Koty\u200B\n\u00AD", "Koty"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_line(c.typed), c.kept) << c.what;
}

// Only the characters that show nothing and yet part a word go; every one that shows, or shapes
// how a script joins or runs, stays.
TEST(TypedText, DropsWhatShowsNothingAndKeepsWhatShapesTheText) {
    struct Case {
        const char* what;
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"soft hyphens", "opo\u00ADwia\u00ADdania", "opowiadania"},
        {"a zero-width space", "opowiadania\u200B z", "opowiadania z"},
        {"a word joiner", "Wyd.\u20602", "Wyd.2"},
        {"U+FEFF, at the start and inside", "\uFEFFKoty\uFEFF domowe", "Koty domowe"},
        {"no-break spaces: plain, narrow, figure", "Tom\u00A01 cz.\u202F2 s.\u20073",
         "Tom\u00A01 cz.\u202F2 s.\u20073"},
        {"the zero-width joiners", "a\u200Cb\u200Dc", "a\u200Cb\u200Dc"},
        {"the direction marks", "\u200Eabc\u200F \u061Cd", "\u200Eabc\u200F \u061Cd"},
        {"the embeddings and the pop around a copied text", "\u202AKoty\u202C \u202Bpsy\u202C", "Koty psy"},
        {"the overrides", "\u202Dabc\u202E", "abc"},
        {"the isolates", "\u2066a\u2067b\u2068c\u2069", "abc"},
        {"the invisible operators", "x\u2061y\u2062z\u2063w\u2064v", "xyzwv"},
        {"the Mongolian vowel separator", "a\u180Eb", "ab"},
        {"the annotation characters", "\uFFF9Koty\uFFFApsy\uFFFB", "Kotypsy"},
        {"a variation selector", "\u2764\uFE0F", "\u2764\uFE0F"},
        {"the narrow no-break space after the overrides", "1\u202F000", "1\u202F000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_text(c.typed), c.kept) << c.what;
        EXPECT_EQ(typed_line(c.typed), c.kept) << c.what;
    }
}

// A box of subfield lines keeps a tab where a line's indicators stand, its first two characters,
// wherever the text goes in; every other tab, and every one in another box, is one blank.
TEST(TypedText, KeepsATabOnlyWhereASubfieldLineHasItsIndicators) {
    struct Case {
        const char* what;
        QString typed;
        qsizetype column;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"at the start of a line", "\t1 $a Dzieci", 0, "\t1 $a Dzieci"},
        {"second on a line", "1\t $a Dzieci", 0, "1\t $a Dzieci"},
        {"after two indicators", "12\t$a Dzieci", 0, "12 $a Dzieci"},
        {"in a value", "$a Dzieci\tstarsze", 0, "$a Dzieci starsze"},
        {"going in second on a line", "\t $a Dzieci", 1, "\t $a Dzieci"},
        {"going in after the indicators", "\t$a Dzieci", 2, " $a Dzieci"},
        {"on every line of the text", "$a x\t\n\t\t$a y\r\n#\t$a z\tw", 5, "$a x \n\t\t$a y\n#\t$a z w"},
        {"and what no record gets goes", "\t\u00AD1 $a Dzi\u200Beci\u0007", 0, "\t1 $a Dzieci"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_lines_text(c.typed, c.column), c.kept) << c.what;
        EXPECT_EQ(typed_text(c.typed).contains(QLatin1Char('\t')), false) << c.what;
    }
}

// --- Boxes and entries on their own, each bound to its variable ---------------------------------

enum class Control { Box, LinesBox, Entry, Combo };

const char* name_of(Control control) {
    switch (control) {
        case Control::Box:
            return "text box";
        case Control::LinesBox:
            return "box of subfield lines";
        case Control::Entry:
            return "entry";
        case Control::Combo:
            return "editable combo box";
    }
    return "";
}

// One control bound to a variable in a shown window, with the focus and the cursor at the end of
// the value, as after a click at its end.
class Bound {
  public:
    Bound(Control control, const QString& value) : var_(value) {
        auto* layout = new QVBoxLayout(&window_);
        switch (control) {
            case Control::Box:
            case Control::LinesBox:
                box_ = new EditorTextBox(&window_);
                box_->set_subfield_lines(control == Control::LinesBox);
                bind(var_, box_, steps_);
                control_ = box_;
                break;
            case Control::Entry:
                entry_ = new QLineEdit(&window_);
                bind(var_, entry_, steps_);
                control_ = entry_;
                break;
            case Control::Combo: {
                auto* combo = new QComboBox(&window_);
                combo->setEditable(true);
                combo->addItems({"Dzieci", "Dorośli"});
                combo->setCompleter(nullptr);
                bind(var_, combo, steps_);
                entry_ = combo->lineEdit();
                control_ = combo;
                break;
            }
        }
        layout->addWidget(control_);
        layout->addWidget(new QLineEdit(&window_));  // somewhere else to be
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        control_->setFocus();
        if (box_) {
            box_->moveCursor(QTextCursor::End);
        } else {
            entry_->end(false);
        }
        QApplication::processEvents();
    }

    const QString& value() const { return var_.get(); }
    QLineEdit* entry() const { return entry_; }
    EditorTextBox* box() const { return box_; }
    // Where the keyboard and the input method deliver: the box, the entry, or the combo box that
    // holds the entry.
    QWidget* focus() const { return control_; }

  private:
    QWidget window_;
    ControlSteps steps_;
    TextVar var_;
    EditorTextBox* box_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QWidget* control_ = nullptr;
};

using Action = std::function<void(Bound&)>;

// A key press and release that write the text, as a keyboard layout or a key remapper sends it.
Action key_writing(const QString& text) {
    return [text](Bound& b) {
        QTest::sendKeyEvent(QTest::Click, b.focus(), Qt::Key_unknown, text, Qt::NoModifier);
    };
}

Action keys(const QString& text) {
    return [text](Bound& b) { QTest::keyClicks(b.focus(), text); };
}

Action key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [k, modifiers](Bound& b) { QTest::keyClick(b.focus(), k, modifiers); };
}

// What an input method commits after composing, delivered to the widget with the focus.
Action committed(const QString& text) {
    return [text](Bound& b) {
        QInputMethodEvent compose(QStringLiteral("~"), {});
        QApplication::sendEvent(b.focus(), &compose);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(b.focus(), &commit);
    };
}

Action pasted(const QString& text) {
    return [text](Bound& b) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(b.focus(), Qt::Key_V, Qt::ControlModifier);
    };
}

// The action of the entry's own context menu whose label starts with `label`, triggered as a user
// does: a right click over the entry (also one inside a combo box), then the action.
void trigger_from_menu(QLineEdit* entry, const QString& label) {
    ASSERT_TRUE(entry);
    const QPoint at = entry->rect().center();
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at, entry->mapToGlobal(at));
    QApplication::sendEvent(entry, &menu_event);
    QMenu* menu = nullptr;
    ASSERT_TRUE(orb::testing::wait_until(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QAction* wanted = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(label)) wanted = action;
    }
    ASSERT_TRUE(wanted);
    ASSERT_TRUE(wanted->isEnabled());
    wanted->trigger();
    menu->close();
}

// "Paste" of the entry's own context menu.
Action pasted_from_menu(const QString& text) {
    return [text](Bound& b) {
        QApplication::clipboard()->setText(text);
        trigger_from_menu(b.entry(), QStringLiteral("&Paste"));
    };
}

// Text dragged from another application and dropped at the end of the entry.
Action dropped(const QString& text) {
    return [text](Bound& b) {
        QLineEdit* entry = b.entry();
        ASSERT_TRUE(entry);
        QMimeData data;
        data.setText(text);
        const QPointF at(entry->width() - 2, entry->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(entry, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(entry, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(entry, &drop);
        EXPECT_TRUE(drop.isAccepted());
    };
}

const std::vector<Control> ALL = {Control::Box, Control::Entry, Control::Combo};
const std::vector<Control> ENTRIES = {Control::Entry, Control::Combo};

struct FilterCase {
    const char* what;
    std::vector<Control> controls;
    QString value;
    std::vector<Action> steps;
    QString after;
    // The value after Ctrl+Z: the steps' last change taken back by the control's own undo.
    QString undone;
};

// What the user types, commits or pastes loses only what typed_text drops, and Ctrl+Z then takes
// back the change as it does for any typing or paste.
TEST(TypingFilter, KeepsWhatIsTypableAndTheUndoHistory) {
    const QString wyd = QStringLiteral("Wyd. 2.");
    const std::vector<FilterCase> cases = {
        {"a key writing U+10FFFF", ALL, wyd, {key_writing(U_10FFFF)}, wyd, wyd},
        {"a key writing U+1FFFE after a letter", ALL, wyd, {key_writing("ł" + U_1FFFE)}, wyd + "ł", wyd},
        {"a key writing a letter and a high surrogate alone",
         ALL,
         wyd,
         {key_writing("ż" + HIGH_ALONE)},
         wyd + "ż",
         wyd},
        {"a key writing a character beyond the first plane", ALL, wyd, {key_writing(CLEF)}, wyd + CLEF, wyd},
        {"an input method committing U+10FFFF", ALL, wyd, {committed(U_10FFFF)}, wyd, wyd},
        {"an input method committing a letter and U+1FFFE",
         ALL,
         wyd,
         {committed("ś" + U_1FFFE)},
         wyd + "ś",
         wyd},
        {"an input method committing a letter and a low surrogate alone",
         ALL,
         wyd,
         {committed(LOW_ALONE + "ś")},
         wyd + "ś",
         wyd},
        {"a paste over everything with a control character",
         ALL,
         wyd,
         {key(Qt::Key_A, Qt::ControlModifier), pasted("Nowy\u0001 tytuł")},
         "Nowy tytuł",
         wyd},
        {"a paste with an unpaired surrogate",
         ALL,
         wyd,
         {pasted(" Nowy" + HIGH_ALONE + " tytuł" + LOW_ALONE)},
         wyd + " Nowy tytuł",
         wyd},
        {"a paste of nothing but what is dropped changes nothing",
         ALL,
         wyd,
         {pasted(HIGH_ALONE + U_10FFFF)},
         wyd,
         wyd},
        {"typing before a filtered paste stays when the paste is undone",
         ALL,
         wyd,
         {keys(" x"), pasted("y\u0007")},
         wyd + " xy",
         wyd + " x"},
        {"typing after a filtered paste is undone apart from it",
         ENTRIES,
         wyd,
         {pasted(" y\u0007"), keys("z")},
         wyd + " yz",
         wyd + " y"},
        {"a filtered paste into an entry emptied by a deletion is undone alone",
         ENTRIES,
         wyd,
         {key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Delete), pasted("c\u0001")},
         "c",
         ""},
        {"a paste from the entry's own menu",
         ENTRIES,
         wyd,
         {pasted_from_menu(" Nowy\u0001")},
         wyd + " Nowy",
         wyd},
        {"a drop of text with a control character",
         ENTRIES,
         wyd,
         {dropped(" Nowy\u001b")},
         wyd + " Nowy",
         wyd},
        {"a paste with a tab and soft hyphens",
         ALL,
         wyd,
         {pasted(" No\u00ADwy\ttytuł")},
         wyd + " Nowy tytuł",
         wyd},
        {"an input method committing a tab", ALL, wyd, {committed(" 2\t3")}, wyd + " 2 3", wyd},
        {"a drop with a tab and a zero-width space",
         ENTRIES,
         wyd,
         {dropped(" No\twy\u200B")},
         wyd + " No wy",
         wyd},
        {"a paste with a tab before it and a line end after it",
         ENTRIES,
         wyd,
         {pasted("\t Nowy\r\n")},
         wyd + " Nowy",
         wyd},
        {"a drop of two paragraphs",
         ENTRIES,
         wyd,
         {dropped(" Nowy\r\n\r\ntytuł\n")},
         wyd + " Nowy tytuł",
         wyd},
        {"an input method committing a line end", ENTRIES, wyd, {committed(" 2\n")}, wyd + " 2", wyd},
        {"the Tab key in a box", {Control::Box}, wyd, {key(Qt::Key_Tab)}, wyd + " ", wyd},
    };
    for (const FilterCase& c : cases) {
        for (Control control : c.controls) {
            SCOPED_TRACE(std::string(c.what) + " into an " + name_of(control));
            Bound bound(control, c.value);
            for (const Action& step : c.steps) step(bound);
            EXPECT_EQ(bound.value(), c.after);
            QTest::keyClick(bound.focus(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(bound.value(), c.undone);
        }
    }
}

// Every line break another program writes, between two words: a box makes a line of it, as of a
// typed Enter; an entry or an editable combo box one blank. Through a paste, an input method, the
// entry's own menu and a drop alike; Ctrl+Z then takes it back.
TEST(TypingFilter, EveryLineBreakFromOutsideIsALineBreak) {
    const QStringList line_breaks = {"\u000B", "\u000C", "\u0085", "\r", "\r\n", "\u2028", "\u2029", "\n"};
    struct Road {
        const char* what;
        std::vector<Control> controls;
        std::function<Action(const QString&)> bring;
    };
    const std::vector<Road> roads = {
        {"a paste", ALL, [](const QString& text) { return pasted(text); }},
        {"an input method", ALL, [](const QString& text) { return committed(text); }},
        {"the entry's own menu", ENTRIES, [](const QString& text) { return pasted_from_menu(text); }},
        {"a drop", ENTRIES, [](const QString& text) { return dropped(text); }},
    };
    for (const QString& line_break : line_breaks) {
        for (const Road& road : roads) {
            for (Control control : road.controls) {
                SCOPED_TRACE(std::string(road.what) + " into an " + name_of(control) + ", break U+" +
                             QString::number(line_break.at(0).unicode(), 16).toStdString() +
                             (line_break.size() > 1 ? " LF" : ""));
                Bound bound(control, QString());
                road.bring("Koty" + line_break + "Nakład")(bound);
                EXPECT_EQ(bound.value(), control == Control::Box ? "Koty\nNakład" : "Koty Nakład");
                QTest::keyClick(bound.focus(), Qt::Key_Z, Qt::ControlModifier);
                EXPECT_EQ(bound.value(), "");
            }
        }
    }
}

// The 385 box reads a line's first two characters as its indicators, where a tab is no blank: a
// tab typed, pasted or committed there stays a tab, one anywhere else is a blank; Ctrl+Z takes each
// back as any typing.
TEST(TypingFilter, ABoxOfSubfieldLinesKeepsATabWhereALinesIndicatorsStand) {
    struct Case {
        const char* what;
        QString value;
        // Where the cursor stands: the line (from 0) and the column in it.
        int line;
        int column;
        Action bring;
        QString after;
    };
    const std::vector<Case> cases = {
        {"the Tab key at the start of a line", "## $a Dzieci\n1 $a Młodzież", 1, 0, key(Qt::Key_Tab),
         "## $a Dzieci\n\t1 $a Młodzież"},
        {"the Tab key second on a line", "1 $a Młodzież", 0, 1, key(Qt::Key_Tab), "1\t $a Młodzież"},
        {"the Tab key after the indicators", "12$a Młodzież", 0, 2, key(Qt::Key_Tab), "12 $a Młodzież"},
        {"the Tab key in a value", "$a Młodzież", 0, 11, key(Qt::Key_Tab), "$a Młodzież "},
        {"a paste of lines", "$a x", 0, 4, pasted("\t\n\t$a y\t\n1\t $a z"), "$a x \n\t$a y \n1\t $a z"},
        {"an input method committing a tab", "1", 0, 1, committed("\t"), "1\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bound bound(Control::LinesBox, c.value);
        QTextCursor cursor(bound.box()->document()->findBlockByNumber(c.line));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, c.column);
        bound.box()->setTextCursor(cursor);
        c.bring(bound);
        EXPECT_EQ(bound.value(), c.after);
        QTest::keyClick(bound.focus(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(bound.value(), c.value);
    }
}

// An entry's own undo and redo, by its keys and by its menu, bring back what it held as it was:
// a loaded value keeps the soft hyphens and the control character no typing could bring.
TEST(TypingFilter, AnEntrysUndoBringsBackWhatItHeldAsItWas) {
    const QString loaded = QStringLiteral("opo\u00ADwia\u00ADdania\u0085 z\tilustracjami");
    // "Undo" or "Redo" of the entry's own menu.
    auto from_menu = [](const char* label) {
        return [label](Bound& b) { trigger_from_menu(b.entry(), QString::fromLatin1(label)); };
    };
    struct Road {
        const char* what;
        Action undo;
        Action redo;
    };
    const std::vector<Road> roads = {
        {"by the keys", key(Qt::Key_Z, Qt::ControlModifier),
         key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)},
        {"by the menu", from_menu("&Undo"), from_menu("&Redo")},
    };
    for (const Road& road : roads) {
        for (Control control : ENTRIES) {
            SCOPED_TRACE(std::string(road.what) + " in an " + name_of(control));
            Bound bound(control, loaded);
            keys(" 2")(bound);
            EXPECT_EQ(bound.value(), loaded + " 2") << "typing after it keeps what was loaded";
            key(Qt::Key_A, Qt::ControlModifier)(bound);
            keys("Nowy")(bound);
            EXPECT_EQ(bound.value(), "Nowy");
            road.undo(bound);
            EXPECT_EQ(bound.value(), loaded + " 2");
            road.redo(bound);
            EXPECT_EQ(bound.value(), "Nowy");
            road.undo(bound);
            road.undo(bound);
            EXPECT_EQ(bound.value(), loaded);
        }
    }
}

// Copy and cut put the text on the clipboard as the control holds it, as plain text alone; a line
// of a box goes with its line break as a line feed.
TEST(EditorClipboard, CopyAndCutKeepTheTextAsItStands) {
    const QString tom = QStringLiteral("Tom\u00A01, cz.\u00A02");
    for (Control control : ALL) {
        SCOPED_TRACE(name_of(control));
        Bound bound(control, tom + (control == Control::Box ? "\nDruga linia" : ""));
        QTest::keyClick(bound.focus(), Qt::Key_Home,
                        control == Control::Box ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClick(bound.focus(), Qt::Key_End, Qt::ShiftModifier);
        if (control == Control::Box) QTest::keyClick(bound.focus(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(bound.focus(), Qt::Key_C, Qt::ControlModifier);
        const QString line = tom + (control == Control::Box ? "\n" : "");
        EXPECT_EQ(QApplication::clipboard()->text(), line);
        // Plain text, no rich-text forms and no form of the editor's own.
        EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
        QApplication::clipboard()->clear();
        QTest::keyClick(bound.focus(), Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), line);
        EXPECT_EQ(bound.value(), control == Control::Box ? "Druga linia" : "");
    }
}

// --- Through the editor window and its save -----------------------------------------------------

using orb::editor::testing::Step;

using orb::editor::testing::shown_widget;

// The keys pressed in the named control: a text box, an entry or an editable combo box.
Step keys_in(const QString& name, std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
    return [=](MarcEditorDialog& dialog) {
        QWidget* control = shown_widget<QWidget>(dialog, name);
        ASSERT_TRUE(control);
        for (const auto& [k, modifiers] : presses) QTest::keyClick(control, k, modifiers);
    };
}

Step text_on_clipboard(const QString& text) {
    return [text](MarcEditorDialog&) { QApplication::clipboard()->setText(text); };
}

// A click on the window's button that calls the handler.
Step click(const QString& handler) {
    return [handler](MarcEditorDialog& dialog) { orb::editor::testing::click_handler(dialog, handler); };
}

// Opens the editor on the record with every required row filled, takes the steps and clicks
// "Zapisz (zamknij)"; the saved record, or nothing when the save did not close the window.
std::optional<MarcRecord> saved_through_window(const MarcRecord& record,
                                               const std::vector<Step>& steps = {}) {
    std::vector<Step> filled{
        [](MarcEditorDialog& dialog) { orb::editor::testing::fill_required(dialog.context().form); }};
    filled.insert(filled.end(), steps.begin(), steps.end());
    return orb::editor::testing::saved_through_window(record, filled);
}

// Each subfield on its own, its value in brackets, a no-break space and the control characters
// written as their codes.
std::string described(const QList<MarcField>& fields) {
    QStringList lines;
    for (const MarcField& f : fields) {
        QString line = f.tag() + " [" + f.indicator1() + f.indicator2() + "]";
        for (const SubfieldPair& p : f.subfields()) {
            QString value;
            for (QChar c : p.value)
                value += c == QChar::Nbsp || c.category() == QChar::Other_Control
                             ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                             : QString(c);
            line += QStringLiteral(" $%1[%2]").arg(p.code, value);
        }
        lines.append(line);
    }
    return lines.join('\n').toStdString();
}

void expect_saved(const std::optional<MarcRecord>& saved, const QList<MarcField>& expected, const char* how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(saved.has_value());
    QStringList tags;
    for (const MarcField& f : expected) tags.append(f.tag());
    QList<MarcField> got;
    for (const MarcField& f : saved->fields()) {
        if (tags.contains(f.tag())) got.append(f);
    }
    EXPECT_TRUE(got == expected) << "saved:\n" << described(got) << "\nexpected:\n" << described(expected);
}

struct WindowCase {
    const char* what;
    QList<MarcField> fields;
    QList<MarcField> expected;
    std::vector<Step> steps;
};

// A cataloguer's copies, cuts, pastes and undos in the editor, saved, then reopened and saved
// again: each value comes back as it stood, no-break spaces included.
TEST(EditorClipboard, EditsThroughTheClipboardAreSavedAsTheyStand) {
    const QString tom = QStringLiteral("Tom\u00A01, cz.\u00A02");
    const MarcField first = df("500", {sub('a', "Pierwsza uwaga.")});
    const MarcField tom_500 = df("500", {sub('a', tom)});
    const MarcField last = df("500", {sub('a', "Ostatnia uwaga.")});
    const QString notes = QStringLiteral("_note_500_text");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // The second line of the notes box selected with the keys, with its line break, and cut.
    const Step cut_second_line = keys_in(notes, {{Qt::Key_Home, ctrl},
                                                 {Qt::Key_Down, none},
                                                 {Qt::Key_Home, none},
                                                 {Qt::Key_Down, shift},
                                                 {Qt::Key_X, ctrl}});
    const MarcField wyd = df("250", {sub('a', "Wyd.\u00A02.")});
    const std::vector<WindowCase> cases = {
        {"a note line with no-break spaces cut and pasted at the top of the notes box",
         {first, tom_500, last},
         {tom_500, first, last},
         {cut_second_line, keys_in(notes, {{Qt::Key_Home, ctrl}, {Qt::Key_V, ctrl}})}},
        {"a note line with no-break spaces cut and pasted as a new last line",
         {first, tom_500, last},
         {first, last, tom_500},
         {cut_second_line, keys_in(notes, {{Qt::Key_End, ctrl}, {Qt::Key_Return, none}, {Qt::Key_V, ctrl}})}},
        {"an edition with a no-break space cut from 250 $a and pasted into 250 $b",
         {wyd},
         {df("250", {sub('b', "Wyd.\u00A02.")})},
         {keys_in(QStringLiteral("ed250_a"), {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}),
          keys_in(QStringLiteral("ed250_b"), {{Qt::Key_V, ctrl}})}},
        {"an edition with a no-break space copied into the audience group and added",
         {wyd},
         {wyd, df("385", {sub('a', "Wyd.\u00A02."), sub('m', "grupa wiekowa")})},
         {keys_in(QStringLiteral("ed250_a"), {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}}),
          keys_in(QStringLiteral("_385_group_var"), {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}}),
          click(QStringLiteral("_extra_add_385_group"))}},
        {"a filtered paste over the edition taken back with Ctrl+Z",
         {df("250", {sub('a', "Wyd. 2.")})},
         {df("250", {sub('a', "Wyd. 2.")})},
         {text_on_clipboard(QStringLiteral("Nowy\u0001 tytuł")),
          keys_in(QStringLiteral("ed250_a"), {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}, {Qt::Key_Z, ctrl}})}},
        {"a filtered paste over the edition kept",
         {df("250", {sub('a', "Wyd. 2.")})},
         {df("250", {sub('a', "Nowy tytuł.")})},
         {text_on_clipboard(QStringLiteral("Nowy\u0001 tytuł")),
          keys_in(QStringLiteral("ed250_a"), {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}})}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MarcRecord> edited =
            saved_through_window(orb::testing::record_of(c.fields), c.steps);
        expect_saved(edited, c.expected, "edited, then saved");
        if (edited)
            expect_saved(saved_through_window(*edited), c.expected, "saved, reopened and saved again");
    }
}

// Each editor has its own steps: a step running in one holds back only its own controls' values,
// so another window's entry shows a value at once, with a new history, and a form bound afresh
// keeps its text and loses its history, however many editors are open.
TEST(ControlSteps, AreEachEditorsOwn) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    ControlSteps own_steps;
    ControlSteps other_steps;
    TextVar own(QStringLiteral("Koty"));
    TextVar other(QStringLiteral("Psy"));
    auto* own_entry = new QLineEdit(&window);
    auto* other_entry = new QLineEdit(&window);
    layout->addWidget(own_entry);
    layout->addWidget(other_entry);
    bind(own, own_entry, own_steps);
    bind(other, other_entry, other_steps);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    {
        const ControlStep step(own_steps);
        own.set(QStringLiteral("Koty domowe"));
        other.set(QStringLiteral("Psy rasowe"));
        EXPECT_EQ(own_entry->text(), QStringLiteral("Koty")) << "waits for its step's end";
        EXPECT_EQ(other_entry->text(), QStringLiteral("Psy rasowe")) << "no step of its own runs";
    }
    EXPECT_EQ(own_entry->text(), QStringLiteral("Koty domowe"));
    EXPECT_TRUE(own_entry->isUndoAvailable()) << "the step is one step of the history";
    EXPECT_FALSE(other_entry->isUndoAvailable()) << "a value outside a step starts a new history";
    {
        const FreshHistory fresh(own_steps);
        own.set(own.get());
    }
    EXPECT_EQ(own_entry->text(), QStringLiteral("Koty domowe"));
    EXPECT_FALSE(own_entry->isUndoAvailable()) << "bound afresh, the same text";
}

}  // namespace
