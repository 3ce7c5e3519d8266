// The debug text window: opens without waiting, shows its text as plain read-only text, and goes
// away when closed.
#include "ui/editor/debug_text_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <memory>

#include "ui/editor/editor_test_support.h"
#include "ui/editor/text_var.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::testing;

namespace {

// Scans the top-level widgets for a visible one named debug_window, so a window that was closed
// and deleted is never returned and a null result means none is up; qobject_cast also gives null
// if that widget is not a QDialog.
QDialog* open_debug_window() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("debug_window") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    }
    return nullptr;
}

}  // namespace

// Each case opens a window, checks its fixed 900×600 modal shape and parent, shows that typing and
// Backspace leave the text unchanged, copies it out whole, and closes it with its button; the
// loop's end proves the close deletes the window rather than hiding it.
TEST(DebugWindow, ShowsTheTextReadOnlyAndReturnsAtOnce) {
    struct Case {
        const char* shows;
        bool with_parent;
        QString text;
    };
    const std::vector<Case> cases = {
        {"a dump over its parent, markup shown as it is", true,
         QStringLiteral("=== response data ===\n{\"candidates\": []}\n<b>nie pogrubione</b>")},
        {"no text at all, and no parent", false, QString()},
        {"no-break spaces and lines, copied out as they stand", true,
         QStringLiteral("Tom\u00A01, cz.\u00A02\nstrona 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // A fresh parent for each case; it is shown and exposed only when the case uses it, so the
        // window gets a mapped window to sit over.
        QWidget parent;
        if (c.with_parent) {
            parent.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        }
        show_debug_window(c.with_parent ? &parent : nullptr, QStringLiteral("Gemini - debug odpowiedzi"),
                          c.text);

        // The call has returned and the window is up: nobody waits for it.
        QPointer<QDialog> window = open_debug_window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Gemini - debug odpowiedzi"));
        EXPECT_EQ(window->size(), QSize(900, 600));
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->parentWidget(), c.with_parent ? &parent : nullptr);

        auto* box = find_named<QPlainTextEdit>(window.data(), "debug_text");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(editor::plain_text_of(box), c.text);
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Typing eight letters then Backspace would leave seven extra characters in an editable
        // box, so an unchanged text proves both insertion and deletion are refused.
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("dopisane"));
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(editor::plain_text_of(box), c.text) << "the text cannot be changed";
        // The clipboard is cleared first so a stale value cannot match; with an empty text a
        // cleared clipboard would match without any copy having happened, so that case is skipped.
        if (!c.text.isEmpty()) {
            QApplication::clipboard()->clear();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text(), c.text) << "copied into a report as it is";
        }

        auto* close = find_named<QPushButton>(window.data(), "debug_close_button");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), QStringLiteral("Zamknij"));
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_TRUE(wait_until([&] { return window.isNull(); })) << "the closed window is gone";
    }
}

// Two ways out: Escape destroys the parentless window, and deleting the parent deletes the window
// with it as its child, so the pointer is null straight after reset with no event loop turn
// needed.
TEST(DebugWindow, EscapeAndItsParentAlsoCloseIt) {
    {
        show_debug_window(nullptr, QStringLiteral("Tytuł"), QStringLiteral("tekst"));
        QPointer<QDialog> window = open_debug_window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
        QTest::keyClick(window.data(), Qt::Key_Escape);
        EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
    }
    {
        auto parent = std::make_unique<QWidget>();
        show_debug_window(parent.get(), QStringLiteral("Tytuł"), QStringLiteral("tekst"));
        QPointer<QDialog> window = open_debug_window();
        ASSERT_TRUE(window);
        parent.reset();
        EXPECT_TRUE(window.isNull()) << "the window goes with its parent";
    }
}

// A dialog is centred when shown unless told otherwise; this one opens at its parent's corner.
TEST(DebugWindow, IsNotCentred) {
    // The parent sits well away from both the screen's corner and its centre, so matching top-left
    // corners and differing centres tell "at the parent's corner" apart from centred placement.
    QWidget parent;
    parent.setGeometry(40, 260, 400, 300);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    show_debug_window(&parent, QStringLiteral("Tytuł"), QStringLiteral("tekst"));
    QPointer<QDialog> window = open_debug_window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(window->frameGeometry().topLeft(), parent.frameGeometry().topLeft());
    EXPECT_NE(window->frameGeometry().center(), parent.frameGeometry().center());
    window->close();
    ASSERT_TRUE(wait_until([&] { return window.isNull(); }));

    show_debug_window(nullptr, QStringLiteral("Tytuł"), QStringLiteral("tekst"));
    window = open_debug_window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    // With no parent the window opens at the top-left of the screen's available area, the part not
    // taken by the desktop's own panels.
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().topLeft(), screen.topLeft());
    window->close();
    ASSERT_TRUE(wait_until([&] { return window.isNull(); }));
}
