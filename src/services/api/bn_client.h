#pragma once
// Client of the National Library of Poland's public bibliographic data service, and the two
// cleaners of what the user types (ISBN, record identifier) used across the application.
//
// Every network call blocks until the service answers or the time-out passes; callers run them in
// their own background threads. The module keeps no state, so calls may run in several threads at once.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>

namespace orb {

// Cleaned ISBN: 10 or 13 characters, digits and "X". Throws InputError.
QString sanitize_isbn(const QString& text);

// Cleaned record identifier, or a comma list of them. Throws InputError.
QString sanitize_bn_id(const QString& text);

inline constexpr int BN_TIMEOUT_MS = 20000;

// Paths of the service, appended to ServiceEndpoints::bn_base_url.
inline constexpr const char* BN_URL_PATH = "/api/networks/bibs.marc";       // ISO 2709 records
inline constexpr const char* BN_JSON_URL_PATH = "/api/networks/bibs.json";  // JSON search, paged

// The full MARC and JSON addresses for a base address such as "https://data.bn.org.pl".
QString bn_url(const QString& base_url);
QString bn_json_url(const QString& base_url);

// The service's `limit` for the JSON search: a whole number clamped to 1..100; anything that is
// not a whole number counts as 100.
inline constexpr int BN_JSON_MAX_LIMIT = 100;
int bn_json_limit(const QVariant& limit);

// The service's `formOfWork` label for a kind of work the user chose or typed ("Książka" ->
// "Książki"); a kind the table does not know comes back trimmed, as typed.
QString bn_form_of_work(const QString& kind);

// MARC bytes of the record(s) with the identifier, or nothing when the service sends an empty body.
// `base_url` is ServiceEndpoints::bn_base_url. Throws InputError (cleaner) or ServiceError.
std::optional<QByteArray> fetch_marc_by_id(const QString& bn_id, const QString& base_url,
                                           int timeout_ms = BN_TIMEOUT_MS);

// MARC bytes for an ISBN as typed: the direct request, then the JSON search and the request by the
// identifier found; nothing when no record is found. Failures of the direct request are swallowed
// (the JSON search follows); failures of the later steps are thrown (ServiceError).
std::optional<QByteArray> fetch_marc(const QString& isbn, const QString& base_url,
                                     int timeout_ms = BN_TIMEOUT_MS);

// Filters of the JSON search. Blank values send no key; `kind` goes through bn_form_of_work and
// `limit` through bn_json_limit. Example: fetch_bibs_json({.title = "Lalka", .limit = 10}, url).
struct BnBibsQuery {
    QString author = {};
    QString title = {};
    QString publisher = {};
    QString kind = {};
    QVariant limit = BN_JSON_MAX_LIMIT;
};

// What the lookup says of a 200 answer of the JSON search that holds no list of records.
inline constexpr const char* BN_UNREADABLE_LIST = "Biblioteka Narodowa zwróciła nieczytelną listę rekordów.";

// What the JSON search gave, read once here for every caller.
struct BnBibsList {
    // The item objects of `bibs`, in service order; elements that are no object are passed over.
    nlohmann::ordered_json bibs = nlohmann::ordered_json::array();
    // The page's `nextPage`, trimmed; empty on the last page (and in what fetch_bibs_json_all gives).
    QString next_page = {};
    // A page answered 200 with no list of records: not JSON (a web page, a cut body), a value that
    // is no object, an object without `bibs` or with a `bibs` that is null or no list. `bibs` then
    // holds what the pages before it gave. An empty body is the service's "no record": no items,
    // and readable.
    bool unreadable = false;
};

// A 200 answer's body as the JSON search reads it (see BnBibsList).
BnBibsList _read_bibs_page(const QByteArray& body);

// One page of the JSON search. Throws ServiceError on a status other than 200 ("BN JSON HTTP
// {status}: {body}") and on a transport failure; an answer of 200 is always a result.
BnBibsList fetch_bibs_json(const BnBibsQuery& query, const QString& base_url, int timeout_ms = BN_TIMEOUT_MS);

// The address fetch_bibs_json_all asks for a `nextPage`, or nothing when the page lies outside the
// service's own origin (scheme, host and port of base_url; no user name, absolute only). An http
// page of an https service is asked over https, as the service names its pages with http. The
// service writes the search's words into the address unencoded ("title=Pan Tadeusz", "|"): what may
// not stand in an address is percent-encoded, and a "%" that begins no escape stands for itself.
std::optional<QString> bn_next_page_address(const QString& next_page, const QString& base_url);

// Safety bound of fetch_bibs_json_all on the number of pages it asks for.
inline constexpr int BN_JSON_MAX_PAGES = 200;

// Every page of the JSON search, pages of 100 (query.limit is not used): the item objects in
// service order. It follows `nextPage` only as bn_next_page_address allows, and stops at the last
// page, at a page address already asked, at a page that adds no item, after BN_JSON_MAX_PAGES
// pages, or once `max_items` items are gathered (the list is cut to it). A page that is no list of
// records ends it `unreadable`, with the items of the pages before it. Throws as fetch_bibs_json,
// for every page.
BnBibsList fetch_bibs_json_all(const BnBibsQuery& query, const QString& base_url,
                               int timeout_ms = BN_TIMEOUT_MS, std::optional<int> max_items = std::nullopt);

}  // namespace orb
