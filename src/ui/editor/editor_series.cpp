// The series added entries as members of the list engine: each tag's entries are a list of the
// form model, each holding its field, so an operation on one entry leaves every other as it was.
#include "ui/editor/editor_series.h"

#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>

#include <stdexcept>

#include "ui/editor/editor_lists.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

// The blank indicator; every series field is written with it as its second indicator.
const QChar BLANK = QLatin1Char(' ');

// For tag "800" this gives "_800_items", the name both the change notification and the list member
// use.
QString list_name_of(const QString& tag) { return QStringLiteral("_%1_items").arg(tag); }

QList<SeriesEntry>& entries_of(EditorForm& form, const QString& tag) {
    QList<SeriesEntry>* list = form.series_list(tag);
    // A tag without a series list throws std::logic_error, so callers never receive a null
    // reference.
    if (!list) throw std::logic_error("no series list for " + tag.toStdString());
    return *list;
}

// Each change to a tag's entries goes through here so the list box is told to redraw.
void entries_changed(EditorForm& form, const QString& tag) { form.notify_list_changed(list_name_of(tag)); }

// The form's pairs: each code's value made one line and split at ";" into repeats.
QList<SubfieldPair> form_pairs(EditorForm& form, const QString& tag) {
    // Splits at ";" together with the spaces around it, so a $t of "Seria A ; Seria B" yields two
    // t pairs. Pairs come out grouped in allowed-code order, not typing order.
    static const QRegularExpression semicolon(QStringLiteral("\\s*;\\s*"));
    QList<SubfieldPair> pairs;
    for (QChar code : _series_allowed_codes(tag)) {
        const QString value = _one_line(form.series_var(tag, code).get()).trimmed();
        if (value.isEmpty()) continue;
        for (const QString& part : value.split(semicolon)) {
            // Empty parts, as from ";;" or a trailing ";", add no pair.
            if (!part.trimmed().isEmpty()) pairs.append({code, part.trimmed()});
        }
    }
    return pairs;
}

void clear_series_form(EditorForm& form, const QString& tag) {
    for (QChar code : _series_allowed_codes(tag)) form.series_var(tag, code).set(QString());
}

// An entry shown in the form: its values, and in "Wskaźnik 1" its own first indicator (a value the
// list does not offer shows as no choice). Showing it is no choice of the user's.
void show_entry(EditorForm& form, const QString& tag, const SeriesEntry& entry) {
    form.ind_default(tag, 1).set(_ui_indicator_value(entry.ind1));
    form.ind_default(tag, 2).set(QString());
    // Blank indicators make _series_fill_form leave the indicator boxes alone, so the entry's own
    // indicator set just above survives.
    _series_fill_form(form, tag, SubfieldLine{BLANK, BLANK, entry.pairs});
    // Reset after filling clears a pick left from an earlier row. The box's activated signal fires
    // only on user choice, so the sets above never set the flag.
    form.set_indicator_picked(tag, false);
}

// "Aktualizuj": the form's values with the entry's own first indicator, unless the user picked one
// since the entry was shown. A line shows 0 or 1 in its prefix; any other indicator stays with the
// entry as its field's, its line without a prefix.
SeriesEntry updated_entry(EditorForm& form, const QString& tag, const SeriesEntry& made,
                          const SeriesEntry& old) {
    // A user pick wins: `made` already carries the form's normalised indicator and a prefixed
    // line.
    if (form.indicator_picked(tag)) return made;
    const QChar own = old.ind1;
    // For example, an entry loaded with ind1 '2' keeps '2' and shows a line without a prefix. An
    // entry with '1' keeps it and shows the prefix.
    const bool shown = own == u'0' || own == u'1';
    return SeriesEntry{made.pairs, own, shown ? SeriesLine::WithIndicator : SeriesLine::Subfields};
}

ListMember series_member(const QString& tag) {
    // Handler names take the form "_series_add:800". The reference capture is only used while this
    // function runs.
    auto handler = [&tag](const char* name) { return QStringLiteral("%1:%2").arg(QLatin1String(name), tag); };
    ListMember m{
        .tag = tag,
        .list_name = list_name_of(tag),
        .list_box = QStringLiteral("_series_listboxes:%1").arg(tag),
        .names = {handler("_series_refresh_list"), handler("_series_on_select"), handler("_series_add"),
                  handler("_series_update"), handler("_series_remove"), handler("_series_clear_form")},
        .rules = {.show_after_update = true}};
    // One cleared value per allowed code, each paired with an empty string.
    for (QChar code : _series_allowed_codes(tag))
        m.cleared.push_back({QStringLiteral("_series_form_vars:%1:%2").arg(tag, code), QString()});

    // The list is looked up on every call rather than cached, so each operation sees the form's
    // current list. The tag is captured by value because the member outlives this call.
    auto entries = [tag](EditorContext& c) -> QList<SeriesEntry>& { return entries_of(c.form, tag); };
    m.ops.count = [entries](EditorContext& c) { return int(entries(c).size()); };
    m.ops.line = [entries](EditorContext& c, int row) { return _series_entry_line(entries(c).at(row)); };
    m.ops.show = [tag, entries](EditorContext& c, int row) { show_entry(c.form, tag, entries(c).at(row)); };
    m.ops.make = [tag](EditorContext& c) -> std::optional<ListEntry> {
        std::optional<SeriesEntry> entry = _series_form_entry(c.form, tag);
        if (!entry) return std::nullopt;
        return ListEntry(std::move(*entry));
    };
    // make already returns nothing for an empty form, so every entry it does make counts as data
    // and may be added.
    m.ops.has_data = [](const ListEntry&) { return true; };
    m.ops.addable = [](EditorContext&, const ListEntry&) { return true; };
    m.ops.append = [tag, entries](EditorContext& c, ListEntry e) {
        // The cast expects a SeriesEntry, which is the only type make stores.
        entries(c).append(std::any_cast<const SeriesEntry&>(e));
        entries_changed(c.form, tag);
    };
    m.ops.replace = [tag, entries](EditorContext& c, int row, ListEntry e) {
        QList<SeriesEntry>& list = entries(c);
        // The replacement passes through updated_entry so the row keeps its own first indicator
        // unless the user picked one.
        list[row] = updated_entry(c.form, tag, std::any_cast<const SeriesEntry&>(e), list.at(row));
        entries_changed(c.form, tag);
    };
    m.ops.remove = [tag, entries](EditorContext& c, int row) {
        entries(c).removeAt(row);
        entries_changed(c.form, tag);
    };
    m.extras = [](EditorContext& ctx, const ListMember& self) {
        EditorContext* c = &ctx;
        const QString t = self.tag;
        set_guarded_handler(ctx, QStringLiteral("_sanitize_series_text_widget:%1").arg(t),
                            [c, t] { _sanitize_series_text_widget(*c, t); });
        // Only a choice the user makes in "Wskaźnik 1" counts for "Aktualizuj"; the load and a
        // shown row set it without one.
        if (auto* box = ctx.widgets.get<QComboBox>(QStringLiteral("_ind_defaults:%1:1").arg(t)))
            QObject::connect(box, &QComboBox::activated, &ctx.form,
                             [c, t] { c->form.set_indicator_picked(t, true); });
        // Only the 800 member installs the "from 490" template handler.
        if (t == u"800")
            set_guarded_handler(ctx, QStringLiteral("_490_to_800_template"),
                                [c] { _490_to_800_template(*c); });
    };
    return m;
}

}  // namespace

QString _series_allowed_codes(const QString& tag) {
    for (const SeriesFormDef& def : SERIES_FORMS) {
        if (QStringView(def.tag) == tag) return to_qstring(def.codes);
    }
    // Fallback for a tag with no form definition.
    return QStringLiteral("atv");
}

QString _series_entry_line(const SeriesEntry& entry) {
    if (entry.line == SeriesLine::Subfields) return _one_line_of(entry.pairs);
    return _one_line_of_with_ind(entry.ind1, BLANK, entry.pairs);
}

bool _series_first_indicator_only(const QString& tag) {
    return tag == u"800" || tag == u"810" || tag == u"811" || tag == u"830";
}

std::pair<QChar, QChar> _series_normalize_indicators(const QString& tag, QChar ind1, QChar ind2) {
    if (!_series_first_indicator_only(tag)) return {ind1, ind2};
    // Only 800, 810, 811 and 830 are rewritten. For them ind1 '5' becomes '0', '0' and '1' stay,
    // and ind2 is always blank. Other tags pass through unchanged.
    return {(ind1 == u'0' || ind1 == u'1') ? ind1 : QLatin1Char('0'), BLANK};
}

std::optional<SeriesEntry> _series_form_entry(EditorForm& form, const QString& tag) {
    const QList<SubfieldPair> pairs = form_pairs(form, tag);
    if (pairs.isEmpty()) return std::nullopt;
    const QChar ind1 = _norm_indicator(form.ind_default(tag, 1).get()).at(0);
    return SeriesEntry{pairs, _series_normalize_indicators(tag, ind1, BLANK).first,
                       SeriesLine::WithIndicator};
}

void _series_fill_form(EditorForm& form, const QString& tag, const SubfieldLine& parsed) {
    // With both indicators blank the tag's indicator boxes keep whatever they hold.
    if (parsed.ind1 != BLANK || parsed.ind2 != BLANK) {
        form.ind_default(tag, 1).set(_ui_indicator_value(parsed.ind1));
        form.ind_default(tag, 2).set(_ui_indicator_value(parsed.ind2));
    }
    for (QChar code : _series_allowed_codes(tag)) {
        QStringList values;
        for (const SubfieldPair& p : parsed.pairs) {
            if (p.code == code && !p.value.trimmed().isEmpty()) values.append(p.value.trimmed());
        }
        // Repeats are joined with " ; ", the inverse of form_pairs: pairs $t "A" and $t "B" show
        // as "A ; B" and split back into two pairs.
        form.series_var(tag, code).set(values.join(QStringLiteral(" ; ")));
    }
}

std::optional<SeriesEntry> _series_sanitized(const QString& tag, const SeriesEntry& entry) {
    const QString allowed = _series_allowed_codes(tag);
    SeriesEntry kept = entry;
    kept.pairs.clear();
    for (const SubfieldPair& p : entry.pairs) {
        // Pairs of codes outside the tag's list are dropped, as are pairs of only white space.
        // With "atv", both a $x and a blank $t go.
        if (allowed.contains(p.code) && !p.value.trimmed().isEmpty()) kept.pairs.append(p);
    }
    if (kept.pairs.isEmpty()) return std::nullopt;
    // An entry shown without a prefix keeps its field's indicator untouched.
    if (kept.line == SeriesLine::WithIndicator)
        kept.ind1 = _series_normalize_indicators(tag, kept.ind1, BLANK).first;
    return kept;
}

void _sanitize_series_text_widget(EditorContext& ctx, const QString& tag) {
    QList<SeriesEntry>& entries = entries_of(ctx.form, tag);
    // The chosen entry stays chosen at its place among the kept ones; dropped, it leaves none.
    const ListMember* member = find_list_member(tag);
    const std::optional<int> chosen = member ? list_chosen_row(ctx, *member) : std::nullopt;
    std::optional<int> chosen_kept;
    QList<SeriesEntry> kept;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        std::optional<SeriesEntry> clean = _series_sanitized(tag, entries.at(i));
        if (!clean) continue;
        // Maps the chosen row to its new place. With rows 0, 1, 2, row 1 dropped and row 2 chosen,
        // chosen_kept is 1. If the chosen row is itself dropped, chosen_kept stays empty.
        if (chosen && *chosen == i) chosen_kept = int(kept.size());
        kept.append(std::move(*clean));
    }
    // The whole list is replaced at once, giving a single change notification.
    entries = std::move(kept);
    entries_changed(ctx.form, tag);
    if (member) list_choose_quietly(ctx, *member, chosen_kept);
}

void _apply_series_entries(MarcRecord& record, EditorForm& form, const QString& tag) {
    // Fields are rebuilt in list order; existing fields of the tag are all removed first.
    record.remove_fields(tag);
    for (const SeriesEntry& entry : entries_of(form, tag)) {
        if (entry.pairs.isEmpty()) continue;
        record.append_field(MarcField::data_field(tag, entry.ind1, BLANK, entry.pairs));
    }
}

void _490_to_800_template(EditorContext& ctx) {
    EditorForm& form = ctx.form;
    // The 800 line is one line, so a line break in the 490 values is a blank there.
    QString a = _one_line(form.value(u"_490_a_var")).trimmed();
    QString v = _one_line(form.value(u"_490_v_var")).trimmed();
    // A selected 490 row overrides the 490 form values. The size check ignores a selection beyond
    // the list.
    const std::optional<int> row = _selected_index(ctx.widgets.get<QListWidget>(QStringLiteral("_490_list")));
    if (row && *row < form._490_items.size()) {
        a = _one_line(form._490_items.at(*row).a).trimmed();
        v = _one_line(form._490_items.at(*row).v).trimmed();
    }
    const QString title_800 = QStringLiteral("800");
    if (a.isEmpty() && v.isEmpty()) {
        show_info(ctx.window, title_800, QStringLiteral("Brak danych 490 do przepisania."));
        return;
    }

    const QString trailing = QStringLiteral(" ,;:");
    QString series_title = rstrip_chars(a, trailing);
    QString author;
    // The text is split at the first "/". "Seria / Adam Lis" gives title "Seria" and words
    // ["Adam", "Lis"], hence author "Lis, Adam". A single word is taken as the author as it
    // stands.
    if (const qsizetype slash = a.indexOf(QLatin1Char('/')); slash >= 0) {
        series_title = rstrip_chars(a.left(slash).trimmed(), trailing);
        static const QRegularExpression space(QStringLiteral("\\s+"));
        QStringList words =
            rstrip_chars(a.mid(slash + 1).trimmed(), trailing).split(space, Qt::SkipEmptyParts);
        if (words.size() >= 2) {
            const QString surname = rstrip_chars(words.takeLast(), QStringLiteral(","));
            author = surname + QStringLiteral(", ") + words.join(QLatin1Char(' '));
        } else if (words.size() == 1) {
            author = words.first();
        }
    }

    const QString tag = QStringLiteral("800");
    // Cleared before filling so older 800 form values do not enter the entry. Cleared again
    // afterwards so the form is left empty.
    clear_series_form(form, tag);
    if (!author.isEmpty()) form.series_var(tag, QLatin1Char('a')).set(author);
    if (!series_title.isEmpty()) form.series_var(tag, QLatin1Char('t')).set(series_title);
    if (!v.isEmpty()) form.series_var(tag, QLatin1Char('v')).set(v);
    if (std::optional<SeriesEntry> entry = _series_form_entry(form, tag)) {
        // Appended straight to the list rather than through the member's append, with the
        // notification sent by hand.
        entries_of(form, tag).append(std::move(*entry));
        entries_changed(form, tag);
    }
    clear_series_form(form, tag);
    // The emptied 800 form stands for no row, as after any button that empties a form.
    if (const ListMember* member = find_list_member(tag)) list_choose_quietly(ctx, *member, std::nullopt);
    show_info(
        ctx.window, title_800,
        QStringLiteral("Dodałem wpis 800 ($a + $t + $v). Sprawdź formę wzorcową autora ($a) i uzupełnij "
                       "ewentualnie $1."));
}

const std::vector<ListMember>& series_list_members() {
    // Built once; each member's operations capture the tag by value, so the stored members stay
    // usable.
    static const std::vector<ListMember> members = [] {
        std::vector<ListMember> out;
        for (const SeriesFormDef& def : SERIES_FORMS) out.push_back(series_member(to_qstring(def.tag)));
        return out;
    }();
    return members;
}

}  // namespace orb::editor
