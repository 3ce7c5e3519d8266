#pragma once
// Client of the Fostra catalogue, the shared catalogue service run by the application's makers.
//
// The service is one script (ServiceEndpoints::fostra_api_url, …/fostra/api.php) whose operation is
// the query key `action`; the account travels as `login` and `apikey` in the query (GET) or the
// JSON body (POST, PATCH). ORB_FOSTRA_API_URL replaces the whole address and ORB_FOSTRA_USER_AGENT
// the user agent; both are read again for every request. Every call blocks until the answer or its
// time-out, and may run on any thread: nothing is cached between calls.
//
// Diagnostics go to the logging category "orb.fostra" (error level for transport failures,
// unreadable answers and refusals). The application attaches no destination of its own to it.
// Neither the request address (it may carry the account) nor the API key is ever logged or put
// into a message.
#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include "platform/errors.h"
#include "services/api/fostra_types.h"
#include "services/http.h"

Q_DECLARE_LOGGING_CATEGORY(lc_fostra)

namespace orb {

inline constexpr const char* AUTH_LOGIN_FIELD = "login";
inline constexpr const char* AUTH_APIKEY_FIELD = "apikey";
inline constexpr const char* FOSTRA_DEFAULT_USER_AGENT = "Orbisca Fostra Desktop/0.9";

inline constexpr int FOSTRA_VERIFY_TIMEOUT_MS = 12000;
inline constexpr int FOSTRA_SEARCH_TIMEOUT_MS = 20000;
inline constexpr int FOSTRA_STATUS_TIMEOUT_MS = 20000;
inline constexpr int FOSTRA_CREATE_TIMEOUT_MS = 30000;

inline constexpr int FOSTRA_DEFAULT_SEARCH_LIMIT = 100;
inline constexpr int FOSTRA_UNLIMITED_PAGE_SIZE = 100;
inline constexpr int FOSTRA_MAX_PAGE_SIZE = 500;
// An unlimited search stops after this many pages even when the service keeps sending full ones.
inline constexpr int FOSTRA_MAX_SEARCH_PAGES = 500;
inline constexpr int FOSTRA_REVIEW_LIMIT = 200;
inline constexpr int FOSTRA_CANDIDATE_LIMIT = 20;

inline constexpr const char* FOSTRA_MISSING_CREDENTIALS =
    "Brak login/apikey Fostra w konfiguracji aplikacji.";
// What the user is shown of an answer that is a web server's page (a proxy's or the host's error
// page) instead of the page itself.
inline constexpr const char* FOSTRA_HTML_ANSWER =
    "Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.";
// What the user is shown of a gateway's 502, 503 or 504 that is no page.
inline constexpr const char* FOSTRA_GATEWAY_ANSWER =
    "Serwer pośredniczący nie przekazał odpowiedzi API Fostra.";
// The catalogue's refusal of a create whose digest it already holds (409, as plain text or as the
// `error` of its JSON).
inline constexpr int FOSTRA_HELD_STATUS = 409;
inline constexpr const char* FOSTRA_HELD_ERROR = "Rekord o tym hashu już istnieje.";

// A records.search answer with `ok` true whose `results` is neither a list nor empty (missing, null,
// an empty list): the search, the candidates and the review list fail with it alike.
inline constexpr const char* FOSTRA_UNREADABLE_RESULTS = "API Fostra zwróciło nieczytelną listę rekordów.";

// ---- Access check and search ---------------------------------------------------------------

// Who the account is and whether the service accepts it; never throws. `api_url` is
// ServiceEndpoints::fostra_api_url.
FostraAccessCheck verify_fostra_access(const FostraAuth& auth, const QString& api_url,
                                       int timeout_ms = FOSTRA_VERIFY_TIMEOUT_MS);

// Rows of records.search in service order. With a limit: one request of min(limit, 500) rows (a
// limit below 1 counts as 1). Without one: pages of 100 until a short page, a page that brings no
// row not seen before, or FOSTRA_MAX_SEARCH_PAGES pages.
// Throws InputError on empty credentials, ServiceError on any transport, JSON or service failure,
// and FOSTRA_UNREADABLE_RESULTS for a page whose `results` is neither a list nor empty (also after
// pages that were read: rows the catalogue may hold are not left out unsaid).
QList<FostraSearchRow> search_fostra_catalog(const FostraAuth& auth, const QString& api_url,
                                             const FostraSearchFilters& filters = {},
                                             std::optional<int> limit = FOSTRA_DEFAULT_SEARCH_LIMIT,
                                             int timeout_ms = FOSTRA_SEARCH_TIMEOUT_MS);

// ---- Sending a record ---------------------------------------------------------------------------

// Creates the record in the catalogue (records.create) from its MARC bytes and the main window's
// `meta`, then, when the service took it, its answer names the record and `cover_path` names an
// existing file, uploads that file as its cover. `replace_id` above 0 replaces that catalogue
// record. Never throws: every way it ends is one outcome, decided here once (its callers read no
// status and no text to tell it):
// - NothingSent: the bytes hold no readable record, the cover file cannot be read, or the
//   credentials are empty; no request was made, `text` says why.
// - Unconfirmed: the answer never came or came too late ("Brak połączenia z API Fostra: {error}",
//   status 0), it is a web server's page whatever its status (_is_html_page; FOSTRA_HTML_ANSWER),
//   or a gateway's 502, 503 or 504 whatever its body (FOSTRA_GATEWAY_ANSWER): the catalogue may
//   have stored the record, and no cover follows.
// - Created: any other answer of 200..299 (an empty body and plain text too); `record_id` is the
//   identifier it names (0 when none, or when it is no number).
// - RefusedAsHeld: 409 whose error text is FOSTRA_HELD_ERROR.
// - Refused: any other status (the catalogue's own error of 400..501 among them); `text` is the
//   service's error text when it gave one.
// The transport does not tell a connection refused from an answer lost, so both are Unconfirmed.
// `cover_may_follow`, when given, is asked after a create that took the record, before the upload:
// false leaves the record without the cover (the caller was told to stop meanwhile). An upload
// that is not done is logged (warning); `cover` tells its outcome.
FostraResult send_to_fostra(const FostraAuth& auth, const QString& api_url, const FostraMeta& meta,
                            const QByteArray& marc_bytes, const QString& cover_path = {},
                            int timeout_ms = FOSTRA_CREATE_TIMEOUT_MS,
                            std::optional<qint64> replace_id = std::nullopt,
                            const std::function<bool()>& cover_may_follow = {});

// records.cover: the file as the part `cover` (its name, and a content type by its extension) for
// the catalogue record. Done for an answer of 200..299 that is no page; Unknown for no answer, a
// late one ("Brak połączenia z API Fostra: {error}"), a web server's page of any status or a
// gateway's 502-504 ("Błąd wysyłania okładki: HTTP {status}. " and FOSTRA_HTML_ANSWER or
// FOSTRA_GATEWAY_ANSWER): the record may hold it or its old cover; Failed for any other status
// ("Błąd wysyłania okładki: {detail}") and for a file that is gone or unreadable (nothing sent).
// InputError on empty credentials.
FostraUploadResult _upload_cover(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                 const QString& cover_path, int timeout_ms = FOSTRA_CREATE_TIMEOUT_MS);

// ---- Review list, status changes, MARC candidates ---------------------------------------------

// What the review list gathered: the records that came, and how each request that did not answer
// with a list failed. A moderator must not take a list that lacks one of its halves for all the
// work there is.
struct FostraReviewList {
    QList<FostraRawRecordItem> items;  // records in review first, then drafts
    // One message per failed request (the one for records in review first): the catalogue
    // unreachable, a status that is no success, a page, an answer that cannot be read.
    QStringList errors;
};

// Records in review, then drafts (one request each, up to the limit clamped to 1..500 each), with
// their MARC data. A record in both answers comes once, as the review answer gave it. A failed
// request adds no records and its message to `errors`; an answer with `ok` true and no `results`
// (missing, null, an empty list) is no failure. Only empty credentials throw (InputError), before
// any request. A non-empty `isbn` keeps the records whose ISBN contains it, cleaned by
// sanitize_isbn when the cleaner accepts it.
FostraReviewList fetch_raw_records_for_verification(const FostraAuth& auth, const QString& api_url,
                                                    const QString& title = {}, const QString& author = {},
                                                    const QString& isbn = {}, int limit = FOSTRA_REVIEW_LIMIT,
                                                    int timeout_ms = FOSTRA_SEARCH_TIMEOUT_MS);

// Status changes: approve sends "published", promote (a draft handed on to review) "review",
// reject "archived". A refusal is a result; so is an answer that confirms nothing (`ok` false,
// `unconfirmed` true): a web server's page of any status (FOSTRA_HTML_ANSWER as the message) and a
// gateway's 502-504 that is no page (FOSTRA_GATEWAY_ANSWER). InputError on empty credentials; a
// transport failure (the change not confirmed either) is thrown as http::TransportError.
FostraApproveResult approve_fostra_record(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                          int timeout_ms = FOSTRA_STATUS_TIMEOUT_MS);
FostraApproveResult promote_fostra_record(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                          int timeout_ms = FOSTRA_STATUS_TIMEOUT_MS);
FostraRejectResult reject_fostra_record(const FostraAuth& auth, const QString& api_url, qint64 record_id,
                                        int timeout_ms = FOSTRA_STATUS_TIMEOUT_MS);

// Published catalogue records of one ISBN / record identifier as typed, with their MARC bytes, in
// service order; rows without decodable MARC data are dropped. One request of `limit` rows
// (nothing or 0: 20; clamped to 1..500). Throws InputError (cleaner, credentials) or ServiceError
// (FOSTRA_UNREADABLE_RESULTS for a `results` that is no list).
QList<FostraMarcCandidate> fetch_marc_candidates_from_fostra_by_isbn(
    const QString& isbn, const FostraAuth& auth, const QString& api_url,
    std::optional<int> limit = std::nullopt, int timeout_ms = FOSTRA_SEARCH_TIMEOUT_MS);
QList<FostraMarcCandidate> fetch_marc_candidates_from_fostra_by_bn_id(
    const QString& bn_id, const FostraAuth& auth, const QString& api_url,
    std::optional<int> limit = std::nullopt, int timeout_ms = FOSTRA_SEARCH_TIMEOUT_MS);

// ---- Shared helpers of the module ---------------------------------------------------------------

// The service address: ORB_FOSTRA_API_URL when set and not blank, else `default_url`; trimmed.
QString _api_url(const QString& default_url);
// The one header of every request: User-Agent from ORB_FOSTRA_USER_AGENT or the built-in value.
QList<http::Header> _headers();
// `login`, `apikey`, trimmed; InputError FOSTRA_MISSING_CREDENTIALS when either is empty.
http::Query _auth_params(const FostraAuth& auth);

// One request whose answer must be a JSON object with `ok` exactly true; gives that object.
// ServiceError "Brak połączenia z API Fostra: {error}" on transport failure, "API Fostra zwróciło
// niepoprawny JSON (HTTP {status})." on an unreadable body, the answer's `error` or
// "API Fostra HTTP {status}" on a refusal. The account's values in `query` are kept out of every
// message.
nlohmann::ordered_json _request_json(const QByteArray& method, const QString& default_url,
                                     const http::Query& query, int timeout_ms);

// The body read as JSON, a value that is not true-like (null, false, 0, "", [], {}: is_true_like)
// standing for an empty object; nothing when it is not JSON.
std::optional<nlohmann::ordered_json> _read_json_answer(const QByteArray& body);
// The answer's `error`, else `message`, trimmed; empty when neither; the raw body, trimmed, when
// the body is not a JSON object.
QString _extract_error_from_response(const QByteArray& body);
// True when an answer's body is markup rather than the service's answer: past a byte-order mark and
// blanks it starts with "<" (a doctype of any spelling, an XML prolog, a comment, a bare element, a
// warning the host printed before the JSON). The content type plays no part: JSON or a plain-text
// refusal typed text/html is read as what it is.
bool _is_html_page(const QByteArray& body);

// A JSON value as text: strings as they are, numbers in decimal, null as empty text.
QString _json_text(const nlohmann::ordered_json& value);
// A JSON value as a whole number: integers, integral floats and decimal strings; else nothing.
std::optional<qint64> _json_whole_number(const nlohmann::ordered_json& value);

FostraSearchRow _normalize_search_row(const nlohmann::ordered_json& row);
// Either vocabulary to the service's ("review", "published", "archived", "draft", ...).
QString _map_status_to_new(const QString& status);
// The service's vocabulary to the one the windows show ("raw", "zweryfikowany", "rejected", ...).
QString _map_status_to_legacy(const QString& status);

// Base64 of catalogue MARC data: strictly (standard alphabet, length a multiple of 4, at most two
// "=" only at the end), else again with every character outside the alphabet dropped; nothing
// when both fail or the bytes are empty.
std::optional<QByteArray> _decode_marc_b64(const QString& text);

// Readers of the answers, as the operations above use them (exposed for tests and fuzzing):
// - `results` of a records.search answer, the one reader of it: the list; an empty list when it is
//   missing or not true-like; nothing when it is something else (an unreadable list).
std::optional<nlohmann::ordered_json> _search_results(const nlohmann::ordered_json& answer);
// - what an unreadable list fails with (ServiceError FOSTRA_UNREADABLE_RESULTS), logged with `what`.
ServiceError _unreadable_results(const char* what);
// - the review list from the gathered `results` elements (review first, then drafts): objects only,
//   normalised, the first of each `id` (0 when none), kept when `isbn_filter` is empty or in `isbn`.
QList<FostraRawRecordItem> _review_items(const nlohmann::ordered_json& gathered, const QString& isbn_filter);
// - the MARC candidates of a records.search answer: its object rows, normalised, whose `marc_b64`
//   decodes to bytes; throws _unreadable_results when `results` is unreadable.
QList<FostraMarcCandidate> _marc_candidates_of(const nlohmann::ordered_json& answer);

// `text` with every occurrence of the key (also percent-encoded) masked, and the login masked where it
// stands as a request parameter ("login=jan" in an address or a query string), never inside words.
QString _redact_credentials(const QString& text, const QString& login, const QString& apikey);

}  // namespace orb
