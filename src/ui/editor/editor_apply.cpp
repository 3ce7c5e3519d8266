// The rebuild: every tag a form manages is replaced by what the forms and lists hold now, with the
// editor's own ISBD punctuation for the fields it builds itself and MarcThinker's setters for the
// rest; then the safe completions, the 008 entry when it is whole, 005 and the sort by tag.
//
// It runs on a copy of the working record, which takes the copy's place only when every step has
// succeeded: a failure half way never leaves the record with managed tags removed and not written.
#include "ui/editor/editor_apply.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <tuple>

#include "marc/marc_editor_shared.h"
#include "platform/errors.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_series.h"

namespace orb::editor {

namespace {

const QChar BLANK = QLatin1Char(' ');
const QString BLANK_IND = QStringLiteral(" ");

// Removes from the right every white space character and every character of `chars`.
QString rstrip(const QString& text, QStringView chars) {
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1].isSpace() || chars.contains(text[end - 1]))) --end;
    return text.left(end);
}

QString lstrip(const QString& text, QStringView chars) {
    qsizetype start = 0;
    while (start < text.size() && (text[start].isSpace() || chars.contains(text[start]))) ++start;
    return text.mid(start);
}

QString close_with_period(const QString& text) {
    return _isbd_terminal(text) ? text : text + QLatin1Char('.');
}

// A subfield is written only when its value holds more than white space.
void add(QList<SubfieldPair>& pairs, char code, const QString& value) {
    if (!value.trimmed().isEmpty()) pairs.append({QLatin1Char(code), value});
}

QChar ind(const QString& value, const QString& default_value = BLANK_IND) {
    return _norm_indicator(value, default_value).at(0);
}

// One of the allowed indicator values, else the fallback.
QChar ind_among(const QString& value, QStringView allowed, QChar fallback) {
    const QChar c = ind(value);
    return allowed.contains(c) ? c : fallback;
}

bool has_ind_defaults(const QString& tag) {
    return std::any_of(IND_DEFAULTS.begin(), IND_DEFAULTS.end(),
                       [&](const IndDefaultDef& def) { return QStringView(def.tag) == tag; });
}

void append(MarcRecord& record, const QString& tag, QChar ind1, QChar ind2,
            const QList<SubfieldPair>& pairs) {
    if (!pairs.isEmpty()) record.append_field(MarcField::data_field(tag, ind1, ind2, pairs));
}

// Everything the rebuild reads, by name, from one form.
struct Form {
    EditorForm& form;
    QString operator()(std::u16string_view name) const { return form.value(name); }
    QString trimmed(std::u16string_view name) const { return form.value(name).trimmed(); }
};

// Values that arrive from a record punctuated the other way still carry the ISBD separator that
// stood before the next subfield ("216 s. :" before $b, "Warszawa ;" before a second place): the
// rebuild writes its own separators, so it drops theirs first, and a record opened and saved twice
// never carries two. `separators` are those that may end the value in such a record.
QString without_separator(const QString& value, QStringView separators) {
    return rstrip(value.trimmed(), separators);
}
QString physical_value(const QString& value) { return without_separator(value, u".:;+"); }
// 260 $a and $b: the separators before a further place, the publisher and the date.
const QStringView PUBLICATION_SEPARATORS = u":;,";

// --- the steps that build fields of their own ---

void write_rda(MarcRecord& rec, const EditorForm& form, const Form& f) {
    for (const char* tag : {"336", "337", "338"}) rec.remove_fields(QString::fromLatin1(tag));
    for (const QString& label : form._rda336_items) {
        if (auto field = rda_field_for_label(QStringLiteral("336"), label.trimmed()))
            rec.append_field(*field);
    }
    if (auto field = rda_field_for_label(QStringLiteral("337"), f.trimmed(u"_rda337_label")))
        rec.append_field(*field);
    if (auto field = rda_field_for_label(QStringLiteral("338"), f.trimmed(u"_rda338_label")))
        rec.append_field(*field);
}

void write_110(MarcRecord& rec, const Form& f) {
    struct Element {
        char code;
        QString value;
    };
    QList<Element> present;
    for (auto [code, name] : {std::pair{'a', u"corp_110_a"},
                              {'b', u"corp_110_b"},
                              {'n', u"corp_110_n"},
                              {'d', u"corp_110_d"},
                              {'c', u"corp_110_c"}}) {
        const QString value = rstrip(f.trimmed(name), u".");
        if (!value.isEmpty()) present.append({code, value});
    }
    const QString k1 = f.trimmed(u"corp_110_1");
    QList<SubfieldPair> pairs;
    for (qsizetype i = 0; i < present.size(); ++i) {
        const QString& value = present[i].value;
        const bool last_without_number = i + 1 == present.size() && k1.isEmpty();
        const bool keeps =
            _isbd_terminal(value) || value.endsWith(QLatin1Char(',')) || value.endsWith(QLatin1Char(':'));
        add(pairs, present[i].code,
            last_without_number ? close_with_period(value)
            : keeps             ? value
                                : value + u'.');
    }
    add(pairs, '1', k1);
    append(rec, QStringLiteral("110"), ind(f(u"corp_110_ind1"), QStringLiteral("2")), BLANK, pairs);
}

void write_250(MarcRecord& rec, const Form& f) {
    rec.remove_fields(QStringLiteral("250"));
    const QString a = without_separator(f(u"ed250_a"), u"/.");
    const QString b = rstrip(f.trimmed(u"ed250_b"), u".");
    QList<SubfieldPair> pairs;
    if (!a.isEmpty() && !b.isEmpty()) {
        add(pairs, 'a', a + QStringLiteral(" /"));
        add(pairs, 'b', close_with_period(b));
    } else if (!a.isEmpty()) {
        add(pairs, 'a', close_with_period(a));
    } else if (!b.isEmpty()) {
        add(pairs, 'b', close_with_period(b));
    }
    append(rec, QStringLiteral("250"), BLANK, BLANK, pairs);
}

void write_490(MarcRecord& rec, const EditorForm& form) {
    rec.remove_fields(QStringLiteral("490"));
    for (const Marc490Item& raw : form._490_items) {
        const Marc490Item item = _normalized_490_item(raw);
        if (!_has_any_490_data(item)) continue;
        // ";" is the separator a record punctuated the other way puts before $v.
        const QString a = without_separator(item.a, u",.;");
        const QString v = rstrip(item.v, u".");
        QList<SubfieldPair> pairs;
        if (!a.isEmpty() && !v.isEmpty()) {
            add(pairs, 'a', a + QLatin1Char(','));
            add(pairs, 'v', close_with_period(v));
        } else {
            add(pairs, 'a', a.isEmpty() ? QString() : close_with_period(a));
            add(pairs, 'v', v.isEmpty() ? QString() : close_with_period(v));
        }
        append(rec, QStringLiteral("490"), ind(item.ind1), BLANK, pairs);
    }
}

void write_710(MarcRecord& rec, const EditorForm& form, const Form& f) {
    rec.remove_fields(QStringLiteral("710"));
    const QString ind1_default = _norm_indicator(f(u"_710_ind1_var"));
    const QString ind2_default = _norm_indicator(f(u"_710_ind2_var"));
    for (const Marc710Item& raw : form._710_items) {
        const Marc710Item item = _normalized_710_item(raw, ind1_default, ind2_default);
        auto closed = [](const QString& value, QStringView strip) {
            const QString v = rstrip(value, strip);
            return v.isEmpty() ? v : close_with_period(v);
        };
        QList<SubfieldPair> pairs;
        add(pairs, 'a', closed(item.a, u"."));
        add(pairs, 'b', closed(item.b, u"."));
        add(pairs, 't', closed(item.t, u"."));
        add(pairs, '4', item.k4);
        add(pairs, 'e', closed(item.e, u",."));
        add(pairs, '1', item.k1);
        append(rec, QStringLiteral("710"), ind(item.ind1), ind(item.ind2), pairs);
    }
}

// The entries of 711 and 730 hold their own indicators, a blank as a blank; only an entry made
// without one (empty text) takes the form's indicator entry.
void write_711(MarcRecord& rec, const EditorForm& form, const Form& f) {
    rec.remove_fields(QStringLiteral("711"));
    const QString ind1_default = _norm_indicator(f(u"_711_ind1_var"));
    const QString ind2_default = _norm_indicator(f(u"_711_ind2_var"));
    for (const Marc711Item& item : form._711_items) {
        append(rec, QStringLiteral("711"), ind(item.ind1, ind1_default), ind(item.ind2, ind2_default),
               _meeting_subfields({item.a, item.n, item.d, item.c, item.e, item.k1}, false));
    }
}

void write_730(MarcRecord& rec, const EditorForm& form, const Form& f) {
    rec.remove_fields(QStringLiteral("730"));
    const QString ind1_default = _norm_indicator(f(u"_730_ind1_var"));
    const QString ind2_default = _norm_indicator(f(u"_730_ind2_var"));
    for (const Marc730Item& item : form._730_items) {
        append(rec, QStringLiteral("730"), ind(item.ind1, ind1_default), ind(item.ind2, ind2_default),
               _isbd_uniform_title(
                   {{'a', item.a}, {'n', item.n}, {'p', item.p}, {'l', item.l}, {'f', item.f}, {'k', item.k}},
                   item.k1));
    }
}

void write_045(MarcRecord& rec, const EditorForm& form, const Form& f) {
    rec.remove_fields(QStringLiteral("045"));
    if (form._045_items.isEmpty()) return;
    const QString first = f.trimmed(u"ind045_1_var");
    const QChar ind1 = first == u"1" || first == u"2" ? first.at(0) : QLatin1Char('0');
    QList<SubfieldPair> pairs;
    for (const Marc045Item& item : form._045_items) {
        // The form sends a year to $b unless the era before ours was chosen.
        const QChar code =
            item.code.trimmed().startsWith(QLatin1Char('c')) ? QLatin1Char('c') : QLatin1Char('b');
        QString prefix;
        for (const auto& [sf, letter] : _045_SF_PREFIX) {
            if (sf == code) prefix = to_qstring(letter);
        }
        const QString year = item.year.trimmed();
        if (year.isEmpty()) continue;
        pairs.append({code, prefix + year.rightJustified(4, QLatin1Char('0'))});
    }
    append(rec, QStringLiteral("045"), ind1, BLANK, pairs);
}

void write_notes(MarcRecord& rec, EditorForm& form, const Form& f) {
    for (const NoteBoxDef& box : NOTE_BOXES) {
        const QString tag = to_qstring(box.tag);
        rec.remove_fields(tag);
        const QChar ind1 = has_ind_defaults(tag) ? ind(form.ind_default(tag, 1).get()) : BLANK;
        for (const QString& line : _text_lines(f(box.text_name)))
            append(rec, tag, ind1, BLANK, {{QLatin1Char('a'), line}});
    }
}

void write_658(MarcRecord& rec, const Form& f) {
    const QString tag = QStringLiteral("658");
    rec.remove_fields(tag);
    const QString domain = f.trimmed(u"_658_domain_var");
    const QString life = f.trimmed(u"_658_life_var");
    auto write = [&](const QString& value) {
        append(rec, tag, BLANK, QLatin1Char('7'),
               {{QLatin1Char('a'), value}, {QLatin1Char('2'), QStringLiteral("DBN")}});
    };
    if (!domain.isEmpty()) write(domain);
    if (!life.isEmpty() && life != domain) write(life);
}

void write_080(MarcRecord& rec, const EditorForm& form) {
    rec.remove_fields(QStringLiteral("080"));
    for (const Marc080Item& item : form._080_items) {
        QList<SubfieldPair> pairs;
        add(pairs, 'a', item.a.trimmed());
        add(pairs, 'x', item.x.trimmed());
        add(pairs, '2', item.k2.trimmed());
        append(rec, QStringLiteral("080"), ind_among(item.ind1, u"01", QLatin1Char('0')), BLANK, pairs);
    }
}

void write_980_from_080(MarcRecord& rec) {
    rec.remove_fields(QStringLiteral("980"));
    for (const MarcField& field : rec.fields_of(QStringLiteral("080"))) {
        if (field.is_control()) continue;
        append(rec, QStringLiteral("980"), ind(QString(field.indicator1())), ind(QString(field.indicator2())),
               field.subfields());
    }
}

void write_970(MarcRecord& rec, const Form& f) {
    rec.remove_fields(QStringLiteral("970"));
    QList<SubfieldPair> pairs;
    add(pairs, 'a', f.trimmed(u"_local_970_a_text"));
    add(pairs, 'b', f.trimmed(u"_local_970_b_text"));
    append(rec, QStringLiteral("970"), BLANK, BLANK, pairs);
}

bool is_ascii_letter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The fields of the tag as `kept` holds them, taken from the record the first time.
const QList<MarcField>& kept_fields(const MarcRecord& rec, const QString& tag,
                                    std::optional<QList<MarcField>>& kept) {
    if (!kept) kept = rec.fields_of(tag);
    return *kept;
}

void put_back(MarcRecord& rec, const QString& tag, const QList<MarcField>& fields) {
    rec.remove_fields(tag);
    for (const MarcField& field : fields) rec.append_field(field);
}

void write_044(MarcRecord& rec, const Form& f, EntryBoundFields& bound) {
    const QString tag = QStringLiteral("044");
    const QList<MarcField>& kept = kept_fields(rec, tag, bound.fields_044);
    const QString text = f.trimmed(u"_044_var");
    // An empty entry writes the 044 fields as the editor opened them.
    if (text.isEmpty()) {
        put_back(rec, tag, kept);
        return;
    }
    rec.remove_fields(tag);
    QList<SubfieldPair> pairs;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        QString part = raw;
        while (part.endsWith(QLatin1Char('.'))) part.chop(1);
        if (part.size() < 2 || part.size() > 3 || !std::all_of(part.begin(), part.end(), is_ascii_letter))
            continue;
        pairs.append({QLatin1Char('a'), part.toLower()});
        if (pairs.size() == 4) break;
    }
    append(rec, QStringLiteral("044"), BLANK, BLANK, pairs);
}

void write_300(MarcRecord& rec, const Form& f) {
    rec.remove_fields(QStringLiteral("300"));
    QList<SubfieldPair> pairs;
    auto put = [&](char code, const QString& prefix, std::u16string_view name) {
        const QString value = physical_value(f(name));
        if (!value.isEmpty()) pairs.append({QLatin1Char(code), prefix + value});
    };
    put('a', QString(), u"phys300_a_var");
    put('b', QStringLiteral(": "), u"phys300_b_var");
    put('c', QStringLiteral("; "), u"phys300_c_var");
    put('e', QStringLiteral("+ "), u"phys300_e_var");
    if (pairs.isEmpty()) return;
    QString& last = pairs.last().value;
    last = rstrip(last, u".") + QLatin1Char('.');
    append(rec, QStringLiteral("300"), BLANK, BLANK, pairs);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QList<SubfieldPair> _meeting_subfields(const MeetingValues& v, bool trim_finished) {
    const QString a = rstrip(v.a.trimmed(), u".");
    auto group_member = [](const QString& value) { return rstrip(lstrip(value.trimmed(), u"("), u"(;:)"); };
    QList<std::pair<char, QString>> group;
    for (auto [code, value] : {std::pair{'n', v.n}, {'d', v.d}, {'c', v.c}}) {
        const QString member = group_member(value);
        if (!member.isEmpty()) group.append({code, member});
    }
    const QString e = _rstrip_isbd_name(v.e.trimmed());
    const QString k1 = v.k1.trimmed();

    QList<SubfieldPair> pairs;
    auto put = [&](char code, const QString& value) {
        add(pairs, code, trim_finished ? value.trimmed() : value);
    };
    if (!a.isEmpty()) put('a', !group.isEmpty() || !e.isEmpty() ? a + BLANK : close_with_period(a));
    for (qsizetype i = 0; i < group.size(); ++i) {
        QString member = group[i].second;
        if (i == 0) member.prepend(QLatin1Char('('));
        member += i + 1 == group.size() ? QStringLiteral(")") : QStringLiteral(" ;");
        put(group[i].first, member);
    }
    if (!e.isEmpty()) put('e', k1.isEmpty() ? close_with_period(e) : e + QLatin1Char(','));
    put('1', k1);
    return pairs;
}

QList<SubfieldPair> _isbd_uniform_title(const QList<SubfieldPair>& pairs, const QString& authority_number) {
    QList<SubfieldPair> kept;
    for (const SubfieldPair& pair : pairs) {
        const QString value = _rstrip_isbd_name(pair.value.trimmed());
        if (!value.isEmpty()) kept.append({pair.code, value});
    }
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const bool before_p = i + 1 < kept.size() && kept[i + 1].code == QLatin1Char('p');
        kept[i].value = before_p ? kept[i].value + QLatin1Char(',') : close_with_period(kept[i].value);
    }
    add(kept, '1', authority_number.trimmed());
    return kept;
}

void _apply_repeatable_from_text(MarcRecord& record, EditorForm& form, const QString& tag,
                                 const QString& text) {
    const QList<NumberedLine> lines = _numbered_lines(text);
    auto where = [&](const NumberedLine& line) {
        return QStringLiteral("Wiersz %1 pola %2").arg(line.number).arg(tag);
    };
    QList<MarcField> fields;
    // A box that reads exactly as the load wrote it stands for the fields loaded, with what no line
    // can show; each of them is the box's next line that is not empty.
    QList<int> numbers;
    if (std::optional<QList<MarcField>> loaded = form.fields_as_loaded(tag, text)) {
        fields = std::move(*loaded);
        for (const NumberedLine& line : lines) {
            if (!line.text.trimmed().isEmpty()) numbers.append(line.number);
        }
    } else {
        for (const NumberedLine& line : lines) {
            if (line.text.trimmed().isEmpty()) continue;
            const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(line.text);
            if (const LineRefusal* refusal = read.refusal())
                throw InputError(_line_refusal_message(where(line), line.text, *refusal));
            // A line's indicators are what its text says: without a prefix, two blanks.
            if (read->pairs.isEmpty()) continue;
            fields.append(MarcField::data_field(tag, read->ind1, read->ind2, read->pairs));
            numbers.append(line.number);
        }
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const MarcField& field = fields.at(i);
        for (QChar c : {field.indicator1(), field.indicator2()}) {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F) continue;
            const NumberedLine& line = lines.at(numbers.value(i, 1) - 1);
            throw InputError(QStringLiteral("%1 („%2”): wskaźnik musi być jednym drukowalnym znakiem ASCII; "
                                            "napisz dwa wskaźniki (cyfra, mała litera, „#” dla pustego) i "
                                            "spację przed pierwszym podpolem.")
                                 .arg(where(line), line.text));
        }
    }
    record.remove_fields(tag);
    for (const MarcField& field : fields) record.append_field(field);
}

void _sort_record_fields_numeric(MarcRecord& record) {
    auto key = [](const MarcField& field) -> std::pair<int, qlonglong> {
        const QString& tag = field.tag();
        const bool numeric = !tag.isEmpty() && std::all_of(tag.begin(), tag.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        return numeric ? std::pair{0, tag.toLongLong()} : std::pair{1, 0LL};
    };
    QList<MarcField> fields = record.fields();
    std::stable_sort(fields.begin(), fields.end(),
                     [&](const MarcField& x, const MarcField& y) { return key(x) < key(y); });
    record.set_fields(std::move(fields));
}

namespace {

// --- the writers of the fields the setters and lists provide, one per field family ---

const MarcField* data_020(const MarcRecord& rec, std::optional<FieldId> id) {
    const MarcField* field = id ? rec.field_by_id(*id) : nullptr;
    return field && field->tag() == u"020" && !field->is_control() ? field : nullptr;
}

// The ISBN entry into the 020 it stands for; an empty entry gives that 020 back as it stood before
// the entry was written into it, or takes away the one the entry added.
void write_020(MarcRecord& rec, const MarcThinker& thinker, const QString& isbn, EntryBoundFields& bound) {
    const MarcField* field = data_020(rec, bound.isbn_020_field);
    if (!field || !bound.isbn_020_taken) {
        if (!field) {
            const QList<MarcField> all = rec.fields_of(QStringLiteral("020"));
            const auto first =
                std::find_if(all.begin(), all.end(), [](const MarcField& f) { return !f.is_control(); });
            field = first == all.end() ? nullptr : rec.field_by_id(first->id());
        }
        bound.isbn_020_field = field ? std::optional<FieldId>(field->id()) : std::nullopt;
        bound.isbn_020_before = field ? std::optional<MarcField>(*field) : std::nullopt;
        bound.isbn_020_taken = true;
    }
    if (isbn.trimmed().isEmpty()) {
        if (!field) return;
        if (bound.isbn_020_before) {
            rec.replace_field(*bound.isbn_020_before);
        } else {
            rec.remove_field(field->id());
        }
        return;
    }
    thinker.set_or_update_020(rec, isbn, bound.isbn_020_field);
    // A record without a 020 has just been given one: the entry stands for it from now on.
    if (!field) bound.isbn_020_field = rec.fields_of(QStringLiteral("020")).last().id();
}

// 020, 920 and 041: the ISBN entry into the 020 it stands for, the hyphenated ISBN, the languages.
void write_isbn_and_languages(MarcRecord& rec, const EditorContext& ctx, const Form& f,
                              EntryBoundFields& bound) {
    write_020(rec, ctx.thinker, f(u"isbn_var"), bound);
    ctx.thinker.set_or_update_920(rec, f(u"isbn920_var"));
    ctx.thinker.set_041(rec, f(u"lang_a_var"), f(u"lang_h_var"), f(u"ind041_1_var"));
}

// 100, 110, 111 and 130: a uniform title in the 130 form is the main entry and no name heading is
// written beside it; otherwise the name forms are and no 130 is.
void write_main_entries(MarcRecord& rec, const MarcThinker& thinker, const Form& f) {
    thinker.set_100(
        rec, Marc100Args{f(u"author_100_a"), f(u"author_100_b"), f(u"author_100_c"), f(u"author_100_d"),
                         f(u"author_100_e"), f(u"author_100_1"), f(u"author_100_ind1")});
    const bool uniform_title_main = !f.trimmed(u"utitle_130_a").isEmpty();
    for (const char* tag : {"110", "111", "130"}) rec.remove_fields(QString::fromLatin1(tag));
    if (uniform_title_main) {
        rec.remove_fields(QStringLiteral("100"));
        append(rec, QStringLiteral("130"), ind(f(u"utitle_130_ind1"), QStringLiteral("0")), BLANK,
               _isbd_uniform_title({{'a', f(u"utitle_130_a")},
                                    {'n', f(u"utitle_130_n")},
                                    {'p', f(u"utitle_130_p")},
                                    {'k', f(u"utitle_130_k")},
                                    {'l', f(u"utitle_130_l")},
                                    {'f', f(u"utitle_130_f")}},
                                   f(u"utitle_130_1")));
        return;
    }
    if (!f.trimmed(u"corp_110_a").isEmpty()) write_110(rec, f);
    if (!f.trimmed(u"meet_111_a").isEmpty()) {
        append(rec, QStringLiteral("111"), ind(f(u"meet_111_ind1"), QStringLiteral("2")), BLANK,
               _meeting_subfields({f(u"meet_111_a"), f(u"meet_111_n"), f(u"meet_111_d"), f(u"meet_111_c"),
                                   f(u"meet_111_e"), f(u"meet_111_1")},
                                  true));
    }
}

// 240: the uniform title of the work, only beside a name main entry.
void write_240(MarcRecord& rec, const Form& f) {
    rec.remove_fields(QStringLiteral("240"));
    if (rec.has_field(QStringLiteral("130")) || f.trimmed(u"t240_a").isEmpty()) return;
    append(rec, QStringLiteral("240"), ind(f(u"ind240_1_var"), QStringLiteral("0")), ind(f(u"ind240_2_var")),
           _isbd_uniform_title({{'a', f(u"t240_a")},
                                {'l', f(u"t240_l")},
                                {'n', f(u"t240_n")},
                                {'p', f(u"t240_p")},
                                {'k', f(u"t240_k")},
                                {'s', f(u"t240_s")},
                                {'f', f(u"t240_f")}}));
}

// 245 and 260 through their setters; the 260 place and publisher without a separator of their own.
void write_title_and_publication(MarcRecord& rec, const MarcThinker& thinker, const Form& f) {
    thinker.set_245(rec, Marc245Args{f(u"title_var"), f(u"medium_245_h_var"), f(u"subtitle_var"),
                                     f(u"subtitle_sep_245_var"), f(u"part_245_n_var"), f(u"part_245_p_var"),
                                     f(u"resp_var"), f(u"ind245_1_var"), f(u"ind245_2_var")});
    thinker.set_260(rec, without_separator(f(u"place_var"), PUBLICATION_SEPARATORS),
                    without_separator(f(u"publisher_var"), PUBLICATION_SEPARATORS), f(u"year_var"));
}

// 520 with the description frame's first indicator; the 970 the setter writes beside it gives way
// to the local 970 boxes later.
void write_description(MarcRecord& rec, const MarcThinker& thinker, EditorForm& form, const Form& f) {
    thinker.set_description(rec, f(u"desc_text"));
    if (MarcField* desc = rec.first_field(QStringLiteral("520")); desc && !desc->is_control()) {
        desc->set_indicator1(ind(form.ind_default(QStringLiteral("520"), 1).get()));
        desc->set_indicator2(BLANK);
    }
}

// 700: every entry with the one pair of form indicators.
void write_700(MarcRecord& rec, const MarcThinker& thinker, const EditorForm& form, const Form& f) {
    QList<Marc700Item> persons;
    for (const Marc700Item& item : form._700_items) persons.append(_normalized_700_item(item));
    thinker.set_700_entries(rec, persons, _norm_indicator(f(u"_700_ind1_var"), QStringLiteral("1")),
                            _norm_indicator(f(u"_700_ind2_var")));
}

// 246: the variant titles as their list holds them.
void write_246(MarcRecord& rec, const MarcThinker& thinker, const EditorForm& form) {
    thinker._replace_fields(rec, QStringLiteral("246"), form._246_items);
}

// The subject headings and 380: the fields as their lists hold them.
void write_headings_and_work_forms(MarcRecord& rec, const MarcThinker& thinker, EditorForm& form) {
    for (const char* tag : {"600", "650", "651", "655", "648"}) {
        const QString t = QString::fromLatin1(tag);
        thinker._replace_fields(rec, t, *form.heading_list(t));
    }
    thinker._replace_fields(rec, QStringLiteral("380"), form._380_items);
}

// 910: the local subjects with their source code.
void write_910(MarcRecord& rec, const EditorForm& form) {
    rec.remove_fields(QStringLiteral("910"));
    for (const Marc910Item& item : form._910_items) {
        const QString a = _normalized_910_item(item).a;
        if (!a.isEmpty())
            append(rec, QStringLiteral("910"), BLANK, BLANK,
                   {{QLatin1Char('a'), a}, {QLatin1Char('2'), QStringLiteral("VKR")}});
    }
}

// 386: the creator's culture with the indicators of its frame.
void write_386(MarcRecord& rec, EditorForm& form, const Form& f) {
    const QString tag = QStringLiteral("386");
    rec.remove_fields(tag);
    const QString country = f.trimmed(u"_386_country_var");
    if (country.isEmpty()) return;
    append(rec, tag, ind(form.ind_default(tag, 1).get()), ind(form.ind_default(tag, 2).get()),
           {{QLatin1Char('a'), country}, {QLatin1Char('m'), QStringLiteral("przynależność kulturowa")}});
}

// 385, one field a line, and the series added entries, one field an entry; the entries keep only
// their tag's codes before they become fields, through "Normalizuj linie" where the window has it,
// else the same sanitiser directly.
void write_subfield_line_texts(MarcRecord& rec, EditorContext& ctx) {
    EditorForm& form = ctx.form;
    _apply_repeatable_from_text(rec, form, QStringLiteral("385"),
                                form.extra_text(QStringLiteral("385")).get());
    for (const SeriesFormDef& series : SERIES_FORMS) {
        const QString tag = to_qstring(series.tag);
        if (!ctx.handlers.call(QStringLiteral("_sanitize_series_text_widget:") + tag))
            _sanitize_series_text_widget(ctx, tag);
        _apply_series_entries(rec, form, tag);
    }
}

// 046: the date of creation.
void write_046(MarcRecord& rec, const Form& f) {
    rec.remove_fields(QStringLiteral("046"));
    if (const QString k = f.trimmed(u"date046_k_var"); !k.isEmpty())
        append(rec, QStringLiteral("046"), BLANK, BLANK, {{QLatin1Char('k'), k}});
}

// 388: the time of creation, its source "DBN" unless another is given.
void write_388(MarcRecord& rec, const Form& f) {
    rec.remove_fields(QStringLiteral("388"));
    const QString a = f.trimmed(u"time388_a_var");
    if (a.isEmpty()) return;
    QString source = f.trimmed(u"time388_2_var");
    if (source.isEmpty()) source = QStringLiteral("DBN");
    append(rec, QStringLiteral("388"), ind(f(u"ind388_1_var"), QStringLiteral("0")), BLANK,
           {{QLatin1Char('a'), a}, {QLatin1Char('2'), source}});
}

// 008 from its entry only when the entry holds a whole one; otherwise the 008 an emptied entry
// stands for (as the editor opened it, or as "Zastosuj 008 (pełne)" or the clean-up tab made it). A
// short entry the cataloguer typed does not get that far: the save refuses it after this rebuild.
void write_008(MarcRecord& rec, const MarcThinker& thinker, const Form& f, EntryBoundFields& bound) {
    const QString tag = QStringLiteral("008");
    const QList<MarcField>& kept = kept_fields(rec, tag, bound.fields_008);
    const QString full_008 = f(u"_008_full_var");
    if (full_008.toUcs4().size() == 40) {
        thinker.set_008(rec, full_008);
    } else {
        put_back(rec, tag, kept);
    }
}

// The rebuild onto a given record: the working record's copy in _apply_to_record. The order
// matters where a writer reads what an earlier one wrote (240 after 130, 980 after 080) or replaces
// it (the local 970 after the description's).
void _apply_forms_to(EditorContext& ctx, MarcRecord& rec, EntryBoundFields& bound) {
    EditorForm& form = ctx.form;
    const MarcThinker& thinker = ctx.thinker;
    const Form f{form};

    write_isbn_and_languages(rec, ctx, f, bound);
    write_rda(rec, form, f);
    write_main_entries(rec, thinker, f);
    write_240(rec, f);
    write_246(rec, thinker, form);
    write_250(rec, f);
    write_title_and_publication(rec, thinker, f);
    write_490(rec, form);
    write_description(rec, thinker, form, f);
    write_700(rec, thinker, form, f);
    write_710(rec, form, f);
    write_711(rec, form, f);
    write_730(rec, form, f);
    write_headings_and_work_forms(rec, thinker, form);
    write_910(rec, form);
    write_045(rec, form, f);
    write_notes(rec, form, f);
    write_658(rec, f);
    write_386(rec, form, f);
    write_080(rec, form);
    write_subfield_line_texts(rec, ctx);
    write_970(rec, f);
    write_980_from_080(rec);
    write_044(rec, f, bound);
    write_046(rec, f);
    write_388(rec, f);
    write_300(rec, f);
    // The record rules' completions, then the 008 entry, a fresh 005 and the order by tag.
    thinker.apply_safe_completions(rec);
    write_008(rec, thinker, f, bound);
    thinker._ensure_control(rec, QStringLiteral("005"), thinker._now_005());
    _sort_record_fields_numeric(rec);
}

}  // namespace

void _apply_to_record(EditorContext& ctx) {
    MarcRecord work = ctx.rec;
    EntryBoundFields bound = ctx.entry_bound;
    _apply_forms_to(ctx, work, bound);
    ctx.rec = std::move(work);
    ctx.entry_bound = std::move(bound);
}

}  // namespace orb::editor
