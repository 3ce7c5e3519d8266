// Arbitrary bytes, read as JSON, into the MARC-in-JSON readers: as an answer of the bibliographic or
// authority search (its `bibs` and `authorities` items), as one item and as a fields array. The
// readers must never fail, whatever the shape, and must keep their own rules: values trimmed, no
// empty value in a list, a VIAF number of digits only, the first value agreeing with the list.
#include <QStringList>

#include <set>
#include <string>

#include "fuzz_support.h"
#include "services/api/marc_json.h"

using orb_fuzz::expect;
using orb_fuzz::expect_trimmed;
namespace mj = orb::marc_json;
using json = mj::json;

namespace {

// The tags and codes the readers are asked for: those the dialogs use, and those the input holds.
void collect_names(const json& fields, std::set<std::string>& tags, std::set<std::string>& codes) {
    if (!fields.is_array()) return;
    for (const json& entry : fields) {
        if (!entry.is_object()) continue;
        for (auto it = entry.begin(); it != entry.end() && tags.size() < 12; ++it) {
            tags.insert(it.key());
            const json& value = it.value();
            if (!value.is_object()) continue;
            const auto subfields = value.find("subfields");
            if (subfields == value.end() || !subfields->is_array()) continue;
            for (const json& sf : *subfields) {
                if (!sf.is_object()) continue;
                for (auto s = sf.begin(); s != sf.end() && codes.size() < 8; ++s) codes.insert(s.key());
            }
        }
    }
}

void read_fields(const json& fields) {
    std::set<std::string> tags{"001", "024", "100", "245", "920"};
    std::set<std::string> codes{"a", "2", "d"};
    collect_names(fields, tags, codes);
    for (const std::string& t : tags) {
        const QString tag = QString::fromStdString(t);
        for (const std::string& c : codes) {
            const QString code = QString::fromStdString(c);
            const QString first = mj::_get_subfield(fields, tag, code);
            const QStringList all = mj::_get_all_subfields(fields, tag, code);
            expect_trimmed(first, "_get_subfield gave an untrimmed value");
            for (const QString& v : all) {
                expect(!v.isEmpty(), "_get_all_subfields gave an empty value");
                expect_trimmed(v, "_get_all_subfields gave an untrimmed value");
            }
            if (!first.isEmpty())
                expect(!all.isEmpty() && all.front() == first,
                       "_get_subfield and _get_all_subfields disagree", first);
        }
    }
    expect_trimmed(mj::_get_khw_id(fields), "_get_khw_id gave an untrimmed value");
    const QString viaf = mj::_extract_viaf(fields);
    for (QChar c : viaf)
        expect(c >= QLatin1Char('0') && c <= QLatin1Char('9'), "VIAF number with a non-digit", viaf);
    if (fields.is_array()) {
        for (const json& entry : fields)
            expect_trimmed(mj::_extract_first_subfield_a(entry), "_extract_first_subfield_a untrimmed");
    }
}

void read_item(const json& item) {
    const json& fields = mj::item_fields(item);
    expect(fields.is_array(), "item_fields is no array");
    read_fields(fields);
    expect_trimmed(mj::_extract_bn_id(item), "_extract_bn_id untrimmed");
    expect_trimmed(mj::_extract_isbn(item), "_extract_isbn untrimmed");
    expect(mj::_extract_author_100a(item) ==
               mj::_get_subfield(fields, QStringLiteral("100"), QStringLiteral("a")),
           "_extract_author_100a differs from 100 $a");
    expect_trimmed(mj::value_text(item), "value_text untrimmed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = orb_fuzz::json_of(orb_fuzz::bytes_of(data, size));
    if (!value) return 0;
    read_item(*value);
    read_fields(*value);
    if (value->is_object()) {
        for (const char* list : {"bibs", "authorities"}) {
            const auto it = value->find(list);
            if (it == value->end() || !it->is_array()) continue;
            for (const json& item : *it) read_item(item);
        }
    }
    return 0;
}
