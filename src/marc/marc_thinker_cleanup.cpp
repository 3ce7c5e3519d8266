// MarcThinker's save-time rules: the clean-up of fields that imported records bring from other
// library systems, the safe completions that every apply of the editor runs, and the mnemonic text
// form of a record shown in the editor's preview.
#include <QStringList>

#include <algorithm>

#include "marc/marc_thinker.h"

namespace orb {

namespace {

bool has_value(const MarcField& field, char code) {
    return !field.first_value(QLatin1Char(code)).trimmed().isEmpty();
}

// Fields of these tags come from the source library's own system and mean nothing here.
const char* const FOREIGN_SYSTEM_TAGS[] = {"035", "588", "949"};

// Subject headings that carry the source code of their vocabulary.
const char* const SUBJECT_TAGS[] = {"648", "650", "651", "655"};

}  // namespace

bool MarcThinker::_names_own_thesaurus(QChar ind2) { return QStringLiteral("012356").contains(ind2); }

void MarcThinker::apply_safe_completions(MarcRecord& record) const {
    _ensure_040(record);
    record.remove_fields(QStringLiteral("852"));
    _apply_import_cleanup(record);

    const QChar source_code = QLatin1Char('2');
    // A heading of another thesaurus (LCSH, MeSH, ...) stays as it came, in its place: its
    // indicator already names its source, and "DBN" beside it would contradict it.
    for (const char* tag : SUBJECT_TAGS) {
        for (const MarcField& f : record.fields_of(QString::fromLatin1(tag))) {
            if (f.is_control() || !has_value(f, 'a') || has_value(f, '2') ||
                _names_own_thesaurus(f.indicator2()))
                continue;
            QList<SubfieldPair> pairs = f.subfields();
            pairs.append({source_code, policy.subject_source_code});
            record.remove_field(f.id());
            record.append_field(_mk_datafield(f.tag(), f.indicator1(), f.indicator2(), pairs));
        }
    }

    _ensure_980_a_from_080(record);

    // 658 only when its second indicator says the source is named in $2.
    for (const MarcField& f : record.fields_of(QStringLiteral("658"))) {
        if (f.is_control() || !has_value(f, 'a') || f.indicator2() != QLatin1Char('7') || has_value(f, '2'))
            continue;
        QList<SubfieldPair> pairs = f.subfields();
        pairs.append({source_code, policy.subject_source_code});
        record.remove_field(f.id());
        record.append_field(_mk_datafield(f.tag(), f.indicator1(), QLatin1Char('7'), pairs));
    }
}

void MarcThinker::_apply_import_cleanup(MarcRecord& record) const {
    for (const char* tag : FOREIGN_SYSTEM_TAGS) record.remove_fields(QString::fromLatin1(tag));

    const QString isbn_tag = QStringLiteral("020");
    // A 020 that only records a cancelled or invalid ISBN ($z) goes when a valid one stays
    // behind; a 020 that holds an ISBN of its own ($a) beside its $z stays with both.
    const QList<MarcField> isbns = record.fields_of(isbn_tag);
    const bool any_good = std::any_of(isbns.begin(), isbns.end(), [](const MarcField& f) {
        return !f.is_control() && has_value(f, 'a') && !has_value(f, 'z');
    });
    if (isbns.size() >= 2 && any_good) {
        for (const MarcField& f : isbns) {
            if (has_value(f, 'z') && !has_value(f, 'a')) record.remove_field(f.id());
        }
    }

    // Prices ($c) and bindings ($q) are dropped; each 020 keeps its place and its identity (the
    // editor's ISBN entry writes into the 020 it was read from).
    for (const MarcField& f : record.fields_of(isbn_tag)) {
        if (f.is_control() || (!f.has_code('c') && !f.has_code('q'))) continue;
        QList<SubfieldPair> pairs;
        for (const SubfieldPair& p : f.subfields()) {
            if (p.code != QLatin1Char('c') && p.code != QLatin1Char('q')) pairs.append(p);
        }
        MarcField cleaned = f;
        cleaned.set_subfields(_mk_subfields(pairs));
        record.replace_field(cleaned);
    }

    // Links to other catalogues give way to the record's own item page in ours.
    const QString link_tag = QStringLiteral("856");
    record.remove_fields(link_tag);
    const QString isbn = _clean_isbn_for_url(get_first_020_a(record));
    if (!isbn.isEmpty()) {
        record.append_field(
            _mk_datafield(link_tag, QLatin1Char('4'), QLatin1Char('2'),
                          {{'u', policy.catalog_base_url + isbn}, {'y', QStringLiteral("Katalog Orbisca")}}));
    }
}

QString MarcThinker::to_mnemonic(const MarcRecord& record) const {
    QStringList lines{QStringLiteral("=LDR  ") + record.leader()};
    for (const MarcField& f : record.fields()) {
        QString line = QStringLiteral("=") + f.tag() + QStringLiteral("  ");
        if (f.is_control()) {
            line += f.data();
        } else {
            line += f.indicator1();
            line += f.indicator2();
            line += QLatin1Char(' ');
            QStringList subfields;
            for (const SubfieldPair& p : f.subfields())
                subfields.append(QStringLiteral("$") + p.code + p.value);
            line += subfields.join(QLatin1Char(' '));
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace orb
