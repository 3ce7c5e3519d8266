// What the main window shows of a field and of the raw bytes, and how its field list stands when a
// record fills it.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "catalogue_checks.h"
#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "marc_peers.h"
#include "ui/record_verification.h"
#include "ui/record_view.h"
#include "ui/source_choice.h"
#include "ui_test_support.h"

using namespace orb;
using orb::testing::df;
using orb::testing::sub;

TEST(RecordView, FieldRows) {
    // Each case checks the tag, the two indicator characters and the one-line preview; previews
    // are kept to 120 characters, so "$a " plus 117 letters (120) stays whole, while "$a " plus
    // 118 (121) keeps its first 117 characters and gains "...".
    const QString v117(117, QLatin1Char('x'));
    const QString v118(118, QLatin1Char('y'));
    // 119 letters outside the basic plane: 121 characters with "$a ", far more UTF-16 units.
    QString wide;
    // Each letter here is one code point stored as a surrogate pair, so "$a " plus 118 letters is
    // 121 characters; cutting to 117 characters keeps "$a " plus 114 letters, which is 3 + 2 * 114
    // UTF-16 units, hence wide.left(2 * 114).
    for (int i = 0; i < 118; ++i) wide += QString::fromUcs4(U"\U0001D400", 1);
    struct Case {
        const char* what;
        MarcField field;
        QString ind;
        QString preview;
    };
    const std::vector<Case> cases = {
        {"control field: data trimmed, no indicators", MarcField::control("008", "  060117s2006    pl  "),
         "--", "060117s2006    pl"},
        {"blank indicators stay blanks", df("020", {sub('a', "8324700889")}), "  ", "$a 8324700889"},
        {"empty values are left out",
         df("245", {sub('a', "Duma"), sub('b', ""), sub('c', "Austen")}, '1', '0'), "10",
         "$a Duma $c Austen"},
        {"a blank value is not empty, the summary is trimmed", df("500", {sub('a', "   ")}, ' ', '1'), " 1",
         "$a"},
        {"all values empty", df("650", {sub('a', ""), sub('y', "")}, ' ', '9'), " 9", "(brak subpól)"},
        {"no subfields at all", df("700", {}, '1'), "1 ", "(brak subpól)"},
        {"exactly 120 characters are shown whole", df("520", {sub('a', v117)}), "  ",
         QStringLiteral("$a ") + v117},
        {"121 characters are cut to 117 and an ellipsis", df("520", {sub('a', v118)}), "  ",
         (QStringLiteral("$a ") + v118).left(117) + QStringLiteral("...")},
        {"the cut counts characters, not UTF-16 units", df("520", {sub('a', wide)}), "  ",
         QStringLiteral("$a ") + wide.left(2 * 114) + QStringLiteral("...")},
    };
    for (const Case& c : cases) {
        // The tag is expected to be copied unchanged, so only the indicators and the preview vary
        // between cases.
        const FieldRow row = field_row(c.field);
        EXPECT_EQ(row.tag, c.field.tag()) << c.what;
        EXPECT_EQ(row.ind, c.ind) << c.what;
        EXPECT_EQ(row.preview, c.preview) << c.what;
    }
}

// The detail text starts with a "Tag" header line, then a blank line, then one "$code value" line
// per subfield, even when the value is empty; unlike the row preview, control data keeps its
// leading space here.
TEST(RecordView, FieldDetails) {
    struct Case {
        const char* what;
        MarcField field;
        QString detail;
    };
    const std::vector<Case> cases = {
        {"control field", MarcField::control("001", " b0000001234561"),
         "Tag 001 (control field)\n\n b0000001234561"},
        {"data field lists every subfield in order",
         df("245", {sub('a', "Duma i uprzedzenie /"), sub('c', "Jane Austen.")}, '1', '0'),
         "Tag 245  Ind: 10\n\n$a Duma i uprzedzenie /\n$c Jane Austen."},
        {"empty values are listed too", df("650", {sub('a', ""), sub('2', "")}),
         "Tag 650  Ind:   \n\n$a \n$2 "},
        {"a field without subfields", df("700", {}, '1'), "Tag 700  Ind: 1 \n\n(brak subpól)"},
    };
    for (const Case& c : cases) EXPECT_EQ(field_detail_text(c.field), c.detail) << c.what;
}

// The raw view decodes at most the first 50000 bytes, so a cut can fall inside a multibyte
// character.
TEST(RecordView, RawViewShowsTheFirst50000BytesAsUtf8) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    // Each "ą" is two UTF-8 bytes, so after 49999 'a' bytes the 50000-byte cut keeps only the
    // first byte of the first "ą", which decodes to a single replacement character.
    const QByteArray a49999(49999, 'a');
    const std::vector<Case> cases = {
        {"short record whole, Polish letters decoded", QByteArray("Świat Książki\x1e"),
         QString::fromUtf8("Świat Książki\x1e")},
        {"longer record cut at 50000 bytes", QByteArray(60000, 'b'), QString(50000, QLatin1Char('b'))},
        {"a letter cut at the boundary becomes the replacement character", a49999 + QByteArray("ąąą"),
         QString(49999, QLatin1Char('a')) + QChar(QChar::ReplacementCharacter)},
        {"an undecodable byte becomes the replacement character",
         QByteArray("ab\xff"
                    "cd"),
         QStringLiteral("ab") + QChar(QChar::ReplacementCharacter) + QStringLiteral("cd")},
    };
    for (const Case& c : cases) EXPECT_EQ(raw_view_text(c.bytes), c.text) << c.what;
}

namespace {

using namespace orb::testing;

// A book whose fields run past the list's width and height.
QByteArray long_record() {
    // The 200-letter title and the 40 notes of over 150 letters each make the list wider and
    // taller than its viewport, so both scroll bars have room to move.
    QList<MarcField> fields = {
        MarcField::control("001", "b0000009999990"),
        df("020", {sub('a', "9788324631766")}),
        df("100", {sub('a', "Prus, Bolesław")}, '1'),
        df("245", {sub('a', QString(200, QLatin1Char('L')))}, '1', '0'),
        df("264", {sub('a', "Warszawa :"), sub('b', "Czytelnik,"), sub('c', "2020.")}, ' ', '1'),
    };
    // Each note carries its number, so the 40 fields are not identical.
    for (int i = 0; i < 40; ++i) {
        fields.append(
            df("500", {sub('a', QStringLiteral("Uwaga %1 ").arg(i) + QString(150, QLatin1Char('u')))}));
    }
    return record_bytes(fields);
}

class FieldListPosition : public CatalogueWindowFixture {
  public:
    // Logs in as a level-2 account on fake services, then loads the long record as a search
    // result, so every test starts with a filled list.
    void SetUp() override {
        use_fakes();
        fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2});
        record = long_record();
        open_window_as(QStringLiteral("mod"), QStringLiteral("k2"));
        // Narrow enough that the list scrolls sideways.
        window->resize(800, window->height());
        load_as_searched(record, QStringLiteral("9788324631766"), QString());
        // Lets pending layout and paint events run so the list has its final geometry before
        // anything is scrolled.
        QCoreApplication::processEvents();
    }

    // As a cataloguer does it: a click on a long field's summary scrolls the list to that column,
    // and End goes to the last field.
    void scroll_away() {
        // The asserts that follow check that the list really moved, so a later return to the
        // top-left corner means the fill reset it and not that it never left.
        QTreeWidget* list = field_list();
        ASSERT_GT(list->topLevelItemCount(), 0);
        const int y = list->visualItemRect(list->topLevelItem(0)).center().y();
        // Clicks on the first row, 4 pixels from the viewport's right edge, inside the wide
        // summary column.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->viewport()->width() - 4, y));
        QTest::keyClick(list, Qt::Key_End);
        ASSERT_GT(list->horizontalScrollBar()->value(), list->horizontalScrollBar()->minimum());
        ASSERT_GT(list->verticalScrollBar()->value(), 0);
        // A negative position means the first header section starts left of the viewport.
        ASSERT_LT(list->header()->sectionViewportPosition(0), 0);  // "Tag" out of sight
    }

    // The bytes of the long record, shared by setup and by the roads that load a file, a draft or
    // a search result.
    QByteArray record;
    QTemporaryDir dir;
};

}  // namespace

// The roads run in order on the same window, and each one refills the list, so every pass first
// scrolls away again and then checks that the list came back to the top-left corner.
TEST_F(FieldListPosition, EveryFillingShowsTheFirstFieldWithItsTagAndIndColumns) {
    const QString file = QDir(dir.path()).filePath(QStringLiteral("ksiazka.mrc"));
    // The same record bytes are put in a file, as a Fostra draft and as a BN record, so every road
    // loads the same long record.
    ASSERT_TRUE(write_file(file, record));
    fostra.add_record({.isbn = "9788324631766", .title = "Szkic", .status = "draft", .marc = record});
    bn.add_record(QStringLiteral("9788324631766"), QStringLiteral("b0000009999990"), record);
    struct Road {
        const char* name;
        std::function<void(FieldListPosition&)> fill;
    };
    const std::vector<Road> roads = {
        {"a search's load",
         [](FieldListPosition& t) {
             WindowCatcher<SourceChoiceDialog> chooser(
                 [](SourceChoiceDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); });
             t.isbn_entry()->setText(QStringLiteral("9788324631766"));
             QTest::keyClick(t.isbn_entry(), Qt::Key_Return);
             // The search counts as finished only when the chooser has appeared once and the
             // search button is enabled again.
             ASSERT_TRUE(wait_until([&] { return chooser.count() == 1 && t.search_button()->isEnabled(); }));
         }},
        {"a review draft's load",
         [](FieldListPosition& t) {
             WindowCatcher<RecordVerificationDialog> lists([](RecordVerificationDialog* d) {
                 auto* table = find_named<QTreeWidget>(d, "review_table");
                 // The review table fills with some delay, so the load button is clicked only once
                 // the single draft row is there.
                 ASSERT_TRUE(wait_until([&] { return table->topLevelItemCount() == 1; }));
                 QTest::mouseClick(find_named<QPushButton>(d, "load_button"), Qt::LeftButton);
             });
             t.click(Control::RecordReview);
             ASSERT_EQ(lists.count(), 1);
             EXPECT_EQ(t.status(), QStringLiteral("Załadowano rekord ze źródła: Fostra/RAW."));
         }},
        {"a file",
         [file](FieldListPosition& t) {
             FileDialogAnswers answers;
             // Queues this path as the answer to the next file dialog the window opens.
             answers.plan(file);
             t.click(Control::LoadMrc);
             EXPECT_EQ(t.status(), QStringLiteral("Wczytano rekord z pliku: %1").arg(file));
         }},
        {"the editor's return", [](FieldListPosition& t) { t.save_in_editor(true); }},
        {"a save",
         [](FieldListPosition& t) {
             FileDialogAnswers answers;
             // The save writes to a separate file, so the file read by the earlier road is left as
             // it was.
             answers.plan(QDir(t.dir.path()).filePath(QStringLiteral("zapisany.mrc")));
             t.click(Control::SaveMrc);
             EXPECT_TRUE(t.status().startsWith(QStringLiteral("Zapisano: "))) << t.status().toStdString();
         }},
    };
    MessageBoxCatcher boxes;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        scroll_away();
        road.fill(*this);
        // Lets the queued updates from the fill run before the scroll bars are read.
        QCoreApplication::processEvents();
        QTreeWidget* list = field_list();
        ASSERT_GT(list->topLevelItemCount(), 0);
        EXPECT_EQ(list->horizontalScrollBar()->value(), list->horizontalScrollBar()->minimum());
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        // Zero means the Tag column starts right at the viewport's left edge, so Tag and Ind are
        // both in view.
        EXPECT_EQ(list->header()->sectionViewportPosition(0), 0);
        // The item under the pixel at (2, 2) is the first field only when the list shows its first
        // row at the top.
        EXPECT_EQ(list->itemAt(QPoint(2, 2)), list->topLevelItem(0));
    }
}
