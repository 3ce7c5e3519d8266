// Arbitrary text as a subfield line of the editor, read with and without the indicator prefix.
// Every line is refused or read; every pair read has a code and a trimmed value, and what the
// editor writes back from the pairs (a "$" of a value doubled) reads again as the same indicators
// and pairs, whatever the values hold: a "$" and a code, a doubled "$", a "$" before a character
// outside the Basic Multilingual Plane (a code is one UTF-16 unit, and such a character is two).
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString line = QString::fromUtf8(orb_fuzz::bytes_of(data, size));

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
