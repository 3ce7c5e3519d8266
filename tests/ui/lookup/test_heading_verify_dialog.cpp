// The heading verification window driven for real against the fake authority and suggest services:
// rows, their texts and colours, and what the buttons hand back to the editor.
#include "test_heading_verify_dialog_support.h"

#include <QLabel>

using namespace orb;
using namespace orb::verify_dialog_test;
using orb::testing::MessageBoxCatcher;

namespace {

// Wraps one suggest descriptor in a list under the given type key, e.g.
// descriptors("geographic_descriptor", "Kraków", "a4") gives {"geographic_descriptor":
// [descriptor("Kraków", "a4")]}; the key is what the rows below read as the heading's kind.
json descriptors(const char* type, const QString& form, const QString& number) {
    return json{{type, json::array({FakeAuthorityService::descriptor(form, number)})}};
}

}  // namespace

// Every status a check can end in, side by side in one 650 window.
TEST_F(VerifyDialogTest, EveryStatusShowsItsCellsAndColoursAndCorrectionsGoBackByIdentity) {
    // Authorities are looked up by their number, so only headings that carry $1 a1 or a2 reach
    // these two.
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    svc.add_authority("a2", "150", {sub('a', "Zamki obronne")});
    // Suggest answers are keyed by the searched form, so a heading without $1 finds its descriptor
    // only when its $a is exactly one of these texts.
    svc.set_suggests("Pałace", descriptors("subject_descriptor", "Pałace", "a3"));
    svc.set_suggests("Kraków", descriptors("geographic_descriptor", "Kraków", "a4"));
    // The value under the key is a string, not a list, so the answer has the right key but the
    // wrong shape; only the row searching "Zepsute" should fail on it.
    svc.set_suggests("Zepsute", json{{"subject_descriptor", "nie lista"}});

    // One row of the table: a trace label, the field handed to the window, the cells and colours
    // expected once checked, and whether "Otwórz w BN" is enabled while that row is selected.
    struct Case {
        const char* what;
        MarcField heading;
        Row row;
        bool opens_in_bn;
    };
    // Row i of the window is compared with cases[i], so the order here is the row order. The first
    // case shows that a trailing full stop is not a difference: "Zamki." against the authority's
    // "Zamki" is OK. Only the error row has no number to open, so it is the one case with
    // opens_in_bn false.
    const std::vector<Case> cases = {
        {"the authority's form equals $a",
         heading("650", {sub('a', "Zamki."), sub('1', "a1"), sub('2', "DBN")}),
         {"Zamki", "a1", "Zamki", "OK", "ok", "#1a7a1a", ""},
         true},
        {"the authority's form differs from $a",
         heading("650", {sub('a', "Zamek"), sub('1', "a2"), sub('2', "DBN")}),
         {"Zamek", "a2", "Zamki obronne", "Niezgodność $a", "mismatch", "#cc0000", "#fff0f0"},
         true},
        {"no $1, the descriptor found by its form",
         heading("650", {sub('a', "Pałace"), sub('2', "DBN")}),
         {"Pałace", "→ a3", "Pałace", "Brak $1", "no_id", "#8a4a00", "#fff8e0"},
         true},
        {"a geographic name filed as a topical term",
         heading("650", {sub('a', "Kraków"), sub('2', "DBN")}),
         {"Kraków", "→ a4", "Kraków", "Błędne pole → 651", "wrong_type", "#7a007a", "#fdf0ff"},
         true},
        {"a number the National Library does not know",
         heading("650", {sub('a', "Nic"), sub('1', "a9")}),
         {"Nic", "a9", "", "Nie znaleziono", "not_found", "#888888", ""},
         true},
        {"a suggest answer of another shape fails the check of that heading only",
         heading("650", {sub('a', "Zepsute")}),
         {"", "", "Nieoczekiwana odpowiedź usługi deskryptorów DBN: subject_descriptor nie jest listą.",
          "Błąd", "error", "#cc0000", ""},
         false},
    };
    // Built in case order, so items[i].id() is the identity that correction i must carry back.
    QList<MarcField> items;
    for (const Case& c : cases) items.append(c.heading);

    // The rows are compared only after wait_ended reports true, so every row already holds its
    // final status.
    QPointer<HeadingVerifyDialog> d = open(VERIFY_650_DEF, items);
    ASSERT_TRUE(wait_ended(d));

    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Row got = row_of(d, i);
        EXPECT_EQ(got.a, cases[i].row.a);
        EXPECT_EQ(got.khw_id, cases[i].row.khw_id);
        EXPECT_EQ(got.bn_a, cases[i].row.bn_a);
        EXPECT_EQ(got.status, cases[i].row.status);
        EXPECT_EQ(got.style, cases[i].row.style);
        EXPECT_EQ(got.foreground, cases[i].row.foreground);
        EXPECT_EQ(got.background, cases[i].row.background);
        // Selecting a row sets the open button from that row alone, which is why the check follows
        // each click.
        click_row(d, i);
        EXPECT_EQ(button(d, "open_button")->isEnabled(), cases[i].opens_in_bn);
    }
    // The count includes the not-found and error rows, so all six headings are counted as
    // verified.
    EXPECT_EQ(status_line(d), "Zweryfikowano 6 haseł.");
    EXPECT_TRUE(button(d, "apply_button")->isEnabled());
    EXPECT_TRUE(button(d, "move_button")->isEnabled());
    // The count in the label is the wrong-type rows only, here the single Kraków row.
    EXPECT_EQ(button(d, "move_button")->text(), "Przenieś błędne pola (1)");

    // "Otwórz w BN" opens the descriptor page of the found number, else of the heading's own.
    click_row(d, 2);
    // Row 2 has no $1, so the page opened is for a3, the number the suggest service found.
    QTest::mouseClick(button(d, "open_button"), Qt::LeftButton);
    // Row 4 is not found but keeps its own $1, so its page is a9.
    click_row(d, 4);
    QTest::mouseClick(button(d, "open_button"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), svc.suggest_base_url() + "/descriptor-details/a3");
    EXPECT_EQ(opened[1].toString(), svc.suggest_base_url() + "/descriptor-details/a9");
    // Opening a page hands a URL out and leaves the window open.
    EXPECT_TRUE(d->isVisible());

    // Only the mismatch row (1) and the missing-$1 row (2) yield corrections; OK, not-found,
    // wrong-type and error rows give none.
    QTest::mouseClick(button(d, "apply_button"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    const std::vector<HeadingCorrection>& corrections = applied[0];
    ASSERT_EQ(corrections.size(), 2u);
    EXPECT_EQ(corrections[0].row, 1);
    // Row index and field identity travel together, so the editor can find the field even if its
    // position changed.
    EXPECT_EQ(corrections[0].heading_id, items[1].id());
    EXPECT_EQ(corrections[0].result.status, "Niezgodność $a");
    EXPECT_EQ(corrections[0].result.bn_a, "Zamki obronne");
    EXPECT_EQ(corrections[1].row, 2);
    EXPECT_EQ(corrections[1].heading_id, items[2].id());
    EXPECT_EQ(corrections[1].result.status, "Brak $1");
    EXPECT_EQ(corrections[1].result.new_khw_id, "a3");
    // Applying does not also move the wrong-type row.
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(wait_until([&] { return d.isNull(); })) << "the window closes after handing over";
}

// Every wrong-type heading goes out in one move, each keeping its identity, indicators and
// subfields, with only the tag changed.
TEST_F(VerifyDialogTest, WrongTypesMoveTogetherReTaggedUnderTheirIdentities) {
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    // The descriptor's type key picks the target tag: geographic gives 651, genre 655 and uniform
    // title 630, as the statuses below show.
    svc.set_suggests("Kraków", descriptors("geographic_descriptor", "Kraków", "g1"));
    svc.set_suggests("Fantastyka", descriptors("genre_descriptor", "Fantastyka", "f1"));
    svc.set_suggests("Biblia", descriptors("uniform_title_descriptor", "Biblia", "u1"));
    // The third field carries indicators '1' and '4' and the first carries $x, so the moves must
    // bring these over unchanged.
    QList<MarcField> items = {
        heading("650", {sub('a', "Kraków"), sub('x', "historia"), sub('2', "DBN")}),
        heading("650", {sub('a', "Zamki"), sub('1', "a1"), sub('2', "DBN")}),
        MarcField::data_field("650", QLatin1Char('1'), QLatin1Char('4'),
                              {sub('a', "Fantastyka"), sub('2', "DBN")}),
        heading("650", {sub('a', "Biblia"), sub('2', "DBN")}),
    };

    QPointer<HeadingVerifyDialog> d = open(VERIFY_650_DEF, items);
    ASSERT_TRUE(wait_ended(d));
    EXPECT_EQ(row_of(d, 2).status, "Błędne pole → 655");
    EXPECT_EQ(row_of(d, 3).status, "Błędne pole → 630");
    // Three wrong types; row 1 is OK and is not counted.
    ASSERT_EQ(button(d, "move_button")->text(), "Przenieś błędne pola (3)");

    QTest::mouseClick(button(d, "move_button"), Qt::LeftButton);
    ASSERT_EQ(moved.size(), 1u);
    const std::vector<HeadingMove>& moves = moved[0];
    struct Expected {
        int row;
        const char* tag;
    };
    // Moves come in row order, skipping the OK row 1.
    const std::vector<Expected> expected = {{0, "651"}, {2, "655"}, {3, "630"}};
    ASSERT_EQ(moves.size(), expected.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(expected[i].tag);
        const MarcField& original = items[expected[i].row];
        EXPECT_EQ(moves[i].row, expected[i].row);
        EXPECT_EQ(moves[i].heading_id, original.id());
        EXPECT_EQ(moves[i].target_tag, expected[i].tag);
        EXPECT_EQ(moves[i].heading.tag(), expected[i].tag);
        EXPECT_EQ(moves[i].heading.indicator1(), original.indicator1());
        EXPECT_EQ(moves[i].heading.indicator2(), original.indicator2());
        EXPECT_EQ(moves[i].heading.subfields(), original.subfields());
    }
    // The move closes the window, so no corrections are handed over in the same opening.
    EXPECT_TRUE(applied.empty()) << "one opening moves or corrects, never both";
    EXPECT_TRUE(wait_until([&] { return d.isNull(); }));
}

// "Pałace." matches the authority's "Pałace" because the trailing full stop is ignored, so both
// rows are OK and nothing is left to correct or move.
TEST_F(VerifyDialogTest, NothingToCorrectSaysSoAndStaysOpen) {
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    svc.add_authority("a2", "150", {sub('a', "Pałace")});
    QPointer<HeadingVerifyDialog> d =
        open(VERIFY_650_DEF, {heading("650", {sub('a', "Zamki"), sub('1', "a1")}),
                              heading("650", {sub('a', "Pałace."), sub('1', "a2")})});
    ASSERT_TRUE(wait_ended(d));
    EXPECT_FALSE(button(d, "move_button")->isEnabled());
    // With no wrong types the label drops its count in brackets.
    EXPECT_EQ(button(d, "move_button")->text(), "Przenieś błędne pola");

    // Catches the information box that applying with nothing to correct shows, so the test can
    // read it without blocking.
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(d, "apply_button"), Qt::LeftButton);
    ASSERT_TRUE(boxes.wait_for(1));
    EXPECT_EQ(boxes.seen()[0].title, "Weryfikacja");
    EXPECT_EQ(boxes.seen()[0].text, "Brak poprawek do zastosowania.");
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
    // Gives the window a moment to close, if it were going to, before checking that it stayed.
    QTest::qWait(50);
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(moved.empty());
}

// A failed service is no error: the heading is not found, with its own number when it has one.
TEST_F(VerifyDialogTest, FailedServicesLeaveHeadingsNotFound) {
    // dead_base keeps the address of a server that only lives inside the braces below, so requests
    // to it find nobody answering.
    QString dead_base;
    {
        FakeHttpServer gone;
        dead_base = gone.base_url();
    }
    struct Case {
        const char* what;
        // Each case builds its services when run, so its failures are set only after the previous
        // case's have been cleared.
        std::function<VerifyServices()> services;
    };
    const std::vector<Case> cases = {
        {"no connection",
         [&] {
             return VerifyServices{dead_base, dead_base, 2000};
         }},
        {"HTTP 500 from both",
         [&] {
             svc.fail(FakeAuthorityService::Authorities, FakeResponse::json("{}", 500));
             svc.fail(FakeAuthorityService::Suggest, FakeResponse::json("{}", 500));
             return services();
         }},
        {"answers that are not JSON",
         [&] {
             svc.fail(FakeAuthorityService::Authorities, FakeResponse::text("<html>", 200));
             svc.fail(FakeAuthorityService::Suggest, FakeResponse::text("<html>", 200));
             return services();
         }},
    };
    // The service does know both headings, so "Nie znaleziono" can only come from the failure, not
    // from missing data.
    svc.add_authority("a1", "150", {sub('a', "Zamki")});
    svc.set_suggests("Pałace", descriptors("subject_descriptor", "Pałace", "a3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so opened[0] is this case's page.
        opened.clear();
        const VerifyServices where = c.services();
        QPointer<HeadingVerifyDialog> d =
            open(VERIFY_650_DEF,
                 {heading("650", {sub('a', "Zamki"), sub('1', "a1")}), heading("650", {sub('a', "Pałace")})},
                 where);
        ASSERT_TRUE(wait_ended(d));
        const Row with_number = row_of(d, 0);
        EXPECT_EQ(with_number.status, "Nie znaleziono");
        EXPECT_EQ(with_number.khw_id, "a1");
        EXPECT_EQ(with_number.style, "not_found");
        const Row without = row_of(d, 1);
        EXPECT_EQ(without.status, "Nie znaleziono");
        EXPECT_EQ(without.khw_id, "");

        click_row(d, 0);
        ASSERT_TRUE(button(d, "open_button")->isEnabled());
        QTest::mouseClick(button(d, "open_button"), Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        // The page is built from the case's own suggest address, the dead one in the first case.
        EXPECT_EQ(opened[0].toString(), where.suggest_base_url + "/descriptor-details/a1");
        click_row(d, 1);
        EXPECT_FALSE(button(d, "open_button")->isEnabled());
        d->close();
        // Resets the injected failures so the next case starts from a working service.
        svc.clear_failures();
    }
}

// The 600 window shows the name's four parts and hands the authority's parts back.
TEST_F(VerifyDialogTest, PersonRowsJoinTheNamePartsBeforeAndAfterTheCheck) {
    svc.add_authority("p1", "100",
                      {sub('a', "Jan Paweł"), sub('b', "II"), sub('c', "papież"), sub('d', "(1920-2005)")});
    // The record's $b and $d carry trailing punctuation and there is no $c, while the authority
    // has all four parts.
    const QList<MarcField> items = {
        heading("600", {sub('a', "Jan Paweł"), sub('b', "II,"), sub('d', "(1920-2005)."), sub('1', "p1")})};

    QPointer<HeadingVerifyDialog> d = open(VERIFY_600_DEF, items);
    // Rows are posted through the event loop, so right after opening the row still waits.
    const Row waiting = row_of(d, 0);
    // Before the check the record's parts are joined with spaces and keep their punctuation as
    // written.
    EXPECT_EQ(waiting.a, "Jan Paweł II, (1920-2005).");
    EXPECT_EQ(waiting.khw_id, "p1");
    EXPECT_EQ(waiting.status, "…");

    ASSERT_TRUE(wait_ended(d));
    const Row done = row_of(d, 0);
    // The authority's four parts are joined the same way; unlike the 650 window the status names
    // no subfield.
    EXPECT_EQ(done.bn_a, "Jan Paweł II papież (1920-2005)");
    EXPECT_EQ(done.status, "Niezgodność");
    EXPECT_EQ(done.style, "mismatch");

    QTest::mouseClick(button(d, "apply_button"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    ASSERT_EQ(applied[0].size(), 1u);
    EXPECT_EQ(applied[0][0].heading_id, items[0].id());
    // The authority's $c, absent from the record, comes back separately as bn_raw_c.
    EXPECT_EQ(applied[0][0].result.bn_raw_c, std::optional<QString>("papież"));
}

// The four windows differ only in their table of data.
TEST_F(VerifyDialogTest, EachTagsWindowHasItsTitleColumnsNoteAndWaitingRow) {
    using Make = std::function<HeadingVerifyDialog*(QList<MarcField>)>;
    struct Case {
        const char* tag;
        Make make;
        MarcField heading;
        QString waiting_a;
        QSize size;
        QStringList headings;
        int a_width, bn_a_width;
        QString note;
    };
    const QStringList subject_headings = {"$a (w rekordzie)", "$1 (KHW)", "Forma w BN", "Status"};
    const QString subject_note = "(koryguje $a i uzupełnia $1 dla niezgodności i brakujących ID)";
    // A templated lambda that turns a dialog class into a factory, each dialog given the same
    // services and the fixture's apply and move recorders.
    const auto make = [this]<typename Dialog>() -> Make {
        return [this](QList<MarcField> items) {
            return new Dialog(nullptr, std::move(items), services(), record_apply(), record_move());
        };
    };
    // The waiting text shows each window's handling of $a: 650 keeps "Zamki. ," as written, while
    // 651 and 655 drop trailing spaces, commas and full stops, and 600 skips the empty $b.
    const std::vector<Case> cases = {
        {"600",
         make.operator()<Dbn600VerifyDialog>(),
         heading("600", {sub('a', "Kowalski, Jan"), sub('b', ""), sub('c', "ks."), sub('d', "1900-1980.")}),
         "Kowalski, Jan ks. 1900-1980.",
         QSize(980, 460),
         {"W rekordzie ($a $b $c $d)", "$1 (KHW)", "Pełna forma w BN ($a $b $c $d)", "Status"},
         220,
         380,
         "(koryguje $a/$b/$c/$d i uzupełnia $1)"},
        {"650", make.operator()<Dbn650VerifyDialog>(), heading("650", {sub('a', "Zamki. ,")}), "Zamki. ,",
         QSize(960, 460), subject_headings, 300, 300, subject_note},
        {"651", make.operator()<Dbn651VerifyDialog>(), heading("651", {sub('a', "Wrocław ,.")}), "Wrocław",
         QSize(960, 460), subject_headings, 300, 300, subject_note},
        {"655", make.operator()<Dbn655VerifyDialog>(), heading("655", {sub('a', "Powieść. ")}), "Powieść",
         QSize(960, 460), subject_headings, 300, 300, subject_note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        MarcField h = c.heading;
        // The $1 carries spaces around it so the waiting row can be shown to display it untrimmed.
        h.append_subfield(QLatin1Char('1'), " k1 ");
        QPointer<HeadingVerifyDialog> d = c.make({h});
        dialogs.emplace_back(d);
        const Row waiting = row_of(d, 0);
        EXPECT_EQ(waiting.a, c.waiting_a);
        EXPECT_EQ(waiting.khw_id, " k1 ") << "the waiting row shows $1 as it stands";
        EXPECT_EQ(waiting.bn_a, "…");
        EXPECT_EQ(waiting.status, "…");
        EXPECT_EQ(waiting.style, "pending");
        EXPECT_EQ(waiting.foreground, "#aaaaaa");
        EXPECT_EQ(status_line(d), "Weryfikuję hasła…");
        EXPECT_FALSE(button(d, "apply_button")->isEnabled());
        EXPECT_FALSE(button(d, "move_button")->isEnabled());
        EXPECT_FALSE(button(d, "open_button")->isEnabled());

        EXPECT_EQ(d->windowTitle(), QString("Weryfikacja haseł %1 – DBN BN").arg(c.tag));
        EXPECT_EQ(d->size(), c.size);
        EXPECT_FALSE(d->isModal());
        QTreeWidget* table = table_of(d);
        QStringList headings;
        for (int col = 0; col < table->columnCount(); ++col) headings << table->headerItem()->text(col);
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(find_named<QLabel>(d, "note_label")->text(), c.note);

        // The two text columns take what the window gives; the number and status keep their widths.
        d->resize(c.size.width() + 400, c.size.height() + 100);
        // Columns are resized after the window is, so the test waits until the $a column has grown
        // past its starting width.
        ASSERT_TRUE(wait_until([&] { return table->columnWidth(COL_A) > c.a_width; }));
        EXPECT_GT(table->columnWidth(COL_BN_A), c.bn_a_width);
        EXPECT_EQ(table->columnWidth(COL_KHW_ID), 130);
        EXPECT_EQ(table->columnWidth(COL_STATUS), 140);

        ASSERT_TRUE(wait_ended(d));
        // Even a single heading gives the same plural wording.
        EXPECT_EQ(status_line(d), "Zweryfikowano 1 haseł.");
        d->close();
    }
}
