// MarcThinker core: construction, the field builders, the new book record, the control fields,
// the 040 completion, the book 008 and the 980 completion from 080.
#include "marc/marc_thinker.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

#include "platform/errors.h"

namespace orb {

namespace {

const QChar BLANK = QLatin1Char(' ');

// 008 positions are counted in characters (code points), so a stray non-BMP character never
// leaves half a surrogate pair in the field.
using Chars = QList<uint>;

Chars chars_of(const QString& text) { return text.toUcs4(); }

// Padded on the right with blanks and cut to the width.
Chars fit(Chars chars, int width) {
    // "ab" at width 4 becomes "ab" and two blanks; "xxxxx" at width 3 keeps "xxx".
    chars.resize(std::min<qsizetype>(chars.size(), width));
    while (chars.size() < width) chars.append(uint(' '));
    return chars;
}

// Rank of a 040 code in the order $a, $b, $c, $d, $e, everything else after them.
int code_rank_040(QChar code) {
    // Codes b, e, a, d, x sort as a, b, d, e, x; every code outside "abcde" gets rank 5, and the
    // stable sort keeps those in their order.
    static const QString ORDER = QStringLiteral("abcde");
    const qsizetype i = ORDER.indexOf(code);
    return i < 0 ? static_cast<int>(ORDER.size()) : static_cast<int>(i);
}

// 7 gives "07"; rightJustified does not cut, so larger numbers stay whole.
QString two_digits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

}  // namespace

QList<SubfieldPair> _mk_subfields(const QList<SubfieldPair>& pairs) {
    QList<SubfieldPair> out;
    for (const SubfieldPair& p : pairs) {
        QString v = p.value.trimmed();
        // {a, " x "} and {b, "  "} give only {a, "x"}.
        if (!v.isEmpty()) out.append({p.code, v});
    }
    return out;
}

MarcField _mk_datafield(const QString& tag, QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs) {
    return MarcField::data_field(tag, ind1, ind2, _mk_subfields(pairs));
}

MarcThinker::MarcThinker(NewRecordPolicy policy_, MarcClock clock)
    : policy(std::move(policy_)), clock_(std::move(clock)) {
    // Without a clock the rules read the current time in UTC.
    if (!clock_) clock_ = [] { return QDateTime::currentDateTimeUtc(); };
}

// Any time zone the clock gives is turned into UTC, so 001, 005 and the 008 date all follow UTC.
QDateTime MarcThinker::_now_utc() const { return clock_().toTimeZone(QTimeZone::utc()); }

MarcRecord MarcThinker::clone_record(const MarcRecord& record) const { return record; }

MarcRecord MarcThinker::create_new_book_record(const QString& isbn) const {
    MarcRecord record;
    record.set_leader(QStringLiteral("00000nam a2200000 i 4500"));
    _ensure_control(record, QStringLiteral("001"),
                    policy.control_001_prefix + QString::number(_now_utc().toSecsSinceEpoch()));
    _ensure_control(record, QStringLiteral("005"), _now_005());
    _ensure_control(record, QStringLiteral("008"), build_008_book_norm());
    // A blank ISBN would leave a 020 without subfields.
    const QString value = isbn.trimmed();
    if (!value.isEmpty())
        record.append_field(_mk_datafield(QStringLiteral("020"), BLANK, BLANK, {{'a', value}}));
    // The new record has no 040, so it gets $a and $d from the agency and $e from rda_code, each
    // dropped when empty.
    _ensure_040(record);
    return record;
}

void MarcThinker::_ensure_control(MarcRecord& record, const QString& tag, const QString& data) const {
    // Every field of the tag leaves, data fields with that tag too, and the new one goes last, so
    // a control field set again moves to the end of the record.
    record.remove_fields(tag);
    record.append_field(MarcField::control(tag, data));
}

QString MarcThinker::_now_005() const {
    const QDateTime now = _now_utc();
    const QDate d = now.date();
    const QTime t = now.time();
    // The result is year (four digits), month, day, hour, minute and second followed by ".0",
    // sixteen characters.
    return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + two_digits(d.month()) +
           two_digits(d.day()) + two_digits(t.hour()) + two_digits(t.minute()) + two_digits(t.second()) +
           QStringLiteral(".0");
}

QString MarcThinker::_now_yymmdd() const {
    const QDate d = _now_utc().date();
    // The year is cut to two digits with modulo 100.
    return two_digits(d.year() % 100) + two_digits(d.month()) + two_digits(d.day());
}

void MarcThinker::_ensure_040(MarcRecord& record) const {
    const QString tag = QStringLiteral("040");
    const MarcField* existing = record.first_field(tag);
    if (!existing) {
        // In this branch rda_code is used as it stands, without the "rda" fallback below, so an
        // empty rda_code writes no $e.
        record.append_field(
            _mk_datafield(tag, BLANK, BLANK,
                          {{'a', policy.agency_code}, {'d', policy.agency_code}, {'e', policy.rda_code}}));
        return;
    }
    const QString agency = policy.agency_code.trimmed();
    QString conventions = policy.rda_code.trimmed();
    if (conventions.isEmpty()) conventions = QStringLiteral("rda");

    const FieldId id = existing->id();
    // The original is kept so that an 040 needing no change keeps its place and identity.
    const QList<SubfieldPair> original = existing->subfields();
    QList<SubfieldPair> pairs = original;

    bool has_e = false;
    bool has_a = false;
    for (SubfieldPair& p : pairs) {
        if (p.code == QLatin1Char('e')) {
            has_e = true;
            if (p.value.trimmed() != conventions) p.value = conventions;
        } else if (p.code == QLatin1Char('a') && !p.value.trimmed().isEmpty()) {
            has_a = true;
        }
    }
    if (!has_a) pairs.append({'a', agency});
    if (!has_e) pairs.append({'e', conventions});
    // The search runs from the end to find the last $d; a $d is appended unless that one already
    // holds the agency.
    const auto last_d = std::find_if(pairs.crbegin(), pairs.crend(),
                                     [](const SubfieldPair& p) { return p.code == QLatin1Char('d'); });
    if (last_d == pairs.crend() || last_d->value.trimmed() != agency) pairs.append({'d', agency});
    std::stable_sort(pairs.begin(), pairs.end(), [](const SubfieldPair& x, const SubfieldPair& y) {
        return code_rank_040(x.code) < code_rank_040(y.code);
    });

    if (pairs == original) return;
    // The rebuilt 040 goes last with blank indicators; values are trimmed and empty pairs dropped
    // by _mk_datafield.
    record.remove_field(id);
    record.append_field(_mk_datafield(tag, BLANK, BLANK, pairs));
}

QString MarcThinker::build_008_book_norm(const Book008Args& args) const {
    // Empty and absent both mean "default"; a blank is a value.
    auto given = [](const std::optional<QString>& arg, const QString& fallback) {
        return arg && !arg->isEmpty() ? *arg : fallback;
    };
    auto at_to_blank = [](Chars chars) {
        std::replace(chars.begin(), chars.end(), uint('@'), uint(' '));
        return chars;
    };

    // All 40 positions start as blanks, so 19 to 21 and 32, which no element writes, stay blank.
    Chars out(40, uint(' '));
    auto put = [&out](int start, const Chars& chars) {
        // Every chars passed here went through fit, so the copy stays within the 40 positions.
        std::copy(chars.begin(), chars.end(), out.begin() + start);
    };
    // One position: the first character of the argument, optionally with "@" read as a blank.
    auto one = [&](int pos, const std::optional<QString>& arg, const QString& fallback, bool at_blank) {
        // "ab" gives "a"; with at_blank, "@" gives a blank.
        Chars c = fit(chars_of(given(arg, fallback)), 1);
        put(pos, at_blank ? at_to_blank(c) : c);
    };

    QString source_default = policy.cataloging_source_008_39;
    if (source_default.isEmpty()) source_default = QStringLiteral("c");

    put(0, fit(chars_of(_now_yymmdd()), 6));
    one(6, args.type_date_06, QStringLiteral("s"), false);
    put(7, fit(chars_of(given(args.date1_07_10, QStringLiteral("||||"))), 4));
    put(11, fit(chars_of(given(args.date2_11_14, QStringLiteral("||||"))), 4));
    put(15, fit(chars_of(given(args.place_15_17, QStringLiteral("xx "))), 3));
    one(18, args.illus_18, QStringLiteral(" "), true);
    one(22, args.audience_22, QStringLiteral(" "), true);
    one(23, args.form_item_23, QStringLiteral(" "), true);
    // The "@" is turned into blanks before the value is cut to four positions.
    put(24, fit(at_to_blank(chars_of(given(args.nature_24_27, QStringLiteral("    ")))), 4));
    one(28, args.govpub_28, QStringLiteral("|"), false);
    one(29, args.conf_29, QStringLiteral("0"), false);
    one(30, args.fest_30, QStringLiteral("0"), false);
    one(31, args.index_31, QStringLiteral("0"), false);
    one(33, args.litform_33, QStringLiteral("u"), false);
    one(34, args.bio_34, QStringLiteral(" "), true);
    put(35, fit(chars_of(given(args.lang_35_37, QStringLiteral("|||"))), 3));
    one(38, args.translit_38, QStringLiteral(" "), true);
    one(39, args.source_39, source_default, true);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

void MarcThinker::set_008(MarcRecord& record, const QString& text) const {
    // Length is counted in code points, as build_008_book_norm counts, and the check runs before
    // the record is touched.
    if (chars_of(text).size() != 40) throw InputError(QStringLiteral("008 musi mieć dokładnie 40 znaków."));
    _ensure_control(record, QStringLiteral("008"), text);
}

QString MarcThinker::_first_080_a(const MarcRecord& record) const {
    for (const MarcField& f : record.fields()) {
        if (f.tag() != QStringLiteral("080") || f.is_control()) continue;
        // Only the first $a of each 080 is read, unlike get_first_subfield_a, which looks at every
        // $a.
        const QString code = f.first_value('a').trimmed();
        if (!code.isEmpty()) return code;
    }
    return {};
}

void MarcThinker::_ensure_980_a_from_080(MarcRecord& record) const {
    const QString code = _first_080_a(record);
    if (code.isEmpty()) return;
    const QString tag = QStringLiteral("980");
    // fields_of returns copies, so `first` stays readable after remove_field.
    const QList<MarcField> existing = record.fields_of(tag);
    if (existing.isEmpty()) {
        record.append_field(_mk_datafield(tag, BLANK, BLANK, {{'a', code}}));
        return;
    }
    for (const MarcField& f : existing) {
        // When any 980 already has a non-blank first $a, nothing changes.
        if (!f.first_value('a').trimmed().isEmpty()) return;
    }
    const MarcField& first = existing.first();
    // The UDC leads, then the first 980's other pairs in order, with its indicators; the field
    // moves to the end. For example $b x $a "" becomes $a code $b x.
    QList<SubfieldPair> pairs{{'a', code}};
    for (const SubfieldPair& p : first.subfields()) {
        if (p.code != QLatin1Char('a')) pairs.append(p);
    }
    record.remove_field(first.id());
    record.append_field(_mk_datafield(tag, first.indicator1(), first.indicator2(), pairs));
}

void MarcThinker::_replace_fields(MarcRecord& record, const QString& tag,
                                  const QList<MarcField>& fields) const {
    record.remove_fields(tag);
    // The given fields end up last, in the order passed.
    for (const MarcField& f : fields) record.append_field(f);
}

QString MarcThinker::_sf(const MarcField& field, QChar code) { return field.first_value(code); }

QList<SubfieldPair> MarcThinker::_field_pairs(const MarcField& field) { return field.subfields(); }

}  // namespace orb
