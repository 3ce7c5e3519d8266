// The heading verification window while its check runs: one heading at a time, rows shown as they
// are done, and nothing after the window has closed.
#include "test_heading_verify_dialog_support.h"

using namespace orb;
using namespace orb::verify_dialog_test;

namespace {

const QByteArray PALACE_SUGGESTS = suggest_body(
    json{{"subject_descriptor", json::array({FakeAuthorityService::descriptor("Pałace", "a3")})}});

}  // namespace

TEST_F(VerifyDialogTest, RowsAppearOneByOneWhileTheCheckIsHeldOnAHeading) {
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    svc.add_authority("a5", "150", {sub('a', "Wieże")});
    GatedService suggest(QStringLiteral("/khw/suggest"), FakeResponse::json(PALACE_SUGGESTS));
    VerifyServices where = services();
    where.suggest_base_url = suggest.base_url();

    QList<MarcField> items = {
        heading("650", {sub('a', "Zamki"), sub('1', "a1")}),
        heading("650", {sub('a', "Pałace")}),
        heading("650", {sub('a', "Wieże"), sub('1', "a5")}),
    };
    QPointer<HeadingVerifyDialog> d = open(VERIFY_650_SPEC, items, where);
    // The editor's list changes while the window checks; the window keeps its snapshot.
    const FieldId held_id = items[1].id();
    items[1] = heading("650", {sub('a', "Ogrody")});

    ASSERT_TRUE(wait_until([&] { return row_of(d, 0).style == "ok" && suggest.arrived() == 1; }));
    EXPECT_EQ(row_of(d, 1).a, "Pałace");
    EXPECT_EQ(row_of(d, 1).style, "pending");
    EXPECT_EQ(row_of(d, 2).style, "pending");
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
    EXPECT_TRUE(button(d, "open_button")->isEnabled()) << "the selected row's result arrived";
    EXPECT_EQ(status_line(d), "Zweryfikowano 3 haseł.");
    ASSERT_EQ(suggest.requests().size(), 1u);
    EXPECT_EQ(suggest.requests()[0].query_value("searchedText"), "Pałace");

    QTest::mouseClick(button(d, "apply_button"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    ASSERT_EQ(applied[0].size(), 1u);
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
        QPointer<QWidget> editor = new QWidget;
        bool closed_signal = false;

        QPointer<HeadingVerifyDialog> d =
            open(VERIFY_650_SPEC,
                 {heading("650", {sub('a', "Pałace")}), heading("650", {sub('a', "Zamki"), sub('1', "a1")})},
                 where, editor);
        QObject::connect(d, &HeadingVerifyDialog::closed, [&closed_signal] { closed_signal = true; });
        ASSERT_TRUE(wait_until([&] { return suggest.arrived() == 1; }));

        c.close(editor, d);
        ASSERT_TRUE(wait_until([&] { return d.isNull(); }));
        suggest.release();
        background_pool()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        EXPECT_TRUE(applied.empty());
        EXPECT_TRUE(moved.empty());
        EXPECT_TRUE(svc.requests(FakeAuthorityService::Authorities).empty());
        EXPECT_TRUE(closed_signal) << "whoever waits for the window hears that it went";
        delete editor.data();
    }
}
