#include "fakes/fake_release_service.h"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orb::fakes {

// Scans in recorded order and returns the value of the first name that matches regardless of case.
// No match gives an empty array.
QByteArray ReleaseRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

FakeReleaseService::FakeReleaseService() : server_(std::make_unique<httplib::Server>()) {
    // The pattern ".*" sends every GET path to this one lambda. Only GET is registered, so other
    // methods never reach it and are not recorded.
    server_->Get(".*", [this](const httplib::Request& in, httplib::Response& out) {
        // The request is copied into Qt types so tests can still inspect it after httplib's
        // request object is gone.
        ReleaseRequest req;
        req.path = QString::fromStdString(in.path);
        for (const auto& [k, v] : in.params)
            req.query.append({QString::fromStdString(k), QString::fromStdString(v)});
        for (const auto& [k, v] : in.headers)
            req.headers.append({QByteArray::fromStdString(k), QByteArray::fromStdString(v)});
        // Local copies filled under the lock, so the sleeps and providers below never hold mutex_
        // while tests reconfigure the service or read requests.
        QByteArray release_body;
        int release_status = 0;
        int release_delay = 0;
        PackageAnswer package;
        bool is_package = false;
        {
            std::lock_guard lock(mutex_);
            // Recorded before any answer, 404s included, so a test sees the request even when the
            // answer later stalls or is cut off.
            requests_.push_back(req);
            release_body = release_body_;
            release_status = release_status_;
            release_delay = release_delay_ms_;
            const auto it = packages_.find(req.path);
            if (it != packages_.end()) {
                package = it->second;
                is_package = true;
            }
        }
        // The release path is tested before the package table, so a package added under this path
        // is never served.
        if (req.path == QLatin1String("/release/index.php")) {
            if (release_delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(release_delay));
            out.status = release_status;
            out.set_content(release_body.toStdString(), "application/json; charset=utf-8");
            return;
        }
        // A path that is neither the release script nor an added package answers 404 with a short
        // text body.
        if (!is_package) {
            out.status = 404;
            out.set_content("not found", "text/plain");
            return;
        }
        if (package.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(package.delay_ms));
        out.status = package.status;
        // Held by shared_ptr because httplib may call the provider lambdas after this handler
        // returns, and each lambda must keep the body alive.
        const auto body = std::make_shared<std::string>(package.body.toStdString());
        // Stall and trickle share one provider and take precedence over drop_after and chunked.
        // With stall_after unset, stall is the whole size, so a trickle runs to the end of the
        // body.
        if (package.stall_after >= 0 || package.trickle_ms > 0) {
            const size_t stall =
                package.stall_after >= 0 ? static_cast<size_t>(package.stall_after) : body->size();
            // A trickle_bytes below 1 is raised to 1 so every provider call makes progress.
            const size_t piece = static_cast<size_t>(std::max<qint64>(1, package.trickle_bytes));
            const int pause_ms = package.trickle_ms;
            // The flag is captured by shared_ptr copy so a stalled provider can poll it from the
            // server thread until the destructor sets it.
            const auto stopping = stopping_;
            out.set_content_provider(
                body->size(), "application/octet-stream",
                [body, stall, piece, pause_ms, stopping](size_t offset, size_t, httplib::DataSink& sink) {
                    // Once the stall offset is reached, nothing more is written for the rest of
                    // the announced length.
                    if (offset >= stall) {
                        // Silent, the connection held open, until the service stops.
                        while (!stopping->load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        // Returning false makes httplib give up on the response instead of waiting
                        // for the missing bytes.
                        return false;
                    }
                    if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
                    // With a pause, each call sends at most one piece; without one, it sends
                    // everything up to stall at once. Example: 5000-byte body, trickle_bytes 1024,
                    // stall_after 2000: bytes 0–1024, then 1024–2000, then the next call stalls.
                    const size_t end = pause_ms > 0 ? std::min(offset + piece, stall) : stall;
                    // The min with the body size covers a stall_after beyond the end; the offset
                    // then reaches the size and httplib stops calling.
                    sink.write(body->data() + offset, std::min(end, body->size()) - offset);
                    return true;
                });
        } else if (package.drop_after >= 0) {
            // The whole length is announced as Content-Length, but only the first cut bytes are
            // sent.
            const size_t cut = static_cast<size_t>(package.drop_after);
            out.set_content_provider(body->size(), "application/octet-stream",
                                     [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= cut) return false;  // the connection closes
                                         // A cut beyond the body length is clamped, so the whole
                                         // body goes out as usual.
                                         sink.write(body->data() + offset,
                                                    std::min(cut, body->size()) - offset);
                                         return true;
                                     });
        } else if (package.chunked) {
            // A chunked body carries no Content-Length; sink.done() ends it once the offset passes
            // the end.
            out.set_chunked_content_provider(
                "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    // Pieces of at most 30000 bytes: a 70000-byte body goes out as 30000, 30000
                    // and 10000, then done.
                    const size_t n = std::min<size_t>(30000, body->size() - offset);
                    sink.write(body->data() + offset, n);
                    return true;
                });
        } else {
            // The plain case: the whole body with its Content-Length.
            out.set_content(*body, "application/octet-stream");
        }
    });
    // Binding before listening makes the OS-chosen port known when the constructor returns. The
    // loop after the thread starts waits until the server runs, so the first request a test sends
    // finds it listening.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopping_ is set first so any stalled provider leaves its wait loop. Only then can stop() finish
// and the join return.
FakeReleaseService::~FakeReleaseService() {
    stopping_->store(true);
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

QString FakeReleaseService::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QString FakeReleaseService::release_url() const { return url(QStringLiteral("/release/index.php")); }

QString FakeReleaseService::url(const QString& path) const { return base_url() + path; }

// The JSON is dumped compactly and keeps the ordered_json key order.
void FakeReleaseService::set_release(const nlohmann::ordered_json& release) {
    set_release_answer(QByteArray::fromStdString(release.dump()));
}

// Body, status and delay are replaced together under the lock. Until the first call, the script
// answers 404 with an empty body.
void FakeReleaseService::set_release_answer(const QByteArray& body, int status, int delay_ms) {
    std::lock_guard lock(mutex_);
    release_body_ = body;
    release_status_ = status;
    release_delay_ms_ = delay_ms;
}

// A later package for the same path replaces the earlier answer.
void FakeReleaseService::add_package(const QString& path, const PackageAnswer& answer) {
    std::lock_guard lock(mutex_);
    packages_[path] = answer;
}

// Returns a copy taken under the lock, so the list can be read while the server thread keeps
// recording.
std::vector<ReleaseRequest> FakeReleaseService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Lower-case hex of the digest, 64 characters.
QString FakeReleaseService::sha256_hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// sha256 is computed from the package bytes passed here, so it matches only if the same bytes are
// what add_package serves. The changelog and info_url are fixed text.
nlohmann::ordered_json FakeReleaseService::release(const QString& version, const QString& download_url,
                                                   const QByteArray& package) {
    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    r["ok"] = true;
    r["version"] = version.toStdString();
    r["download_url"] = download_url.toStdString();
    r["sha256"] = sha256_hex(package).toStdString();
    r["changelog"] = "Poprawki błędów i nowe słowniki.";
    r["info_url"] = "https://fostra.orbisca.invalid/release/notes.html";
    return r;
}

// libarchive writes to a file in a QTemporaryDir, and the bytes are read back. The folder and file
// are removed when dir goes out of scope at return.
QByteArray FakeReleaseService::make_zip(const std::vector<ZipEntry>& entries) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for the ZIP");
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // On an open failure the archive handle is freed before throwing.
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot write the ZIP");
    }
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        // The name is stored exactly as given, so "../", absolute and drive-letter names reach the
        // archive unchanged.
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        switch (e.kind) {
            case ZipEntry::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_perm(entry, 0644);
                // A regular file's size must be in its header before its data is written.
                archive_entry_set_size(entry, e.data.size());
                break;
            case ZipEntry::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                archive_entry_set_perm(entry, 0755);
                break;
            case ZipEntry::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_perm(entry, 0777);
                // A link's target is taken from data, for example "../outside" for the entry
                // "escape".
                archive_entry_set_symlink(entry, e.data.constData());
                break;
        }
        archive_write_header(a, entry);
        // Only non-empty regular files write data; folders, links and empty files are a header
        // alone.
        if (e.kind == ZipEntry::File && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), static_cast<size_t>(e.data.size()));
        archive_entry_free(entry);
    }
    // Closing finishes the archive, including the ZIP central directory, before the file is read
    // back.
    archive_write_close(a);
    archive_write_free(a);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the ZIP back");
    return file.readAll();
}

// Seven entries in this order. The "escape" link comes before the file written through it, and
// "app/readme.txt" is the one entry whose name stays inside the unpack folder.
std::vector<ZipEntry> FakeReleaseService::malicious_entries() {
    return {
        {QStringLiteral("../evil_parent.txt"), "parent", ZipEntry::File},
        {QStringLiteral("/abs/evil_absolute.txt"), "absolute", ZipEntry::File},
        {QStringLiteral("C:\\Windows\\evil_drive.txt"), "drive", ZipEntry::File},
        {QStringLiteral("app/../../evil_middle.txt"), "middle", ZipEntry::File},
        {QStringLiteral("escape"), "../outside", ZipEntry::Symlink},
        {QStringLiteral("escape/evil_through_link.txt"), "link", ZipEntry::File},
        {QStringLiteral("app/readme.txt"), "Orbisca Fostra", ZipEntry::File},
    };
}

}  // namespace orb::fakes
