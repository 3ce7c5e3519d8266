/*
 * Fakes a catalogue script at one path, dispatching every HTTP method by the "action" query value.
 * dispatch first consults per-action queues of scripted responses, then a per-action custom
 * handler, and otherwise the built-in table in answer, which checks the method and calls the
 * matching handler. Accounts, records and the id counter are shared under mutex_; handlers
 * authenticate through refuse_account, taking login and apikey from the query or, via
 * refuse_json_body, from the JSON body. Tests can seed and inspect records directly, and each
 * uploaded cover becomes a further GET route on the same server.
 */
#include "fakes/fake_fostra_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace orb::fakes {

namespace {

const QString SCRIPT_PATH = QStringLiteral("/fostra/api.php");
// Page size for search when no limit is given; MAX_PAGE caps any larger limit.
constexpr int DEFAULT_PAGE = 50;
constexpr int MAX_PAGE = 500;

FakeResponse json_answer(const QJsonObject& object, int status = 200) {
    return FakeResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

bool contains_ci(const QString& haystack, const QString& needle) {
    return haystack.contains(needle, Qt::CaseInsensitive);
}

QString without_hyphens(QString s) { return s.remove(QLatin1Char('-')).trimmed(); }

// Accepts only non-empty text whose length is a multiple of 4, that decodes without error and
// encodes back to the same bytes, so text with missing or altered padding is refused.
bool is_strict_base64(const QString& text) {
    const QByteArray data = text.toLatin1();
    if (data.isEmpty() || data.size() % 4 != 0) return false;
    const auto decoded = QByteArray::fromBase64Encoding(
        data, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return static_cast<bool>(decoded) && decoded.decoded.toBase64() == data;
}

// The shape the catalogue's create script insists on; keys left out are allowed.
bool well_formed_create(const QJsonObject& body) {
    // A "record" object with a string title and a strict Base64 marc_blob is required; optional
    // keys are checked only for type when present. replace_id may be absent, null or a whole
    // number, so 7 passes while 7.5 and "7" fail.
    if (!body.value("record").isObject()) return false;
    for (const char* key : {"contributors", "series", "subjects", "audience"}) {
        if (body.contains(key) && !body.value(key).isArray()) return false;
    }
    if (body.contains("physical_description") && !body.value("physical_description").isObject()) return false;
    const QJsonValue replace = body.value("replace_id");
    if (!replace.isUndefined() && !replace.isNull() &&
        (!replace.isDouble() || replace.toDouble() != static_cast<double>(replace.toInteger())))
        return false;
    const QJsonObject rec = body.value("record").toObject();
    if (!rec.value("title").isString()) return false;
    if (!rec.value("marc_blob").isString() || !is_strict_base64(rec.value("marc_blob").toString()))
        return false;
    static const QStringList STATUSES = {"review", "published", "archived", "draft"};
    if (rec.contains("status") && !STATUSES.contains(rec.value("status").toString())) return false;
    return true;
}

}  // namespace

FakeFostraService::FakeFostraService() {
    server_.route("*", SCRIPT_PATH, [this](const RecordedRequest& request) { return dispatch(request); });
}

QString FakeFostraService::api_url() const { return server_.base_url() + SCRIPT_PATH; }

void FakeFostraService::add_account(const FakeFostraAccount& account) {
    std::lock_guard lock(mutex_);
    accounts_.push_back(account);
}

qint64 FakeFostraService::add_record(FakeFostraRecord record) {
    std::lock_guard lock(mutex_);
    // Id 0 asks for the next free id; an explicit id moves next_id_ past it, so after seeding id
    // 100 the next assigned id is 101.
    if (record.id == 0) record.id = next_id_;
    next_id_ = std::max(next_id_, record.id + 1);
    records_.push_back(record);
    return record.id;
}

std::optional<FakeFostraRecord> FakeFostraService::record(qint64 id) const {
    std::lock_guard lock(mutex_);
    for (const auto& r : records_) {
        if (r.id == id) return r;
    }
    return std::nullopt;
}

void FakeFostraService::remove_record(qint64 id) {
    std::lock_guard lock(mutex_);
    // Removes every record with that id; an unknown id changes nothing.
    std::erase_if(records_, [id](const FakeFostraRecord& r) { return r.id == id; });
}

std::vector<FakeFostraRecord> FakeFostraService::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void FakeFostraService::fail_next(const QString& action, const FakeResponse& response, int times) {
    std::lock_guard lock(mutex_);
    // Entries queue per action and are used front first; `times` is counted down in dispatch.
    scripted_[action].push_back({response, times, false});
}

void FakeFostraService::carry_out_then(const QString& action, const FakeResponse& response, int times) {
    std::lock_guard lock(mutex_);
    scripted_[action].push_back({response, times, true});
}

void FakeFostraService::set_handler(const QString& action, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[action] = std::move(handler);
}

void FakeFostraService::set_ignore_offset(bool ignore) {
    std::lock_guard lock(mutex_);
    ignore_offset_ = ignore;
}

std::vector<RecordedRequest> FakeFostraService::requests(const QString& action) const {
    std::vector<RecordedRequest> out;
    // Only requests to the script path are listed, so cover and web-file fetches are excluded; an
    // empty action lists all script requests.
    for (const auto& r : server_.requests()) {
        if (r.path != SCRIPT_PATH) continue;
        if (action.isEmpty() || r.query_value(QStringLiteral("action")) == action) out.push_back(r);
    }
    return out;
}

FakeResponse FakeFostraService::refusal(int status, const QString& error) {
    return json_answer({{"ok", false}, {"error", error}}, status);
}

FakeResponse FakeFostraService::html_page(int status) {
    return FakeResponse::text(
        "<!DOCTYPE html><html><head><title>Błąd</title></head><body><h1>Serwis "
        "chwilowo niedostępny</h1></body></html>",
        status, "text/html; charset=utf-8");
}

FakeResponse FakeFostraService::not_json(int status) {
    return FakeResponse::text("Parse error: syntax error, unexpected end of file", status);
}

FakeResponse FakeFostraService::slow(FakeResponse response, int delay_ms) {
    response.delay_ms = delay_ms;
    return response;
}

FakeResponse FakeFostraService::dropped() {
    // The server closes the connection instead of sending this empty body.
    FakeResponse r = FakeResponse::json("");
    r.drop_connection = true;
    return r;
}

// Scripted entries and the handler copy are taken under the lock, but the handler or answer runs
// after it is released, because the built-in handlers lock mutex_ themselves and std::mutex is not
// recursive.
FakeResponse FakeFostraService::dispatch(const RecordedRequest& request) {
    const QString action = request.query_value(QStringLiteral("action"));
    Handler handler;
    std::optional<FakeResponse> after_carrying_out;
    {
        std::lock_guard lock(mutex_);
        auto it = scripted_.find(action);
        if (it != scripted_.end() && !it->second.empty()) {
            Scripted& next = it->second.front();
            const FakeResponse scripted = next.response;
            const bool carry_out = next.carry_out;
            // A positive count is used up and the entry removed at zero, so times=2 serves twice
            // before the next queued entry; a count of 0 or less is never decremented and repeats
            // on every call.
            if (next.times > 0 && --next.times == 0) it->second.erase(it->second.begin());
            // A plain failure returns without running the action, so no state changes.
            if (!carry_out) return scripted;
            // A carry-out entry lets the action run and change state, but the client receives the
            // scripted response instead of the real one.
            after_carrying_out = scripted;
        }
        auto h = handlers_.find(action);
        if (h != handlers_.end()) handler = h->second;
    }
    const FakeResponse served = handler ? handler(request) : answer(request);
    return after_carrying_out ? *after_carrying_out : served;
}

FakeResponse FakeFostraService::answer(const RecordedRequest& request) {
    // Each action is bound to one method; a known action with another method gets 405, and an
    // unknown action gets 400.
    static const struct {
        const char* action;
        const char* method;
        FakeResponse (FakeFostraService::*serve)(const RecordedRequest&);
    } ACTIONS[] = {
        {"auth.verify", "GET", &FakeFostraService::verify},
        {"records.search", "GET", &FakeFostraService::search},
        {"records.status", "PATCH", &FakeFostraService::change_status},
        {"records.create", "POST", &FakeFostraService::create},
        {"records.cover", "POST", &FakeFostraService::upload_cover},
    };
    const QString action = request.query_value(QStringLiteral("action"));
    for (const auto& a : ACTIONS) {
        if (action != QLatin1String(a.action)) continue;
        if (request.method != a.method) return refusal(405, QStringLiteral("Metoda niedozwolona."));
        return (this->*a.serve)(request);
    }
    return refusal(400, QStringLiteral("Nieznana akcja."));
}

// Called with mutex_ held by every caller; the pointer it sets points into accounts_. An empty
// login never matches, and the first account with matching login and apikey decides: inactive
// gives 403, active passes, and no match gives 401.
std::optional<FakeResponse> FakeFostraService::refuse_account(const QString& login, const QString& apikey,
                                                              const FakeFostraAccount** account) const {
    for (const auto& a : accounts_) {
        if (!login.isEmpty() && a.login == login && a.apikey == apikey) {
            if (!a.active) return refusal(403, QStringLiteral("Konto API jest nieaktywne."));
            *account = &a;
            return std::nullopt;
        }
    }
    return refusal(401, QStringLiteral("Nieprawidłowy login/apikey."));
}

FakeResponse FakeFostraService::verify(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const FakeFostraAccount* account = nullptr;
    if (auto refused =
            refuse_account(request.query_value("login"), request.query_value("apikey"), &account)) {
        return *refused;
    }
    QJsonObject out{{"ok", true}};
    // user_lvl, full_name and email appear only when the account sets them.
    if (!account->user_lvl.isUndefined()) out["user_lvl"] = account->user_lvl;
    if (!account->full_name.isEmpty()) out["full_name"] = account->full_name;
    if (!account->email.isEmpty()) out["email"] = account->email;
    return json_answer(out);
}

QJsonObject FakeFostraService::row_of(const FakeFostraRecord& r, bool include_marc) const {
    QJsonObject row{
        {"id", r.id},
        {"idek", r.idek},
        {"isbn", r.isbn},
        {"title", r.title},
        {"authors", r.authors},
        {"status", r.status},
        {"created_at", r.created_at},
        {"cover_url", r.cover_url},
        {"language", r.language},
        {"work_type", r.work_type},
        {"publisher", r.publisher},
        {"hash", r.hash},
    };
    // marc_b64 is added only when asked for and the record holds MARC bytes.
    if (include_marc && !r.marc.isEmpty()) row["marc_b64"] = QString::fromLatin1(r.marc.toBase64());
    // Extra members are written last, so they can overwrite a standard column, e.g. extra
    // {"status": 5} replaces status.
    for (auto it = r.extra.begin(); it != r.extra.end(); ++it) row[it.key()] = it.value();
    return row;
}

FakeResponse FakeFostraService::search(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const FakeFostraAccount* account = nullptr;
    if (auto refused =
            refuse_account(request.query_value("login"), request.query_value("apikey"), &account)) {
        return *refused;
    }
    const auto param = [&](const char* key) {
        return request.query_value(QString::fromLatin1(key)).trimmed();
    };
    // Every parameter is trimmed; an empty one does not filter.
    const QString status = param("status");
    const QString author = param("author");
    const QString title = param("title");
    const QString publisher = param("publisher");
    const QString hash = param("hash");
    const QString idek = param("idek");
    const QString isbn = without_hyphens(param("isbn"));
    const QStringList words = param("q").split(QLatin1Char(' '), Qt::SkipEmptyParts);

    std::vector<const FakeFostraRecord*> matches;
    for (const auto& r : records_) {
        // status and idek must match exactly, hash matches ignoring case, author, title and
        // publisher by case-insensitive substring, and ISBNs are compared with hyphens removed.
        if (!status.isEmpty() && r.status != status) continue;
        if (!author.isEmpty() && !contains_ci(r.authors, author)) continue;
        if (!title.isEmpty() && !contains_ci(r.title, title)) continue;
        if (!publisher.isEmpty() && !contains_ci(r.publisher, publisher)) continue;
        if (!hash.isEmpty() && r.hash.compare(hash, Qt::CaseInsensitive) != 0) continue;
        if (!idek.isEmpty() && r.idek != idek) continue;
        if (!isbn.isEmpty() && without_hyphens(r.isbn) != isbn) continue;
        const QString text =
            QStringList{r.title, r.authors, r.publisher, r.work_type, r.isbn, r.idek}.join(' ');
        bool all_words = true;
        // Every word of q, split on blanks, must occur somewhere in the joined fields, in any
        // order.
        for (const QString& w : words) all_words = all_words && contains_ci(text, w);
        if (!all_words) continue;
        matches.push_back(&r);
    }

    bool ok = false;
    qint64 offset = request.has_query("offset") ? param("offset").toLongLong(&ok) : 0;
    // A present but non-numeric or negative offset is refused before any page is built.
    if (request.has_query("offset") && (!ok || offset < 0)) {
        return refusal(400, QStringLiteral("Nieprawidłowy offset."));
    }
    qint64 limit = request.has_query("limit") ? param("limit").toLongLong(&ok) : DEFAULT_PAGE;
    // A present limit below 1 is refused; a larger one is then capped at MAX_PAGE.
    if (request.has_query("limit") && (!ok || limit < 1))
        return refusal(400, QStringLiteral("Nieprawidłowy limit."));
    limit = std::min<qint64>(limit, MAX_PAGE);
    // The offset is validated first, so a bad offset is still refused, but a valid one then always
    // gives the first page.
    if (ignore_offset_) offset = 0;

    const bool include_marc = param("include_marc") == QLatin1String("1");
    QJsonArray results;
    // With 120 matches, offset=100 and the default limit 50, rows 100 to 119 are returned while
    // total stays 120.
    for (qint64 i = offset; i < static_cast<qint64>(matches.size()) && i < offset + limit; ++i) {
        results.append(row_of(*matches[static_cast<size_t>(i)], include_marc));
    }
    return json_answer({{"ok", true}, {"results", results}, {"total", static_cast<qint64>(matches.size())}});
}

std::optional<FakeResponse> FakeFostraService::refuse_json_body(const RecordedRequest& request,
                                                                QJsonObject* body,
                                                                const FakeFostraAccount** account) const {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    // Invalid JSON and a JSON array both give 400 before any credentials are checked.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return refusal(400, QStringLiteral("Nieprawidłowe dane żądania."));
    }
    *body = doc.object();
    // JSON-body actions read credentials from the body; a missing or non-string login becomes
    // empty and is refused with 401.
    return refuse_account(body->value("login").toString(), body->value("apikey").toString(), account);
}

FakeResponse FakeFostraService::change_status(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    QJsonObject body;
    const FakeFostraAccount* account = nullptr;
    if (auto refused = refuse_json_body(request, &body, &account)) return *refused;
    // An account without user_lvl counts as level 1; a value that is not a number becomes 0 and is
    // refused.
    const int lvl = account->user_lvl.isUndefined() ? 1 : account->user_lvl.toInt(0);
    if (lvl != 1 && lvl != 2) return refusal(403, QStringLiteral("Brak uprawnień do zmiany statusu."));
    const QString status = body.value("status").toString();
    static const QStringList STATUSES = {"review", "published", "archived", "draft"};
    if (!STATUSES.contains(status)) return refusal(400, QStringLiteral("Nieprawidłowy status."));
    const QJsonValue id = body.value("record_id");
    // record_id must be a JSON number; a string id such as "5" is refused.
    if (!id.isDouble()) return refusal(400, QStringLiteral("Nieprawidłowe record_id."));
    for (auto& r : records_) {
        if (r.id != id.toInteger()) continue;
        // Setting the status a record already has gives 409 and leaves the record untouched.
        if (r.status == status) return refusal(409, QStringLiteral("Rekord ma już status %1.").arg(status));
        r.status = status;
        return json_answer(
            {{"ok", true}, {"message", QStringLiteral("Status rekordu zmieniony na %1.").arg(status)}});
    }
    return refusal(404, QStringLiteral("Nie znaleziono rekordu."));
}

FakeResponse FakeFostraService::create(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    QJsonObject body;
    const FakeFostraAccount* account = nullptr;
    if (auto refused = refuse_json_body(request, &body, &account)) return *refused;
    if (!well_formed_create(body)) return refusal(400, QStringLiteral("Nieprawidłowe dane żądania."));
    const QJsonObject rec = body.value("record").toObject();
    // The shape check accepts a blank title, so a title that is only whitespace is refused here.
    if (rec.value("title").toString().trimmed().isEmpty())
        return refusal(400, QStringLiteral("Brak tytułu rekordu."));

    FakeFostraRecord stored;
    stored.idek = rec.value("idek").toString();
    stored.isbn = rec.value("isbn").toString();
    stored.title = rec.value("title").toString();
    stored.work_type = rec.value("work_type").toString();
    stored.publisher = rec.value("publisher").toString();
    stored.language = rec.value("language").toString();
    stored.hash = rec.value("hash").toString();
    // A record sent without status is stored as "review".
    stored.status = rec.value("status").toString(QStringLiteral("review"));
    // marc_blob was already checked as strict Base64 in well_formed_create.
    stored.marc = QByteArray::fromBase64(rec.value("marc_blob").toString().toLatin1(),
                                         QByteArray::AbortOnBase64DecodingErrors);
    QStringList authors;
    // Only contributors with type_code "main_person" become authors, joined with "; ".
    for (const QJsonValue& c : body.value("contributors").toArray()) {
        if (c.toObject().value("type_code").toString() == QLatin1String("main_person")) {
            authors << c.toObject().value("name").toString();
        }
    }
    stored.authors = authors.join(QStringLiteral("; "));

    const QJsonValue replace = body.value("replace_id");
    FakeFostraRecord* target = nullptr;
    // A given replace_id must name an existing record or the request gets 404; if ids repeat, the
    // last such record is the target.
    if (!replace.isUndefined() && !replace.isNull()) {
        for (auto& r : records_) {
            if (replace.isDouble() && r.id == replace.toInteger()) target = &r;
        }
        if (!target) return refusal(404, QStringLiteral("Nie znaleziono rekordu do zastąpienia."));
    }
    for (const auto& r : records_) {
        // The hash must be unique ignoring case, except against the record being replaced; an
        // empty hash skips this check.
        if (&r != target && !stored.hash.isEmpty() && r.hash.compare(stored.hash, Qt::CaseInsensitive) == 0) {
            return refusal(409, QStringLiteral("Rekord o tym hashu już istnieje."));
        }
    }
    // A replacement keeps the old id and created_at, but every other field, covers included, comes
    // from the new request; it answers 200 where a new record answers 201.
    if (target) {
        stored.id = target->id;
        stored.created_at = target->created_at;
        *target = stored;
        return json_answer({{"ok", true}, {"id", stored.id}}, 200);
    }
    // New records take the counter, so an id set by add_record is never handed out again.
    stored.id = next_id_++;
    records_.push_back(stored);
    return json_answer({{"ok", true}, {"id", stored.id}}, 201);
}

FakeResponse FakeFostraService::upload_cover(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const FakeFostraAccount* account = nullptr;
    if (auto refused =
            refuse_account(request.query_value("login"), request.query_value("apikey"), &account)) {
        return *refused;
    }
    // Credentials come from the query here; the multipart part "cover" must carry a file name.
    const RecordedPart* part = request.part("cover");
    if (!part || part->filename.isEmpty()) return refusal(400, QStringLiteral("Brak pliku okładki."));
    static const QList<QByteArray> IMAGE_TYPES = {"image/jpeg", "image/png", "image/gif", "image/webp"};
    if (!IMAGE_TYPES.contains(part->content_type))
        return refusal(415, QStringLiteral("Nieobsługiwany typ pliku okładki."));
    bool ok = false;
    // A non-numeric record_id makes every record skip, so the answer is 404.
    const qint64 id = request.query_value("record_id").toLongLong(&ok);
    for (auto& r : records_) {
        if (!ok || r.id != id) continue;
        r.cover = part->content;
        r.cover_type = part->content_type;
        r.cover_filename = part->filename;
        // The address always ends in ".jpg", whatever the uploaded type.
        r.cover_url = QStringLiteral("/covers/%1.jpg").arg(id);
        // The route reads the record through record(id) when fetched, so it serves the latest
        // cover, and 404 once the record is removed or has no cover.
        server_.route("GET", r.cover_url, [this, id](const RecordedRequest&) {
            const std::optional<FakeFostraRecord> stored = record(id);
            if (!stored || stored->cover.isEmpty()) return FakeResponse::text("not found", 404);
            return FakeResponse::text(stored->cover, 200, stored->cover_type);
        });
        return json_answer({{"ok", true}, {"cover_url", r.cover_url}});
    }
    return refusal(404, QStringLiteral("Nie znaleziono rekordu."));
}

void FakeFostraService::add_web_file(const QString& path, const FakeResponse& response) {
    // Serves a fixed response for GET on any extra path of the same server.
    server_.route("GET", path, response);
}

}  // namespace orb::fakes
