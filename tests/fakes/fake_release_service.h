#pragma once
// A fake of the makers' release service on 127.0.0.1: the release script `/release/index.php`
// (query `product`) answering release JSON, and update packages under `/download/`, each with its
// own way of answering (with or without Content-Length, cut off part-way, late, an error status).
// Packages are built at run time: ZIP archives written with libarchive.
//
//   FakeReleaseService svc;
//   const QByteArray zip = FakeReleaseService::make_zip({{"app/orbisca-fostra.exe", "MZ..."}});
//   svc.add_package("/download/update.zip", zip);
//   svc.set_release(FakeReleaseService::release("v0.15.0", svc.url("/download/update.zip"), zip));
//   auto info = orb::updater::fetch_update_info(svc.release_url() + "?product=OrbiscaFostra");
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace orb::fakes {

struct ZipEntry {
    enum Kind { File, Folder, Symlink };
    QString name;     // the name exactly as the archive holds it
    QByteArray data;  // a file's content, a link's target
    Kind kind = File;
};

struct PackageAnswer {
    QByteArray body;
    int status = 200;
    bool chunked = false;    // no Content-Length, the body in chunks
    qint64 drop_after = -1;  // >= 0: announce the whole body, send this many bytes, close
    int delay_ms = 0;        // wait before answering
    // > 0: the body trickles in, `trickle_bytes` at a time with this pause before each piece.
    int trickle_ms = 0;
    qint64 trickle_bytes = 1024;
    qint64 stall_after = -1;  // >= 0: announce the whole body, send this many bytes, then fall silent
};

struct ReleaseRequest {
    QString path;
    QList<QPair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;  // case-insensitive
};

class FakeReleaseService {
  public:
    FakeReleaseService();
    ~FakeReleaseService();
    FakeReleaseService(const FakeReleaseService&) = delete;
    FakeReleaseService& operator=(const FakeReleaseService&) = delete;

    QString base_url() const;                // "http://127.0.0.1:PORT"
    QString release_url() const;             // …/release/index.php, for ServiceEndpoints::release_url
    QString url(const QString& path) const;  // base_url() + path

    // What the release script answers (JSON with status 200 unless given).
    void set_release(const nlohmann::ordered_json& release);
    void set_release_answer(const QByteArray& body, int status = 200, int delay_ms = 0);
    void add_package(const QString& path, const PackageAnswer& answer);
    void add_package(const QString& path, const QByteArray& body) { add_package(path, PackageAnswer{body}); }

    std::vector<ReleaseRequest> requests() const;

    // A release as the script describes it, `sha256` being the package's digest.
    static nlohmann::ordered_json release(const QString& version, const QString& download_url,
                                          const QByteArray& package);
    static QString sha256_hex(const QByteArray& bytes);

    // A ZIP archive of these entries, written with libarchive in a temporary folder.
    static QByteArray make_zip(const std::vector<ZipEntry>& entries);
    // Entries that try to leave the unpack folder: "../", absolute and drive-letter names, a ".."
    // in the middle, a link to a folder outside and a file written through that link; plus one
    // honest file "app/readme.txt".
    static std::vector<ZipEntry> malicious_entries();

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex mutex_;
    QByteArray release_body_;
    int release_status_ = 404;
    int release_delay_ms_ = 0;
    std::map<QString, PackageAnswer> packages_;
    std::vector<ReleaseRequest> requests_;
};

}  // namespace orb::fakes
