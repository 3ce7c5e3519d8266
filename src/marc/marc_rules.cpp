#include "marc/marc_rules.h"

#include "marc/iso2709.h"

namespace orb {

ParsedRecord parse_first_record(const QByteArray& marc_bytes) { return ParsedRecord{iso2709::read_first(marc_bytes)}; }

QList<SubfieldPair> iter_subfields(const MarcField& field) {
    if (field.is_control()) return {};
    return field.subfields();
}

void set_subfields(MarcField& field, const QList<SubfieldPair>& pairs) {
    if (field.is_control()) return;
    field.set_subfields(pairs);
}

QString get_first_subfield_a(const MarcRecord& record, const QString& tag) {
    for (const MarcField& f : record.fields()) {
        if (f.tag() != tag || f.is_control()) continue;
        for (const SubfieldPair& p : f.subfields()) {
            if (p.code != QLatin1Char('a')) continue;
            QString v = p.value.trimmed();
            if (!v.isEmpty()) return v;
        }
    }
    return {};
}

QString get_description_from_520_970(const MarcRecord& record) {
    QString d = get_first_subfield_a(record, QStringLiteral("520"));
    if (d.isEmpty()) d = get_first_subfield_a(record, QStringLiteral("970"));
    return d;
}

}  // namespace orb
