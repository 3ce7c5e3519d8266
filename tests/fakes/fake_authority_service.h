#pragma once
// Fakes on 127.0.0.1 of the two services the heading verifications ask, each on its own port as in
// production: the National Library's authority search `/api/institutions/authorities.json`
// (answered by `id`: {"authorities": [item], "nextPage": ""}, an unknown number giving an empty
// list) and the DBN descriptor suggest service `/khw/suggest` (answered by `searchedText`:
// {"suggests": {"subject_descriptor": [{"preferredName": ..., "nlpId": ...}], ...}}, an unknown
// text giving an empty `suggests`).
//
//   FakeAuthorityService svc;
//   svc.add_authority("a0000001046917", "150", {{'a', "Zamki"}});
//   svc.set_suggests("Zamki", {{"subject_descriptor", {FakeAuthorityService::descriptor("Zamki", "a1")}}});
//   svc.fail(FakeAuthorityService::Suggest, FakeResponse::json("{}", 500));
//   svc.requests(FakeAuthorityService::Authorities);  // what was sent there
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "fakes/fake_http_server.h"
#include "marc/marc_record.h"

namespace orb::fakes {

class FakeAuthorityService {
  public:
    enum Target { Authorities, Suggest };

    FakeAuthorityService();

    QString authority_base_url() const { return authorities_.base_url(); }  // ServiceEndpoints::bn_base_url
    QString suggest_base_url() const { return suggest_.base_url(); }        // ServiceEndpoints::dbn_base_url

    // An authority record with 001 = id and one data field, as the service's item
    // ({"id", "marc": {"leader", "fields": [{"001": id}, {tag: {"ind1", "ind2", "subfields"}}]}}).
    static nlohmann::ordered_json authority_item(const QString& id, const QString& tag,
                                                 const QList<SubfieldPair>& subfields);
    void add_authority(const QString& id, const QString& tag, const QList<SubfieldPair>& subfields);
    // Any item (of any shape) served for the number.
    void add_authority_item(const QString& id, const nlohmann::ordered_json& item);

    // One suggest item.
    static nlohmann::ordered_json descriptor(const QString& preferred_name, const QString& nlp_id);
    // The `suggests` member answered when `searchedText` is exactly `searched_text`.
    void set_suggests(const QString& searched_text, const nlohmann::ordered_json& suggests);

    // Replaces every answer of the target with `response` until clear_failures().
    void fail(Target target, const FakeResponse& response);
    void clear_failures();

    std::vector<RecordedRequest> requests(Target target) const;
    void clear_requests();
    // Forgets every record, suggest answer, failure and request.
    void clear();

  private:
    FakeResponse on_authorities(const RecordedRequest& req);
    FakeResponse on_suggest(const RecordedRequest& req);
    std::optional<FakeResponse> failure(Target target) const;

    mutable std::mutex mutex_;
    std::map<QString, nlohmann::ordered_json> authority_items_;
    std::map<QString, nlohmann::ordered_json> suggests_;
    std::map<Target, FakeResponse> failures_;
    // Last: stopped before the state their handlers read goes away.
    FakeHttpServer authorities_;
    FakeHttpServer suggest_;
};

}  // namespace orb::fakes
