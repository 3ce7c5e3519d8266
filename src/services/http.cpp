/*
 * Sends HTTP requests through libcurl and turns every transport failure into a Polish
 * TransportError. perform() builds the URL and runs one hop after another through perform_hop(),
 * which checks the address and headers, sets up an easy handle and hands it to run_transfer().
 * run_transfer() drives that handle through a private multi handle, so a blocked wait can be
 * woken. The callbacks fill a per-hop Transfer record: on_header collects the status and headers,
 * on_body collects or streams the body and enforces the size cap, on_progress carries
 * cancellation. The one shared state is the process-wide CancelState, which cancel_all() sets and
 * every transfer and wait_for() reads.
 */
#include "services/http.h"

#include <curl/curl.h>

#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace orb::http {

namespace {

// What cancel_all() reaches: the flag, the waits and the transfers running now. Never destroyed:
// a thread still unwinding a stopped transfer may touch it while the process ends.
struct CancelState {
    // Only ever set to true in this code, so once cancelled every later request and wait is
    // refused. It is read without the lock by the callbacks and the transfer loop.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;  // guards `transfers`; `cancelled` changes under it too, for the waits
    std::condition_variable waits;
    // The multi handles of running transfers, so that cancel_all() can wake each one out of
    // curl_multi_poll.
    std::set<CURLM*> transfers;
};

CancelState& cancel_state() {
    // A function-local static is initialised on first use even when threads race. The heap object
    // is never deleted, so no destructor of it runs at exit.
    static CancelState* const state = new CancelState;
    return *state;
}

// How long a transfer waits for its sockets before it looks again; cancel_all() wakes it at once.
constexpr int POLL_MS = 1000;

// Per-hop state handed to all three callbacks as their user pointer; `request` and `response`
// point at perform_hop's locals, which outlive the transfer.
struct Transfer {
    const Request* request;
    Response* response;
    // Counts only the bytes of the final answer's body, since the body of a redirect being
    // followed is skipped before counting.
    qint64 received = 0;
    bool too_large = false;
    bool aborted_by_sink = false;
    bool discard_body = false;  // the body of a redirect that is going to be followed
};

// perform() throws when a redirect arrives after five have been followed, so one call makes at
// most six requests.
constexpr int MAX_REDIRECTS = 5;

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Any return other than n makes curl end the transfer with a write error; the two flags tell
// perform_hop which message to give. With a cap of 10 and chunks of 6 and 6, received becomes 12
// on the second chunk, which is refused and not stored.
size_t on_body(char* data, size_t size, size_t nmemb, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * nmemb;
    if (t->discard_body) return n;
    t->received += static_cast<qint64>(n);
    if (t->request->max_response_bytes > 0 && t->received > t->request->max_response_bytes) {
        t->too_large = true;
        return 0;  // aborts with CURLE_WRITE_ERROR
    }
    // With a sink the body is never stored. The sink sees the head that on_header has collected so
    // far.
    if (t->request->sink) {
        if (!t->request->sink(data, static_cast<qsizetype>(n), *t->response)) {
            t->aborted_by_sink = true;
            return 0;
        }
    } else {
        t->response->body.append(data, static_cast<qsizetype>(n));
    }
    return n;
}

// curl calls this once per header line, the status line and the closing blank line included; a
// line without a colon after its first character is dropped.
size_t on_header(char* data, size_t size, size_t nmemb, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * nmemb;
    QByteArray line(data, static_cast<qsizetype>(n));
    // A status line starts a new response, so only the last response's headers are kept. "HTTP/1.1
    // 301 Moved" gives 301, "HTTP/2 200" gives 200, and a line without a second word gives 0.
    if (line.startsWith("HTTP/")) {
        t->response->headers.clear();  // a new response (after a 100-continue)
        const QList<QByteArray> words = line.simplified().split(' ');
        const long status = words.size() > 1 ? words[1].toLong() : 0;
        t->response->status = status;
        // Decided here, before any body byte, so on_body can skip the body of a redirect that
        // perform() will follow.
        t->discard_body = t->request->follow_redirects && is_redirect(status);
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) t->response->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return n;
}

// A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK. The cancel flag is checked
// first, so cancellation works even when the request has no progress callback. dltotal is 0 when
// the length is not known.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    if (cancel_state().cancelled.load()) return 1;
    auto* t = static_cast<Transfer*>(user);
    if (!t->request->progress) return 0;
    return t->request->progress(static_cast<qint64>(dlnow), static_cast<qint64>(dltotal)) ? 0 : 1;
}

// These deleters let unique_ptr release the curl objects on every way out, exceptions included.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// A transfer that cancel_all() can reach, for as long as it runs.
class CancellableTransfer {
  public:
    // The check and the insertion happen under the same mutex as cancel_all()'s store and wake-up
    // loop. So either this throws, or the handle is already in the set when cancel_all() wakes the
    // transfers; none can start unseen.
    explicit CancellableTransfer(CURLM* multi) : multi_(multi) {
        CancelState& state = cancel_state();
        std::lock_guard lock(state.mutex);
        if (state.cancelled.load()) throw TransferCancelled();
        state.transfers.insert(multi_);
    }
    ~CancellableTransfer() {
        CancelState& state = cancel_state();
        std::lock_guard lock(state.mutex);
        state.transfers.erase(multi_);
    }
    CancellableTransfer(const CancellableTransfer&) = delete;
    CancellableTransfer& operator=(const CancellableTransfer&) = delete;

  private:
    CURLM* multi_;
};

// Runs the prepared easy handle to its end, looking at the cancel flag whenever curl comes back.
CURLcode run_transfer(CURL* c) {
    // A multi handle of its own, instead of curl_easy_perform, so the wait in curl_multi_poll can
    // be woken by cancel_all().
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) throw TransportError(QStringLiteral("Brak pamięci na żądanie HTTP."));
    if (curl_multi_add_handle(multi.get(), c) != CURLM_OK)
        throw TransportError(QStringLiteral("Brak pamięci na żądanie HTTP."));
    // Declared after `multi`, so its destructor detaches the easy handle before curl_multi_cleanup
    // runs, also when the loop throws.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), c};
    // Destroyed first of the three, so a handle leaves the cancel set before it is detached and
    // freed; cancel_all() never wakes a freed handle.
    const CancellableTransfer cancellable(multi.get());
    for (;;) {
        // cancel_all() wakes the poll at once, so a cancelled transfer ends within one turn of
        // this loop.
        if (cancel_state().cancelled.load()) throw TransferCancelled();
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc == CURLM_OK && running == 0) break;
        // Waits up to POLL_MS for socket activity or a wake-up, then the loop calls perform again.
        if (mc == CURLM_OK) mc = curl_multi_poll(multi.get(), nullptr, 0, POLL_MS, nullptr);
        if (mc != CURLM_OK)
            throw TransportError(
                QStringLiteral("Błąd połączenia: %1").arg(QString::fromUtf8(curl_multi_strerror(mc))));
    }
    // The finished handle's result is taken from curl's messages; if no DONE message names it, the
    // transfer counts as a receive error.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == c) return message->data.result;
    }
    return CURLE_RECV_ERROR;
}

// Which limit ended a transfer that timed out.
enum class Limit { Whole, Connect, Silence };

// Tells which limit ended a timed-out transfer. If no connection was made and a connect limit is
// set, it is Connect. Otherwise, if a silence limit is set and the total time stayed under the
// whole limit, it is Silence. Example: limit 20000 ms, silence 30 s, 12000 ms spent after
// connecting: Silence.
Limit limit_reached(CURL* c, const Request& request, long timeout_ms) {
    curl_off_t connected_us = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected_us);
    if (connected_us == 0 && request.connect_timeout_ms > 0) return Limit::Connect;
    if (request.silence_limit_s > 0) {
        curl_off_t total_us = 0;
        curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &total_us);
        if (timeout_ms <= 0 || total_us / 1000 < timeout_ms) return Limit::Silence;
    }
    return Limit::Whole;
}

// 20000 gives "20 s", 1500 gives "1500 ms".
QString seconds_or_ms(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// The origin is what perform() compares between the first address and a redirect target before it
// passes the request's headers on.
struct Address {
    bool loopback = false;
    QString origin;  // scheme://host:port
};

// Parses the address with curl's own parser, so the host checked is the host curl connects to,
// and refuses anything but https (plain http only to this computer, unless the request allows it).
Address check_address(CURLU* parsed, const QByteArray& full_url, bool allow_plain_http) {
    // The same parsed handle is later given to curl through CURLOPT_CURLU, so curl connects to
    // exactly what was checked here.
    if (curl_url_set(parsed, CURLUPART_URL, full_url.constData(), 0) != CURLUE_OK) {
        throw TransportError(QStringLiteral("Nieprawidłowy adres usługi."));
    }
    auto part = [parsed](CURLUPart which) {
        char* raw = nullptr;
        if (curl_url_get(parsed, which, &raw, 0) != CURLUE_OK || !raw) return QString();
        const QString text = QString::fromUtf8(raw);
        curl_free(raw);
        return text;
    };
    const QString scheme = part(CURLUPART_SCHEME).toLower();
    const QString host = part(CURLUPART_HOST).toLower();
    char* raw_port = nullptr;
    QString port;
    if (curl_url_get(parsed, CURLUPART_PORT, &raw_port, CURLU_DEFAULT_PORT) == CURLUE_OK && raw_port) {
        port = QString::fromLatin1(raw_port);
        curl_free(raw_port);
    }
    const Address address{is_loopback_host(host),
                          scheme + QLatin1String("://") + host + QLatin1Char(':') + port};
    // Any other scheme, or a URL without a host, falls through to the refusal.
    if (scheme == QLatin1String("https") && !host.isEmpty()) return address;
    if (scheme == QLatin1String("http") && !host.isEmpty() && (address.loopback || allow_plain_http))
        return address;
    throw TransportError(QStringLiteral("Adres usługi jest niedozwolony (wymagane połączenie https)."));
}

// A header line that could smuggle in further header lines is refused.
void check_header(const QByteArray& name, const QByteArray& value) {
    // A colon is refused only in the name. CR or LF anywhere would end the header line early.
    if (name.isEmpty() || name.contains(':') || name.contains('\r') || name.contains('\n') ||
        value.contains('\r') || value.contains('\n')) {
        throw TransportError(QStringLiteral("Nieprawidłowy nagłówek żądania."));
    }
}

// The transport's failure in the user's words, curl's own text kept for the details. The address
// (which may hold a key in its query) is cut out of curl's text should it ever appear there.
QString transport_message(CURLcode rc, const char* errbuf, const QByteArray& full_url, const Request& request,
                          Limit limit = Limit::Whole) {
    // errbuf holds curl's detailed text when it wrote one; otherwise curl's generic text for the
    // code is used.
    QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)).trimmed();
    // The whole URL is replaced first, then the query on its own, so a key in the query is hidden
    // even where curl quotes only that part.
    if (!full_url.isEmpty()) detail.replace(QString::fromUtf8(full_url), QStringLiteral("…"));
    const qsizetype q = full_url.indexOf('?');
    if (q >= 0 && q + 1 < full_url.size())
        detail.replace(QString::fromUtf8(full_url.mid(q + 1)), QStringLiteral("…"));
    // perform() also calls this with an empty errbuf and the default Whole limit when a redirect
    // finds no time left.
    switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            switch (limit) {
                case Limit::Connect:
                    return QStringLiteral("Przekroczono czas łączenia z serwerem (%1).")
                        .arg(seconds_or_ms(request.connect_timeout_ms));
                case Limit::Silence:
                    return QStringLiteral(
                               "Przekroczono czas oczekiwania na dane z serwera (%1 s bez danych).")
                        .arg(request.silence_limit_s);
                case Limit::Whole:
                    break;
            }
            return QStringLiteral("Przekroczono czas oczekiwania na odpowiedź serwera (%1).")
                .arg(seconds_or_ms(request.timeout_ms));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return QStringLiteral("Nie znaleziono serwera (%1).").arg(detail);
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("Nie można połączyć się z serwerem (%1).").arg(detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return QStringLiteral("Błąd bezpiecznego połączenia (TLS): %1").arg(detail);
        // Reached when the request's progress callback returned false; a cancellation is reported
        // before this message is built.
        case CURLE_ABORTED_BY_CALLBACK:
            return QStringLiteral("Pobieranie przerwane.");
        default:
            return QStringLiteral("Błąd połączenia: %1").arg(detail);
    }
}

}  // namespace

TransferCancelled::TransferCancelled()
    : TransportError(QStringLiteral("Przerwano: aplikacja kończy pracę.")) {}

// The flag and the wake-ups change under the mutex, so they cannot interleave with a transfer
// registering itself. The condition variable is notified after the lock is released.
void cancel_all() {
    CancelState& state = cancel_state();
    {
        std::lock_guard lock(state.mutex);
        state.cancelled.store(true);
        for (CURLM* multi : state.transfers) curl_multi_wakeup(multi);
    }
    state.waits.notify_all();
}

bool wait_for(std::chrono::milliseconds duration) {
    CancelState& state = cancel_state();
    std::unique_lock lock(state.mutex);
    // The predicate makes wait_for return at once when already cancelled and ignore spurious
    // wake-ups; its value is true only when cancelled, hence the negation.
    return !state.waits.wait_for(lock, duration, [&state] { return state.cancelled.load(); });
}

// Every header is visited and each match overwrites the last, so the last header of the name wins.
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
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h == QLatin1String("[::1]"))
        return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255) return false;
    }
    return true;
}

namespace {

// One request to one address; a redirect comes back as a Response, its target in `redirect_to`.
Response perform_hop(const Request& request, const QByteArray& url_bytes, long timeout_ms, Address* address,
                     QByteArray* redirect_to) {
    // Declared before the easy handle, so it is freed after it; curl uses this parsed URL for the
    // whole transfer.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) throw TransportError(QStringLiteral("Brak pamięci na żądanie HTTP."));
    *address = check_address(parsed.get(), url_bytes, request.allow_plain_http);
    const bool loopback = address->loopback;
    for (const Header& h : request.headers) check_header(h.name, h.value);
    // Checked as well, because it becomes a header line below.
    if (!request.content_type.isEmpty()) check_header("Content-Type", request.content_type);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw TransportError(QStringLiteral("Brak pamięci na żądanie HTTP."));
    CURL* c = curl.get();

    Response response;
    Transfer transfer{&request, &response};
    // Zeroed so an empty first byte means curl wrote no detail. It must outlive every use of the
    // handle.
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_CURLU, parsed.get());
    // The fakes on this computer are never reached through a proxy of the environment.
    if (loopback) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // Keeps curl from using signals for its time-outs, which matters with transfers running in
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.allow_plain_http ? "https,http" : "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed by perform(), one checked address at a time.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // The time left for this hop, computed by perform(); 0 leaves the whole transfer unlimited.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms);
    if (request.connect_timeout_ms > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_ms));
    // Less than 1 byte per second for silence_limit_s seconds ends the transfer with
    // CURLE_OPERATION_TIMEDOUT.
    if (request.silence_limit_s > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.silence_limit_s));
    }
#if LIBCURL_VERSION_NUM >= 0x075700
    // A name lookup still running when the transfer is stopped is left to end on its own instead of
    // being waited for.
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
#endif
    if (request.max_response_bytes > 0) {
        // Refused at once when the announced length is already too large.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_response_bytes));
    }
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decode
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    // Always on: the transfer callback is where a cancelled transfer stops while data flows.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

    curl_slist* raw_headers = nullptr;
    for (const Header& h : request.headers) {
        raw_headers = curl_slist_append(raw_headers, (h.name + ": " + h.value).constData());
    }
    // A multipart body gets its own Content-Type with the boundary from curl, so the request's is
    // not added.
    if (!request.content_type.isEmpty() && request.multipart.isEmpty()) {
        raw_headers = curl_slist_append(raw_headers, ("Content-Type: " + request.content_type).constData());
    }
    // A header with nothing after the colon removes curl's own Expect header.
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
        // A multipart body sent with another method, such as PUT.
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // POSTFIELDS points into request.body, which the caller's Request keeps alive until
        // perform returns. The explicit size lets an empty body be sent.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    // The checks below run in order: a failure after cancel_all() is always TransferCancelled,
    // then the size cap, then the sink's abort, then curl's own error.
    const CURLcode rc = run_transfer(c);
    if (rc != CURLE_OK && cancel_state().cancelled.load()) throw TransferCancelled();
    // FILESIZE_EXCEEDED comes from the announced length, too_large from the bytes counted by
    // on_body.
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
        throw TransportError(QStringLiteral("Odpowiedź serwera jest za duża (ponad %1 bajtów).")
                                 .arg(request.max_response_bytes));
    }
    if (transfer.aborted_by_sink) throw TransportError(QStringLiteral("Pobieranie przerwane."));
    if (rc != CURLE_OK)
        throw TransportError(transport_message(
            rc, errbuf, url_bytes, request,
            rc == CURLE_OPERATION_TIMEDOUT ? limit_reached(c, request, timeout_ms) : Limit::Whole));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    char* location = nullptr;
    // curl reports the redirect target even with following turned off; it is taken only for the
    // five redirect codes. An empty redirect_to tells perform() that this is the final answer.
    if (is_redirect(response.status) && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location) {
        *redirect_to = QByteArray(location);
    }
    return response;
}

}  // namespace

// Each turn of the loop is one hop; the loop ends by returning a response or throwing.
Response perform(const Request& request) {
    global_init();
    using clock = std::chrono::steady_clock;
    // The deadline is fixed once, so all redirects share one time budget. With timeout_ms 0 it is
    // never read.
    const auto deadline = clock::now() + std::chrono::milliseconds(request.timeout_ms);
    // A copy, so a redirect can change the method, body and headers without touching the caller's
    // request.
    Request hop = request;
    QByteArray url = build_url(request.url, request.query).toUtf8();
    QString first_origin;
    for (int redirects = 0;; ++redirects) {
        // The first hop gets the whole limit, later hops what is left: with 20000 ms and a first
        // hop of 15000 ms, the second hop gets 5000.
        long remaining = request.timeout_ms;
        if (redirects > 0 && request.timeout_ms > 0) {
            remaining = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count());
            if (remaining <= 0)
                throw TransportError(transport_message(CURLE_OPERATION_TIMEDOUT, "", {}, request));
        }
        Address address;
        QByteArray next;
        Response response = perform_hop(hop, url, remaining, &address, &next);
        if (redirects == 0) first_origin = address.origin;
        // Without follow_redirects a 3xx answer is returned like any other status.
        if (!request.follow_redirects || next.isEmpty()) return response;
        if (redirects >= MAX_REDIRECTS) throw TransportError(QStringLiteral("Zbyt wiele przekierowań."));
        // A 307 or 308 keeps the method and body. A GET stays a GET.
        if (response.status != 307 && response.status != 308 && hop.method.toUpper() != "GET") {
            hop.method = "GET";  // 301, 302, 303: the target is fetched, nothing is sent again
            hop.body.clear();
            hop.content_type.clear();
            hop.multipart.clear();
        }
        // Our headers may carry a key: they go only to the origin they were meant for.
        Address target;
        {
            std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
            if (!parsed) throw TransportError(QStringLiteral("Brak pamięci na żądanie HTTP."));
            // Checked here only to get its origin; perform_hop checks the same address again
            // before connecting.
            target = check_address(parsed.get(), next, request.allow_plain_http);
        }
        if (target.origin != first_origin) hop.headers.clear();
        // The target URL already carries whatever query the server put in it.
        hop.query.clear();
        url = next;
    }
}

// A GET with the default limits and no redirects followed.
Response get(const QString& url, const Query& query, const QList<Header>& headers, int timeout_ms) {
    Request r;
    r.url = url;
    r.query = query;
    r.headers = headers;
    r.timeout_ms = timeout_ms;
    return perform(r);
}

// The shared body of post_json and patch_json: the JSON bytes go out as they are, with
// Content-Type application/json.
static Response send_json(const QByteArray& method, const QString& url, const QByteArray& json,
                          const Query& query, const QList<Header>& headers, int timeout_ms) {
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

Response post_json(const QString& url, const QByteArray& json, const Query& query,
                   const QList<Header>& headers, int timeout_ms) {
    return send_json("POST", url, json, query, headers, timeout_ms);
}

Response patch_json(const QString& url, const QByteArray& json, const Query& query,
                    const QList<Header>& headers, int timeout_ms) {
    return send_json("PATCH", url, json, query, headers, timeout_ms);
}

// A POST whose body curl builds from the parts; the boundary's Content-Type comes from curl, not
// from the request.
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
