#pragma once
// A fake of the National Library's bibliographic data service on 127.0.0.1, speaking its wire
// format: `/api/networks/bibs.marc` (ISO 2709, query `isbnIssn` or `id`, the latter a comma list)
// and `/api/networks/bibs.json` (object with `bibs` and an absolute `nextPage`, paged by `limit`
// and `sinceId`; filters `isbnIssn`, `author`, `title`, `publisher`, `formOfWork`).
//
//   FakeBnService svc;
//   svc.add_record("9788324012345", "b0000001234567", marc_bytes);  // served by both paths
//   svc.fail(FakeBnService::MarcByIsbn, FakeBnService::status(404, "Not Found"));
//   auto bytes = orb::fetch_marc("978-83-240-1234-5", svc.base_url());
//   svc.requests();  // what the client sent
//
// A MARC request that finds nothing answers 200 with an empty body; a JSON search that finds
// nothing answers {"bibs":[],"nextPage":""}.
#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "fakes/fake_http_server.h"

namespace orb::fakes {

class FakeBnService {
  public:
    // Which requests a failure replaces.
    enum Target {
        MarcByIsbn,    // bibs.marc?isbnIssn=...
        MarcById,      // bibs.marc?id=...
        Marc,          // both of the above
        Json,          // bibs.json, first page and next pages
        JsonNextPage,  // bibs.json pages after the first (asked with sinceId)
    };

    // How the JSON search links its pages.
    enum class Paging {
        Normal,        // nextPage with the next sinceId; empty on the last page
        SameAddress,   // every page names its own address as nextPage
        EndlessEmpty,  // after the items run out, ever new next pages with no items
        EndlessFresh,  // ever new next pages, each with new (made up) items
        ForeignHost,   // nextPage on another host (http://127.0.0.2:PORT/...)
        Unencoded,     // as Normal, with the query values written as they are (blanks, "|", "%", "ą")
    };

    FakeBnService();

    // "http://127.0.0.1:PORT", for ServiceEndpoints::bn_base_url.
    QString base_url() const { return server_.base_url(); }

    // A record served on the MARC path by its ISBN and identifier, and as a JSON item (`id`,
    // `isbnIssn`, `title`, `author`, `publisher`, `kind`, `formOfWork`, `marc` in the service's
    // MARC-in-JSON form) on the JSON path. Records are served in the order added.
    void add_record(const QString& isbn, const QString& bn_id, const QByteArray& marc_bytes,
                    const QString& form_of_work = QStringLiteral("Książki"));
    // A JSON item with no MARC record behind it (it should hold at least `id`).
    void add_json_item(const nlohmann::ordered_json& item);

    // Replaces every answer of the target with `response` until clear_failures().
    void fail(Target target, const FakeResponse& response);
    void fail_marc_with(int status, const QByteArray& body) {
        fail(Marc, FakeBnService::status(status, body));
    }
    void fail_json_with(int status, const QByteArray& body) {
        fail(Json, FakeBnService::status(status, body));
    }
    void clear_failures();
    void set_paging(Paging paging);

    // Answers for fail().
    static FakeResponse status(int status, const QByteArray& body);
    static FakeResponse long_polish_error(int status = 500);  // over 200 characters, Polish letters
    static FakeResponse html_page();                          // status 200, an HTML error page
    static FakeResponse empty_body();
    static FakeResponse whitespace_body();
    static FakeResponse slow(int delay_ms, FakeResponse response = empty_body());

    // The body of long_polish_error().
    static QByteArray long_polish_text();

    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    void clear_requests() { server_.clear_requests(); }

    // The real National Library records among the test records (ISO 2709, one record each); a missing
    // file fails the test, naming it, and gives none.
    static QList<QByteArray> polish_records();
    // Splits ISO 2709 bytes at the record terminators (each record keeps its terminator).
    static QList<QByteArray> split_records(const QByteArray& bytes);
    // The first record in the service's MARC-in-JSON form ({"leader", "fields": [{"001": "..."},
    // {"245": {"ind1", "ind2", "subfields": [{"a": "..."}]}}]}).
    static nlohmann::ordered_json marc_in_json(const QByteArray& marc_bytes);

  private:
    struct Entry {
        QString isbn;
        QString id;
        QByteArray marc;
        nlohmann::ordered_json item;
    };

    FakeResponse on_marc(const RecordedRequest& req);
    FakeResponse on_json(const RecordedRequest& req);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::map<Target, FakeResponse> failures_;
    Paging paging_ = Paging::Normal;
    FakeHttpServer server_;  // last: stopped before the state its handlers read goes away
};

}  // namespace orb::fakes
