#include "services/api/fostra_client.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/errors.h"
#include "services/api/bn_client.h"
#include "services/api/fostra_payload.h"
#include "services/json_truth.h"

Q_LOGGING_CATEGORY(lc_fostra, "orb.fostra")

namespace orb {

using nlohmann::ordered_json;

namespace {

constexpr int LOGGED_BODY_CHARS = 200;

QString env_text(const char* name) { return qEnvironmentVariable(name).trimmed(); }

// The account's values as the request carries them, for masking in messages and logs.
struct Secrets {
    QString login;
    QString apikey;
};

Secrets secrets_of(const http::Query& query) {
    Secrets s;
    for (const auto& [key, value] : query) {
        if (key == QLatin1String(AUTH_LOGIN_FIELD)) s.login = value;
        if (key == QLatin1String(AUTH_APIKEY_FIELD)) s.apikey = value;
    }
    return s;
}

QString masked(const QString& text, const Secrets& s) { return _redact_credentials(text, s.login, s.apikey); }

QString body_excerpt(const QByteArray& body, const Secrets& s) {
    return masked(QString::fromUtf8(body.left(LOGGED_BODY_CHARS * 4)).left(LOGGED_BODY_CHARS), s);
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// A gateway's answer in place of the service's: it may have passed the request on, and the service
// may have done it.
bool is_gateway_status(long status) { return status == 502 || status == 503 || status == 504; }

// The catalogue's `ok` counts only as the value true, not as any true-like value (is_true_like):
// the service sends true or false, and an `ok` of "1" or 1 is no answer that granted access or ran
// the search.
bool ok_is_true(const ordered_json& answer) {
    if (!answer.is_object()) return false;
    const auto it = answer.find("ok");
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

// The text of `key` when the answer is an object and the value is present and not blank.
QString non_empty_text(const ordered_json& answer, const char* key) {
    if (!answer.is_object()) return {};
    const auto it = answer.find(key);
    if (it == answer.end()) return {};
    return _json_text(*it).trimmed();
}

QString member_text(const ordered_json& row, const char* key) {
    const auto it = row.find(key);
    return it == row.end() ? QString() : _json_text(*it);
}

std::string to_json_string(const QString& text) { return text.toStdString(); }

int clamp_limit(int limit) { return std::clamp(limit, 1, FOSTRA_MAX_PAGE_SIZE); }

// `results` of a search answer: the list, an empty list for a missing or empty value, nothing
// when it is something else.
std::optional<ordered_json> results_of(const ordered_json& answer) {
    const auto it = answer.find("results");
    if (it == answer.end() || !is_true_like(*it)) return ordered_json::array();
    if (it->is_array()) return *it;
    return std::nullopt;
}

// What makes a row the same record on another page: its `id`, or the whole row without one.
std::string row_identity(const ordered_json& row) {
    const auto it = row.find("id");
    if (it != row.end() && !it->is_null()) return "id:" + it->dump();
    return "row:" + row.dump();
}

void append(http::Query& query, const char* key, const QString& value) {
    query.append({QString::fromLatin1(key), value});
}

bool in_base64_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::optional<QByteArray> decode_base64_strict(const QByteArray& data) {
    if (data.isEmpty() || data.size() % 4 != 0) return std::nullopt;
    qsizetype padding = 0;
    while (padding < data.size() && data[data.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return std::nullopt;
    for (qsizetype i = 0; i < data.size() - padding; ++i) {
        if (!in_base64_alphabet(data[i])) return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(
        data, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded;
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------------------------

QString _api_url(const QString& default_url) {
    const QString from_env = env_text("ORB_FOSTRA_API_URL");
    return from_env.isEmpty() ? default_url.trimmed() : from_env;
}

QList<http::Header> _headers() {
    QString agent = env_text("ORB_FOSTRA_USER_AGENT");
    if (agent.isEmpty()) agent = QString::fromUtf8(FOSTRA_DEFAULT_USER_AGENT);
    return {{"User-Agent", agent.toUtf8()}};
}

http::Query _auth_params(const FostraAuth& auth) {
    const QString login = auth.login.trimmed();
    const QString apikey = auth.apikey.trimmed();
    if (login.isEmpty() || apikey.isEmpty()) throw InputError(QString::fromUtf8(FOSTRA_MISSING_CREDENTIALS));
    return {{QString::fromLatin1(AUTH_LOGIN_FIELD), login}, {QString::fromLatin1(AUTH_APIKEY_FIELD), apikey}};
}

namespace {

// The forms a value takes in a query string: as it is, percent-encoded, and form-encoded (blank as "+").
QStringList query_forms(const QString& value) {
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    QStringList forms{value, encoded};
    QString plus = encoded;
    plus.replace(QLatin1String("%20"), QLatin1String("+"));
    forms.append(plus);
    forms.removeDuplicates();
    return forms;
}

// `login=<login>` (and `login%3D<login>` inside an address that is itself a parameter) wherever the
// login is a request parameter: after the start, "?", "&" (also encoded) or a character that cannot
// belong to a query, and ending where its value ends. Percent escapes compare without regard to case.
QRegularExpression login_parameter_pattern(const QString& login) {
    QStringList values;
    for (const QString& form : query_forms(login)) values.append(QRegularExpression::escape(form));
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(login));
    const QString twice = QString::fromLatin1(QUrl::toPercentEncoding(encoded));
    if (twice != encoded) values.append(QRegularExpression::escape(twice));
    // A value goes on as long as characters of a query value follow; a period ends it only when no
    // such character comes after it (the end of a sentence).
    const QString value_char = QStringLiteral("[A-Za-z0-9_~%+\\-]");
    const QString pattern = QStringLiteral("(?:(?<![A-Za-z0-9_.~%+\\-])|(?<=%3F)|(?<=%26))(") +
                            QRegularExpression::escape(QString::fromLatin1(AUTH_LOGIN_FIELD)) +
                            QStringLiteral("(?:=|%3D))(?:") + values.join(QLatin1Char('|')) +
                            QStringLiteral(")(?!") + value_char + QStringLiteral("|\\.") + value_char +
                            QStringLiteral(")");
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

QString _redact_credentials(const QString& text, const QString& login, const QString& apikey) {
    QString out = text;
    // The key is masked wherever it stands, in every form a request may carry it. It goes first: a
    // login that happens to sit inside the key must not leave the key's rest behind.
    const QString key = apikey.trimmed();
    if (!key.isEmpty()) {
        out.replace(key, QStringLiteral("***"));
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(key));
        if (encoded != key) out.replace(encoded, QStringLiteral("***"), Qt::CaseInsensitive);
    }
    // The login only as a request parameter: in a message of the service it is the user's own name,
    // and a short login ("an") would otherwise be cut out of every word that holds it.
    const QString name = login.trimmed();
    if (!name.isEmpty()) out.replace(login_parameter_pattern(name), QStringLiteral("\\1***"));
    return out;
}

std::optional<ordered_json> _read_json_answer(const QByteArray& body) {
    ordered_json value = ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    if (!is_true_like(value)) return ordered_json::object();  // the service's "nothing"
    return value;
}

QString _extract_error_from_response(const QByteArray& body) {
    const std::optional<ordered_json> answer = _read_json_answer(body);
    if (!answer || !answer->is_object()) return QString::fromUtf8(body).trimmed();
    QString text = non_empty_text(*answer, "error");
    if (text.isEmpty()) text = non_empty_text(*answer, "message");
    return text;
}

bool _is_html_page(const QByteArray& body) {
    // The body alone decides: a script that forgets its content type sends its JSON or its plain
    // refusal as text/html, and a proxy may send its page under any type. No answer of the
    // service's begins with "<"; every page and every warning the host prints before the JSON does.
    qsizetype at = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < body.size() && std::isspace(static_cast<unsigned char>(body[at]))) ++at;
    return at < body.size() && body[at] == '<';
}

QString _json_text(const ordered_json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

std::optional<qint64> _json_whole_number(const ordered_json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(v);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 v =
            QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (ok) return v;
    }
    return std::nullopt;
}

QString _map_status_to_new(const QString& status) {
    const QString s = status.trimmed().toLower();
    static const struct {
        const char* input;
        const char* status;
    } TABLE[] = {
        {"", "review"},
        {"raw", "review"},
        {"review", "review"},
        {"niezweryfikowany", "review"},
        {"accepted", "published"},
        {"verified", "published"},
        {"published", "published"},
        {"archived", "archived"},
        {"rejected", "archived"},
    };
    for (const auto& row : TABLE) {
        if (s == QLatin1String(row.input)) return QString::fromLatin1(row.status);
    }
    return s;
}

QString _map_status_to_legacy(const QString& status) {
    const QString s = status.trimmed().toLower();
    static const struct {
        const char* input;
        const char* status;
    } TABLE[] = {{"review", "raw"}, {"published", "zweryfikowany"}, {"archived", "rejected"}};
    for (const auto& row : TABLE) {
        if (s == QLatin1String(row.input)) return QString::fromLatin1(row.status);
    }
    return s;
}

FostraSearchRow _normalize_search_row(const ordered_json& row) {
    FostraSearchRow out = row.is_object() ? row : ordered_json::object();
    out["author"] = to_json_string(member_text(row, "authors").trimmed());
    out["kind"] = to_json_string(member_text(row, "work_type"));
    out["publication_address"] = to_json_string(member_text(row, "publisher"));
    out["status"] = to_json_string(_map_status_to_legacy(member_text(row, "status")));
    out["language"] = to_json_string(member_text(row, "language").trimmed());
    return out;
}

std::optional<QByteArray> _decode_marc_b64(const QString& text) {
    const QByteArray data = text.toUtf8();
    std::optional<QByteArray> bytes = decode_base64_strict(data);
    if (!bytes) {
        // Data wrapped over lines or padded with blanks: drop whatever is not Base64 and try again;
        // the padding must still be right.
        QByteArray kept;
        kept.reserve(data.size());
        for (char c : data) {
            if (in_base64_alphabet(c) || c == '=') kept.append(c);
        }
        bytes = decode_base64_strict(kept);
    }
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    return bytes;
}

ordered_json _request_json(const QByteArray& method, const QString& default_url, const http::Query& query,
                           int timeout_ms) {
    const Secrets secrets = secrets_of(query);
    http::Request request;
    request.method = method;
    request.url = _api_url(default_url);
    request.query = query;
    request.headers = _headers();
    request.timeout_ms = timeout_ms;

    http::Response response;
    try {
        response = http::perform(request);
    } catch (const http::TransportError& e) {
        const QString detail = masked(e.message(), secrets);
        qCCritical(lc_fostra).noquote() << "Błąd połączenia z API Fostra:" << detail;
        throw ServiceError(QStringLiteral("Brak połączenia z API Fostra: %1").arg(detail));
    }

    const std::optional<ordered_json> answer = _read_json_answer(response.body);
    if (!answer) {
        qCCritical(lc_fostra).noquote() << "Niepoprawny JSON z API Fostra: HTTP" << response.status
                                        << body_excerpt(response.body, secrets);
        throw ServiceError(
            QStringLiteral("API Fostra zwróciło niepoprawny JSON (HTTP %1).").arg(response.status));
    }
    if (response.status >= 400 || !ok_is_true(*answer)) {
        QString message = masked(non_empty_text(*answer, "error"), secrets);
        if (message.isEmpty()) message = QStringLiteral("API Fostra HTTP %1").arg(response.status);
        qCCritical(lc_fostra).noquote() << "Błąd API Fostra:" << message;
        throw ServiceError(message);
    }
    return *answer;
}

// ---- Access check -------------------------------------------------------------------------------

FostraAccessCheck verify_fostra_access(const FostraAuth& auth, const QString& api_url, int timeout_ms) {
    FostraAccessCheck result;
    http::Query query;
    try {
        query = _auth_params(auth);
    } catch (const InputError& e) {
        result.message = e.message();
        return result;
    }
    append(query, "action", QStringLiteral("auth.verify"));
    const Secrets secrets = secrets_of(query);

    http::Response response;
    try {
        response = http::get(_api_url(api_url), query, _headers(), timeout_ms);
    } catch (const http::TransportError& e) {
        const QString detail = masked(e.message(), secrets);
        qCCritical(lc_fostra).noquote() << "Błąd połączenia z API Fostra:" << detail;
        result.is_connection_error = true;
        result.message = QStringLiteral("Brak połączenia z API Fostra: %1").arg(detail);
        return result;
    }

    if (response.status == 401) {
        result.message = QStringLiteral("Nieprawidłowy login/apikey.");
        return result;
    }
    if (response.status == 403) {
        result.message = QStringLiteral("Konto API jest nieaktywne.");
        return result;
    }
    if (!is_success(response.status)) {
        result.message = QStringLiteral("Weryfikacja API nieudana (HTTP %1).").arg(response.status);
        return result;
    }
    const std::optional<ordered_json> answer = _read_json_answer(response.body);
    if (!answer) {
        result.message = QStringLiteral("Weryfikacja API zwróciła niepoprawny JSON.");
        return result;
    }
    if (!ok_is_true(*answer)) {
        result.message = masked(non_empty_text(*answer, "error"), secrets);
        if (result.message.isEmpty()) result.message = QStringLiteral("Nie udało się zweryfikować API.");
        return result;
    }

    result.verified = true;
    result.message = QStringLiteral("OK");
    const auto lvl = answer->find("user_lvl");
    if (lvl == answer->end() || lvl->is_null()) {
        result.user_lvl = 1;  // the service checks every request itself; the level only shapes the window
    } else {
        const std::optional<qint64> n = _json_whole_number(*lvl);
        // A level that is not a whole number gives no rights rather than a failed check.
        result.user_lvl =
            (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
                ? static_cast<int>(*n)
                : 0;
    }
    result.full_name = non_empty_text(*answer, "full_name");
    result.email = non_empty_text(*answer, "email");
    return result;
}

// ---- Search -------------------------------------------------------------------------------------

std::optional<ordered_json> _search_results(const ordered_json& answer) { return results_of(answer); }

ServiceError _unreadable_results(const char* what) {
    qCCritical(lc_fostra).noquote() << "Nieczytelna lista rekordów z API Fostra:" << what;
    return ServiceError(QString::fromUtf8(FOSTRA_UNREADABLE_RESULTS));
}

QList<FostraSearchRow> search_fostra_catalog(const FostraAuth& auth, const QString& api_url,
                                             const FostraSearchFilters& filters, std::optional<int> limit,
                                             int timeout_ms) {
    http::Query base = _auth_params(auth);
    append(base, "action", QStringLiteral("records.search"));

    QString q = filters.q.trimmed();
    const QString work_type = filters.work_type.trimmed();
    if (!work_type.isEmpty()) q = q.isEmpty() ? work_type : q + QLatin1Char(' ') + work_type;
    const struct {
        const char* key;
        QString value;
    } FILTERS[] = {
        {"author", filters.author.trimmed()},
        {"title", filters.title.trimmed()},
        {"publisher", filters.publisher.trimmed()},
        {"hash", filters.record_hash.trimmed().toLower()},
        {"idek", filters.record_id.trimmed()},
        {"q", q},
        {"status", filters.status.trimmed().isEmpty() ? QString() : _map_status_to_new(filters.status)},
    };
    for (const auto& f : FILTERS) {
        if (!f.value.isEmpty()) append(base, f.key, f.value);
    }

    const std::optional<int> wanted = limit ? std::optional<int>(std::max(1, *limit)) : std::nullopt;
    const int page_size = wanted ? clamp_limit(*wanted) : FOSTRA_UNLIMITED_PAGE_SIZE;

    QList<FostraSearchRow> rows;
    std::set<std::string> seen;
    for (int page = 0;; ++page) {
        if (page >= FOSTRA_MAX_SEARCH_PAGES) {
            qCWarning(lc_fostra) << "Wyszukiwanie w API Fostra przerwane po" << page << "stronach.";
            break;
        }
        http::Query query = base;
        append(query, "limit", QString::number(page_size));
        append(query, "offset", QString::number(static_cast<qint64>(page) * page_size));
        const ordered_json answer = _request_json("GET", api_url, query, timeout_ms);
        const std::optional<ordered_json> results = _search_results(answer);
        // No list is no "no record": the caller must not take the rows it could not read for a
        // catalogue without them (a save would register a second record of a held one).
        if (!results) throw _unreadable_results("records.search");

        QList<FostraSearchRow> page_rows;
        int fresh = 0;
        for (const ordered_json& element : *results) {
            if (!element.is_object()) continue;
            page_rows.append(_normalize_search_row(element));
            if (seen.insert(row_identity(element)).second) ++fresh;
        }
        if (wanted) return page_rows.mid(0, *wanted);
        // A service that ignores `offset` sends the same page again and again; a page with nothing
        // new ends the search instead of looping.
        if (page > 0 && fresh == 0) {
            if (!page_rows.isEmpty()) {
                qCWarning(lc_fostra).noquote()
                    << QStringLiteral(
                           "API Fostra powtórzyło stronę wyników (offset %1), koniec wyszukiwania.")
                           .arg(static_cast<qint64>(page) * page_size);
            }
            break;
        }
        rows += page_rows;
        if (page_rows.size() < page_size) break;
    }
    return rows;
}

// ---- Sending a record ---------------------------------------------------------------------------

FostraUploadResult _upload_cover(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                 const QString& cover_path, int timeout_ms) {
    http::Query query = _auth_params(auth);
    const Secrets secrets = secrets_of(query);
    append(query, "action", QStringLiteral("records.cover"));
    append(query, "record_id", QString::number(record_id));

    FostraUploadResult result;
    const std::optional<QByteArray> bytes = _read_cover_file(cover_path);
    if (!bytes) {
        result.message =
            QStringLiteral("Błąd wysyłania okładki: brak pliku %1").arg(QFileInfo(cover_path).fileName());
        return result;
    }
    const http::MultipartPart part{"cover", *bytes, QFileInfo(cover_path).fileName(),
                                   _cover_content_type(cover_path)};

    http::Response response;
    try {
        response = http::post_multipart(_api_url(api_url), {part}, query, _headers(), timeout_ms);
    } catch (const http::TransportError& e) {
        // It may have arrived all the same.
        result.outcome = UploadOutcome::Unknown;
        result.message = QStringLiteral("Brak połączenia z API Fostra: %1").arg(masked(e.message(), secrets));
        return result;
    }
    // A page or a gateway's answer is no word of the service's, whatever its status: the cover may
    // have arrived or not.
    const bool page = _is_html_page(response.body);
    if (page || is_gateway_status(response.status)) {
        result.outcome = UploadOutcome::Unknown;
        result.message = QStringLiteral("Błąd wysyłania okładki: HTTP %1. %2")
                             .arg(response.status)
                             .arg(QString::fromUtf8(page ? FOSTRA_HTML_ANSWER : FOSTRA_GATEWAY_ANSWER));
        return result;
    }
    if (!is_success(response.status)) {
        QString detail = masked(_extract_error_from_response(response.body), secrets);
        if (detail.isEmpty()) detail = QString::number(response.status);
        result.message = QStringLiteral("Błąd wysyłania okładki: %1").arg(detail);
        return result;
    }
    result.outcome = UploadOutcome::Done;
    return result;
}

namespace {

// The catalogue identifier of the record a create answer names; 0 when it names none.
qint64 created_record_id(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return 0;  // an answer without a body names no record
    const std::optional<ordered_json> answer = _read_json_answer(body);
    if (!answer) throw ServiceError(QStringLiteral("odpowiedź records.create nie jest poprawnym JSON-em"));
    if (!answer->is_object())
        throw ServiceError(QStringLiteral("odpowiedź records.create nie jest obiektem JSON"));
    const auto it = answer->find("id");
    if (it == answer->end() || it->is_null()) return 0;
    const std::optional<qint64> id = _json_whole_number(*it);
    if (!id)
        throw ServiceError(
            QStringLiteral("identyfikator rekordu nie jest liczbą: %1").arg(_json_text(*it).left(40)));
    return *id;
}

}  // namespace

FostraResult send_to_fostra(const FostraAuth& auth, const QString& api_url, const FostraMeta& meta,
                            const QByteArray& marc_bytes, const QString& cover_path, int timeout_ms,
                            std::optional<qint64> replace_id, const std::function<bool()>& cover_may_follow) {
    FostraResult result;
    ordered_json payload;
    http::Query credentials;
    try {
        payload = _build_create_payload(meta, marc_bytes, cover_path);
        credentials = _auth_params(auth);
    } catch (const UserError& e) {
        result.text = e.message();  // nothing went
        return result;
    }
    for (const auto& [key, value] : credentials) payload[key.toStdString()] = value.toStdString();
    if (replace_id && *replace_id > 0) payload["replace_id"] = *replace_id;
    const Secrets secrets = secrets_of(credentials);
    // The answer's text reaches the window; only the key is masked there, a login in a message of
    // the service is the user's own name.
    const Secrets key_only{QString(), secrets.apikey};

    http::Response response;
    try {
        response = http::post_json(
            _api_url(api_url),
            QByteArray::fromStdString(payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace)),
            {{QStringLiteral("action"), QStringLiteral("records.create")}}, _headers(), timeout_ms);
    } catch (const http::TransportError& e) {
        // The request may have reached the catalogue, and the answer been lost on its way back.
        const QString detail = masked(e.message(), secrets);
        qCCritical(lc_fostra).noquote() << "Błąd połączenia przy records.create:" << detail;
        result.outcome = CreateOutcome::Unconfirmed;
        result.text = QStringLiteral("Brak połączenia z API Fostra: %1").arg(detail);
        return result;
    }

    result.status_code = static_cast<int>(response.status);
    // A web server's page is no answer of the catalogue, whatever its status (a proxy's page sent
    // with 200 says nothing of the record), and a gateway's 502-504 may stand for a create that was
    // done: neither is a success or a refusal, and neither is text for the user.
    const bool page = _is_html_page(response.body);
    if (page || is_gateway_status(response.status)) {
        qCCritical(lc_fostra).noquote() << "Brak odpowiedzi API Fostra przy records.create: HTTP"
                                        << response.status << body_excerpt(response.body, secrets);
        result.outcome = CreateOutcome::Unconfirmed;
        result.text = QString::fromUtf8(page ? FOSTRA_HTML_ANSWER : FOSTRA_GATEWAY_ANSWER);
        return result;
    }
    result.text = masked(QString::fromUtf8(response.body), key_only);
    if (!is_success(response.status)) {
        const QString error = masked(_extract_error_from_response(response.body), key_only);
        if (!error.isEmpty()) result.text = error;
        result.outcome =
            response.status == FOSTRA_HELD_STATUS && error.trimmed() == QString::fromUtf8(FOSTRA_HELD_ERROR)
                ? CreateOutcome::RefusedAsHeld
                : CreateOutcome::Refused;
        qCCritical(lc_fostra).noquote() << "Błąd API Fostra przy records.create: HTTP" << response.status
                                        << body_excerpt(response.body, secrets);
        return result;
    }

    // An answer that names no readable identifier is still the create's success; only the cover
    // cannot follow it.
    result.outcome = CreateOutcome::Created;
    std::optional<QString> unreadable_id;
    try {
        result.record_id = created_record_id(response.body);
    } catch (const ServiceError& e) {
        unreadable_id = e.message();
    }
    if (cover_path.isEmpty() || !QFileInfo::exists(cover_path)) return result;
    if (unreadable_id) {
        qCWarning(lc_fostra).noquote() << "Okładka nie została wysłana:" << masked(*unreadable_id, secrets);
        return result;
    }
    if (result.record_id <= 0 || (cover_may_follow && !cover_may_follow())) return result;
    const FostraUploadResult upload = _upload_cover(auth, api_url, result.record_id, cover_path, timeout_ms);
    result.cover = upload.outcome;
    // The record is in the catalogue; the result says what became of its cover.
    if (upload.outcome != UploadOutcome::Done)
        qCWarning(lc_fostra).noquote() << "Okładka nie została wysłana:" << upload.message;
    return result;
}

// ---- Review list --------------------------------------------------------------------------------

FostraReviewList fetch_raw_records_for_verification(const FostraAuth& auth, const QString& api_url,
                                                    const QString& title, const QString& author,
                                                    const QString& isbn, int limit, int timeout_ms) {
    QString isbn_filter = isbn.trimmed();
    if (!isbn_filter.isEmpty()) {
        try {
            isbn_filter = sanitize_isbn(isbn_filter);
        } catch (const InputError&) {
            // Part of an ISBN: filter by the text as typed.
        }
    }

    http::Query base = _auth_params(auth);
    append(base, "action", QStringLiteral("records.search"));
    append(base, "author", author.trimmed());
    append(base, "title", title.trimmed());
    append(base, "include_marc", QStringLiteral("1"));
    append(base, "limit", QString::number(clamp_limit(limit)));
    append(base, "offset", QStringLiteral("0"));

    FostraReviewList list;
    ordered_json gathered = ordered_json::array();
    for (const char* status : {"review", "draft"}) {
        http::Query query = base;
        append(query, "status", QString::fromLatin1(status));
        ordered_json answer;
        try {
            answer = _request_json("GET", api_url, query, timeout_ms);
        } catch (const ServiceError& e) {
            // Already logged. The other request's records are still shown, with this failure
            // beside them.
            list.errors.append(e.message());
            continue;
        }
        const std::optional<ordered_json> results = _search_results(answer);
        if (!results) {
            list.errors.append(_unreadable_results(status).message());
            continue;
        }
        for (const ordered_json& element : *results) gathered.push_back(element);
    }

    list.items = _review_items(gathered, isbn_filter);
    return list;
}

QList<FostraRawRecordItem> _review_items(const ordered_json& gathered, const QString& isbn_filter) {
    QList<FostraRawRecordItem> items;
    std::set<qint64> seen;
    for (const ordered_json& element : gathered) {
        if (!element.is_object()) continue;
        const FostraSearchRow row = _normalize_search_row(element);
        const auto id_it = row.find("id");
        const qint64 id = id_it == row.end() ? 0 : _json_whole_number(*id_it).value_or(0);
        if (!seen.insert(id).second) continue;
        if (!isbn_filter.isEmpty() && !member_text(row, "isbn").contains(isbn_filter)) continue;

        FostraRawRecordItem item;
        item.record_id = id;
        item.idek = member_text(row, "idek").trimmed();
        item.isbn = member_text(row, "isbn").trimmed();
        item.title = member_text(row, "title").trimmed();
        item.author = member_text(row, "author").trimmed();
        item.status = member_text(row, "status");
        item.created_at = member_text(row, "created_at").trimmed();
        item.cover_url = member_text(row, "cover_url").trimmed();
        item.marc_b64 = member_text(row, "marc_b64");
        item.language = member_text(row, "language").trimmed();
        items.append(item);
    }
    return items;
}

// ---- Status changes -----------------------------------------------------------------------------

namespace {

FostraStatusResult _change_status(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                  const char* new_status, int timeout_ms) {
    ordered_json body = ordered_json::object();
    body["record_id"] = record_id;
    body["status"] = new_status;
    const http::Query credentials = _auth_params(auth);
    for (const auto& [key, value] : credentials) body[key.toStdString()] = value.toStdString();
    const Secrets secrets = secrets_of(credentials);

    http::Response response;
    try {
        response = http::patch_json(_api_url(api_url), QByteArray::fromStdString(body.dump()),
                                    {{QStringLiteral("action"), QStringLiteral("records.status")}},
                                    _headers(), timeout_ms);
    } catch (const http::TransportError& e) {
        const QString detail = masked(e.message(), secrets);
        qCCritical(lc_fostra).noquote() << "Błąd połączenia przy records.status:" << detail;
        throw http::TransportError(detail);
    }

    FostraStatusResult result;
    result.status_code = static_cast<int>(response.status);
    // A web server's page or a gateway's 502-504 confirms no change, whatever its status; the user
    // gets a plain sentence.
    const bool page = _is_html_page(response.body);
    result.unconfirmed = page || is_gateway_status(response.status);
    result.ok = is_success(response.status) && !result.unconfirmed;
    if (result.unconfirmed) {
        result.message = QString::fromUtf8(page ? FOSTRA_HTML_ANSWER : FOSTRA_GATEWAY_ANSWER);
        qCCritical(lc_fostra).noquote() << "Brak odpowiedzi API Fostra przy records.status: HTTP"
                                        << response.status << body_excerpt(response.body, secrets);
    } else if (response.status >= 400) {
        result.message = masked(_extract_error_from_response(response.body), secrets);
        qCCritical(lc_fostra).noquote()
            << "Błąd API Fostra przy records.status: HTTP" << response.status << result.message;
    } else {
        const std::optional<ordered_json> answer = _read_json_answer(response.body);
        result.message = answer ? masked(non_empty_text(*answer, "message"), secrets) : QString();
        if (result.message.isEmpty()) result.message = QStringLiteral("OK");
    }
    return result;
}

}  // namespace

FostraApproveResult approve_fostra_record(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                          int timeout_ms) {
    return _change_status(auth, api_url, record_id, "published", timeout_ms);
}

FostraApproveResult promote_fostra_record(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                          int timeout_ms) {
    return _change_status(auth, api_url, record_id, "review", timeout_ms);
}

FostraRejectResult reject_fostra_record(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                        int timeout_ms) {
    return _change_status(auth, api_url, record_id, "archived", timeout_ms);
}

// ---- MARC candidates ----------------------------------------------------------------------------

namespace {

QList<FostraMarcCandidate> _rows_with_marc(const QList<FostraSearchRow>& rows) {
    QList<FostraMarcCandidate> candidates;
    for (const FostraSearchRow& row : rows) {
        const QString text = member_text(row, "marc_b64").trimmed();
        if (text.isEmpty()) continue;
        std::optional<QByteArray> bytes = _decode_marc_b64(text);
        if (!bytes) continue;
        candidates.append({*bytes, row});
    }
    return candidates;
}

QList<FostraMarcCandidate> _fetch_marc_candidates(const char* key, const QString& value,
                                                  const FostraAuth& auth, const QString& api_url,
                                                  std::optional<int> limit, int timeout_ms) {
    const int page_size = clamp_limit(limit && *limit != 0 ? *limit : FOSTRA_CANDIDATE_LIMIT);
    http::Query query = _auth_params(auth);
    append(query, "action", QStringLiteral("records.search"));
    append(query, key, value);
    append(query, "q", value);
    append(query, "status", QStringLiteral("published"));
    append(query, "include_marc", QStringLiteral("1"));
    append(query, "limit", QString::number(page_size));
    append(query, "offset", QStringLiteral("0"));

    return _marc_candidates_of(_request_json("GET", api_url, query, timeout_ms));
}

}  // namespace

QList<FostraMarcCandidate> _marc_candidates_of(const ordered_json& answer) {
    const std::optional<ordered_json> results = _search_results(answer);
    // Read as the review list and the catalogue search read it: a list that cannot be read is a
    // failed source, never a catalogue without a copy of the record.
    if (!results) throw _unreadable_results("kandydaci MARC");
    QList<FostraSearchRow> rows;
    for (const ordered_json& element : *results) {
        if (element.is_object()) rows.append(_normalize_search_row(element));
    }
    return _rows_with_marc(rows);
}

QList<FostraMarcCandidate> fetch_marc_candidates_from_fostra_by_isbn(const QString& isbn,
                                                                     const FostraAuth& auth,
                                                                     const QString& api_url,
                                                                     std::optional<int> limit,
                                                                     int timeout_ms) {
    const QString cleaned = sanitize_isbn(isbn);
    return _fetch_marc_candidates("isbn", cleaned, auth, api_url, limit, timeout_ms);
}

QList<FostraMarcCandidate> fetch_marc_candidates_from_fostra_by_bn_id(const QString& bn_id,
                                                                      const FostraAuth& auth,
                                                                      const QString& api_url,
                                                                      std::optional<int> limit,
                                                                      int timeout_ms) {
    const QString cleaned = sanitize_bn_id(bn_id);
    return _fetch_marc_candidates("idek", cleaned, auth, api_url, limit, timeout_ms);
}

}  // namespace orb
