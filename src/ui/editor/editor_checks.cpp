/*
 * Tracks which fields and subfields of the record are filled, and shows the result in the preview.
 * A fixed table maps each tracked row either to a named form variable or to a record tag with an
 * optional subfield code. Record-backed rows read through text variables parented to the form and
 * found again by object name, so repeated calls reuse and resync them instead of making new ones.
 * A refresh writes the missing-rows text into the warning box, with required rows underlined and
 * the series and 008 warnings after it. It then writes the record's mnemonic into the raw box and
 * refreshes the control-field boxes from the record. The 008 entry is compared with the record's
 * 008 remembered when it was last shown, and that decides whether a wrong-length entry refuses the
 * save.
 */
#include "ui/editor/editor_checks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "marc/marc_editor_shared.h"

namespace orb::editor {

namespace {

// A form-backed row names only the form variable it reads; the record tag stays empty and the code
// stays 0.
constexpr TrackedBacking F(std::u16string_view var) { return {var, {}, 0}; }
// A record-backed row. The default code 0 makes the row check only that some field of the tag
// exists, as the 380, 650 or 700 rows do.
constexpr TrackedBacking R(std::u16string_view tag, char16_t code = 0) { return {{}, tag, code}; }

// clang-format off
constexpr TrackedRowDef TRACKED_ROW_TABLE[] = {
    {u"020$a", F(u"isbn_var"), true, u"ISBN (Zakładka Opis)"},
    {u"041$a", F(u"lang_a_var"), false, u"Język wydania (Zakładka Opis)"},
    {u"041$h", F(u"lang_h_var"), false, u"Język oryginału (Zakładka Opis)"},
    {u"100$a", F(u"author_100_a"), true, u"Nazwa osobowa [autor] (Zakładka Autorzy)"},
    {u"100$b", F(u"author_100_b"), false, u"Numeracja [autor] (Zakładka Autorzy)"},
    {u"100$c", F(u"author_100_c"), false, u"Dopowiedzenia [autor] (Zakładka Autorzy)"},
    {u"100$d", F(u"author_100_d"), false, u"Daty biograficzne [autor] (Zakładka Autorzy)"},
    {u"100$e", F(u"author_100_e"), true, u"Określenie roli [autor] (Zakładka Autorzy)"},
    {u"100$1", F(u"author_100_1"), false, u"Numer KHW [autor] (Zakładka Autorzy)"},
    {u"245$a", F(u"title_var"), true, u"Strefa tytułu i odpowiedzialności: tytuł (Zakładka Opis)"},
    {u"245$h", F(u"medium_245_h_var"), false, u"Określenie typu dokumentu (Zakładka Opis)"},
    {u"245$b", F(u"subtitle_var"), false, u"Strefa tytułu i odpowiedzialności: podtytuł (Zakładka Opis)"},
    {u"245$n", F(u"part_245_n_var"), false, u"Oznaczenie części dzieła (Zakładka Opis)"},
    {u"245$p", F(u"part_245_p_var"), false, u"Nazwa części dzieła (Zakładka Opis)"},
    {u"245$c", F(u"resp_var"), true, u"Strefa tytułu i odpowiedzialności: odpowiedzialność (Zakładka Opis)"},
    {u"240$a", F(u"t240_a"), false, u"Tytuł ujednolicony (Zakładka Opis)"},
    {u"250$a", F(u"ed250_a"), false, u"Strefa wydania: oznaczenie wydania (Zakładka Opis)"},
    {u"260$a", F(u"place_var"), false, u"Miejsce wydania (Zakładka Opis)"},
    {u"260$b", F(u"publisher_var"), false, u"Wydawca (Zakładka Opis)"},
    {u"260$c", F(u"year_var"), false, u"Rok wydania (Zakładka Opis)"},
    {u"300$a", F(u"phys300_a_var"), true, u"Strefa opisu fizycznego: forma/objętość (Zakładka Opis)"},
    {u"300$b", F(u"phys300_b_var"), false, u"Strefa opisu fizycznego: ilustracje (Zakładka Opis)"},
    {u"300$c", F(u"phys300_c_var"), true, u"Strefa opisu fizycznego: format (Zakładka Opis)"},
    {u"336$a", F(u"_rda336_label"), true, u"Typ treści: termin (Zakładka RDA)"},
    {u"337$a", F(u"_rda337_label"), true, u"Typ medium: termin (Zakładka RDA)"},
    {u"338$a", F(u"_rda338_label"), true, u"Typ nośnika: termin (Zakładka RDA)"},
    {u"520$a", F(u"desc_text"), false, u"Streszczenie/adnotacja (Zakładka Uwagi)"},
    {u"044$a", R(u"044", u'a'), false, u"Język dzieła (Zakładka Opis)"},
    {u"046$k", R(u"046", u'k'), false, u"Rok powstania dzieła (Zakładka Dodatkowe)"},
    {u"110$a", R(u"110", u'a'), false, u"Nazwa ciała zbiorowego (Zakładka Autorzy)"},
    {u"110$b", R(u"110", u'b'), false, u"Jednostka podrzędna ciała zbiorowego (Zakładka Autorzy)"},
    {u"110$n", R(u"110", u'n'), false, u"Numer imprezy (Zakładka Autorzy)"},
    {u"110$d", R(u"110", u'd'), false, u"Data wydarzenia (Zakładka Autorzy)"},
    {u"110$c", R(u"110", u'c'), false, u"Miejsce wydarzenia (Zakładka Autorzy)"},
    {u"110$1", R(u"110", u'1'), false, u"Numer KHW dla ciała zbiorowego (Zakładka Autorzy)"},
    {u"111$a", R(u"111", u'a'), false, u"Nazwa imprezy (Zakładka Autorzy)"},
    {u"111$n", R(u"111", u'n'), false, u"Numer imprezy (Zakładka Autorzy)"},
    {u"111$d", R(u"111", u'd'), false, u"Data wydarzenia (Zakładka Autorzy)"},
    {u"111$c", R(u"111", u'c'), false, u"Miejsce wydarzenia (Zakładka Autorzy)"},
    {u"111$e", R(u"111", u'e'), false, u"Jednostka podrzędna (Zakładka Autorzy)"},
    {u"111$1", R(u"111", u'1'), false, u"Numer KHW dla imprezy (Zakładka Autorzy)"},
    {u"130$a", R(u"130", u'a'), false, u"Tytuł ujednolicony (Zakładka Autorzy)"},
    {u"130$n", R(u"130", u'n'), false, u"Numer części (Zakładka Autorzy)"},
    {u"130$p", R(u"130", u'p'), false, u"Nazwa części (Zakładka Autorzy)"},
    {u"130$k", R(u"130", u'k'), false, u"Określenie formalne (Zakładka Autorzy)"},
    {u"130$l", R(u"130", u'l'), false, u"Język (Zakładka Autorzy)"},
    {u"130$f", R(u"130", u'f'), false, u"Rok (Zakładka Autorzy)"},
    {u"130$1", R(u"130", u'1'), false, u"Numer KHW (Zakładka Autorzy)"},
    {u"240$l", R(u"240", u'l'), false, u"Tytuł ujednolicony: język (Zakładka Opis)"},
    {u"240$n", R(u"240", u'n'), false, u"Tytuł ujednolicony: numer części (Zakładka Opis)"},
    {u"240$p", R(u"240", u'p'), false, u"Tytuł ujednolicony: część (Zakładka Opis)"},
    {u"240$k", R(u"240", u'k'), false, u"Tytuł ujednolicony: forma (Zakładka Opis)"},
    {u"240$s", R(u"240", u's'), false, u"Tytuł ujednolicony: wersja (Zakładka Opis)"},
    {u"240$f", R(u"240", u'f'), false, u"Tytuł ujednolicony: rok (Zakładka Opis)"},
    {u"246$a", R(u"246", u'a'), false, u"Wariant tytułu: tytuł (Zakładka Opis)"},
    {u"246$b", R(u"246", u'b'), false, u"Wariant tytułu: dodatek (Zakładka Opis)"},
    {u"246$n", R(u"246", u'n'), false, u"Wariant tytułu: numer części (Zakładka Opis)"},
    {u"246$p", R(u"246", u'p'), false, u"Wariant tytułu: nazwa części (Zakładka Opis)"},
    {u"246$i", R(u"246", u'i'), false, u"Wariant tytułu: uwaga wprowadzająca (Zakładka Opis)"},
    {u"250$b", R(u"250", u'b'), false, u"Strefa wydania: odpowiedzialność/info (Zakładka Opis)"},
    {u"300$e", R(u"300", u'e'), false, u"Strefa opisu fizycznego: dokument towarzyszący (Zakładka Opis)"},
    {u"336$b", R(u"336", u'b'), false, u"Typ treści: kod (Zakładka RDA)"},
    {u"336$2", R(u"336", u'2'), false, u"Typ treści: źródło terminu (Zakładka RDA)"},
    {u"337$b", R(u"337", u'b'), false, u"Typ medium: kod (Zakładka RDA)"},
    {u"337$2", R(u"337", u'2'), false, u"Typ medium: źródło (Zakładka RDA)"},
    {u"338$b", R(u"338", u'b'), false, u"Typ nośnika: kod (Zakładka RDA)"},
    {u"338$2", R(u"338", u'2'), false, u"Typ nośnika: źródło (Zakładka RDA)"},
    {u"380", R(u"380"), true, u"Forma dzieła (Zakładka Dodatkowe)"},
    {u"385", R(u"385"), false, u"Określenie odbiorcy (Zakładka Dodatkowe)"},
    {u"386", R(u"386"), false, u"Cechy twórcy (Zakładka Dodatkowe)"},
    {u"388", R(u"388"), false, u"Czas powstania dzieła (Zakładka Dodatkowe)"},
    {u"490$a", R(u"490", u'a'), false, u"Nazwa serii (Zakładka Serie)"},
    {u"490$v", R(u"490", u'v'), false, u"Numer tomu (Zakładka Serie)"},
    {u"500$a", R(u"500", u'a'), false, u"Uwaga ogólna (Zakładka Uwagi)"},
    {u"501$a", R(u"501", u'a'), false, u"Uwaga „zawiera z” (Zakładka Uwagi)"},
    {u"504$a", R(u"504", u'a'), false, u"Bibliografia (Zakładka Uwagi)"},
    {u"505$a", R(u"505", u'a'), false, u"Spis treści (Zakładka Uwagi)"},
    {u"521$a", R(u"521", u'a'), false, u"Odbiorca treści (Zakładka Uwagi)"},
    {u"546$a", R(u"546", u'a'), false, u"Język treści (Zakładka Uwagi)"},
    {u"586$a", R(u"586", u'a'), false, u"Uwaga o nagrodach (Zakładka Uwagi)"},
    {u"600", R(u"600"), false, u"Hasło przedmiotowe – nazwa osobowa (Zakładka Hasła)"},
    {u"648", R(u"648"), false, u"Hasło przedmiotowe – okres chronologiczny (Zakładka Hasła)"},
    {u"650", R(u"650"), true, u"Hasło przedmiotowe – temat ogólny (Zakładka Hasła)"},
    {u"651", R(u"651"), false, u"Hasło przedmiotowe – nazwa geograficzna (Zakładka Hasła)"},
    {u"655", R(u"655"), true, u"Hasło przedmiotowe – forma/gatunek (Zakładka Hasła)"},
    {u"658", R(u"658"), false, u"Hasło przedmiotowe – funkcja/przeznaczenie (Zakładka Dodatkowe)"},
    {u"700", R(u"700"), false, u"Hasło dodatkowe – nazwa osobowa (Zakładka Autorzy)"},
    {u"710", R(u"710"), true, u"Hasło dodatkowe – ciało zbiorowe (Zakładka Autorzy)"},
    {u"711", R(u"711"), false, u"Hasło dodatkowe – nazwa imprezy (Zakładka Autorzy)"},
    {u"730", R(u"730"), false, u"Hasło dodatkowe – tytuł ujednolicony (Zakładka Autorzy)"},
    {u"080", R(u"080"), true, u"Sygnatura UKD (Zakładka Dodatkowe)"},
    {u"800", R(u"800"), false, u"Hasło serii – autor (Zakładka Serie)"},
    {u"810", R(u"810"), false, u"Hasło serii – ciało zbiorowe (Zakładka Serie)"},
    {u"811", R(u"811"), false, u"Hasło serii – impreza (Zakładka Serie)"},
    {u"830", R(u"830"), false, u"Hasło serii – tytuł ujednolicony (Zakładka Serie)"},
    {u"910$a", R(u"910", u'a'), false, u"Tematyka lokalna (Zakładka Hasła)"},
    {u"920$a", R(u"920", u'a'), false, u"ISBN z dywizami (Zakładka Opis)"},
    {u"970", R(u"970"), false, u"Treść książki (Zakładka Lokalne)"},
    {u"980", R(u"980"), false, u"Sygnatura UKD (Zakładka Lokalne)"},
};
// clang-format on

std::optional<QChar> code_of(const TrackedBacking& backing) {
    // Code 0 is the table's mark for a whole-field row, so it maps to no code, which
    // _record_tracked_value reads as a presence test.
    if (backing.record_code == 0) return std::nullopt;
    return QChar(backing.record_code);
}

// This is the object name the row's variable carries among the form's children. Every label in the
// table differs, so each record-backed row gets a variable of its own.
QString var_name(const TrackedRowDef& row) {
    return QStringLiteral("_RecordBackedStringVar:") + to_qstring(row.label);
}

const QString MISSING_HEAD = QStringLiteral("Brak nieuzupełnionych pól:");
const QString WARN_SERIES = QStringLiteral(
    "490 ma serię, ale brak 800/830 (hasło wzorcowe serii). Jeśli seria ma autora: 800; jeśli nie: 830.");

// Writes the text as plain text (record data is never read as markup), then underlines whole lines.
void write_completeness(QTextDocument* document, const CompletenessText& content) {
    // Each line of the text becomes one block. The whole-line match below works because
    // _completeness_text keeps each underlined line without its newline.
    document->setPlainText(content.text);
    if (content.underlined.isEmpty()) return;
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Blocks are matched by their whole text, so the underline list holds line texts, not
        // positions.
        if (!content.underlined.contains(block.text())) continue;
        QTextCursor cursor(block);
        // Selecting from the block's start to its end underlines the whole line and leaves the
        // line break as it is.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(underline);
    }
}

// Both Qt text widgets are handled. Any other widget, or a null one, gives nullptr, and the caller
// then writes nothing to it.
QTextDocument* document_of(QWidget* widget) {
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) return edit->document();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->document();
    return nullptr;
}

// A rewritten box is read from its top (the heading of the missing rows, the leader): writing the
// document leaves the box's cursor after the new text, where the box would scroll to.
void show_from_top(QWidget* widget) {
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        edit->moveCursor(QTextCursor::Start);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->moveCursor(QTextCursor::Start);
    } else {
        return;
    }
    // Both branches above are QAbstractScrollArea subclasses, so the cast holds. Resetting the bar
    // puts the first line at the top of the view as well as moving the cursor there.
    static_cast<QAbstractScrollArea*>(widget)->verticalScrollBar()->setValue(0);
}

}  // namespace

// The whole table in its listed order, which is also the order of the missing rows in the preview.
const std::span<const TrackedRowDef> TRACKED_ROWS{TRACKED_ROW_TABLE};

// Returns "" when the tag is absent. For a whole-field row (no code), any field of the tag, even a
// control one, gives "1", which serves only as a non-empty value. Otherwise the code's values are
// taken from every data field, trimmed, with blanks dropped, and joined: two 246 fields with $a "
// Anna " and "" give "Anna", and with "A" and "B" they give "A | B". Data fields without the code
// give "", so the row counts as missing.
QString _record_tracked_value(const MarcRecord& record, const QString& tag, std::optional<QChar> code) {
    const QList<MarcField> fields = record.fields_of(tag);
    if (fields.isEmpty()) return {};
    if (!code) return QStringLiteral("1");
    QStringList values;
    for (const MarcField& field : fields) {
        if (field.is_control()) continue;
        for (const QString& value : field.values(*code)) {
            const QString trimmed = value.trimmed();
            if (!trimmed.isEmpty()) values.append(trimmed);
        }
    }
    return values.join(QStringLiteral(" | "));
}

// The tag and code are kept so the variable can read the record again on a later sync.
_RecordBackedStringVar::_RecordBackedStringVar(QObject* owner, const QString& tag, std::optional<QChar> code,
                                               const QString& initial)
    : TextVar(initial, owner), record_tag_(tag), record_code_(code) {}

namespace {

// A linear search over the form's direct children. The dynamic_cast skips any other child that
// shares the name.
_RecordBackedStringVar* existing_record_backed_var(EditorContext& ctx, const QString& name) {
    for (QObject* child : ctx.form.children()) {
        if (child->objectName() != name) continue;
        if (auto* var = dynamic_cast<_RecordBackedStringVar*>(child)) return var;
    }
    return nullptr;
}

}  // namespace

// Returns nullptr for a form-backed row. A record-backed row's variable is made once, holding the
// record's value at that moment, and named by var_name so later calls find it instead of making
// another.
_RecordBackedStringVar* _record_backed_var(EditorContext& ctx, const TrackedRowDef& row) {
    if (row.backing.is_form()) return nullptr;
    const QString name = var_name(row);
    if (_RecordBackedStringVar* var = existing_record_backed_var(ctx, name)) return var;
    const QString tag = to_qstring(row.backing.record_tag);
    const std::optional<QChar> code = code_of(row.backing);
    // Parented to the form, which is what lets existing_record_backed_var find it among the form's
    // children.
    auto* var = new _RecordBackedStringVar(&ctx.form, tag, code, _record_tracked_value(ctx.rec, tag, code));
    var->setObjectName(name);
    return var;
}

// Brings every record-backed variable up to date with ctx.rec after the record changed. Rows read
// afterwards show the rebuilt record, which is why _get_missing_tracked_subfields runs this first.
void _sync_record_tracked_subfields(EditorContext& ctx) {
    for (const TrackedRowDef& row : TRACKED_ROWS) {
        if (row.backing.is_form()) continue;
        // A variable made now already holds the record's value; only an older one reads it again.
        if (_RecordBackedStringVar* var = existing_record_backed_var(ctx, var_name(row)))
            var->sync(ctx.rec);
        else
            _record_backed_var(ctx, row);
    }
}

// Reads every row's current value without syncing, so record-backed values are as of the last sync
// or creation. The conditional never dereferences the nullptr that _record_backed_var gives for a
// form row.
QList<TrackedRow> _tracked_rows(EditorContext& ctx) {
    QList<TrackedRow> rows;
    rows.reserve(qsizetype(TRACKED_ROWS.size()));
    for (const TrackedRowDef& row : TRACKED_ROWS) {
        const QString value = row.backing.is_form() ? ctx.form.value(row.backing.form_var)
                                                    : _record_backed_var(ctx, row)->get();
        rows.append(TrackedRow{to_qstring(row.label), value, row.required, to_qstring(row.description)});
    }
    return rows;
}

// A row is missing when its value is blank after trimming. A whole-field row's "1" always counts
// as filled, so such a row is missing only when no field of its tag exists.
QList<TrackedRow> _get_missing_tracked_subfields(EditorContext& ctx) {
    _sync_record_tracked_subfields(ctx);
    QList<TrackedRow> missing;
    for (const TrackedRow& row : _tracked_rows(ctx)) {
        if (row.value.trimmed().isEmpty()) missing.append(row);
    }
    return missing;
}

// The required rows among the missing ones, still in table order.
QList<TrackedRow> _get_missing_required_subfields(EditorContext& ctx) {
    QList<TrackedRow> missing;
    for (const TrackedRow& row : _get_missing_tracked_subfields(ctx)) {
        if (row.required) missing.append(row);
    }
    return missing;
}

// The missing list comes first, one "- label - description" line per row, and required rows' lines
// are also kept for underlining. Warnings follow, after a blank line when the list is not empty.
// Example: an empty optional 500$a gives the line "- 500$a - Uwaga ogólna (Zakładka Uwagi)", which
// is not underlined.
CompletenessText _completeness_text(EditorContext& ctx) {
    CompletenessText out;
    const QList<TrackedRow> missing = _get_missing_tracked_subfields(ctx);
    if (!missing.isEmpty()) {
        out.text = MISSING_HEAD + QLatin1Char('\n');
        for (const TrackedRow& row : missing) {
            const QString line = QStringLiteral("- %1 - %2").arg(row.label, row.description);
            out.text += line + QLatin1Char('\n');
            if (row.required) out.underlined.append(line);
        }
    }
    QStringList warnings;
    // 810 and 811 name no series authority of their own for a 490 statement.
    if (ctx.rec.has_field(QStringLiteral("490")) && !ctx.rec.has_field(QStringLiteral("800")) &&
        !ctx.rec.has_field(QStringLiteral("830")))
        warnings.append(WARN_SERIES);
    const QString entry_008 = ctx.form.value(u"_008_full_var");
    // The length is counted in code points, so a character outside the BMP counts once. An empty
    // entry gives no warning.
    if (!entry_008.isEmpty() && entry_008.toUcs4().size() != 40) warnings.append(_008_length_warning());
    if (!warnings.isEmpty()) {
        if (!out.text.isEmpty()) out.text += QLatin1Char('\n');
        out.text += warnings.join(QLatin1Char('\n'));
    }
    return out;
}

// Entry008::Record also replaces the 008 entry and its baseline with the record's 008. Any other
// value leaves whatever the user typed in the entry.
void _show_control_fields(EditorContext& ctx, Entry008 entry) {
    ctx.form.set(u"auto_ldr", ctx.rec.leader());
    ctx.form.set(u"auto_001", _get_control(ctx.rec, QStringLiteral("001")));
    ctx.form.set(u"auto_005", _get_control(ctx.rec, QStringLiteral("005")));
    const QString data_008 = _get_control(ctx.rec, QStringLiteral("008"));
    ctx.form.set(u"auto_008", data_008);
    if (entry == Entry008::Record) _show_008_in_entry(ctx, data_008);
}

// Storing the shown value as the baseline makes _008_entry_typed false until the user edits the
// entry.
void _show_008_in_entry(EditorContext& ctx, const QString& data_008) {
    ctx.form.set(u"_008_full_var", data_008);
    ctx.form._008_from_record = data_008;
}

bool _008_entry_typed(const EditorContext& ctx) {
    return ctx.form.value(u"_008_full_var") != ctx.form._008_from_record;
}

QString _008_length_warning() { return QStringLiteral("008 ma niepoprawną długość (musi być 40 znaków)."); }

// A save is refused only for a non-empty, wrong-length entry that the user typed and the rebuild
// did not write. Example: the user types 39 characters. If the kept 008 (entry_bound's when set,
// else the record's) is missing, is not a control field, or holds other data, the save is refused.
// If it holds exactly those 39 characters, it is not.
bool _008_entry_refuses_save(const EditorContext& ctx) {
    const QString entry = ctx.form.value(u"_008_full_var");
    if (entry.isEmpty() || entry.toUcs4().size() == 40 || !_008_entry_typed(ctx)) return false;
    // What the rebuild wrote for an entry it did not apply.
    const QList<MarcField>& kept =
        ctx.entry_bound.fields_008 ? *ctx.entry_bound.fields_008 : ctx.rec.fields_of(QStringLiteral("008"));
    return kept.isEmpty() || !kept.first().is_control() || kept.first().data() != entry;
}

void _refresh_preview(EditorContext& ctx, Entry008 entry) {
    // Computing the completeness first also syncs the record-backed variables, so the listed rows
    // reflect ctx.rec as rebuilt, and the 008 check reads the entry before it may be replaced.
    const CompletenessText completeness = _completeness_text(ctx);
    QWidget* warn_box = ctx.widgets.widget(QStringLiteral("warn_text"));
    QWidget* raw_box = ctx.widgets.widget(QStringLiteral("raw_text"));
    if (QTextDocument* warn = document_of(warn_box)) write_completeness(warn, completeness);
    // The raw box shows the whole record in mnemonic form as ctx.thinker renders it. A box that is
    // not a text widget is skipped.
    if (QTextDocument* raw = document_of(raw_box)) raw->setPlainText(ctx.thinker.to_mnemonic(ctx.rec));
    // Both boxes scroll to the top only after both writes, so each opens at its heading or leader.
    show_from_top(warn_box);
    show_from_top(raw_box);
    // After the warnings: an 008 entry that the rebuild did not apply gives way to the record's 008.
    _show_control_fields(ctx, entry);
}

}  // namespace orb::editor
