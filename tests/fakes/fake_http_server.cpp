/*
 * Runs a loopback HTTP server on a free port in a background thread and records every request
 * before answering it. A single handler, registered for GET, POST, PATCH, PUT and DELETE on every
 * path, turns the httplib request into a RecordedRequest and appends it to requests_ under mutex_.
 * It then hands the request to dispatch, which picks the handler routed for the exact method and
 * path, or else the one routed for "*". The FakeResponse that comes back sets the delay, status
 * and headers, and then either the body or a dropped connection.
 */
#include "fakes/fake_http_server.h"

#include <httplib.h>

#include <chrono>

namespace orb::fakes {

// Gives the first value for the key, or an empty string when the key is absent; has_query tells an
// absent key from an empty value.
QString RecordedRequest::query_value(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key) return v;
    }
    return {};
}

// Gives the first part with that field name, or null; the pointer stays valid only while the
// request and its parts are unchanged.
const RecordedPart* RecordedRequest::part(const QByteArray& name) const {
    for (const auto& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool RecordedRequest::has_query(const QString& key) const {
    for (const auto& kv : query) {
        if (kv.first == key) return true;
    }
    return false;
}

// Compares names case-insensitively; the first match wins and a missing header gives an empty
// array.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

FakeResponse FakeResponse::json(const QByteArray& body, int status) {
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.content_type = "application/json; charset=utf-8";
    return r;
}

FakeResponse FakeResponse::text(const QByteArray& body, int status, const QByteArray& type) {
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.content_type = type;
    return r;
}

FakeHttpServer::FakeHttpServer() : server_(std::make_unique<httplib::Server>()) {
    auto handle = [this](const httplib::Request& in, httplib::Response& out) {
        RecordedRequest req;
        req.method = QByteArray::fromStdString(in.method);
        req.path = QString::fromStdString(in.path);
        // httplib keeps params in a multimap; keep the order of the raw target instead.
        const std::string& target = in.target;
        // '+' becomes a space before percent-decoding, so an encoded %2B stays a plus. For
        // example, "a=1&b&&c=x+y" gives (a,"1"), (b,""), (c,"x y"), and the empty piece is
        // skipped.
        const auto qpos = target.find('?');
        if (qpos != std::string::npos) {
            const QByteArray raw = QByteArray::fromStdString(target.substr(qpos + 1));
            for (const QByteArray& part : raw.split('&')) {
                if (part.isEmpty()) continue;
                const qsizetype eq = part.indexOf('=');
                QByteArray k = eq < 0 ? part : part.left(eq);
                QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
                k.replace('+', ' ');
                v.replace('+', ' ');
                req.query.append({QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                                  QString::fromUtf8(QByteArray::fromPercentEncoding(v))});
            }
        }
        for (const auto& [k, v] : in.headers) {
            req.headers.append({QByteArray::fromStdString(k), QByteArray::fromStdString(v)});
        }
        req.body = QByteArray::fromStdString(in.body);
        for (const auto& [name, f] : in.files) {
            req.parts.append({QByteArray::fromStdString(f.name), QString::fromStdString(f.filename),
                              QByteArray::fromStdString(f.content_type), QByteArray::fromStdString(f.content)});
        }
        {
            // Recorded before dispatch, so requests that get a 404 or a dropped answer still show
            // up in requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(req);
        }
        FakeResponse r = dispatch(req);
        // The sleep holds this handler before anything is sent, including for a dropped answer.
        if (r.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
        out.status = r.status;
        for (const auto& [k, v] : r.headers) out.set_header(k.toStdString(), v.toStdString());
        if (r.drop_connection) {
            // Promise a body, then give up: the client sees the connection close mid-answer.
            out.set_content_provider(
                1000, r.content_type.toStdString(),
                [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        out.set_content(r.body.toStdString(), r.content_type.toStdString());
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    server_->Patch(".*", handle);
    server_->Put(".*", handle);
    server_->Delete(".*", handle);
    // Binding before the thread starts makes port_ known when the constructor returns; the loop
    // after it waits until listening has begun.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

QString FakeHttpServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// A second route for the same method and path replaces the first.
void FakeHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(handler);
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, FakeResponse response) {
    route(method, path, [response](const RecordedRequest&) { return response; });
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeHttpServer::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// The handler is copied out under the lock and run after the lock is released, so a handler may
// call route or requests without deadlock. Paths match exactly, and the query is not part of the
// path.
FakeResponse FakeHttpServer::dispatch(const RecordedRequest& req) {
    Handler h;
    {
        std::lock_guard lock(mutex_);
        auto it = routes_.find({req.method, req.path});
        if (it == routes_.end()) it = routes_.find({QByteArray("*"), req.path});
        if (it != routes_.end()) h = it->second;
    }
    if (!h) return FakeResponse::text("not found", 404);
    return h(req);
}

}  // namespace orb::fakes
