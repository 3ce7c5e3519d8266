// The chronological period entry: its pop-up list, typed keys and the values it keeps, driven for
// real on the offscreen platform.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "marc/marc_editor_shared.h"
#include "ui/editor/autocomplete_entry.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/text_var.h"
#include "ui/ui_test_support.h"

using namespace orb::editor;
using orb::testing::type_text;
using orb::testing::wait_until;

namespace {

class PeriodForm : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        entry = new QLineEdit;
        after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(entry);
        layout->addWidget(after);
        layout->addStretch();
        window.resize(320, 400);
        _setup_autocomplete_entry(entry, periods);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        ASSERT_TRUE(wait_until([&] { return before->hasFocus(); }));
    }

    QFrame* popup() const { return window.findChild<QFrame*>(AUTOCOMPLETE_POPUP_NAME); }
    QListWidget* list() const { return window.findChild<QListWidget*>(AUTOCOMPLETE_LIST_NAME); }
    bool popup_shown() const { return popup() && popup()->isVisible(); }

    QStringList rows() const {
        QStringList texts;
        if (!list()) return texts;
        for (int i = 0; i < list()->count(); ++i) texts.append(list()->item(i)->text());
        return texts;
    }

    void enter_entry() {
        entry->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(wait_until([&] { return popup_shown(); }));
    }

    // The rows the list shows whole: every row inside its viewport, none cut at the bottom.
    int whole_rows_shown() const {
        int whole = 0;
        for (int i = 0; i < list()->count(); ++i) {
            const QRect r = list()->visualItemRect(list()->item(i));
            if (r.top() >= 0 && r.bottom() < list()->viewport()->height())
                ++whole;
            else if (r.top() < list()->viewport()->height())
                return -1;  // a part of a row shows
        }
        return whole;
    }
    // The pop-up's height for that many rows of the list's real row height.
    int popup_height_for(int rows) const { return rows * list()->sizeHintForRow(0) + 4; }

    // The focus-out check runs a little later; give it time to have run.
    void let_focus_check_run() { QTest::qWait(AUTOCOMPLETE_FOCUS_OUT_DELAY_MS * 3); }

    // Down takes the keyboard into the list; the entry keeps the window's focus meanwhile.
    void go_down_into_list() {
        QTest::keyClick(entry, Qt::Key_Down);
        ASSERT_TRUE(list());
        ASSERT_EQ(list()->currentRow(), 0);
        ASSERT_TRUE(entry->hasFocus());
    }

    const QStringList periods = as_string_list(DBN_648_PERIODS);
    QWidget window;
    QLineEdit* before = nullptr;
    QLineEdit* entry = nullptr;
    QLineEdit* after = nullptr;
};

}  // namespace

TEST_F(PeriodForm, EnteringTheEmptyEntryShowsEveryPeriodInEightRowsUnderIt) {
    EXPECT_EQ(popup(), nullptr);  // made on first need
    enter_entry();
    EXPECT_EQ(rows(), periods);

    EXPECT_EQ(popup()->height(), popup_height_for(8));
    EXPECT_TRUE(wait_until([&] { return whole_rows_shown() == 8; })) << whole_rows_shown();
    EXPECT_EQ(list()->frameWidth(), 1);
    EXPECT_EQ(popup()->width(), std::max(entry->width(), 200));
    EXPECT_EQ(popup()->pos(), entry->mapToGlobal(QPoint(0, entry->height())));
    EXPECT_TRUE(popup()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(popup()->parentWidget(), &window);
    EXPECT_TRUE(wait_until([&] { return list()->verticalScrollBar()->maximum() > 0; }));
    // The entry keeps the focus while the list is shown.
    EXPECT_TRUE(entry->hasFocus());
}

TEST_F(PeriodForm, TypingFiltersAndNoMatchHidesThePopup) {
    enter_entry();
    type_text(entry, "p.n.e");
    ASSERT_TRUE(popup_shown());
    EXPECT_EQ(rows(), periods.mid(0, 20));
    EXPECT_EQ(popup()->height(), popup_height_for(8));
    EXPECT_TRUE(wait_until([&] { return whole_rows_shown() == 8; })) << whole_rows_shown();

    entry->clear();
    type_text(entry, "  1939 ");  // blanks around do not count
    EXPECT_EQ(rows(), (QStringList{"1918-1939", "1939-1945"}));
    EXPECT_EQ(popup()->height(), popup_height_for(2));
    EXPECT_TRUE(wait_until([&] { return whole_rows_shown() == 2; })) << whole_rows_shown();

    type_text(entry, "xyz");
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(entry->text(), "  1939 xyz");  // typing itself never changes the value

    entry->clear();
    type_text(entry, "P.N.E");  // letter case does not matter for the filter
    EXPECT_EQ(rows().size(), 20);
}

TEST_F(PeriodForm, LeavingKeepsOnlyAnAllowedValue) {
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"part of a period", "1939", ""},
        {"exact period", "1939-1945", "1939-1945"},
        {"other letter case", QString::fromUtf8("100–1 P.N.E."), ""},
        {"exact period with en dash", QString::fromUtf8("2001–"), QString::fromUtf8("2001–")},
        {"hyphen where an en dash belongs", "1-100", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entry->clear();
        enter_entry();
        type_text(entry, c.typed);
        QTest::keyClick(entry, Qt::Key_Tab);
        EXPECT_TRUE(after->hasFocus());  // Tab moves on as usual
        EXPECT_FALSE(popup_shown());
        EXPECT_EQ(entry->text(), c.kept);
        let_focus_check_run();
        EXPECT_EQ(entry->text(), c.kept);
        EXPECT_FALSE(popup_shown());
    }
}

TEST_F(PeriodForm, FocusLeavingForAnotherControlClearsAndHides) {
    enter_entry();
    type_text(entry, "1945-1989 ");  // a trailing blank makes it no allowed value
    after->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(wait_until([&] { return entry->text().isEmpty(); }));
    EXPECT_FALSE(popup_shown());
}

TEST_F(PeriodForm, ReturnInTheEntryClearsAndEscapeOnlyHides) {
    enter_entry();
    type_text(entry, "1918");
    QTest::keyClick(entry, Qt::Key_Escape);
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(entry->text(), "1918");
    EXPECT_TRUE(entry->hasFocus());

    type_text(entry, "-");
    EXPECT_TRUE(popup_shown());
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(entry->text(), "");
}

TEST_F(PeriodForm, DownWithThePopupHiddenDoesNothing) {
    enter_entry();
    type_text(entry, "1914");
    QTest::keyClick(entry, Qt::Key_Escape);
    ASSERT_FALSE(popup_shown());
    entry->setCursorPosition(2);
    QTest::keyClick(entry, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(entry->cursorPosition(), 2);
    EXPECT_EQ(entry->text(), "1914");
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_FALSE(popup_shown());
}

TEST_F(PeriodForm, ChoosingFromTheListWithKeysKeepsThePeriod) {
    enter_entry();
    type_text(entry, "1939");
    go_down_into_list();
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems().first()->text(), "1918-1939");
    let_focus_check_run();  // going down into the list clears or hides nothing
    EXPECT_TRUE(popup_shown());
    EXPECT_EQ(entry->text(), "1939");

    QTest::keyClick(entry, Qt::Key_Down);
    EXPECT_EQ(list()->selectedItems().first()->text(), "1939-1945");
    QTest::keyClick(entry, Qt::Key_Up);
    EXPECT_EQ(list()->selectedItems().first()->text(), "1918-1939");
    QTest::keyClick(entry, Qt::Key_Down);
    QTest::keyClick(entry, Qt::Key_Down);  // the last row stays selected
    EXPECT_EQ(list()->selectedItems().first()->text(), "1939-1945");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entry->text(), "1939-1945");
    EXPECT_EQ(entry->cursorPosition(), 9);
    EXPECT_FALSE(popup_shown());
    EXPECT_TRUE(entry->hasFocus());
    // The focus is back in the entry, and so, a moment later, is the list filtered by the pick.
    ASSERT_TRUE(wait_until([&] { return popup_shown(); }));
    EXPECT_EQ(rows(), QStringList{"1939-1945"});
    EXPECT_EQ(entry->text(), "1939-1945");

    QTest::keyClick(entry, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    let_focus_check_run();
    EXPECT_EQ(entry->text(), "1939-1945");
}

TEST_F(PeriodForm, ClickingARowPicksIt) {
    enter_entry();
    type_text(entry, "p.n.e");
    const QRect third = list()->visualItemRect(list()->item(2));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_EQ(entry->text(), QString::fromUtf8("1800–1701 p.n.e."));
    EXPECT_FALSE(popup_shown());
    EXPECT_TRUE(entry->hasFocus());
    ASSERT_TRUE(wait_until([&] { return popup_shown(); }));
    EXPECT_EQ(rows(), QStringList{QString::fromUtf8("1800–1701 p.n.e.")});
    QTest::keyClick(entry, Qt::Key_Tab);
    let_focus_check_run();
    EXPECT_EQ(entry->text(), QString::fromUtf8("1800–1701 p.n.e."));
}

TEST_F(PeriodForm, KeysTypedInTheListGoBackToTheValue) {
    enter_entry();
    type_text(entry, "19");
    go_down_into_list();

    QTest::keyClick(entry, Qt::Key_4);
    EXPECT_EQ(entry->text(), "194");
    EXPECT_EQ(entry->cursorPosition(), 3);
    EXPECT_EQ(rows(), (QStringList{"1939-1945", "1945-1989"}));
    // Typing left the list: Down goes into it afresh, from the first row.
    go_down_into_list();
    QTest::keyClick(entry, Qt::Key_Down);
    EXPECT_EQ(list()->currentRow(), 1);

    QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_EQ(entry->text(), "19");
    EXPECT_EQ(entry->cursorPosition(), 2);
    EXPECT_TRUE(popup_shown());
    EXPECT_EQ(rows().size(), 10);

    go_down_into_list();
    QTest::keyClick(entry, Qt::Key_Escape);
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(entry->text(), "19");
    EXPECT_TRUE(entry->hasFocus());
    // Return in the entry, out of the list again, clears the unfinished value.
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entry->text(), "");
}

TEST_F(PeriodForm, TabFromTheListClearsAnUnfinishedValue) {
    enter_entry();
    type_text(entry, "1914");
    go_down_into_list();
    QTest::keyClick(entry, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(entry->text(), "");
}

TEST_F(PeriodForm, ValueSetByOtherCodeShowsNoPopupUnderAnIdleEntry) {
    entry->setText("1914-1918");  // a heading selected in the 648 list
    QApplication::processEvents();
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(entry->text(), "1914-1918");
    entry->clear();  // "Wyczyść formularz"
    EXPECT_FALSE(popup_shown());

    enter_entry();
    entry->setText("1989");  // while the entry is in use the list follows
    EXPECT_EQ(rows(), (QStringList{"1945-1989", "1989-2000"}));
}

TEST(AutocompleteEntry, ValuesAreCopiedAndAnEmptyListNeverShows) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* entry = new QLineEdit;
    layout->addWidget(entry);
    QStringList values{"alfa", "beta"};
    _setup_autocomplete_entry(entry, values);
    values.append("gamma");  // later changes of the caller's list do not count
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    auto list = [&] { return window.findChild<QListWidget*>(AUTOCOMPLETE_LIST_NAME); };
    ASSERT_TRUE(wait_until([&] { return list() && list()->isVisible(); }));
    EXPECT_EQ(list()->count(), 2);
    type_text(entry, "gamma");
    EXPECT_FALSE(list()->isVisible());

    QWidget other;
    auto* bare = new QLineEdit(&other);
    _setup_autocomplete_entry(bare, {});
    _setup_autocomplete_entry(nullptr, {"x"});  // nothing to set up
    other.show();
    bare->setFocus();
    QTest::qWait(AUTOCOMPLETE_FOCUS_IN_DELAY_MS * 3);
    auto* bare_popup = other.findChild<QFrame*>(AUTOCOMPLETE_POPUP_NAME);
    EXPECT_TRUE(bare_popup == nullptr || !bare_popup->isVisible());
}

// The entry bound to its variable as the editor binds it: a key typed while the list has the keys
// goes back to the value as the entry's own typing, through the typing filter and into its undo
// history.
TEST(AutocompleteEntry, KeysTypedInTheListAreTheEntrysOwnTyping) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* entry = new QLineEdit;
    layout->addWidget(entry);
    layout->addStretch();
    window.resize(320, 400);
    ControlSteps steps;
    TextVar var;
    bind(var, entry, steps);
    _setup_autocomplete_entry(entry, as_string_list(DBN_648_PERIODS));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    entry->setFocus(Qt::TabFocusReason);
    QListWidget* list = nullptr;
    ASSERT_TRUE(wait_until([&] { return (list = window.findChild<QListWidget*>(AUTOCOMPLETE_LIST_NAME)); }));
    type_text(entry, "19");
    QTest::keyClick(entry, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 0);

    QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_4, QStringLiteral("4\u0007"), Qt::NoModifier);
    EXPECT_EQ(var.get(), "194");
    EXPECT_EQ(list->count(), 2);
    // One undo step takes back the typing, the key typed from the list with it, as for any typing.
    QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(var.get(), "");
}
