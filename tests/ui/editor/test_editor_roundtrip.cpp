// Records saved without an edit through the real window: the editor opened on the record and
// "Zapisz (zamknij)" clicked without touching a form, "Odśwież podgląd" clicked before the save, and
// the saved record opened in a new editor and saved again all give the fields the rules make, field
// by field and subfield by subfield, whatever the position of a field among those of its tag and
// whatever a value holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

#include "support/record_builders.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;

namespace {

// Every row the save requires, in the form the rebuild writes it, so that only the fields of a
// case are what a case is about.
QList<MarcField> required_fields() {
    return {
        MarcField::control("001", "VKR1"),
        MarcField::control("008", "240506s2010    pl a          000 1 pol c"),
        df("100", {sub('a', "Lis, Adam,"), sub('e', "autor.")}, '1'),
        df("245", {sub('a', "Koty /"), sub('c', "Adam Lis.")}, '1', '0'),
        df("300", {sub('a', "216 s"), sub('c', "; 24 cm.")}),
        df("336", {sub('a', "tekst"), sub('b', "txt"), sub('2', "rdacontent")}),
        df("337", {sub('a', "bez urządzenia pośredniczącego"), sub('b', "n"), sub('2', "rdamedia")}),
        df("338", {sub('a', "wolumin"), sub('b', "nc"), sub('2', "rdacarrier")}),
        df("380", {sub('a', "Książki")}),
        df("650", {sub('a', "Koty"), sub('2', "DBN")}, ' ', '7'),
        df("655", {sub('a', "Powieść"), sub('2', "DBN")}, ' ', '7'),
        df("710", {sub('a', "Wydawnictwo Kot."), sub('4', "pbl")}, '2'),
        df("080", {sub('a', "821.162.1-3")}, '1'),
    };
}

const MarcField DEFAULT_020 = df("020", {sub('a', "9788324012345")});

struct Case {
    const char* what;
    QList<MarcField> fields;
    // What the save gives for the tags of `fields`; empty: the fields themselves.
    QList<MarcField> expected = {};
};

QStringList tags_of(const QList<MarcField>& fields);

// The required rows and the case's fields; a case that brings a tag of its own (020, 100, ...)
// stands in for the required row of that tag.
MarcRecord record_of_case(const Case& c) {
    const QStringList own = tags_of(c.fields);
    QList<MarcField> fields;
    for (const MarcField& f : required_fields()) {
        if (!own.contains(f.tag())) fields.append(f);
    }
    if (!own.contains(QStringLiteral("020"))) fields.append(DEFAULT_020);
    return orb::testing::record_of(fields + c.fields);
}

QStringList tags_of(const QList<MarcField>& fields) {
    QStringList tags;
    for (const MarcField& f : fields) {
        if (!tags.contains(f.tag())) tags.append(f.tag());
    }
    return tags;
}

QList<MarcField> fields_of(const MarcRecord& record, const QStringList& tags) {
    QList<MarcField> out;
    for (const MarcField& f : record.fields()) {
        if (tags.contains(f.tag())) out.append(f);
    }
    return out;
}

// A value with every white space but the blank, and every control character, written as its code.
QString visible(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c != QLatin1Char(' ') &&
            (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Each subfield on its own, its value in brackets: "$a Klub $5 książki" as one subfield or two
// reads differently here.
std::string described(const QList<MarcField>& fields) {
    QStringList lines;
    for (const MarcField& f : fields) {
        QString line = f.tag() + " [" + f.indicator1() + f.indicator2() + "]";
        for (const SubfieldPair& p : f.subfields())
            line += QStringLiteral(" $%1[%2]").arg(p.code, visible(p.value));
        lines.append(line);
    }
    return lines.join('\n').toStdString();
}

// One thing a user does in the window before the save.
using Step = std::function<void(MarcEditorDialog&)>;

// A click on the window's button that calls the handler.
Step click(const QString& handler) {
    return [handler](MarcEditorDialog& dialog) {
        auto* button = dialog.context().widgets.get<QPushButton>(handler);
        ASSERT_TRUE(button) << "no button " << handler.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

// A left click on every row of the named list boxes in turn, its tab shown first, as a user
// looking through the entries would.
Step click_every_row(const QStringList& list_boxes) {
    return [list_boxes](MarcEditorDialog& dialog) {
        EditorContext& ctx = dialog.context();
        auto* notebook = ctx.widgets.get<QTabWidget>(QStringLiteral("notebook"));
        ASSERT_TRUE(notebook);
        for (const QString& name : list_boxes) {
            auto* list = ctx.widgets.get<QListWidget>(name);
            ASSERT_TRUE(list) << "no list " << name.toStdString();
            for (int i = 0; i < notebook->count(); ++i) {
                if (notebook->widget(i)->isAncestorOf(list)) notebook->setCurrentIndex(i);
            }
            QApplication::processEvents();
            for (int row = 0; row < list->count(); ++row) {
                list->scrollToItem(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
                EXPECT_EQ(list->currentRow(), row) << name.toStdString();
            }
        }
    };
}

// The same over every list box of the window.
Step click_every_row_of_every_list() {
    return [](MarcEditorDialog& dialog) {
        QStringList names;
        for (const QString& name : dialog.context().widgets.names()) {
            if (dialog.context().widgets.get<QListWidget>(name)) names.append(name);
        }
        names.sort();
        click_every_row(names)(dialog);
    };
}

const QStringList SERIES_LISTS = {
    QStringLiteral("_series_listboxes:800"), QStringLiteral("_series_listboxes:810"),
    QStringLiteral("_series_listboxes:811"), QStringLiteral("_series_listboxes:830")};

// Opens the editor on the record, takes the steps in order and then clicks "Zapisz (zamknij)"; the
// saved record, or nothing when the save did not close the window.
std::optional<MarcRecord> saved_through_window(const MarcRecord& record,
                                               const std::vector<Step>& steps = {}) {
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    args.record = record;
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return std::nullopt;
    for (const Step& step : steps) step(dialog);
    click(QStringLiteral("_on_save"))(dialog);
    for (const orb::testing::SeenBox& box : boxes.seen())
        ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
    if (!dialog.result()) return std::nullopt;
    return dialog.result()->record;
}

void expect_fields(const std::optional<MarcRecord>& saved, const QList<MarcField>& expected,
                   const char* how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(saved.has_value());
    const QList<MarcField> got = fields_of(*saved, tags_of(expected));
    EXPECT_TRUE(got == expected) << "saved:\n" << described(got) << "\nexpected:\n" << described(expected);
}

}  // namespace

TEST(EditorRoundTrip, AnUntouchedRecordIsSavedAsTheRulesGiveIt) {
    std::vector<Case> cases = {
        {"an ISBN with its cancelled one beside another ISBN",
         {df("020", {sub('a', "9788324012345"), sub('z', "8324012345")}),
          df("020", {sub('a', "9788324099999")})}},
        {"two 711 whose second indicators differ",
         {df("711", {sub('a', "Zjazd Historyków.")}, '2', '2'),
          df("711", {sub('a', "Kongres Kultury.")}, '2')}},
        {"a 711 with a blank first indicator after one without",
         {df("711", {sub('a', "Zjazd Historyków.")}, '2'), df("711", {sub('a', "Kongres Kultury.")})}},
        {"two 730 whose second indicators differ",
         {df("730", {sub('a', "Biblia.")}, '0', '2'), df("730", {sub('a', "Koran.")}, '0')}},
        {"two 800 whose first indicators differ; a series has no second indicator",
         {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1', '2'),
          df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria B")}, '0')},
         {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
          df("800", {sub('a', "Kot, Ewa."), sub('t', "Seria B")}, '0')}},
        {"810, 811 and 830 fields keep their first indicators",
         {df("810", {sub('a', "Znak."), sub('t', "Seria")}, '1'),
          df("810", {sub('a', "PWN."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '1'),
          df("830", {sub('a', "Seria.")}, ' ', '0'), df("830", {sub('a', "Inna seria.")}, '1')},
         {df("810", {sub('a', "Znak."), sub('t', "Seria")}, '1'),
          df("810", {sub('a', "PWN."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '1'), df("830", {sub('a', "Seria.")}),
          df("830", {sub('a', "Inna seria.")}, '1')}},
        {"a 385 value holding a token",
         {df("385", {sub('a', "Klub $5 książki"), sub('m', "grupa wiekowa")})}},
        {"series values holding tokens; codes the form lacks still go",
         {df("800", {sub('a', "Lis, Adam."), sub('t', "The $1 Million"), sub('x', "1234-5678")}, '1'),
          df("830", {sub('a', "Seria $v 2."), sub('n', "3")}, '0')},
         {df("800", {sub('a', "Lis, Adam."), sub('t', "The $1 Million")}, '1'),
          df("830", {sub('a', "Seria $v 2."), sub('n', "3")}, '0')}},
        {"260 punctuated before a further place",
         {df("260", {sub('a', "Warszawa ;"), sub('b', "Wydawnictwo Naukowe PWN ;"), sub('c', "2010.")})},
         {df("260", {sub('a', "Warszawa :"), sub('b', "Wydawnictwo Naukowe PWN,"), sub('c', "2010.")})}},
        {"800 with a forename, then a family name",
         {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
          df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3')}},
        {"800 with a family name, then a forename",
         {df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3'),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1')}},
        {"810 inverted, then in direct order",
         {df("810", {sub('a', "Polska."), sub('t', "Seria")}, '1'),
          df("810", {sub('a', "Znak."), sub('t', "Seria")}, '2')}},
        {"810 in direct order, then inverted",
         {df("810", {sub('a', "Znak."), sub('t', "Seria")}, '2'),
          df("810", {sub('a', "Polska."), sub('t', "Seria")}, '1')}},
        {"811 inverted, then in direct order",
         {df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0'),
          df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '2')}},
        {"811 in direct order, then inverted",
         {df("811", {sub('a', "Kongres."), sub('t', "Seria")}, '2'),
          df("811", {sub('a', "Zjazd."), sub('t', "Seria")}, '0')}},
        {"an entry in every list the forms fill; the 490 as its rule punctuates it",
         {df("246", {sub('a', "Hobbit")}, '1', '3'),
          df("490", {sub('a', "Seria z Kotem ;"), sub('v', "3")}, '1'),
          df("600", {sub('a', "Lis, Adam"), sub('2', "DBN")}, '1', '7'),
          df("648", {sub('a', "1901-2000"), sub('2', "DBN")}, ' ', '7'),
          df("651", {sub('a', "Polska"), sub('2', "DBN")}, ' ', '7'),
          df("700", {sub('a', "Nowak, Anna,"), sub('e', "tł.")}, '1'),
          df("700", {sub('a', "Kot, Ewa."), sub('t', "Wiersze.")}, '1'),
          df("910", {sub('a', "Koty"), sub('2', "VKR")})},
         {df("246", {sub('a', "Hobbit")}, '1', '3'),
          df("490", {sub('a', "Seria z Kotem,"), sub('v', "3.")}, '1'),
          df("600", {sub('a', "Lis, Adam"), sub('2', "DBN")}, '1', '7'),
          df("648", {sub('a', "1901-2000"), sub('2', "DBN")}, ' ', '7'),
          df("651", {sub('a', "Polska"), sub('2', "DBN")}, ' ', '7'),
          df("700", {sub('a', "Nowak, Anna,"), sub('e', "tł.")}, '1'),
          df("700", {sub('a', "Kot, Ewa."), sub('t', "Wiersze.")}, '1'),
          df("910", {sub('a', "Koty"), sub('2', "VKR")})}},
        {"initials closing a name, with and without a role",
         {df("100", {sub('a', "Tolkien, J. R. R."), sub('e', "autor")}, '1'),
          df("700", {sub('a', "Rowling, J. K.")}, '1')},
         {df("100", {sub('a', "Tolkien, J. R. R.,"), sub('e', "autor.")}, '1'),
          df("700", {sub('a', "Rowling, J. K.")}, '1')}},
        {"two 385 that print the same line",
         {df("385", {sub('a', "Dorośli $m grupa wiekowa")}),
          df("385", {sub('a', "Dorośli"), sub('m', "grupa wiekowa")})}},
        {"two 800 that print the same line",
         {df("800", {sub('t', "Seria $v 1")}, '1'), df("800", {sub('t', "Seria"), sub('v', "1")}, '1')}},
        {"a no-break space and a tab in an entry, a note, the description, a 385 and a series value",
         {df("250", {sub('a', "Wyd.\u00a02.")}),
          df("385", {sub('a', "Dzieci\u00a0starsze"), sub('m', "grupa wiekowa")}),
          df("500", {sub('a', "Tom\u00a01\tcz. 2.")}), df("520", {sub('a', "Opis\u00a0książki.")}),
          df("800", {sub('a', "Lis, Adam."), sub('t', "Seria\u00a0A")}, '1')}},
    };
    // A value holding a line break, of every kind, stays one field with one blank in its place.
    for (const auto& [kind, brk] : {std::pair{"LF", "\n"}, std::pair{"CR", "\r"}, std::pair{"CR LF", "\r\n"},
                                    std::pair{"U+2028", "\u2028"}, std::pair{"U+2029", "\u2029"}}) {
        auto with_break = [brk](const char* first, const char* second) {
            return QString::fromUtf8(first) + QString::fromUtf8(brk) + QString::fromUtf8(second);
        };
        auto with_blank = [](const char* first, const char* second) {
            return QString::fromUtf8(first) + ' ' + QString::fromUtf8(second);
        };
        QList<MarcField> fields{
            df("385", {sub('a', with_break("Dzieci", "starsze")), sub('m', "grupa wiekowa")})};
        QList<MarcField> expected{
            df("385", {sub('a', with_blank("Dzieci", "starsze")), sub('m', "grupa wiekowa")})};
        for (const char* note : {"500", "501", "504", "505", "521", "546", "586"}) {
            fields.append(df(note, {sub('a', with_break("Pierwsza linia uwagi.", "Druga linia uwagi."))}));
            expected.append(df(note, {sub('a', with_blank("Pierwsza linia uwagi.", "Druga linia uwagi."))}));
        }
        fields.append(df("800", {sub('a', "Lis, Adam."), sub('t', with_break("Seria", "starsza"))}, '1'));
        expected.append(df("800", {sub('a', "Lis, Adam."), sub('t', with_blank("Seria", "starsza"))}, '1'));
        cases.push_back({kind, fields, expected});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MarcRecord record = record_of_case(c);
        const QList<MarcField> expected = c.expected.isEmpty() ? c.fields : c.expected;

        const std::optional<MarcRecord> once = saved_through_window(record);
        expect_fields(once, expected, "saved once");
        expect_fields(saved_through_window(record, {click(QStringLiteral("_apply_and_refresh"))}), expected,
                      "refreshed, then saved");
        expect_fields(saved_through_window(record, {click_every_row(SERIES_LISTS)}), expected,
                      "every series row clicked, then saved");
        expect_fields(saved_through_window(record, {click_every_row_of_every_list()}), expected,
                      "every row of every list clicked, then saved");
        if (once) expect_fields(saved_through_window(*once), expected, "saved, reopened and saved again");
    }
}

// A loaded entry selected shows its blank indicator as empty; "Aktualizuj" with that form keeps the
// blank, whatever the form's indicator entries held before, and the save writes it.
TEST(EditorRoundTrip, AnEntryUpdatedUnchangedKeepsItsBlankIndicator) {
    struct ListCase {
        const char* tag;
        MarcField first;
        MarcField second;
        const char* ind2_var;
        QString second_line;
    };
    const std::vector<ListCase> cases = {
        {"711", df("711", {sub('a', "Zjazd Historyków.")}, '2', '2'),
         df("711", {sub('a', "Kongres Kultury.")}, '2'), "_711_ind2_var", "Kongres Kultury. [ind1=2 ind2= ]"},
        {"730", df("730", {sub('a', "Biblia.")}, '0', '2'), df("730", {sub('a', "Koran.")}, '0'),
         "_730_ind2_var", "Koran. [ind1=0 ind2= ]"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.tag);
        MessageBoxCatcher boxes;
        MarcEditorArgs args;
        args.record = record_of_case({"", {c.first, c.second}});
        MarcEditorDialog dialog(nullptr, args);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EditorContext& ctx = dialog.context();
        const QString tag = QString::fromLatin1(c.tag);
        auto* list = ctx.widgets.get<QListWidget>(QStringLiteral("_%1_list").arg(tag));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), c.second_line);
        // The form-wide entries come from the first field.
        EXPECT_EQ(ctx.form.value(QString::fromLatin1(c.ind2_var)), QStringLiteral("2"));
        list->setCurrentRow(1);
        EXPECT_EQ(ctx.form.value(QString::fromLatin1(c.ind2_var)), QString());
        QTest::mouseClick(ctx.widgets.get<QPushButton>(QStringLiteral("_%1_update").arg(tag)),
                          Qt::LeftButton);
        EXPECT_EQ(list->item(1)->text(), c.second_line);
        list->setCurrentRow(0);
        QTest::mouseClick(ctx.widgets.get<QPushButton>(QStringLiteral("_on_save")), Qt::LeftButton);
        ASSERT_TRUE(dialog.result().has_value());
        EXPECT_TRUE(fields_of(dialog.result()->record, {tag}) == (QList<MarcField>{c.first, c.second}))
            << described(fields_of(dialog.result()->record, {tag}));
        EXPECT_TRUE(boxes.seen().empty());
    }
}

// "Wskaźnik 1" chosen by hand serves every loaded series line of its tag, wherever it stands; a
// row selected before or after the choice changes nothing of that.
TEST(EditorRoundTrip, AFirstIndicatorChosenByHandServesEveryLoadedLine) {
    const QList<MarcField> loaded = {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '1'),
                                     df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '3')};
    const std::optional<MarcRecord> saved = saved_through_window(
        record_of_case({"", loaded}),
        {click_every_row({QStringLiteral("_series_listboxes:800")}),
         [](MarcEditorDialog& dialog) {
             auto* box = dialog.context().widgets.get<QComboBox>(QStringLiteral("_ind_defaults:800:1"));
             ASSERT_TRUE(box);
             ASSERT_EQ(box->currentText(), QStringLiteral("1"));
             QTest::keyClick(box, Qt::Key_Up);
             ASSERT_EQ(box->currentText(), QStringLiteral("0"));
         },
         click_every_row({QStringLiteral("_series_listboxes:800")})});
    expect_fields(saved,
                  {df("800", {sub('a', "Lis, Adam."), sub('t', "Seria A")}, '0'),
                   df("800", {sub('a', "Lisowie (rodzina)."), sub('t', "Seria B")}, '0')},
                  "chosen by hand");
}
