#pragma once
// Parsing the first record of MARC 21 bytes and the plain subfield helpers shared by the
// application, plus a few record rules kept for completeness (the live rules are MarcThinker's).
#include <QByteArray>
#include <QList>
#include <QString>

#include "marc/marc_record.h"

namespace orb {

struct ParsedRecord {
    MarcRecord record;
};

// The first record in the bytes; throws InputError when there is none or it cannot be read.
ParsedRecord parse_first_record(const QByteArray& marc_bytes);

// The pairs of a data field in order, values as held; a control field gives an empty list.
QList<SubfieldPair> iter_subfields(const MarcField& field);

// Replaces the whole subfield list of a data field, exactly as passed.
void set_subfields(MarcField& field, const QList<SubfieldPair>& pairs);

// The first $a of the tag's fields that is not empty after trimming, trimmed; or empty text.
QString get_first_subfield_a(const MarcRecord& record, const QString& tag);

// get_first_subfield_a of 520, or of 970 when that is empty.
QString get_description_from_520_970(const MarcRecord& record);

// Record rules offered by the module and not called by the running application.
void normalize_record_subfields(MarcRecord& record);
void apply_040_optional(MarcRecord& record, const QString& inst_mod, const QString& std_kat);
void ensure_710_e_publisher(MarcRecord& record);
void ensure_subject_2_dbn(MarcRecord& record);
void ensure_980_a_from_080_a(MarcRecord& record);
void apply_description_to_520_970(MarcRecord& record, const QString& desc);

}  // namespace orb
