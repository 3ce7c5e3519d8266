// The "Okładka" box of the main window: the cover's status text and preview, choosing, clearing
// and copying it, and the background download of a chosen catalogue record's cover.
#include "ui/cover_box.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include "platform/errors.h"
#include "services/api/fostra_payload.h"
#include "services/gemini_vision.h"
#include "services/http.h"
#include "ui/app.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/whole_file.h"

namespace orb {

namespace {

// Pairs a downloaded cover's media type with the extension it is stored under;
// cover_extension_for_content_type scans the table in order and stops at the first match.
struct CoverType {
    const char* media_type;
    const char* extension;
};
// Both "image/jpeg" and the non-standard "image/jpg" give ".jpg"; any type not listed falls back
// to DEFAULT_COVER_EXTENSION.
const CoverType COVER_TYPES[] = {
    {"image/jpeg", ".jpg"}, {"image/jpg", ".jpg"},   {"image/png", ".png"},
    {"image/gif", ".gif"},  {"image/webp", ".webp"},
};
constexpr const char* DEFAULT_COVER_EXTENSION = ".jpg";

// WebP has no filter of its own when opening, but a WebP picked through "Wszystkie pliki" is still
// read, through libvips.
const QStringList COVER_OPEN_FILTERS{QStringLiteral("Obrazy (*.png *.jpg *.jpeg *.gif)"),
                                     QStringLiteral("PNG (*.png)"), QStringLiteral("JPG/JPEG (*.jpg *.jpeg)"),
                                     QStringLiteral("GIF (*.gif)"), QStringLiteral("Wszystkie pliki (*)")};
// The save dialog also names WebP, because a downloaded cover may be stored as .webp.
const QStringList COVER_SAVE_FILTERS{QStringLiteral("Obrazy (*.png *.jpg *.jpeg *.gif *.webp)"),
                                     QStringLiteral("Wszystkie pliki (*)")};

// Compared exactly, so callers lowercase the scheme first.
bool is_web_scheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The toolkit reads the common formats itself; libvips reads the rest (WebP among them) through
// the photograph reader of the back-cover module.
QImage read_with_libvips(const QString& path, int max_side) {
    try {
        // The libvips reader yields JPEG bytes, which the toolkit then decodes; its UserError
        // becomes a null image, so callers only ever see "not an image".
        const PreparedImage prepared = _prepare_image(path, max_side, 90);
        return QImage::fromData(prepared.jpeg, "JPG");
    } catch (const UserError&) {
        return {};
    }
}

// `max_side` only matters on the libvips fallback; the toolkit reads the image at full size.
QImage read_image(const QString& path, int max_side) {
    QImageReader reader(path);
    // The format comes from the bytes, not the extension, so a PNG named .jpg still decodes.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) image = read_with_libvips(path, max_side);
    return image;
}

}  // namespace

// Example: link " /a/b.jpg" with base "B/" is trimmed, loses its slashes and gives "B/a/b.jpg"; a
// link already absolute on http or https is returned trimmed but otherwise unchanged.
QString resolve_cover_url(const QString& link, const QString& site_base_url) {
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl url(trimmed);
    // A web scheme without a host, such as "http:x", falls through and is joined to the site's
    // base like a path.
    if (is_web_scheme(url.scheme().toLower()) && !url.host().isEmpty()) return trimmed;
    QString path = trimmed;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    QString base = site_base_url.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QLatin1Char('/') + path;
}

QString cover_extension_for_content_type(const QByteArray& content_type) {
    // Parameters after ";" are dropped before the lookup: "Image/PNG; q=1" becomes "image/png",
    // which gives ".png".
    const QByteArray media = content_type.split(';').first().trimmed().toLower();
    for (const CoverType& type : COVER_TYPES) {
        if (media == type.media_type) return QString::fromLatin1(type.extension);
    }
    return QString::fromLatin1(DEFAULT_COVER_EXTENSION);
}

// Example: an empty bn_id with isbn " 978 83/1" gives "978_83_1"; each UTF-16 unit outside the
// kept set becomes one "_", so "ł" becomes "_".
QString cover_file_stem(const QString& bn_id, const QString& isbn) {
    QString stem = bn_id.trimmed();
    if (stem.isEmpty()) stem = isbn.trimmed();
    if (stem.isEmpty()) stem = QStringLiteral("cover");
    for (QChar& c : stem) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          u == u'.' || u == u'_' || u == u'-';
        if (!keep) c = QLatin1Char('_');
    }
    return stem;
}

QString cover_copy_extension(const QString& cover_path) {
    const QString suffix = QFileInfo(cover_path).suffix();
    // Example: "x/okładka.png" gives ".png"; a path with no suffix gives ".jpg".
    return suffix.isEmpty() ? QString::fromLatin1(DEFAULT_COVER_EXTENSION) : QLatin1Char('.') + suffix;
}

bool decodes_as_image(const QByteArray& bytes) {
    // The toolkit's readers are tried in memory first; only when they fail are the bytes written
    // to a temporary file, because the libvips reader works from a path.
    if (bytes.isEmpty()) return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.read().isNull()) return true;
    QTemporaryFile file;
    // A failed open, short write or failed flush counts as "not an image"; the temporary file is
    // removed when `file` goes out of scope.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return false;
    // The small size 64 is enough here, since only whether the bytes decode matters.
    return !read_with_libvips(file.fileName(), 64).isNull();
}

QString download_cover(const CoverDownloadRequest& request) {
    // Checked before any request, so no other scheme ever reaches the HTTP client.
    if (!is_web_scheme(QUrl(request.url).scheme().toLower())) {
        throw InputError(QStringLiteral("Dozwolone są tylko adresy http i https."));
    }
    http::Request get;
    get.url = request.url;
    get.headers = {{"User-Agent", COVER_USER_AGENT}};
    get.timeout_ms = COVER_DOWNLOAD_TIMEOUT_MS;
    get.follow_redirects = true;
    get.allow_plain_http = true;  // a public picture, fetched without any credentials
    get.max_response_bytes = COVER_MAX_BYTES;
    const http::Response response = http::perform(get);
    // 404 is thrown as CoverNotFound so the caller can tell "the site has none" apart from every
    // other status of 400 or above.
    if (response.status == 404) throw CoverNotFound();
    if (response.status >= 400) throw ServiceError(QStringLiteral("HTTP %1").arg(response.status));
    // Whatever is kept here is sent as the record's cover: it has to be a picture.
    if (!decodes_as_image(response.body)) {
        throw ServiceError(QStringLiteral("Odpowiedź serwera nie jest obrazem."));
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(request.cache_dir)) {
        throw ServiceError(QStringLiteral("Nie można utworzyć folderu %1.")
                               .arg(QDir::toNativeSeparators(request.cache_dir)));
    }
    // The same stem with another content type gives a separate file; the same stem and type
    // overwrite the earlier download.
    const QString path =
        QDir(request.cache_dir)
            .filePath(request.stem + cover_extension_for_content_type(response.header("Content-Type")));
    write_whole_file(path, response.body);
    return path;
}

QImage cover_preview_image(const QString& path) {
    // The preview height is the size limit for the libvips fallback.
    QImage image = read_image(path, COVER_PREVIEW_HEIGHT);
    if (image.isNull()) return {};
    // The image is brought to a 32-bit format, keeping alpha only when it has alpha.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Example: 440x640 is scaled to 220x320 and 300x300 to 220x220; 100x150 stays as it is.
    if (image.width() > COVER_PREVIEW_WIDTH || image.height() > COVER_PREVIEW_HEIGHT) {
        image = image.scaled(COVER_PREVIEW_WIDTH, COVER_PREVIEW_HEIGHT, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// The window's cover

void App::set_cover_placeholder_path(const QString& path) {
    // The current cover is shown again, so the new placeholder appears right away when the record
    // has no cover of its own.
    cover_placeholder_path_ = path;
    _set_cover_preview(cover_path_);
}

void App::_set_cover_preview(const std::optional<QString>& path) {
    // cover_path_ is stored even when its file is missing; the status then falls to one of the two
    // placeholder texts.
    cover_path_ = path;
    QString shown;
    if (path && QFileInfo(*path).isFile()) {
        cover_status_->setText(*path);
        shown = *path;
    } else if (QFileInfo(cover_placeholder_path_).isFile()) {
        cover_status_->setText(QString::fromUtf8(COVER_STATUS_NONE));
        shown = cover_placeholder_path_;
    } else {
        cover_status_->setText(QString::fromUtf8(COVER_STATUS_NO_PLACEHOLDER));
    }
    // A file that is no readable image is still the cover (and is sent); it only has no preview.
    const QImage preview = shown.isEmpty() ? QImage() : cover_preview_image(shown);
    if (preview.isNull()) {
        cover_preview_->clear();
    } else {
        cover_preview_->setPixmap(QPixmap::fromImage(preview));
    }
}

void App::on_load_cover() {
    const QString path = choose_file_to_open(this, QStringLiteral("Wybierz okładkę"), COVER_OPEN_FILTERS);
    // An empty path means the dialog was cancelled, and the current cover is left alone.
    if (path.isEmpty()) return;
    // The download is dropped first, so a late result cannot replace the cover chosen here.
    _drop_cover_download();
    _set_cover_preview(path);
    // The cataloguer's own cover for the record in the window: the only kind that may follow the
    // record to the catalogue after it went there. Known by its bytes as chosen now.
    std::optional<QString> md5;
    try {
        // md5 stays empty when _read_cover_file gives nothing or throws.
        if (const std::optional<QByteArray> bytes = _read_cover_file(path)) md5 = md5_hex(*bytes);
    } catch (const UserError&) {
        // Unreadable now: a send reports it and sends nothing; such a file never follows a record.
    }
    cover_origin_ = CoverOrigin::Chosen;
    cover_origin_md5_ = md5;
    // cover_cleared_ is true only after on_clear_cover, so a fresh choice undoes a deliberate
    // clearing.
    cover_cleared_ = false;
    holdings_.cover_chosen(md5);
}

void App::on_clear_cover() {
    _drop_cover_download();
    _set_cover_preview(std::nullopt);
    cover_origin_ = CoverOrigin::None;
    cover_origin_md5_.reset();
    // Unlike a record loaded without a cover, this marks the cover as cleared by the cataloguer.
    cover_cleared_ = true;
    holdings_.cover_cleared();
}

void App::on_save_cover_as() {
    // The file is checked again here, because cover_path_ may still name a file that has since
    // been deleted.
    if (!cover_path_ || !QFileInfo(*cover_path_).isFile()) {
        show_info(this, QStringLiteral("Okładka"), QStringLiteral("Brak wczytanej okładki do zapisania."));
        return;
    }
    const QString source = *cover_path_;
    const QString extension = cover_copy_extension(source);
    const QString path =
        choose_file_to_save(this, QStringLiteral("Zapisz okładkę na dysku"),
                            QStringLiteral("okladka") + extension, extension.mid(1), COVER_SAVE_FILTERS);
    if (path.isEmpty()) return;
    try {
        // A copy byte for byte; the image is never re-encoded.
        write_whole_file(path, read_whole_file(source));
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd"),
                   QStringLiteral("Nie udało się zapisać okładki:\n") + e.message());
        return;
    }
    set_status(QStringLiteral("Zapisano okładkę: %1").arg(path));
}

QString App::_resolve_cover_url(const QString& link) const {
    return resolve_cover_url(link, endpoints_.fostra_base_url);
}

void App::_load_cover_for_selected_record(const CandidateMeta& meta) {
    // The previous record's cover is never carried over, nor is its download.
    _drop_cover_download();
    // Everything is reset before the source check, so a record from another source leaves the box
    // empty and cover_url_ empty.
    cover_url_.clear();
    _set_cover_preview(std::nullopt);
    cover_origin_ = CoverOrigin::None;
    cover_origin_md5_.reset();
    cover_cleared_ = false;
    holdings_.cover_cleared();
    if (!is_catalogue_source(meta.value(QStringLiteral("source")))) return;
    cover_url_ = meta.value(QStringLiteral("cover_url")).trimmed();
    const QString address = _resolve_cover_url(cover_url_);
    if (address.isEmpty()) return;
    _download_cover_from_url(
        address, cover_file_stem(meta.value(QStringLiteral("bn_id")), meta.value(QStringLiteral("isbn"))));
}

void App::_download_cover_from_url(const QString& address, const QString& stem) {
    cover_status_->setText(QStringLiteral("Pobieram okładkę z Orbisca..."));
    cover_download_running_ = true;
    cover_download_failed_ = false;
    // The request holds copies of all values, so the work never reads the window's state.
    const CoverDownloadRequest request{address, stem, cover_cache_dir_};
    // Empty: the site has no such cover (404), which is known, unlike any other failure.
    run_in_background(
        this, &cover_generation_,
        [request] {
            try {
                // CoverNotFound is caught inside the work and becomes an empty path with ok(); any
                // other failure reaches deliver as result.error.
                return download_cover(request);
            } catch (const CoverNotFound&) {
                return QString();
            }
        },
        [this, address](const BackgroundResult<QString>& result) {
            // Runs only while cover_generation_ still has the value it had when the download
            // started, so the result is for the record still shown.
            cover_download_running_ = false;
            if (!result.ok() || result.value->isEmpty()) {
                // The record keeps no cover: the placeholder is what a send carries. Only a cover
                // the site does not have is known to be none.
                cover_download_failed_ = !result.ok();
                cover_status_->setText(QStringLiteral("Nie udało się pobrać okładki (%1): %2")
                                           .arg(address, result.ok() ? QString::fromUtf8(COVER_NOT_FOUND)
                                                                     : result.error));
                return;
            }
            // _set_cover_preview puts the bare path into the status first; the next line replaces
            // it with the same path plus its source.
            _set_cover_preview(*result.value);
            cover_status_->setText(QStringLiteral("%1 (źródło: Orbisca)").arg(*result.value));
            // Known by its bytes as downloaded: another download may overwrite the file later.
            cover_origin_ = CoverOrigin::Downloaded;
            // Reset before reading, so a file that cannot be read leaves no hash from an earlier
            // cover.
            cover_origin_md5_.reset();
            try {
                if (const std::optional<QByteArray> bytes = _read_cover_file(*result.value)) {
                    cover_origin_md5_ = md5_hex(*bytes);
                    _keep_draft_cover(*result.value, *bytes);
                }
            } catch (const UserError&) {
                // Gone or unreadable already: a send reports it and sends nothing.
            }
        });
}

void App::_keep_draft_cover(const QString& downloaded, const QByteArray& bytes) {
    // A copy is kept only for a loaded record with a positive id, status "raw" or "draft", and its
    // loaded bytes.
    const qint64 draft_id = current_fostra_record_id_.value_or(0);
    const bool replaced_by_a_send = current_fostra_record_status_ == QLatin1String("raw") ||
                                    current_fostra_record_status_ == QLatin1String("draft");
    const std::optional<QByteArray>& draft = record_.loaded_bytes();
    if (draft_id <= 0 || !replaced_by_a_send || !draft) return;
    if (!kept_covers_) {
        // The folder is created once, on the first kept copy, and reused for the window's
        // lifetime; QTemporaryDir replaces the XXXXXX.
        kept_covers_ =
            std::make_unique<QTemporaryDir>(QDir(cover_cache_dir_).filePath(QStringLiteral("szkice-XXXXXX")));
    }
    // Without a folder of its own the replace carries the download itself, as the box shows it.
    if (!kept_covers_->isValid()) return;
    // Example: draft 12, third kept copy of a .png gives "szkic_12_3.png"; the counter grows
    // before use, so numbers start at 1 and no earlier copy is overwritten.
    const QString path = kept_covers_->filePath(QStringLiteral("szkic_%1_%2%3")
                                                    .arg(draft_id)
                                                    .arg(++kept_cover_count_)
                                                    .arg(cover_copy_extension(downloaded)));
    try {
        write_whole_file(path, bytes);
        holdings_.draft_cover_kept({parse_first_record(*draft).record, *draft},
                                   DraftCover{draft_id, path, md5_hex(bytes)});
    } catch (const UserError&) {
        // Not kept: the replace carries the download itself.
    }
}

void App::_drop_cover_download() {
    // Advanced even when nothing runs, so any outcome still on its way is dropped.
    cover_generation_.advance();
    cover_download_failed_ = false;
    if (!cover_download_running_) return;
    cover_download_running_ = false;
    // The "Pobieram" status is replaced by the cover's own status, and only when a download was in
    // fact running.
    _set_cover_preview(cover_path_);
}

QString App::_cover_to_send() const {
    // Same order as the preview: the cover's own file, else the placeholder, else an empty path.
    if (cover_path_ && QFileInfo(*cover_path_).isFile()) return *cover_path_;
    if (QFileInfo(cover_placeholder_path_).isFile()) return cover_placeholder_path_;
    return {};
}

}  // namespace orb
