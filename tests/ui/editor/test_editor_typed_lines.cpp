// Lines typed into the 385 box through the real window: each is saved as it reads or refused by its
// number and text, through "Odśwież podgląd" and "Zapisz (zamknij)" alike, the box's text kept and
// the editor left open; a line's indicators are what its text says; the loaded fields stand while
// the box reads as loaded.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/record_builders.h"
#include "ui/editor/description.h"
#include "ui/editor/editor_test_support.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::required_fields;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;

namespace {

const QString BOX = QStringLiteral("_extra_text:385");

QList<MarcField> only_385(const MarcRecord& record) {
    QList<MarcField> out;
    for (const MarcField& f : record.fields()) {
        if (f.tag() == u"385") out.append(f);
    }
    return out;
}

std::string described(const QList<MarcField>& fields) {
    std::string out;
    for (const MarcField& f : fields) {
        out += "[" + QString(f.indicator1()).toStdString() + QString(f.indicator2()).toStdString() + "]";
        for (const SubfieldPair& p : f.subfields())
            out += " $" + QString(p.code).toStdString() + "{" + p.value.toStdString() + "}";
        out += "\n";
    }
    return out;
}

// The editor's window on the required rows and the given 385s.
struct Window {
    explicit Window(const QList<MarcField>& fields_385) : dialog(nullptr, args(fields_385)) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    static MarcEditorArgs args(const QList<MarcField>& fields_385) {
        MarcEditorArgs a;
        a.record = orb::testing::record_of(required_fields() + fields_385);
        return a;
    }
    QPlainTextEdit* box() { return orb::editor::testing::shown_widget<QPlainTextEdit>(dialog, BOX); }
    QString text() { return dialog.context().widgets.get<QPlainTextEdit>(BOX)->toPlainText(); }
    QStringList lines() { return text().split(QLatin1Char('\n')); }
    void click(const char* handler) {
        orb::editor::testing::click_handler(dialog, QString::fromUtf8(handler));
    }
    // Keys typed on new lines after the last one, each line begun with Return.
    void type_lines_at_end(const QStringList& typed) {
        QPlainTextEdit* b = box();
        ASSERT_TRUE(b);
        QTest::keyClick(b, Qt::Key_End, Qt::ControlModifier);
        for (const QString& line : typed) {
            QTest::keyClick(b, Qt::Key_Return);
            orb::testing::type_text(b, line);
        }
    }
    // The cursor put at the start of a line (from 0), then the keys pressed.
    void on_line(int line, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
        QPlainTextEdit* b = box();
        ASSERT_TRUE(b);
        QTest::keyClick(b, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i) QTest::keyClick(b, Qt::Key_Down);
        QTest::keyClick(b, Qt::Key_Home);
        for (const auto& [key, modifiers] : keys) QTest::keyClick(b, key, modifiers);
    }
    void type_at_end_of_line(int line, const QString& keys) {
        on_line(line, {{Qt::Key_End, Qt::NoModifier}});
        orb::testing::type_text(box(), keys);
    }
    void undo() { QTest::keyClick(box(), Qt::Key_Z, Qt::ControlModifier); }
    // "Zapisz (zamknij)": the saved 385s, or nothing when the window stayed open.
    std::optional<QList<MarcField>> save() {
        click("_on_save");
        if (!dialog.result()) return std::nullopt;
        return only_385(dialog.result()->record);
    }

    MessageBoxCatcher boxes;
    MarcEditorDialog dialog;
};

// The text of every box the window showed.
QStringList box_texts(const MessageBoxCatcher& boxes) {
    QStringList out;
    for (const orb::testing::SeenBox& b : boxes.seen()) out.append(b.text);
    return out;
}

// --- Rows of typed lines: saved as they read or refused by name ---

const MarcField DOROSLI_23 = df("385", {sub('a', "Dorośli")}, '2', '3');
const MarcField DOROSLI = df("385", {sub('a', "Dorośli")});
const MarcField SENIORZY = df("385", {sub('a', "Seniorzy")});

struct Saved {
    char ind1;
    char ind2;
    QList<SubfieldPair> pairs;
};
struct RefusedLine {};

struct TypedCase {
    const char* name;
    QString line;
    std::variant<Saved, RefusedLine> outcome;
};

std::string name_of(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

const std::vector<TypedCase>& typed_cases() {
    static const std::vector<TypedCase> cases = {
        {"with $a", "$a Nowy", Saved{' ', ' ', {sub('a', "Nowy")}}},
        {"white space before the first token", " $a Nowy", Saved{' ', ' ', {sub('a', "Nowy")}}},
        {"a blank and 0 read before any trimming", " 0 $a Nowy", Saved{' ', '0', {sub('a', "Nowy")}}},
        {"two hashes are two blanks", "## $a Seniorzy", Saved{' ', ' ', {sub('a', "Seniorzy")}}},
        {"a prefix of two digits", "12 $a Dzieci $m grupa wiekowa",
         Saved{'1', '2', {sub('a', "Dzieci"), sub('m', "grupa wiekowa")}}},
        {"no token is one $a", "9-13 lat", Saved{' ', ' ', {sub('a', "9-13 lat")}}},
        {"a doubled dollar is one", "The $$1 Million", Saved{' ', ' ', {sub('a', "The $1 Million")}}},
        {"a doubled dollar at the end", "$a Koszt 5$$", Saved{' ', ' ', {sub('a', "Koszt 5$")}}},
        {"a value without $a", "Dzieci $m grupa wiekowa", RefusedLine{}},
        {"an age without $a", "9-13 lat $m grupa wiekowa", RefusedLine{}},
        {"a Polish first letter", "Żaneta $m grupa", RefusedLine{}},
        {"three digits", "123 $a Typed", RefusedLine{}},
        {"one hash", "# $a Typed", RefusedLine{}},
        {"one digit", "1 $a Typed", RefusedLine{}},
        {"an upper-case letter", "Dz $m grupa", RefusedLine{}},
        {"a dollar as indicator", "#$ $a Seniorzy", RefusedLine{}},
        {"a value glued to its code", "$aMłodzież", RefusedLine{}},
        {"a code glued to a value", "$a Dzieci$m grupa wiekowa", RefusedLine{}},
        {"a prefix glued to its token", "##$a Seniorzy", RefusedLine{}},
        {"a price", "Koszt 5$", RefusedLine{}},
        {"a Polish letter as indicator", "śx $a X", RefusedLine{}},
    };
    return cases;
}

// The loaded 385s: with a prefix shown (one has indicators) or without.
struct LoadedBox {
    const char* name;
    QList<MarcField> fields;
    QStringList lines;
};
const std::vector<LoadedBox>& loaded_boxes() {
    static const std::vector<LoadedBox> boxes = {
        {"prefixes_shown", {DOROSLI_23, SENIORZY}, {"23 $a Dorośli", "## $a Seniorzy"}},
        {"no_prefixes", {DOROSLI, SENIORZY}, {"$a Dorośli", "$a Seniorzy"}},
    };
    return boxes;
}

class TypedLine : public ::testing::TestWithParam<std::tuple<TypedCase, LoadedBox>> {};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const LoadedBox& b, std::ostream* os) { *os << b.name; }

// The line is typed as the box's fourth, after an empty third: the refusal counts the empty one.
TEST_P(TypedLine, IsSavedAsItReadsOrRefusedByItsNumberAndText) {
    const auto& [c, loaded] = GetParam();
    Window w(loaded.fields);
    ASSERT_EQ(w.lines(), loaded.lines);
    w.type_lines_at_end({QString(), c.line});
    const QString typed = w.text();
    ASSERT_EQ(w.lines().last(), c.line);

    w.click("_apply_and_refresh");
    if (const auto* saved = std::get_if<Saved>(&c.outcome)) {
        // Every other line reads as it shows: the loaded fields, then the typed one.
        QList<MarcField> expected = loaded.fields;
        expected.append(
            MarcField::data_field("385", QLatin1Char(saved->ind1), QLatin1Char(saved->ind2), saved->pairs));
        EXPECT_EQ(box_texts(w.boxes), QStringList{});
        EXPECT_EQ(only_385(w.dialog.context().rec), expected) << described(only_385(w.dialog.context().rec));
        const std::optional<QList<MarcField>> got = w.save();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, expected) << described(*got);
        return;
    }
    const QString named = QStringLiteral("Wiersz 4 pola 385 nie daje się odczytać: „%1”.").arg(c.line);
    ASSERT_EQ(w.boxes.seen().size(), 1u);
    EXPECT_TRUE(w.boxes.seen()[0].text.contains(named)) << w.boxes.seen()[0].text.toStdString();
    EXPECT_EQ(w.text(), typed);
    // The preview's record keeps the loaded 385s: no guessed code reaches it.
    EXPECT_EQ(only_385(w.dialog.context().rec), loaded.fields);
    EXPECT_FALSE(w.save());
    ASSERT_EQ(w.boxes.seen().size(), 2u);
    EXPECT_TRUE(w.boxes.seen()[1].text.contains(named)) << w.boxes.seen()[1].text.toStdString();
    EXPECT_EQ(w.text(), typed);
    EXPECT_TRUE(w.dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, TypedLine,
                         ::testing::Combine(::testing::ValuesIn(typed_cases()),
                                            ::testing::ValuesIn(loaded_boxes())),
                         [](const auto& info) {
                             return name_of(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The description dialog's result is applied with a rebuild: a refused 385 line stops it there too,
// the new description kept in its box and the 385 box as typed.
TEST(TypedLines, TheDescriptionDialogsApplyRefusesTheLineByName) {
    Window w({DOROSLI, SENIORZY});
    w.type_lines_at_end({"Dzieci $m grupa wiekowa"});
    const QString typed = w.text();
    orb::testing::WindowCatcher<DescriptionDialog> dialogs([](DescriptionDialog* dialog) {
        dialog->findChild<QPlainTextEdit*>()->setPlainText("Nowy opis");
        dialog->_on_save();
    });
    w.click("_on_edit_description_dialog");
    EXPECT_EQ(dialogs.count(), 1);
    ASSERT_EQ(w.boxes.seen().size(), 1u);
    EXPECT_TRUE(w.boxes.seen()[0].text.contains(
        "Wiersz 3 pola 385 nie daje się odczytać: „Dzieci $m grupa wiekowa”."))
        << w.boxes.seen()[0].text.toStdString();
    EXPECT_EQ(w.dialog.context().form.value(u"desc_text"), "Nowy opis");
    EXPECT_EQ(w.text(), typed);
    EXPECT_EQ(only_385(w.dialog.context().rec), (QList<MarcField>{DOROSLI, SENIORZY}));
}

// --- Loaded fields that no line can say: saved as loaded while the box reads as loaded, named once
// another line changes ---

struct OddCase {
    const char* name;
    QList<MarcField> loaded;
    QStringList shown;
    // The line the refusal names once the second line changes; nothing: the change saves.
    const char* named;
};

class OddLoaded : public ::testing::TestWithParam<OddCase> {};
void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

TEST_P(OddLoaded, SavesAsLoadedUntouchedAndIsNamedOnceAnotherLineChanges) {
    const OddCase& c = GetParam();
    {
        Window w(c.loaded);
        EXPECT_EQ(w.lines(), c.shown);
        const std::optional<QList<MarcField>> got = w.save();
        ASSERT_TRUE(got) << box_texts(w.boxes).join('\n').toStdString();
        EXPECT_EQ(*got, c.loaded) << described(*got);
    }
    Window w(c.loaded);
    w.type_at_end_of_line(1, " nowy");
    const QString typed = w.text();
    EXPECT_FALSE(w.save());
    ASSERT_EQ(w.boxes.seen().size(), 1u);
    EXPECT_TRUE(w.boxes.seen()[0].text.contains(QString::fromUtf8(c.named)))
        << w.boxes.seen()[0].text.toStdString();
    EXPECT_EQ(w.text(), typed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OddLoaded,
    ::testing::Values(
        OddCase{"UpperCaseIndicator",
                {df("385", {sub('a', "Dorośli")}, 'A', '2'), SENIORZY},
                {"A2 $a Dorośli", "## $a Seniorzy"},
                "Wiersz 1 pola 385 nie daje się odczytać: „A2 $a Dorośli”.\n„A2” to nie wskaźniki"},
        // A "$" shows doubled, as in a value, so the line is no empty $2 and a $a.
        OddCase{"DollarIndicator",
                {df("385", {sub('a', "Dorośli")}, '$', '2'), SENIORZY},
                {"$$2 $a Dorośli", "## $a Seniorzy"},
                "Wiersz 1 pola 385 nie daje się odczytać: „$$2 $a Dorośli”.\n„$$2” to nie wskaźniki: "
                "wskaźnik to cyfra, mała litera albo „#” lub „_” dla pustego, a po dwóch wskaźnikach spacja"},
        OddCase{"SecondDollarIndicator",
                {df("385", {sub('a', "Dorośli")}, '1', '$'), SENIORZY},
                {"1$$ $a Dorośli", "## $a Seniorzy"},
                "Wiersz 1 pola 385 nie daje się odczytać: „1$$ $a Dorośli”.\n„1$$” to nie wskaźniki"},
        OddCase{"BlankCode",
                {df("385", {sub('a', "Dzieci"), sub(' ', "x")}), SENIORZY},
                {"$a Dzieci $  x", "$a Seniorzy"},
                "Wiersz 1 pola 385 nie daje się odczytać: „$a Dzieci $  x”."},
        OddCase{"DollarCode",
                {df("385", {sub('a', "Dzieci"), sub('$', "x")}), SENIORZY},
                {"$a Dzieci $  x", "$a Seniorzy"},
                "Wiersz 1 pola 385 nie daje się odczytać: „$a Dzieci $  x”."}),
    [](const auto& info) { return std::string(info.param.name); });

// An indicator no record can hold is named by its line even in a box read as loaded, and once
// another line changes its line is refused as no indicators: a letter outside ASCII as it is, a
// line break (which no line can hold) as "¶".
TEST(TypedLines, AnIndicatorNoRecordHoldsIsNamedByItsLine) {
    struct Case {
        QChar indicator;
        const char* shown;
    };
    for (const Case& c : {Case{QChar(u'ż'), "ż# $a Dorośli"}, Case{QChar(u'\n'), "¶# $a Dorośli"},
                          Case{QChar(u'\t'), "¶# $a Dorośli"}, Case{QChar(0x2029), "¶# $a Dorośli"}}) {
        SCOPED_TRACE(c.shown);
        const QList<MarcField> loaded{SENIORZY, df("385", {sub('a', "Dorośli")}, c.indicator, ' ')};
        {
            Window w(loaded);
            EXPECT_EQ(w.lines(), (QStringList{"## $a Seniorzy", QString::fromUtf8(c.shown)}));
            EXPECT_FALSE(w.save());
            ASSERT_EQ(w.boxes.seen().size(), 1u);
            EXPECT_TRUE(w.boxes.seen()[0].text.contains(
                QStringLiteral("Wiersz 2 pola 385 („%1”): wskaźnik").arg(QString::fromUtf8(c.shown))))
                << w.boxes.seen()[0].text.toStdString();
        }
        Window w(loaded);
        w.type_at_end_of_line(0, " nowy");
        EXPECT_FALSE(w.save());
        ASSERT_EQ(w.boxes.seen().size(), 1u);
        EXPECT_TRUE(w.boxes.seen()[0].text.contains(
            QStringLiteral("Wiersz 2 pola 385 nie daje się odczytać: „%1”.\n„%2” to nie wskaźniki")
                .arg(QString::fromUtf8(c.shown), QString::fromUtf8(c.shown).left(2))))
            << w.boxes.seen()[0].text.toStdString();
    }
}

// --- The indicator rule: a line's indicators are what its text says ---

struct IndicatorCase {
    const char* name;
    QList<MarcField> loaded;
    std::function<void(Window&)> steps;
    QStringList lines;  // the box after the steps
    QList<MarcField> saved;
};

class IndicatorRule : public ::testing::TestWithParam<IndicatorCase> {};
void PrintTo(const IndicatorCase& c, std::ostream* os) { *os << c.name; }

TEST_P(IndicatorRule, ALinesIndicatorsAreWhatItsTextSays) {
    const IndicatorCase& c = GetParam();
    Window w(c.loaded);
    c.steps(w);
    EXPECT_EQ(w.lines(), c.lines);
    const std::optional<QList<MarcField>> got = w.save();
    ASSERT_TRUE(got) << box_texts(w.boxes).join('\n').toStdString();
    EXPECT_EQ(*got, c.saved) << described(*got);
}

const MarcField DZIECI = df("385", {sub('a', "Dzieci"), sub('m', "grupa wiekowa")});
const MarcField AGE = df("385", {sub('a', "6-8 lat"), sub('m', "grupa wiekowa")});

INSTANTIATE_TEST_SUITE_P(
    Rows, IndicatorRule,
    ::testing::Values(
        IndicatorCase{"AFieldTheBoxDoesNotShowDecidesNothing",
                      {df("385", {}, '4', '5'), DOROSLI, SENIORZY},
                      [](Window& w) { w.type_lines_at_end({"$a Nowy"}); },
                      {"$a Dorośli", "$a Seniorzy", "$a Nowy"},
                      {DOROSLI, SENIORZY, df("385", {sub('a', "Nowy")})}},
        IndicatorCase{"ADeletedLineDecidesNothingAndTheButtonWritesItsPrefix",
                      {DOROSLI_23, SENIORZY},
                      [](Window& w) {
                          w.on_line(0, {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::NoModifier}});
                          w.click("_extra_add_385_group");
                      },
                      {"## $a Seniorzy", "## $a Dzieci $m grupa wiekowa"},
                      {SENIORZY, DZIECI}},
        IndicatorCase{"ALineWithoutAPrefixInABoxThatShowsThemIsBlank",
                      {DOROSLI_23},
                      [](Window& w) { w.type_lines_at_end({"$a Nowy"}); },
                      {"23 $a Dorośli", "$a Nowy"},
                      {DOROSLI_23, df("385", {sub('a', "Nowy")})}},
        IndicatorCase{"APrefixedLineTypedFirstKeepsItAndTheOthersStayBlank",
                      {DOROSLI, SENIORZY},
                      [](Window& w) {
                          w.type_lines_at_end({"12 $a Nowy"});
                          w.click("_extra_add_385_age");
                      },
                      {"$a Dorośli", "$a Seniorzy", "12 $a Nowy", "## $a 6-8 lat $m grupa wiekowa"},
                      {DOROSLI, SENIORZY, df("385", {sub('a', "Nowy")}, '1', '2'), AGE}},
        IndicatorCase{"TheButtonInABoxWithoutPrefixesWritesNone",
                      {DOROSLI},
                      [](Window& w) { w.click("_extra_add_385_age"); },
                      {"$a Dorośli", "$a 6-8 lat $m grupa wiekowa"},
                      {DOROSLI, AGE}},
        IndicatorCase{"TheButtonThenOneUndoGivesTheLoadedBox",
                      {DOROSLI_23, SENIORZY},
                      [](Window& w) {
                          w.click("_extra_add_385_group");
                          w.undo();
                      },
                      {"23 $a Dorośli", "## $a Seniorzy"},
                      {DOROSLI_23, SENIORZY}},
        // Prefixes shown by a second indicator alone: each line keeps its own.
        IndicatorCase{
            "FieldsThatDifferInTheirSecondIndicatorOnly",
            {df("385", {sub('a', "Dorośli")}, ' ', '2'), SENIORZY},
            [](Window& w) {
                w.type_at_end_of_line(1, " nowi");
                w.click("_extra_add_385_group");
            },
            {"#2 $a Dorośli", "## $a Seniorzy nowi", "## $a Dzieci $m grupa wiekowa"},
            {df("385", {sub('a', "Dorośli")}, ' ', '2'), df("385", {sub('a', "Seniorzy nowi")}), DZIECI}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
