/*
 * Backs the MARC editor's shared helpers: lookups over the constant vocabulary tables, small
 * readers that copy subfield values and indicators from record fields into entry-list items, and
 * the subfield line text form. Formatting builds "$a value" tokens with every "$" doubled, and
 * shows any code or indicator no line can hold so that reading it back is refused, not misread.
 * Reading runs through read_tokens, reached from _parse_subfield_line or, after an indicator
 * prefix is checked, from _parse_subfield_line_with_ind; it returns either pairs or a LineRefusal
 * with a 0-based place and Polish advice. Splitting text boxes into lines, numbering them and
 * one-lining values all share one break rule, _is_loaded_line_break.
 */
#include "marc/marc_editor_shared.h"

#include <QStringView>

namespace orb::editor {

namespace {

const QChar BLANK = QLatin1Char(' ');
const QChar DOLLAR = QLatin1Char('$');

// The popular labels are copied before the loop, so the contains check looks only at those nine:
// "Poland" gives "Literatura polska", already there and skipped, while "Niger" and "Nigeria" both
// append "Literatura nigeryjska".
QStringList build_literature_386_values() {
    QStringList values = as_string_list(POPULAR_386);
    const QStringList popular = values;
    for (std::u16string_view country : COUNTRIES_386) {
        const QString label = _country_lit_label(to_qstring(country));
        if (!popular.contains(label)) values.append(label);
    }
    return values;
}

// Only LF and CR, narrower than _is_loaded_line_break; used to strip a prefixed line's ends
// without touching a leading blank indicator.
bool is_line_feed(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Reading a prefix: "#" and "_" both mean a blank, and every other character passes through
// unchanged.
QChar prefix_indicator(QChar c) { return (c == QLatin1Char('#') || c == QLatin1Char('_')) ? BLANK : c; }

// Showing a prefix: a blank becomes "#", so a typed "_" is written back as "#".
QChar shown_prefix_indicator(QChar c) { return c == BLANK ? QLatin1Char('#') : c; }

}  // namespace

QString to_qstring(std::u16string_view text) { return QStringView(text).toString(); }

QStringList as_string_list(std::span<const std::u16string_view> values) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (std::u16string_view value : values) list.append(to_qstring(value));
    return list;
}

// Linear, exact and case-sensitive search over the country table; an unknown name falls back to
// the prefix, so "Atlantis" gives "Literatura Atlantis".
QString _country_lit_label(const QString& country) {
    for (const CountryLiteratureLabel& entry : _COUNTRY_TO_LIT_LABEL) {
        if (QStringView(entry.country) == country) return to_qstring(entry.label);
    }
    return QStringLiteral("Literatura ") + country;
}

// Computed once during this file's static initialisation, from the constexpr tables only.
const QStringList LITERATURE_386_VALUES = build_literature_386_values();

// Returns a pointer into the constexpr array, so it stays valid for the whole run; nullptr for any
// tag but the three.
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

// Exact, case-sensitive label match; an empty label matches the first (empty) row and so yields an
// empty code.
RdaTermCode rda_term_code_for_label(std::span<const RdaRow> rows, const QString& label) {
    for (const RdaRow& row : rows) {
        if (QStringView(row.label) == label) return {to_qstring(row.term), to_qstring(row.code)};
    }
    return {};
}

// The code pass runs first and table order decides ties: $b "txt." becomes "txt" and picks
// "Tekst", never "Tekst dotykowy". Only when no code matches does $a "MAPA 2D" match the label
// "Mapa 2D" with case ignored.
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
    // An empty code covers both an unknown label and the empty first row, so neither produces a
    // field.
    if (found.code.isEmpty()) return std::nullopt;
    return MarcField::data_field(tag, BLANK, BLANK,
                                 {{QLatin1Char('a'), found.term},
                                  {QLatin1Char('b'), found.code},
                                  {QLatin1Char('2'), to_qstring(vocabulary->source)}});
}

// Only data fields tagged 658 that have $a are looked at, and only their first $a; the first field
// whose trimmed value is in the table wins.
QString dbn_658_choice_from_record(const MarcRecord& record, std::span<const std::u16string_view> table) {
    for (const MarcField& field : record.fields()) {
        if (field.tag() != QLatin1String("658") || field.is_control()) continue;
        if (!field.has_code(QLatin1Char('a'))) continue;
        const QString value = field.first_value(QLatin1Char('a')).trimmed();
        for (std::u16string_view entry : table) {
            // The empty-entry guard keeps an empty $a from matching an empty table entry.
            if (!entry.empty() && QStringView(entry) == value) return value;
        }
    }
    return {};
}

// --- Subfield values and fields ---

QString _sf_first(const MarcField& field, QChar code) {
    // Control fields have no subfields, so they give empty text rather than reaching the loop.
    if (field.is_control()) return {};
    for (const SubfieldPair& pair : field.subfields()) {
        if (pair.code == code) return pair.value;
    }
    return {};
}

QString _sf_first(const MarcField* field, QChar code) { return field ? _sf_first(*field, code) : QString(); }

// Empty values are skipped before joining, so $b "X", $b "", $b "Y" gives "X ; Y", not "X ;  ; Y".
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
    // "LDR" is a pseudo-tag for the leader, which is not among the fields.
    if (tag == QLatin1String("LDR")) return record.leader();
    const MarcField* field = record.first_field(tag);
    return field ? field->data() : QString();
}

// Only leading blanks, colons, semicolons and plus signs are removed: " : ; Podtytuł" gives
// "Podtytuł", and inner punctuation stays.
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

// At most one period is removed, and the blanks left before it: "Ala ." gives "Ala", while "Tom
// 2.." gives "Tom 2.".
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
    // An empty value takes the default, an empty default takes a blank; "#" is replaced before
    // left(1), so "#x" gives a blank and "" with default "1" gives "1".
    QString chosen = !value.isEmpty() ? value : (!default_value.isEmpty() ? default_value : QString(BLANK));
    chosen.replace(QLatin1Char('#'), BLANK);
    return chosen.left(1);
}

QString _ui_indicator_value(const QString& value) {
    // A blank or nothing shows as an empty entry; otherwise only the first character is shown.
    if (value.isEmpty() || value.at(0) == BLANK) return {};
    return value.left(1);
}

QString _ui_indicator_value(QChar value) { return _ui_indicator_value(QString(value)); }

// --- Items ---

Marc710Item _field_to_710_item(const MarcField& field) {
    // Indicators get the blank default; $a, $t, $4 and $1 keep only their first value, while every
    // $b and $e is joined with " ; ".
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
    // Values are trimmed only; the defaults apply to each indicator left empty.
    return Marc710Item{_norm_indicator(item.ind1, ind1_default),
                       _norm_indicator(item.ind2, ind2_default),
                       item.a.trimmed(),
                       item.b.trimmed(),
                       item.t.trimmed(),
                       item.k4.trimmed(),
                       item.e.trimmed(),
                       item.k1.trimmed()};
}

// Indicators are not checked, so an item holding only indicators counts as empty.
bool _has_any_710_data(const Marc710Item& item) {
    return !(item.a.isEmpty() && item.b.isEmpty() && item.t.isEmpty() && item.k4.isEmpty() &&
             item.e.isEmpty() && item.k1.isEmpty());
}

namespace {

// A 490's first indicator: traced ("1") unless the value says untraced ("0").
QString series_traced_indicator(const QString& value) {
    // Anything other than "0" becomes "1": "" takes the default "1", "#" turns blank and then "1",
    // and "2" becomes "1".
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
    // Iterating pointers avoids copying the nine strings.
    for (const QString* value :
         {&item.a, &item.b, &item.c, &item.d, &item.e, &item.t, &item.n, &item.p, &item.k1}) {
        if (!value->isEmpty()) return true;
    }
    return false;
}

Marc910Item _normalized_910_item(const Marc910Item& item) { return Marc910Item{item.a.trimmed()}; }

// --- Subfield lines ---

QString _escape_subfield_value(const QString& value) {
    // "Ca$h" becomes "Ca$$h", which read_tokens turns back into one "$".
    QString out = value;
    out.replace(DOLLAR, QStringLiteral("$$"));
    return out;
}

QString _format_subfield_line(const QList<SubfieldPair>& pairs) {
    QStringList tokens;
    tokens.reserve(pairs.size());
    for (const SubfieldPair& pair : pairs) {
        // A white-space or "$" code becomes a blank, giving the token "$ ", which is_token_start
        // rejects, so the line is refused as a lone "$".
        const QChar code = pair.code.isSpace() || pair.code == DOLLAR ? BLANK : pair.code;
        tokens.append(QString(DOLLAR) + code + BLANK + _escape_subfield_value(pair.value));
    }
    // The trim drops the trailing blank a last empty value leaves: {a "Ala"}, {x ""} gives "$a Ala
    // $x".
    return tokens.join(BLANK).trimmed();
}

QString _format_subfield_line_with_ind(QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs) {
    return QString(shown_prefix_indicator(ind1)) + shown_prefix_indicator(ind2) + BLANK +
           _format_subfield_line(pairs);
}

// Control fields are skipped, and a field whose pairs format to nothing adds no line.
QStringList _lines_from_repeatable(const MarcRecord& record, const QString& tag) {
    QStringList lines;
    for (const MarcField& field : record.fields()) {
        if (field.tag() != tag || field.is_control()) continue;
        const QString line = _format_subfield_line(field.subfields());
        if (!line.isEmpty()) lines.append(line);
    }
    return lines;
}

bool _is_loaded_line_break(QChar c) {
    return is_line_feed(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
           c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// The loop runs to i == size so the last line needs no break. Each line is trimmed by index so its
// start is its first non-space character, and the empty piece between CR and LF is dropped: "
// a\r\nb" gives {1, "a"} and {4, "b"}.
QList<TextLineSpan> _text_line_spans(const QString& text) {
    QList<TextLineSpan> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !_is_loaded_line_break(text.at(i))) continue;
        qsizetype begin = start;
        qsizetype end = i;
        while (begin < end && text.at(begin).isSpace()) ++begin;
        while (end > begin && text.at(end - 1).isSpace()) --end;
        if (end > begin) lines.append({begin, text.mid(begin, end - begin)});
        start = i + 1;
    }
    return lines;
}

QList<NumberedLine> _numbered_lines(const QString& text) {
    QList<NumberedLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !_is_loaded_line_break(text.at(i))) continue;
        lines.append({int(lines.size()) + 1, text.mid(start, i - start)});
        if (i + 1 < text.size() && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return lines;
}

QStringList _text_lines(const QString& text) {
    QStringList lines;
    for (const TextLineSpan& line : _text_line_spans(text)) lines.append(line.text);
    return lines;
}

// Each break becomes one blank, a CR and LF pair included: "a\r\nb" gives "a b".
QString _one_line(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!_is_loaded_line_break(c)) {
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
        // A code that is a line break is replaced before formatting, so no code can split the
        // line.
        if (_is_loaded_line_break(pair.code)) pair.code = BLANK;
    }
    return _format_subfield_line(shown);
}

namespace {

// A character an indicator prefix may hold: a digit, a lower-case ASCII letter, "#", "_" or a blank.
bool is_prefix_indicator(QChar c) {
    // Only lower-case ASCII letters count; an upper-case letter is refused as an indicator.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('#') ||
           c == QLatin1Char('_') || c == BLANK;
}

// A loaded indicator as its line shows it. One a prefix holds shows as the prefix writes it; any
// other shows so that the line is refused as no indicators once it is read: a "$" as "$$", a line
// break or other white space as "¶", any other character as it is.
QString shown_loaded_indicator(QChar c) {
    // The prefix test runs first, so a blank shows as "#" rather than reaching the white-space
    // case.
    if (is_prefix_indicator(c)) return QString(shown_prefix_indicator(c));
    if (c == DOLLAR) return QStringLiteral("$$");
    if (c.isSpace() || _is_loaded_line_break(c)) return QStringLiteral("\u00B6");
    return QString(c);
}

}  // namespace

QString _one_line_of_with_ind(QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs) {
    return shown_loaded_indicator(ind1) + shown_loaded_indicator(ind2) + BLANK + _one_line_of(pairs);
}

namespace {

// Whether a subfield token starts at `i`: a "$" at the start or after white space, then a code
// character, then white space or the end. That is the form every line we write has; a "$" of a
// value is written doubled, and a doubled "$" never starts a token (its second half follows a "$",
// and a "$" is no code).
bool is_token_start(const QString& text, qsizetype i) {
    // "$a Ala" at 0 is a token; "Ca$h" at 2 is not (a letter before it); "$aAla" at 0 is not (no
    // white space after the code); "$$" is not (the code would be "$").
    if (text.at(i) != DOLLAR) return false;
    if (i > 0 && !text.at(i - 1).isSpace()) return false;
    if (i + 1 >= text.size()) return false;
    const QChar code = text.at(i + 1);
    if (code.isSpace() || code == DOLLAR) return false;
    return i + 2 == text.size() || text.at(i + 2).isSpace();
}

// Where the first token starts when the line's first two characters are followed by white space
// and then a token; -1 otherwise. Whether those two characters are indicators is the caller's.
qsizetype token_after_two(const QString& text) {
    // The third character must be white space; extra white space is skipped before the token is
    // looked for.
    if (text.size() < 4 || !text.at(2).isSpace()) return -1;
    qsizetype i = 2;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i < text.size() && is_token_start(text, i) ? i : -1;
}

// The place is 1 when the first character is a valid indicator, so the message points at the
// second.
LineRefusal bad_indicators(qsizetype place, const QString& shown) {
    return {LineRefusal::Kind::BadIndicators, place,
            QStringLiteral("„%1” to nie wskaźniki: wskaźnik to cyfra, mała litera albo „#” lub "
                           "„_” dla pustego, a po dwóch wskaźnikach spacja (np. „## $a "
                           "Dzieci”).")
                .arg(shown)};
}

// The end of one indicator as a line may show it from `i`: "$$" (a loaded "$"), or one character
// that is neither white space nor "$"; -1 when there is none.
qsizetype shown_indicator_end(const QString& text, qsizetype i) {
    // "$$" counts as one shown indicator two characters wide.
    if (i + 1 < text.size() && text.at(i) == DOLLAR && text.at(i + 1) == DOLLAR) return i + 2;
    if (i < text.size() && text.at(i) != DOLLAR && !text.at(i).isSpace()) return i + 1;
    return -1;
}

// Two indicators at least one of which is a "$" written "$$" ("$$2 "), then white space and a
// token: the form a loaded "$" indicator shows in. Such a line always has text before its first
// token; it is refused as indicators, not as a missing "$a". -1 when the line has no such start.
qsizetype escaped_dollar_indicators(const QString& text) {
    // second <= 2 rules out two plain characters, so only a prefix with at least one "$$"
    // qualifies: "$$2 $a Dorośli" gives first 2, second 3, a token at 4, and returns 3.
    const qsizetype first = shown_indicator_end(text, 0);
    const qsizetype second = first < 0 ? -1 : shown_indicator_end(text, first);
    if (second <= 2 || second >= text.size() || !text.at(second).isSpace()) return -1;
    qsizetype i = second;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i < text.size() && is_token_start(text, i) ? second : -1;
}

// The place is 0-based; the message adds 1 to count from 1.
LineRefusal text_before_token(qsizetype place, bool prefixes_read) {
    QString advice =
        QStringLiteral("Od znaku %1 stoi tekst przed pierwszym podpolem. Napisz „$a ” przed wartością")
            .arg(place + 1);
    advice += prefixes_read ? QStringLiteral(
                                  "; wskaźniki to dwa znaki i spacja przed pierwszym podpolem (np. "
                                  "„## $a Dzieci”).")
                            : QStringLiteral(".");
    return {LineRefusal::Kind::TextBeforeToken, place, advice};
}

LineRefusal lone_dollar(qsizetype place) {
    return {
        LineRefusal::Kind::LoneDollar, place,
        QStringLiteral("Znak „$” na miejscu %1 nie zaczyna podpola: podpole to „$”, kod i spacja (np. „$m "
                       "grupa wiekowa”), a „$” w wartości pisze się „$$”.")
            .arg(place + 1)};
}

// The tokens of the line from `from` on, white space before the first one skipped. Every "$$" is
// one "$" of its value; a line without a token is one $a of its whole text.
LineRead<QList<SubfieldPair>> read_tokens(const QString& text, qsizetype from, bool prefixes_read) {
    // White space is skipped first so `first` marks where visible text begins, which any refusal
    // for text before the token reports.
    qsizetype i = from;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    const qsizetype first = i;
    QList<SubfieldPair> pairs;
    std::optional<QChar> code;
    QString value;
    auto flush = [&] {
        const QString kept = value.trimmed();
        if (code && !kept.isEmpty()) pairs.append(SubfieldPair{*code, kept});
        value.clear();
    };
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != DOLLAR) {
            value.append(c);
            ++i;
            continue;
        }
        // "$$" is consumed before the token test, so a doubled "$" never starts a token.
        if (i + 1 < text.size() && text.at(i + 1) == DOLLAR) {
            value.append(DOLLAR);
            i += 2;
            continue;
        }
        if (!is_token_start(text, i)) return lone_dollar(i);
        // Text seen before the first code is refused: "Dzieci $m grupa" stops at its "$m" and
        // reports place 0.
        if (!code && !value.trimmed().isEmpty()) return text_before_token(first, prefixes_read);
        // Pushes the previous value; it drops empty values, so "$a Ala $$5 $x" gives only {a "Ala
        // $5"}.
        flush();
        code = text.at(i + 1);
        i += 2;
    }
    // With no token the whole trimmed text is one $a ("Ca$$h" gives $a "Ca$h"), and an empty line
    // gives no pairs.
    if (!code) {
        const QString whole = value.trimmed();
        if (whole.isEmpty()) return pairs;
        return QList<SubfieldPair>{SubfieldPair{QLatin1Char('a'), whole}};
    }
    flush();
    return pairs;
}

}  // namespace

LineRead<QList<SubfieldPair>> _parse_subfield_line(const QString& line) {
    return read_tokens(line, 0, false);
}

bool _has_indicator_prefix(const QString& line) {
    return token_after_two(line) >= 0 && is_prefix_indicator(line.at(0)) && is_prefix_indicator(line.at(1));
}

// Only CR and LF are stripped from the ends, so a leading blank indicator survives: " 0 $a Nowy"
// gives a blank and "0".
LineRead<SubfieldLine> _parse_subfield_line_with_ind(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && is_line_feed(line.at(begin))) ++begin;
    while (end > begin && is_line_feed(line.at(end - 1))) --end;
    // The prefix is read from the line as typed: " 0 $a Nowy" is a blank and "0". A line without
    // "$" has no prefix and no token, only its value, so a tab in it (the box keeps one among a
    // line's first two characters) is the blank it shows as.
    QString text = line.mid(begin, end - begin);
    // A tab becomes a blank only in a line with no "$", which is read as one $a anyway.
    if (!text.contains(DOLLAR)) text.replace(QLatin1Char('\t'), QLatin1Char(' '));

    SubfieldLine result;
    // Checked before the plain prefix, because such a line starts with "$"; "1$$ $a X" is refused
    // at place 1, showing "1$$".
    if (const qsizetype end = escaped_dollar_indicators(text); end >= 0) {
        const bool first_held = text.at(0) != DOLLAR && is_prefix_indicator(text.at(0));
        return bad_indicators(first_held ? 1 : 0, text.left(end));
    }
    qsizetype from = 0;
    if (const qsizetype token = token_after_two(text);
        token >= 0 && text.at(0) != DOLLAR && text.at(1) != DOLLAR) {
        if (is_prefix_indicator(text.at(0)) && is_prefix_indicator(text.at(1))) {
            result.ind1 = prefix_indicator(text.at(0));
            result.ind2 = prefix_indicator(text.at(1));
            result.prefixed = true;
            from = token;
        } else if (!text.at(0).isSpace() && !text.at(1).isSpace()) {
            // Two characters, a blank and a token: meant as indicators, but not ones a prefix holds.
            // White space there is no such attempt: it is skipped before the first token.
            return bad_indicators(is_prefix_indicator(text.at(0)) ? 1 : 0, text.left(2));
        }
    }
    // Passing true adds the indicator hint to a text-before-token refusal.
    LineRead<QList<SubfieldPair>> pairs = read_tokens(text, from, true);
    if (const LineRefusal* refusal = pairs.refusal()) return *refusal;
    result.pairs = *pairs;
    return result;
}

// Joins where, the quoted line and the advice, with the advice on its own line.
QString _line_refusal_message(const QString& where, const QString& line, const LineRefusal& refusal) {
    return QStringLiteral("%1 nie daje się odczytać: „%2”.\n%3").arg(where, line, refusal.advice);
}

}  // namespace orb::editor
