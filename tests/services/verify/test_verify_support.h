/*
 * Gives the verification tests a fixture around one fake authority service, plus gtest printers
 * for results and fields. A test builds VerifyServices from the fake's addresses and runs a
 * verification. It then compares what the fake recorded for a target with queries built by by_id
 * and suggest.
 */
#pragma once
// Shared pieces of the heading verification tests: the fake services behind a VerifyServices, a
// heading builder, and readable printing of results and fields.
#include <gtest/gtest.h>

#include <ostream>

#include "fakes/fake_authority_service.h"
#include "marc/marc_record.h"
#include "services/service_endpoints.h"
#include "services/verify/heading_verify.h"
#include "support/print_text.h"

namespace orb::heading_verify {

inline void PrintTo(const VerificationResult& r, std::ostream* os) {
    // Empty optionals print as a dash and present ones in quotes, so an absent value and an empty
    // string look different in failure messages.
    auto opt = [](const std::optional<QString>& v) {
        return v ? "\"" + v->toStdString() + "\"" : std::string("-");
    };
    *os << "{status \"" << r.status.toStdString() << "\", a \"" << r.a.toStdString() << "\", khw_id \""
        << r.khw_id.toStdString() << "\", bn_a \"" << r.bn_a.toStdString() << "\", new_khw_id \""
        << r.new_khw_id.toStdString() << "\", correct_field " << opt(r.correct_field) << ", bn_raw "
        << opt(r.bn_raw_a) << " " << opt(r.bn_raw_b) << " " << opt(r.bn_raw_c) << " " << opt(r.bn_raw_d)
        << "}";
}

}  // namespace orb::heading_verify

namespace orb {

// A field prints as its tag, both indicators in brackets, then each subfield as "$code value", for
// example 650 [ 7] $a Zamki.
inline void PrintTo(const MarcField& f, std::ostream* os) {
    *os << f.tag().toStdString() << " [" << QString(f.indicator1()).toStdString()
        << QString(f.indicator2()).toStdString() << "]";
    for (const SubfieldPair& s : f.subfields())
        *os << " $" << QString(s.code).toStdString() << " " << s.value.toStdString();
}

}  // namespace orb

namespace orb::verify_test {

using Query = QList<QPair<QString, QString>>;
using heading_verify::VerificationResult;
using heading_verify::VerifyServices;
using json = nlohmann::ordered_json;

// The first indicator is always blank; the second is '7' unless given.
inline MarcField heading(const QString& tag, QList<SubfieldPair> subfields, QChar ind2 = QLatin1Char('7')) {
    return MarcField::data_field(tag, QLatin1Char(' '), ind2, std::move(subfields));
}

// The fake services, reached the way the application reaches them: through its endpoints.
class VerifyTest : public ::testing::Test {
  protected:
    fakes::FakeAuthorityService svc;

    // Each call sets the fake's two addresses as bn_base_url and dbn_base_url on otherwise default
    // endpoints.
    VerifyServices services() const {
        ServiceEndpoints endpoints;
        endpoints.bn_base_url = svc.authority_base_url();
        endpoints.dbn_base_url = svc.suggest_base_url();
        return VerifyServices::from(endpoints);
    }

    // Keeps only the query of each recorded request, in the order the fake returns them.
    std::vector<Query> queries(fakes::FakeAuthorityService::Target target) const {
        std::vector<Query> out;
        for (const auto& r : svc.requests(target)) out.push_back(r.query);
        return out;
    }

    // The expected query of a lookup by identifier, asking for a single result.
    static Query by_id(const QString& id) { return {{"id", id}, {"limit", "1"}}; }
    static Query suggest(const QString& text) { return {{"searchedText", text}, {"sourceName", "DBN"}}; }
};

}  // namespace orb::verify_test
