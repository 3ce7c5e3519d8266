#pragma once
// Verification of 600 headings (personal names) against authority field 100 and the DBN person
// descriptors. A name is compared by its four parts $a, $b, $c and $d, each without trailing
// blanks, commas and periods; a person found by the suggest service is fetched once more by its
// number, so the correction carries the authority's full 100.
#include <QString>

#include <optional>
#include <vector>

#include "marc/marc_record.h"
#include "services/verify/heading_verify.h"

namespace orb::dbn_600_verify {

using heading_verify::_rekey_field;
using heading_verify::json;
using heading_verify::ST_ERROR;
using heading_verify::ST_NO_ID;
using heading_verify::ST_NOT_FOUND;
using heading_verify::ST_OK;
using heading_verify::ST_PENDING;
using heading_verify::ST_WRONG_TYPE;
using heading_verify::VerificationResult;
using heading_verify::VerifyServices;
inline const QString& ST_MISMATCH = heading_verify::ST_MISMATCH_NAME;

inline constexpr const char* OWN_TYPE = "personal_descriptor";

// The wrong-type search's types in precedence: heading_verify::type_field() of this module's own
// type, the seven others.
std::vector<heading_verify::DescriptorType> type_field();

// The four name parts of an authority's 100.
struct Name100 {
    QString a, b, c, d;
};

// Trimmed, then every trailing blank, comma and period removed.
QString _norm(const QString& s);
// A trailing dates group that opens with four digits, such as "(1900-1980)", removed, then trimmed.
QString _strip_dates(const QString& text);
// The non-empty values joined with one blank each.
QString _format_name(const QString& a, const QString& b, const QString& c, const QString& d);
// The heading as shown: its first $a, $b, $c and $d, unchanged, through _format_name.
QString _heading_a(const MarcField& field);

// The authority item's 100 $a (required), $b, $c, $d, or nothing.
std::optional<Name100> _parse_100(const json& item);

// One heading's outcome; throws ServiceError only on a suggest answer of an unexpected shape.
VerificationResult _verify_one(const MarcField& field, const VerifyServices& services);

// The corrected 600 heading from a result's bn_raw_a..d and new_khw_id; the given one is not changed.
MarcField _rebuild_600(const MarcField& field, const VerificationResult& result);

}  // namespace orb::dbn_600_verify
