// The scrolling tab frame, driven on the offscreen platform with real wheel events.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui/editor/editor_test_support.h"
#include "ui/editor/scrollable_tab.h"
#include "ui/ui_test_support.h"

using namespace orb::editor;
using orb::testing::wait_until;

namespace {

// Fixture: a ScrollableTab whose body holds `rows` labels with the combo box at layout index 2,
// shown as the first of two tabs in a 500 by 300 window, so 80 rows overflow the view.
struct TallTab {
    QTabWidget window;
    ScrollableTab* tab = nullptr;
    QComboBox* combo = nullptr;
    QLabel* first_label = nullptr;

    explicit TallTab(int rows = 80) {
        // The 6 comes back as the body's content margins on every side, which the padding test
        // checks.
        tab = new ScrollableTab(nullptr, 6);
        auto* layout = new QVBoxLayout(tab->body());
        for (int i = 0; i < rows; ++i) {
            auto* label = new QLabel(QString("Wiersz %1").arg(i));
            if (!first_label) first_label = label;
            layout->addWidget(label);
        }
        combo = new QComboBox;
        combo->addItems({"autor", "redaktor", "tłumacz"});
        // Index 2 places the combo after rows 0 and 1, inside the first screen, where the pointer
        // can reach it without scrolling; first_label stays row 0.
        layout->insertWidget(2, combo);
        window.addTab(tab, "Opis");
        window.addTab(new QWidget, "Podgląd");
        window.resize(500, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Only tall content waits for a scroll range: with 3 rows the maximum stays 0, so waiting
        // would fail.
        if (rows > 20) {
            EXPECT_TRUE(wait_until([&] { return tab->scroll_bar()->maximum() > 0; }));
        }
    }

    // Moves the pointer over a point of the body, as the user does before turning the wheel.
    void hover_body(QPoint at = QPoint(40, 40)) {
        QTest::mouseMove(tab->body(), at);
        QApplication::processEvents();
    }

    // A wheel turn delivered where the pointer is, to the widget under it.
    void wheel(QWidget* target, int delta) {
        const QPointF local(10, 10);
        // The turn goes in the angle delta alone, with no pixel delta; a negative y turns towards
        // the user.
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent straight to the target child, not the body, so the scroll must be picked up from a
        // widget inside the body.
        QApplication::sendEvent(target, &event);
    }
};

}  // namespace

TEST(ScrollableTab, WheelNotchesScrollWholeUnitsAndSmallDeltasNothing) {
    TallTab t;
    t.hover_body();
    QScrollBar* bar = t.tab->scroll_bar();
    const int unit = t.tab->unit();
    ASSERT_GT(unit, 0);

    struct Step {
        const char* name;
        int delta;
        int units;  // positive is down
    };
    // Each step checks only the change from where the last left off: the first two leave the bar 3
    // units down, so the upward notch has room. Worked: -180 is 1.5 notches and moves 1 unit, and
    // 119 moves none.
    const std::vector<Step> steps = {
        {"one notch towards the user", -120, 1},
        {"two notches down", -240, 2},
        {"touch pad sliver", -60, 0},
        {"almost a notch", 119, 0},
        {"one notch away scrolls up", 120, -1},
        {"a notch and a half counts one", -180, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = bar->value();
        t.wheel(t.first_label, s.delta);
        EXPECT_EQ(bar->value(), before + s.units * unit);
    }
}

TEST(ScrollableTab, WheelOverAChoiceListScrollsTheFormNotTheChoice) {
    TallTab t;
    // The combo's point is mapped into body coordinates so the pointer rests over the choice list.
    t.hover_body(t.combo->mapTo(t.tab->body(), QPoint(5, 5)));
    const int before = t.tab->scroll_bar()->value();
    t.wheel(t.combo, -120);
    EXPECT_EQ(t.tab->scroll_bar()->value(), before + t.tab->unit());
    // The wheel must not change the choice: it stays on the first item.
    EXPECT_EQ(t.combo->currentText(), "autor");
}

TEST(ScrollableTab, WheelIsBoundOnlyWhilePointerIsOverTheBody) {
    TallTab t;
    t.hover_body();
    // Leaving the body (to the tab bar) gives the wheel back to the application.
    QTest::mouseMove(t.window.tabBar(), QPoint(5, 5));
    QApplication::processEvents();
    const int before = t.tab->scroll_bar()->value();
    // With the pointer on the tab bar, the same notch leaves the form where it was.
    t.wheel(t.window.tabBar(), -120);
    EXPECT_EQ(t.tab->scroll_bar()->value(), before);

    // Buttons 4 and 5 of window systems without deltas scroll three units.
    t.tab->_on_linux_scroll(5);
    EXPECT_EQ(t.tab->scroll_bar()->value(), before + 3 * t.tab->unit());
    t.tab->_on_linux_scroll(4);
    EXPECT_EQ(t.tab->scroll_bar()->value(), before);
}

TEST(ScrollableTab, ContentFillsTheWidthAndOnlyScrollsVertically) {
    TallTab t;
    // The body's parent is the viewport it is laid out in.
    QWidget* viewport = t.tab->body()->parentWidget();
    EXPECT_EQ(t.tab->body()->width(), viewport->width());
    EXPECT_GT(t.tab->body()->height(), viewport->height());

    t.window.resize(900, 300);
    // The resize lands asynchronously, so the test waits until the viewport has grown past 700 and
    // the body has matched it.
    ASSERT_TRUE(
        wait_until([&] { return t.tab->body()->width() == viewport->width() && viewport->width() > 700; }));
    EXPECT_EQ(t.tab->body()->x(), 0);

    // Content wider than the window is cut, never scrolled sideways.
    auto* wide = new QLabel(QString(300, QLatin1Char('W')));
    t.tab->body()->layout()->addWidget(wide);
    t.window.resize(400, 300);
    ASSERT_TRUE(wait_until([&] { return viewport->width() < 400; }));
    QApplication::processEvents();
    EXPECT_EQ(t.tab->body()->width(), viewport->width());
}

TEST(ScrollableTab, ScrollHeightFollowsTheContentAndPaddingIsInsideTheBody) {
    TallTab t(3);
    EXPECT_EQ(t.tab->scroll_bar()->maximum(), 0);  // short content does not scroll
    EXPECT_EQ(t.tab->body()->contentsMargins(), QMargins(6, 6, 6, 6));
    // The margins sit inside the body, so the first label starts at least 6 pixels down.
    EXPECT_GE(t.first_label->geometry().top(), 6);

    auto* layout = t.tab->body()->layout();
    for (int i = 0; i < 60; ++i) layout->addWidget(new QLabel("Dodany"));
    EXPECT_TRUE(wait_until([&] { return t.tab->scroll_bar()->maximum() > 0; }));
    // Recorded so the next batch must raise the maximum again, not merely keep it positive.
    const int grown = t.tab->scroll_bar()->maximum();
    for (int i = 0; i < 30; ++i) layout->addWidget(new QLabel("Jeszcze"));
    EXPECT_TRUE(wait_until([&] { return t.tab->scroll_bar()->maximum() > grown; }));
}
