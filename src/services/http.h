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
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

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

struct Request {
    QByteArray method = "GET";
    QString url;  // without the query
    Query query;  // percent-encoded in full as UTF-8
    QList<Header> headers;
    QByteArray body;  // sent as is, with content_type
    QByteArray content_type;
    QList<MultipartPart> multipart;  // non-empty: a multipart/form-data body instead of `body`
    int timeout_ms = 20000;
    bool follow_redirects = false;
    qint64 max_response_bytes = 64LL * 1024 * 1024;  // also for streamed downloads; 0: no cap
    // Called while the answer arrives (received, expected total or 0); false aborts the transfer.
    std::function<bool(qint64, qint64)> progress;
    // Streamed download: every chunk of the body goes here and Response::body stays empty;
    // false aborts the transfer.
    std::function<bool(const char*, qsizetype)> sink;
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

// Once per process, before the first request (also done lazily by perform).
void global_init();

// The URL with its query, every key and value percent-encoded (UTF-8; "&", "+", "=", "#" and
// letters outside ASCII are all encoded).
QString build_url(const QString& url, const Query& query);

// True for the hosts plain http is allowed to: 127.0.0.0/8, localhost, ::1.
bool is_loopback_host(const QString& host);

// Performs the request; an HTTP error status is a Response, not an exception.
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
