// The main window: without the network its layout and texts, key filters, record views, clearing,
// the information box and the editor's start; against the fake services the buttons' states
// along the record's roads.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "ui/app.h"
#include "ui/source_choice.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeBnService;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;

namespace {

// Fixture for the window in read mode, with no reachable service; its helpers find widgets by
// their visible text and hold records as if the editor had returned them.
class MainWindow : public MainWindowFixture {
  public:
    void SetUp() override {
        // Without a catalogue account the window starts in read mode and says so in a pop-up; no
        // service is reachable: these tests must not search.
        open_window();
        // The read-mode notice must be the only box caught at start; a fatal failure in SetUp
        // skips the test body, so every test here stops if another pop-up appears.
        ASSERT_EQ(startup_boxes.size(), 1u);
    }

    using MainWindowFixture::button;
    // Compares the whole text exactly, so "Wczytaj…" needs its ellipsis character; returns the
    // first match in findChildren order, and on no match records a non-fatal failure and returns
    // nullptr for the caller's ASSERT_TRUE to stop on.
    QPushButton* button(const QString& text) {
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->text() == text) return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Takes every QLabel child, hidden ones included, so a text counts as present even when its
    // label is not shown.
    QStringList texts_of_labels() {
        QStringList out;
        for (QLabel* l : window->findChildren<QLabel*>()) out.append(l->text());
        return out;
    }
    // A record held as the editor hands it back (it is rendered at once).
    void hold_edited_record(const QList<MarcField>& fields) { hold_edited(fields); }
};

}  // namespace

TEST_F(MainWindow, EveryControlIsThereWithItsTextAndStartingState) {
    // The title carries the version number; the footer label checked below repeats it followed by
    // the year.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orbisca Fostra - Velmora (v0.14.0)"));
    EXPECT_EQ(window->size(), QSize(1200, 1000));

    struct ButtonCase {
        const char* text;
        bool enabled;  // what the user can click now
        bool wanted;   // what the record's roads ask for (the rest waits for its handler)
    };
    const ButtonCase buttons[] = {
        {"Szukaj", true, true},
        {"Wyczyść ISBN", true, true},
        {"Szukaj ID", true, true},
        {"Wyczyść ID", true, true},
        {"Wyczyść dane", true, true},
        {"Zapisz .mrc", false, false},
        {"Wczytaj .mrc", true, true},
        {"Edytuj MARC21", true, true},
        {"Wyślij do Katalogu Fostry", true, true},
        {"Weryfikacja rekordów", true, true},
        {"Ustawienia", true, true},
        {"Znajdź ID/ISBN", true, true},
        {"Wczytaj…", true, true},
        {"Zapisz na dysku…", true, true},
        {"Wyczyść", true, true},
        {"Zatwierdź rekord", false, false},
        {"Odrzuć rekord", false, false},
    };
    // Read mode hides the send button, the review list and the review box.
    const QStringList hidden{"Wyślij do Katalogu Fostry", "Weryfikacja rekordów", "Zatwierdź rekord",
                             "Odrzuć rekord"};
    // Each listed button must exist, have its expected enabled state, and be visible exactly when
    // it is not in the hidden list.
    for (const ButtonCase& c : buttons) {
        QPushButton* b = button(QString::fromUtf8(c.text));
        ASSERT_TRUE(b) << c.text;
        EXPECT_EQ(b->isEnabled(), c.enabled) << c.text;
        EXPECT_EQ(b->isVisible(), !hidden.contains(QString::fromUtf8(c.text))) << c.text;
    }
    // control_wanted gives the state the record's roads ask for, apart from whether the control is
    // enabled; with no record and no review loaded, saving, approving and rejecting are not
    // wanted.
    const std::pair<Control, bool> wanted[] = {
        {Control::SaveMrc, false},     {Control::LoadMrc, true},        {Control::EditMarc, true},
        {Control::SendToFostra, true}, {Control::RecordReview, true},   {Control::Settings, true},
        {Control::FindIdIsbn, true},   {Control::CoverLoad, true},      {Control::CoverSaveAs, true},
        {Control::CoverClear, true},   {Control::ApproveRecord, false}, {Control::RejectRecord, false},
    };
    // The enum is cast to int only so the failure message can print which control failed.
    for (auto [control, on] : wanted)
        EXPECT_EQ(window->control_wanted(control), on) << static_cast<int>(control);

    // Titles are checked by containment, so the order of the group boxes and any extra boxes do
    // not matter.
    QStringList boxes;
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) boxes.append(g->title());
    for (const char* title :
         {"Narzędzia", "Pola MARC21 (to co będzie zapisane) - kliknij, aby zobaczyć zawartość", "Okładka",
          "Weryfikacja rekordu", "Komunikaty"}) {
        EXPECT_TRUE(boxes.contains(QString::fromUtf8(title))) << title;
    }

    const QStringList labels = texts_of_labels();
    for (const char* text :
         {"ISBN:", "ID:", "Zawartość wybranego pola", "Surowe dane (wyjściowe / do zapisu)", "ℹ",
          "(brak) – przy wysyłce użyję placeholdera", "Orbisca Fostra - Velmora (v0.14.0) 2026",
          "O programie i kontakt"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    // Nothing the window shows is ever read as markup.
    for (QLabel* l : window->findChildren<QLabel*>()) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText)
            << l->objectName().toStdString() << " " << l->text().toStdString();
    }

    // Three columns with fixed starting widths; the wide third column holds the field summary.
    QTreeWidget* list = field_list();
    ASSERT_TRUE(list);
    const QStringList headers{"Tag", "Ind", "Podgląd"};
    const int widths[] = {60, 60, 520};
    ASSERT_EQ(list->columnCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->headerItem()->text(i), headers[i]);
        EXPECT_EQ(list->columnWidth(i), widths[i]);
    }
    // The detail box only displays the selected field and cannot be typed into.
    EXPECT_TRUE(find_named<QPlainTextEdit>(window.get(), "detail_box")->isReadOnly());

    // The ISBN entry is the wider one and has the focus at start.
    EXPECT_GT(isbn_entry()->width(), bn_id_entry()->width());
    EXPECT_EQ(window->focusWidget(), isbn_entry());
}

TEST_F(MainWindow, ToolsStandLeftToRightWithTheWiderGapBeforeSettings) {
    const char* order[] = {
        "Zapisz .mrc",          "Wczytaj .mrc", "Edytuj MARC21", "Wyślij do Katalogu Fostry",
        "Weryfikacja rekordów", "Ustawienia",   "Znajdź ID/ISBN"};
    // As a moderator sees them (read mode hides two of them).
    window->control_button(Control::SendToFostra)->setVisible(true);
    window->control_button(Control::RecordReview)->setVisible(true);
    // The short wait lets the layout run so that positions reflect the buttons just shown.
    QTest::qWait(50);
    QList<int> lefts, rights;
    for (const char* text : order) {
        QPushButton* b = button(QString::fromUtf8(text));
        ASSERT_TRUE(b);
        // Positions are mapped into window coordinates so that buttons in different nested layouts
        // can be compared.
        lefts.append(b->mapTo(window.get(), QPoint(0, 0)).x());
        rights.append(b->mapTo(window.get(), QPoint(b->width(), 0)).x());
    }
    // Left edges must rise strictly in the listed order.
    for (int i = 1; i < lefts.size(); ++i) EXPECT_GT(lefts[i], lefts[i - 1]) << order[i];
    const int normal_gap = lefts[1] - rights[0];
    // Index 5 is "Ustawienia" and index 4 is the button before it; this gap must exceed the
    // ordinary gap between the first two buttons.
    const int settings_gap = lefts[5] - rights[4];
    EXPECT_GT(settings_gap, normal_gap);

    // Field list on the left, cover and raw view on the right, about 2 : 3.
    auto* split = find_named<QSplitter>(window.get(), "record_panes");
    ASSERT_TRUE(split);
    const QList<int> sizes = split->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The splitter has exactly two panes, and the left one (the field list) starts narrower than
    // the right.
    EXPECT_LT(sizes[0], sizes[1]);
}

TEST_F(MainWindow, KeyFiltersCheckTheWholeResultingText) {
    struct Case {
        const char* what;
        // A pointer to an accessor member lets one table drive both entries; it is called through
        // this below.
        QLineEdit* (MainWindowFixture::*entry)() const;
        const char* start;
        const char* typed;     // typed key by key
        const char* inserted;  // or inserted at once (a paste); nullptr when typed
        const char* result;
    };
    const Case cases[] = {
        {"a blank in the ISBN is refused", &MainWindow::isbn_entry, "", "978-83 240", nullptr, "978-83240"},
        {"letters outside ASCII are refused", &MainWindow::isbn_entry, "", "83ą7ż9X", nullptr, "8379X"},
        {"a comma is no ISBN character", &MainWindow::isbn_entry, "", "83,24", nullptr, "8324"},
        {"identifier takes letters, digits and commas", &MainWindow::bn_id_entry, "", "b12,b34-5 ", nullptr,
         "b12,b345"},
        {"a pasted identifier with a hyphen is refused whole", &MainWindow::bn_id_entry, "ab", nullptr,
         "12-34", "ab"},
        {"a pasted identifier list is taken", &MainWindow::bn_id_entry, "ab", nullptr, "c,d9", "abc,d9"},
        {"a pasted ISBN with a blank is refused whole", &MainWindow::isbn_entry, "978", nullptr, "83 24",
         "978"},
    };
    for (const Case& c : cases) {
        // Each case starts from its own text, so no case depends on what the previous one left
        // behind.
        QLineEdit* entry = (this->*c.entry)();
        entry->setText(QString::fromUtf8(c.start));
        // Moves the cursor to the end without selecting, so that typed or inserted text is
        // appended after the start text.
        entry->end(false);
        if (c.typed) {
            // Key by key, each keystroke is judged on the text it would produce, so "b12,b34-5 "
            // loses only the hyphen and the trailing blank, giving "b12,b345".
            type_text(entry, QString::fromUtf8(c.typed));
        } else {
            // An insertion is judged as one change: "12-34" after "ab" would give an invalid text,
            // so nothing is added and "ab" stays.
            entry->insert(QString::fromUtf8(c.inserted));
        }
        EXPECT_EQ(entry->text(), QString::fromUtf8(c.result)) << c.what;
    }

    // Emptying an entry is admitted.
    QLineEdit* entry = isbn_entry();
    entry->setText(QStringLiteral("978"));
    entry->end(false);
    // Three backspaces empty "978"; an empty entry must pass the filter, or the last character
    // could never be removed.
    for (int i = 0; i < 3; ++i) QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_EQ(entry->text(), QString());

    // A paste through the clipboard goes through the same filter.
    QGuiApplication::clipboard()->setText(QStringLiteral("b1-b2"));
    // The clipboard may not take the text on every platform, so the paste check runs only when the
    // text really arrived.
    if (QGuiApplication::clipboard()->text() == QStringLiteral("b1-b2")) {
        bn_id_entry()->setText(QStringLiteral("x"));
        bn_id_entry()->end(false);
        // A paste of "b1-b2" contains hyphens, so it is refused whole and the entry keeps "x".
        bn_id_entry()->paste();
        EXPECT_EQ(bn_id_entry()->text(), QStringLiteral("x"));
    }

    // Text the program itself puts in is not filtered.
    isbn_entry()->setText(QStringLiteral("97 8"));
    EXPECT_EQ(isbn_entry()->text(), QStringLiteral("97 8"));
}

TEST_F(MainWindow, FieldListShowsOneRowPerFieldAndTheDetailOfTheSelectedOne) {
    // The four fields cover a control field, blank indicators, a field with one empty subfield,
    // and a field whose subfields are all empty.
    hold_edited_record({
        MarcField::control("001", "b0000001234561"),
        df("020", {sub('a', "8324700889")}),
        df("245", {sub('a', "Duma i uprzedzenie /"), sub('b', ""), sub('c', "Jane Austen.")}, '1', '0'),
        df("650", {sub('a', ""), sub('2', "")}, ' ', '9'),
    });
    QTreeWidget* list = field_list();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Control fields show "--" as indicators and blank indicators show as two spaces; empty
    // subfields are left out of the summary, and a field with none left shows "(brak subpól)".
    const char* rows[][3] = {
        {"001", "--", "b0000001234561"},
        {"020", "  ", "$a 8324700889"},
        {"245", "10", "$a Duma i uprzedzenie / $c Jane Austen."},
        {"650", " 9", "(brak subpól)"},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(list->topLevelItem(r)->text(c), QString::fromUtf8(rows[r][c])) << r << "/" << c;
        }
    }
    // The raw view begins with the record's five-digit length; a record this small is under 1000
    // bytes, so the length starts with "00".
    EXPECT_TRUE(raw().startsWith(QStringLiteral("00")));

    struct Click {
        int row;
        const char* detail;
    };
    // Unlike the summary, the detail lists every subfield, empty ones included, one per line after
    // a blank line; control fields are marked and show their data alone.
    const Click clicks[] = {
        {2, "Tag 245  Ind: 10\n\n$a Duma i uprzedzenie /\n$b \n$c Jane Austen."},
        {0, "Tag 001 (control field)\n\nb0000001234561"},
        {3, "Tag 650  Ind:  9\n\n$a \n$2 "},
    };
    for (const Click& c : clicks) {
        // Clicks go to the viewport at the centre of the row's rectangle, because the viewport is
        // where the items are painted and where mouse events arrive.
        const QRect cell = list->visualItemRect(list->topLevelItem(c.row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(detail(), QString::fromUtf8(c.detail)) << c.row;
    }
    // With several rows selected the first of them is shown.
    list->clearSelection();
    list->topLevelItem(3)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(detail(), QStringLiteral("Tag 020  Ind:   \n\n$a 8324700889"));
}

TEST_F(MainWindow, RawViewHoldsTheFirst50000BytesOfALongRecord) {
    QList<MarcField> fields{MarcField::control("001", "long")};
    // Six fields of 9000 characters each make a record of more than 54000 bytes, so it exceeds the
    // 50000-byte limit of the raw view.
    for (int i = 0; i < 6; ++i) fields.append(df("500", {sub('a', QString(9000, QLatin1Char('a' + i)))}));
    hold_edited_record(fields);
    ASSERT_GT(window->out_bytes()->size(), 50000);
    // fromLatin1 maps each byte to one character, so the view must equal the first 50000 bytes
    // exactly.
    EXPECT_EQ(raw(), QString::fromLatin1(window->out_bytes()->left(50000)));
    // The long summaries are cut in the list.
    EXPECT_EQ(field_list()->topLevelItem(1)->text(2),
              QStringLiteral("$a ") + QString(114, QLatin1Char('a')) + QStringLiteral("..."));
}

TEST_F(MainWindow, ClearingButtons) {
    hold_edited_record({MarcField::control("001", "x1"), df("245", {sub('a', "Tytuł")}, '0', '0')});
    // A record held from the editor switches the window into manual mode; clearing the data must
    // switch it back.
    ASSERT_TRUE(window->manual_override());
    isbn_entry()->setText(QStringLiteral("978"));
    bn_id_entry()->setText(QStringLiteral("b1"));

    // Clearing the ID entry touches only that entry, moves the focus to it, and keeps the ISBN
    // text and the record.
    QTest::mouseClick(button(QStringLiteral("Wyczyść ID")), Qt::LeftButton);
    EXPECT_EQ(bn_id_entry()->text(), QString());
    EXPECT_EQ(window->focusWidget(), bn_id_entry());
    EXPECT_EQ(isbn_entry()->text(), QStringLiteral("978"));
    EXPECT_TRUE(window->out_record().has_value());  // clearing an entry leaves the record

    QTest::mouseClick(button(QStringLiteral("Wyczyść ISBN")), Qt::LeftButton);
    EXPECT_EQ(isbn_entry()->text(), QString());
    EXPECT_EQ(window->focusWidget(), isbn_entry());

    isbn_entry()->setText(QStringLiteral("978"));
    bn_id_entry()->setText(QStringLiteral("b1"));
    // Focus is put on the ID entry first, so the later check shows that clearing the data moves
    // the focus to the ISBN entry.
    bn_id_entry()->setFocus();
    QTest::mouseClick(button(QStringLiteral("Wyczyść dane")), Qt::LeftButton);
    EXPECT_FALSE(window->manual_override());
    EXPECT_FALSE(window->out_record().has_value());
    EXPECT_FALSE(window->out_bytes().has_value());
    EXPECT_FALSE(window->marc_bytes().has_value());
    EXPECT_EQ(isbn_entry()->text(), QString());
    EXPECT_EQ(bn_id_entry()->text(), QString());
    EXPECT_EQ(field_list()->topLevelItemCount(), 0);
    EXPECT_EQ(raw(), QString());
    EXPECT_EQ(detail(), QString());
    // After clearing, nothing is left to save or send, so neither control is wanted.
    EXPECT_FALSE(window->control_wanted(Control::SaveMrc));
    EXPECT_FALSE(window->control_wanted(Control::SendToFostra));
    EXPECT_EQ(status(), QStringLiteral("Wyczyszczono dane rekordu."));
    EXPECT_EQ(window->focusWidget(), isbn_entry());

    // A new record from the editor after clearing may be saved and sent again.
    hold_edited_record({MarcField::control("001", "x2")});
    EXPECT_TRUE(window->control_wanted(Control::SaveMrc));
    EXPECT_TRUE(window->control_wanted(Control::SendToFostra));
    EXPECT_EQ(status(),
              QStringLiteral("Tryb ręczny: rekord MARC21 ustawiony (automaty wyłączone dla tego rekordu)."));
}

TEST_F(MainWindow, FooterLinkOpensTheInformationBox) {
    // The catcher records each message box instead of letting it block the test.
    MessageBoxCatcher boxes;
    auto* link = find_named<QLabel>(window.get(), "about_link");
    ASSERT_TRUE(link);
    // The link label shows a pointing-hand cursor, as a link does.
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("O programie"));
    EXPECT_EQ(boxes.seen()[0].text,
              QStringLiteral(
                  "Orbisca Fostra - Velmora (v0.14.0)\nRok: 2026\n\nAplikacja wspiera pobieranie, edycję i "
                  "bezpieczne przetwarzanie rekordów MARC21 w procesie importu do katalogu Orbisca/Fostra."));
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
    // The box text is set as plain text, so its contents are never read as markup.
    EXPECT_EQ(boxes.seen()[0].format, Qt::PlainText);
}

TEST_F(MainWindow, EditorStartsFromTheOutputRecordOrANewOneWithTheIsbnPrefill) {
    struct Case {
        const char* what;
        const char* isbn_text;
        const char* prefill;
    };
    const Case cases[] = {
        {"a hyphenated ISBN loses its hyphens", "83-247-0088-9", "8324700889"},
        {"a text the cleaner refuses is used trimmed", " 12ab ", "12ab"},
    };
    for (const Case& c : cases) {
        isbn_entry()->setText(QString::fromUtf8(c.isbn_text));
        // With no record held, the editor starts in create mode without a record, and the ISBN
        // entry supplies the prefill.
        const App::EditorStart start = window->_editor_start();
        EXPECT_EQ(start.mode, QStringLiteral("create")) << c.what;
        EXPECT_FALSE(start.record.has_value()) << c.what;
        EXPECT_EQ(start.isbn_prefill, QString::fromUtf8(c.prefill)) << c.what;
    }

    // Once a record is held, the editor starts in edit mode with a copy equal to the output
    // record.
    hold_edited_record({MarcField::control("001", "x3"), df("245", {sub('a', "Lalka")}, '0', '0')});
    const App::EditorStart start = window->_editor_start();
    EXPECT_EQ(start.mode, QStringLiteral("edit"));
    ASSERT_TRUE(start.record.has_value());
    EXPECT_EQ(*start.record, *window->out_record());
}

// The window as the program's entry point runs it: shown, then its event loop until quit.
TEST(MainWindowStart, OpensAndRunsItsEventLoopUntilQuit) {
    // Production addresses: without a catalogue account (the test run's configuration is empty)
    // nothing is asked of them until the user searches.
    MessageBoxCatcher startup_boxes;
    // The window is built while the catcher is active, so its read-mode notice is caught instead
    // of blocking; catching stops once the window exists.
    App window;
    startup_boxes.stop();
    window.show();
    bool was_visible = false;
    // The timer is tied to the window and fires after the event loop starts; it records the
    // window's visibility and then ends the loop.
    QTimer::singleShot(300, &window, [&] {
        was_visible = window.isVisible();
        QCoreApplication::quit();
    });
    // exec returns the code given through quit(), here 0.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(was_visible);
}

namespace {

// The window of a moderator, who sees every control, against the fake services.
class MainWindowRoads : public MainWindowFixture {
  public:
    void SetUp() override {
        // The fake catalogue answers the given ISBN and identifier with the first sample record;
        // the other samples are used by later steps.
        records = FakeBnService::polish_records();
        ASSERT_GE(records.size(), 1);
        bn.add_record(QStringLiteral("8324700889"), QStringLiteral("b0000001234561"), records[0]);
        fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2});
        // The fakes are installed before the window opens, with the moderator's login and key.
        use_fakes();
        open_window_as(QStringLiteral("mod"), QStringLiteral("k2"));
    }
    void search(const char* isbn) {
        isbn_entry()->setText(QString::fromUtf8(isbn));
        // Return in the ISBN entry starts a search, just as the search button does.
        QTest::keyClick(isbn_entry(), Qt::Key_Return);
    }
    bool search_done() {
        // The search button is disabled while a search runs, so its return to enabled marks the
        // end of the search.
        return wait_until([this] { return search_button()->isEnabled(); });
    }
    void load_review(qint64 id, const char* status) {
        // Feeds a review-list choice straight into the window, always carrying the second sample
        // record's bytes; the id and status vary per call.
        window->_load_review_choice(ReviewRecordChoice{
            .id = id, .idek = "b5", .isbn = "", .title = "T", .status = status, .marc_bytes = records[1]});
    }

    QList<QByteArray> records;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(MainWindowRoads, TheButtonsFollowTheRecordsRoads) {
    struct Step {
        const char* what;
        std::function<void(MainWindowRoads*)> act;
        bool search, save, send, review;  // "Szukaj", "Zapisz .mrc", "Wyślij…", "Zatwierdź"/"Odrzuć"
    };
    // Captured by reference, this flag is read by the dialog handler and switched by the cancel
    // step, which resets it afterwards.
    bool choose = true;  // the candidate choice is answered with OK, else cancelled
    // Each candidate dialog is handled as it opens: Return on its focused widget accepts it, and
    // closing it cancels the choice.
    WindowCatcher<SourceChoiceDialog> chooser([&](SourceChoiceDialog* d) {
        if (choose) {
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
        } else {
            d->close();
        }
    });
    const QString mrc = dir.filePath(QStringLiteral("r.mrc"));
    {
        QFile f(mrc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The .mrc file holds the third sample record, so a loaded file is different from the
        // search and review records.
        f.write(records[2]);
    }
    FileDialogAnswers dialogs;
    MessageBoxCatcher boxes;
    // Every question box is answered yes, so confirmations on send and approve go ahead without a
    // person.
    boxes.answer_questions(true);
    fostra.add_record({.id = 30, .title = "W recenzji", .status = "review"});
    const std::vector<Step> steps = {
        {"window built", [](MainWindowRoads*) {}, true, false, true, false},
        {"a search starts",
         [](MainWindowRoads* t) {
             // An 800 ms delayed but successful answer keeps the search running while this step's
             // button states are checked.
             t->bn.fail(FakeBnService::MarcByIsbn,
                        FakeBnService::slow(800, FakeResponse::text(t->records[0], 200, "application/marc")));
             t->search("8324700889");
         },
         // The views are emptied: what they no longer show is neither saved nor sent.
         false, false, false, false},
        {"a candidate is chosen and loaded",
         [](MainWindowRoads* t) {
             // The wait lets the delayed answer arrive and the candidate dialog accept the record.
             ASSERT_TRUE(t->search_done());
             // Later searches again get the fake's plain answers without the delay.
             t->bn.clear_failures();
         },
         true, true, true, false},
        {"the choice is cancelled",
         [&](MainWindowRoads* t) {
             choose = false;
             t->search("8324700889");
             ASSERT_TRUE(t->search_done());
             choose = true;
         },
         // The record held stays, unseen: neither saved nor sent.
         true, false, false, false},
        {"no candidate",
         [](MainWindowRoads* t) {
             // This ISBN was never added to the fake, so the search finds no candidate.
             t->search("837311530X");
             ASSERT_TRUE(t->search_done());
         },
         true, false, false, false},
        {"a record is loaded from the review list", [](MainWindowRoads* t) { t->load_review(30, "raw"); },
         true, true, true, true},
        {"a .mrc file is loaded",
         [&](MainWindowRoads* t) {
             // The next file dialog is answered with the prepared .mrc path.
             dialogs.plan(mrc);
             QTest::mouseClick(t->window->control_button(Control::LoadMrc), Qt::LeftButton);
         },
         true, true, true, false},
        {"\"Wyczyść dane\"", [](MainWindowRoads* t) { t->window->on_clear_data(); }, true, false, false,
         false},
        {"an editor result is accepted",
         [](MainWindowRoads* t) {
             // The editor's result is given as a record parsed from the fourth sample together
             // with its bytes.
             t->window->_accept_editor_result(iso2709::read_first(t->records[3]), t->records[3]);
         },
         true, true, true, false},
        {"a send that replaced the review record",
         [](MainWindowRoads* t) {
             t->load_review(30, "raw");
             // After the send replaces review record 30, the approve and reject buttons go off,
             // since no review record is held any more.
             QTest::mouseClick(t->window->control_button(Control::SendToFostra), Qt::LeftButton);
             ASSERT_EQ(t->status(), QStringLiteral("Wysłano do Fostry OK."));
         },
         true, true, true, false},
        {"approve succeeded",
         [](MainWindowRoads* t) {
             // A second review record is added because record 30 was already replaced by the send.
             t->fostra.add_record({.id = 31, .title = "Drugi", .status = "review"});
             t->load_review(31, "raw");
             QTest::mouseClick(t->window->control_button(Control::ApproveRecord), Qt::LeftButton);
             ASSERT_EQ(t->status(), QStringLiteral("Zatwierdzono rekord ID 31."));
         },
         true, true, true, false},
    };
    // Steps run in order and each builds on the state the previous step left; the checks after
    // each step cover the state that step produced.
    for (const Step& s : steps) {
        s.act(this);
        // Both search buttons are found by object name and must follow the same flag.
        EXPECT_EQ(find_named<QPushButton>(window.get(), "search_button")->isEnabled(), s.search) << s.what;
        EXPECT_EQ(find_named<QPushButton>(window.get(), "search_bn_id_button")->isEnabled(), s.search)
            << s.what;
        EXPECT_EQ(enabled(Control::SaveMrc), s.save) << s.what;
        EXPECT_EQ(enabled(Control::SendToFostra), s.send) << s.what;
        EXPECT_EQ(enabled(Control::ApproveRecord), s.review) << s.what;
        EXPECT_EQ(enabled(Control::RejectRecord), s.review) << s.what;
        // The rest stay usable throughout.
        for (Control c :
             {Control::LoadMrc, Control::EditMarc, Control::RecordReview, Control::Settings,
              Control::FindIdIsbn, Control::CoverLoad, Control::CoverSaveAs, Control::CoverClear}) {
            EXPECT_TRUE(enabled(c)) << s.what << " " << static_cast<int>(c);
        }
    }
}
