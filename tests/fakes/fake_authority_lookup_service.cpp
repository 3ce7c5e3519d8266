/*
 * Serves the authority search route of one FakeHttpServer, either from a list of (key, value,
 * item) entries or from one fixed response set by respond(). The route is registered in the
 * constructor, and on_search holds mutex_ while it reads the entries, the fixed response and the
 * delay that the setters write under the same lock. set_delay sets a minimum delay for every
 * answer.
 */
#include "fakes/fake_authority_lookup_service.h"

namespace orb::fakes {

using json = nlohmann::ordered_json;

FakeAuthorityLookupService::FakeAuthorityLookupService() {
    server_.route("GET", QStringLiteral("/api/institutions/authorities.json"),
                  [this](const RecordedRequest& req) { return on_search(req); });
}

json FakeAuthorityLookupService::item(const QString& id, const QList<Field>& fields) {
    json list = json::array();
    // An empty id gives no 001 field, but the item's "id" member is still written, as an empty
    // string.
    if (!id.isEmpty()) list.push_back({{"001", id.toStdString()}});
    for (const Field& f : fields) {
        json subs = json::array();
        for (const SubfieldPair& s : f.second)
            subs.push_back({{QString(s.code).toStdString(), s.value.toStdString()}});
        // Indicators are always blank, and each subfield becomes a one-member object keyed by its
        // code.
        list.push_back({{f.first.toStdString(), {{"ind1", " "}, {"ind2", " "}, {"subfields", subs}}}});
    }
    return {{"id", id.toStdString()}, {"marc", {{"leader", "00000nz  a2200000n  4500"}, {"fields", list}}}};
}

FakeAuthorityLookupService::Field FakeAuthorityLookupService::viaf_024(const QString& number) {
    return {QStringLiteral("024"),
            {{'a', QStringLiteral("http://viaf.org/viaf/") + number}, {'2', QStringLiteral("viaf")}}};
}

void FakeAuthorityLookupService::add(const QString& key, const QString& value, const json& item) {
    std::lock_guard lock(mutex_);
    entries_.push_back({key, value, item});
}

void FakeAuthorityLookupService::respond(const FakeResponse& response) {
    std::lock_guard lock(mutex_);
    response_ = response;
}

void FakeAuthorityLookupService::clear_response() {
    std::lock_guard lock(mutex_);
    response_.reset();
}

void FakeAuthorityLookupService::set_delay(int delay_ms) {
    std::lock_guard lock(mutex_);
    delay_ms_ = delay_ms;
}

FakeResponse FakeAuthorityLookupService::on_search(const RecordedRequest& req) {
    std::lock_guard lock(mutex_);
    FakeResponse response;
    if (response_) {
        response = *response_;
    } else {
        json list = json::array();
        // The outer loop over entries keeps the order of addition, and the break lets each entry
        // match at most once. With entries (name, Prus, A) and (title, Lalka, B), a request for
        // name=Prus and title=Lalka gets [A, B].
        for (const Entry& e : entries_) {
            for (const auto& [key, value] : req.query) {
                if (key == e.key && value == e.value) {
                    list.push_back(e.item);
                    break;
                }
            }
        }
        const json answer{{"authorities", list}, {"nextPage", ""}};
        response = FakeResponse::json(QByteArray::fromStdString(answer.dump()));
    }
    // The larger delay wins, so set_delay never shortens a fixed response's own delay: 200 ms set
    // on the response with 50 ms from set_delay stays 200.
    response.delay_ms = std::max(response.delay_ms, delay_ms_);
    return response;
}

}  // namespace orb::fakes
