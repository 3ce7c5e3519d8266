/*
 * Reads the first record out of MARC bytes and offers subfield helpers that treat a control field
 * as having no subfields, plus rules that complete 040, 710 $e, subject $2, 980 $a and 520/970.
 * Rules that change several fields first collect their identities and then look each one up, so
 * the changes run only after the walk over the field list has ended.
 */
#include "marc/marc_rules.h"

#include <initializer_list>

#include "marc/iso2709.h"

namespace orb {

ParsedRecord parse_first_record(const QByteArray& marc_bytes) {
    return ParsedRecord{iso2709::read_first(marc_bytes)};
}

QList<SubfieldPair> iter_subfields(const MarcField& field) {
    if (field.is_control()) return {};
    return field.subfields();
}

void set_subfields(MarcField& field, const QList<SubfieldPair>& pairs) {
    // A control field is left as it is, so a rule writing through this helper never gives a
    // control field subfields.
    if (field.is_control()) return;
    field.set_subfields(pairs);
}

// Every field of the tag is searched, not only the first: a 520 whose only $a is "  " followed by
// a 520 with $a "Text" gives "Text".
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
    // A 520 whose $a values are all blank counts as absent here, so 970 is used.
    if (d.isEmpty()) d = get_first_subfield_a(record, QStringLiteral("970"));
    return d;
}

namespace {

const QChar CODE_A = QLatin1Char('a');

// With trim a value of blanks counts as empty: $e " " counts when trim is false and does not when
// it is true.
bool has_nonempty(const MarcField& field, QChar code, bool trim) {
    for (const SubfieldPair& p : field.subfields()) {
        if (p.code == code && !(trim ? p.value.trimmed() : p.value).isEmpty()) return true;
    }
    return false;
}

// The pairs without any of the code, then the code with its new value at the end.
QList<SubfieldPair> with_code_last(const MarcField& field, QChar code, const QString& value) {
    // For example $a x $b y $a z with code a and value v gives $b y $a v; every earlier $a is
    // dropped, not only the first.
    QList<SubfieldPair> pairs;
    for (const SubfieldPair& p : iter_subfields(field)) {
        if (p.code != code) pairs.append(p);
    }
    pairs.append({code, value});
    return pairs;
}

// Each field of one of the tags that is a data field, in record order, changed in place.
template <typename Fn>
void for_each_data_field(MarcRecord& record, std::initializer_list<const char*> tags, Fn fn) {
    QList<FieldId> ids;
    for (const MarcField& f : record.fields()) {
        if (f.is_control()) continue;
        // The break records a field once even when the tag list repeats its tag.
        for (const char* t : tags) {
            if (f.tag() == QLatin1String(t)) {
                ids.append(f.id());
                break;
            }
        }
    }
    for (FieldId id : ids) {
        // A field whose identity no longer resolves is skipped.
        if (MarcField* f = record.field_by_id(id)) fn(*f);
    }
}

// The first data field of the tag; a new one with blank indicators at the end when there is none.
MarcField& first_or_appended(MarcRecord& record, const QString& tag) {
    // 0 here marks that no data field of the tag was found; a control field with the same tag does
    // not count.
    FieldId id = 0;
    for (const MarcField& f : record.fields()) {
        if (f.tag() == tag && !f.is_control()) {
            id = f.id();
            break;
        }
    }
    if (id == 0) id = record.append_field(MarcField::data_field(tag, QLatin1Char(' '), QLatin1Char(' ')));
    return *record.field_by_id(id);
}

}  // namespace

void normalize_record_subfields(MarcRecord& record) {
    QList<FieldId> ids;
    for (const MarcField& f : record.fields()) {
        // Fields without subfields are skipped; the rest get a list of the same pairs, values
        // untrimmed.
        if (!f.is_control() && !f.subfields().isEmpty()) ids.append(f.id());
    }
    for (FieldId id : ids) {
        MarcField* f = record.field_by_id(id);
        QList<SubfieldPair> pairs;
        for (const SubfieldPair& p : iter_subfields(*f)) pairs.append({p.code, p.value});
        set_subfields(*f, pairs);
    }
}

void apply_040_optional(MarcRecord& record, const QString& inst_mod, const QString& std_kat) {
    const QString mod = inst_mod.trimmed();
    const QString kat = std_kat.trimmed();
    // Nothing happens when both are blank, so no empty 040 is created.
    if (mod.isEmpty() && kat.isEmpty()) return;

    // The reference points into the record and stays usable because no field is added or removed
    // before set_subfields.
    MarcField& f = first_or_appended(record, QStringLiteral("040"));
    QList<SubfieldPair> pairs = iter_subfields(f);
    if (!kat.isEmpty()) {
        bool replaced = false;
        // Every $e is overwritten, not only the first; $e is appended only when the field has
        // none.
        for (SubfieldPair& p : pairs) {
            if (p.code == QLatin1Char('e')) {
                p.value = kat;
                replaced = true;
            }
        }
        if (!replaced) pairs.append({QLatin1Char('e'), kat});
    }
    if (!mod.isEmpty()) {
        const SubfieldPair* last_d = nullptr;
        for (const SubfieldPair& p : pairs) {
            if (p.code == QLatin1Char('d')) last_d = &p;
        }
        // Only the last $d is compared: $d A $d B with mod A appends another $d A. Nothing is
        // appended before the comparison, so last_d still points into pairs.
        if (!last_d || last_d->value.trimmed() != mod) pairs.append({QLatin1Char('d'), mod});
    }
    set_subfields(f, pairs);
}

void ensure_710_e_publisher(MarcRecord& record) {
    for_each_data_field(record, {"710"}, [](MarcField& f) {
        // trim is true, so a 710 whose $e is only blanks keeps that $e and gets a second $e
        // appended.
        if (has_nonempty(f, QLatin1Char('e'), true)) return;
        QList<SubfieldPair> pairs = iter_subfields(f);
        pairs.append({QLatin1Char('e'), QStringLiteral("Wydawca")});
        set_subfields(f, pairs);
    });
}

void ensure_subject_2_dbn(MarcRecord& record) {
    for_each_data_field(record, {"648", "650", "651", "655"}, [](MarcField& f) {
        // A heading needs a non-empty $a and no non-empty $2; values are not trimmed, so a $2 of "
        // " already blocks the new one.
        if (!has_nonempty(f, CODE_A, false) || has_nonempty(f, QLatin1Char('2'), false)) return;
        QList<SubfieldPair> pairs = iter_subfields(f);
        pairs.append({QLatin1Char('2'), QStringLiteral("DBN")});
        set_subfields(f, pairs);
    });
}

void ensure_980_a_from_080_a(MarcRecord& record) {
    const QString udc = get_first_subfield_a(record, QStringLiteral("080"));
    if (udc.isEmpty()) return;
    const QString tag = QStringLiteral("980");
    bool any = false;
    FieldId target = 0;
    // The first 980 data field without a non-empty $a is the target; the UDC becomes its last
    // subfield, after any empty $a is removed.
    for (const MarcField& f : record.fields()) {
        if (f.tag() != tag || f.is_control()) continue;
        any = true;
        if (!has_nonempty(f, CODE_A, false)) {
            target = f.id();
            break;
        }
    }
    if (!any) {
        record.append_field(MarcField::data_field(tag, QLatin1Char(' '), QLatin1Char(' '), {{CODE_A, udc}}));
    } else if (MarcField* f = record.field_by_id(target)) {
        set_subfields(*f, with_code_last(*f, CODE_A, udc));
    }
}

void apply_description_to_520_970(MarcRecord& record, const QString& desc) {
    const QString text = desc.trimmed();
    if (text.isEmpty()) return;
    // Both tags get the same text, in their first data field or a new one at the end.
    for (const char* tag : {"520", "970"}) {
        MarcField& f = first_or_appended(record, QLatin1String(tag));
        set_subfields(f, with_code_last(f, CODE_A, text));
    }
}

}  // namespace orb
