#include "services/http.h"

#include <curl/curl.h>

#include <QUrl>

#include <memory>
#include <mutex>

namespace orb::http {

namespace {

struct Transfer {
    const Request* request;
    Response* response;
    qint64 received = 0;
    bool too_large = false;
    bool aborted_by_sink = false;
};

size_t on_body(char* data, size_t size, size_t nmemb, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * nmemb;
    t->received += static_cast<qint64>(n);
    if (t->request->max_response_bytes > 0 && t->received > t->request->max_response_bytes) {
        t->too_large = true;
        return 0;  // aborts with CURLE_WRITE_ERROR
    }
    if (t->request->sink) {
        if (!t->request->sink(data, static_cast<qsizetype>(n))) {
            t->aborted_by_sink = true;
            return 0;
        }
    } else {
        t->response->body.append(data, static_cast<qsizetype>(n));
    }
    return n;
}

size_t on_header(char* data, size_t size, size_t nmemb, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * nmemb;
    QByteArray line(data, static_cast<qsizetype>(n));
    if (line.startsWith("HTTP/")) {
        t->response->headers.clear();  // a new response (after a redirect or 100-continue)
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) t->response->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return n;
}

int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->request->progress) return 0;
    return t->request->progress(static_cast<qint64>(dlnow), static_cast<qint64>(dltotal)) ? 0 : 1;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

void check_address(const QString& full_url) {
    const QUrl u(full_url);
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https") && !u.host().isEmpty()) return;
    if (scheme == QLatin1String("http") && is_loopback_host(u.host())) return;
    throw TransportError(
        QStringLiteral("Adres usługi jest niedozwolony (wymagane połączenie https)."));
}

}  // namespace

QByteArray Response::header(const QByteArray& name) const {
    QByteArray value;
    for (const Header& h : headers) {
        if (h.name.compare(name, Qt::CaseInsensitive) == 0) value = h.value;
    }
    return value;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString build_url(const QString& url, const Query& query) {
    if (query.isEmpty()) return url;
    QByteArray q;
    for (const auto& [k, v] : query) {
        if (!q.isEmpty()) q.append('&');
        q.append(QUrl::toPercentEncoding(k));
        q.append('=');
        q.append(QUrl::toPercentEncoding(v));
    }
    const QChar sep = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return url + sep + QString::fromLatin1(q);
}

bool is_loopback_host(const QString& host) {
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h == QLatin1String("[::1]")) return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255) return false;
    }
    return true;
}

Response perform(const Request& request) {
    global_init();
    const QString full_url = build_url(request.url, request.query);
    check_address(full_url);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw TransportError(std::string("curl_easy_init failed"));
    CURL* c = curl.get();

    Response response;
    Transfer transfer{&request, &response};
    char errbuf[CURL_ERROR_SIZE] = {0};

    const QByteArray url_bytes = full_url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url_bytes.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_ms));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decode
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    if (request.progress) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    }

    curl_slist* raw_headers = nullptr;
    for (const Header& h : request.headers) {
        raw_headers = curl_slist_append(raw_headers, (h.name + ": " + h.value).constData());
    }
    if (!request.content_type.isEmpty() && request.multipart.isEmpty()) {
        raw_headers = curl_slist_append(raw_headers, ("Content-Type: " + request.content_type).constData());
    }
    raw_headers = curl_slist_append(raw_headers, "Expect:");  // no 100-continue round trip
    std::unique_ptr<curl_slist, SlistDeleter> header_list(raw_headers);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, raw_headers);

    std::unique_ptr<curl_mime, MimeDeleter> mime;
    const QByteArray method = request.method.toUpper();
    if (!request.multipart.isEmpty()) {
        mime.reset(curl_mime_init(c));
        for (const MultipartPart& p : request.multipart) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, p.name.constData());
            curl_mime_data(part, p.data.constData(), static_cast<size_t>(p.data.size()));
            if (!p.filename.isEmpty()) curl_mime_filename(part, p.filename.toUtf8().constData());
            if (!p.content_type.isEmpty()) curl_mime_type(part, p.content_type.constData());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const CURLcode rc = curl_easy_perform(c);
    if (transfer.too_large) {
        throw TransportError(QStringLiteral("Odpowiedź serwera jest za duża (ponad %1 bajtów).")
                                 .arg(request.max_response_bytes));
    }
    if (rc != CURLE_OK) {
        std::string text = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        throw TransportError(text);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

Response get(const QString& url, const Query& query, const QList<Header>& headers, int timeout_ms) {
    Request r;
    r.url = url;
    r.query = query;
    r.headers = headers;
    r.timeout_ms = timeout_ms;
    return perform(r);
}

static Response send_json(const QByteArray& method, const QString& url, const QByteArray& json, const Query& query,
                          const QList<Header>& headers, int timeout_ms) {
    Request r;
    r.method = method;
    r.url = url;
    r.query = query;
    r.headers = headers;
    r.body = json;
    r.content_type = "application/json";
    r.timeout_ms = timeout_ms;
    return perform(r);
}

Response post_json(const QString& url, const QByteArray& json, const Query& query, const QList<Header>& headers,
                   int timeout_ms) {
    return send_json("POST", url, json, query, headers, timeout_ms);
}

Response patch_json(const QString& url, const QByteArray& json, const Query& query, const QList<Header>& headers,
                    int timeout_ms) {
    return send_json("PATCH", url, json, query, headers, timeout_ms);
}

Response post_multipart(const QString& url, const QList<MultipartPart>& parts, const Query& query,
                        const QList<Header>& headers, int timeout_ms) {
    Request r;
    r.method = "POST";
    r.url = url;
    r.query = query;
    r.headers = headers;
    r.multipart = parts;
    r.timeout_ms = timeout_ms;
    return perform(r);
}

}  // namespace orb::http
