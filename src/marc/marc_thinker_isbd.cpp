// MarcThinker's descriptive fields: getters that read the form values out of 020, 920, 041, 100,
// 245, 260, 520/970 and 700 without the ISBD punctuation, and setters that write them back with
// it. Every setter first strips the punctuation it adds, so writing what the getters read gives
// the same field again.
#include <QStringView>

#include <algorithm>
#include <array>

#include "marc/marc_thinker.h"

namespace orb {

namespace {

const QChar BLANK = QLatin1Char(' ');

// Removes from the right every white space character and every character of `chars`.
QString rstrip(const QString& text, QStringView chars) {
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1].isSpace() || chars.contains(text[end - 1]))) --end;
    return text.left(end);
}

// Removes the same from both ends.
QString strip(const QString& text, QStringView chars) {
    const QString right = rstrip(text, chars);
    qsizetype start = 0;
    while (start < right.size() && (right[start].isSpace() || chars.contains(right[start]))) ++start;
    return right.mid(start);
}

// Code points, so a cut never splits a surrogate pair.
QString first_chars(const QString& text, int n) {
    const QList<uint> cps = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()),
                             std::min<qsizetype>(cps.size(), n));
}

QString ends_with_period(const QString& text) {
    return _isbd_terminal(text) ? text : text + QLatin1Char('.');
}

const MarcField* first_data(const MarcRecord& record, const char* tag) {
    const MarcField* f = record.first_field(QString::fromLatin1(tag));
    return f && !f->is_control() ? f : nullptr;
}

QString first_value(const MarcRecord& record, const char* tag, char code) {
    const MarcField* f = first_data(record, tag);
    return f ? f->first_value(QLatin1Char(code)) : QString();
}

// "0" or "1" as held, else "0".
QChar binary_indicator(QChar c) { return c == QLatin1Char('1') ? c : QLatin1Char('0'); }

// The first character of an indicator argument, or the fallback when the argument is empty.
QChar indicator_arg(const QString& arg, QChar fallback) { return arg.isEmpty() ? fallback : arg.front(); }

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A personal name element ($a to $e of 100 and 700) without the punctuation between the elements.
QString name_element(const QString& value) { return _rstrip_isbd_personal_name(value.trimmed()).trimmed(); }

// The elements after the name ($b to $e): only the period of a one-letter initial stays, so a
// relator term such as "Tł." is read as "Tł".
QString rstrip_after_name(const QString& text);
QString after_name_element(const QString& value) { return rstrip_after_name(value.trimmed()).trimmed(); }

// The number and name of a part in a 700 ($n, $p): no initials there, every final period goes.
QString part_element(const QString& value) { return _rstrip_isbd_name(value.trimmed()).trimmed(); }

// The code point that ends at `end` (exclusive), with `start` set to where it begins.
char32_t code_point_before(const QString& text, qsizetype end, qsizetype& start) {
    start = end - 1;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) {
        --start;
        return QChar::surrogateToUcs4(text[start], text[start + 1]);
    }
    return text[start].unicode();
}

// The letter that ends at `end` (exclusive), combining marks that follow it skipped, with `start`
// set to where it begins; 0 when there is none.
char32_t letter_before(const QString& text, qsizetype end, qsizetype& start) {
    start = end;
    char32_t c = 0;
    do {
        if (start == 0) return 0;
        c = code_point_before(text, start, start);
    } while (QChar::isMark(c));
    return QChar::isLetter(c) ? c : 0;
}

bool is_hyphen(char32_t c) { return c == U'-' || c == U'\u2010' || c == U'\u2011'; }

// Whether the "." at `period` closes an abbreviated forename:
// - one letter standing alone, at the start of the text or after something that is neither a
//   letter nor a digit ("J. R. R.", "Jean-P.", "J.R.");
// - with `shortened_forenames` (the name itself), also a capital letter and one small letter, at
//   the start or after a blank or a hyphen, as Polish forenames are shortened ("Cz.", "Sz.",
//   "Wł.", "J.-Ch.").
// Combining marks belong to the letter they follow, so a decomposed "Ś." is an initial as well.
bool closes_initial(const QString& text, qsizetype period, bool shortened_forenames) {
    qsizetype last_start = 0;
    const char32_t last = letter_before(text, period, last_start);
    if (!last) return false;
    if (last_start == 0) return true;
    qsizetype unused = 0;
    const char32_t before = code_point_before(text, last_start, unused);
    if (!QChar::isLetter(before) && !QChar::isDigit(before) && !QChar::isMark(before)) return true;

    if (!shortened_forenames || !QChar::isLower(last)) return false;
    qsizetype first_start = 0;
    const char32_t first = letter_before(text, last_start, first_start);
    if (!first || !(QChar::isUpper(first) || QChar::isTitleCase(first))) return false;
    if (first_start == 0) return true;
    const char32_t lead = code_point_before(text, first_start, unused);
    return QChar::isSpace(lead) || is_hyphen(lead);
}

// Name heading elements: "," after each but the last, "." after the last unless it is terminal.
void punctuate_name(QList<SubfieldPair>& out, const QList<SubfieldPair>& elements) {
    QList<SubfieldPair> present;
    for (const SubfieldPair& p : elements) {
        if (!p.value.isEmpty()) present.append(p);
    }
    for (qsizetype i = 0; i < present.size(); ++i) {
        const bool last = i + 1 == present.size();
        out.append({present[i].code, last ? ends_with_period(present[i].value)
                                          : QString(present[i].value + QLatin1Char(','))});
    }
}

}  // namespace

bool _isbd_terminal(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar last = text.back();
    return last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?') ||
           last == QLatin1Char(')');
}

QString _rstrip_isbd(const QString& text) { return rstrip(text, u"/:;="); }

QString _rstrip_isbd_name(const QString& text) { return rstrip(text, u",."); }

namespace {

QString rstrip_personal(const QString& text, bool shortened_forenames) {
    qsizetype end = text.size();
    for (;;) {
        while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == QLatin1Char(','))) --end;
        if (end == 0 || text[end - 1] != QLatin1Char('.') ||
            closes_initial(text, end - 1, shortened_forenames))
            break;
        --end;
    }
    return text.left(end);
}

QString rstrip_after_name(const QString& text) { return rstrip_personal(text, false); }

}  // namespace

QString _rstrip_isbd_personal_name(const QString& text) { return rstrip_personal(text, true); }

// ---------------------------------------------------------------- getters

QString MarcThinker::get_first_020_a(const MarcRecord& r) const {
    return first_value(r, "020", 'a').trimmed();
}
QString MarcThinker::get_920_a(const MarcRecord& r) const { return first_value(r, "920", 'a').trimmed(); }
QString MarcThinker::get_041_a(const MarcRecord& r) const { return first_value(r, "041", 'a').trimmed(); }
QString MarcThinker::get_041_h(const MarcRecord& r) const { return first_value(r, "041", 'h').trimmed(); }

QString MarcThinker::get_100_name(const MarcRecord& r) const {
    return name_element(first_value(r, "100", 'a'));
}
QString MarcThinker::get_100_numbering(const MarcRecord& r) const {
    return after_name_element(first_value(r, "100", 'b'));
}
QString MarcThinker::get_100_titles(const MarcRecord& r) const {
    return after_name_element(first_value(r, "100", 'c'));
}
QString MarcThinker::get_100_dates(const MarcRecord& r) const {
    return after_name_element(first_value(r, "100", 'd'));
}
QString MarcThinker::get_100_role(const MarcRecord& r) const {
    return after_name_element(first_value(r, "100", 'e'));
}
QString MarcThinker::get_100_khw(const MarcRecord& r) const { return first_value(r, "100", '1').trimmed(); }

QString MarcThinker::get_100_indicator1(const MarcRecord& r) const {
    const MarcField* f = first_data(r, "100");
    return QString(f ? binary_indicator(f->indicator1()) : QLatin1Char('0'));
}

QString MarcThinker::get_245_title(const MarcRecord& r) const {
    return _rstrip_isbd(first_value(r, "245", 'a')).trimmed();
}
QString MarcThinker::get_245_subtitle(const MarcRecord& r) const {
    return _rstrip_isbd(first_value(r, "245", 'b')).trimmed();
}

QString MarcThinker::get_245_subtitle_sep(const MarcRecord& r) const {
    const MarcField* f = first_data(r, "245");
    if (!f || f->first_value('b').isEmpty()) return QStringLiteral(":");
    // The separator sits on the element just before $b: the title, or the medium when there is
    // one (set_245 writes "[medium] =" and leaves the title bare), so both are looked at.
    const QString a = rstrip(f->first_value('a'), u"");
    const QString h = rstrip(f->first_value('h'), u"");
    return a.endsWith(QLatin1Char('=')) || h.endsWith(QLatin1Char('=')) ? QStringLiteral("=")
                                                                        : QStringLiteral(":");
}

QString MarcThinker::get_245_medium(const MarcRecord& r) const {
    return first_value(r, "245", 'h').trimmed();
}
QString MarcThinker::get_245_part_number(const MarcRecord& r) const {
    return first_value(r, "245", 'n').trimmed();
}
QString MarcThinker::get_245_part_name(const MarcRecord& r) const {
    return first_value(r, "245", 'p').trimmed();
}
QString MarcThinker::get_245_resp(const MarcRecord& r) const { return first_value(r, "245", 'c').trimmed(); }

QString MarcThinker::get_245_indicator1(const MarcRecord& r) const {
    const MarcField* f = first_data(r, "245");
    return QString(f ? binary_indicator(f->indicator1()) : QLatin1Char('0'));
}

QString MarcThinker::get_245_indicator2(const MarcRecord& r) const {
    const MarcField* f = first_data(r, "245");
    return QString(f && is_ascii_digit(f->indicator2()) ? f->indicator2() : QLatin1Char('0'));
}

QString MarcThinker::get_260_place(const MarcRecord& r) const {
    return rstrip(first_value(r, "260", 'a'), u":").trimmed();
}
QString MarcThinker::get_260_publisher(const MarcRecord& r) const {
    return rstrip(first_value(r, "260", 'b'), u",").trimmed();
}
QString MarcThinker::get_260_year(const MarcRecord& r) const {
    return strip(first_value(r, "260", 'c'), u".");
}

QString MarcThinker::get_description(const MarcRecord& r) const {
    const QString d = first_value(r, "520", 'a').trimmed();
    return d.isEmpty() ? first_value(r, "970", 'a').trimmed() : d;
}

QList<Marc700Item> MarcThinker::get_700_entries(const MarcRecord& r) const {
    QList<Marc700Item> out;
    for (const MarcField& f : r.fields_of(QStringLiteral("700"))) {
        if (f.is_control()) continue;
        Marc700Item item{name_element(f.first_value('a')),
                         after_name_element(f.first_value('b')),
                         after_name_element(f.first_value('c')),
                         after_name_element(f.first_value('d')),
                         after_name_element(f.first_value('e')),
                         _rstrip_isbd(f.first_value('t')).trimmed(),
                         part_element(f.first_value('n')),
                         part_element(f.first_value('p')),
                         f.first_value('1').trimmed()};
        if (item != Marc700Item{}) out.append(item);
    }
    return out;
}

// ---------------------------------------------------------------- setters

void MarcThinker::set_or_update_020(MarcRecord& record, const QString& isbn,
                                    std::optional<FieldId> field) const {
    const QString value = isbn.trimmed();
    if (value.isEmpty()) return;
    const QString tag = QStringLiteral("020");
    const MarcField* bound = field ? record.field_by_id(*field) : nullptr;
    const MarcField* target =
        bound && bound->tag() == tag && !bound->is_control() ? bound : first_data(record, "020");
    if (!target) {
        record.append_field(_mk_datafield(tag, BLANK, BLANK, {{'a', value}}));
        return;
    }
    QList<SubfieldPair> pairs{{'a', value}};
    for (const SubfieldPair& p : target->subfields()) {
        if (p.code != QLatin1Char('a')) pairs.append(p);
    }
    // The field stays where it is and keeps its identity, however often the editor writes it.
    MarcField updated = *target;
    updated.set_indicator1(BLANK);
    updated.set_indicator2(BLANK);
    updated.set_subfields(_mk_subfields(pairs));
    record.replace_field(updated);
}

void MarcThinker::set_or_update_920(MarcRecord& record, const QString& isbn_hyphenated) const {
    const QString value = isbn_hyphenated.trimmed();
    const QString tag = QStringLiteral("920");
    if (value.isEmpty()) {
        record.remove_fields(tag);
        return;
    }
    _replace_fields(record, tag, {_mk_datafield(tag, BLANK, BLANK, {{'a', value}})});
}

void MarcThinker::set_041(MarcRecord& record, const QString& lang_a, const QString& lang_h,
                          const QString& ind1) const {
    const QString a = first_chars(lang_a.trimmed(), 3);
    const QString h = first_chars(lang_h.trimmed(), 3);
    const QString tag = QStringLiteral("041");
    if (a.isEmpty() && h.isEmpty()) {
        record.remove_fields(tag);
        return;
    }
    const QChar i1 = binary_indicator(indicator_arg(ind1, QLatin1Char('0')));
    _replace_fields(record, tag, {_mk_datafield(tag, i1, BLANK, {{'a', a}, {'h', h}})});
}

void MarcThinker::set_100(MarcRecord& record, const Marc100Args& args) const {
    const QList<SubfieldPair> elements{{'a', name_element(args.name)},
                                       {'b', after_name_element(args.numbering)},
                                       {'c', after_name_element(args.titles)},
                                       {'d', after_name_element(args.dates)},
                                       {'e', after_name_element(args.role)}};
    const QString khw = args.khw.trimmed();
    const QChar i1 = binary_indicator(indicator_arg(args.ind1, QLatin1Char('0')));
    const QString tag = QStringLiteral("100");

    QList<SubfieldPair> pairs;
    punctuate_name(pairs, elements);
    if (!khw.isEmpty()) pairs.append({'1', khw});
    if (pairs.isEmpty()) {
        record.remove_fields(tag);
        return;
    }
    _replace_fields(record, tag, {_mk_datafield(tag, i1, BLANK, pairs)});
}

void MarcThinker::set_245(MarcRecord& record, const Marc245Args& args) const {
    enum { TITLE, MEDIUM, SUBTITLE, PART_NUMBER, PART_NAME, RESPONSIBILITY, COUNT };
    std::array<QString, COUNT> v{
        _rstrip_isbd(args.title.trimmed()),       _rstrip_isbd(args.medium.trimmed()),
        _rstrip_isbd(args.subtitle.trimmed()),    rstrip(args.part_number.trimmed(), u",./"),
        rstrip(args.part_name.trimmed(), u",./"), args.responsibility.trimmed(),
    };
    const QString sep = args.subtitle_sep == QStringLiteral("=") ? QStringLiteral("=") : QStringLiteral(":");
    QChar i1 = binary_indicator(indicator_arg(args.ind1, QLatin1Char('0')));
    QChar i2 = indicator_arg(args.ind2, QLatin1Char('0'));
    if (!is_ascii_digit(i2)) i2 = QLatin1Char('0');

    // What each element ends with, chosen by the first present element of its look-ahead.
    // A part name is deliberately not in the look-ahead of the elements before the part number.
    static const QList<QList<int>> LOOK_AHEAD{
        {MEDIUM, SUBTITLE, PART_NUMBER, RESPONSIBILITY},
        {SUBTITLE, PART_NUMBER, RESPONSIBILITY},
        {PART_NUMBER, RESPONSIBILITY},
        {PART_NAME, RESPONSIBILITY},
        {RESPONSIBILITY},
        {},
    };
    auto suffixed = [&](int element) -> QString {
        const QString& value = v[element];
        for (int next : LOOK_AHEAD[element]) {
            if (v[next].isEmpty()) continue;
            switch (next) {
                case MEDIUM:
                    return value;
                case SUBTITLE:
                    return value + BLANK + sep;
                case PART_NUMBER:
                    return ends_with_period(value);
                case PART_NAME:
                    return value + QLatin1Char(',');
                case RESPONSIBILITY:
                    return value + QStringLiteral(" /");
            }
        }
        return ends_with_period(value);
    };

    static const std::array<char, COUNT> CODES{'a', 'h', 'b', 'n', 'p', 'c'};
    QList<SubfieldPair> pairs;
    for (int e = 0; e < COUNT; ++e) {
        if (!v[e].isEmpty()) pairs.append({QLatin1Char(CODES[e]), suffixed(e)});
    }
    // Unlike 041, 100 and 260, a 245 stays even when every element is empty.
    const QString tag = QStringLiteral("245");
    _replace_fields(record, tag, {_mk_datafield(tag, i1, i2, pairs)});
}

void MarcThinker::set_260(MarcRecord& record, const QString& place, const QString& publisher,
                          const QString& year) const {
    const QList<SubfieldPair> elements{{'a', rstrip(place.trimmed(), u":,")},
                                       {'b', rstrip(publisher.trimmed(), u",")},
                                       {'c', rstrip(year.trimmed(), u".")}};
    QList<SubfieldPair> present;
    for (const SubfieldPair& p : elements) {
        if (!p.value.isEmpty()) present.append(p);
    }
    const QString tag = QStringLiteral("260");
    if (present.isEmpty()) {
        record.remove_fields(tag);
        return;
    }
    QList<SubfieldPair> pairs;
    for (qsizetype i = 0; i < present.size(); ++i) {
        const SubfieldPair& p = present[i];
        if (i + 1 == present.size()) {
            pairs.append({p.code, ends_with_period(p.value)});
        } else if (p.code == QLatin1Char('a') && present[i + 1].code == QLatin1Char('b')) {
            pairs.append({p.code, p.value + QStringLiteral(" :")});
        } else {
            pairs.append({p.code, p.value + QLatin1Char(',')});
        }
    }
    _replace_fields(record, tag, {_mk_datafield(tag, BLANK, BLANK, pairs)});
}

void MarcThinker::set_description(MarcRecord& record, const QString& text) const {
    const QString value = text.trimmed();
    for (const QString& tag : {QStringLiteral("520"), QStringLiteral("970")}) {
        if (value.isEmpty()) {
            record.remove_fields(tag);
        } else {
            _replace_fields(record, tag, {_mk_datafield(tag, BLANK, BLANK, {{'a', value}})});
        }
    }
}

void MarcThinker::set_700_entries(MarcRecord& record, const QList<Marc700Item>& entries, const QString& ind1,
                                  const QString& ind2) const {
    const QChar i1 = indicator_arg(ind1, QLatin1Char('1'));
    const QChar i2 = indicator_arg(ind2, BLANK);
    const QString tag = QStringLiteral("700");
    QList<MarcField> fields;
    for (const Marc700Item& entry : entries) {
        const Marc700Item item{name_element(entry.a),       after_name_element(entry.b),
                               after_name_element(entry.c), after_name_element(entry.d),
                               after_name_element(entry.e), rstrip(_rstrip_isbd(entry.t.trimmed()), u","),
                               part_element(entry.n),       part_element(entry.p),
                               entry.k1.trimmed()};
        if (item == Marc700Item{}) continue;

        QList<SubfieldPair> pairs;
        punctuate_name(pairs, {{'a', item.a}, {'b', item.b}, {'c', item.c}, {'d', item.d}, {'e', item.e}});
        // The title part is punctuated on its own: ", " only directly before the name of a part.
        QList<SubfieldPair> title;
        for (const SubfieldPair& p : QList<SubfieldPair>{{'t', item.t}, {'n', item.n}, {'p', item.p}}) {
            if (!p.value.isEmpty()) title.append(p);
        }
        for (qsizetype i = 0; i < title.size(); ++i) {
            const bool before_p = i + 1 < title.size() && title[i + 1].code == QLatin1Char('p');
            pairs.append({title[i].code, before_p ? QString(title[i].value + QLatin1Char(','))
                                                  : ends_with_period(title[i].value)});
        }
        if (!item.k1.isEmpty()) pairs.append({'1', item.k1});
        fields.append(_mk_datafield(tag, i1, i2, pairs));
    }
    _replace_fields(record, tag, fields);
}

QString MarcThinker::_clean_isbn_for_url(const QString& value) {
    const QString trimmed = value.trimmed();
    qsizetype cut = trimmed.size();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i].isSpace() || trimmed[i] == QLatin1Char('(')) {
            cut = i;
            break;
        }
    }
    QString isbn;
    for (QChar c : trimmed.left(cut)) {
        if (is_ascii_digit(c)) {
            isbn.append(c);
        } else if (c == QLatin1Char('x') || c == QLatin1Char('X')) {
            isbn.append(QLatin1Char('X'));
        }
    }
    return isbn.size() == 10 || isbn.size() == 13 ? isbn : QString();
}

}  // namespace orb
