// Arbitrary text as a subfield line of the editor, read with and without the indicator prefix.
// Every line is refused or read; every pair read has a code and a trimmed value, and what the
// editor writes back from the pairs (a "$" of a value doubled) reads again as the same indicators
// and pairs, whatever the values hold: a "$" and a code, a doubled "$", a "$" before a character
// outside the Basic Multilingual Plane (a code is one UTF-16 unit, and such a character is two).
//
// The same text is also a loaded field: its first two characters the indicators, the rest its
// subfields, each begun by U+001F and its code, as a record stores them. The line the load shows
// for it, with an indicator prefix and without one, is read back to that field with the box's
// losses (values trimmed, empty subfields dropped, a line break in a value one blank, "#" and "_"
// indicators blank) or refused; an indicator no prefix holds is always refused.
#include "fuzz_support.h"
#include "marc/marc_editor_shared.h"

using orb_fuzz::expect;
namespace ed = orb::editor;

namespace {

void check_pairs(const QList<orb::SubfieldPair>& pairs) {
    for (const orb::SubfieldPair& p : pairs) {
        expect(p.code != QLatin1Char('$') && !p.code.isSpace(), "pair with an odd code", QString(p.code));
        expect(!p.value.isEmpty() && p.value == p.value.trimmed(), "pair with an empty or untrimmed value",
               p.value);
    }
}

const QChar BLANK = QLatin1Char(' ');

bool is_held_indicator(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('#') ||
           c == QLatin1Char('_') || c == BLANK;
}

QChar as_read(QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('_') ? BLANK : c; }

// The loaded field's line as the box shows it, read back: the field with the box's losses, or refused.
void check_loaded_line(const QString& shown, QChar ind1, QChar ind2, const QList<orb::SubfieldPair>& pairs) {
    const ed::LineRead<ed::SubfieldLine> read = ed::_parse_subfield_line_with_ind(shown);
    if (read.refused()) return;
    expect(is_held_indicator(ind1) && is_held_indicator(ind2), "an indicator no prefix holds is read",
           shown.left(200));
    QList<orb::SubfieldPair> kept;
    for (const orb::SubfieldPair& p : pairs) {
        const QString value = ed::_one_line(p.value).trimmed();
        if (!value.isEmpty()) kept.append({p.code, value});
    }
    expect(read->ind1 == as_read(ind1) && read->ind2 == as_read(ind2) && read->pairs == kept,
           "a loaded line reads back as another field", shown.left(200));
}

void check_loaded_field(const QString& text) {
    if (text.size() < 2) return;
    QList<orb::SubfieldPair> pairs;
    for (const QString& piece : text.mid(2).split(QChar(0x1F), Qt::SkipEmptyParts))
        pairs.append({piece.at(0), piece.mid(1)});
    // The load shows no line for a field whose line would be empty.
    const QString plain = ed::_one_line_of(pairs);
    if (plain.isEmpty()) return;
    check_loaded_line(ed::_one_line_of_with_ind(text.at(0), text.at(1), pairs), text.at(0), text.at(1),
                      pairs);
    // Without a prefix when every 385 of the record has blank indicators.
    check_loaded_line(plain, BLANK, BLANK, pairs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString line = QString::fromUtf8(orb_fuzz::bytes_of(data, size));
    check_loaded_field(line);

    // Every line is refused, at a place inside it, or read to pairs whose written tokens read the same.
    const ed::LineRead<QList<orb::SubfieldPair>> plain = ed::_parse_subfield_line(line);
    if (const ed::LineRefusal* refusal = plain.refusal()) {
        expect(refusal->place >= 0 && refusal->place < line.size() && !refusal->advice.isEmpty(),
               "refusal outside its line", line.left(200));
    } else {
        check_pairs(*plain);
        const ed::LineRead<QList<orb::SubfieldPair>> again =
            ed::_parse_subfield_line(ed::_format_subfield_line(*plain));
        expect(!again.refused() && *again == *plain, "written tokens read back otherwise", line.left(200));
    }

    const ed::LineRead<ed::SubfieldLine> with_ind = ed::_parse_subfield_line_with_ind(line);
    if (const ed::LineRefusal* refusal = with_ind.refusal()) {
        expect(refusal->place >= 0 && refusal->place < line.size() && !refusal->advice.isEmpty(),
               "refusal outside its line", line.left(200));
        return 0;
    }
    check_pairs(with_ind->pairs);
    if (!with_ind->pairs.isEmpty()) {
        const QString written =
            ed::_format_subfield_line_with_ind(with_ind->ind1, with_ind->ind2, with_ind->pairs);
        const ed::LineRead<ed::SubfieldLine> again = ed::_parse_subfield_line_with_ind(written);
        expect(!again.refused() && again->prefixed && again->ind1 == with_ind->ind1 &&
                   again->ind2 == with_ind->ind2 && again->pairs == with_ind->pairs,
               "written line reads back otherwise", written.left(200));
    }
    return 0;
}
