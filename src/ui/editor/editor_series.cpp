// The series added entries as members of the list engine: their entries are the lines of the
// tag's hidden text, so the text, the list box and the rebuild always agree.
#include "ui/editor/editor_series.h"

#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>

#include <tuple>

#include "ui/editor/editor_lists.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

const QChar BLANK = QLatin1Char(' ');

QString text_var_of(const QString& tag) { return QStringLiteral("_extra_text:%1").arg(tag); }

// The form's pairs: each code's value made one line and split at ";" into repeats.
QList<SubfieldPair> form_pairs(EditorForm& form, const QString& tag) {
    static const QRegularExpression semicolon(QStringLiteral("\\s*;\\s*"));
    QList<SubfieldPair> pairs;
    for (QChar code : _series_allowed_codes(tag)) {
        const QString value = _one_line(form.series_var(tag, code).get()).trimmed();
        if (value.isEmpty()) continue;
        for (const QString& part : value.split(semicolon)) {
            if (!part.trimmed().isEmpty()) pairs.append({code, part.trimmed()});
        }
    }
    return pairs;
}

// A line the form makes stands for the values it was made from, so a "$" typed inside a value
// stays in that value.
HeldLine made_line(const QString& line, const QList<SubfieldPair>& pairs,
                   std::optional<std::pair<QChar, QChar>> field_indicators = std::nullopt) {
    return HeldLine{line, LineOrigin{pairs, field_indicators}};
}

void clear_series_form(EditorForm& form, const QString& tag) {
    for (QChar code : _series_allowed_codes(tag)) form.series_var(tag, code).set(QString());
}

// The first indicator a row has of its own: its prefix, else its field's, else none.
std::optional<QChar> own_first_indicator(const ReadLine& read) {
    if (read.line.ind1 != BLANK || read.line.ind2 != BLANK) return read.line.ind1;
    if (read.field_indicators) return read.field_indicators->first;
    return std::nullopt;
}

// A row shown in the form: its values, and in "Wskaźnik 1" its own first indicator (a value the
// list does not offer shows as no choice). Showing it is no choice of the user's.
void show_row(EditorForm& form, const QString& tag, const ReadLine& read) {
    if (const std::optional<QChar> own = own_first_indicator(read)) {
        form.ind_default(tag, 1).set(_ui_indicator_value(*own));
        form.ind_default(tag, 2).set(QString());
    }
    SubfieldLine values = read.line;
    values.ind1 = values.ind2 = BLANK;
    _series_fill_form(form, tag, values);
    form.set_indicator_picked(tag, false);
}

// "Aktualizuj": the row's own first indicator, unless the user picked one since the row was shown.
// A line carries 0 or 1 in its prefix; any other indicator stays with the line as its field's.
HeldLine updated_line(EditorForm& form, const QString& tag, const ReadLine& row) {
    const QList<SubfieldPair> pairs = form_pairs(form, tag);
    const std::optional<QChar> own = own_first_indicator(row);
    if (form.indicator_picked(tag) || !own) return made_line(_series_form_to_line(form, tag), pairs);
    if (*own == u'0' || *own == u'1')
        return made_line(_format_subfield_line_with_ind(*own, BLANK, pairs), pairs);
    return made_line(_format_subfield_line(pairs), pairs, std::pair{*own, BLANK});
}

ListMember series_member(const QString& tag) {
    auto handler = [&tag](const char* name) { return QStringLiteral("%1:%2").arg(QLatin1String(name), tag); };
    ListMember m{
        .tag = tag,
        .text_var = text_var_of(tag),
        .list_box = QStringLiteral("_series_listboxes:%1").arg(tag),
        .names = {handler("_series_refresh_list"), handler("_series_on_select"), handler("_series_add"),
                  handler("_series_update"), handler("_series_remove"), handler("_series_clear_form")},
        .rules = {.reselect_after_update = true, .show_after_update = true}};
    for (QChar code : _series_allowed_codes(tag))
        m.cleared.push_back({QStringLiteral("_series_form_vars:%1:%2").arg(tag, code), QString()});

    auto lines = [tag](EditorContext& c) { return _series_get_lines(c.form, tag); };
    m.ops.count = [lines](EditorContext& c) { return int(lines(c).size()); };
    m.ops.line = [lines](EditorContext& c, int row) { return lines(c).at(row); };
    // The row's own line, so a row whose text another row shares shows its own values.
    m.ops.show = [tag](EditorContext& c, int row) { show_row(c.form, tag, c.form.read_lines(tag).at(row)); };
    m.ops.make = [tag](EditorContext& c) -> std::optional<ListEntry> {
        const QString line = _series_form_to_line(c.form, tag);
        if (line.isEmpty()) return std::nullopt;
        return ListEntry(line);
    };
    m.ops.has_data = [](const ListEntry&) { return true; };
    m.ops.addable = [](EditorContext&, const ListEntry&) { return true; };
    m.ops.append = [tag](EditorContext& c, ListEntry e) {
        c.form.append_held_line(tag, made_line(std::any_cast<const QString&>(e), form_pairs(c.form, tag)));
    };
    m.ops.replace = [tag](EditorContext& c, int row, ListEntry) {
        QList<HeldLine> held = c.form.held_lines(tag);
        held[row] = updated_line(c.form, tag, c.form.read_lines(tag).at(row));
        c.form.set_held_lines(tag, held);
    };
    m.ops.remove = [tag](EditorContext& c, int row) {
        QList<HeldLine> held = c.form.held_lines(tag);
        held.removeAt(row);
        c.form.set_held_lines(tag, held);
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
    return QStringLiteral("atv");
}

QStringList _series_get_lines(EditorForm& form, const QString& tag) {
    return _text_lines(form.extra_text(tag).get());
}

void _series_set_lines(EditorForm& form, const QString& tag, const QStringList& lines) {
    form.extra_text(tag).set(lines.join(QLatin1Char('\n')));
}

bool _series_first_indicator_only(const QString& tag) {
    return tag == u"800" || tag == u"810" || tag == u"811" || tag == u"830";
}

std::pair<QChar, QChar> _series_normalize_indicators(const QString& tag, QChar ind1, QChar ind2) {
    if (!_series_first_indicator_only(tag)) return {ind1, ind2};
    return {(ind1 == u'0' || ind1 == u'1') ? ind1 : QLatin1Char('0'), BLANK};
}

QString _series_form_to_line(EditorForm& form, const QString& tag) {
    const QList<SubfieldPair> pairs = form_pairs(form, tag);
    if (pairs.isEmpty()) return {};
    const QChar ind1 = _norm_indicator(form.ind_default(tag, 1).get()).at(0);
    const auto [i1, i2] = _series_normalize_indicators(tag, ind1, BLANK);
    return _format_subfield_line_with_ind(i1, i2, pairs);
}

void _series_fill_form(EditorForm& form, const QString& tag, const SubfieldLine& parsed) {
    if (parsed.ind1 != BLANK || parsed.ind2 != BLANK) {
        form.ind_default(tag, 1).set(_ui_indicator_value(parsed.ind1));
        form.ind_default(tag, 2).set(_ui_indicator_value(parsed.ind2));
    }
    for (QChar code : _series_allowed_codes(tag)) {
        QStringList values;
        for (const SubfieldPair& p : parsed.pairs) {
            if (p.code == code && !p.value.trimmed().isEmpty()) values.append(p.value.trimmed());
        }
        form.series_var(tag, code).set(values.join(QStringLiteral(" ; ")));
    }
}

void _series_fill_form_from_line(EditorForm& form, const QString& tag, const QString& line) {
    _series_fill_form(form, tag, _parse_subfield_line_with_ind(line));
}

std::optional<SubfieldLine> _series_sanitized(const QString& tag, const SubfieldLine& line) {
    const QString allowed = _series_allowed_codes(tag);
    SubfieldLine kept;
    for (const SubfieldPair& p : line.pairs) {
        if (allowed.contains(p.code) && !p.value.trimmed().isEmpty()) kept.pairs.append(p);
    }
    if (kept.pairs.isEmpty()) return std::nullopt;
    if (line.ind1 != BLANK || line.ind2 != BLANK)
        std::tie(kept.ind1, kept.ind2) = _series_normalize_indicators(tag, line.ind1, line.ind2);
    return kept;
}

QString _series_line_text(const SubfieldLine& line) {
    if (line.ind1 == BLANK && line.ind2 == BLANK) return _format_subfield_line(line.pairs);
    return _format_subfield_line_with_ind(line.ind1, line.ind2, line.pairs);
}

std::optional<QString> _series_sanitize_line(const QString& tag, const QString& line) {
    const std::optional<SubfieldLine> clean = _series_sanitized(tag, _parse_subfield_line_with_ind(line));
    if (!clean) return std::nullopt;
    return _series_line_text(*clean);
}

void _sanitize_series_text_widget(EditorContext& ctx, const QString& tag) {
    // The lines are written anew in line order: each kept line stands for what its own line stood
    // for, the indicators of a loaded field included.
    QList<HeldLine> lines;
    for (const ReadLine& read : ctx.form.read_lines(tag)) {
        const std::optional<SubfieldLine> clean = _series_sanitized(tag, read.line);
        if (!clean) continue;
        lines.append(made_line(_series_line_text(*clean), clean->pairs, read.field_indicators));
    }
    ctx.form.set_held_lines(tag, lines);
}

void _490_to_800_template(EditorContext& ctx) {
    EditorForm& form = ctx.form;
    // The 800 line is one line, so a line break in the 490 values is a blank there.
    QString a = _one_line(form.value(u"_490_a_var")).trimmed();
    QString v = _one_line(form.value(u"_490_v_var")).trimmed();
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
    clear_series_form(form, tag);
    if (!author.isEmpty()) form.series_var(tag, QLatin1Char('a')).set(author);
    if (!series_title.isEmpty()) form.series_var(tag, QLatin1Char('t')).set(series_title);
    if (!v.isEmpty()) form.series_var(tag, QLatin1Char('v')).set(v);
    const QString line = _series_form_to_line(form, tag);
    if (!line.isEmpty()) form.append_held_line(tag, made_line(line, form_pairs(form, tag)));
    clear_series_form(form, tag);
    show_info(
        ctx.window, title_800,
        QStringLiteral("Dodałem wpis 800 ($a + $t + $v). Sprawdź formę wzorcową autora ($a) i uzupełnij "
                       "ewentualnie $1."));
}

const std::vector<ListMember>& series_list_members() {
    static const std::vector<ListMember> members = [] {
        std::vector<ListMember> out;
        for (const SeriesFormDef& def : SERIES_FORMS) out.push_back(series_member(to_qstring(def.tag)));
        return out;
    }();
    return members;
}

}  // namespace orb::editor
