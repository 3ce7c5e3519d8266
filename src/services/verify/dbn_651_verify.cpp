/*
 * Binds the shared heading engine to RULES_651 for geographic headings. Each function forwards to
 * its heading_verify counterpart with these rules, so 651 differs from 650 and 655 only in data,
 * such as trailing commas also being dropped before comparing.
 */
#include "services/verify/dbn_651_verify.h"

namespace orb::dbn_651_verify {

using heading_verify::RULES_651;

std::vector<heading_verify::DescriptorType> type_field() {
    return heading_verify::type_field(RULES_651.own_type);
}

QString _heading_a(const MarcField& field) { return heading_verify::compared_a(field, RULES_651); }

std::optional<QString> _parse_151(const json& item) {
    return heading_verify::parse_authority_a(item, RULES_651);
}

VerificationResult _verify_one(const MarcField& field, const VerifyServices& services) {
    return heading_verify::verify_heading(field, RULES_651, services);
}

MarcField _rebuild_651(const MarcField& field, const QString& new_a, const QString& new_khw_id) {
    // The tag comes from the rules, so the rebuilt field is always a 651.
    return heading_verify::rebuild_heading(field, QString::fromLatin1(RULES_651.tag), new_a, new_khw_id);
}

}  // namespace orb::dbn_651_verify
