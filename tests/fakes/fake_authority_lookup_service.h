#pragma once
// A fake on 127.0.0.1 of the National Library's authority search as the lookups use it:
// `/api/institutions/authorities.json` answered by `name`, `title` or `subject` with
// {"authorities": [items...], "nextPage": ""}. The items served are those added for any of the
// request's (key, value) pairs, in the order they were added; a query nobody added gives an empty list.
//
//   FakeAuthorityLookupService svc;
//   svc.add("name", "Prus", FakeAuthorityLookupService::item("a1", {{"100", {{'a', "Prus, Bolesław"}}}}));
//   svc.respond(FakeResponse::json("null"));  // every answer from now on
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <vector>

#include "fakes/fake_http_server.h"
#include "marc/marc_record.h"

namespace orb::fakes {

class FakeAuthorityLookupService {
  public:
    using Field = QPair<QString, QList<SubfieldPair>>;

    FakeAuthorityLookupService();

    QString base_url() const { return server_.base_url(); }  // ServiceEndpoints::bn_base_url

    // An authority item with 001 = id (none when id is empty) and the data fields in order.
    static nlohmann::ordered_json item(const QString& id, const QList<Field>& fields);
    // An 024 field naming VIAF with the URI of the number.
    static Field viaf_024(const QString& number);

    void add(const QString& key, const QString& value, const nlohmann::ordered_json& item);
    // Replaces every answer with `response` until clear_response().
    void respond(const FakeResponse& response);
    void clear_response();
    // Delays every answer (the items stay the same).
    void set_delay(int delay_ms);

    std::vector<RecordedRequest> requests() const { return server_.requests(); }

  private:
    FakeResponse on_search(const RecordedRequest& req);

    mutable std::mutex mutex_;
    struct Entry {
        QString key;
        QString value;
        nlohmann::ordered_json item;
    };
    std::vector<Entry> entries_;
    std::optional<FakeResponse> response_;
    int delay_ms_ = 0;
    FakeHttpServer server_;  // last: stopped before the state its handler reads goes away
};

}  // namespace orb::fakes
