#pragma once
// Verification of 650 headings (topical terms) against authority field 150 and the DBN descriptors;
// the rules are RULES_650 of the shared engine.
#include <QString>

#include <optional>
#include <vector>

#include "marc/marc_record.h"
#include "services/verify/heading_verify.h"

namespace orb::dbn_650_verify {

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
inline const QString& ST_MISMATCH = heading_verify::ST_MISMATCH_A;

// The wrong-type search's types in precedence: heading_verify::type_field() of this module's own
// type, the seven others.
std::vector<heading_verify::DescriptorType> type_field();

// The heading's $a as compared and shown (also in the dialog's waiting row).
QString _heading_a(const MarcField& field);

// The authority item's 150 $a, or nothing.
std::optional<QString> _parse_150(const json& item);

// One heading's outcome; throws ServiceError only on a suggest answer of an unexpected shape.
VerificationResult _verify_one(const MarcField& field, const VerifyServices& services);

// The corrected 650 heading; the given one is not changed.
MarcField _rebuild_650(const MarcField& field, const QString& new_a, const QString& new_khw_id);

}  // namespace orb::dbn_650_verify
