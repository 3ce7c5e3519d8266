#pragma once
// A fake Fostra catalogue on 127.0.0.1: the one script /fostra/api.php with the actions
// auth.verify (GET), records.search (GET), records.status (PATCH), and a simple records.create
// (POST JSON) and records.cover (POST multipart), speaking the service's wire format, over a
// FakeHttpServer.
//
//   FakeFostraService fostra;
//   fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 2});
//   fostra.add_record({.idek = "b123", .isbn = "9788324631766", .title = "Lalka", .status = "published",
//                      .marc = bytes});
//   auto rows = orb::search_fostra_catalog({"jan", "k1"}, fostra.api_url(), {.title = "Lalka"});
//   fostra.requests("records.search")  // what the client sent
//   fostra.records()                    // what the catalogue holds
//   fostra.fail_next("records.search", FakeFostraService::refusal(409, "Konflikt"));
//
// The service's own behaviour:
// - Every action checks `login` and `apikey` (query for GET, JSON body for PATCH): unknown gives
//   401 {"ok":false,"error":"Nieprawidłowy login/apikey."}, an inactive account 403
//   {"ok":false,"error":"Konto API jest nieaktywne."}.
// - auth.verify: 200 {"ok":true,"user_lvl":…,"full_name":…,"email":…}; keys left out when the
//   account does not set them.
// - records.search: filters `status` (exact, service vocabulary), `author`, `title`, `publisher`
//   (case-insensitive substrings), `hash` (case-insensitive equal), `idek` and `isbn` (equal, isbn
//   without hyphens), `q` (every blank-separated word occurs in title, authors, publisher,
//   work_type, isbn or idek); empty filters are ignored. Records in the order added; `offset`
//   (default 0) and `limit` (default 50, at most 500) page them; `include_marc` = "1" adds
//   `marc_b64`. Answer: 200 {"ok":true,"results":[…],"total":N}.
// - records.status: body {"record_id","status","login","apikey"}; levels 1 and 2 only (else 403
//   "Brak uprawnień do zmiany statusu."), status one of review/published/archived/draft (else
//   400), unknown record 404 "Nie znaleziono rekordu.", a record that already has the status
//   409 "Rekord ma już status {status}.", else 200 {"ok":true,"message":"Status rekordu zmieniony
//   na {status}."} and the stored record changes.
// - records.create: body {"record":{…},"contributors":[…],"series":[…],"subjects":[…],
//   "audience":[…],"physical_description":{…},"login","apikey"[,"replace_id"]}. A body that is not
//   such an object (a list key that is no list, a record without a text `title` or without a
//   `marc_blob` in strict Base64, a `status` outside review/published/archived/draft, a
//   `replace_id` that is no whole number) gives 400 "Nieprawidłowe dane żądania."; keys left out
//   are allowed. Stores the record's idek, isbn, title, work_type, publisher, language, hash,
//   status (default "review") and marc_blob, authors from the "main_person" contributors joined by
//   "; ". A hash another record already has gives 409 "Rekord o tym hashu już istnieje.", a
//   replace_id that names no record 404; else 201 {"ok":true,"id":N} (200 when a record is
//   replaced, same id).
// - records.cover: query login, apikey, record_id and the file part `cover` with a file name;
//   unknown record 404, no part (or one without a file name) 400, a content type other than
//   image/jpeg, image/png, image/gif or image/webp 415; else the record keeps the bytes, their
//   type and file name and gets cover_url "/covers/{id}.jpg", 200 {"ok":true,"cover_url":…}.
// - The catalogue's web site (web_url(), ServiceEndpoints::fostra_base_url) serves an uploaded
//   cover at its cover_url (GET, with its content type) and whatever add_web_file adds.
// - A wrong method gives 405, an unknown action 400; both with an `error`.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "fakes/fake_http_server.h"

namespace orb::fakes {

struct FakeFostraAccount {
    QString login{};
    QString apikey{};
    QJsonValue user_lvl = 1;  // QJsonValue::Undefined leaves the key out; any JSON value is sent as is
    QString full_name{};      // empty: key left out
    QString email{};          // empty: key left out
    bool active = true;
};

struct FakeFostraRecord {
    qint64 id = 0;  // 0: the service gives the next free identifier
    QString idek{};
    QString isbn{};
    QString title{};
    QString authors{};
    QString status = QStringLiteral("review");  // service vocabulary
    QString created_at = QStringLiteral("2026-01-02 10:00:00");
    QString cover_url{};
    QString language{};
    QString work_type{};
    QString publisher{};
    QString hash{};
    // Sent as `marc_b64` (standard Base64) with include_marc; empty: key left out.
    QByteArray marc{};
    // Keys added to, or replacing, the row in every answer (a broken marc_b64, an odd id).
    QJsonObject extra{};
    QByteArray cover{};        // bytes received by records.cover
    QByteArray cover_type{};   // their content type
    QString cover_filename{};  // the file name the part carried
};

class FakeFostraService {
  public:
    FakeFostraService();

    // "http://127.0.0.1:PORT/fostra/api.php", the value for ServiceEndpoints::fostra_api_url.
    QString api_url() const;
    FakeHttpServer& server() { return server_; }
    // "http://127.0.0.1:PORT", the catalogue's web site (ServiceEndpoints::fostra_base_url).
    QString web_url() const { return server_.base_url(); }
    // A page of the web site: GET `path` gets `response` (a cover image, a slow or broken answer).
    void add_web_file(const QString& path, const FakeResponse& response);

    void add_account(const FakeFostraAccount& account);
    // Returns the record's identifier.
    qint64 add_record(FakeFostraRecord record);
    std::optional<FakeFostraRecord> record(qint64 id) const;
    // The catalogue's staff removes the record (no action of the script does): it is found no more,
    // and a cover sent to its identifier is refused with 404.
    void remove_record(qint64 id);
    // Every record the catalogue holds now, in the order added: what tests count, whatever the
    // requests were and however their answers went.
    std::vector<FakeFostraRecord> records() const;

    // The next `times` requests of the action get `response` instead of the service's answer
    // (times < 0: every request from now on). Scripted answers are used in the order given.
    void fail_next(const QString& action, const FakeResponse& response, int times = 1);
    // The next `times` requests of the action are carried out as the service would (a create
    // stores its record) but answered with `response` instead: an answer that never reaches the
    // client (dropped(), or slow() past the client's time-out) after the work was done. Kept in
    // the same order as fail_next's answers.
    void carry_out_then(const QString& action, const FakeResponse& response, int times = 1);
    // Replaces the service's behaviour for an action; the handler may call answer() for the usual one.
    void set_handler(const QString& action, Handler handler);
    // A faulty service that ignores `offset` and always sends the first page.
    void set_ignore_offset(bool ignore);

    // The service's own answer to a request (no scripted faults, no handlers).
    FakeResponse answer(const RecordedRequest& request);

    // Requests to the script, in order; with an action, only those naming it.
    std::vector<RecordedRequest> requests(const QString& action = {}) const;
    void clear_requests() { server_.clear_requests(); }

    // Answers for fail_next and handlers.
    static FakeResponse refusal(int status, const QString& error);  // {"ok":false,"error":…}
    static FakeResponse html_page(int status = 200);                // a web server's error page
    static FakeResponse not_json(int status = 200);                 // plain text
    static FakeResponse slow(FakeResponse response, int delay_ms);  // answered late
    static FakeResponse dropped();                                  // connection closed mid-answer

  private:
    FakeResponse dispatch(const RecordedRequest& request);
    FakeResponse verify(const RecordedRequest& request);
    FakeResponse search(const RecordedRequest& request);
    FakeResponse change_status(const RecordedRequest& request);
    FakeResponse create(const RecordedRequest& request);
    FakeResponse upload_cover(const RecordedRequest& request);
    // The account named by the credentials, or the refusal to send.
    std::optional<FakeResponse> refuse_account(const QString& login, const QString& apikey,
                                               const FakeFostraAccount** account) const;
    // A JSON body naming a known account, or the refusal to send; fills `body` and `account`.
    std::optional<FakeResponse> refuse_json_body(const RecordedRequest& request, QJsonObject* body,
                                                 const FakeFostraAccount** account) const;
    QJsonObject row_of(const FakeFostraRecord& record, bool include_marc) const;

    mutable std::mutex mutex_;
    std::vector<FakeFostraAccount> accounts_;
    std::vector<FakeFostraRecord> records_;
    qint64 next_id_ = 1;
    bool ignore_offset_ = false;
    struct Scripted {
        FakeResponse response;
        int times;
        bool carry_out;  // the service's own answer runs first, then `response` is sent
    };
    std::map<QString, std::vector<Scripted>> scripted_;
    std::map<QString, Handler> handlers_;
    FakeHttpServer server_;  // last: stopped before the state its handlers read goes away
};

}  // namespace orb::fakes
