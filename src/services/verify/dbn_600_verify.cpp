/*
 * Checks a 600 personal-name heading against the authority's 100 and the suggest service's person
 * descriptors, then builds the corrected heading. _verify_one takes one of three paths. With a $1
 * it fetches that record and compares the four normalised name parts. Without one it searches the
 * own-type descriptors by the dates-free name, first exactly and then by word prefix, and fetches
 * the chosen person's full 100; failing that, it searches the other types. The result's
 * bn_raw_a..d and new_khw_id feed _rebuild_600, which rewrites the first $a..$d and $1 in place.
 */
#include "services/verify/dbn_600_verify.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

#include "services/api/marc_json.h"

namespace orb::dbn_600_verify {

namespace {

using heading_verify::_sf;
using heading_verify::Descriptor;

// Index i here is the Name100 part and the slot of new_values in _rebuild_600: $c is index 2.
const std::array<QChar, 4> NAME_CODES = {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c'),
                                         QLatin1Char('d')};

// The name part of a person descriptor: its form without a trailing dates group, normalised.
QString name_part(const QString& form) { return _norm(_strip_dates(form)); }

// All four parts are set, empty ones too; _rebuild_600 reads an empty part as keeping the
// heading's own value.
void set_raw(VerificationResult& r, const Name100& name) {
    r.bn_raw_a = name.a;
    r.bn_raw_b = name.b;
    r.bn_raw_c = name.c;
    r.bn_raw_d = name.d;
}

// Joins the authority's raw parts, without normalising them, for the dialog's bn_a.
QString format_name(const Name100& n) { return _format_name(n.a, n.b, n.c, n.d); }

}  // namespace

std::vector<heading_verify::DescriptorType> type_field() { return heading_verify::type_field(OWN_TYPE); }

// Example: " Kowalski, Jan. " is trimmed to "Kowalski, Jan.", then its trailing period goes,
// giving "Kowalski, Jan".
QString _norm(const QString& s) { return heading_verify::strip_trailing(s.trimmed(), QStringLiteral(" ,.")); }

QString _strip_dates(const QString& text) {
    // The group must open with four digits and close the text on the same line: "(1900-1980)",
    // "(1950- )"; "(papież)" stays.
    static const QRegularExpression DATES(QStringLiteral("\\s*\\([0-9]{4}.*\\)\\s*$"));
    const QRegularExpressionMatch m = DATES.match(text);
    if (!m.hasMatch()) return text.trimmed();
    // The match includes the blanks before the group, so "Kowalski, Jan (1900-1980)" gives
    // "Kowalski, Jan".
    return text.left(m.capturedStart()).trimmed();
}

// Empty parts are skipped so no double blanks appear: a "Kowalski, Jan", b and c empty, d
// "(1900-1980)" gives "Kowalski, Jan (1900-1980)".
QString _format_name(const QString& a, const QString& b, const QString& c, const QString& d) {
    QStringList parts;
    for (const QString* v : {&a, &b, &c, &d}) {
        if (!v->isEmpty()) parts.append(*v);
    }
    return parts.join(QLatin1Char(' '));
}

// Raw first values, so the shown heading keeps its punctuation.
QString _heading_a(const MarcField& field) {
    return _format_name(_sf(field, QLatin1Char('a')), _sf(field, QLatin1Char('b')),
                        _sf(field, QLatin1Char('c')), _sf(field, QLatin1Char('d')));
}

std::optional<Name100> _parse_100(const json& item) {
    const json& fields = marc_json::item_fields(item);
    const QString tag = QStringLiteral("100");
    Name100 n{marc_json::_get_subfield(fields, tag, QStringLiteral("a")),
              marc_json::_get_subfield(fields, tag, QStringLiteral("b")),
              marc_json::_get_subfield(fields, tag, QStringLiteral("c")),
              marc_json::_get_subfield(fields, tag, QStringLiteral("d"))};
    // A 100 without $a counts as no record; _verify_one then reports it as not found.
    if (n.a.isEmpty()) return std::nullopt;
    return n;
}

VerificationResult _verify_one(const MarcField& field, const VerifyServices& services) {
    // Each part is normalised once here; the comparisons below are case-sensitive.
    const Name100 heading{_norm(_sf(field, QLatin1Char('a'))), _norm(_sf(field, QLatin1Char('b'))),
                          _norm(_sf(field, QLatin1Char('c'))), _norm(_sf(field, QLatin1Char('d')))};
    const QString k = _sf(field, QLatin1Char('1'));
    VerificationResult r;
    r.a = _heading_a(field);

    // new_khw_id keeps the heading's own number, so the rebuild leaves $1 as it is.
    if (!k.isEmpty()) {
        r.khw_id = k;
        r.new_khw_id = k;
        const auto item = heading_verify::_fetch_by_id(k, services);
        const auto name = item ? _parse_100(*item) : std::nullopt;
        if (!name) {
            r.status = ST_NOT_FOUND;
            return r;
        }
        // Example: heading $d "1900-1980." equals authority "1900-1980" after _norm, but
        // "kowalski" against "Kowalski" is a mismatch.
        const bool same = heading.a == _norm(name->a) && heading.b == _norm(name->b) &&
                          heading.c == _norm(name->c) && heading.d == _norm(name->d);
        r.status = same ? ST_OK : ST_MISMATCH;
        r.bn_a = format_name(*name);
        // Both OK and MISMATCH carry the raw parts, so a rebuild writes the authority's name.
        set_raw(r, *name);
        return r;
    }

    if (heading.a.isEmpty()) {
        r.status = ST_NOT_FOUND;
        return r;
    }

    // Only $a is searched and matched; $b, $c and $d play no part on this path.
    const json suggests = heading_verify::_fetch_suggest(heading.a, services);
    const QString t = heading.a.toLower();
    const std::vector<Descriptor> own =
        heading_verify::candidates(suggests, OWN_TYPE, /*skip_empty_forms=*/true);
    const Descriptor* chosen = nullptr;
    for (const Descriptor& d : own) {
        // Example: t "kowalski, jan" matches the form "Kowalski, Jan (1900-1980)" once its dates
        // are stripped.
        if (name_part(d.form).toLower() == t) {
            chosen = &d;
            break;
        }
    }
    // The trailing blank makes the prefix whole words: "kowalski, jan" finds "Kowalski, Jan Maria"
    // but not "Kowalski, Janusz". An exact match always wins over a prefix.
    if (chosen == nullptr) {
        const QString prefix = t + QLatin1Char(' ');
        for (const Descriptor& d : own) {
            if (name_part(d.form).toLower().startsWith(prefix)) {
                chosen = &d;
                break;
            }
        }
    }
    if (chosen != nullptr) {
        // NO_ID holds even for an empty number; new_khw_id is then empty, and the rebuild leaves
        // $1 alone.
        r.status = ST_NO_ID;
        r.new_khw_id = chosen->number;
        // The person's own record gives the full name; without it the descriptor's form stands.
        std::optional<Name100> full;
        if (!chosen->number.isEmpty()) {
            if (const auto item = heading_verify::_fetch_by_id(chosen->number, services))
                full = _parse_100(*item);
        }
        if (full) {
            r.bn_a = format_name(*full);
            set_raw(r, *full);
        } else {
            r.bn_a = chosen->form;
            // An empty Name100 keeps the heading's own $a..$d in a rebuild; only bn_a shows the
            // form.
            set_raw(r, Name100{});
        }
        return r;
    }

    // Case counts here, unlike in the topical, geographic and genre modules.
    const auto other = heading_verify::find_in_other_types(
        suggests, type_field(), [&heading](const QString& form) { return name_part(form) == heading.a; });
    // The lambda compares the normalised, dates-free form to the normalised $a, with case
    // counting.
    if (other) {
        r.status = ST_WRONG_TYPE;
        r.bn_a = other->descriptor.form;
        r.new_khw_id = other->descriptor.number;
        r.correct_field = other->tag;
        return r;
    }
    r.status = ST_NOT_FOUND;
    return r;
}

// One pass keeps the subfield order: the first of each $a..$d and $1 is replaced by a non-empty
// new value or kept, repeats are dropped and other codes are copied.
MarcField _rebuild_600(const MarcField& field, const VerificationResult& result) {
    const std::array<QString, 4> new_values = {
        result.bn_raw_a.value_or(QString()), result.bn_raw_b.value_or(QString()),
        result.bn_raw_c.value_or(QString()), result.bn_raw_d.value_or(QString())};
    const QString& new_khw_id = result.new_khw_id;

    QList<SubfieldPair> out;
    std::array<bool, 4> had = {false, false, false, false};
    bool had_1 = false;
    qsizetype after_name = 0;  // where missing name parts go: after the last $a..$d kept
    for (const SubfieldPair& s : field.subfields()) {
        const auto pos = std::find(NAME_CODES.begin(), NAME_CODES.end(), s.code);
        if (pos != NAME_CODES.end()) {
            const auto i = static_cast<std::size_t>(pos - NAME_CODES.begin());
            if (had[i]) continue;
            had[i] = true;
            out.append({s.code, new_values[i].isEmpty() ? s.value : new_values[i]});
            // after_name stays 0 when no name part is kept, so missing parts then go first.
            after_name = out.size();
        } else if (s.code == QLatin1Char('1')) {
            if (had_1) continue;
            had_1 = true;
            out.append({s.code, new_khw_id.isEmpty() ? s.value : new_khw_id});
        } else {
            out.append(s);
        }
    }
    QList<SubfieldPair> missing;
    for (std::size_t i = 0; i < NAME_CODES.size(); ++i) {
        if (!had[i] && !new_values[i].isEmpty()) missing.append({NAME_CODES[i], new_values[i]});
    }
    // Example: [$a, $x, $2] with a new $d gives after_name 1, so the result is [$a, $d, $x, $2].
    for (qsizetype j = 0; j < missing.size(); ++j) out.insert(after_name + j, missing.at(j));
    // Runs after the name insertions, so "before the first $2" counts the inserted parts.
    if (!had_1 && !new_khw_id.isEmpty()) heading_verify::insert_khw_id(out, new_khw_id);
    return MarcField::data_field(QStringLiteral("600"), field.indicator1(), field.indicator2(), out);
}

}  // namespace orb::dbn_600_verify
