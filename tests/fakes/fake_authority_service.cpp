/*
 * Runs two FakeHttpServer instances, one per Target, each routed in the constructor to its
 * handler. Tests store authority items by id and suggest answers by exact searched text, and
 * fail() overrides a target's answers; the three maps are guarded by mutex_. Each handler checks
 * its target's failure first and only then looks up its map under the lock. Requests are recorded
 * by the servers themselves, so clear() empties the maps under the lock and the request logs after
 * releasing it.
 */
#include "fakes/fake_authority_service.h"

namespace orb::fakes {

namespace {

using json = nlohmann::ordered_json;

std::string utf8(const QString& s) { return s.toStdString(); }

QByteArray body_of(const json& answer) { return QByteArray::fromStdString(answer.dump()); }

}  // namespace

FakeAuthorityService::FakeAuthorityService() {
    authorities_.route("GET", QStringLiteral("/api/institutions/authorities.json"),
                       [this](const RecordedRequest& req) { return on_authorities(req); });
    suggest_.route("GET", QStringLiteral("/khw/suggest"),
                   [this](const RecordedRequest& req) { return on_suggest(req); });
}

// The item always holds exactly two fields, 001 and the one data field, the latter with blank
// indicators.
json FakeAuthorityService::authority_item(const QString& id, const QString& tag,
                                          const QList<SubfieldPair>& subfields) {
    json subs = json::array();
    for (const SubfieldPair& s : subfields) subs.push_back({{utf8(QString(s.code)), utf8(s.value)}});
    json fields = json::array();
    fields.push_back({{"001", utf8(id)}});
    fields.push_back({{utf8(tag), {{"ind1", " "}, {"ind2", " "}, {"subfields", subs}}}});
    return {{"id", utf8(id)}, {"marc", {{"leader", "00000nz  a2200000n  4500"}, {"fields", fields}}}};
}

void FakeAuthorityService::add_authority(const QString& id, const QString& tag,
                                         const QList<SubfieldPair>& subfields) {
    add_authority_item(id, authority_item(id, tag, subfields));
}

void FakeAuthorityService::add_authority_item(const QString& id, const json& item) {
    std::lock_guard lock(mutex_);
    // Adding the same id again replaces the earlier item.
    authority_items_[id] = item;
}

json FakeAuthorityService::descriptor(const QString& preferred_name, const QString& nlp_id) {
    return {{"preferredName", utf8(preferred_name)}, {"nlpId", utf8(nlp_id)}, {"sourceName", "DBN"}};
}

void FakeAuthorityService::set_suggests(const QString& searched_text, const json& suggests) {
    std::lock_guard lock(mutex_);
    // The same text set again replaces the earlier answer.
    suggests_[searched_text] = suggests;
}

void FakeAuthorityService::fail(Target target, const FakeResponse& response) {
    std::lock_guard lock(mutex_);
    failures_[target] = response;
}

void FakeAuthorityService::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

std::vector<RecordedRequest> FakeAuthorityService::requests(Target target) const {
    return target == Authorities ? authorities_.requests() : suggest_.requests();
}

void FakeAuthorityService::clear_requests() {
    authorities_.clear_requests();
    suggest_.clear_requests();
}

void FakeAuthorityService::clear() {
    {
        std::lock_guard lock(mutex_);
        authority_items_.clear();
        suggests_.clear();
        failures_.clear();
    }
    clear_requests();
}

// Returns a copy, so the caller does not keep the lock while it sends the failure.
std::optional<FakeResponse> FakeAuthorityService::failure(Target target) const {
    std::lock_guard lock(mutex_);
    const auto it = failures_.find(target);
    if (it == failures_.end()) return std::nullopt;
    return it->second;
}

FakeResponse FakeAuthorityService::on_authorities(const RecordedRequest& req) {
    // A set failure wins over any stored item; failure() has released the lock before the lookup
    // below takes it again.
    if (auto f = failure(Authorities)) return *f;
    json list = json::array();
    // Without an `id` parameter the list stays empty.
    if (req.has_query(QStringLiteral("id"))) {
        std::lock_guard lock(mutex_);
        const auto it = authority_items_.find(req.query_value(QStringLiteral("id")));
        if (it != authority_items_.end()) list.push_back(it->second);
    }
    return FakeResponse::json(body_of({{"authorities", list}, {"nextPage", ""}}));
}

FakeResponse FakeAuthorityService::on_suggest(const RecordedRequest& req) {
    if (auto f = failure(Suggest)) return *f;
    json suggests = json::object();
    {
        std::lock_guard lock(mutex_);
        // Matching is exact: there is no case folding or trimming of the searched text.
        const auto it = suggests_.find(req.query_value(QStringLiteral("searchedText")));
        if (it != suggests_.end()) suggests = it->second;
    }
    // The answer echoes the request's own searchedText, even when no suggests were set for it.
    return FakeResponse::json(body_of(
        {{"searchedText", utf8(req.query_value(QStringLiteral("searchedText")))}, {"suggests", suggests}}));
}

}  // namespace orb::fakes
