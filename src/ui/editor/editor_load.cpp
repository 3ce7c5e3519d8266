// The forms filled from the working record: the initial values the constructor takes from the
// record (the getters, the prefill) and the load that fills everything else once, right after the
// tabs are built. Each row reads the record and writes only its own form values, so a missing
// field, subfield or indicator gives the row's default and never fails the load.
#include <QRegularExpression>

#include "marc/marc_editor_shared.h"
#include "ui/editor/editor_checks.h"
#include "ui/editor/editor_load.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_series.h"

namespace orb::editor {

namespace {

// --- Initial values from the getters -----------------------------------------------------------

using Getter = QString (MarcThinker::*)(const MarcRecord&) const;
struct GetterRow {
    std::u16string_view var;
    Getter getter;
};
// clang-format off
constexpr GetterRow GETTER_ROWS[] = {
    {u"isbn920_var", &MarcThinker::get_920_a},
    {u"lang_a_var", &MarcThinker::get_041_a}, {u"lang_h_var", &MarcThinker::get_041_h},
    {u"title_var", &MarcThinker::get_245_title}, {u"medium_245_h_var", &MarcThinker::get_245_medium},
    {u"subtitle_var", &MarcThinker::get_245_subtitle}, {u"part_245_n_var", &MarcThinker::get_245_part_number},
    {u"part_245_p_var", &MarcThinker::get_245_part_name}, {u"resp_var", &MarcThinker::get_245_resp},
    {u"subtitle_sep_245_var", &MarcThinker::get_245_subtitle_sep},
    {u"ind245_1_var", &MarcThinker::get_245_indicator1}, {u"ind245_2_var", &MarcThinker::get_245_indicator2},
    {u"place_var", &MarcThinker::get_260_place}, {u"publisher_var", &MarcThinker::get_260_publisher},
    {u"year_var", &MarcThinker::get_260_year},
    {u"author_100_a", &MarcThinker::get_100_name}, {u"author_100_b", &MarcThinker::get_100_numbering},
    {u"author_100_c", &MarcThinker::get_100_titles}, {u"author_100_d", &MarcThinker::get_100_dates},
    {u"author_100_e", &MarcThinker::get_100_role}, {u"author_100_1", &MarcThinker::get_100_khw},
    {u"author_100_ind1", &MarcThinker::get_100_indicator1},
    {u"desc_var", &MarcThinker::get_description},
};
// clang-format on

// --- Initial values of the 110, 111 and 130 main entries ---------------------------------------

// How a main-entry value is read from the first field of its tag: the first value of the code (or
// all non-empty ones joined with " ; "), then, unless it is kept as stored, the characters of
// `left` removed at the start and those of `right` at the end, blanks always among them.
struct MainEntryRow {
    std::u16string_view var;
    std::u16string_view tag;
    char16_t code;
    bool join;
    bool as_stored;
    std::u16string_view left;
    std::u16string_view right;
};
// clang-format off
constexpr MainEntryRow MAIN_ENTRY_ROWS[] = {
    {u"corp_110_a", u"110", u'a', false, false, u"", u"."},
    {u"corp_110_b", u"110", u'b', true, false, u"", u"."},
    {u"corp_110_n", u"110", u'n', false, false, u"", u".:"},
    {u"corp_110_d", u"110", u'd', false, false, u"", u".:"},
    {u"corp_110_c", u"110", u'c', false, false, u"", u".:"},
    {u"corp_110_1", u"110", u'1', false, true, u"", u""},
    {u"meet_111_a", u"111", u'a', false, false, u"", u"."},
    // The 111 builder encloses $n, $d and $c as "(5 ;", "2010 ;", "Warszawa)"; the forms show the
    // bare values, so reading them back never adds a second parenthesis.
    {u"meet_111_n", u"111", u'n', false, false, u"(", u"(;:)"},
    {u"meet_111_d", u"111", u'd', false, false, u"(", u"(;:)"},
    {u"meet_111_c", u"111", u'c', false, false, u"(", u"(;:)"},
    {u"meet_111_e", u"111", u'e', false, false, u"", u","},
    {u"meet_111_1", u"111", u'1', false, true, u"", u""},
    {u"utitle_130_a", u"130", u'a', false, false, u"", u".,"},
    {u"utitle_130_n", u"130", u'n', false, false, u"", u".,"},
    {u"utitle_130_p", u"130", u'p', false, false, u"", u".,"},
    {u"utitle_130_k", u"130", u'k', false, false, u"", u".,"},
    {u"utitle_130_l", u"130", u'l', false, false, u"", u".,"},
    {u"utitle_130_f", u"130", u'f', false, false, u"", u".,"},
    {u"utitle_130_1", u"130", u'1', false, true, u"", u""},
};
// clang-format on

bool in_set(QChar c, std::u16string_view set) {
    return c.isSpace() || std::u16string_view::npos != set.find(c.unicode());
}

QString strip_main_entry(QString value, const MainEntryRow& row) {
    if (row.as_stored) return value;
    if (!row.left.empty()) {
        qsizetype start = 0;
        while (start < value.size() && in_set(value.at(start), row.left)) ++start;
        value = value.mid(start);
    }
    while (!value.isEmpty() && in_set(value.back(), row.right)) value.chop(1);
    return value;
}

// --- Load: subfield values ----------------------------------------------------------------------

// A form value that is a subfield of the first field of a tag as stored: its first value, or all
// non-empty ones joined with " ; "; `without` when the record has no field of the tag.
struct SubfieldRow {
    std::u16string_view var;
    std::u16string_view tag;
    char16_t code;
    bool join;
    std::u16string_view without;
};
// clang-format off
constexpr SubfieldRow SUBFIELD_ROWS[] = {
    {u"t240_a", u"240", u'a', false, u""}, {u"t240_l", u"240", u'l', false, u""},
    {u"t240_k", u"240", u'k', false, u""}, {u"t240_s", u"240", u's', false, u""},
    {u"t240_f", u"240", u'f', false, u""},
    {u"t240_n", u"240", u'n', true, u""}, {u"t240_p", u"240", u'p', true, u""},
    {u"ed250_a", u"250", u'a', false, u""}, {u"ed250_b", u"250", u'b', false, u""},
    {u"date046_k_var", u"046", u'k', false, u""},
    {u"time388_a_var", u"388", u'a', false, u""}, {u"time388_2_var", u"388", u'2', false, u"DBN"},
    {u"_local_970_a_text", u"970", u'a', false, u""}, {u"_local_970_b_text", u"970", u'b', false, u""},
};
// clang-format on

// --- Load: indicators ---------------------------------------------------------------------------

// The form's indicator pair of a tag, from the first field of the tag with a blank shown as empty;
// without a field of the tag the values stay. A subject heading's second indicator names its
// thesaurus, and the headings the form builds are DBN ones: the form keeps its own "7" whatever
// the first heading has (an LCSH 650 _0 would make every added heading "LCSH with $2 DBN").
struct IndicatorRow {
    std::u16string_view tag;
    std::u16string_view first;
    std::u16string_view second;  // empty: the form's own stays
};
// clang-format off
constexpr IndicatorRow INDICATOR_ROWS[] = {
    {u"600", u"ind600_1_var", u""}, {u"648", u"ind648_1_var", u""},
    {u"650", u"ind650_1_var", u""}, {u"651", u"ind651_1_var", u""},
    {u"655", u"ind655_1_var", u""},
    {u"700", u"_700_ind1_var", u"_700_ind2_var"}, {u"710", u"_710_ind1_var", u"_710_ind2_var"},
    {u"711", u"_711_ind1_var", u"_711_ind2_var"}, {u"730", u"_730_ind1_var", u"_730_ind2_var"},
};
// clang-format on

// --- Load: text boxes of one line per field --------------------------------------------------------

const QStringList HEADING_TAGS{QStringLiteral("600"), QStringLiteral("648"), QStringLiteral("650"),
                               QStringLiteral("651"), QStringLiteral("655")};
const QString LINE_BREAK = QStringLiteral("\n");
const QChar BLANK = QLatin1Char(' ');
// What the 045 form's subfield choice shows once the form is cleared.
const QString SF_045_CLEARED = QStringLiteral("b  (nasza era, n.e.)");

QString ui_ind1(const MarcField& field) { return _ui_indicator_value(field.indicator1()); }
QString ui_ind2(const MarcField& field) { return _ui_indicator_value(field.indicator2()); }
// An entry's own indicator: a blank held as a blank, so that the rebuild writes it back as it was.
QString held_ind1(const MarcField& field) { return _norm_indicator(QString(field.indicator1())); }
QString held_ind2(const MarcField& field) { return _norm_indicator(QString(field.indicator2())); }

QList<MarcField> fields_with_new_ids(const MarcRecord& record, const QString& tag) {
    QList<MarcField> out;
    for (const MarcField& field : record.fields_of(tag)) {
        if (!field.is_control()) out.append(field.with_new_id());
    }
    return out;
}

QList<MarcField> data_fields(const MarcRecord& record, const QString& tag) {
    QList<MarcField> out;
    for (const MarcField& field : record.fields_of(tag)) {
        if (!field.is_control()) out.append(field);
    }
    return out;
}

// 300 $a: trimmed, one final period gone with the blanks before it; $b, $c, $e also lose the
// leading punctuation the 300 builder writes before them.
QString phys_300(const MarcField* field, QChar code) {
    if (!field) return {};
    if (code == QLatin1Char('a')) return _strip_trailing_period(_sf_first(*field, code));
    return _strip_trailing_period(_strip_leading_punct(_sf_join(*field, code)));
}

QString joined_044(const MarcRecord& record) {
    QStringList codes;
    for (const MarcField& field : data_fields(record, QStringLiteral("044"))) {
        for (QString value : field.values(QLatin1Char('a'))) {
            value = value.trimmed();
            while (value.endsWith(QLatin1Char('.'))) value.chop(1);
            value = value.trimmed();
            if (!value.isEmpty()) codes.append(value);
        }
    }
    return codes.join(QStringLiteral(", "));
}

// From the first 045 only: its $b values, then its $c values; "d1914" or "1914" gives the year,
// anything else (a short year, another letter) is left out.
QList<Marc045Item> items_045(const MarcField* field) {
    QList<Marc045Item> items;
    if (!field) return items;
    static const QRegularExpression FOUR_DIGITS(QStringLiteral("^[0-9]{4}$"));
    for (const auto& [code, prefix] : _045_SF_PREFIX) {
        const QString code_text = QString(QChar(code));
        for (QString value : field->values(QChar(code))) {
            value = value.trimmed();
            if (value.startsWith(to_qstring(prefix))) {
                const QString year = value.mid(qsizetype(prefix.size()));
                if (FOUR_DIGITS.match(year).hasMatch()) {
                    items.append({code_text, year});
                    continue;
                }
            }
            if (FOUR_DIGITS.match(value).hasMatch()) items.append({code_text, value});
        }
    }
    return items;
}

void load_lists(EditorContext& ctx) {
    EditorForm& form = ctx.form;
    const MarcRecord& rec = ctx.rec;

    form._246_items = fields_with_new_ids(rec, QStringLiteral("246"));
    form.notify_list_changed(QStringLiteral("_246_items"));

    // Headings enter their lists with an identity of their own (the verification dialogs name
    // them by it).
    for (const QString& tag : HEADING_TAGS) {
        *form.heading_list(tag) = fields_with_new_ids(rec, tag);
        form.notify_list_changed(QStringLiteral("_%1_items").arg(tag));
    }

    form._380_items = fields_with_new_ids(rec, QStringLiteral("380"));
    form.notify_list_changed(QStringLiteral("_380_items"));

    form._490_items.clear();
    for (const MarcField& field : data_fields(rec, QStringLiteral("490"))) {
        const Marc490Item item = _normalized_490_item(_field_to_490_item(field));
        if (_has_any_490_data(item)) form._490_items.append(item);
    }
    form.notify_list_changed(QStringLiteral("_490_items"));

    // Filled by the constructor; redrawn here with the others.
    form.notify_list_changed(QStringLiteral("_700_items"));

    form._710_items.clear();
    for (const MarcField& field : data_fields(rec, QStringLiteral("710")))
        form._710_items.append(_field_to_710_item(field));
    form.notify_list_changed(QStringLiteral("_710_items"));

    form._711_items.clear();
    for (const MarcField& f : data_fields(rec, QStringLiteral("711"))) {
        form._711_items.append({held_ind1(f), held_ind2(f), _sf_first(f, u'a'), _sf_first(f, u'n'),
                                _sf_first(f, u'd'), _sf_first(f, u'c'), _sf_first(f, u'e'),
                                _sf_first(f, u'1')});
    }
    form.notify_list_changed(QStringLiteral("_711_items"));

    form._730_items.clear();
    for (const MarcField& f : data_fields(rec, QStringLiteral("730"))) {
        form._730_items.append({held_ind1(f), held_ind2(f), _sf_first(f, u'a'), _sf_first(f, u'n'),
                                _sf_first(f, u'p'), _sf_first(f, u'l'), _sf_first(f, u'f'),
                                _sf_first(f, u'k'), _sf_first(f, u'1')});
    }
    form.notify_list_changed(QStringLiteral("_730_items"));

    form._080_items.clear();
    for (const MarcField& f : data_fields(rec, QStringLiteral("080")))
        form._080_items.append({ui_ind1(f), _sf_first(f, u'a'), _sf_first(f, u'x'), _sf_first(f, u'2')});
    form.notify_list_changed(QStringLiteral("_080_items"));

    form._910_items.clear();
    for (const MarcField& f : data_fields(rec, QStringLiteral("910"))) {
        const QString a = _sf_first(f, u'a').trimmed();
        if (!a.isEmpty()) form._910_items.append({a});
    }
    form.notify_list_changed(QStringLiteral("_910_items"));

    form._045_items = items_045(_first_field(rec, QStringLiteral("045")));
    form.notify_list_changed(QStringLiteral("_045_items"));

    // A 336 whose code and term match no row has no label and is left out.
    form._rda336_items.clear();
    for (const MarcField& f : data_fields(rec, QStringLiteral("336"))) {
        const QString label =
            rda_label_for_subfields(RDA_336_CONTENT, _sf_first(f, u'a'), _sf_first(f, u'b'));
        if (!label.isEmpty()) form._rda336_items.append(label);
    }
    form.set(u"_rda336_label", form._rda336_items.value(0));
    form.notify_list_changed(QStringLiteral("_rda336_items"));
}

void load_indicators(EditorContext& ctx) {
    EditorForm& form = ctx.form;
    const MarcRecord& rec = ctx.rec;

    for (const IndicatorRow& row : INDICATOR_ROWS) {
        if (const MarcField* f = _first_field(rec, to_qstring(row.tag))) {
            form.set(row.first, ui_ind1(*f));
            if (!row.second.empty()) form.set(row.second, ui_ind2(*f));
        }
    }
    for (const IndDefaultDef& row : IND_DEFAULTS) {
        const QString tag = to_qstring(row.tag);
        if (const MarcField* f = _first_field(rec, tag)) {
            form.ind_default(tag, 1).set(ui_ind1(*f));
            form.ind_default(tag, 2).set(ui_ind2(*f));
        }
    }

    const MarcField* f041 = _first_field(rec, QStringLiteral("041"));
    form.set(u"ind041_1_var", f041 ? QString(f041->indicator1()) : QStringLiteral("0"));

    const MarcField* f240 = _first_field(rec, QStringLiteral("240"));
    form.set(u"ind240_1_var", f240 ? QString(f240->indicator1()) : QStringLiteral("0"));
    form.set(u"ind240_2_var", f240 ? QString(f240->indicator2()) : QString());

    const MarcField* f080 = _first_field(rec, QStringLiteral("080"));
    form.set(u"_080_ind1_var", f080 ? ui_ind1(*f080) : QStringLiteral("0"));

    const MarcField* f045 = _first_field(rec, QStringLiteral("045"));
    const QString ind045 = f045 ? QString(f045->indicator1()).trimmed() : QString();
    form.set(u"ind045_1_var",
             ind045 == u"0" || ind045 == u"1" || ind045 == u"2" ? ind045 : QStringLiteral("0"));

    const MarcField* f388 = _first_field(rec, QStringLiteral("388"));
    const QChar ind388 = f388 ? f388->indicator1() : QChar();
    form.set(u"ind388_1_var", ind388 >= u'0' && ind388 <= u'9' ? QString(ind388) : QStringLiteral("0"));
}

void load_texts(EditorContext& ctx) {
    EditorForm& form = ctx.form;
    const MarcRecord& rec = ctx.rec;

    for (const SubfieldRow& row : SUBFIELD_ROWS) {
        const MarcField* f = _first_field(rec, to_qstring(row.tag));
        if (!f) {
            form.set(row.var, to_qstring(row.without));
            continue;
        }
        const QChar code(row.code);
        form.set(row.var, row.join ? _sf_join(*f, code) : _sf_first(*f, code));
    }

    form.set(u"_044_var", joined_044(rec));

    const MarcField* f300 = _first_field(rec, QStringLiteral("300"));
    form.set(u"phys300_a_var", phys_300(f300, u'a'));
    form.set(u"phys300_b_var", phys_300(f300, u'b'));
    form.set(u"phys300_c_var", phys_300(f300, u'c'));
    form.set(u"phys300_e_var", phys_300(f300, u'e'));

    for (const auto& [tag, var] :
         {std::pair{u"337", u"_rda337_label"}, std::pair{u"338", u"_rda338_label"}}) {
        const MarcField* f = _first_field(rec, QString::fromUtf16(tag));
        const RdaVocabulary* vocabulary = rda_vocabulary(QString::fromUtf16(tag));
        form.set(var, f ? rda_label_for_subfields(vocabulary->rows, _sf_first(*f, u'a'), _sf_first(*f, u'b'))
                        : QString());
    }

    form.set(u"desc_text", form.value(u"desc_var"));

    for (const NoteBoxDef& box : NOTE_BOXES) {
        QStringList lines;
        for (const MarcField& f : data_fields(rec, to_qstring(box.tag))) {
            const QString a = _one_line(_sf_first(f, u'a')).trimmed();
            if (!a.isEmpty()) lines.append(a);
        }
        form.set(box.text_name, lines.join(LINE_BREAK));
    }

    // A field is one line whatever it holds: a line break in a value is a blank, and one used as a
    // code shows as a blank.
    // 385: one subfield line per field. When any of them has an indicator that is not a blank,
    // every line shows its field's indicators as a prefix ("#" for a blank), so each line says
    // what it saves; otherwise no line has one, as a line without a prefix saves two blanks.
    {
        const QString tag = QStringLiteral("385");
        QList<MarcField> fields;
        bool prefixed = false;
        for (const MarcField& f : data_fields(rec, tag)) {
            if (_one_line_of(f.subfields()).isEmpty()) continue;
            fields.append(
                MarcField::data_field(tag, f.indicator1(), f.indicator2(), _one_line_pairs(f.subfields())));
            prefixed = prefixed || f.indicator1() != BLANK || f.indicator2() != BLANK;
        }
        QStringList lines;
        for (const MarcField& f : fields) {
            lines.append(prefixed ? _one_line_of_with_ind(f.indicator1(), f.indicator2(), f.subfields())
                                  : _one_line_of(f.subfields()));
        }
        form.set_loaded_lines(tag, lines.join(QLatin1Char('\n')), fields);
    }
    // The series: one entry per field, holding the field's own pairs and first indicator (a series
    // has no second); its line has no prefix.
    for (const SeriesFormDef& series : SERIES_FORMS) {
        const QString tag = to_qstring(series.tag);
        QList<SeriesEntry>& entries = *form.series_list(tag);
        entries.clear();
        for (const MarcField& f : data_fields(rec, tag)) {
            if (_one_line_of(f.subfields()).isEmpty()) continue;
            entries.append(
                SeriesEntry{_one_line_pairs(f.subfields()), f.indicator1(), SeriesLine::Subfields});
        }
        form.notify_list_changed(QStringLiteral("_%1_items").arg(tag));
    }

    const QString country = _sf_first(_first_field(rec, QStringLiteral("386")), u'a').trimmed();
    form.set(u"_386_country_var", country.isEmpty() ? to_qstring(DEFAULT_386_VALUE) : country);

    form.set(u"_658_domain_var", dbn_658_choice_from_record(rec, DBN_658_DOMAINS));
    form.set(u"_658_life_var", dbn_658_choice_from_record(rec, DBN_658_LIFE_SPHERES));
}

// The forms of the 080, 910, 045 and 380 list editors start cleared, as their "Wyczyść" leaves them.
void clear_list_forms(EditorForm& form) {
    for (const char16_t* var : {u"_080_a_var", u"_080_x_var", u"_080_2_var", u"_910_a_var",
                                u"_910_a_pick_var", u"_045_b_var", u"_380_a_var"})
        form.set(var, QString());
    form.set(u"_045_sf_var", SF_045_CLEARED);
}

}  // namespace

void init_form(EditorContext& ctx, const QString& isbn_prefill) {
    EditorForm& form = ctx.form;
    const MarcRecord& rec = ctx.rec;

    const QString prefill = isbn_prefill.trimmed();
    const MarcField* first_020 = _first_field(rec, QStringLiteral("020"));
    ctx.entry_bound = EntryBoundFields{};
    ctx.entry_bound.isbn_020_field = first_020 ? std::optional<FieldId>(first_020->id()) : std::nullopt;
    form.set(u"isbn_var", prefill.isEmpty() ? ctx.thinker.get_first_020_a(rec) : prefill);
    for (const GetterRow& row : GETTER_ROWS) form.set(row.var, (ctx.thinker.*row.getter)(rec));

    for (const MainEntryRow& row : MAIN_ENTRY_ROWS) {
        const MarcField* f = _first_field(rec, to_qstring(row.tag));
        if (!f) continue;
        const QChar code(row.code);
        form.set(row.var, strip_main_entry(row.join ? _sf_join(*f, code) : _sf_first(*f, code), row));
    }
    const MarcField* f110 = _first_field(rec, QStringLiteral("110"));
    form.set(u"corp_110_ind1", f110 ? QString(f110->indicator1()) : QStringLiteral("2"));
    // The meeting form offers only "2", whatever the record holds.
    form.set(u"meet_111_ind1", QStringLiteral("2"));
    const MarcField* f130 = _first_field(rec, QStringLiteral("130"));
    form.set(u"utitle_130_ind1", f130 ? QString(f130->indicator1()) : QStringLiteral("0"));

    form._700_items.clear();
    for (const Marc700Item& item : ctx.thinker.get_700_entries(rec))
        form._700_items.append(_normalized_700_item(item));

    // The record-backed tracked rows start with the values of the working record.
    _sync_record_tracked_subfields(ctx);
}

void _load_from_record(EditorContext& ctx) {
    _show_control_fields(ctx);
    _load_008_controls_from_full(ctx);
    load_indicators(ctx);
    load_texts(ctx);
    clear_list_forms(ctx.form);
    load_lists(ctx);
}

}  // namespace orb::editor
