// Records saved without an edit through the real window: the editor opened on the record and
// "Zapisz (zamknij)" clicked without touching a form, "Odśwież podgląd" clicked before the save, and
// the saved record opened in a new editor and saved again all give the fields the rules make, field
// by field and subfield by subfield, whatever the position of a field among those of its tag and
// whatever a value holds.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <functional>

#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::testing::data_field;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;

namespace {

// Every row the save requires, in the form the rebuild writes it, so that only the fields of a
// case are what a case is about.
QList<MarcField> required_fields() {
    return {
        MarcField::control("001", "VKR1"),
        MarcField::control("008", "240506s2010    pl a          000 1 pol c"),
        data_field("100", "1 ", {sub('a', "Lis, Adam,"), sub('e', "autor.")}),
        data_field("245", "10", {sub('a', "Koty /"), sub('c', "Adam Lis.")}),
        data_field("300", "  ", {sub('a', "216 s"), sub('c', "; 24 cm.")}),
        data_field("336", "  ", {sub('a', "tekst"), sub('b', "txt"), sub('2', "rdacontent")}),
        data_field("337", "  ",
                   {sub('a', "bez urządzenia pośredniczącego"), sub('b', "n"), sub('2', "rdamedia")}),
        data_field("338", "  ", {sub('a', "wolumin"), sub('b', "nc"), sub('2', "rdacarrier")}),
        data_field("380", "  ", {sub('a', "Książki")}),
        data_field("650", " 7", {sub('a', "Koty"), sub('2', "DBN")}),
        data_field("655", " 7", {sub('a', "Powieść"), sub('2', "DBN")}),
        data_field("710", "2 ", {sub('a', "Wydawnictwo Kot."), sub('4', "pbl")}),
        data_field("080", "1 ", {sub('a', "821.162.1-3")}),
    };
}

const MarcField DEFAULT_020 = data_field("020", "  ", {sub('a', "9788324012345")});

struct Case {
    const char* what;
    QList<MarcField> fields;
    // What the save gives for the tags of `fields`; empty: the fields themselves.
    QList<MarcField> expected = {};
};

MarcRecord record_of_case(const Case& c) {
    MarcRecord record;
    record.set_leader("00000nam a2200000 i 4500");
    for (const MarcField& f : required_fields()) record.append_field(f);
    const bool own_020 =
        std::any_of(c.fields.begin(), c.fields.end(), [](const MarcField& f) { return f.tag() == u"020"; });
    if (!own_020) record.append_field(DEFAULT_020);
    for (const MarcField& f : c.fields) record.append_field(f);
    return record;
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

// Each subfield on its own, its value in brackets: "$a Klub $5 książki" as one subfield or two
// reads differently here.
std::string described(const QList<MarcField>& fields) {
    QStringList lines;
    for (const MarcField& f : fields) {
        QString line = f.tag() + " [" + f.indicator1() + f.indicator2() + "]";
        for (const SubfieldPair& p : f.subfields()) line += QStringLiteral(" $%1[%2]").arg(p.code, p.value);
        lines.append(line);
    }
    return lines.join('\n').toStdString();
}

// Opens the editor on the record, clicks the named buttons in order and then "Zapisz (zamknij)";
// the saved record, or nothing when the save did not close the window.
std::optional<MarcRecord> saved_through_window(const MarcRecord& record, const QStringList& first = {}) {
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    args.record = record;
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return std::nullopt;
    const QStringList buttons = QStringList(first) << QStringLiteral("_on_save");
    for (const QString& name : buttons) {
        auto* button = dialog.context().widgets.get<QPushButton>(name);
        if (!button) {
            ADD_FAILURE() << "no button " << name.toStdString();
            return std::nullopt;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }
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
    const std::vector<Case> cases = {
        {"an ISBN with its cancelled one beside another ISBN",
         {data_field("020", "  ", {sub('a', "9788324012345"), sub('z', "8324012345")}),
          data_field("020", "  ", {sub('a', "9788324099999")})}},
        {"two 711 whose second indicators differ",
         {data_field("711", "22", {sub('a', "Zjazd Historyków.")}),
          data_field("711", "2 ", {sub('a', "Kongres Kultury.")})}},
        {"a 711 with a blank first indicator after one without",
         {data_field("711", "2 ", {sub('a', "Zjazd Historyków.")}),
          data_field("711", "  ", {sub('a', "Kongres Kultury.")})}},
        {"two 730 whose second indicators differ",
         {data_field("730", "02", {sub('a', "Biblia.")}), data_field("730", "0 ", {sub('a', "Koran.")})}},
        {"two 800 whose first indicators differ; a series has no second indicator",
         {data_field("800", "12", {sub('a', "Lis, Adam."), sub('t', "Seria A")}),
          data_field("800", "0 ", {sub('a', "Kot, Ewa."), sub('t', "Seria B")})},
         {data_field("800", "1 ", {sub('a', "Lis, Adam."), sub('t', "Seria A")}),
          data_field("800", "0 ", {sub('a', "Kot, Ewa."), sub('t', "Seria B")})}},
        {"810, 811 and 830 fields keep their first indicators",
         {data_field("810", "1 ", {sub('a', "Znak."), sub('t', "Seria")}),
          data_field("810", "0 ", {sub('a', "PWN."), sub('t', "Seria")}),
          data_field("811", "0 ", {sub('a', "Zjazd."), sub('t', "Seria")}),
          data_field("811", "1 ", {sub('a', "Kongres."), sub('t', "Seria")}),
          data_field("830", " 0", {sub('a', "Seria.")}), data_field("830", "1 ", {sub('a', "Inna seria.")})},
         {data_field("810", "1 ", {sub('a', "Znak."), sub('t', "Seria")}),
          data_field("810", "0 ", {sub('a', "PWN."), sub('t', "Seria")}),
          data_field("811", "0 ", {sub('a', "Zjazd."), sub('t', "Seria")}),
          data_field("811", "1 ", {sub('a', "Kongres."), sub('t', "Seria")}),
          data_field("830", "  ", {sub('a', "Seria.")}), data_field("830", "1 ", {sub('a', "Inna seria.")})}},
        {"a 385 value holding a token",
         {data_field("385", "  ", {sub('a', "Klub $5 książki"), sub('m', "grupa wiekowa")})}},
        {"series values holding tokens; codes the form lacks still go",
         {data_field("800", "1 ",
                     {sub('a', "Lis, Adam."), sub('t', "The $1 Million"), sub('x', "1234-5678")}),
          data_field("830", "0 ", {sub('a', "Seria $v 2."), sub('n', "3")})},
         {data_field("800", "1 ", {sub('a', "Lis, Adam."), sub('t', "The $1 Million")}),
          data_field("830", "0 ", {sub('a', "Seria $v 2."), sub('n', "3")})}},
        {"260 punctuated before a further place",
         {data_field("260", "  ",
                     {sub('a', "Warszawa ;"), sub('b', "Wydawnictwo Naukowe PWN ;"), sub('c', "2010.")})},
         {data_field("260", "  ",
                     {sub('a', "Warszawa :"), sub('b', "Wydawnictwo Naukowe PWN,"), sub('c', "2010.")})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MarcRecord record = record_of_case(c);
        const QList<MarcField> expected = c.expected.isEmpty() ? c.fields : c.expected;

        const std::optional<MarcRecord> once = saved_through_window(record);
        expect_fields(once, expected, "saved once");
        expect_fields(saved_through_window(record, {QStringLiteral("_apply_and_refresh")}), expected,
                      "refreshed, then saved");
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
        {"711", data_field("711", "22", {sub('a', "Zjazd Historyków.")}),
         data_field("711", "2 ", {sub('a', "Kongres Kultury.")}), "_711_ind2_var",
         "Kongres Kultury. [ind1=2 ind2= ]"},
        {"730", data_field("730", "02", {sub('a', "Biblia.")}), data_field("730", "0 ", {sub('a', "Koran.")}),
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
