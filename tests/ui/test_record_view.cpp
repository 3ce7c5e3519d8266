// What the main window shows of a field and of the raw bytes.
#include <gtest/gtest.h>

#include "ui/record_view.h"
#include "ui_test_support.h"

using namespace orb;
using orb::testing::df;
using orb::testing::sub;

TEST(RecordView, FieldRows) {
    const QString v117(117, QLatin1Char('x'));
    const QString v118(118, QLatin1Char('y'));
    // 119 letters outside the basic plane: 121 characters with "$a ", far more UTF-16 units.
    QString wide;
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
        const FieldRow row = field_row(c.field);
        EXPECT_EQ(row.tag, c.field.tag()) << c.what;
        EXPECT_EQ(row.ind, c.ind) << c.what;
        EXPECT_EQ(row.preview, c.preview) << c.what;
    }
}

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

TEST(RecordView, RawViewShowsTheFirst50000BytesAsUtf8) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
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
