#include "marc/marc_editor_shared.h"

#include <QStringView>

namespace orb::editor {

namespace {

const QChar BLANK = QLatin1Char(' ');
const QChar DOLLAR = QLatin1Char('$');

QStringList build_literature_386_values() {
    QStringList values = as_string_list(POPULAR_386);
    const QStringList popular = values;
    for (std::u16string_view country : COUNTRIES_386) {
        const QString label = _country_lit_label(to_qstring(country));
        if (!popular.contains(label)) values.append(label);
    }
    return values;
}

bool is_line_feed(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

QChar prefix_indicator(QChar c) { return (c == QLatin1Char('#') || c == QLatin1Char('_')) ? BLANK : c; }

QChar shown_prefix_indicator(QChar c) { return c == BLANK ? QLatin1Char('#') : c; }

}  // namespace

QString to_qstring(std::u16string_view text) { return QStringView(text).toString(); }

QStringList as_string_list(std::span<const std::u16string_view> values) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (std::u16string_view value : values) list.append(to_qstring(value));
    return list;
}

QString _country_lit_label(const QString& country) {
    for (const CountryLiteratureLabel& entry : _COUNTRY_TO_LIT_LABEL) {
        if (QStringView(entry.country) == country) return to_qstring(entry.label);
    }
    return QStringLiteral("Literatura ") + country;
}

const QStringList LITERATURE_386_VALUES = build_literature_386_values();

const RdaVocabulary* rda_vocabulary(const QString& tag) {
    for (const RdaVocabulary& vocabulary : RDA_VOCABULARIES) {
        if (QStringView(vocabulary.tag) == tag) return &vocabulary;
    }
    return nullptr;
}

QStringList rda_labels(std::span<const RdaRow> rows) {
    QStringList labels;
    for (const RdaRow& row : rows) labels.append(to_qstring(row.label));
    return labels;
}

RdaTermCode rda_term_code_for_label(std::span<const RdaRow> rows, const QString& label) {
    for (const RdaRow& row : rows) {
        if (QStringView(row.label) == label) return {to_qstring(row.term), to_qstring(row.code)};
    }
    return {};
}

QString rda_label_for_subfields(std::span<const RdaRow> rows, const QString& a, const QString& b) {
    QString code = b.trimmed();
    while (code.endsWith(QLatin1Char('.'))) code.chop(1);
    if (!code.isEmpty()) {
        for (const RdaRow& row : rows) {
            if (QStringView(row.code) == code) return to_qstring(row.label);
        }
    }
    const QString term = a.trimmed();
    if (!term.isEmpty()) {
        for (const RdaRow& row : rows) {
            if (QStringView(row.label).compare(term, Qt::CaseInsensitive) == 0 ||
                QStringView(row.term).compare(term, Qt::CaseInsensitive) == 0) {
                return to_qstring(row.label);
            }
        }
    }
    return {};
}

std::optional<MarcField> rda_field_for_label(const QString& tag, const QString& label) {
    const RdaVocabulary* vocabulary = rda_vocabulary(tag);
    if (!vocabulary || label.isEmpty()) return std::nullopt;
    const RdaTermCode found = rda_term_code_for_label(vocabulary->rows, label);
    if (found.code.isEmpty()) return std::nullopt;
    return MarcField::data_field(tag, BLANK, BLANK,
                                 {{QLatin1Char('a'), found.term},
                                  {QLatin1Char('b'), found.code},
                                  {QLatin1Char('2'), to_qstring(vocabulary->source)}});
}

QString dbn_658_choice_from_record(const MarcRecord& record, std::span<const std::u16string_view> table) {
    for (const MarcField& field : record.fields()) {
        if (field.tag() != QLatin1String("658") || field.is_control()) continue;
        if (!field.has_code(QLatin1Char('a'))) continue;
        const QString value = field.first_value(QLatin1Char('a')).trimmed();
        for (std::u16string_view entry : table) {
            if (!entry.empty() && QStringView(entry) == value) return value;
        }
    }
    return {};
}

// --- Subfield values and fields ---

QString _sf_first(const MarcField& field, QChar code) {
    if (field.is_control()) return {};
    for (const SubfieldPair& pair : field.subfields()) {
        if (pair.code == code) return pair.value;
    }
    return {};
}

QString _sf_first(const MarcField* field, QChar code) { return field ? _sf_first(*field, code) : QString(); }

QString _sf_join(const MarcField& field, QChar code, const QString& separator) {
    if (field.is_control()) return {};
    QStringList values;
    for (const SubfieldPair& pair : field.subfields()) {
        if (pair.code == code && !pair.value.isEmpty()) values.append(pair.value);
    }
    return values.join(separator);
}

const MarcField* _first_field(const MarcRecord& record, const QString& tag) {
    return record.first_field(tag);
}

QString _get_control(const MarcRecord& record, const QString& tag) {
    if (tag == QLatin1String("LDR")) return record.leader();
    const MarcField* field = record.first_field(tag);
    return field ? field->data() : QString();
}

QString _strip_leading_punct(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype start = 0;
    while (start < trimmed.size()) {
        const QChar c = trimmed.at(start);
        if (!c.isSpace() && c != QLatin1Char(':') && c != QLatin1Char(';') && c != QLatin1Char('+')) break;
        ++start;
    }
    return trimmed.mid(start).trimmed();
}

QString _strip_trailing_period(const QString& text) {
    QString result = text.trimmed();
    if (result.endsWith(QLatin1Char('.'))) {
        result.chop(1);
        while (!result.isEmpty() && result.back().isSpace()) result.chop(1);
    }
    return result;
}

QString _norm_text(const QString& text) { return text.trimmed(); }

// --- Indicators ---

QString _norm_indicator(const QString& value, const QString& default_value) {
    QString chosen = !value.isEmpty() ? value : (!default_value.isEmpty() ? default_value : QString(BLANK));
    chosen.replace(QLatin1Char('#'), BLANK);
    return chosen.left(1);
}

QString _ui_indicator_value(const QString& value) {
    if (value.isEmpty() || value.at(0) == BLANK) return {};
    return value.left(1);
}

QString _ui_indicator_value(QChar value) { return _ui_indicator_value(QString(value)); }

// --- Items ---

Marc710Item _field_to_710_item(const MarcField& field) {
    return Marc710Item{_norm_indicator(QString(field.indicator1())),
                       _norm_indicator(QString(field.indicator2())),
                       _sf_first(field, QLatin1Char('a')),
                       _sf_join(field, QLatin1Char('b')),
                       _sf_first(field, QLatin1Char('t')),
                       _sf_first(field, QLatin1Char('4')),
                       _sf_join(field, QLatin1Char('e')),
                       _sf_first(field, QLatin1Char('1'))};
}

Marc710Item _normalized_710_item(const Marc710Item& item, const QString& ind1_default,
                                 const QString& ind2_default) {
    return Marc710Item{_norm_indicator(item.ind1, ind1_default),
                       _norm_indicator(item.ind2, ind2_default),
                       item.a.trimmed(),
                       item.b.trimmed(),
                       item.t.trimmed(),
                       item.k4.trimmed(),
                       item.e.trimmed(),
                       item.k1.trimmed()};
}

bool _has_any_710_data(const Marc710Item& item) {
    return !(item.a.isEmpty() && item.b.isEmpty() && item.t.isEmpty() && item.k4.isEmpty() &&
             item.e.isEmpty() && item.k1.isEmpty());
}

namespace {

// A 490's first indicator: traced ("1") unless the value says untraced ("0").
QString series_traced_indicator(const QString& value) {
    const QString ind = _norm_indicator(value, QStringLiteral("1"));
    return ind == QLatin1String("0") ? ind : QStringLiteral("1");
}

}  // namespace

Marc490Item _field_to_490_item(const MarcField& field) {
    return Marc490Item{_sf_first(field, QLatin1Char('a')), _sf_first(field, QLatin1Char('v')),
                       series_traced_indicator(QString(field.indicator1()))};
}

Marc490Item _normalized_490_item(const Marc490Item& item) {
    return Marc490Item{item.a.trimmed(), item.v.trimmed(), series_traced_indicator(item.ind1)};
}

bool _has_any_490_data(const Marc490Item& item) { return !item.a.isEmpty() || !item.v.isEmpty(); }

Marc700Item _normalized_700_item(const Marc700Item& item) {
    return Marc700Item{item.a.trimmed(), item.b.trimmed(), item.c.trimmed(),
                       item.d.trimmed(), item.e.trimmed(), item.t.trimmed(),
                       item.n.trimmed(), item.p.trimmed(), item.k1.trimmed()};
}

bool _has_any_700_data(const Marc700Item& item) {
    for (const QString* value :
         {&item.a, &item.b, &item.c, &item.d, &item.e, &item.t, &item.n, &item.p, &item.k1}) {
        if (!value->isEmpty()) return true;
    }
    return false;
}

Marc910Item _normalized_910_item(const Marc910Item& item) { return Marc910Item{item.a.trimmed()}; }

// --- Subfield lines ---

QString _escape_subfield_value(const QString& value) {
    QString out = value;
    out.replace(DOLLAR, QStringLiteral("$$"));
    return out;
}

QString _format_subfield_line(const QList<SubfieldPair>& pairs) {
    QStringList tokens;
    tokens.reserve(pairs.size());
    for (const SubfieldPair& pair : pairs)
        tokens.append(QString(DOLLAR) + pair.code + BLANK + _escape_subfield_value(pair.value));
    return tokens.join(BLANK).trimmed();
}

QString _format_subfield_line_with_ind(QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs) {
    return QString(shown_prefix_indicator(ind1)) + shown_prefix_indicator(ind2) + BLANK +
           _format_subfield_line(pairs);
}

QStringList _lines_from_repeatable(const MarcRecord& record, const QString& tag) {
    QStringList lines;
    for (const MarcField& field : record.fields()) {
        if (field.tag() != tag || field.is_control()) continue;
        const QString line = _format_subfield_line(field.subfields());
        if (!line.isEmpty()) lines.append(line);
    }
    return lines;
}

bool _is_line_break(QChar c) {
    return is_line_feed(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
           c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

QList<TextLineSpan> _text_line_spans(const QString& text) {
    QList<TextLineSpan> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !_is_line_break(text.at(i))) continue;
        qsizetype begin = start;
        qsizetype end = i;
        while (begin < end && text.at(begin).isSpace()) ++begin;
        while (end > begin && text.at(end - 1).isSpace()) --end;
        if (end > begin) lines.append({begin, text.mid(begin, end - begin)});
        start = i + 1;
    }
    return lines;
}

QStringList _text_lines(const QString& text) {
    QStringList lines;
    for (const TextLineSpan& line : _text_line_spans(text)) lines.append(line.text);
    return lines;
}

QString _one_line(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!_is_line_break(c)) {
            out.append(c);
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n')) ++i;
        out.append(BLANK);
    }
    return out;
}

QList<SubfieldPair> _one_line_pairs(const QList<SubfieldPair>& pairs) {
    QList<SubfieldPair> out = pairs;
    for (SubfieldPair& pair : out) pair.value = _one_line(pair.value);
    return out;
}

QString _one_line_of(const QList<SubfieldPair>& pairs) {
    QList<SubfieldPair> shown = _one_line_pairs(pairs);
    for (SubfieldPair& pair : shown) {
        if (_is_line_break(pair.code)) pair.code = BLANK;
    }
    return _format_subfield_line(shown);
}

QString _one_line_of_with_ind(QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs) {
    auto shown = [](QChar c) { return _is_line_break(c) ? BLANK : c; };
    return _format_subfield_line_with_ind(shown(ind1), shown(ind2), {}) + _one_line_of(pairs);
}

namespace {

// Whether a subfield token starts at `i`: a "$" at the start or after white space, then a code
// character, then white space or the end. That is the form every line we write has; a "$" of a
// value is written doubled, and a doubled "$" never starts a token (its second half follows a "$",
// and a "$" is no code).
bool is_token_start(const QString& text, qsizetype i) {
    if (text.at(i) != DOLLAR) return false;
    if (i > 0 && !text.at(i - 1).isSpace()) return false;
    if (i + 1 >= text.size()) return false;
    const QChar code = text.at(i + 1);
    if (code.isSpace() || code == DOLLAR) return false;
    return i + 2 == text.size() || text.at(i + 2).isSpace();
}

// A value as read from its line: every "$$" one "$"; a lone "$" stays as it stands.
QString unescaped(const QString& value) {
    if (!value.contains(DOLLAR)) return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        out.append(value.at(i));
        if (value.at(i) == DOLLAR && i + 1 < value.size() && value.at(i + 1) == DOLLAR) ++i;
    }
    return out;
}

qsizetype next_token_start(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (is_token_start(text, i)) return i;
    }
    return -1;
}

// A piece of a line read as a code and its value: the first character is the code, the rest,
// trimmed, the value; nothing when the value is empty.
void append_piece(QList<SubfieldPair>& pairs, const QString& raw_piece) {
    QString piece = raw_piece.trimmed();
    // Text before the first token may start with a "$" glued to its value ("$ab $x c"): the "$"
    // marks the code, it is never a code itself.
    while (piece.startsWith(DOLLAR)) piece = piece.mid(1).trimmed();
    if (piece.isEmpty()) return;
    const QString value = piece.mid(1).trimmed();
    if (value.isEmpty()) return;
    // "v$w K" before the first token: once the code is off, "$w K" is a token of its own, as the
    // line would read when written back.
    if (is_token_start(value, 0)) {
        pairs.append(_parse_subfield_line(value));
        return;
    }
    pairs.append(SubfieldPair{piece.at(0), unescaped(value)});
}

}  // namespace

QList<SubfieldPair> _parse_subfield_line(const QString& line) {
    const QString text = line.trimmed();
    if (text.isEmpty()) return {};
    qsizetype start = next_token_start(text, 0);
    if (start < 0) return {SubfieldPair{QLatin1Char('a'), unescaped(text)}};
    QList<SubfieldPair> pairs;
    // Text before the first token is read like a token of its own ("ab $x c": $a "b").
    append_piece(pairs, text.left(start));
    while (start >= 0) {
        const qsizetype next = next_token_start(text, start + 2);
        const qsizetype end = next < 0 ? text.size() : next;
        append_piece(pairs, text.mid(start + 1, end - start - 1));
        start = next;
    }
    return pairs;
}

SubfieldLine _parse_subfield_line_with_ind(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && is_line_feed(line.at(begin))) ++begin;
    while (end > begin && is_line_feed(line.at(end - 1))) --end;
    const QString text = line.mid(begin, end - begin);

    SubfieldLine result;
    if (text.trimmed().isEmpty()) return result;
    const qsizetype first_token = next_token_start(text, 0);
    // A "$" is never an indicator: "$a $x b" has no prefix even though its first token is later.
    if (text.size() >= 4 && text.at(2).isSpace() && first_token >= 3 && text.at(0) != DOLLAR &&
        text.at(1) != DOLLAR) {
        result.ind1 = prefix_indicator(text.at(0));
        result.ind2 = prefix_indicator(text.at(1));
        result.prefixed = true;
        qsizetype rest = 2;
        while (rest < text.size() && text.at(rest).isSpace()) ++rest;
        result.pairs = _parse_subfield_line(text.mid(rest));
        return result;
    }
    result.pairs = _parse_subfield_line(text);
    return result;
}

}  // namespace orb::editor
