#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port for tests of the service clients. It answers
// from a route table (method + path) and records every request it receives.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace orb::fakes {

struct RecordedPart {
    QByteArray name;
    QString filename;
    QByteArray content_type;
    QByteArray content;
};

struct RecordedRequest {
    QByteArray method;
    QString path;
    QList<QPair<QString, QString>> query;  // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<RecordedPart> parts;  // multipart/form-data parts, in the parser's order

    const RecordedPart* part(const QByteArray& name) const;
    QString query_value(const QString& key) const;  // first value, or empty
    bool has_query(const QString& key) const;
    QByteArray header(const QByteArray& name) const;  // case-insensitive
};

struct FakeResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray content_type = "application/octet-stream";
    int delay_ms = 0;              // wait before answering
    bool drop_connection = false;  // send the head, then close without a body

    static FakeResponse json(const QByteArray& body, int status = 200);
    static FakeResponse text(const QByteArray& body, int status = 200, const QByteArray& type = "text/plain");
};

using Handler = std::function<FakeResponse(const RecordedRequest&)>;

class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    QString base_url() const;

    // Routes by method ("GET", "POST", "PATCH", or "*") and exact path. Later routes replace earlier ones.
    void route(const QByteArray& method, const QString& path, Handler handler);
    void route(const QByteArray& method, const QString& path, FakeResponse response);

    // Requests received so far, in order of arrival.
    std::vector<RecordedRequest> requests() const;
    void clear_requests();

private:
    FakeResponse dispatch(const RecordedRequest& req);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::pair<QByteArray, QString>, Handler> routes_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace orb::fakes
