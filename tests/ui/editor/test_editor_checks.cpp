// The tracked rows, the required rows and the preview, on contexts loaded without a window (the
// preview boxes are plain text edits registered under their names).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "ui/editor/editor_checks.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_load_support.h"
#include "ui/ui_test_support.h"

namespace orb::editor {
namespace {

using namespace orb::editor::testing;
using orb::testing::sub;

// Builds a QString from a UTF-16 view, as the TRACKED_ROWS definitions hold, by passing the length
// explicitly instead of relying on a terminating zero.
QString qs(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

// Reduces rows to their labels in their given order, so that results can be compared as
// QStringLists in which order matters.
QStringList labels(const QList<TrackedRow>& rows) {
    QStringList out;
    for (const TrackedRow& row : rows) out.append(row.label);
    return out;
}

// Every row has a label of its own, a description, and a backing that exists: a variable of the
// form or a record tag. The required ones are those that block a save.
TEST(EditorChecks, TheTrackedRowsHaveUniqueLabelsAndRealBackings) {
    // An empty table would pass every check of the loop below without testing anything, so it is
    // ruled out first.
    ASSERT_FALSE(TRACKED_ROWS.empty());
    // A default form is used only to ask whether each form-backed variable name exists.
    const EditorForm form;
    QSet<QString> seen;
    QStringList required;
    for (const TrackedRowDef& row : TRACKED_ROWS) {
        const QString label = qs(row.label);
        // The check comes before the insert, so a repeated label fails on its second occurrence.
        EXPECT_FALSE(seen.contains(label)) << label.toStdString();
        seen.insert(label);
        if (row.required) required.append(label);
        if (row.backing.is_form()) {
            EXPECT_TRUE(form.has_var(row.backing.form_var)) << label.toStdString();
        } else {
            // A record-backed row names a MARC tag, which has three characters, as "650" or "080".
            EXPECT_EQ(row.backing.record_tag.size(), 3u) << label.toStdString();
        }
        EXPECT_FALSE(row.description.empty()) << label.toStdString();
    }
    // The expected order is the table order of the required rows, not a sorted one: "080" comes
    // after "710".
    EXPECT_EQ(required, (QStringList{"020$a", "100$a", "100$e", "245$a", "245$c", "300$a", "300$c", "336$a",
                                     "337$a", "338$a", "380", "650", "655", "710", "080"}));
}

// Each case builds a record from its fields and compares the tracked value read for a tag and an
// optional subfield code.
TEST(EditorChecks, RecordBackedValuesFollowTheirRule) {
    struct Case {
        const char* what;
        QList<MarcField> fields;
        const char* tag;
        std::optional<QChar> code;
        const char* expected;
    };
    // The cases trace the rule: with no code, any field of the tag gives "1" and none gives "";
    // with a code, the non-empty trimmed values of that code in every field of the tag are joined
    // by " | ", so " Uwaga 1 ", "" and "Uwaga 2" give "Uwaga 1 | Uwaga 2", and only blank values
    // give "".
    const Case cases[] = {
        {"no field of the tag", {df("245", {sub('a', "T")}, '0', '0')}, "650", std::nullopt, ""},
        {"presence, even without $a",
         {df("650", {sub('x', "historia")}, ' ', '7')},
         "650",
         std::nullopt,
         "1"},
        {"every value of every field, trimmed, joined",
         {df("500", {sub('a', " Uwaga 1 "), sub('a', "")}), df("500", {sub('a', "Uwaga 2")})},
         "500",
         QChar(u'a'),
         "Uwaga 1 | Uwaga 2"},
        {"only empty values", {df("044", {sub('a', ""), sub('a', "  ")})}, "044", QChar(u'a'), ""},
        {"the code is missing", {df("246", {sub('a', "Tytuł")}, '1')}, "246", QChar(u'i'), ""},
    };
    // A fresh record per case keeps the fields of one case out of the next.
    for (const Case& c : cases) {
        MarcRecord record;
        for (const MarcField& f : c.fields) record.append_field(f);
        EXPECT_EQ(_record_tracked_value(record, QString::fromLatin1(c.tag), c.code),
                  QString::fromUtf8(c.expected))
            << c.what;
    }
}

// A record without 650, 655, 710, 380 and 080 lists them as missing and required.
TEST(EditorChecks, MissingRowsOfAPolishRecord) {
    // Only the five tags are removed, so the lists below also show whatever else this record
    // lacks.
    MarcRecord record = polish(0);
    for (const char* tag : {"650", "655", "710", "380", "080"})
        record.remove_fields(QString::fromLatin1(tag));
    // The context is loaded without a window; the form takes its values from the record at this
    // point.
    auto ctx = loaded(record);
    // The required list keeps table order; besides the five removed tags, 100$e and the
    // 336/337/338 terms are reported, so this record does not supply them.
    EXPECT_EQ(labels(_get_missing_required_subfields(*ctx)),
              (QStringList{"100$e", "336$a", "337$a", "338$a", "380", "650", "655", "710", "080"}));
    // The tracked list covers optional rows as well as required ones, so both present and absent
    // optional labels are checked against it.
    const QStringList missing = labels(_get_missing_tracked_subfields(*ctx));
    for (const char* present :
         {"020$a", "041$a", "100$a", "245$a", "245$c", "300$a", "300$c", "246$a", "500$a", "700"})
        EXPECT_FALSE(missing.contains(QString::fromLatin1(present))) << present;
    for (const char* absent : {"520$a", "044$a", "110$a", "980", "970"})
        EXPECT_TRUE(missing.contains(QString::fromLatin1(absent))) << absent;

    // Evaluations read the record as it is now, and the form as the user left it.
    ctx->rec.append_field(df("650", {sub('x', "bez $a")}, ' ', '7'));
    // The 650 added above has no $a yet counts, since a row without a code tracks presence alone;
    // setting the 100$e form variable removes that row too, and the other rows stay.
    ctx->form.set(u"author_100_e", QStringLiteral("autor"));
    EXPECT_EQ(labels(_get_missing_required_subfields(*ctx)),
              (QStringList{"336$a", "337$a", "338$a", "380", "655", "710", "080"}));
}

// 520$a is read from the desc_text form variable, not from the record: loading fills it from the
// record's 520, and a value of only spaces and line breaks then counts as missing.
TEST(EditorChecks, The520RowReadsTheDescriptionBox) {
    MarcRecord record = polish(0);
    record.append_field(df("520", {sub('a', "Opis")}));
    auto ctx = loaded(record);
    EXPECT_FALSE(labels(_get_missing_tracked_subfields(*ctx)).contains("520$a"));
    ctx->form.set(u"desc_text", QStringLiteral(" \n "));
    EXPECT_TRUE(labels(_get_missing_tracked_subfields(*ctx)).contains("520$a"));
}

// A record-backed variable keeps the value of its last sync; changes to the record reach it only
// when _sync_record_tracked_subfields runs.
TEST(EditorChecks, RecordBackedVariablesKeepTheValueOfTheirLastSync) {
    auto ctx = loaded(polish(0));
    // The loop keeps the last row labelled "650"; labels are unique, as the first test checks.
    const TrackedRowDef* row_650 = nullptr;
    for (const TrackedRowDef& row : TRACKED_ROWS)
        if (qs(row.label) == u"650") row_650 = &row;
    ASSERT_NE(row_650, nullptr);
    _RecordBackedStringVar* var = _record_backed_var(*ctx, *row_650);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->record_tag(), "650");
    EXPECT_FALSE(var->record_code().has_value());
    // "1" is the presence value of a row without a code.
    EXPECT_EQ(var->get(), "1");
    ctx->rec.remove_fields(QStringLiteral("650"));
    // Still "1": removing the fields alone does not update the variable.
    EXPECT_EQ(var->get(), "1");
    _sync_record_tracked_subfields(*ctx);
    EXPECT_EQ(var->get(), "");
    // Syncing updates the existing variable in place, so the same pointer comes back.
    EXPECT_EQ(_record_backed_var(*ctx, *row_650), var);
}

// Registers two text edits under the names the preview writes to, so a context without a window
// can receive the preview; the registry holds pointers to these members, so the struct must stay
// alive while refreshes run.
struct PreviewBoxes {
    QTextEdit warn;
    QTextEdit raw;
    explicit PreviewBoxes(EditorContext& ctx) {
        ctx.widgets.add(QStringLiteral("warn_text"), &warn);
        ctx.widgets.add(QStringLiteral("raw_text"), &raw);
    }
    // A block counts only when it has text and every fragment of it is underlined; empty blocks
    // and partly underlined lines are left out.
    QStringList underlined_lines() const {
        QStringList out;
        for (QTextBlock block = warn.document()->begin(); block.isValid(); block = block.next()) {
            bool underlined = !block.text().isEmpty();
            for (auto it = block.begin(); !it.atEnd(); ++it)
                underlined &= it.fragment().charFormat().fontUnderline();
            if (underlined) out.append(block.text());
        }
        return out;
    }
};

TEST(EditorChecks, ThePreviewListsMissingRowsUnderlinesRequiredOnesAndWarns) {
    MarcRecord record = polish(1);  // a 40-character 008 and no 490: no warnings
    for (const char* tag : {"650", "080"}) record.remove_fields(QString::fromLatin1(tag));
    auto ctx = loaded(record);
    PreviewBoxes boxes(*ctx);
    // The refresh writes the completeness text into warn_text and the mnemonic form of the record
    // into raw_text.
    _refresh_preview(*ctx);

    const QString text = boxes.warn.toPlainText();
    // The list opens with a heading line, and its first entry is 100$b, which is not a required
    // row: optional and required rows share one list.
    EXPECT_TRUE(
        text.startsWith("Brak nieuzupełnionych pól:\n- 100$b - Numeracja [autor] (Zakładka Autorzy)\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n- 650 - Hasło przedmiotowe – temat ogólny (Zakładka Hasła)\n"));
    EXPECT_TRUE(text.contains("\n- 520$a - Streszczenie/adnotacja (Zakładka Uwagi)\n"));
    EXPECT_TRUE(text.contains("\n- 490$a - Nazwa serii (Zakładka Serie)\n"));
    // A row whose value is present is not listed at all.
    EXPECT_FALSE(text.contains("- 246$a"));
    // Every line of the list ends in a line break; no warning follows.
    EXPECT_TRUE(text.endsWith("- 980 - Sygnatura UKD (Zakładka Lokalne)\n")) << text.toStdString();
    // Only required rows are underlined, in table order: the required labels less the six (020$a,
    // 100$a, 245$a, 245$c, 300$a, 300$c) that this record fills.
    EXPECT_EQ(
        boxes.underlined_lines(),
        (QStringList{
            "- 100$e - Określenie roli [autor] (Zakładka Autorzy)",
            "- 336$a - Typ treści: termin (Zakładka RDA)", "- 337$a - Typ medium: termin (Zakładka RDA)",
            "- 338$a - Typ nośnika: termin (Zakładka RDA)", "- 380 - Forma dzieła (Zakładka Dodatkowe)",
            "- 650 - Hasło przedmiotowe – temat ogólny (Zakładka Hasła)",
            "- 655 - Hasło przedmiotowe – forma/gatunek (Zakładka Hasła)",
            "- 710 - Hasło dodatkowe – ciało zbiorowe (Zakładka Autorzy)",
            "- 080 - Sygnatura UKD (Zakładka Dodatkowe)"}));
    // The raw box holds exactly the context's mnemonic rendering of the working record.
    EXPECT_EQ(boxes.raw.toPlainText(), ctx->thinker.to_mnemonic(ctx->rec));
    EXPECT_TRUE(boxes.raw.toPlainText().contains("=245  10 $aRozważna i romantyczna /"));
}

TEST(EditorChecks, WarningsFollowTheMissingList) {
    // Both warning texts are matched verbatim at the end of the completeness text.
    const QString series = QStringLiteral(
        "490 ma serię, ale brak 800/830 (hasło wzorcowe serii). Jeśli seria ma autora: 800; jeśli nie: 830.");
    const QString length = QStringLiteral("008 ma niepoprawną długość (musi być 40 znaków).");
    struct Case {
        const char* what;
        QStringList remove;
        QList<MarcField> add;
        bool series_warning;
    };
    const Case cases[] = {
        {"490 with 830", {}, {}, false},
        {"490 without 800 or 830", {"830"}, {}, true},
        {"490 with an 810 only", {"830"}, {df("810", {sub('a', "PWN")}, '2')}, true},
        {"490 with an 800", {"830"}, {df("800", {sub('a', "Lis, Adam")}, '1')}, false},
    };
    // Each case takes record 3 and replaces its 008 with record 6's, so the length warning never
    // appears and only the series warning varies.
    for (const Case& c : cases) {
        MarcRecord record = polish(3);  // a 490, an 830
        const MarcRecord with_full_008 = polish(6);
        ASSERT_NE(record.first_field(QStringLiteral("008")), nullptr);
        ASSERT_NE(with_full_008.first_field(QStringLiteral("008")), nullptr);
        record.first_field(QStringLiteral("008"))
            ->set_data(with_full_008.first_field(QStringLiteral("008"))->data());
        for (const QString& tag : c.remove) record.remove_fields(tag);
        for (const MarcField& f : c.add) record.append_field(f);
        auto ctx = loaded(record);
        const QString text = _completeness_text(*ctx).text;
        // The series warning follows a blank line after the list; it appears when a 490 has
        // neither an 800 nor an 830, and an 810 does not count.
        EXPECT_EQ(text.endsWith(QStringLiteral("\n\n") + series), c.series_warning) << c.what;
        EXPECT_FALSE(text.contains(length)) << c.what;
    }

    // A 38-character 008 warns once, then the entry shows the record's 008 again; a 39-character
    // entry typed by the user warns and gives way to the record's 008 too.
    auto ctx = loaded(polish(0));
    // Record 0's 008 is short, so the first refresh ends with the length warning.
    PreviewBoxes boxes(*ctx);
    _refresh_preview(*ctx);
    EXPECT_TRUE(boxes.warn.toPlainText().endsWith(QStringLiteral("\n\n") + length));
    ASSERT_NE(ctx->rec.first_field(QStringLiteral("008")), nullptr);
    // The record now holds a 40-character 008, while the form entry is one character shorter, as
    // if typed by the user.
    ctx->rec.first_field(QStringLiteral("008"))
        ->set_data(QStringLiteral("060117s2006    pl      r    |000 f pol  "));
    ctx->form.set(u"_008_full_var", QStringLiteral("060117s2006    pl      r    |000 f pol "));
    // This refresh judges the shorter entry, warns, and then puts the record's 008 back into the
    // entry.
    _refresh_preview(*ctx);
    EXPECT_TRUE(boxes.warn.toPlainText().endsWith(QStringLiteral("\n\n") + length));
    EXPECT_EQ(ctx->form.value(u"_008_full_var"), "060117s2006    pl      r    |000 f pol  ");
    // The next refresh reads the restored entry, so the warning is gone and auto_008 shows the
    // record's 008.
    _refresh_preview(*ctx);
    EXPECT_FALSE(boxes.warn.toPlainText().contains(length));
    EXPECT_EQ(ctx->form.value(u"auto_008"), "060117s2006    pl      r    |000 f pol  ");
}

// Every row filled: the completeness box is empty.
TEST(EditorChecks, NothingMissingAndNoWarningLeavesTheBoxEmpty) {
    auto ctx = loaded(polish(1));  // a 40-character 008, no 490
    // Every row is filled: form rows with "x", record rows with a field holding "x" under the
    // row's code, or under $a when the row has none.
    for (const TrackedRowDef& row : TRACKED_ROWS) {
        if (row.backing.is_form()) {
            ctx->form.set(row.backing.form_var, QStringLiteral("x"));
        } else {
            const QChar code = row.backing.record_code ? QChar(row.backing.record_code) : QChar(u'a');
            // The 490 is skipped here and added below, with $a and $v.
            if (qs(row.backing.record_tag) != u"490")
                ctx->rec.append_field(
                    MarcField::data_field(qs(row.backing.record_tag), u' ', u' ', {{code, "x"}}));
        }
    }
    // With every other record-backed row filled as well, this 490 is expected to raise no series
    // warning.
    ctx->rec.append_field(df("490", {sub('a', "Seria"), sub('v', "1")}, '1'));
    PreviewBoxes boxes(*ctx);
    // Stale text shows that the refresh clears the box when there is nothing to report, instead of
    // leaving it as it was.
    boxes.warn.setPlainText(QStringLiteral("stare"));
    _refresh_preview(*ctx);
    EXPECT_EQ(boxes.warn.toPlainText(), "");
    EXPECT_TRUE(_get_missing_required_subfields(*ctx).isEmpty());
}

// The control values go into the form even when no preview boxes are registered.
TEST(EditorChecks, ThePreviewSetsTheControlValuesFromTheRecord) {
    auto ctx = loaded(polish(7));
    ASSERT_NE(ctx->rec.first_field(QStringLiteral("001")), nullptr);
    ctx->rec.first_field(QStringLiteral("001"))->set_data(QStringLiteral("VKR1"));
    ctx->rec.set_leader(QStringLiteral("00000nam a2200000 i 4500"));
    _refresh_preview(*ctx);  // no preview boxes: the values are set all the same
    EXPECT_EQ(ctx->form.value(u"auto_ldr"), "00000nam a2200000 i 4500");
    EXPECT_EQ(ctx->form.value(u"auto_001"), "VKR1");
    // 005 is left as it is, so its value comes straight from record 7.
    EXPECT_EQ(ctx->form.value(u"auto_005"), "20021114231404.0");
    EXPECT_EQ(ctx->form.value(u"auto_008"), "971113s1997    xx                  pol");
    // With no 008, both auto_008 and the full 008 entry become empty instead of keeping their old
    // values.
    ctx->rec.remove_fields(QStringLiteral("008"));
    _refresh_preview(*ctx);
    EXPECT_EQ(ctx->form.value(u"auto_008"), "");
    EXPECT_EQ(ctx->form.value(u"_008_full_var"), "");
}

// The window refreshes the preview once it is built: the boxes of "Podgląd" and the values of
// "Kontrolne" show the working record (with the 001 the constructor gave it).
TEST(EditorChecksWindow, ThePreviewIsFilledAtConstruction) {
    // The 490 without 800 or 830 gives the series warning, and this record's short 008 gives the
    // length warning, both after the list and in that order.
    MarcRecord record = polish(0);
    record.append_field(df("490", {sub('a', "Seria")}, '1'));
    MarcEditorArgs args;
    args.record = record;
    // Constructing the dialog is enough to fill the preview; it is not shown.
    MarcEditorDialog dialog(nullptr, args);
    auto* warn = dialog.context().widgets.get<QTextEdit>(QStringLiteral("warn_text"));
    auto* raw = dialog.context().widgets.get<QTextEdit>(QStringLiteral("raw_text"));
    auto* id = dialog.context().widgets.get<QLineEdit>(QStringLiteral("auto_001"));
    ASSERT_TRUE(warn && raw && id);

    const QString text = warn->toPlainText();
    EXPECT_TRUE(
        text.startsWith("Brak nieuzupełnionych pól:\n- 100$b - Numeracja [autor] (Zakładka Autorzy)\n"));
    EXPECT_TRUE(text.endsWith(
        "\n\n490 ma serię, ale brak 800/830 (hasło wzorcowe serii). Jeśli seria ma autora: 800; "
        "jeśli nie: 830.\n008 ma niepoprawną długość (musi być 40 znaków)."))
        << text.toStdString();
    // Only the 100$e line is checked, by the format of its first fragment.
    bool underlined = false;
    for (QTextBlock block = warn->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() != u"- 100$e - Określenie roli [autor] (Zakładka Autorzy)") continue;
        underlined = block.begin().fragment().charFormat().fontUnderline();
    }
    EXPECT_TRUE(underlined);

    EXPECT_EQ(raw->toPlainText(), dialog.context().thinker.to_mnemonic(dialog.rec()));
    // The mnemonic text starts with the leader, then the 008.
    EXPECT_TRUE(raw->toPlainText().startsWith("=LDR  00888nam a2200241 i 4500\n=008  060117s2006"));
    // The constructor gives the working record a 001 beginning with "VKR", and the control entry
    // shows that same value.
    EXPECT_TRUE(id->text().startsWith("VKR"));
    ASSERT_NE(dialog.rec().first_field(QStringLiteral("001")), nullptr);
    EXPECT_EQ(id->text(), dialog.rec().first_field(QStringLiteral("001"))->data());
}

// The boxes of "Podgląd" are read from their top, the heading of the missing rows and "=LDR" first:
// when the tab is opened, and again after each refresh, however far the user had scrolled them.
TEST(EditorChecksWindow, ThePreviewBoxesOpenAndStayAtTheirTop) {
    MarcRecord record = polish(0);
    // Longer than the boxes show, so that their top is a choice.
    for (int i = 1; i <= 40; ++i)
        record.append_field(df("500", {SubfieldPair{QLatin1Char('a'), QStringLiteral("Uwaga %1").arg(i)}}));
    MarcEditorArgs args;
    args.record = record;
    MarcEditorDialog dialog(nullptr, args);
    // The dialog is shown at its standard size, so the boxes get real geometry and scroll ranges.
    dialog.resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* notebook = dialog.context().widgets.get<QTabWidget>(QStringLiteral("notebook"));
    ASSERT_TRUE(notebook);
    // The tab is found by its text, whatever its index.
    for (int i = 0; i < notebook->count(); ++i) {
        if (notebook->tabText(i) == u"Podgląd") notebook->setCurrentIndex(i);
    }
    ASSERT_EQ(notebook->tabText(notebook->currentIndex()), QStringLiteral("Podgląd"));
    // Pending events are processed so that the tab switch and layout take effect before anything
    // is measured.
    QApplication::processEvents();

    const QStringList boxes{QStringLiteral("warn_text"), QStringLiteral("raw_text")};
    const QStringList first_lines{QStringLiteral("Brak nieuzupełnionych pól:"), QStringLiteral("=LDR")};
    // A maximum above zero shows the text overflows; a value of zero and the block under a point
    // near the top-left corner show that its first line is the one in view.
    auto expect_at_top = [&](const char* when) {
        for (int i = 0; i < boxes.size(); ++i) {
            auto* box = dialog.context().widgets.get<QTextEdit>(boxes[i]);
            ASSERT_TRUE(box);
            SCOPED_TRACE(std::string(when) + " " + boxes[i].toStdString());
            EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(box->verticalScrollBar()->value(), 0);
            // The line at the box's top edge is the first line of its text.
            const QTextCursor top = box->cursorForPosition(QPoint(4, 4));
            EXPECT_TRUE(top.block().text().startsWith(first_lines[i])) << top.block().text().toStdString();
        }
    };
    expect_at_top("opened");

    // Both boxes are scrolled to their bottom first, so a refresh that kept the scroll position
    // would fail the second check.
    for (const QString& name : boxes) {
        QScrollBar* bar = dialog.context().widgets.get<QTextEdit>(name)->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    auto* refresh = dialog.context().widgets.get<QPushButton>(QStringLiteral("_apply_and_refresh"));
    ASSERT_TRUE(refresh && refresh->isEnabled());
    // The refresh is clicked as a user would click it, and only after the button is found to be
    // enabled.
    QTest::mouseClick(refresh, Qt::LeftButton);
    QApplication::processEvents();
    expect_at_top("refreshed");
}

}  // namespace
}  // namespace orb::editor
