// The heading verification window while its check runs: one heading at a time, rows shown as they
// are done, and nothing after the window has closed.
#include "test_heading_verify_dialog_support.h"

#include <QDialog>
#include <QWindow>

using namespace orb;
using namespace orb::verify_dialog_test;

namespace {

// Built once and served by each gated suggest service below; its only descriptor answers "Pałace"
// with a3.
const QByteArray PALACE_SUGGESTS = suggest_body(
    json{{"subject_descriptor", json::array({FakeAuthorityService::descriptor("Pałace", "a3")})}});

}  // namespace

TEST_F(VerifyDialogTest, RowsAppearOneByOneWhileTheCheckIsHeldOnAHeading) {
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    svc.add_authority("a5", "150", {sub('a', "Wieże")});
    // The suggest request is answered only after release(), so the check can be held on the one
    // heading that has no $1.
    GatedService suggest(QStringLiteral("/khw/suggest"), FakeResponse::json(PALACE_SUGGESTS));
    // Only the suggest address is replaced; authority lookups still go to the shared fake.
    VerifyServices where = services();
    where.suggest_base_url = suggest.base_url();

    QList<MarcField> items = {
        heading("650", {sub('a', "Zamki"), sub('1', "a1")}),
        heading("650", {sub('a', "Pałace")}),
        heading("650", {sub('a', "Wieże"), sub('1', "a5")}),
    };
    QPointer<HeadingVerifyDialog> d = open(VERIFY_650_DEF, items, where);
    // The editor's list changes while the window checks; the window keeps its snapshot.
    const FieldId held_id = items[1].id();
    items[1] = heading("650", {sub('a', "Ogrody")});

    // Row 0 is done and the second heading's suggest request is being held, so the check is paused
    // on row 1.
    ASSERT_TRUE(wait_until([&] { return row_of(d, 0).style == "ok" && suggest.arrived() == 1; }));
    EXPECT_EQ(row_of(d, 1).a, "Pałace");
    EXPECT_EQ(row_of(d, 1).style, "pending");
    EXPECT_EQ(row_of(d, 2).style, "pending");
    // Had the check not waited for the held heading, the third heading's authority request would
    // show as a second one here.
    EXPECT_EQ(svc.requests(FakeAuthorityService::Authorities).size(), 1u)
        << "the third heading is asked only after the second";
    EXPECT_EQ(status_line(d), "Weryfikuję hasła…");
    EXPECT_FALSE(button(d, "apply_button")->isEnabled());
    EXPECT_FALSE(button(d, "move_button")->isEnabled());

    click_row(d, 0);
    EXPECT_TRUE(button(d, "open_button")->isEnabled()) << "a row already done opens in BN";
    click_row(d, 1);
    EXPECT_FALSE(button(d, "open_button")->isEnabled()) << "a waiting row has no number yet";

    suggest.release();
    ASSERT_TRUE(wait_ended(d));
    EXPECT_EQ(row_of(d, 1).khw_id, "→ a3");
    EXPECT_EQ(row_of(d, 2).status, "OK");
    // Row 1 is still selected from the click above, so the button turns on as soon as its a3
    // arrives.
    EXPECT_TRUE(button(d, "open_button")->isEnabled()) << "the selected row's result arrived";
    EXPECT_EQ(status_line(d), "Zweryfikowano 3 haseł.");
    ASSERT_EQ(suggest.requests().size(), 1u);
    // The suggest search is made with the heading's $a.
    EXPECT_EQ(suggest.requests()[0].query_value("searchedText"), "Pałace");

    QTest::mouseClick(button(d, "apply_button"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    ASSERT_EQ(applied[0].size(), 1u);
    // The correction carries the identity from when the window opened, not that of the "Ogrody"
    // field now in the list.
    EXPECT_EQ(applied[0][0].heading_id, held_id);
}

// However the window goes while a heading is still being checked, what the check still posts has
// no effect: no row, no callback, no crash; and the headings after it are not asked for.
TEST_F(VerifyDialogTest, ClosingMidRunDropsWhatTheCheckStillPosts) {
    struct Case {
        const char* what;
        std::function<void(QWidget* editor, HeadingVerifyDialog* dialog)> close;
    };
    const std::vector<Case> cases = {
        {"Zamknij",
         [](QWidget*, HeadingVerifyDialog* d) {
             QTest::mouseClick(button(d, "close_button"), Qt::LeftButton);
         }},
        {"the window's close button", [](QWidget*, HeadingVerifyDialog* d) { d->close(); }},
        {"the editor closes", [](QWidget* editor, HeadingVerifyDialog*) { delete editor; }},
    };
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        svc.clear_requests();
        applied.clear();
        moved.clear();
        GatedService suggest(QStringLiteral("/khw/suggest"), FakeResponse::json(PALACE_SUGGESTS));
        VerifyServices where = services();
        where.suggest_base_url = suggest.base_url();
        // Held in a QPointer so the delete at the end of the loop finds null, a no-op, when the
        // case has already deleted it.
        QPointer<QWidget> editor = new QWidget;
        bool closed_signal = false;

        QPointer<HeadingVerifyDialog> d =
            open(VERIFY_650_DEF,
                 {heading("650", {sub('a', "Pałace")}), heading("650", {sub('a', "Zamki"), sub('1', "a1")})},
                 where, editor);
        QObject::connect(d, &HeadingVerifyDialog::closed, [&closed_signal] { closed_signal = true; });
        // Closing waits until the first heading's suggest request is held, so the close falls
        // mid-run.
        ASSERT_TRUE(wait_until([&] { return suggest.arrived() == 1; }));

        c.close(editor, d);
        ASSERT_TRUE(wait_until([&] { return d.isNull(); }));
        // Released only after the window has gone; the pool wait and event flushing make sure
        // anything the check still posts is delivered before the checks below.
        suggest.release();
        background_pool()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        EXPECT_TRUE(applied.empty());
        EXPECT_TRUE(moved.empty());
        // The second heading, the only one with $1, would be the only authority request, so none
        // means the check stopped after the held one.
        EXPECT_TRUE(svc.requests(FakeAuthorityService::Authorities).empty());
        EXPECT_TRUE(closed_signal) << "whoever waits for the window hears that it went";
        delete editor.data();
    }
}

namespace {

// Counts the windows the application blocks for a modal window while it lives.
class BlockWatch : public QObject {
  public:
    BlockWatch() { QCoreApplication::instance()->installEventFilter(this); }
    // Counts the WindowBlocked events the widget received, so 0 means it was never blocked.
    int blocked(const QObject* widget) const { return blocked_.count(widget); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked && watched->isWidgetType()) blocked_.append(watched);
        // Only records; returning false lets every event reach its target unchanged.
        return false;
    }

  private:
    QList<const QObject*> blocked_;
};

}  // namespace

// The window stands beside the editor, which stays usable: its own top-level window, transient for
// nothing, without modality or grab. It still closes with the editor.
TEST_F(VerifyDialogTest, StandsBesideTheEditorAndClosesWithIt) {
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    QWidget main_window;
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    // The editor is modal over the main window.
    auto* editor = new QDialog(&main_window);
    // The editor blocks only the main window, the setup in which the verify window must still take
    // input.
    editor->setWindowModality(Qt::WindowModal);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));

    // Created before the window opens so a block sent while it is shown is recorded.
    BlockWatch watch;
    QPointer<HeadingVerifyDialog> d =
        open(VERIFY_650_DEF, {heading("650", {sub('a', "Zamki"), sub('1', "a1")})}, std::nullopt, editor);
    bool closed_signal = false;
    QObject::connect(d, &HeadingVerifyDialog::closed, [&closed_signal] { closed_signal = true; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.data()));
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(d->parentWidget(), nullptr);
    ASSERT_NE(d->windowHandle(), nullptr);
    EXPECT_EQ(d->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(d->windowModality(), Qt::NonModal);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(watch.blocked(d.data()), 0) << "the window takes input beside the modal editor";
    EXPECT_EQ(watch.blocked(editor), 0) << "the editor takes input beside the window";
    ASSERT_TRUE(wait_ended(d));

    editor->close();
    // The window has no parent widget, yet closing the editor it was opened for ends it too.
    EXPECT_TRUE(wait_until([&] { return d.isNull(); })) << "the window goes when the editor closes";
    EXPECT_TRUE(closed_signal);
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(moved.empty());
    delete editor;
}
