// Window centring on the offscreen screen.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "ui/window_utils.h"

using namespace orb;

namespace {

// The expected positions are offsets from 0,0, so they hold only while the primary screen's
// top-left is the origin.
QRect screen_area() { return QGuiApplication::primaryScreen()->geometry(); }

// A window that asks for a given size but has not been given one yet.
class RequestingWidget : public QWidget {
  public:
    explicit RequestingWidget(QSize requested) : requested_(requested) {}
    // Reports the requested size whatever the current size is, so center_window has a hint to fall
    // back on.
    QSize sizeHint() const override { return requested_; }

  private:
    QSize requested_;
};

}  // namespace

// The dialog is never shown, so its size comes from the layout: at least 300x200 plus margins,
// hence the lower bounds.
TEST(CenterWindow, DialogNotDrawnYetIsCentredByTheSizeItsContentsAsk) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    layout->addWidget(content);

    center_window(&dialog);

    const QRect area = screen_area();
    EXPECT_GE(dialog.width(), 300);
    EXPECT_GE(dialog.height(), 200);
    EXPECT_EQ(dialog.pos(),
              QPoint((area.width() - dialog.width()) / 2, (area.height() - dialog.height()) / 2));
}

// A 1x1 window counts as unsized, so centring uses the 300x200 hint; on a 1024x768 screen the
// window goes to (362, 284).
TEST(CenterWindow, SizeOfOneOrLessIsReplacedByTheRequestedSizeAndKept) {
    RequestingWidget window(QSize(300, 200));
    window.resize(1, 1);

    center_window(&window);

    const QRect area = screen_area();
    EXPECT_EQ(window.pos(), QPoint((area.width() - 300) / 2, (area.height() - 200) / 2));
    EXPECT_EQ(window.size(), QSize(1, 1));  // placement only: the size is the window's own business
}

// Negative offsets clamp to zero: 200 too wide gives -100, and 101 too tall gives -50; both end up
// at 0.
TEST(CenterWindow, WindowLargerThanTheScreenGoesToTheTopLeftCorner) {
    const QRect area = screen_area();
    QWidget window;
    window.resize(area.width() + 200, area.height() + 101);

    center_window(&window);

    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_EQ(window.size(), QSize(area.width() + 200, area.height() + 101));
}

TEST(CenterWindow, ShownWindowKeepsItsSizeAndIsCentred) {
    const QRect area = screen_area();
    QWidget window;
    // Odd sizes check that halving rounds down: (1024 - 401) / 2 = 311.
    window.resize(401, 301);
    window.show();
    // Centring waits for exposure, so the window has its real platform geometry when center_window
    // runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    center_window(&window);

    EXPECT_EQ(window.size(), QSize(401, 301));
    // (W - 401) div 2 rounds down, like the placement rule.
    EXPECT_EQ(window.pos(), QPoint((area.width() - 401) / 2, (area.height() - 301) / 2));
}
