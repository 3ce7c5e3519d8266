#pragma once
// The one HTTP client of the application: blocking libcurl calls, made from background threads.
//
// Safe defaults: TLS verification on, https only (plain http only to loopback hosts, which the
// tests use), no redirects unless a request asks for them, a cap on the size of an answer.
// A request URL may carry credentials, so it never appears in an error message.
//
// Addresses are checked with curl's own URL parser, so the host checked is the host connected to.
// Redirects, when asked for, are followed one checked address at a time (at most 5, within the one
// time-out); the request's own headers go only to its first origin, and a 301/302/303 after
// anything but GET fetches the target with GET. Header lines holding a line break are refused.
//
// When the application ends, cancel_all() stops every transfer at once, wherever it is (resolving,
// connecting, waiting for the answer, receiving it), refuses every request made after it and ends
// every wait_for(): no request can keep the ending application alive.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

#include "platform/errors.h"

namespace orb::http {

struct Header {
    QByteArray name;
    QByteArray value;
};

using Query = QList<QPair<QString, QString>>;

// One part of a multipart/form-data body; a part with a filename is a file.
struct MultipartPart {
    QByteArray name;
    QByteArray data;
    QString filename;
    QByteArray content_type;
};

struct Response;

struct Request {
    QByteArray method = "GET";
    QString url;  // without the query
    Query query;  // percent-encoded in full as UTF-8
    QList<Header> headers;
    QByteArray body;  // sent as is, with content_type
    QByteArray content_type;
    QList<MultipartPart> multipart;  // non-empty: a multipart/form-data body instead of `body`
    int timeout_ms = 20000;          // the whole request, redirects included; 0: no limit on the whole
    // 0: connecting counts against timeout_ms only.
    int connect_timeout_ms = 0;
    // A limit on silence in place of one on the whole transfer: an answer that brings (almost) no
    // data for this many seconds ends it, however long the transfer as a whole takes. 0: none.
    int silence_limit_s = 0;
    bool follow_redirects = false;
    // Plain http to any host (and redirects to it): only for public files fetched without
    // credentials, such as a cover picture a record links to.
    bool allow_plain_http = false;
    qint64 max_response_bytes = 64LL * 1024 * 1024;  // also for streamed downloads; 0: no cap
    // Called while the answer arrives (received, expected total or 0); false aborts the transfer.
    std::function<bool(qint64, qint64)> progress;
    // Streamed download: every chunk of the body goes here with the answer's head (its status and
    // headers; no body) and Response::body stays empty; false aborts the transfer.
    std::function<bool(const char*, qsizetype, const Response& head)> sink;
};

struct Response {
    long status = 0;
    QByteArray body;
    QList<Header> headers;

    // The value of the last header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
};

// A transfer that did not complete: no connection, time-out, TLS failure, answer too large,
// address or header refused, download stopped. what() is a Polish message, with curl's own text
// for the details where it helps; it never holds the request's address.
class TransportError : public ServiceError {
  public:
    using ServiceError::ServiceError;
};

// A transfer stopped, or refused before it began, because the application is ending.
class TransferCancelled : public TransportError {
  public:
    TransferCancelled();
};

// Stops every transfer in progress in every thread and refuses every later one with
// TransferCancelled; ends every wait_for() early. For the end of the application: it cannot be
// undone. Safe from any thread.
void cancel_all();

// Sleeps for `duration` unless cancel_all() comes first. False when it was cut short (or had
// been called before).
bool wait_for(std::chrono::milliseconds duration);

// Once per process, before the first request (also done lazily by perform).
void global_init();

// The URL with its query, every key and value percent-encoded (UTF-8; "&", "+", "=", "#" and
// letters outside ASCII are all encoded).
QString build_url(const QString& url, const Query& query);

// True for the hosts plain http is allowed to: 127.0.0.0/8, localhost, ::1.
bool is_loopback_host(const QString& host);

// Performs the request; an HTTP error status is a Response, not an exception. Throws
// TransportError, TransferCancelled once cancel_all() was called.
Response perform(const Request& request);

Response get(const QString& url, const Query& query = {}, const QList<Header>& headers = {},
             int timeout_ms = 20000);
Response post_json(const QString& url, const QByteArray& json, const Query& query = {},
                   const QList<Header>& headers = {}, int timeout_ms = 20000);
Response patch_json(const QString& url, const QByteArray& json, const Query& query = {},
                    const QList<Header>& headers = {}, int timeout_ms = 20000);
Response post_multipart(const QString& url, const QList<MultipartPart>& parts, const Query& query = {},
                        const QList<Header>& headers = {}, int timeout_ms = 20000);

}  // namespace orb::http
